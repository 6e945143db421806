#pragma once
// Writing the program's files: every picture, record and settings file the
// program saves, from the window or the command line, goes through here, so
// none of them can lose an earlier file or report a failed write as success.

#include <vector>

#include <QtCore/QByteArray>
#include <QtCore/QString>

class QImage;

// Writes bytes as the whole content of path. Returns what failed in the
// system's words ("No space left on device"), empty on success.
//  - "-" is the standard output.
//  - A name that exists and is not a regular file, after following symbolic
//    links, is written in place: a device (/dev/null, /dev/stdout) or a FIFO,
//    as every Unix tool does. A folder is refused.
//  - A symbolic link is followed: the file it names gets the new content and
//    the link stays a link.
//  - A regular file (or a new one) is written beside its final place, flushed
//    to the disk and renamed over the old file only when every byte got
//    there; on any failure the old file stays whole and nothing else is left.
[[nodiscard]] QString WriteOutputFile(const QString& path, const QByteArray& bytes);

// As WriteOutputFile, but a name that exists (even as a dangling link) is
// never replaced, not even one made while the bytes were being written: the
// result is then the system's "File exists".
[[nodiscard]] QString WriteNewOutputFile(const QString& path, const QByteArray& bytes);

// Bytes for one file of a group written together.
struct TOutputBytes {
    QString path;
    QByteArray bytes;
};
// Writes a group of files (the pages of one sheet, its records) all or none:
// each regular or new file is written in full beside its place first, and
// only when all are complete are they renamed into place together.
// Standard output ("-"), devices and FIFOs are written in place once the
// files are ready. On failure no file of the group has changed (barring a
// rename failing halfway, which is said) and the text names the file and the
// reason and says what was written; empty on success.
[[nodiscard]] QString WriteOutputFiles(const std::vector<TOutputBytes>& files);

// Writes bytes as a new file (one that exists is never opened), checking
// every write and the close; for scratch copies that the program reads back
// at once. Returns what failed in the system's words, empty on success; on
// failure nothing is left behind.
[[nodiscard]] QString WriteNewFile(const QString& path, const QByteArray& bytes);

// The picture encoded as PNG; empty when it cannot be encoded.
[[nodiscard]] QByteArray PngBytes(const QImage& picture);

// A file that a command names, and what it is to the user: "the picture",
// "the output (-o)".
struct TNamedFile {
    QString role;
    QString path;
};

// Looks for an output that is the same file as an input or as another
// output: the same regular file (device and inode), or the same place once
// symbolic links are followed when the file does not exist yet. Devices and
// FIFOs, which are written in place, never clash; "-" clashes with another
// "-". Returns a sentence naming both, empty when every output stands apart.
[[nodiscard]] QString FindSameFile(const std::vector<TNamedFile>& outputs, const std::vector<TNamedFile>& inputs);

// Test seam: the system call that moves bytes to a file, write(2) unless
// replaced; nullptr restores it. Lets a test make the disk fill up after the
// first bytes.
using TOutputWriteCall = long (*)(int fd, const void* data, unsigned long size);
void SetOutputWriteCall(TOutputWriteCall call);
