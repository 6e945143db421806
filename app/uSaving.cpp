/*
 * Takes finished pictures from memory to files the user picks. SaveSheet runs the whole path:
 * Folder and SheetFileName supply what the dialog offers, AskPngPath returns the choice,
 * SourcesSpared tests the paths, then SavePng encodes each page and SaveFile writes it. The
 * remembered folder is the state that passes from one save to the next. Failures are reported
 * through the showError callback, so a caller needs only the false or empty result.
 */
#include "app/uSaving.h"

#include <QtCore/QDir>
#include <QtCore/QFileInfo>

#include <cerrno>

#include "app/uWindowKit.h"
#include "design/uMural.h"
#include "imaging/uOutputFile.h"

namespace {

const QString SheetNameSuffix = QStringLiteral("_QR");

// Puts each path in both fields and drops empty ones, so a design without a file gives an empty
// list, which the callers test before comparing.
std::vector<TNamedFile> namedFiles(const QStringList& paths)
{
    std::vector<TNamedFile> named;
    for (const QString& s : paths)
        if (!s.isEmpty())
            named.push_back({s, s});
    return named;
}

}  // namespace

bool DesignNameValid(const QString& name)
{
    return !name.isEmpty();
}

QString FileNameOf(const QString& name, const QString& fallback)
{
    static const QString forbidden = QStringLiteral("\\/:*?\"<>|");
    QString out;
    for (const QChar c : name)
        out += (c.unicode() < 0x20 || c.unicode() == 0x7F || forbidden.contains(c)) ? QLatin1Char('_') : c;
    // Windows drops trailing dots and spaces, and a name of only those is none.
    out = out.trimmed();
    // trimmed() stops at a dot, so a mixed tail goes one character at a time: "Rose. ." becomes
    // "Rose. ", "Rose." and then "Rose". A name like "..." ends empty and gives the fallback,
    // unchanged.
    while (out.endsWith(QLatin1Char('.')) || out.endsWith(QLatin1Char(' ')))
        out.chop(1);
    return out.isEmpty() ? fallback : out;
}

bool IsSourceOf(const QString& path, const QStringList& sources)
{
    const std::vector<TNamedFile> named = namedFiles(sources);
    return !named.empty() && !FindSameFile({{path, path}}, named).isEmpty();
}

// dialogs is held by reference and must outlive this object. Both callbacks are called without a
// test, so both must be set.
TSaving::TSaving(TDialogs& dialogs, QWidget* parent, std::function<void(const QString&)> showError,
                 std::function<QString()> startFolder)
    : FDialogs(dialogs), FParent(parent), FShowError(std::move(showError)), FStartFolder(std::move(startFolder))
{
}

QString TSaving::Folder() const
{
    // Tested at each call, so a folder deleted since the last save gives way to the start folder.
    return !FFolder.isEmpty() && QFileInfo(FFolder).isDir() ? FFolder : FStartFolder();
}

QString TSaving::AskPngPath(const TFileAsk& ask)
{
    const QString chosen = FDialogs.SaveFileName(FParent, ask);
    if (chosen.isEmpty())
        return {};
    // Remembered before the question below, so the next dialog opens here even after a refusal.
    FFolder = QFileInfo(chosen).absolutePath();
    // The dialog asked about the name as typed; the file written is its
    // ".png" form, which may be another file that is already there.
    const QString path = PngPath(chosen);
    // With "rose.jpg" chosen the paths differ, and an existing "rose.png" brings up the question;
    // with "rose.png" chosen they are equal and it is skipped.
    if (QFileInfo(path).absoluteFilePath() != QFileInfo(chosen).absoluteFilePath() && QFileInfo::exists(path) &&
        !FDialogs.Confirm(FParent, QCoreApplication::translate("TMainFrm", "%1 は既に存在します。\n上書きしますか?")
                                       .arg(QDir::toNativeSeparators(path))))
        return {};
    return path;
}

QString TSaving::SheetFileName(const QString& title, const QStringList& sources, const QString& folder)
{
    const QString base = FileNameOf(title, QStringLiteral("QR_CODE")) + SheetNameSuffix;
    QString name = base + QStringLiteral(".png");
    // A picture that is itself called "..._QR.png" still keeps its name.
    const std::vector<TNamedFile> named = namedFiles(sources);
    // For the title "Rose" this tries "Rose_QR.png", "Rose_QR_2.png", "Rose_QR_3.png" and so on,
    // stopping at the first that matches no source. Other existing files do not count here.
    for (int n = 2; !named.empty() && n < 100; ++n) {
        const QString path = QDir(folder).filePath(name);
        if (FindSameFile({{path, path}}, named).isEmpty())
            break;
        name = base + QStringLiteral("_%1.png").arg(n);
    }
    return name;
}

