// zembrik-cli qr decode, register and read-screenshot, run as a user would.

#include <gtest/gtest.h>

#include <array>

#include <QtCore/QFile>
#include <QtCore/QTemporaryDir>
#include <QtGui/QImage>

#include "tests/cli/cli_run.h"
#include "tests/qr_decode/qr_oracle.h"

namespace {

// Drives the tool's decoding commands from picture file to printed text, stored settings and
// written records. Symbols for qr decode are made on the spot by QrEncode; register and
// read-screenshot work on fixture screenshots, with HNI_0001.bin as the expected record. Where a
// registration has to survive, the settings file's bytes are kept from a first successful run and
// compared after later ones, so the order of the runs matters. IdentityIn and NamesArgs serve the
// tests of registering by typed names.
QString Fixture(const char* name)
{
    return QStringLiteral(ZEMBRIK_FIXTURES "/") + QString::fromLatin1(name);
}

QByteArray ReadAll(const QString& file)
{
    // A file that does not open reads like an empty one, so a comparison of two results proves
    // something only when one is known to hold bytes.
    QFile f(file);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// register prints this request for the right picture last when it refuses one, after the line with
// the reason; hence the endsWith check.
const QString RegisterFailed = QStringLiteral("あなたがミシンで保存したQRコードの画像を指定して下さい。\n");

}  // namespace

TEST(CliDecode, QrDecodePrintsTheTextOrTheDecodersError)
{
    QTemporaryDir dir;
    struct Case {
        const char* name;
        QStringList qrencodeArgs;
        QByteArray input;
        int status;
        QString out;
        QString err;
    };
    // The second input starts with a zero byte, so its length is given; FF occurs in no UTF-8
    // text, and then all three bytes print as $ and two digits. The third holds two Shift JIS
    // characters, 93 5F and E4 AA. The last puts 0011, the structured append mode indicator, at
    // the start of the symbol, and the decoder reports that mode as unknown.
    const Case cases[] = {
        {"alphanumeric", {QStringLiteral("-s"), QStringLiteral("3")}, "HELLO WORLD", 0, u"HELLO WORLD\n"_qs, {}},
        {"bytes", {QStringLiteral("-8")}, QByteArray("\x00\x4A\xFF", 3), 0, u"$00$4A$FF\n"_qs, {}},
        {"kanji", {QStringLiteral("-k")}, "\x93\x5F\xE4\xAA", 0, u"点茗\n"_qs, {}},
        {"structured append", {QStringLiteral("-S"), QStringLiteral("-v"), QStringLiteral("1")},
         "A TEXT TOO LONG FOR ONE VERSION 1 SYMBOL AT LEVEL L", 1, {}, u"zembrik-cli: unknown mode:0011\n"_qs},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::string why;
        const QImage symbol = QrEncode(c.qrencodeArgs, c.input, &why);
        ASSERT_FALSE(symbol.isNull()) << why;
        const QString file = dir.filePath(QStringLiteral("symbol.png"));
        ASSERT_TRUE(symbol.save(file));
        const CliResult r = RunCli({QStringLiteral("qr"), QStringLiteral("decode"), file});
        EXPECT_EQ(r.status, c.status);
        EXPECT_EQ(r.out, c.out);
        EXPECT_EQ(r.err, c.err);
    }
}

TEST(CliDecode, QrDecodePrintsUtf8BytesAsTextAndEveryByteAsDollarsWhenAsked)
{
    QTemporaryDir dir;
    struct Case {
        const char* name;
        QByteArray input;
        QString text;  // what qr decode prints without --hex-bytes
    };
    // C3 announces a two-byte character, but 28 cannot continue it. One such fault turns the whole
    // text into dollar notation, even the bracket (28) and the space (20), which are plain ASCII.
    const std::array<Case, 3> cases{{
        {"UTF-8", QStringLiteral("héllo ✓ 点").toUtf8(), QStringLiteral("héllo ✓ 点\n")},
        {"ASCII", "hello", QStringLiteral("hello\n")},
        {"not UTF-8", QByteArray("\xC3\x28 \xFF", 4), QStringLiteral("$C3$28$20$FF\n")},
    }};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::string why;
        const QImage symbol = QrEncode({QStringLiteral("-8")}, c.input, &why);
        ASSERT_FALSE(symbol.isNull()) << why;
        const QString file = dir.filePath(QStringLiteral("symbol.png"));
        ASSERT_TRUE(symbol.save(file));
        const CliResult text = RunCli({QStringLiteral("qr"), QStringLiteral("decode"), file});
        EXPECT_EQ(text.status, 0);
        EXPECT_EQ(text.out, c.text);
        QString dollars;
        // The expectation is built from the input: "hello" gives $68$65$6C$6C$6F. Without the cast
        // to unsigned char a byte such as FF could be negative and print as more than two digits.
        for (const char b : c.input)
            dollars += QStringLiteral("$%1").arg(static_cast<unsigned char>(b), 2, 16, QLatin1Char('0')).toUpper();
        const CliResult hex = RunCli({QStringLiteral("qr"), QStringLiteral("decode"), file, QStringLiteral("--hex-bytes")});
        EXPECT_EQ(hex.status, 0);
        EXPECT_EQ(hex.out, dollars + QLatin1Char('\n'));
    }
    const CliResult help = RunCli({QStringLiteral("qr"), QStringLiteral("decode"), QStringLiteral("--help")});
    EXPECT_TRUE(help.out.contains(QStringLiteral("--hex-bytes")));
    EXPECT_TRUE(help.out.contains(QStringLiteral("UTF-8")));
}

