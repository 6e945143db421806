// zembrik-cli and the files it touches: never an input, the settings or an
// earlier file lost, never a failed write reported as success, never a wait
// on a strange path; and every failure line says who is speaking.

#include <gtest/gtest.h>

#include <array>
#include <thread>

#include <sys/stat.h>

#include <QtCore/QDir>
#include <QtCore/QFile>
#include <QtCore/QProcess>
#include <QtCore/QTemporaryDir>

#include "tests/cli/cli_run.h"
#include "tests/imaging/full_disk.h"

namespace {

// Starts the built tool as a child process in a fresh temporary folder, then judges it by three
// things: exit status, the two output streams, and what lies on disk afterwards. The fixture fills
// the folder with a picture, a record, registered settings and a text file, and the same folder
// serves as the tool's home. A test passes its arguments through the fixture to a runner that
// enforces a time limit, and small helpers then check the prefix of error lines, the bounds of a
// PNG and the type of a path. Exit status 1 stands for work refused or failed, 2 for wrong usage,
// and -1 for a run that gave no normal exit.
const QByteArray PngSignature("\x89PNG\r\n\x1a\n");
// The last chunk of every PNG: length 0, "IEND", its CRC.
const QByteArray PngEnd("\0\0\0\0IEND\xae\x42\x60\x82", 12);

// When a run is cut short only the defaults come back: status stays -1 and both streams are empty,
// even if the tool had printed something.
struct TRun {
    int status = -1;  // -1: killed after the time allowed
    QByteArray out;
    QByteArray err;
};

// Runs the tool with its own data folder, so that no run can touch the
// settings of whoever runs the tests, and stops it after timeoutMs.
TRun run(const QStringList& args, const QString& home, int timeoutMs = 120000)
{
    // The child inherits the environment of the tests; only HOME and XDG_DATA_HOME are replaced,
    // so library paths and the locale stay as they were.
    QProcess p;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("HOME"), home);
    env.insert(QStringLiteral("XDG_DATA_HOME"), home);
    p.setProcessEnvironment(env);
    p.start(QStringLiteral(ZEMBRIK_CLI), args);
    p.waitForStarted();
    // Closing the write channel gives the child end of file on standard input, so a command that
    // reads it cannot sit waiting for a keyboard.
    p.closeWriteChannel();
    TRun r;
    // A tool that could not be started at all also ends here, since there is no running process to
    // wait for; it too shows up as status -1.
    if (!p.waitForFinished(timeoutMs)) {
        p.kill();
        // The second wait collects the killed child before the QProcess object goes out of scope.
        p.waitForFinished();
        return r;
    }
    // A crash counts as -1 as well, because exitCode() means nothing unless the exit was a normal
    // one.
    r.status = p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
    r.out = p.readAllStandardOutput();
    r.err = p.readAllStandardError();
    return r;
}

// Trims the ends first, so the final newline does not yield an empty last line; a blank line in
// the middle still fails the check. Silence fails too: callers use this where at least one line is
// expected.
bool everyLineSpeaksAsTheTool(const QByteArray& err)
{
    const QList<QByteArray> lines = err.trimmed().split('\n');
    for (const QByteArray& line : lines) {
        if (!line.startsWith("zembrik-cli: "))
            return false;
    }
    return !err.isEmpty();
}

