/*
 * Takes the given paths either as one record file or as a set of pictures and gathers the outcome
 * of either in a TDesignFiles. Both ways put what was read in Designs, or else the reason in
 * Failure. The picture way also records each load in Load, and a failed load there overrides any
 * designs already decoded.
 */
#include "design/uDesignFiles.h"

#include <QtCore/QFileInfo>
#include <QtGui/QImage>

namespace {

TDesignFiles fromRecordFile(const QString& path, const TDesignFilesOptions& options)
{
    TDesignFiles files;
    const TDesignRead read =
        ReadDesignRecordFile(path, options.PathInMessages ? path : QFileInfo(path).fileName());
    if (read.ok()) {
        files.Designs.push_back(read);
        return files;
    }
    files.Failure = read;
    const QFileInfo info(path);
    // A missing path or a regular file without read permission counts as unopened. A folder exists
    // but is no regular file, so the flag stays false and only Failure tells.
    files.RecordUnopened = !info.exists() || (info.isFile() && !info.isReadable());
    return files;
}

TDesignFiles fromPictures(const QStringList& paths, const TDesignFilesOptions& options)
{
    TDesignFiles files;
    // Overwrites files.Load on every call, so the check after the reading sees the last picture
    // asked for.
    const auto next = [&](int i, QString& name, QImage& picture) {
        const QString& path = paths[i];
        name = QFileInfo(path).fileName();
        files.Load = LoadPicture(path, picture);
        return files.Load.Ok();
    };
    const int count = static_cast<int>(paths.size());
    if (options.All) {
        TDesignsRead all = ReadAllDesignPictures(count, next);
        if (all.ok())
            files.Designs = std::move(all.designs);
        else
            files.Failure = all.failure;
    } else {
        TDesignRead read = ReadDesignPictures(count, next);
        if (read.ok())
            files.Designs.push_back(std::move(read));
        else
            files.Failure = std::move(read);
    }
    // A picture that would not load stops the reading: what came before it
    // is no answer to what the player asked.
    if (!files.Load.Ok())
        files.Designs.clear();
    return files;
}

}  // namespace

TDesignFiles ReadDesignFiles(const QStringList& paths, const TDesignFilesOptions& options)
{
    if (paths.isEmpty()) {
        TDesignFiles none;
        none.Failure.failure = TDesignReadFailure::NoSymbol;
        none.Failure.detail = QStringLiteral("no file given");
        return none;
    }
    if (paths.size() == 1 && (options.RecordOnly || IsDesignRecordFile(paths.front())))
        return fromRecordFile(paths.front(), options);
    return fromPictures(paths, options);
}