// The first file is called .png but holds text, so the refusal must come from the content and not
// from the name. Both files give status 1, a failure of the work; leaving the argument out gives
// 2, a usage error.
TEST(CliDecode, QrDecodeRefusesWhatIsNoPicture)
{
    QTemporaryDir dir;
    const QString text = dir.filePath(QStringLiteral("note.png"));
    {
        QFile f(text);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("not a picture");
    }
    struct Case {
        QString file;
        QString says;
    };
    const Case cases[] = {
        {text, QStringLiteral("is not a JPEG, PNG or BMP picture")},
        {dir.filePath(QStringLiteral("missing.png")), QStringLiteral("is not a file that can be opened")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file.toStdString());
        const CliResult r = RunCli({QStringLiteral("qr"), QStringLiteral("decode"), c.file});
        EXPECT_EQ(r.status, 1);
        EXPECT_TRUE(r.err.contains(c.says)) << r.err.toStdString();
        EXPECT_TRUE(r.out.isEmpty());
    }
    EXPECT_EQ(RunCli({QStringLiteral("qr"), QStringLiteral("decode")}).status, 2);
}

// One registration from a screenshot sets the baseline in registered. Each later run of register,
// refused or accepted, has to leave the settings file with exactly those bytes, so the first run
// must come before the rest.
TEST(CliDecode, RegisterStoresTheIdentityAndKeepsItOnFailure)
{
    QTemporaryDir dir;
    const QString ini = dir.filePath(QStringLiteral("Setup.ini"));
    const CliResult ok = RunCli({QStringLiteral("register"), Fixture("HNI_0001.jpg"), QStringLiteral("--settings"), ini});
    ASSERT_EQ(ok.status, 0) << ok.err.toStdString();
    EXPECT_EQ(ok.out, QStringLiteral("ミシン利用者: あつこ さん / ひだまり 村\n"));
    const CliResult who = RunCli({QStringLiteral("whoami"), QStringLiteral("--settings"), ini});
    EXPECT_TRUE(who.out.startsWith(QStringLiteral("ミシン利用者: あつこ さん / ひだまり 村\n")));
    const QByteArray registered = ReadAll(ini);
    ASSERT_TRUE(registered.contains("RegStr="));

    // Pictures that hold no plain design of the game that can be read.
    const QString blank = dir.filePath(QStringLiteral("HNI_0003.png"));
    {
        // Has the screenshot's own size, 400 x 240, so the missing code is the only ground for
        // refusing it.
        QImage b(400, 240, QImage::Format_RGB32);
        b.fill(Qt::white);
        ASSERT_TRUE(b.save(blank));
    }
    // A screenshot enlarged smoothly, as a zoomed page or a scan gives it.
    const QString big = dir.filePath(QStringLiteral("HNI_0005.jpg"));
    ASSERT_TRUE(QImage(Fixture("HNI_0001.jpg")).scaled(1200, 720, Qt::IgnoreAspectRatio, Qt::SmoothTransformation).save(big));
    const QString tall = dir.filePath(QStringLiteral("HNI_0004.png"));
    {
        // One row more than a screenshot: rows 0 to 239 are copied from it and row 240 stays
        // white.
        QImage t(400, 241, QImage::Format_ARGB32);
        t.fill(Qt::white);
        QImage shot(Fixture("HNI_0001.jpg"));
        for (int y = 0; y < 240; ++y)
            for (int x = 0; x < 400; ++x)
                t.setPixel(x, y, shot.pixel(x, y));
        ASSERT_TRUE(t.save(tall));
    }
    struct Refused {
        QString file;
        QString why;  // the line before the request for the right picture
    };
    // Three different reasons: no code at all, a code of another sort of design, and a file that
    // is missing, where the message has to name it.
    const Refused refused[] = {
        {blank, QStringLiteral("no QR code found in the picture")},
        {Fixture("HNI_0002.jpg"), QStringLiteral("of a PRO design, not the code of a plain design")},
        {dir.filePath(QStringLiteral("missing.jpg")), QStringLiteral("missing.jpg")},
    };
    for (const auto& [file, why] : refused) {
        SCOPED_TRACE(file.toStdString());
        const CliResult r = RunCli({QStringLiteral("register"), file, QStringLiteral("--settings"), ini});
        EXPECT_EQ(r.status, 1);
        EXPECT_TRUE(r.err.endsWith(RegisterFailed)) << r.err.toStdString();
        EXPECT_TRUE(r.err.contains(why)) << r.err.toStdString();
        EXPECT_TRUE(r.out.isEmpty());
        EXPECT_EQ(ReadAll(ini), registered);
    }
    // Not the screenshot's size, but pictures of the same code: the same
    // identity.
    for (const QString& file : {tall, big}) {
        SCOPED_TRACE(file.toStdString());
        const CliResult again = RunCli({QStringLiteral("register"), file, QStringLiteral("--settings"), ini});
        EXPECT_EQ(again.status, 0) << again.err.toStdString();
        EXPECT_EQ(ReadAll(ini), registered);
    }
}

