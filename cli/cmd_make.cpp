// zembrik-cli make and template: the design-making screen's steps.

#include <QtCore/QCommandLineParser>
#include <QtCore/QFileInfo>
#include <QtCore/QSaveFile>
#include <QtGui/QImage>

#include "app/uReg.h"
#include "cli/cli_common.h"
#include "design/uTobiMoriQR.h"
#include "imaging/uFMXProc.h"
#include "imaging/uMoriBitmap.h"
#include "imaging/uPictureFile.h"

namespace {

// Parses text as a whole number lo..hi.
bool parseNumber(const QString& text, int lo, int hi, int& value)
{
    bool ok = false;
    const int v = text.trimmed().toInt(&ok);
    if (!ok || v < lo || v > hi)
        return false;
    value = v;
    return true;
}

// The record holds 12 UTF-16 units of title; a character made of two units is
// never cut in half.
// Six hexadecimal digits RRGGBB, nothing else.
bool parseColour(const QString& text, std::uint32_t& colour)
{
    if (text.size() != 6)
        return false;
    for (const QChar c : text)
        if (!((c >= u'0' && c <= u'9') || (c >= u'a' && c <= u'f') || (c >= u'A' && c <= u'F')))
            return false;
    colour = text.toUInt(nullptr, 16);
    return true;
}

QString cutTitle(const QString& title)
{
    if (title.size() <= MoriTitleUnits)
        return title;
    QString cut = title.left(MoriTitleUnits);
    if (cut.back().isHighSurrogate())
        cut.chop(1);
    return cut;
}

// Replaces file only once everything is written, so a failure never leaves a
// half-written file behind. Returns what failed, empty on success.
QString writeFile(const QString& file, const QByteArray& bytes)
{
    QSaveFile target(file);
    if (target.open(QIODevice::WriteOnly) && target.write(bytes) == bytes.size() && target.commit())
        return {};
    return QStringLiteral("cannot write \"%1\": %2").arg(file, target.errorString());
}

QString writePng(const QString& file, const QImage& image)
{
    QSaveFile target(file);
    if (target.open(QIODevice::WriteOnly) && image.save(&target, "PNG") && target.commit())
        return {};
    return QStringLiteral("cannot write \"%1\": %2").arg(file, target.errorString());
}

}  // namespace

int CmdTemplate(const QStringList& args)
{
    QCommandLineParser parser;
    parser.setApplicationDescription(QStringLiteral(
        "Saves the template sheet of a PRO design kind: where front (前), back (後) and the sleeves "
        "(右, 左) lie in the picture to prepare.\n"
        "KIND: 1..3 dress with long, short, no sleeves; 4..6 shirt with long, short, no sleeves."));
    parser.addPositionalArgument(QStringLiteral("KIND"), QStringLiteral("PRO design kind 1..6."));
    const QCommandLineOption out({QStringLiteral("o"), QStringLiteral("output")},
                                 QStringLiteral("PNG file to write."), QStringLiteral("OUT.png"));
    parser.addOption(out);
    int status = ExitOk;
    if (!ParseCommand(parser, args, 1, 1, &status))
        return status;
    int kind = 0;
    if (!parseNumber(parser.positionalArguments().first(), 1, 6, kind))
        return UsageError(QStringLiteral("KIND must be a number from 1 to 6"));
    if (!parser.isSet(out) || parser.value(out).isEmpty())
        return UsageError(QStringLiteral("-o OUT.png is required"));

    // Always PNG, whatever the name says, as the window saves it.
    const QString file = parser.value(out);
    if (const QString err = writePng(file, TemplateSheet(kind - 1)); !err.isEmpty())
        return Failure(err);
    PrintOut(file);
    return ExitOk;
}

