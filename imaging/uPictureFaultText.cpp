// One English sentence for each way a picture load fails; the window words them in its own language.

#include "imaging/uPictureFile.h"

// The fault alone picks the sentence, and the other fields of load are used just where that fault
// gives them meaning: Reason for system and decoder errors, Size for the two size limits, Memory
// for TooMuchMemory. No fault gives an empty string.
QString PictureFaultText(const TPictureLoad& load)
{
    const QString& name = load.Name;
    switch (load.Fault) {
    case TPictureFault::None:
        return {};
    case TPictureFault::NotAFile:
        return QStringLiteral("\"%1\" is not a file that can be opened.").arg(name);
    case TPictureFault::NoPermission:
    case TPictureFault::ReadFailed:
        // Name and reason go in through one arg call, so a "%2" within the file name stays as it
        // is.
        return QStringLiteral("\"%1\" cannot be read: %2.").arg(name, load.Reason);
    case TPictureFault::NotAPicture:
        return QStringLiteral("\"%1\" is not a JPEG, PNG or BMP picture.").arg(name);
    case TPictureFault::OutOfMemory:
        return QStringLiteral("\"%1\" is too large to be held in memory.").arg(name);
    case TPictureFault::TooLarge:
        return QStringLiteral("\"%1\" is too large (%2 × %3 pixels); pictures of up to %4 megapixels and %5 pixels a "
                              "side can be used.")
            .arg(name)
            .arg(load.Size.width())
            .arg(load.Size.height())
            .arg(MaxPicturePixels / 1'000'000)
            .arg(MaxPictureSide);
    case TPictureFault::TooManyScans:
        return QStringLiteral("\"%1\" cannot be used: it is a progressive JPEG of more than %2 scans, each of which "
                              "would be decoded over the whole picture.")
            .arg(name)
            .arg(MaxJpegScans);
    case TPictureFault::TooMuchMemory:
        // The need is rounded up, so 256'000'001 bytes read as 257 MB against the limit of 256,
        // not as an equal figure.
        return QStringLiteral("\"%1\" cannot be used: decoding its %2 × %3 pixels needs %4 MB, more than the %5 MB "
                              "a picture may take.")
            .arg(name)
            .arg(load.Size.width())
            .arg(load.Size.height())
            .arg((load.Memory + 999'999) / 1'000'000)
            .arg(MaxPictureMemory / 1'000'000);
    case TPictureFault::Incomplete:
        return QStringLiteral("\"%1\" cannot be used: the picture is incomplete.").arg(name);
    case TPictureFault::Damaged:
        return load.Reason.isEmpty() ? QStringLiteral("\"%1\" cannot be read as a picture.").arg(name)
                                     : QStringLiteral("\"%1\" cannot be read as a picture: %2").arg(name, load.Reason);
    }
    // With no default above, compilers can warn of an unhandled enumerator; this return serves
    // values outside the enum.
    return {};
}

// Overwrites error on success too, with an empty string. The default scale of 1 applies, so the
// picture is decoded without the row reader.
bool LoadPictureFile(const QString& path, QImage& picture, QString& error)
{
    const TPictureLoad load = LoadPicture(path, picture);
    error = PictureFaultText(load);
    return load.Ok();
}
