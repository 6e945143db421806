#include "imaging/uOutputFile.h"

#include <cerrno>
#include <cstdio>
#include <optional>
#include <variant>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QtCore/QBuffer>
#include <QtCore/QRandomGenerator>
#include <QtGui/QImage>

#include "imaging/uFileName.h"
#include "imaging/uPngEncode.h"

namespace {

// Linux gives up on a chain of links after 40; so do we.
constexpr int MaxLinkDepth = 40;

long systemWrite(int fd, const void* data, unsigned long size)
{
    return static_cast<long>(::write(fd, data, size));
}

TOutputWriteCall writeCall = systemWrite;

QString systemError(int code)
{
    return qt_error_string(code);
}

// Writes every byte or says why not. A short write is retried, since pipes
// and terminals take what fits.
QString writeAll(int fd, const QByteArray& bytes)
{
    const char* p = bytes.constData();
    qsizetype left = bytes.size();
    while (left > 0) {
        const long n = writeCall(fd, p, static_cast<unsigned long>(left));
        if (n < 0) {
            if (errno == EINTR)
                continue;
            return systemError(errno);
        }
        if (n == 0)
            return systemError(EIO);
        p += n;
        left -= n;
    }
    return {};
}

QByteArray folderOf(const QByteArray& path)
{
    const qsizetype slash = path.lastIndexOf('/');
    if (slash < 0)
        return QByteArrayLiteral(".");
    return slash == 0 ? QByteArrayLiteral("/") : path.left(slash);
}

// Follows symbolic links to the name that finally holds the content; that
// name need not exist yet (a dangling link is written through, as the shell
// does). nullopt with errno set when a link cannot be read or loops.
std::optional<QByteArray> followLinks(QByteArray path)
{
    for (int depth = 0; depth <= MaxLinkDepth; ++depth) {
        struct stat st {};
        if (::lstat(path.constData(), &st) != 0 || !S_ISLNK(st.st_mode))
            return path;
        QByteArray target(qMax<qsizetype>(st.st_size, 4095) + 1, '\0');
        const ssize_t n = ::readlink(path.constData(), target.data(), static_cast<size_t>(target.size()));
        if (n < 0)
            return std::nullopt;
        target.truncate(n);
        path = target.startsWith('/') ? target : folderOf(path) + '/' + target;
    }
    errno = ELOOP;
    return std::nullopt;
}

QString writeInPlace(const QByteArray& path, const QByteArray& bytes)
{
    // No truncation and no creation: the file is a device or a FIFO that
    // exists already. A FIFO waits for its reader here, as with any tool.
    const int fd = ::open(path.constData(), O_WRONLY | O_CLOEXEC | O_NOCTTY);
    if (fd < 0)
        return systemError(errno);
    QString why = writeAll(fd, bytes);
    if (::close(fd) != 0 && why.isEmpty())
        why = systemError(errno);
    return why;
}

// A new file beside target, created exclusively with the usual permissions
// (0666 less the umask); -1 with errno set when none can be made.
int createBeside(const QByteArray& target, QByteArray& name)
{
    const QByteArray folder = folderOf(target);
    const QByteArray base = target.mid(target.lastIndexOf('/') + 1);
    for (int attempt = 0; attempt < 100; ++attempt) {
        name = folder + "/." + base + '.' + QByteArray::number(QRandomGenerator::global()->generate(), 36) + ".tmp";
        const int fd = ::open(name.constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (fd >= 0 || errno != EEXIST)
            return fd;
    }
    return -1;
}

// A file written in full beside its final place, not yet renamed into it.
struct TStaged {
    QByteArray temp;
    QByteArray target;
    QString path;  // as the user named it
};

QString stageFile(const QByteArray& target, const QByteArray& bytes, TStaged& staged)
{
    struct stat old {};
    const bool existed = ::stat(target.constData(), &old) == 0;
    staged.target = target;
    const int fd = createBeside(target, staged.temp);
    if (fd < 0)
        return systemError(errno);
    if (existed) {
        // The new file takes the old one's permissions, and its owner when
        // we may give it (running as root).
        (void)::fchmod(fd, old.st_mode & 07777);
        if (::geteuid() == 0)
            (void)::fchown(fd, old.st_uid, old.st_gid);
    }
    QString why = writeAll(fd, bytes);
    // A full disk or a failing device may speak only when the data reach it.
    if (why.isEmpty() && ::fsync(fd) != 0)
        why = systemError(errno);
    if (::close(fd) != 0 && why.isEmpty())
        why = systemError(errno);
    if (!why.isEmpty())
        ::unlink(staged.temp.constData());
    return why;
}

QString replaceFile(const QByteArray& target, const QByteArray& bytes)
{
    TStaged staged;
    if (QString why = stageFile(target, bytes, staged); !why.isEmpty())
        return why;
    if (::rename(staged.temp.constData(), target.constData()) != 0) {
        const int code = errno;
        ::unlink(staged.temp.constData());
        return systemError(code);
    }
    return {};
}

// Moves a staged file to its place only when nothing has that name yet:
// renameat2's no-replace where the file system has it, else a hard link.
QString placeWithoutReplacing(const TStaged& staged)
{
    int code = 0;
    if (::renameat2(AT_FDCWD, staged.temp.constData(), AT_FDCWD, staged.target.constData(), RENAME_NOREPLACE) == 0)
        return {};
    code = errno;
    if (code == EINVAL || code == ENOSYS || code == ENOTSUP) {
        if (::link(staged.temp.constData(), staged.target.constData()) == 0) {
            ::unlink(staged.temp.constData());
            return {};
        }
        code = errno;
    }
    ::unlink(staged.temp.constData());
    return systemError(code);
}

// What one named file is, for telling whether two names are one file.
struct TFileIdentity {
    struct Stdout {};
    struct Node {
        dev_t dev;
        ino_t ino;
    };
    struct NotThere {
        QByteArray place;
    };
    struct Apart {};  // a device or FIFO: written in place, never a clash
    std::variant<Stdout, Node, NotThere, Apart> what;
};

bool operator==(const TFileIdentity& a, const TFileIdentity& b)
{
    if (a.what.index() != b.what.index())
        return false;
    if (std::holds_alternative<TFileIdentity::Stdout>(a.what))
        return true;
    if (const auto* n = std::get_if<TFileIdentity::Node>(&a.what)) {
        const auto& m = std::get<TFileIdentity::Node>(b.what);
        return n->dev == m.dev && n->ino == m.ino;
    }
    if (const auto* p = std::get_if<TFileIdentity::NotThere>(&a.what))
        return p->place == std::get<TFileIdentity::NotThere>(b.what).place;
    return false;
}

TFileIdentity identify(const QString& path)
{
    if (path == QLatin1String("-"))
        return {TFileIdentity::Stdout{}};
    const QByteArray name = EncodeFileName(path);
    struct stat st {};
    if (::stat(name.constData(), &st) == 0) {
        if (S_ISREG(st.st_mode) || S_ISDIR(st.st_mode))
            return {TFileIdentity::Node{st.st_dev, st.st_ino}};
        return {TFileIdentity::Apart{}};
    }
    // Not there yet: where it would be made, its folder resolved.
    QByteArray place = followLinks(name).value_or(name);
    const QByteArray folder = folderOf(place);
    const QByteArray base = place.mid(place.lastIndexOf('/') + 1);
    if (char* real = ::realpath(folder.constData(), nullptr)) {
        place = QByteArray(real) + '/' + base;
        ::free(real);
    }
    return {TFileIdentity::NotThere{place}};
}

}  // namespace

QString WriteOutputFile(const QString& path, const QByteArray& bytes)
{
    if (path.isEmpty())
        return QStringLiteral("no file name given");
    if (path == QLatin1String("-"))
        return writeAll(STDOUT_FILENO, bytes);
    const QByteArray name = EncodeFileName(path);
    struct stat st {};
    if (::stat(name.constData(), &st) == 0) {
        if (S_ISDIR(st.st_mode))
            return systemError(EISDIR);
        if (!S_ISREG(st.st_mode))
            return writeInPlace(name, bytes);
    }
    const std::optional<QByteArray> target = followLinks(name);
    if (!target)
        return systemError(errno);
    return replaceFile(*target, bytes);
}

QString WriteNewOutputFile(const QString& path, const QByteArray& bytes)
{
    if (path.isEmpty())
        return QStringLiteral("no file name given");
    const QByteArray name = EncodeFileName(path);
    struct stat st {};
    if (::lstat(name.constData(), &st) == 0)
        return systemError(EEXIST);
    TStaged staged;
    if (QString why = stageFile(name, bytes, staged); !why.isEmpty())
        return why;
    return placeWithoutReplacing(staged);
}

QString WriteOutputFiles(const std::vector<TOutputBytes>& files)
{
    auto named = [](const QString& path, const QString& why) {
        return QStringLiteral("\"%1\": %2; nothing was written").arg(path, why);
    };
    std::vector<TStaged> staged;
    std::vector<const TOutputBytes*> inPlace;
    auto dropStaged = [&] {
        for (const TStaged& s : staged)
            ::unlink(s.temp.constData());
    };
    for (const TOutputBytes& f : files) {
        if (f.path.isEmpty()) {
            dropStaged();
            return QStringLiteral("no file name given; nothing was written");
        }
        const QByteArray name = EncodeFileName(f.path);
        struct stat st {};
        if (f.path == QLatin1String("-") || (::stat(name.constData(), &st) == 0 && !S_ISREG(st.st_mode))) {
            if (f.path != QLatin1String("-") && S_ISDIR(st.st_mode)) {
                dropStaged();
                return named(f.path, systemError(EISDIR));
            }
            inPlace.push_back(&f);
            continue;
        }
        const std::optional<QByteArray> target = followLinks(name);
        TStaged one;
        const QString why = target ? stageFile(*target, f.bytes, one) : systemError(errno);
        if (!why.isEmpty()) {
            dropStaged();
            return named(f.path, why);
        }
        one.path = f.path;
        staged.push_back(std::move(one));
    }
    // Standard output, devices and FIFOs cannot wait beside their place:
    // they take their bytes once every file is ready.
    for (const TOutputBytes* f : inPlace) {
        const QString why = f->path == QLatin1String("-") ? writeAll(STDOUT_FILENO, f->bytes)
                                                          : writeInPlace(EncodeFileName(f->path), f->bytes);
        if (!why.isEmpty()) {
            dropStaged();
            return named(f->path, why);
        }
    }
    for (std::size_t i = 0; i < staged.size(); ++i) {
        if (::rename(staged[i].temp.constData(), staged[i].target.constData()) != 0) {
            const int code = errno;
            for (std::size_t j = i; j < staged.size(); ++j)
                ::unlink(staged[j].temp.constData());
            return QStringLiteral("\"%1\": %2; the files before it were written")
                .arg(staged[i].path, systemError(code));
        }
    }
    return {};
}

QString WriteNewFile(const QString& path, const QByteArray& bytes)
{
    const QByteArray name = EncodeFileName(path);
    const int fd = ::open(name.constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    if (fd < 0)
        return systemError(errno);
    QString why = writeAll(fd, bytes);
    if (::close(fd) != 0 && why.isEmpty())
        why = systemError(errno);
    if (!why.isEmpty())
        ::unlink(name.constData());
    return why;
}

QByteArray PngBytes(const QImage& picture)
{
    QByteArray bytes;
    if (picture.isNull() || EncodePng8(picture, bytes))
        return bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    if (!picture.save(&buffer, "PNG"))
        bytes.clear();
    return bytes;
}

QString FindSameFile(const std::vector<TNamedFile>& outputs, const std::vector<TNamedFile>& inputs)
{
    std::vector<TFileIdentity> outIds;
    outIds.reserve(outputs.size());
    for (const TNamedFile& f : outputs)
        outIds.push_back(identify(f.path));
    auto clash = [](const TNamedFile& a, const TNamedFile& b) {
        return QStringLiteral("%1 \"%2\" is the same file as %3 \"%4\"").arg(a.role, a.path, b.role, b.path);
    };
    for (std::size_t i = 0; i < outputs.size(); ++i) {
        for (const TNamedFile& in : inputs) {
            if (outIds[i] == identify(in.path))
                return clash(outputs[i], in);
        }
        for (std::size_t j = 0; j < i; ++j) {
            if (outIds[i] == outIds[j])
                return clash(outputs[i], outputs[j]);
        }
    }
    return {};
}

void SetOutputWriteCall(TOutputWriteCall call)
{
    writeCall = call ? call : systemWrite;
}
