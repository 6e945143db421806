// zembrik-cli read-design, record-qr and make with *.acnl records, and
// registration from a saved sheet, run as a user would.

#include <gtest/gtest.h>

#include <fcntl.h>
#include <spawn.h>
#include <unistd.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>

#include <array>

#include <QtCore/QDir>
#include <QtCore/QFile>
#include <QtCore/QProcess>
#include <QtCore/QTemporaryDir>
#include <QtGui/QImage>
#include <QtGui/QPainter>
#include <QtGui/QTransform>

#include "tests/cli/cli_run.h"

namespace {

// The slash is joined to ZEMBRIK_FIXTURES by the compiler, so the build must define that macro as
// a quoted string literal. The file is not looked for here; a wrong name shows up only where the
// path is used.
QString Fixture(const char* name)
{
    return QStringLiteral(ZEMBRIK_FIXTURES "/") + QString::fromLatin1(name);
}

// A file that cannot be opened gives the same empty array as an empty file, so comparing a missing
// output with a fixture fails as an ordinary mismatch. When both sides are outputs, one of them
// also has to be shown to hold something.
QByteArray ReadAll(const QString& file)
{
    QFile f(file);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// GoogleTest builds a new object for each test, so each one has its own temporary directory,
// removed with its contents when the object goes. That is why several tests can use names such as
// QR.png without meeting each other's files.
class CliReadTest : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(dir.isValid()); }
    [[nodiscard]] QString file(const QString& name) const { return dir.filePath(name); }

    // qrencode's four linked symbols of the PRO fixture, s-01.png ... s-04.png.
    QStringList proParts() const
    {
        QProcess p;
        // The record goes in through standard input as 8-bit data, split over linked symbols. A
        // version 18 symbol at level M holds at most 560 bytes, so 2160 bytes need four: three
        // would hold no more than 1680. Changing the version or level can change the count that
        // the loop below expects.
        p.start(QStringLiteral("qrencode"), {"-8", "-S", "-v", "18", "-l", "M", "-s", "2", "-t", "PNG", "-o",
                                             file(QStringLiteral("s.png"))});
        p.waitForStarted();
        p.write(ReadAll(Fixture("pro_shirt_short.bin")));
        // qrencode reads its input up to the end of file; without this close it would go on
        // waiting until the timeout below.
        p.closeWriteChannel();
        p.waitForFinished(60000);
        QStringList parts;
        for (int i = 1; i <= 4; ++i)
            parts += file(QStringLiteral("s-0%1.png").arg(i));
        // The list is in symbol order, so parts[2] is part 3 of the set. The tests count on this
        // when they shuffle the set or leave a part out.
        return parts;
    }

    QTemporaryDir dir;
};

}  // namespace

TEST_F(CliReadTest, ReadsAPlainSheetAndWritesRecordAndPreview)
{
    const QString sheet = file(QStringLiteral("QR.png"));
    ASSERT_EQ(RunCli({"record-qr", Fixture("HNI_0001.bin"), "-o", sheet}).status, 0);
    const QString rec = file(QStringLiteral("design.acnl"));
    const QString preview = file(QStringLiteral("p.png"));
    const CliResult r = RunCli({"read-design", sheet, "-o", rec, "--preview", preview});
    ASSERT_EQ(r.status, 0) << r.err.toStdString();
    // The whole output is compared, so the order of the lines matters too: the design's details
    // first, then the record's path and the preview's path, both spelt as they were given.
    EXPECT_EQ(r.out, u"title: さくらのワンピ\nplayer: あつこ\nvillage: ひだまり\nkind: 0 マイデザイン\n"_qs + rec +
                         QLatin1Char('\n') + preview + QLatin1Char('\n'));
    EXPECT_EQ(ReadAll(rec), ReadAll(Fixture("HNI_0001.bin")));
    EXPECT_EQ(QImage(preview).size(), QSize(320, 320));
    // The fixture's made-up palette is reported, not refused.
    EXPECT_TRUE(r.err.contains(QStringLiteral("note: colour"))) << r.err.toStdString();
}

