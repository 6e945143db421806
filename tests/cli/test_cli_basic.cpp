// zembrik-cli's own frame: help, version, usage errors and whoami.

#include <gtest/gtest.h>

#include <QtCore/QFile>
#include <QtCore/QTemporaryDir>

#include "tests/cli/cli_run.h"

// Runs the built tool as a separate process and judges it by exit status and printed text alone,
// first for help, version and wrong arguments, then for whoami with and without a settings file.
TEST(CliBasic, HelpVersionAndUsageErrors)
{
    const CliResult help = RunCli({QStringLiteral("--help")});
    EXPECT_EQ(help.status, 0);
    EXPECT_TRUE(help.out.contains(QStringLiteral("whoami")));

    const CliResult version = RunCli({QStringLiteral("--version")});
    EXPECT_EQ(version.status, 0);
    EXPECT_EQ(version.out.trimmed(), QStringLiteral("1.0.0.0"));

    struct Case {
        QStringList args;
    };
    // The first case passes no arguments at all.
    const Case usage[] = {
        {{}},
        {{QStringLiteral("frobnicate")}},
        {{QStringLiteral("whoami"), QStringLiteral("--bogus")}},
        {{QStringLiteral("whoami"), QStringLiteral("extra")}},
        {{QStringLiteral("qr")}},
    };
    for (const Case& c : usage) {
        SCOPED_TRACE(c.args.join(QLatin1Char(' ')).toStdString());
        const CliResult r = RunCli(c.args);
        EXPECT_EQ(r.status, 2);
        // One newline means a one-line message, not the whole help text.
        EXPECT_EQ(r.err.count(QLatin1Char('\n')), 1) << r.err.toStdString();
    }
}

TEST(CliBasic, WhoamiShowsNamesAndClampedValues)
{
    QTemporaryDir dir;
    const QString ini = dir.filePath(QStringLiteral("Setup.ini"));
    const QByteArray reg = RegStrAbcXyz();
    {
        // The block closes the file, so that its bytes are written out before the tool starts.
        QFile f(ini);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        // Both numbers lie outside their range: 9 is expected back as 2, and -1 as 0.
        f.write("[Setup]\r\nRegStr=" + reg + "\r\nRdcType=9\r\nDsnType=-1\r\n");
    }
    const CliResult r = RunCli({QStringLiteral("whoami"), QStringLiteral("--settings"), ini});
    EXPECT_EQ(r.status, 0) << r.err.toStdString();
    EXPECT_EQ(r.out, QStringLiteral("ミシン利用者: ABC さん / XYZ 村\nRdcType=2 DsnType=0\n"));

    // The settings file named here does not exist; that gives defaults and status 0, not an error.
    const CliResult none =
        RunCli({QStringLiteral("whoami"), QStringLiteral("--settings"), dir.filePath(QStringLiteral("none.ini"))});
    EXPECT_EQ(none.status, 0);
    // No type stored: a new player's, タイプ3 (the window's numbering).
    EXPECT_EQ(none.out, QStringLiteral("ミシン利用者: だれか さん / どこかの 村\nRdcType=3 DsnType=0\n"));
}