// The written file is compared with a stored record, byte for byte. Failed runs all aim at
// none.bin, which must not come into being, so no successful run here may use that name.
TEST(CliDecode, ReadScreenshotWritesTheRecordBytes)
{
    QTemporaryDir dir;
    const QString out = dir.filePath(QStringLiteral("record.bin"));
    const CliResult ok = RunCli({QStringLiteral("read-screenshot"), Fixture("HNI_0001.jpg"), QStringLiteral("-o"), out});
    ASSERT_EQ(ok.status, 0) << ok.err.toStdString();
    EXPECT_EQ(ReadAll(out), ReadAll(Fixture("HNI_0001.bin")));

    const QString none = dir.filePath(QStringLiteral("none.bin"));
    // The symbol of this screenshot is refused for the same mode 0011 as the structured append
    // case of qr decode.
    const CliResult pro = RunCli({QStringLiteral("read-screenshot"), Fixture("HNI_0002.jpg"), QStringLiteral("-o"), none});
    EXPECT_EQ(pro.status, 1);
    EXPECT_TRUE(pro.err.contains(QStringLiteral("unknown mode:0011"))) << pro.err.toStdString();
    EXPECT_FALSE(QFile::exists(none));

    // A screenshot enlarged smoothly (a zoomed page, a scan) reads the same;
    // a picture of another size without a code says both why.
    const QString big = dir.filePath(QStringLiteral("big.png"));
    ASSERT_TRUE(QImage(Fixture("HNI_0001.jpg")).scaled(1200, 720, Qt::IgnoreAspectRatio, Qt::SmoothTransformation).save(big));
    const QString fromBig = dir.filePath(QStringLiteral("big.bin"));
    const CliResult enlarged = RunCli({QStringLiteral("read-screenshot"), big, QStringLiteral("-o"), fromBig});
    EXPECT_EQ(enlarged.status, 0) << enlarged.err.toStdString();
    EXPECT_EQ(ReadAll(fromBig), ReadAll(Fixture("HNI_0001.bin")));
    const QString blank = dir.filePath(QStringLiteral("blank.png"));
    {
        QImage b(300, 200, QImage::Format_RGB32);
        b.fill(Qt::white);
        ASSERT_TRUE(b.save(blank));
    }
    const CliResult nothing = RunCli({QStringLiteral("read-screenshot"), blank, QStringLiteral("-o"), none});
    EXPECT_EQ(nothing.status, 1);
    EXPECT_EQ(nothing.err, QStringLiteral("zembrik-cli: the picture is 300 x 200, not the 400 x 240 screenshot; no QR "
                                          "code found in the picture\n"));
    EXPECT_FALSE(QFile::exists(none));
    // Without -o there is no place for the record: a usage error, although the screenshot itself
    // can be read.
    EXPECT_EQ(RunCli({QStringLiteral("read-screenshot"), Fixture("HNI_0001.jpg")}).status, 2);
}

