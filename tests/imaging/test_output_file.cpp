// The program's writer: a file is replaced whole or not at all, devices and
// FIFOs are written in place, links are written through, and a full disk is
// reported, never taken for success.

#include <gtest/gtest.h>

#include <array>
#include <cerrno>
#include <cstring>
#include <thread>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QtCore/QBuffer>
#include <QtCore/QDir>
#include <QtCore/QFile>
#include <QtCore/QTemporaryDir>
#include <QtGui/QColorSpace>
#include <QtGui/QImage>
#include <QtGui/QImageWriter>

#include "imaging/uOutputFile.h"
#include "imaging/uFileName.h"
#include "tests/imaging/full_disk.h"

namespace {

// Opening failure gives the text "<unreadable>", not an empty array, so a missing file can't pass
// for an empty one where a test expects no bytes.
QByteArray readAll(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<unreadable>");
}

// Returns void because gtest's ASSERT macros need it; a failed assertion leaves this helper but
// not the test that called it.
void writeFile(const QString& path, const QByteArray& bytes)
{
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    ASSERT_EQ(f.write(bytes), bytes.size());
}

// lstat looks at the name itself, so a link reports S_IFLNK whatever it points to. The 0 for a
// failed lstat matches none of the file types.
mode_t typeOf(const QString& path)
{
    struct stat st {};
    return ::lstat(QFile::encodeName(path).constData(), &st) == 0 ? (st.st_mode & S_IFMT) : 0;
}

// The disk takes the first bytes and then is full.
long allowance = 0;
// Stands in for write once a test installs it with SetOutputWriteCall. With allowance 4096 and
// 20003 bytes to write, the first call takes at most 4096 and returns that short count; when the
// allowance is used up, the next call returns -1 with ENOSPC. The allowance is global and is
// consumed, so it has to be set anew before each output.
long fullAfterAllowance(int fd, const void* data, unsigned long size)
{
    if (allowance <= 0) {
        errno = ENOSPC;
        return -1;
    }
    const long n = ::write(fd, data, std::min<unsigned long>(size, static_cast<unsigned long>(allowance)));
    // A failed write returns -1, and subtracting that would raise the allowance.
    if (n > 0)
        allowance -= n;
    return n;
}

// gtest builds a new fixture for each test, so each starts with its own empty directory, which
// QTemporaryDir removes with its contents on destruction.
class OutputFile : public ::testing::Test
{
protected:
    void SetUp() override { ASSERT_TRUE(dir.isValid()); }
    // Runs after a fatal assertion too, so a write call installed by one test is not left in place
    // for the next.
    void TearDown() override { SetOutputWriteCall(nullptr); }
    QString path(const char* name) const { return dir.filePath(QString::fromLatin1(name)); }
    // Hidden brings in names with a leading dot, and System brings in FIFOs and dangling links, so
    // a leftover scratch file shows up too. Sorting by name lets the tests compare against a fixed
    // list.
    QStringList entries() const
    {
        return QDir(dir.path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                                          QDir::Name);
    }

    QTemporaryDir dir;
    // 20003 bytes, well over the largest allowance of 4096; the different ending makes a lost tail
    // visible.
    const QByteArray bytes = QByteArray(20000, 'n') + "end";
};

}  // namespace

TEST_F(OutputFile, ReplacesARegularFileAndKeepsItsPermissions)
{
    const QString file = path("out.png");
    writeFile(file, "earlier");
    // 0640 differs from the 0644 that a new file gets under the common umask 022 and from the 0600
    // usual for temporary files, so permissions that were not carried over would show.
    ASSERT_EQ(::chmod(QFile::encodeName(file).constData(), 0640), 0);
    EXPECT_EQ(WriteOutputFile(file, bytes), QString());
    EXPECT_EQ(readAll(file), bytes);
    struct stat st {};
    ASSERT_EQ(::stat(QFile::encodeName(file).constData(), &st), 0);
    // st_mode also holds the file type: a regular file reads 0100640 here, and the mask leaves
    // 0640.
    EXPECT_EQ(st.st_mode & 07777, 0640u);
    // A new file, and an empty one.
    EXPECT_EQ(WriteOutputFile(path("new.bin"), {}), QString());
    EXPECT_EQ(readAll(path("new.bin")), QByteArray());
    EXPECT_EQ(entries(), (QStringList{QStringLiteral("new.bin"), QStringLiteral("out.png")}));
}

