// zembrik-cli mural: one picture as a grid of plain designs on one sheet.

#include <optional>

#include <QtCore/QCommandLineParser>
#include <QtCore/QDir>
#include <QtCore/QFileInfo>
#include <QtGui/QImage>

#include "settings/uReg.h"
#include "cli/cli_common.h"
#include "design/uCheckedSheet.h"
#include "design/uMural.h"
#include "imaging/uPictureFile.h"

int CmdMural(const QStringList& args)
{
    QCommandLineParser parser;
    parser.setApplicationDescription(QStringLiteral(
        "Cuts a picture into COLUMNS x ROWS plain designs of the registered user that, laid side by side in "
        "the game, show the picture large, and saves one sheet: the assembled mural above the numbered QR "
        "codes of its tiles. A sheet taller than a printed A4 page becomes pages SHEET-1.png, SHEET-2.png, ...\n"
        "The picture (or the crop) is squeezed to the grid's shape: give it the aspect COLUMNS : ROWS to keep "
        "it undistorted. Each tile is titled with the mural's title and its place, row-column (\"さくら 1-2\").\n"
        "REDUCTION: 0 popular colours (タイプ1), 1 median cut (タイプ2), 2 perceptual (タイプ3)."));
    parser.addPositionalArgument(QStringLiteral("PICTURE"), QStringLiteral("The picture to make the mural from."));
    const QCommandLineOption gridOpt(QStringLiteral("grid"),
                                     QStringLiteral("Columns x rows of designs, each 1..8, e.g. 3x2 (required)."),
                                     QStringLiteral("CxR"));
    const QCommandLineOption perTileOpt(
        QStringLiteral("per-tile-palette"),
        QStringLiteral("Let each tile choose its own 15 colours (default: all tiles share 15, so no seam shows)."));
    const QCommandLineOption titleOpt(
        QStringLiteral("title"),
        QStringLiteral("Mural title (default: the picture's name without extension); tiles add their place."),
        QStringLiteral("T"));
    const QCommandLineOption outOpt({QStringLiteral("o"), QStringLiteral("output")},
                                    QStringLiteral("Sheet to write (default MURAL.png)."), QStringLiteral("SHEET.png"));
    const QCommandLineOption recordsOpt(QStringLiteral("records"),
                                        QStringLiteral("Also write each tile's 620-byte record as DIR/ROW-COLUMN.bin."),
                                        QStringLiteral("DIR"));
    const QCommandLineOption endingOpt(
        QStringLiteral("record-ending"),
        QStringLiteral("Ending of the records' names: .bin (default) or .acnl, as the pattern editors name them."),
        QStringLiteral(".bin|.acnl"));
    const TDesignChoiceOptions choiceOpts = DesignChoiceOptions(
        QStringLiteral("Spread each pixel's colour error to its neighbours (across tile borders when the tiles "
                       "share their colours)."),
        QStringLiteral("Make the mural from this part of the picture, in its pixels."),
        QStringLiteral("whole: squeeze the whole picture into the grid (default); aspect: the largest centred "
                       "frame of the grid's shape COLUMNS : ROWS, so nothing is stretched."));
    parser.addOptions({gridOpt, choiceOpts.reduction, choiceOpts.dither, perTileOpt, choiceOpts.crop, choiceOpts.fit,
                       choiceOpts.background, titleOpt, outOpt, recordsOpt, endingOpt});
    parser.addOption({QStringLiteral("settings"), QStringLiteral("Settings file to read."), QStringLiteral("FILE")});
    int status = ExitOk;
    if (!ParseCommand(parser, args, 1, 1, &status))
        return status;

    TMuralGrid grid;
    if (!parser.isSet(gridOpt))
        return UsageError(QStringLiteral("--grid CxR is required"));
    if (!ParseMuralGrid(parser.value(gridOpt), grid))
        return UsageError(QStringLiteral("--grid must be COLUMNSxROWS, each 1 to %1, e.g. 3x2").arg(MuralMaxSide));
    TDesignChoices choices;
    if (!ParseDesignChoices(parser, choiceOpts, choices, &status))
        return status;
    const int reduction = choices.reduction;
    TMuralOptions options;
    options.Dither = choices.dither;
    options.PerTilePalette = parser.isSet(perTileOpt);
    options.Background = choices.background;
    const std::optional<TPixelRect> crop = choices.crop;
    const bool fitAspect = choices.fitAspect;
    const QString picturePath = parser.positionalArguments().first();
    if (picturePath.isEmpty())
        return UsageError(QStringLiteral("no picture given: PICTURE is an empty name"));
    const QString title =
        parser.isSet(titleOpt)
            ? TitleTextOf(parser.value(titleOpt), QStringLiteral("--title"))
            : TitleTextOf(QFileInfo(picturePath).completeBaseName(), QStringLiteral("the name of \"%1\"").arg(picturePath));
    const QString sheetPath = parser.isSet(outOpt) ? parser.value(outOpt) : QStringLiteral("MURAL.png");
    if (parser.isSet(recordsOpt) && parser.value(recordsOpt).isEmpty())
        return UsageError(QStringLiteral("--records needs a folder name"));
    const QString ending = parser.isSet(endingOpt) ? parser.value(endingOpt).toLower() : QStringLiteral(".bin");
    if (ending != QLatin1String(".bin") && ending != QLatin1String(".acnl"))
        return UsageError(QStringLiteral("--record-ending takes .bin or .acnl, not \"%1\"").arg(parser.value(endingOpt)));

    // Every file is named before any work: the pages a grid takes are known
    // from the grid alone.
    const int pageCount = MuralPageCount(grid);
    if (pageCount > 1 && sheetPath == QLatin1String("-"))
        return UsageError(QStringLiteral("a %1x%2 mural takes %3 pages; give -o a file name")
                              .arg(grid.Columns)
                              .arg(grid.Rows)
                              .arg(pageCount));
    QStringList pageFiles;
    for (int n = 1; n <= pageCount; ++n)
        pageFiles << (pageCount == 1 ? sheetPath : MuralPageFile(sheetPath, n));
    QStringList recordFiles;
    if (parser.isSet(recordsOpt)) {
        const QDir dir(parser.value(recordsOpt));
        for (int r = 0; r < grid.Rows; ++r)
            for (int c = 0; c < grid.Columns; ++c)
                recordFiles << dir.filePath(MuralTilePlace(r, c) + ending);
    }
    if (!ApplySettingsOption(parser, &status))
        return status;
    std::vector<TNamedFile> outputs;
    for (const QString& file : pageFiles)
        outputs.push_back({pageCount == 1 ? QStringLiteral("the output (-o)") : QStringLiteral("the page \"%1\"").arg(file),
                           file});
    for (const QString& file : recordFiles)
        outputs.push_back({QStringLiteral("the record \"%1\"").arg(file), file});
    const std::vector<TNamedFile> inputs{{QStringLiteral("the settings file"), SettingsFilePath()},
                                         {QStringLiteral("the picture \"%1\"").arg(picturePath), picturePath}};
    if (!CheckFiles(outputs, inputs, &status))
        return status;

    TMori settings{};
    if (const QString err = SettingsLoad(settings); !err.isEmpty())
        PrintErr(QStringLiteral("zembrik-cli: ") + err);
    if (RegStr.isEmpty())
        return Failure(QStringLiteral("no user is registered; register first with \"zembrik-cli register SCREENSHOT\""));

    QImage picture;
    const TPictureLoad load = LoadPicture(picturePath, picture);
    if (!load.Ok())
        return Failure(PictureFaultText(load));
    ReportDecodedSmaller(load);
    if (crop || fitAspect) {
        const QSize size = UprightSize(load, picture.size());
        const TPixelRect frame =
            fitAspect ? RatioFrame(size.width(), size.height(), TShapeRatio{grid.Columns, grid.Rows}) : *crop;
        if (!FrameInPicture(frame, size, picture.size(), options.Crop))
            return UsageError(QStringLiteral("--crop %1 reaches outside the %2 x %3 picture \"%4\"")
                                  .arg(parser.value(choiceOpts.crop))
                                  .arg(size.width())
                                  .arg(size.height())
                                  .arg(picturePath));
    }

    const TMural mural = MakeMural(picture, grid, reduction, title, RegIdentity(), options);
    picture = QImage();  // the decoded picture may be large; it is done with
    if (!mural.IsValid())
        return Failure(QStringLiteral("\"%1\" holds no picture").arg(picturePath));
    // Every tile's code is read back before anything is written: a sheet the
    // game would refuse is an error.
    const TCheckedSheet checked = MakeCheckedMuralSheets(mural, title, QRSheetFooter());
    if (checked.Fault == TSheetFault::ReadsBackWrong)
        return Failure(QStringLiteral("tile ") + checked.FaultDetail(false));
    if (!checked.IsValid())
        return Failure(QStringLiteral("the designs do not fit into QR codes"));
    const std::vector<QImage>& pages = checked.Pages;
    if (static_cast<int>(pages.size()) != pageCount)
        return Failure(QStringLiteral("the sheet came out as %1 pages, not %2; nothing was written")
                           .arg(pages.size())
                           .arg(pageCount));

    // All pages and records, or none: a full disk or a records "folder" that
    // is a file leaves every earlier file as it was.
    if (!recordFiles.isEmpty() && !QDir().mkpath(parser.value(recordsOpt)))
        return Failure(QStringLiteral("cannot create the folder \"%1\"; nothing was written").arg(parser.value(recordsOpt)));
    std::vector<TOutputBytes> files;
    for (int n = 0; n < pageCount; ++n) {
        QByteArray png = PngBytes(pages[static_cast<std::size_t>(n)]);
        if (png.isEmpty())
            return Failure(QStringLiteral("cannot write \"%1\": the picture cannot be encoded as PNG; nothing was written")
                               .arg(pageFiles[n]));
        files.push_back({pageFiles[n], std::move(png)});
    }
    for (int i = 0; i < recordFiles.size(); ++i) {
        const TMori& record = mural.Tiles[static_cast<std::size_t>(i)].Record;
        files.push_back({recordFiles[i], QByteArray(reinterpret_cast<const char*>(record.data()), MoriPlainSize)});
    }
    if (const QString why = WriteOutputFiles(files); !why.isEmpty())
        return Failure(QStringLiteral("cannot write ") + why);
    for (const TOutputBytes& f : files)
        ReportWritten(f.path);

    // Pages of an earlier mural of this name that this one does not take
    // are left alone, but they must not pass for part of this one.
    if (sheetPath != QLatin1String("-")) {
        QStringList stale;
        const int mostPages = MuralPageCount({MuralMaxSide, MuralMaxSide});
        for (int n = 0; n <= mostPages; ++n) {
            const QString file = n == 0 ? sheetPath : MuralPageFile(sheetPath, n);
            if (!pageFiles.contains(file) && QFileInfo::exists(file))
                stale << QStringLiteral("\"%1\"").arg(file);
        }
        if (!stale.isEmpty())
            PrintErr(QStringLiteral("zembrik-cli: note: %1 %2 from an earlier sheet and not part of this mural")
                         .arg(stale.join(QStringLiteral(", ")),
                              stale.size() == 1 ? QStringLiteral("is") : QStringLiteral("are")));
    }
    return ExitOk;
}