// An unreadable or absent file gives the same empty result as an empty one. Where the difference
// matters, the tests ask QFile::exists as well.
QByteArray readAll(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// The end chunk is 12 bytes, 4 of length, 4 of type and 4 of CRC, so its "IEND" begins 8 bytes
// before the end. Requiring the first "IEND" to be that one rejects two pictures in a row, and the
// two ends reject text printed before or after the picture.
bool isOnePng(const QByteArray& bytes)
{
    return bytes.startsWith(PngSignature) && bytes.endsWith(PngEnd) && bytes.indexOf("IEND") == bytes.size() - 8;
}

// Uses lstat, not stat, so a symbolic link is reported as S_IFLNK and not as the type of what it
// points to. 0 means the path could not be examined, for example because nothing is there.
mode_t typeOf(const QString& path)
{
    struct stat st {};
    return ::lstat(QFile::encodeName(path).constData(), &st) == 0 ? (st.st_mode & S_IFMT) : 0;
}

// GoogleTest builds a new object for each test, so each starts with its own folder and the same
// four files; QTemporaryDir removes the folder at the end.
class CliFiles : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // A fatal failure in SetUp keeps the test body from running, so the tests need not check
        // that their input files exist.
        ASSERT_TRUE(dir.isValid());
        ASSERT_TRUE(QFile::copy(QStringLiteral(ZEMBRIK_FIXTURES "/HNI_0001.jpg"), path("HNI_0001.jpg")));
        ASSERT_TRUE(QFile::copy(QStringLiteral(ZEMBRIK_FIXTURES "/HNI_0001.bin"), path("record.bin")));
        put("Setup.ini", "[Setup]\nRegStr=" + RegStrAbcXyz() + "\n");
        put("data.txt", "hello");
    }
    QString path(const char* name) const { return dir.filePath(QString::fromLatin1(name)); }
    // Replaces a file of the same name. The QFile closes on return, so the bytes are on disk
    // before the next run of the tool; a failed open ends only this helper, not the calling test.
    void put(const char* name, const QByteArray& bytes) const
    {
        QFile f(path(name));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(bytes);
    }
    TRun cli(const QStringList& args, int timeoutMs = 120000) const { return run(args, dir.path(), timeoutMs); }

    QTemporaryDir dir;
};

}  // namespace