// The bytes ff and fe occur in no valid UTF-8, so the name has to survive the way into a QString
// and back. stat gets the native bytes directly, which checks the name on disk without another
// conversion.
TEST_F(OutputFile, ANameThatIsNotUtf8IsWrittenAsGiven)
{
    const QByteArray native = QFile::encodeName(dir.path()) + "/sheet-\xff\xfe.png";
    const QString name = DecodeFileName(native);
    EXPECT_EQ(WriteOutputFile(name, bytes), QString());
    struct stat st {};
    EXPECT_EQ(::stat(native.constData(), &st), 0);
    EXPECT_EQ(FindSameFile({{QStringLiteral("the output (-o)"), name}}, {{QStringLiteral("the picture"), name}}).isEmpty(),
              false);
}

TEST_F(OutputFile, AFailedWriteKeepsTheEarlierFileWhole)
{
    const QString file = path("QR_CODE.png");
    writeFile(file, "earlier sheet");
    SetOutputWriteCall(fullAfterAllowance);
    // 0 fails before a byte is stored; 1 and 4096 fail with part of the data already written.
    for (const long first : {0L, 1L, 4096L}) {
        SCOPED_TRACE(first);
        allowance = first;
        EXPECT_EQ(WriteOutputFile(file, bytes), QString::fromLocal8Bit(std::strerror(ENOSPC)));
        EXPECT_EQ(readAll(file), QByteArray("earlier sheet"));
        // The write above used up the allowance; without this the new file would fail at 0 bytes
        // in every round.
        allowance = first;
        EXPECT_FALSE(WriteOutputFile(path("fresh.png"), bytes).isEmpty());
        // No half-written file and no scratch file stay behind.
        EXPECT_EQ(entries(), QStringList{QStringLiteral("QR_CODE.png")});
    }
}

TEST_F(OutputFile, AFullDiskKeepsTheEarlierFileWhole)
{
    const TFullDisk disk;
    if (!disk.Available())
        GTEST_SKIP() << "mounting a small tmpfs needs root";
    const QString file = disk.FilePath(QStringLiteral("QR_CODE.png"));
    writeFile(file, "earlier sheet");
    // Has to follow writeFile, which needs room for the earlier content.
    disk.Fill();
    EXPECT_EQ(WriteOutputFile(file, bytes), QString::fromLocal8Bit(std::strerror(ENOSPC)));
    EXPECT_EQ(readAll(file), QByteArray("earlier sheet"));
    EXPECT_FALSE(WriteOutputFile(disk.FilePath(QStringLiteral("new.png")), "x").isEmpty());
    EXPECT_FALSE(QFile::exists(disk.FilePath(QStringLiteral("new.png"))));
}

TEST_F(OutputFile, LinksAreWrittenThroughAndStayLinks)
{
    writeFile(path("target.png"), "earlier");
    // A relative target counts from the link's own directory, not from the working directory of
    // the process.
    ASSERT_TRUE(QFile::link(QStringLiteral("target.png"), path("relative.png")));   // relative link
    ASSERT_TRUE(QFile::link(path("relative.png"), path("chain.png")));             // link to a link
    ASSERT_TRUE(QFile::link(QStringLiteral("made.png"), path("dangling.png")));     // target not there yet
    for (const char* name : {"relative.png", "chain.png", "dangling.png"}) {
        SCOPED_TRACE(name);
        const QByteArray content = QByteArray("through ") + name;
        EXPECT_EQ(WriteOutputFile(path(name), content), QString());
        EXPECT_EQ(typeOf(path(name)), S_IFLNK);
        EXPECT_EQ(readAll(path(name)), content);
    }
    // relative.png and chain.png both end at target.png, so it holds what the later of the two
    // wrote.
    EXPECT_EQ(readAll(path("target.png")), QByteArray("through chain.png"));
    EXPECT_EQ(typeOf(path("made.png")), S_IFREG);

    // A link to itself never resolves to a file, so the write has to report an error and leave the
    // link as it is.
    ASSERT_TRUE(QFile::link(path("loop.png"), path("loop.png")));
    EXPECT_FALSE(WriteOutputFile(path("loop.png"), "x").isEmpty());
    EXPECT_EQ(typeOf(path("loop.png")), S_IFLNK);
}