// Stops at the first clash, so one message appears however many paths collide.
bool TSaving::SourcesSpared(const QStringList& paths, const QStringList& sources)
{
    for (const QString& p : paths)
        if (IsSourceOf(p, sources)) {
            FShowError(T(SaveOverSourceText).arg(QDir::toNativeSeparators(p)));
            return false;
        }
    return true;
}

bool TSaving::SavePng(const QImage& picture, const QString& path)
{
    // Encoded in memory first, so a picture that cannot be converted leaves the file at path
    // untouched.
    const QByteArray png = PngBytes(picture);
    if (png.isEmpty()) {
        FShowError(T(SaveFailText) + QLatin1Char('\n') + QDir::toNativeSeparators(path) + QLatin1Char('\n') +
                   QCoreApplication::translate("TMainFrm", "PNG 形式に変換できませんでした。"));
        return false;
    }
    return SaveFile(png, path);
}

bool TSaving::SaveFile(const QByteArray& bytes, const QString& path)
{
    // The program's one writer: a failed save leaves an earlier file whole.
    const QString why = WriteOutputFile(path, bytes);
    if (why.isEmpty())
        return true;
    QString reason;
    // Looked at only after the write has failed, to choose the message. The missing folder comes
    // first, since it would also count as not writable; a full disk is known by the system's
    // ENOSPC text inside why.
    const QFileInfo folder(QFileInfo(path).absolutePath());
    if (!folder.isDir())
        reason = QCoreApplication::translate("TMainFrm", "保存先のフォルダーがありません。");
    else if (!folder.isWritable())
        reason = QCoreApplication::translate("TMainFrm", "このフォルダーには書き込めません。");
    // The system's own words would be English in a Japanese box, and
    // technical in an English one.
    else if (why.contains(qt_error_string(ENOSPC)))
        reason = QCoreApplication::translate("TMainFrm", "ディスクの空きが足りません。");
    else
        reason = QCoreApplication::translate("TMainFrm",
                                             "書き込めませんでした。ディスクの空きと書き込みの権限を確かめて下さい。");
    FShowError(T(SaveFailText) + QLatin1Char('\n') + QDir::toNativeSeparators(path) + QLatin1Char('\n') + reason);
    return false;
}

// Settles names and questions before the first write, so a cancel or a clash with a source leaves
// the disk unchanged. If a later page fails the list is empty, though the pages before it are
// already written.
QStringList TSaving::SaveSheet(const std::vector<QImage>& pages, const QString& title, const QStringList& sources)
{
    if (pages.empty())
        return {};
    const QString folder = Folder();
    const QString path =
        AskPngPath({T(SheetSaveTitle), T(PngFilterText), folder, SheetFileName(title, sources, folder), QStringLiteral("png")});
    if (path.isEmpty())
        return {};
    if (pages.size() == 1) {
        if (!SourcesSpared({path}, sources) || !SavePng(pages.front(), path))
            return {};
        return {path};
    }
    // Pages beside the name chosen: name-1.png, name-2.png, ...
    QStringList files, existing;
    for (std::size_t n = 1; n <= pages.size(); ++n) {
        files << MuralPageFile(path, int(n));
        if (QFileInfo::exists(files.back()))
            existing << QDir::toNativeSeparators(files.back());
    }
    // Comes before the overwrite question, so nobody is asked to agree to a replacement that is
    // then refused.
    if (!SourcesSpared(files, sources))
        return {};
    if (!existing.isEmpty() &&
        !FDialogs.Confirm(FParent, QCoreApplication::translate("TMainFrm", "%1\nは既に存在します。\n上書きしますか?")
                                       .arg(existing.join(QLatin1Char('\n')))))
        return {};
    for (int n = 0; n < files.size(); ++n)
        if (!SavePng(pages[std::size_t(n)], files[n]))
            return {};
    return files;
}

QString NameBesideSources(const QString& folder, const QString& name, const QString& suffix,
                          const std::function<bool(const QString&)>& isSource)
{
    QString offered = name + QLatin1Char('.') + suffix;
    // "rose" with "png" goes from "rose.png" to "rose_2.png" and on while isSource says yes. An
    // empty isSource leaves the plain name.
    for (int n = 2; isSource && isSource(QDir(folder).filePath(offered)) && n < 100; ++n)
        offered = name + QStringLiteral("_%1.").arg(n) + suffix;
    return offered;
}
