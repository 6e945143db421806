// Design record files (*.acnl, *.bin): a record's bytes read from a file or
// given, and the checks every record read gets (declared in uReadDesign.h with
// the rest of the reading of designs).
#include "design/uReadDesign.h"

#include <algorithm>
#include <cerrno>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QtCore/QFile>
#include <QtCore/QFileInfo>

namespace {

TDesignRead badRecord(const QString& detail)
{
    TDesignRead r;
    r.failure = TDesignReadFailure::BadRecord;
    r.detail = detail;
    return r;
}

}  // namespace

// Only the last suffix counts, in upper or lower case: "a.ACNL" is a record file, "a.acnl.png" is
// not.
bool IsDesignRecordFile(const QString& path)
{
    const QString suffix = QFileInfo(path).suffix().toLower();
    return suffix == QLatin1String("acnl") || suffix == QLatin1String("bin");
}

TDesignRead ReadDesignRecord(const QByteArray& bytes, const QString& source)
{
    // This must come before the copy below, which does not check the bounds of the record itself.
    if (bytes.size() != MoriPlainSize && bytes.size() != MoriSize)
        return badRecord(QStringLiteral("\"%1\" has %2 bytes; a design record has %3 (plain) or %4 (PRO)")
                             .arg(source)
                             .arg(bytes.size())
                             .arg(MoriPlainSize)
                             .arg(MoriSize));
    TDesignRead r;
    r.size = static_cast<int>(bytes.size());
    std::copy(bytes.begin(), bytes.end(), r.record.begin());
    CheckDesignRecord(r);
    return r;
}

// Checks the file type by path, then again on the open descriptor, and reads at most one byte more
// than a PRO record has. The exact size and the contents are left to ReadDesignRecord; source
// serves only for messages.
TDesignRead ReadDesignRecordFile(const QString& path, const QString& source)
{
    auto notAFile = [&](mode_t mode) {
        const QString what = S_ISFIFO(mode)   ? QStringLiteral("a FIFO")
                             : S_ISDIR(mode)  ? QStringLiteral("a folder")
                             : S_ISSOCK(mode) ? QStringLiteral("a socket")
                                              : QStringLiteral("a device");
        return badRecord(QStringLiteral("\"%1\" is %2, not a record file").arg(source, what));
    };
    auto cannotRead = [&](int code) {
        return badRecord(QStringLiteral("cannot read \"%1\": %2").arg(source, qt_error_string(code)));
    };
    const QByteArray name = QFile::encodeName(path);
    struct stat st {};
    if (::stat(name.constData(), &st) != 0)
        return cannotRead(errno);
    if (!S_ISREG(st.st_mode))
        return notAFile(st.st_mode);
    // Not blocking, and checked again once open: a FIFO put in its place
    // meanwhile is refused, not waited on.
    const int fd = ::open(name.constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
    if (fd < 0)
        return cannotRead(errno);
    QByteArray bytes;
    // Keeps the errno of a failed call until after the close, which may change errno itself; 0
    // means no error.
    int code = 0;
    if (::fstat(fd, &st) != 0) {
        code = errno;
    } else if (S_ISREG(st.st_mode)) {
        // One byte more than the largest record tells a longer file.
        bytes.resize(MoriSize + 1);
        qsizetype got = 0;
        // A read may return less than asked, so this goes on until the buffer is full or the file
        // ends. For a plain record the first read typically gives 620 bytes, the next gives 0 and
        // ends the loop, and truncate cuts the buffer to 620.
        while (got < bytes.size()) {
            const ssize_t n = ::read(fd, bytes.data() + got, static_cast<size_t>(bytes.size() - got));
            if (n < 0 && errno == EINTR)
                continue;
            if (n < 0)
                code = errno;
            if (n <= 0)
                break;
            got += n;
        }
        bytes.truncate(got);
    }
    ::close(fd);
    // Tested before the file type, because st says nothing reliable about the open file when fstat
    // failed.
    if (code != 0)
        return cannotRead(code);
    if (!S_ISREG(st.st_mode))
        return notAFile(st.st_mode);
    // The message gives the size fstat reported only if that is itself too large. A file that grew
    // after fstat may still show a small size there, so it is described as "more than 2160"
    // instead.
    if (bytes.size() > MoriSize)
        return badRecord(
            QStringLiteral("\"%1\" has %2 bytes; a design record has %3 (plain) or %4 (PRO)")
                .arg(source)
                .arg(st.st_size > MoriSize ? QString::number(st.st_size) : QStringLiteral("more than %1").arg(MoriSize))
                .arg(MoriPlainSize)
                .arg(MoriSize));
    return ReadDesignRecord(bytes, source);
}

// Only a PRO kind byte above 5 makes the record fail, and it ends the checks at once. Unknown
// colour codes and pixels of position 15 just add notes, so the record stays usable.
void CheckDesignRecord(TDesignRead& read)
{
    const TMori& m = read.record;
    if (read.pro() && m[MoriKindOffset] > 5) {
        read.failure = TDesignReadFailure::BadRecord;
        read.detail =
            QStringLiteral("the PRO design's kind byte is %1; the game knows kinds 0 to 5").arg(m[MoriKindOffset]);
        return;
    }
    for (int i = 0; i < 15; ++i)
        if (!MoriColorCodeValid(m[MoriPaletteOffset + i]))
            read.notes += QStringLiteral("colour %1 has code 0x%2, which is not one of the game's 159 colours")
                              .arg(i + 1)
                              .arg(m[MoriPaletteOffset + i], 2, 16, QLatin1Char('0'));
    // A PRO record is scanned only up to MoriProPixelEnd, so that bytes after it are not counted
    // as pixels.
    const int end = read.pro() ? MoriProPixelEnd : MoriPlainSize;
    int fifteen = 0;
    // Each byte holds two pixels of four bits, counted separately: 0xFF adds 2, 0xF3 adds 1 and
    // 0x33 adds none. Position 15 is called colour 16 in the note because colours are numbered
    // from 1 there.
    for (int i = MoriFrontOffset; i < end; ++i)
        fifteen += ((m[i] & 15) == 15) + ((m[i] >> 4) == 15);
    if (fifteen > 0)
        read.notes += QStringLiteral("%1 pixels use colour 16, which a design does not have; they are shown "
                                     "transparent")
                          .arg(fifteen);
}