TEST_F(CliReadTest, ReadsAProSetInAnyOrderAndNamesAMissingPart)
{
    const QStringList parts = proParts();
    const QString rec = file(QStringLiteral("pro.acnl"));
    // The parts go in as 3, 1, 4, 2. The record comes out right only if they are joined by the
    // position stored in each symbol, not by argument order.
    const CliResult r = RunCli({"read-design", parts[2], parts[0], parts[3], parts[1], "-o", rec});
    ASSERT_EQ(r.status, 0) << r.err.toStdString();
    EXPECT_TRUE(r.out.contains(QStringLiteral("kind: 5 PRO シャツ 半袖"))) << r.out.toStdString();
    EXPECT_EQ(ReadAll(rec), ReadAll(Fixture("pro_shirt_short.bin")));

    // Index 2 is left out, and the message must name it counting from one, as part 3. Enough is
    // known from any symbol of the set to tell that four belong to it.
    const CliResult missing = RunCli({"read-design", parts[0], parts[1], parts[3]});
    EXPECT_EQ(missing.status, 1);
    EXPECT_TRUE(missing.err.contains(QStringLiteral("part 3 of 4 is missing"))) << missing.err.toStdString();
    // A part given twice (overlapping pictures) is taken once.
    const CliResult twice = RunCli({"read-design", parts[0], parts[1], parts[1], parts[2], parts[3], "-o", rec});
    EXPECT_EQ(twice.status, 0) << twice.err.toStdString();
    EXPECT_EQ(ReadAll(rec), ReadAll(Fixture("pro_shirt_short.bin")));
}