int CmdMake(const QStringList& args)
{
    QCommandLineParser parser;
    parser.setApplicationDescription(QStringLiteral(
        "Makes a design of the registered user from a JPEG, PNG or BMP picture and saves its QR code "
        "sheet.\n"
        "KIND: 0 plain design; 1..3 PRO dress with long, short, no sleeves; 4..6 PRO shirt with long, "
        "short, no sleeves.\n"
        "REDUCTION: 0 popular colours (タイプ1), 1 median cut (タイプ2)."));
    parser.addPositionalArgument(QStringLiteral("PICTURE"), QStringLiteral("The picture to make the design from."));
    const QCommandLineOption kindOpt(QStringLiteral("kind"), QStringLiteral("Design kind 0..6 (default 0)."),
                                     QStringLiteral("KIND"));
    const QCommandLineOption reductionOpt(
        QStringLiteral("reduction"),
        QStringLiteral("Colour reduction: 0 popularity, 1 median cut, 2 perceptual (default 0)."),
        QStringLiteral("REDUCTION"));
    const QCommandLineOption ditherOpt(QStringLiteral("dither"),
                                       QStringLiteral("Spread each pixel's colour error to its neighbours."));
    const QCommandLineOption backgroundOpt(
        QStringLiteral("background"),
        QStringLiteral("Colour that transparent parts of the picture lie on (default FFFFFF, white)."),
        QStringLiteral("RRGGBB"));
    const QCommandLineOption titleOpt(
        QStringLiteral("title"),
        QStringLiteral("Design title, at most 12 characters (default: the picture's name without extension)."),
        QStringLiteral("T"));
    const QCommandLineOption outOpt({QStringLiteral("o"), QStringLiteral("output")},
                                    QStringLiteral("QR code sheet to write (default QR_CODE.png)."),
                                    QStringLiteral("OUT.png"), QStringLiteral("QR_CODE.png"));
    const QCommandLineOption previewOpt(QStringLiteral("preview"),
                                        QStringLiteral("Also write the design ten times enlarged."),
                                        QStringLiteral("P.png"));
    const QCommandLineOption recordOpt(QStringLiteral("record"),
                                       QStringLiteral("Also write the design record (620 or 2160 bytes)."),
                                       QStringLiteral("R.bin"));
    parser.addOptions({kindOpt, reductionOpt, ditherOpt, backgroundOpt, titleOpt, outOpt, previewOpt, recordOpt});
    parser.addOption({QStringLiteral("settings"), QStringLiteral("Settings file to read."), QStringLiteral("FILE")});
    int status = ExitOk;
    if (!ParseCommand(parser, args, 1, 1, &status))
        return status;

    int kind = 0;
    if (parser.isSet(kindOpt) && !parseNumber(parser.value(kindOpt), 0, 6, kind))
        return UsageError(QStringLiteral("--kind must be a number from 0 to 6"));
    int reduction = 0;
    if (parser.isSet(reductionOpt) && !parseNumber(parser.value(reductionOpt), 0, 2, reduction))
        return UsageError(QStringLiteral("--reduction must be 0, 1 or 2"));
    TReduceOptions options;
    options.Dither = parser.isSet(ditherOpt);
    if (parser.isSet(backgroundOpt) && !parseColour(parser.value(backgroundOpt), options.Background))
        return UsageError(QStringLiteral("--background must be six hexadecimal digits RRGGBB"));
    const QString out = parser.value(outOpt);
    if (out.isEmpty())
        return UsageError(QStringLiteral("-o needs a file name"));
    const QString pictureFile = parser.positionalArguments().first();
    const QString title = cutTitle(parser.isSet(titleOpt) ? parser.value(titleOpt)
                                                          : QFileInfo(pictureFile).completeBaseName());
    if (title.isEmpty())
        return Failure(QStringLiteral("the design needs a title; give one with --title"));

    // Every design carries the registered user's identity.
    ApplySettingsOption(parser);
    TMori mori{};
    if (const QString err = SettingsLoad(mori); !err.isEmpty())
        PrintErr(QStringLiteral("zembrik-cli: ") + err);
    if (RegStr.isEmpty())
        return Failure(QStringLiteral(
            "no user is registered; register first with \"zembrik-cli register SCREENSHOT\""));

    QImage picture;
    const TPictureLoad load = LoadPicture(pictureFile, picture);
    if (!load.Ok())
        return Failure(PictureFaultText(load));
    if (load.Scaled())
        PrintErr(QStringLiteral("zembrik-cli: \"%1\" has %2 × %3 pixels, more than %4 megapixels; it was decoded at %5 × %6.")
                     .arg(load.Name)
                     .arg(load.Size.width())
                     .arg(load.Size.height())
                     .arg(MaxPicturePixels / 1'000'000)
                     .arg(load.Loaded.width())
                     .arg(load.Loaded.height()));

    MoriClear(mori);
    (void)RegStrToMori(mori);
    const std::u16string name = title.toStdU16String();
    QImage preview;
    TMoriColors codes{};
    if (kind == 0) {
        TMoriBody body{};
        if (!ReduceDesign(picture, reduction, preview, codes, body, options))
            return Failure(QStringLiteral("\"%1\" holds no picture").arg(pictureFile));
        MoriSetDesign(mori, name, codes, body);
    } else {
        TMoriBody front{}, back{};
        TMoriSleeve rightSleeve{}, leftSleeve{};
        if (!ReduceProDesign(picture, kind - 1, reduction, preview, codes, front, back, rightSleeve, leftSleeve,
                             options))
            return Failure(QStringLiteral("\"%1\" holds no picture").arg(pictureFile));
        MoriSetProDesign(mori, name, codes, front, back, rightSleeve, leftSleeve);
        MoriSetProKind(mori, kind - 1);
    }
    picture = QImage();  // the decoded picture may be large; it is done with

    QImage sheet;
    if (kind == 0)
        MoriToQR(mori, sheet);
    else
        MoriToProQR(mori, sheet);
    if (sheet.height() == 0)
        return Failure(QStringLiteral("the design does not fit into QR codes"));
    FrameQRSheet(sheet, title, kind);

    if (const QString err = writePng(out, sheet); !err.isEmpty())
        return Failure(err);
    PrintOut(out);
    if (parser.isSet(previewOpt)) {
        const QString file = parser.value(previewOpt);
        if (const QString err = writePng(file, preview); !err.isEmpty())
            return Failure(err);
        PrintOut(file);
    }
    if (parser.isSet(recordOpt)) {
        const QString file = parser.value(recordOpt);
        const int size = kind == 0 ? MoriPlainSize : MoriSize;
        const QByteArray bytes(reinterpret_cast<const char*>(mori.data()), size);
        if (const QString err = writeFile(file, bytes); !err.isEmpty())
            return Failure(err);
        PrintOut(file);
    }
    return ExitOk;
}
