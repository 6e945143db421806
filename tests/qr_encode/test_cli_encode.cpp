// zembrik-cli qr encode and record-qr, run as a user would; ZXing reads the
// pictures they write.

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include <QtCore/QFile>
#include <QtCore/QStringConverter>
#include <QtCore/QTemporaryDir>
#include <QtGui/QImage>

#include <gtest/gtest.h>

#include "../cli/cli_run.h"
#include "zxing_read.h"

namespace {

using Bytes = std::vector<std::uint8_t>;

// A path that cannot be opened gives an empty vector, not an error. QrEncodeWritesWhatZxingReads
// relies on that: it takes empty expected bytes as a sign that the case cannot be run.
Bytes FileBytes(const QString& path)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return {};
    const QByteArray b = f.readAll();
    // The iterator constructor turns each char into an unsigned byte, so a char of -1 becomes 255
    // and compares equal to what ZXing reports.
    return Bytes(b.begin(), b.end());
}

Bytes ToBytes(const QByteArray& b) { return Bytes(b.begin(), b.end()); }

// GoogleTest builds a new fixture object for each test, so each test gets its own directory,
// removed again with the object. The cases inside one test do share it, and they reuse the same
// file name there.
class CliEncode : public ::testing::Test {
protected:
    // A fatal failure in SetUp keeps the test body from running, so no test goes on to write to a
    // path without a directory.
    void SetUp() override { ASSERT_TRUE(dir.isValid()); }
    // Builds the path and creates nothing, so a file found there later was written by the command
    // or by the test itself.
    QString Out(const char* name) const { return dir.filePath(QString::fromLatin1(name)); }
    QTemporaryDir dir;
};

}  // namespace

TEST_F(CliEncode, RecordQrDrawsTheGamesSymbols)
{
    struct Case {
        const char* fixture;
        QSize size;
        int symbols;
    };
    // The sizes follow from the version: 19 has 4 * 19 + 17 = 93 modules, with the quiet zone 101,
    // at two pixels a module 202. Version 18 has 89 + 8 = 97 modules, so 194 pixels a symbol and
    // 776 for four side by side.
    const std::array<Case, 2> cases{{{"HNI_0001.bin", {202, 202}, 1}, {"pro_shirt_short.bin", {776, 194}, 4}}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.fixture);
        const QString in = QStringLiteral(ZEMBRIK_FIXTURES "/") + QString::fromLatin1(c.fixture);
        const CliResult r = RunCli({QStringLiteral("record-qr"), in, QStringLiteral("-o"), Out("r.png")});
        // Both cases write r.png. Stopping here on a failed run keeps the previous case's picture
        // from being decoded in its place.
        ASSERT_EQ(r.status, 0) << r.err.toStdString();
        const QImage img(Out("r.png"));
        ASSERT_EQ(img.size(), c.size);
        Bytes joined;
        for (int i = 0; i < c.symbols; ++i) {
            // Linked symbols are cut out one at a time, since each cell carries its own quiet
            // zone: symbol 2 starts at x = 388. A single symbol passes a null rectangle instead of
            // a cell.
            const ZxRead z = ZxDecode(img, c.symbols == 1 ? QRect() : QRect(194 * i, 0, 194, 194));
            ASSERT_TRUE(z.ok) << i;
            joined.insert(joined.end(), z.bytes.begin(), z.bytes.end());
        }
        EXPECT_EQ(joined, FileBytes(in));
    }
}

TEST_F(CliEncode, RecordQrRefusesOtherSizes)
{
    QFile f(Out("short.bin"));
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    // One byte less than the 620 of a plain design, the nearest size that must be turned down.
    f.write(QByteArray(619, 'x'));
    // Closing flushes the data, so the command finds all 619 bytes in the file.
    f.close();
    struct Case {
        QStringList args;
        int status;
        const char* message;
    };
    // Status 1 goes with an input file that is unreadable or of the wrong size, status 2 with an
    // incomplete command line. The message is only a part of the error output, such as the size
    // found.
    const std::array<Case, 4> cases{{
        {{QStringLiteral("record-qr"), Out("short.bin"), QStringLiteral("-o"), Out("x.png")}, 1, "619"},
        {{QStringLiteral("record-qr"), Out("short.bin")}, 2, "-o"},
        {{QStringLiteral("record-qr"), Out("missing.bin"), QStringLiteral("-o"), Out("x.png")}, 1, "cannot read"},
        {{QStringLiteral("record-qr"), QStringLiteral("-o"), Out("x.png")}, 2, "missing"},
    }};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.args.join(QLatin1Char(' ')).toStdString());
        const CliResult r = RunCli(c.args);
        EXPECT_EQ(r.status, c.status);
        EXPECT_TRUE(r.err.contains(QString::fromLatin1(c.message))) << r.err.toStdString();
        // A refused run must leave no picture behind. No case here creates x.png, so one left by
        // an earlier case would fail the later ones too.
        EXPECT_FALSE(QFile::exists(Out("x.png")));
    }
}

