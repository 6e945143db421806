#pragma once
// A small tmpfs filled to its last page, for writes that must meet a full
// disk. Mounting needs root; elsewhere Available() is false and the tests
// that need it skip (a seam in the writer covers the same path everywhere).

#include <cerrno>

#include <fcntl.h>
#include <sys/mount.h>
#include <unistd.h>

#include <QtCore/QByteArray>
#include <QtCore/QFile>
#include <QtCore/QTemporaryDir>

class TFullDisk
{
public:
    TFullDisk()
    {
        if (FDir.isValid() && ::geteuid() == 0)
            FMounted = ::mount("tmpfs", QFile::encodeName(FDir.path()).constData(), "tmpfs", 0, "size=256k") == 0;
    }
    ~TFullDisk()
    {
        if (FMounted)
            ::umount2(QFile::encodeName(FDir.path()).constData(), MNT_DETACH);
    }
    TFullDisk(const TFullDisk&) = delete;
    TFullDisk& operator=(const TFullDisk&) = delete;

    [[nodiscard]] bool Available() const { return FMounted; }
    [[nodiscard]] QString FilePath(const QString& name) const { return FDir.filePath(name); }

    // Takes every free page with one filler file.
    void Fill() const
    {
        const int fd = ::open(QFile::encodeName(FDir.filePath(QStringLiteral("filler"))).constData(),
                              O_WRONLY | O_CREAT | O_TRUNC, 0644);
        if (fd < 0)
            return;
        const QByteArray block(4096, 'x');
        for (qsizetype chunk = block.size(); chunk > 0; chunk /= 2) {
            while (::write(fd, block.constData(), static_cast<size_t>(chunk)) == chunk) {
            }
        }
        ::close(fd);
    }

private:
    QTemporaryDir FDir;
    bool FMounted = false;
};