TEST_F(OutputFile, DevicesAndFifosAreWrittenInPlace)
{
    EXPECT_EQ(WriteOutputFile(QStringLiteral("/dev/null"), bytes), QString());
    EXPECT_EQ(typeOf(QStringLiteral("/dev/null")), S_IFCHR);
    EXPECT_EQ(WriteOutputFile(QStringLiteral("/dev/full"), bytes), QString::fromLocal8Bit(std::strerror(ENOSPC)));

    const QString fifo = path("pipe.png");
    ASSERT_EQ(::mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
    QByteArray received;
    // Opening a FIFO for writing normally blocks until a reader opens it, so the reader needs its
    // own thread. Its readAll ends when the writer closes.
    std::thread reader([&] {
        QFile f(fifo);
        if (f.open(QIODevice::ReadOnly))
            received = f.readAll();
    });
    const QString why = WriteOutputFile(fifo, bytes);
    // Joining comes before the checks because the thread fills received.
    reader.join();
    EXPECT_EQ(why, QString());
    EXPECT_EQ(received, bytes);
    EXPECT_EQ(typeOf(fifo), S_IFIFO);

    EXPECT_EQ(WriteOutputFile(dir.path(), bytes), QString::fromLocal8Bit(std::strerror(EISDIR)));
    EXPECT_EQ(WriteOutputFile(QString(), bytes), QStringLiteral("no file name given"));
}

TEST_F(OutputFile, DashIsStandardOutput)
{
    int fds[2];
    ASSERT_EQ(::pipe(fds), 0);
    // Text still buffered in stdout could otherwise be flushed into the pipe and mix with the
    // picture bytes.
    std::fflush(stdout);
    const int saved = ::dup(STDOUT_FILENO);
    ::dup2(fds[1], STDOUT_FILENO);
    // The 13 bytes fit in the pipe's buffer, so no reader has to run meanwhile. The real standard
    // output is put back before the first check, so that failure messages don't end up in the
    // pipe.
    const QString why = WriteOutputFile(QStringLiteral("-"), "picture bytes");
    ::dup2(saved, STDOUT_FILENO);
    ::close(saved);
    ::close(fds[1]);
    char got[64] = {};
    // Both write ends are closed by now, so with nothing written this returns 0 instead of
    // waiting.
    const ssize_t n = ::read(fds[0], got, sizeof got);
    ::close(fds[0]);
    EXPECT_EQ(why, QString());
    EXPECT_EQ(QByteArray(got, static_cast<int>(qMax<ssize_t>(n, 0))), QByteArray("picture bytes"));
    EXPECT_FALSE(QFile::exists(QStringLiteral("-")));
}

TEST_F(OutputFile, SameFileIsFoundUnderEveryName)
{
    writeFile(path("in.jpg"), "picture");
    ASSERT_TRUE(QFile::link(path("in.jpg"), path("link.jpg")));
    // A hard link has no target to resolve: the two names share just the device and inode numbers.
    ASSERT_EQ(::link(QFile::encodeName(path("in.jpg")).constData(), QFile::encodeName(path("hard.jpg")).constData()), 0);
    ASSERT_TRUE(QFile::link(path("later.png"), path("later-link.png")));
    // The directory must exist for "sub/.." to resolve.
    ASSERT_TRUE(QDir(dir.path()).mkdir(QStringLiteral("sub")));
    const QString in = path("in.jpg");
    struct Case {
        const char* what;
        std::vector<TNamedFile> outputs;
        bool clash;
    };
    // Outputs are checked against the input and against one another. Files not there yet have no
    // inode to compare, so their resolved paths must match; a device named twice is no clash.
    const std::array cases{
        Case{"the input itself", {{"-o", in}}, true},
        Case{"a symbolic link to the input", {{"-o", path("link.jpg")}}, true},
        Case{"a hard link to the input", {{"-o", path("hard.jpg")}}, true},
        Case{"the input through a detour", {{"-o", dir.path() + QStringLiteral("/sub/../in.jpg")}}, true},
        Case{"two outputs not there yet", {{"-o", path("x.png")}, {"--preview", path("sub/../x.png")}}, true},
        Case{"a dangling link and its target", {{"-o", path("later.png")}, {"--record", path("later-link.png")}}, true},
        Case{"standard output twice", {{"-o", "-"}, {"--preview", "-"}}, true},
        Case{"files apart", {{"-o", path("x.png")}, {"--preview", path("y.png")}, {"--record", "-"}}, false},
        Case{"a device twice", {{"-o", "/dev/null"}, {"--preview", "/dev/null"}}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const QString found = FindSameFile(c.outputs, {{QStringLiteral("the picture"), in}});
        EXPECT_EQ(!found.isEmpty(), c.clash) << found.toStdString();
    }
    // The message quotes the names as given, here link.jpg, not the file they resolve to.
    EXPECT_EQ(FindSameFile({{QStringLiteral("the output (-o)"), path("link.jpg")}},
                           {{QStringLiteral("the picture"), in}}),
              QStringLiteral("the output (-o) \"%1\" is the same file as the picture \"%2\"").arg(path("link.jpg"), in));
}

// The program's PNG files are written by libpng for the formats it makes
// (RGB32, ARGB32, premultiplied ARGB32) and by Qt's writer for the rest: in
// either case the file is the one Qt's writer writes, byte for byte.
TEST(PngBytes, AreTheBytesQtsWriterWrites)
{
    // Drawn in ARGB32 first and then converted, so all formats start from the same colours: pixel
    // (1, 1) is red 37, green 53, blue 58, alpha 18.
    auto painted = [](QImage::Format format, int w, int h) {
        QImage picture(w, h, QImage::Format_ARGB32);
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x)  // every alpha from clear to opaque, colours apart in each channel
                picture.setPixel(x, y, qRgba(x * 37 % 256, y * 53 % 256, (x + y) * 29 % 256, (x * 7 + y * 11) % 256));
        return picture.convertToFormat(format);
    };
    struct Case {
        const char* what;
        QImage picture;
    };
    QImage dpm = painted(QImage::Format_RGB32, 9, 4);
    // Unequal values, so that swapped axes would change the bytes.
    dpm.setDotsPerMeterX(5000);
    dpm.setDotsPerMeterY(1000);
    QImage text = painted(QImage::Format_ARGB32, 6, 6);
    text.setText(QStringLiteral("Title"), QStringLiteral("さくら"));
    QImage space = painted(QImage::Format_RGB32, 6, 6);
    space.setColorSpace(QColorSpace::SRgb);
    const std::array cases{
        Case{"RGB32", painted(QImage::Format_RGB32, 37, 23)},
        Case{"ARGB32", painted(QImage::Format_ARGB32, 37, 23)},
        Case{"ARGB32 premultiplied", painted(QImage::Format_ARGB32_Premultiplied, 37, 23)},
        Case{"one pixel", painted(QImage::Format_ARGB32, 1, 1)},
        Case{"a large sheet", painted(QImage::Format_ARGB32, 700, 900)},
        Case{"its own resolution", dpm},
        Case{"no resolution", [&] {
                 QImage p = painted(QImage::Format_RGB32, 5, 5);
                 p.setDotsPerMeterX(0);
                 p.setDotsPerMeterY(0);
                 return p;
             }()},
        Case{"text (Qt's writer)", text},
        Case{"a colour space (Qt's writer)", space},
        Case{"indexed (Qt's writer)", painted(QImage::Format_ARGB32, 16, 16).convertToFormat(QImage::Format_Indexed8)},
        Case{"grey (Qt's writer)", painted(QImage::Format_Grayscale8, 16, 16)},
        Case{"16 bits a channel (Qt's writer)", painted(QImage::Format_RGBA64, 16, 16)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        QByteArray qts;
        QBuffer buffer(&qts);
        ASSERT_TRUE(buffer.open(QIODevice::WriteOnly));
        ASSERT_TRUE(QImageWriter(&buffer, "png").write(c.picture));
        const QByteArray ours = PngBytes(c.picture);
        // Sizes are compared first for a readable failure; the contents are compared as a bool,
        // which keeps whole PNG files out of the test log.
        EXPECT_EQ(ours.size(), qts.size());
        EXPECT_TRUE(ours == qts);
    }
    EXPECT_TRUE(PngBytes(QImage()).isEmpty());
}