TEST_F(CliEncode, QrEncodeWritesWhatZxingReads)
{
    QByteArray sjis;
    QStringEncoder enc("Shift_JIS");
    // Without a Shift_JIS converter sjis stays empty, and the loop below reports the Kanji cases
    // instead of running them.
    if (enc.isValid())
        sjis = enc.encode(QStringLiteral("漢字のテスト"));
    QByteArray hex300;
    // Adding 256 gives three hexadecimal digits, of which the last two are kept, so small values
    // keep their leading zero: 5 becomes 261, "105", then "05". After 255 the values start again
    // at 00.
    for (int i = 0; i < 300; ++i)
        hex300 += QByteArray::number(i % 256 + 256, 16).right(2);

    struct Case {
        const char* name;
        QStringList options;
        Bytes bytes;
        QStringList lines;  // expected among the printed lines
        int symbols;
    };
    // The parts add up to the length of the data in bytes. Six double-byte characters make 12
    // bytes, and four equal parts of 3 would split characters, hence 2 2 2 6; 300 bytes in three
    // symbols divide evenly.
    const std::array<Case, 6> cases{{
        {"alphanumeric text", {QStringLiteral("--text"), QStringLiteral("HELLO WORLD")}, ToBytes("HELLO WORLD"),
         {QStringLiteral("version 1, level M, 1 symbol(s)"), QStringLiteral("mode auto (last segment alnum)"),
          QStringLiteral("parts 11")}, 1},
        {"UTF-8 text, fixed mask and level",
         {QStringLiteral("--text"), QStringLiteral("うさぎ"), QStringLiteral("--mask"), QStringLiteral("3"),
          QStringLiteral("--level"), QStringLiteral("q"), QStringLiteral("--version"), QStringLiteral("5")},
         ToBytes(QStringLiteral("うさぎ").toUtf8()), {QStringLiteral("mask 3"), QStringLiteral("version 5, level Q, 1 symbol(s)")}, 1},
        {"Shift_JIS in Kanji mode",
         {QStringLiteral("--text"), QStringLiteral("漢字のテスト"), QStringLiteral("--sjis"), QStringLiteral("--mode"),
          QStringLiteral("kanji")},
         ToBytes(sjis), {QStringLiteral("mode kanji")}, 1},
        // The cuts move to keep every character whole, so each part is Kanji.
        {"Shift_JIS in four linked Kanji symbols",
         {QStringLiteral("--text"), QStringLiteral("漢字のテスト"), QStringLiteral("--sjis"), QStringLiteral("--mode"),
          QStringLiteral("kanji"), QStringLiteral("--count"), QStringLiteral("4"), QStringLiteral("--column"),
          QStringLiteral("4")},
         ToBytes(sjis), {QStringLiteral("parts 2 2 2 6"), QStringLiteral("mode kanji")}, 4},
        {"hex bytes in three linked symbols",
         {QStringLiteral("--hex"), QString::fromLatin1(hex300), QStringLiteral("--count"), QStringLiteral("3"),
          QStringLiteral("--column"), QStringLiteral("3"), QStringLiteral("--mode"), QStringLiteral("byte")},
         ToBytes(QByteArray::fromHex(hex300)), {QStringLiteral("parts 100 100 100"), QStringLiteral("mode byte")}, 3},
        {"file", {QStringLiteral("--file"), QStringLiteral(ZEMBRIK_FIXTURES "/HNI_0001.bin"), QStringLiteral("--mode"), QStringLiteral("byte")},
         FileBytes(QStringLiteral(ZEMBRIK_FIXTURES "/HNI_0001.bin")), {QStringLiteral("version 19, level M, 1 symbol(s)")}, 1},
    }};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A non-fatal failure with continue marks the test as failed and still runs the remaining
        // cases.
        if (c.bytes.empty()) {
            ADD_FAILURE() << "no Shift_JIS conversion on this system";
            continue;
        }
        QStringList args{QStringLiteral("qr"), QStringLiteral("encode"), QStringLiteral("--scale"), QStringLiteral("2"),
                         QStringLiteral("-o"), Out("q.png")};
        args += c.options;
        const CliResult r = RunCli(args);
        ASSERT_EQ(r.status, 0) << r.err.toStdString();
        // Splitting into lines makes contains() compare whole lines, so "version 1, level M, 1
        // symbol(s)" cannot be satisfied by a line for version 19.
        const QStringList printed = r.out.split(QLatin1Char('\n'));
        for (const QString& line : c.lines)
            EXPECT_TRUE(printed.contains(line)) << line.toStdString() << " in\n" << r.out.toStdString();
        const QImage img(Out("q.png"));
        ASSERT_FALSE(img.isNull());
        Bytes joined;
        // Dividing the width works because the linked cases set --column to the same number as
        // --count, which puts all symbols in one row. A case with a second row would need a cut in
        // height as well.
        const int w = img.width() / c.symbols;
        for (int i = 0; i < c.symbols; ++i) {
            const ZxRead z = ZxDecode(img, QRect(i * w, 0, w, img.height()));
            ASSERT_TRUE(z.ok) << i;
            joined.insert(joined.end(), z.bytes.begin(), z.bytes.end());
        }
        EXPECT_EQ(joined, c.bytes);
    }
}