// Screenshots with misread modules: corrected ones register and say so on
// standard error; one beyond repair is refused and the settings file is left
// byte for byte as it was.
TEST(CliDecode, ErrorCorrectionIsReportedAndItsFailureRefused)
{
    QTemporaryDir dir;
    const QString ini = dir.filePath(QStringLiteral("Setup.ini"));
    ASSERT_EQ(RunCli({QStringLiteral("register"), Fixture("HNI_0001.jpg"), QStringLiteral("--settings"), ini}).status, 0);
    const QByteArray registered = ReadAll(ini);
    // register and read-screenshot have to report the repair in the same words, so both are held
    // against this one line.
    const QString repaired = QStringLiteral("zembrik-cli: error correction repaired 182 misread codewords\n");

    // The notice goes to standard error alone; standard output holds just the names, as after a
    // run without repairs.
    const CliResult fixed = RunCli({QStringLiteral("register"), Fixture("HNI_0003.png"), QStringLiteral("--settings"), ini});
    EXPECT_EQ(fixed.status, 0);
    EXPECT_EQ(fixed.out, QStringLiteral("ミシン利用者: あつこ さん / ひだまり 村\n"));
    EXPECT_EQ(fixed.err, repaired);
    EXPECT_EQ(ReadAll(ini), registered);  // the same identity again

    const CliResult beyond = RunCli({QStringLiteral("register"), Fixture("HNI_0004.png"), QStringLiteral("--settings"), ini});
    EXPECT_EQ(beyond.status, 1);
    EXPECT_EQ(beyond.err, QStringLiteral("zembrik-cli: the QR code cannot be read: more of it is misread than error "
                                         "correction can repair\nzembrik-cli: ") +
                              RegisterFailed);
    EXPECT_TRUE(beyond.out.isEmpty());
    EXPECT_EQ(ReadAll(ini), registered);

    const QString out = dir.filePath(QStringLiteral("record.bin"));
    const CliResult read = RunCli({QStringLiteral("read-screenshot"), Fixture("HNI_0003.png"), QStringLiteral("-o"), out});
    EXPECT_EQ(read.status, 0);
    EXPECT_EQ(read.err, repaired);
    // A repaired reading has to give the very record of the undamaged screenshot, not just a
    // readable one.
    EXPECT_EQ(ReadAll(out), ReadAll(Fixture("HNI_0001.bin")));

    const QString none = dir.filePath(QStringLiteral("none.bin"));
    const CliResult refused = RunCli({QStringLiteral("read-screenshot"), Fixture("HNI_0004.png"), QStringLiteral("-o"), none});
    EXPECT_EQ(refused.status, 1);
    EXPECT_EQ(refused.err, QStringLiteral("zembrik-cli: no readable QR code: Error Correction Error!\n"));
    EXPECT_FALSE(QFile::exists(none));
    // Comes after the check that none.bin does not exist, because this run succeeds with that
    // name.
    const CliResult clean = RunCli({QStringLiteral("read-screenshot"), Fixture("HNI_0001.jpg"), QStringLiteral("-o"), none});
    EXPECT_EQ(clean.status, 0);
    EXPECT_TRUE(clean.err.isEmpty());
}