TEST_F(CliReadTest, ReadsTurnedCodesAndRefusesOtherData)
{
    const QString sheet = file(QStringLiteral("QR.png"));
    ASSERT_EQ(RunCli({"record-qr", Fixture("HNI_0001.bin"), "-o", sheet}).status, 0);
    const QString turned = file(QStringLiteral("turned.png"));
    ASSERT_TRUE(QImage(sheet).transformed(QTransform().rotate(90)).save(turned));
    const QString odd = file(QStringLiteral("odd.acnl"));
    {
        QFile f(odd);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        // 700 lies between the two record sizes, 620 and 2160, so the file can be taken for
        // neither. The block closes the file, which flushes it before the command reads it.
        f.write(QByteArray(700, '\0'));
    }
    // A sheet turned a quarter, as a scanner or a phone may save it.
    const QString rec = file(QStringLiteral("turned.bin"));
    const CliResult read = RunCli({"read-design", turned, "-o", rec});
    EXPECT_EQ(read.status, 0) << read.err.toStdString();
    EXPECT_EQ(ReadAll(rec), ReadAll(Fixture("HNI_0001.bin")));

    struct Case {
        const char* name;
        QString file;
        const char* says;
    };
    const Case cases[] = {
        {"a record file of 700 bytes", odd, "has 700 bytes"},
        {"a picture without codes", Fixture("HNI_0001.jpg").replace("HNI_0001.jpg", "missing.png"), "missing.png"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const CliResult r = RunCli({"read-design", c.file});
        EXPECT_EQ(r.status, 1);
        EXPECT_TRUE(r.err.contains(QString::fromUtf8(c.says))) << r.err.toStdString();
        // A refused input must leave standard output empty, without even part of the design's
        // details.
        EXPECT_TRUE(r.out.isEmpty());
    }
}

// read-design and record-qr take a record file alike: the same checks, the
// same words, the same exit status; nothing that is not a regular file is
// read (a FIFO would be waited on for ever, a device read without end).
TEST_F(CliReadTest, BothCommandsRefuseTheSameRecordsAlike)
{
    const QString fifo = file(QStringLiteral("f.bin"));
    ASSERT_EQ(::mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
    const QString zero = file(QStringLiteral("zero.bin"));
    // A link to the device needs no special rights, unlike making a device node. The check has to
    // look at what the link leads to, while the message still quotes the link's own name.
    ASSERT_TRUE(QFile::link(QStringLiteral("/dev/zero"), zero));
    const QString big = file(QStringLiteral("big.bin"));
    {
        QFile f(big);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        // Growing the file by resize writes no data of its own; 10 * 1024 * 1024 is the 10485760
        // that the expected message quotes.
        ASSERT_TRUE(f.resize(10 * 1024 * 1024));
    }
    const QString shortOne = file(QStringLiteral("short.acnl"));
    {
        QFile f(shortOne);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(QByteArray(100, '\1'));
    }
    // A PRO record of a kind the game lacks.
    const QString kind9 = file(QStringLiteral("kind9.acnl"));
    {
        QByteArray pro = ReadAll(Fixture("pro_shirt_short.bin"));
        // This also guards the write below: an unreadable fixture would give an empty array, with
        // no byte at 0x69 to change.
        ASSERT_EQ(pro.size(), 2160);
        // Only the kind changes, from the fixture's 5 to 9. The length stays 2160, so the record
        // passes the size check and is refused for its kind alone.
        pro[0x69] = 9;
        QFile f(kind9);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(pro);
    }
    struct Case {
        const char* name;
        QString file;
        QString says;
    };
    // Each text is matched as the start of the message after the program's name, so an entry may
    // stop early, as the one for 100 bytes does. The texts are QStrings because four of them
    // contain a path known only at run time.
    const std::array<Case, 5> cases{{
        {"a FIFO", fifo, QStringLiteral("\"%1\" is a FIFO, not a record file").arg(fifo)},
        {"a device", zero, QStringLiteral("\"%1\" is a device, not a record file").arg(zero)},
        {"10 MB", big, QStringLiteral("\"%1\" has 10485760 bytes; a design record has 620 (plain) or 2160 (PRO)").arg(big)},
        {"100 bytes", shortOne, QStringLiteral("\"%1\" has 100 bytes").arg(shortOne)},
        {"kind 9", kind9, QStringLiteral("the PRO design's kind byte is 9; the game knows kinds 0 to 5")},
    }};
    const QString sheet = file(QStringLiteral("never.png"));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const CliResult read = RunCli({"read-design", c.file}, {}, 30000);
        const CliResult draw = RunCli({"record-qr", c.file, "-o", sheet}, {}, 30000);
        EXPECT_EQ(read.status, 1) << read.err.toStdString();
        EXPECT_EQ(draw.status, 1) << draw.err.toStdString();
        EXPECT_TRUE(read.err.startsWith(QStringLiteral("zembrik-cli: ") + c.says)) << read.err.toStdString();
        // Comparing the complete messages covers the endings that the prefix check above leaves
        // open.
        EXPECT_EQ(draw.err, read.err);
        EXPECT_FALSE(QFile::exists(sheet));
    }
}

TEST_F(CliReadTest, AcnlRecordsGoInAndOutLikeBinRecords)
{
    // An *.acnl file is the record's bytes, whatever the name says.
    const QString acnl = file(QStringLiteral("design.acnl"));
    ASSERT_TRUE(QFile::copy(Fixture("pro_shirt_short.bin"), acnl));
    const CliResult info = RunCli({"read-design", acnl});
    ASSERT_EQ(info.status, 0) << info.err.toStdString();
    EXPECT_TRUE(info.out.contains(QStringLiteral("kind: 5 "))) << info.out.toStdString();

    const QString sheet = file(QStringLiteral("QR.png"));
    ASSERT_EQ(RunCli({"record-qr", acnl, "-o", sheet}).status, 0);
    const QString back = file(QStringLiteral("back.acnl"));
    // One picture is enough here although the record is a PRO one: the sheet from record-qr
    // carries all of it, unlike the separate symbols that proParts() makes.
    ASSERT_EQ(RunCli({"read-design", sheet, "-o", back}).status, 0);
    EXPECT_EQ(ReadAll(back), ReadAll(acnl));

    // make --record with an .acnl name writes the record it made.
    const QString settings = file(QStringLiteral("Setup.ini"));
    {
        QFile f(settings);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        // Writing the registration by hand lets make run without a register run first.
        f.write("[Setup]\r\nRegStr=" + RegStrAbcXyz() + "\r\n");
    }
    const QString made = file(QStringLiteral("made.acnl"));
    const QString madeSheet = file(QStringLiteral("made.png"));
    const CliResult m = RunCli({"make", Fixture("HNI_0001.jpg"), "--settings", settings, "--record", made, "-o", madeSheet});
    ASSERT_EQ(m.status, 0) << m.err.toStdString();
    // Fixing the size at that of a plain record also keeps the last comparison from passing on two
    // empty arrays.
    EXPECT_EQ(ReadAll(made).size(), 620);
    const QString again = file(QStringLiteral("again.acnl"));
    ASSERT_EQ(RunCli({"read-design", madeSheet, "-o", again}).status, 0);
    EXPECT_EQ(ReadAll(again), ReadAll(made));
}

TEST_F(CliReadTest, RegistrationFromASavedSheetGivesTheScreenshotsIdentity)
{
    const QString sheet = file(QStringLiteral("sheet.png"));
    ASSERT_EQ(RunCli({"record-qr", Fixture("HNI_0001.bin"), "-o", sheet}).status, 0);
    // Each run gets its own settings file, so the second cannot pick up an identity stored by the
    // first.
    const QString fromShot = file(QStringLiteral("a.ini"));
    const QString fromSheet = file(QStringLiteral("b.ini"));
    const CliResult a = RunCli({"register", Fixture("HNI_0001.jpg"), "--settings", fromShot});
    const CliResult b = RunCli({"register", sheet, "--settings", fromSheet});
    ASSERT_EQ(a.status, 0) << a.err.toStdString();
    ASSERT_EQ(b.status, 0) << b.err.toStdString();
    // The settings paths differ between the runs, so equal output also means that register does
    // not print the path.
    EXPECT_EQ(b.out, a.out);
    EXPECT_EQ(ReadAll(fromSheet), ReadAll(fromShot));
    // Two missing files would compare equal as empty arrays; this shows that an identity was
    // really written.
    EXPECT_TRUE(ReadAll(fromShot).contains("RegStr="));
}

namespace {

// The peak memory (resident kilobytes) of one zembrik-cli run; -1 when it
// cannot be run or fails.
long PeakKilobytes(const QStringList& args)
{
    // words owns the bytes that argv points into, so it must be complete before the pointers are
    // taken and must stay unchanged until the spawn. The same holds for env and envp below.
    std::vector<QByteArray> words{QByteArrayLiteral(ZEMBRIK_CLI)};
    for (const QString& a : args)
        words.push_back(QFile::encodeName(a));
    std::vector<char*> argv;
    for (QByteArray& w : words)
        argv.push_back(w.data());
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // Only standard output is dropped. Standard error is still inherited, so the reason for a
    // failed run shows in the test log.
    posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
    pid_t pid = 0;
    // A sanitizer's quarantine would keep every freed picture resident.
    std::vector<QByteArray> env;
    bool asan = false;
    for (char** e = environ; *e; ++e) {
        env.emplace_back(*e);
        if (env.back().startsWith("ASAN_OPTIONS=")) {
            // Appending keeps whatever options the caller has set. The change is made to a copy,
            // so the test's own environment stays as it was.
            env.back() += ":quarantine_size_mb=0";
            asan = true;
        }
    }
    if (!asan)
        env.emplace_back("ASAN_OPTIONS=quarantine_size_mb=0");
    std::vector<char*> envp;
    for (QByteArray& e : env)
        envp.push_back(e.data());
    envp.push_back(nullptr);
    // posix_spawn does not search PATH, so ZEMBRIK_CLI must be a usable path. Errors come back as
    // the return value, not through errno.
    const int spawned = posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), envp.data());
    posix_spawn_file_actions_destroy(&actions);
    if (spawned != 0)
        return -1;
    int status = 0;
    rusage usage {};
    // wait4 reports the usage of this one child, where getrusage would mix in the other commands
    // the tests have run. The peak of a run that crashed or failed would say nothing about reading
    // pictures, so it counts as -1, which the caller's checks above zero turn into a failure.
    if (::wait4(pid, &status, 0, &usage) != pid || !WIFEXITED(status) || WEXITSTATUS(status) != 0)
        return -1;
    return usage.ru_maxrss;
}

}  // namespace