TEST_F(CliEncode, QrEncodeErrors)
{
    struct Case {
        QStringList options;
        int status;
        const char* message;
    };
    // Data that do not fit and a file that cannot be read give status 1; bad or conflicting
    // options give 2. Letters in numeric mode are reported as data that do not fit. With no
    // --version, the message for 8000 characters names version 40, the largest there is.
    const std::array<Case, 10> cases{{
        {{QStringLiteral("--hex"), QString(QStringLiteral("AB")).repeated(20), QStringLiteral("--version"),
          QStringLiteral("1"), QStringLiteral("--level"), QStringLiteral("H")},
         1, "data do not fit version 1 at level H"},
        {{QStringLiteral("--text"), QStringLiteral("abc"), QStringLiteral("--mode"), QStringLiteral("numeric"),
          QStringLiteral("--version"), QStringLiteral("2")},
         1, "data do not fit version 2 at level M"},
        {{QStringLiteral("--text"), QString(8000, QLatin1Char('x'))}, 1, "data do not fit version 40 at level M"},
        {{QStringLiteral("--text"), QStringLiteral("a"), QStringLiteral("--mask"), QStringLiteral("8")}, 2, "--mask"},
        {{QStringLiteral("--text"), QStringLiteral("a"), QStringLiteral("--level"), QStringLiteral("X")}, 2, "--level"},
        {{QStringLiteral("--text"), QStringLiteral("a"), QStringLiteral("--mode"), QStringLiteral("foo")}, 2, "--mode"},
        {{QStringLiteral("--version"), QStringLiteral("3")}, 2, "exactly one"},
        {{QStringLiteral("--text"), QStringLiteral("a"), QStringLiteral("--hex"), QStringLiteral("41")}, 2, "exactly one"},
        {{QStringLiteral("--hex"), QStringLiteral("abc")}, 2, "--hex"},
        {{QStringLiteral("--file"), QStringLiteral("/no/such/file")}, 1, "cannot read"},
    }};
    for (const Case& c : cases) {
        // The cut to 80 characters keeps the 8000-character argument out of the failure message.
        SCOPED_TRACE(c.options.join(QLatin1Char(' ')).left(80).toStdString());
        QStringList args{QStringLiteral("qr"), QStringLiteral("encode"), QStringLiteral("-o"), Out("e.png")};
        args += c.options;
        const CliResult r = RunCli(args);
        EXPECT_EQ(r.status, c.status);
        EXPECT_TRUE(r.err.contains(QString::fromLatin1(c.message))) << r.err.toStdString();
        EXPECT_FALSE(QFile::exists(Out("e.png")));
    }
}