TEST_F(CliFiles, AnOutputThatIsAnInputOrAnotherOutputIsRefusedBeforeAnyWork)
{
    // The link has another name and another extension than the picture, so comparing the two paths
    // as text would not find them equal.
    ASSERT_TRUE(QFile::link(path("HNI_0001.jpg"), path("link.png")));
    const QString pic = path("HNI_0001.jpg");
    const QString ini = path("Setup.ini");
    const QString settings = QStringLiteral("--settings");
    // One row holds the arguments of a refused run and the one path whose state must be the same
    // before and after.
    struct Case {
        const char* what;
        QStringList args;
        QString kept;  // unchanged afterwards, or still absent
    };
    const std::array cases{
        Case{"make over its picture", {"make", pic, "-o", pic, settings, ini}, pic},
        Case{"make over a link to its picture", {"make", pic, "-o", path("link.png"), settings, ini}, pic},
        Case{"make over the settings", {"make", pic, "-o", ini, settings, ini}, ini},
        Case{"make, one name for three outputs",
             {"make", pic, "-o", path("x.png"), "--preview", path("x.png"), "--record", path("x.png"), settings, ini},
             path("x.png")},
        Case{"make, preview over the record", {"make", pic, "--preview", path("r.bin"), "--record", path("r.bin"),
                                               "-o", path("q.png"), settings, ini}, path("q.png")},
        Case{"read-screenshot over the screenshot", {"read-screenshot", pic, "-o", pic}, pic},
        Case{"register with the screenshot as settings", {"register", pic, settings, pic}, pic},
        Case{"record-qr over its record", {"record-qr", path("record.bin"), "-o", path("record.bin")},
             path("record.bin")},
        Case{"qr encode over its data", {"qr", "encode", "--file", path("data.txt"), "-o", path("data.txt")},
             path("data.txt")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // False for x.png and q.png, which no one has made: those rows show that equal names are
        // caught even when there is no file yet to compare.
        const bool existed = QFile::exists(c.kept);
        const QByteArray before = readAll(c.kept);
        const TRun r = cli(c.args);
        EXPECT_EQ(r.status, 1);
        EXPECT_TRUE(everyLineSpeaksAsTheTool(r.err)) << r.err.toStdString();
        EXPECT_TRUE(r.err.contains("is the same file as")) << r.err.toStdString();
        // Standard output stays empty, as a refused run has no written file to list.
        EXPECT_EQ(r.out, QByteArray());
        EXPECT_EQ(QFile::exists(c.kept), existed);
        EXPECT_EQ(readAll(c.kept), before);
    }
    // Checked after the loop: the refusal must not have replaced or removed the link, which the
    // content comparison on the picture itself would not show.
    EXPECT_EQ(typeOf(path("link.png")), S_IFLNK);
}

TEST_F(CliFiles, DevicesFifosAndStandardOutputAreWrittenInPlace)
{
    // "-" and /dev/stdout: the picture alone on standard output; the tool's
    // own lines move to standard error.
    for (const char* out : {"-", "/dev/stdout"}) {
        SCOPED_TRACE(out);
        // Any line of text mixed into standard output would break isOnePng, so this also proves
        // that the tool's own lines went elsewhere.
        const TRun t = cli({"template", "4", "-o", out});
        EXPECT_EQ(t.status, 0) << t.err.toStdString();
        EXPECT_TRUE(isOnePng(t.out));
    }
    const TRun make = cli({"make", path("HNI_0001.jpg"), "-o", "-", "--record", path("r.bin"), "--settings",
                           path("Setup.ini")});
    EXPECT_EQ(make.status, 0) << make.err.toStdString();
    EXPECT_TRUE(isOnePng(make.out));
    // Only the picture goes to standard output; the record still lands in its file, with the 620
    // bytes of a plain design.
    EXPECT_EQ(readAll(path("r.bin")).size(), 620);
    const TRun encode = cli({"qr", "encode", "--text", "hello", "-o", "-"});
    EXPECT_EQ(encode.status, 0);
    EXPECT_TRUE(isOnePng(encode.out));
    EXPECT_TRUE(encode.err.contains("version 1")) << encode.err.toStdString();

    // A FIFO stays a FIFO and its reader gets the picture.
    const QString fifo = path("pipe.png");
    // A FIFO needs its reader running at the same time: opening one end blocks until the other is
    // opened, hence the thread below.
    ASSERT_EQ(::mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
    QByteArray received;
    std::thread reader([&] {
        QFile f(fifo);
        if (f.open(QIODevice::ReadOnly))
            received = f.readAll();
    });
    // The shorter limit bounds the wait should the tool hang on the FIFO.
    const TRun t = cli({"template", "4", "-o", fifo}, 60000);
    // If the tool was killed before it opened the FIFO, the reader is still blocked in open.
    // Opening and closing the write end here lets it reach end of file, so that join returns.
    if (t.status == -1) {
        QFile unblock(fifo);  // the reader must not wait for ever
        (void)unblock.open(QIODevice::WriteOnly);
    }
    // The thread writes to received by reference; only after join may this thread read it.
    reader.join();
    EXPECT_EQ(t.status, 0) << t.err.toStdString();
    // Writing to a temporary file and renaming it over the name would leave a regular file here,
    // and the reader with nothing.
    EXPECT_EQ(typeOf(fifo), S_IFIFO);
    EXPECT_TRUE(isOnePng(received));

    // A link to a picture is written through and stays a link.
    put("target.png", "earlier");
    // The target is given relative to the link's own folder, so resolving it against the working
    // directory of the tool would miss it.
    ASSERT_TRUE(QFile::link(QStringLiteral("target.png"), path("link.png")));
    const TRun linked = cli({"record-qr", path("record.bin"), "-o", path("link.png")});
    EXPECT_EQ(linked.status, 0) << linked.err.toStdString();
    EXPECT_EQ(typeOf(path("link.png")), S_IFLNK);
    EXPECT_TRUE(isOnePng(readAll(path("target.png"))));
}

TEST_F(CliFiles, AFullDiskFailsAndKeepsTheEarlierFile)
{
    const TFullDisk disk;
    if (!disk.Available())
        GTEST_SKIP() << "mounting a small tmpfs needs root";
    const QString earlier = disk.FilePath(QStringLiteral("QR_CODE.png"));
    {
        // Written and closed in its own block before the disk is filled; afterwards there would be
        // no room for it.
        QFile f(earlier);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("earlier sheet");
    }
    disk.Fill();
    const QString fresh = disk.FilePath(QStringLiteral("new.png"));
    struct Case {
        const char* what;
        QStringList args;
    };
    // Five rows aim at the file that already exists, the last at a name that does not, since the
    // two can fail in different ways: one by losing the old content, the other by leaving a
    // partial file.
    const std::array cases{
        Case{"make", {"make", path("HNI_0001.jpg"), "-o", earlier, "--settings", path("Setup.ini")}},
        Case{"template", {"template", "4", "-o", earlier}},
        Case{"qr encode", {"qr", "encode", "--text", "hello", "-o", earlier}},
        Case{"record-qr", {"record-qr", path("record.bin"), "-o", earlier}},
        Case{"read-screenshot", {"read-screenshot", path("HNI_0001.jpg"), "-o", earlier}},
        Case{"qr encode, new file", {"qr", "encode", "--text", "hello", "-o", fresh}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const TRun r = cli(c.args);
        EXPECT_EQ(r.status, 1);
        EXPECT_TRUE(r.err.contains("No space left on device")) << r.err.toStdString();
        EXPECT_TRUE(everyLineSpeaksAsTheTool(r.err)) << r.err.toStdString();
        EXPECT_EQ(readAll(earlier), QByteArray("earlier sheet"));
        EXPECT_FALSE(QFile::exists(fresh));
    }
}

TEST_F(CliFiles, WriteErrorsGiveTheirReason)
{
    // The folder "missing" does not exist, so the output cannot be created whatever rights the
    // tests run with.
    const QString nowhere = path("missing/out.png");
    for (const QStringList& args : {QStringList{"template", "4", "-o", nowhere},
                                    QStringList{"qr", "encode", "--text", "hello", "-o", nowhere},
                                    QStringList{"record-qr", path("record.bin"), "-o", nowhere}}) {
        SCOPED_TRACE(args.join(QLatin1Char(' ')).toStdString());
        const TRun r = cli(args);
        EXPECT_EQ(r.status, 1);
        // record-qr may first note what the record's checks found; the fault is the last line.
        EXPECT_TRUE(r.err.endsWith("zembrik-cli: cannot write \"" + nowhere.toUtf8() + "\": No such file or directory\n"))
            << r.err.toStdString();
    }
}

// A PNG whose chunks all carry right lengths and CRCs but whose compressed
// image data are garbage: only the decoder itself can find it out.
QByteArray pngWithBrokenData()
{
    // The CRC that PNG prescribes, computed bit by bit: start with all ones, complement at the
    // end. The term 0u - (c & 1u) is all ones when the lowest bit is set and 0 otherwise, so the
    // polynomial is applied only in the first case.
    auto crc32 = [](const QByteArray& bytes) {
        quint32 c = 0xFFFFFFFFu;
        for (const char ch : bytes) {
            c ^= static_cast<quint8>(ch);
            for (int k = 0; k < 8; ++k)
                c = (c >> 1) ^ (0xEDB88320u & (0u - (c & 1u)));
        }
        return ~c;
    };
    // Builds length, type, data and CRC. The length counts the data alone, while the CRC covers
    // type and data. Both numbers go out highest byte first: 13 becomes 00 00 00 0D.
    auto chunk = [&](const char* type, const QByteArray& data) {
        QByteArray body = QByteArray(type, 4) + data;
        QByteArray out;
        const quint32 len = static_cast<quint32>(data.size()), crc = crc32(body);
        for (int i = 3; i >= 0; --i)
            out += static_cast<char>(len >> (8 * i));
        out += body;
        for (int i = 3; i >= 0; --i)
            out += static_cast<char>(crc >> (8 * i));
        return out;
    };
    const QByteArray header("\0\0\0\x40\0\0\0\x40\x08\x02\0\0\0", 13);  // 64 x 64, 8-bit RGB
    QByteArray data("\x78\x9c", 2);  // a zlib header, then no valid deflate stream
    // A fixed pattern, so each run sees the same bytes; the cast keeps the low 8 bits. i = 0 gives
    // 0xA5, i = 1 gives 0xA5 ^ 37 = 0x80.
    for (int i = 0; i < 200; ++i)
        data += static_cast<char>(0xA5 ^ (i * 37));
    return PngSignature + chunk("IHDR", header) + chunk("IDAT", data) + chunk("IEND", QByteArray());
}

TEST_F(CliFiles, EveryFailureLineSpeaksAsTheTool)
{
    // Not a QR code: the decoder's own text, behind the tool's name.
    const TRun decode = cli({"qr", "decode", path("HNI_0001.jpg")});
    EXPECT_EQ(decode.status, 1);
    EXPECT_TRUE(everyLineSpeaksAsTheTool(decode.err)) << decode.err.toStdString();

    const TRun notScreenshot = cli({"template", "1", "-o", path("t.png")});
    // Fatal on failure, because the loop below needs t.png: a sound PNG that is no screenshot,
    // next to data.txt, which is no picture at all.
    ASSERT_EQ(notScreenshot.status, 0);
    for (const char* picture : {"t.png", "data.txt"}) {
        SCOPED_TRACE(picture);
        const TRun r = cli({"register", path(picture), "--settings", path("Setup.ini")});
        EXPECT_EQ(r.status, 1);
        EXPECT_TRUE(everyLineSpeaksAsTheTool(r.err)) << r.err.toStdString();
    }

    // A picture whose compressed data are broken: the tool's line alone,
    // nothing of the decoding library's own.
    put("broken.png", pngWithBrokenData());
    const TRun broken = cli({"register", path("broken.png"), "--settings", path("Setup.ini")});
    EXPECT_EQ(broken.status, 1);
    EXPECT_FALSE(broken.err.contains("libpng")) << broken.err.toStdString();
    EXPECT_TRUE(everyLineSpeaksAsTheTool(broken.err)) << broken.err.toStdString();

    // An empty picture name is named as such, not taken for a missing title.
    const TRun empty = cli({"make", "", "--settings", path("Setup.ini")});
    // Status 2 marks it as wrong usage, unlike the pictures above, which were tried and failed
    // with 1.
    EXPECT_EQ(empty.status, 2);
    EXPECT_TRUE(empty.err.startsWith("zembrik-cli: ") && empty.err.contains("picture")) << empty.err.toStdString();
}

TEST_F(CliFiles, AnEmptySettingsNameIsAUsageError)
{
    for (const QStringList& args : {QStringList{"whoami", "--settings", ""},
                                    QStringList{"make", path("HNI_0001.jpg"), "-o", path("q.png"), "--settings", ""},
                                    QStringList{"register", path("HNI_0001.jpg"), "--settings", ""}}) {
        SCOPED_TRACE(args.join(QLatin1Char(' ')).toStdString());
        const TRun r = cli(args);
        EXPECT_EQ(r.status, 2);
        // One newline means one line: the fault is named without a page of help behind it.
        EXPECT_EQ(r.err.count('\n'), 1) << r.err.toStdString();
        EXPECT_TRUE(r.err.contains("--settings")) << r.err.toStdString();
    }
    // Nothing was made in the standard place either.
    EXPECT_FALSE(QDir(path("TAWNEL STUDIO")).exists());
    EXPECT_FALSE(QFile::exists(path("q.png")));
}

TEST_F(CliFiles, AFifoAsSettingsIsUnreadableAndNotWaitedOn)
{
    const QString fifo = path("fifo.ini");
    // No one opens the write end, so a plain blocking open for reading would wait without end.
    ASSERT_EQ(::mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
    for (const QStringList& args : {QStringList{"whoami", "--settings", fifo},
                                    QStringList{"register", path("HNI_0001.jpg"), "--settings", fifo}}) {
        SCOPED_TRACE(args.join(QLatin1Char(' ')).toStdString());
        const TRun r = cli(args, 20000);
        if (r.status == -1) {
            QFile unblock(fifo);  // let a stuck reader of the FIFO go
            (void)unblock.open(QIODevice::WriteOnly | QIODevice::Unbuffered);
        }
        EXPECT_NE(r.status, -1) << "still waiting on the FIFO";
        EXPECT_TRUE(r.err.contains("zembrik-cli: Cannot read the settings file")) << r.err.toStdString();
        // register writes settings, so it must not have put a regular file in place of the FIFO
        // either.
        EXPECT_EQ(typeOf(fifo), S_IFIFO);
    }
}

TEST_F(CliFiles, ASettingsFileWithABadLineKeepsTheRegistration)
{
    // Replaces the file from SetUp. The unclosed bracket comes after the good entries, which must
    // still be read.
    put("Setup.ini", "[Setup]\nRegStr=" + RegStrAbcXyz() + "\nRdcType=1\n[broken\n");
    const TRun r = cli({"whoami", "--settings", path("Setup.ini")});
    EXPECT_EQ(r.status, 0);
    // RdcType comes from the file, while DsnType is not in it and shows as 0.
    EXPECT_EQ(QString::fromUtf8(r.out), QStringLiteral("ミシン利用者: ABC さん / XYZ 村\nRdcType=1 DsnType=0\n"));
    // The helper fails on empty output, so this also demands that the bad line is reported,
    // although the status is 0.
    EXPECT_TRUE(everyLineSpeaksAsTheTool(r.err)) << r.err.toStdString();
}

TEST_F(CliFiles, EncodingAFileReadsNoMoreThanFits)
{
    // /dev/zero has no end: reading the whole file before checking its size would run into the
    // time limit and give -1, not 1.
    const TRun r = cli({"qr", "encode", "--file", "/dev/zero", "-o", path("z.png")}, 60000);
    EXPECT_EQ(r.status, 1);
    EXPECT_TRUE(r.err.startsWith("zembrik-cli: data do not fit")) << r.err.toStdString();
    EXPECT_FALSE(QFile::exists(path("z.png")));
}