namespace {

// The identity bytes (record bytes 42..87, then 103..107) of the
// registration an INI file holds, decoded by hand.
QByteArray IdentityIn(const QString& ini)
{
    for (const QByteArray& line : ReadAll(ini).split('\n'))
        if (line.startsWith("RegStr=")) {
            // Skips the seven characters of "RegStr=" and trims the carriage return. Complementing
            // undoes the storage form: BE in the file is the byte 41, the letter A.
            QByteArray id = QByteArray::fromHex(line.mid(7).trimmed());
            for (char& b : id)
                b = static_cast<char>(~b);
            return id;
        }
    return {};
}

// Returned by value, so that a test can append further arguments with <<, such as a picture or
// --replace.
QStringList NamesArgs(const QString& player, const QString& village, const QString& ini)
{
    return {QStringLiteral("register"), QStringLiteral("--name"), player, QStringLiteral("--village"), village,
            QStringLiteral("--settings"), ini};
}

}  // namespace

// Status 1 stands for a name that cannot be used, 2 for options that do not go together. All cases
// share one settings file, which none of them may create, so one wrong write would show up in
// every later case as well.
TEST(CliDecode, RegisterByNamesRefusesNamesTheGameCannotHold)
{
    QTemporaryDir dir;
    const QString ini = dir.filePath(QStringLiteral("Setup.ini"));
    struct Case {
        const char* what;
        QStringList args;
        int status;
        const char* says;
    };
    // A lone space counts as empty. The third name has nine letters, one over the limit. The
    // village with the emoji has eight characters but nine UTF-16 units, and the complaint
    // expected is about the character, not the length.
    const std::array<Case, 7> cases = {{
        {"empty name", NamesArgs({}, u"Seaside"_qs, ini), 1, "the player name (--name) is empty"},
        {"blank village", NamesArgs(u"Mia"_qs, u" "_qs, ini), 1, "the village name (--village) is empty"},
        {"9 letters", NamesArgs(u"あいうえおかきくけ"_qs, u"Seaside"_qs, ini), 1, "longer than 8 characters"},
        {"an emoji", NamesArgs(u"Mia"_qs, u"Sea\U0001F30Aside"_qs, ini), 1, "a character the game cannot show"},
        {"a name alone", {u"register"_qs, u"--name"_qs, u"Mia"_qs, u"--settings"_qs, ini}, 2,
         "--name and --village go together"},
        {"a picture too", NamesArgs(u"Mia"_qs, u"Seaside"_qs, ini) << Fixture("HNI_0001.jpg"), 2, "not both"},
        {"--replace alone", {u"register"_qs, Fixture("HNI_0001.jpg"), u"--replace"_qs, u"--settings"_qs, ini}, 2,
         "--replace goes with --name"},
    }};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const CliResult r = RunCli(c.args);
        EXPECT_EQ(r.status, c.status);
        EXPECT_TRUE(r.err.contains(QString::fromUtf8(c.says))) << r.err.toStdString();
        EXPECT_FALSE(QFile::exists(ini));
    }
}