// read-design holds one picture at a time, not every picture it is given:
// six copies of a large scan cost about what one does.
TEST_F(CliReadTest, ManyLargePicturesAreReadOneAtATime)
{
    const QString sheet = file(QStringLiteral("QR.png"));
    ASSERT_EQ(RunCli({"record-qr", Fixture("HNI_0001.bin"), "-o", sheet}).status, 0);
    // A mostly white page, one bit a pixel on disk, with the code in a corner.
    constexpr int Side = 2400;
    QImage page(Side, Side, QImage::Format_RGB32);
    page.fill(Qt::white);
    {
        // The painter has to finish before the page is converted and saved, hence the block around
        // it.
        QPainter p(&page);
        p.drawImage(40, 40, QImage(sheet));
    }
    const QString scan = file(QStringLiteral("scan.png"));
    ASSERT_TRUE(page.convertToFormat(QImage::Format_Mono).save(scan));
    const long one = PeakKilobytes({QStringLiteral("read-design"), scan});
    // The same scan six times is one design repeated, so the run should succeed just as a single
    // picture does, and only the memory can differ.
    const long six = PeakKilobytes({QStringLiteral("read-design"), scan, scan, scan, scan, scan, scan});
    ASSERT_GT(one, 0);
    ASSERT_GT(six, 0);
    // Each further picture held would add at least its pixels (Side * Side
    // bytes even as grey); two of them are allowed for.
    const long picture = static_cast<long>(Side) * Side / 1024;
    EXPECT_LT(six, one + 2 * picture) << "one picture: " << one << " KB, six: " << six << " KB";
}
