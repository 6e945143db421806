#pragma once
// Runs zembrik-cli as a user would and collects what it printed.

#include <QtCore/QProcess>
#include <QtCore/QString>
#include <QtCore/QStringList>

struct CliResult {
    int status = -1;
    QString out;
    QString err;
};

inline CliResult RunCli(const QStringList& args, const QByteArray& input = {})
{
    QProcess p;
    p.start(QStringLiteral(ZEMBRIK_CLI), args);
    p.waitForStarted();
    if (!input.isEmpty())
        p.write(input);
    p.closeWriteChannel();
    p.waitForFinished(300000);
    CliResult r;
    r.status = p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
    r.out = QString::fromUtf8(p.readAllStandardOutput());
    r.err = QString::fromUtf8(p.readAllStandardError());
    return r;
}