// A player without a 3DS registers by names; the designs made then carry the
// new identity, and reading them back gives the typed names.
TEST(CliDecode, RegisterByNamesGivesANewIdentityThatDesignsCarry)
{
    QTemporaryDir dir;
    const QString ini = dir.filePath(QStringLiteral("Setup.ini"));
    // Nine characters with the leading space, eight without it: the space has to be dropped before
    // the length is judged.
    const CliResult ok = RunCli(NamesArgs(u" Bartholo"_qs, u"あおぞら"_qs, ini));
    ASSERT_EQ(ok.status, 0) << ok.err.toStdString();
    EXPECT_EQ(ok.out, QStringLiteral("ミシン利用者: Bartholo さん / あおぞら 村\n"));
    const QByteArray id = IdentityIn(ini);
    // Guards the fixed offsets used below; 51 is 46 bytes for 42..87 plus 5 for 103..107.
    ASSERT_EQ(id.size(), 51);
    // r is an offset in the record, and the word is stored low byte first: word(64) joins id[22]
    // and id[23]. It works for the first run of bytes only, up to r = 86.
    const auto word = [&id](int r) { return static_cast<unsigned char>(id[r - 42]) | static_cast<unsigned char>(id[r - 41]) << 8; };
    for (const int at : {42, 64}) {
        EXPECT_NE(word(at), 0x0000);
        EXPECT_NE(word(at), 0xFFFF);
    }
    // Eight letters of two bytes each fill 16 of the 20 bytes, and the rest is zero.
    EXPECT_EQ(id.mid(44 - 42, 20), QByteArray("B\0a\0r\0t\0h\0o\0l\0o\0\0\0\0\0", 20));
    // Index 46 is record byte 103, so byte 104 is at 47 and the four bytes reach the end at 50.
    EXPECT_EQ(id.mid(46 + 104 - 103, 4), QByteArray("\x0A\x09\0\0", 4));
    EXPECT_TRUE(RunCli({u"whoami"_qs, u"--settings"_qs, ini}).out.startsWith(u"ミシン利用者: Bartholo さん / あおぞら 村\n"_qs));

    // A design of each sort carries the identity; read back, the names.
    const QString picture = dir.filePath(QStringLiteral("p.png"));
    QImage img(64, 64, QImage::Format_RGB32);
    img.fill(Qt::darkCyan);
    ASSERT_TRUE(img.save(picture));
    for (const char* kind : {"0", "4"}) {
        SCOPED_TRACE(kind);
        const QString sheet = dir.filePath(QStringLiteral("sheet.png")), rec = dir.filePath(QStringLiteral("r.bin"));
        const CliResult made = RunCli({u"make"_qs, picture, u"--kind"_qs, QString::fromLatin1(kind), u"-o"_qs, sheet,
                                       u"--record"_qs, rec, u"--settings"_qs, ini});
        ASSERT_EQ(made.status, 0) << made.err.toStdString();
        const QByteArray record = ReadAll(rec);
        ASSERT_GE(record.size(), 620);
        EXPECT_EQ(record.mid(42, 46), id.left(46));
        EXPECT_EQ(record[104], '\x0A');
        // The registration itself holds 09 here. Kind 4 must put its own value, 03, in place of
        // it, so this byte cannot simply be compared with the stored identity.
        EXPECT_EQ(record[105], kind[0] == '0' ? '\x09' : '\x03');
        EXPECT_EQ(record.mid(106, 2), QByteArray("\0\0", 2));
        // Reads the finished sheet picture, not the record file, so the names have to survive in
        // the picture itself.
        const CliResult read = RunCli({u"read-design"_qs, sheet});
        ASSERT_EQ(read.status, 0) << read.err.toStdString();
        EXPECT_TRUE(read.out.contains(u"player: Bartholo\nvillage: あおぞら\n"_qs)) << read.out.toStdString();
    }
}

// Other names replace a registration only when asked to; the same names
// keep it, IDs included.
TEST(CliDecode, RegisterByNamesReplacesOnlyWithReplace)
{
    QTemporaryDir dir;
    const QString ini = dir.filePath(QStringLiteral("Setup.ini"));
    // Starts from the registration of the fixture screenshot, whose names the third run types in
    // again.
    ASSERT_EQ(RunCli({u"register"_qs, Fixture("HNI_0001.jpg"), u"--settings"_qs, ini}).status, 0);
    const QByteArray fromShot = ReadAll(ini);

    const CliResult refused = RunCli(NamesArgs(u"Mia"_qs, u"Seaside"_qs, ini));
    EXPECT_EQ(refused.status, 1);
    EXPECT_TRUE(refused.err.contains(u"already registered as あつこ さん / ひだまり 村; add --replace"_qs))
        << refused.err.toStdString();
    EXPECT_EQ(ReadAll(ini), fromShot);

    const CliResult same = RunCli(NamesArgs(u"あつこ"_qs, u"ひだまり"_qs, ini));
    EXPECT_EQ(same.status, 0) << same.err.toStdString();
    EXPECT_EQ(ReadAll(ini), fromShot);

    const CliResult replaced = RunCli(NamesArgs(u"Mia"_qs, u"Seaside"_qs, ini) << u"--replace"_qs);
    EXPECT_EQ(replaced.status, 0) << replaced.err.toStdString();
    EXPECT_EQ(replaced.out, u"ミシン利用者: Mia さん / Seaside 村\n"_qs);
    const QByteArray mia = ReadAll(ini);
    EXPECT_NE(mia, fromShot);
    // Registering the same names again does not draw new IDs.
    EXPECT_EQ(RunCli(NamesArgs(u"Mia"_qs, u"Seaside"_qs, ini)).status, 0);
    EXPECT_EQ(ReadAll(ini), mia);
}
