// zembrik-cli mural: one picture as a grid of plain designs on one sheet.

#include <QtCore/QCommandLineParser>
#include <QtCore/QDir>
#include <QtCore/QFileInfo>
#include <QtGui/QImage>

#include "settings/uReg.h"
#include "cli/cli_common.h"
#include "design/uCheckedSheet.h"
#include "design/uMural.h"
#include "design/uPictureDesign.h"
#include "imaging/uPictureFile.h"

// Cuts one picture into a grid of designs and saves them as sheet pages, with a record file per
// tile on request. CmdMural has the words parsed into a TMuralRequest, which already names each
// page and record, so clashes between files are refused before the picture is opened. runMural
// then makes the mural, has its codes read back and compares the page count with the names, and
// writeMural encodes everything in memory before the first byte goes to disk. The lists of names
// and the lists of results are paired by index alone, so their orders must stay the same.
QList<QCommandLineOption> MuralOptions()
{
    const TDesignChoiceOptions choices = DesignChoiceOptions(
        QStringLiteral("Spread each pixel's colour error to its neighbours (across tile borders when the tiles "
                       "share their colours)."),
        QStringLiteral("Make the mural from this part of the picture, in its pixels."),
        QStringLiteral("whole: squeeze the whole picture into the grid (default); aspect: the largest centred "
                       "frame of the grid's shape COLUMNS : ROWS, so nothing is stretched."));
    // An option with a third text takes a value. per-tile-palette has none: it is a switch, and
    // parseMural asks only whether it is set.
    return {
        {QStringLiteral("grid"), QStringLiteral("Columns x rows of designs, each 1..8, e.g. 3x2 (required)."),
         QStringLiteral("CxR")},
        choices.reduction,
        choices.dither,
        {QStringLiteral("per-tile-palette"),
         QStringLiteral("Let each tile choose its own 15 colours (default: all tiles share 15, so no seam shows).")},
        choices.crop,
        choices.fit,
        choices.background,
        {QStringLiteral("title"),
         QStringLiteral("Mural title (default: the picture's name without extension); tiles add their place."),
         QStringLiteral("T")},
        {{QStringLiteral("o"), QStringLiteral("output")}, QStringLiteral("Sheet to write (default MURAL.png)."),
         QStringLiteral("SHEET.png")},
        {QStringLiteral("records"), QStringLiteral("Also write each tile's 620-byte record as DIR/ROW-COLUMN.bin."),
         QStringLiteral("DIR")},
        {QStringLiteral("record-ending"),
         QStringLiteral("Ending of the records' names: .bin (default) or .acnl, as the pattern editors name them."),
         QStringLiteral(".bin|.acnl")},
        SettingsOption(QStringLiteral("Settings file to read.")),
    };
}

namespace {

// What mural was asked for, and every file it writes, named before any work:
// the pages a grid takes are known from the grid alone.
struct TMuralRequest {
    QString Picture;
    TMuralGrid Grid;
    TDesignChoices Choices;
    bool PerTilePalette = false;
    QString Title;
    QString Sheet;         // -o, or MURAL.png
    QString RecordsDir;    // empty without --records
    // Entry n names page n of the checked sheet, counted from 0.
    QStringList PageFiles; // the sheet, or its pages SHEET-1.png, ...
    // Row by row, in step with the mural's Tiles; empty without --records.
    QStringList RecordFiles;
};

// Fills r from the parsed words. On false, *status holds the exit code and r may be half filled,
// so it must not be used. The grid is read early because the page and record names are worked out
// from it.
bool parseMural(const QCommandLineParser& parser, TMuralRequest& r, int* status)
{
    // Returns false so that each refusal below is a single return statement.
    auto usage = [status](const QString& text) {
        *status = UsageError(text);
        return false;
    };
    if (!parser.isSet(QStringLiteral("grid")))
        return usage(QStringLiteral("--grid CxR is required"));
    if (!ParseMuralGrid(parser.value(QStringLiteral("grid")), r.Grid))
        return usage(QStringLiteral("--grid must be COLUMNSxROWS, each 1 to %1, e.g. 3x2").arg(MuralMaxSide));
    if (!ParseDesignChoices(parser, r.Choices, status))
        return false;
    r.PerTilePalette = parser.isSet(QStringLiteral("per-tile-palette"));
    // first() relies on ParseCommand having insisted on exactly one positional argument.
    r.Picture = parser.positionalArguments().first();
    // An empty word ("") still counts as an argument, so the count check lets it through.
    if (r.Picture.isEmpty())
        return usage(QStringLiteral("no picture given: PICTURE is an empty name"));
    // A --title given as "" counts as given and does not fall back to the picture's name.
    // completeBaseName drops only the last ending: "town.v2.png" gives "town.v2".
    r.Title = parser.isSet(QStringLiteral("title"))
                  ? TitleTextOf(parser.value(QStringLiteral("title")), QStringLiteral("--title"))
                  : TitleTextOf(QFileInfo(r.Picture).completeBaseName(),
                                QStringLiteral("the name of \"%1\"").arg(r.Picture));
    r.Sheet = parser.isSet(QStringLiteral("o")) ? parser.value(QStringLiteral("o")) : QStringLiteral("MURAL.png");
    // value() is empty both without --records and with an empty name; isSet tells the two apart.
    r.RecordsDir = parser.value(QStringLiteral("records"));
    if (parser.isSet(QStringLiteral("records")) && r.RecordsDir.isEmpty())
        return usage(QStringLiteral("--records needs a folder name"));
    // Lower case first, so ".ACNL" is taken and the files end in ".acnl"; the message below quotes
    // the word as it was typed.
    const QString ending = parser.isSet(QStringLiteral("record-ending"))
                               ? parser.value(QStringLiteral("record-ending")).toLower()
                               : QStringLiteral(".bin");
    if (ending != QLatin1String(".bin") && ending != QLatin1String(".acnl"))
        return usage(QStringLiteral("--record-ending takes .bin or .acnl, not \"%1\"")
                         .arg(parser.value(QStringLiteral("record-ending"))));

    // Standard output can carry one PNG, not several in a row.
    const int pageCount = MuralPageCount(r.Grid);
    if (pageCount > 1 && r.Sheet == QLatin1String("-"))
        return usage(QStringLiteral("a %1x%2 mural takes %3 pages; give -o a file name")
                         .arg(r.Grid.Columns)
                         .arg(r.Grid.Rows)
                         .arg(pageCount));
    // A single page keeps the sheet's own name. With two pages only the numbered names are written
    // and the plain name is not.
    for (int n = 1; n <= pageCount; ++n)
        r.PageFiles << (pageCount == 1 ? r.Sheet : MuralPageFile(r.Sheet, n));
    if (!r.RecordsDir.isEmpty()) {
        const QDir dir(r.RecordsDir);
        // Columns run inside rows, because writeMural pairs entry i with tile i. In a 3x2 grid,
        // row 1, column 1 (from 0) is entry 1 * 3 + 1 = 4.
        for (int row = 0; row < r.Grid.Rows; ++row)
            for (int c = 0; c < r.Grid.Columns; ++c)
                r.RecordFiles << dir.filePath(MuralTilePlace(row, c) + ending);
    }
    return true;
}

// Besides refusing clashes, CheckFiles notes whether an output is standard output and from then on
// sends PrintOut to standard error. It therefore has to run before anything is printed.
bool checkMuralFiles(const TMuralRequest& r, int* status)
{
    std::vector<TNamedFile> outputs;
    for (const QString& file : r.PageFiles)
        outputs.push_back({r.PageFiles.size() == 1 ? QStringLiteral("the output (-o)")
                                                   : QStringLiteral("the page \"%1\"").arg(file),
                           file});
    for (const QString& file : r.RecordFiles)
        outputs.push_back({QStringLiteral("the record \"%1\"").arg(file), file});
    const std::vector<TNamedFile> inputs{{QStringLiteral("the settings file"), SettingsFilePath()},
                                         {QStringLiteral("the picture \"%1\"").arg(r.Picture), r.Picture}};
    return CheckFiles(outputs, inputs, status);
}

// Pages of an earlier mural of this name that this one does not take are
// left alone, but they must not pass for part of this one.
void noteStalePages(const TMuralRequest& r)
{
    if (r.Sheet == QLatin1String("-"))
        return;
    QStringList stale;
    // The largest grid sets how far to look for numbered pages; n = 0 stands for the plain name.
    // After a two-page mural, a one-page one of the same name finds -1 and -2 stale; the other way
    // round it finds the plain sheet.
    const int mostPages = MuralPageCount({MuralMaxSide, MuralMaxSide});
    for (int n = 0; n <= mostPages; ++n) {
        const QString file = n == 0 ? r.Sheet : MuralPageFile(r.Sheet, n);
        if (!r.PageFiles.contains(file) && QFileInfo::exists(file))
            stale << QStringLiteral("\"%1\"").arg(file);
    }
    // Both texts go into one arg() call: in a chain, a "%2" inside a file name would be taken for
    // the next place to fill.
    if (!stale.isEmpty())
        PrintErr(QStringLiteral("zembrik-cli: note: %1 %2 from an earlier sheet and not part of this mural")
                     .arg(stale.join(QStringLiteral(", ")),
                          stale.size() == 1 ? QStringLiteral("is") : QStringLiteral("are")));
}

// All pages and records, or none: a full disk or a records "folder" that is
// a file leaves every earlier file as it was.
int writeMural(const TMuralRequest& r, const TMural& mural, const std::vector<QImage>& pages)
{
    // mkpath also succeeds when the folder is already there.
    if (!r.RecordFiles.isEmpty() && !QDir().mkpath(r.RecordsDir))
        return Failure(QStringLiteral("cannot create the folder \"%1\"; nothing was written").arg(r.RecordsDir));
    std::vector<TOutputBytes> files;
    for (int n = 0; n < r.PageFiles.size(); ++n) {
        QByteArray png = PngBytes(pages[static_cast<std::size_t>(n)]);
        // PngBytes reports failure by an empty result. Since no file has been touched yet, one bad
        // page stops the whole set.
        if (png.isEmpty())
            return Failure(QStringLiteral("cannot write \"%1\": the picture cannot be encoded as PNG; nothing was written")
                               .arg(r.PageFiles[n]));
        files.push_back({r.PageFiles[n], std::move(png)});
    }
    for (int i = 0; i < r.RecordFiles.size(); ++i) {
        const TMori& record = mural.Tiles[static_cast<std::size_t>(i)].Record;
        // This QByteArray constructor copies the bytes, so the list does not point into the mural.
        files.push_back({r.RecordFiles[i], QByteArray(reinterpret_cast<const char*>(record.data()), MoriPlainSize)});
    }
    if (const QString why = WriteOutputFiles(files); !why.isEmpty())
        return Failure(QStringLiteral("cannot write ") + why);
    // Names are reported only once the whole set is written; ReportWritten keeps quiet about "-".
    for (const TOutputBytes& f : files)
        ReportWritten(f.path);
    noteStalePages(r);
    return ExitOk;
}

int runMural(const TMuralRequest& r)
{
    TMuralOptions options;
    options.Dither = r.Choices.dither;
    options.PerTilePalette = r.PerTilePalette;
    options.Background = r.Choices.background;
    const TShapeRatio shape{r.Grid.Columns, r.Grid.Rows};
    const TPictureDesign made = MakeMuralFromFile(
        r.Picture, r.Grid, r.Choices.reduction, r.Title, RegIdentity(), options,
        [&](QSize upright, QSize decoded, QRectF& crop) {
            // The frame depends on the picture's size, which is known only once MakeMuralFromFile
            // has opened it; the result goes back through crop.
            return FrameOf(r.Choices, shape, upright, decoded, r.Picture, crop);
        });
    // The order of the checks matters: a load fault, then a frame fault, then an empty mural, so
    // that the message names the first cause.
    if (!made.Load.Ok())
        return Failure(PictureFaultText(made.Load));
    ReportDecodedSmaller(made.Load);
    // The picture did load; what does not suit it is the frame asked for, hence the usage exit
    // code.
    if (!made.FrameFault.isEmpty())
        return UsageError(made.FrameFault);
    const TMural& mural = made.Mural;
    if (!mural.IsValid())
        return Failure(QStringLiteral("\"%1\" holds no picture").arg(r.Picture));
    // Every tile's code is read back before anything is written: a sheet the
    // game would refuse is an error.
    const TCheckedSheet checked = MakeCheckedMuralSheets(mural, r.Title, QRSheetFooter());
    // Asked before IsValid, so that the message can name the tile instead of the general one
    // below.
    if (checked.Fault == TSheetFault::ReadsBackWrong)
        return Failure(QStringLiteral("tile ") + checked.FaultDetail(false));
    if (!checked.IsValid())
        return Failure(QStringLiteral("the designs do not fit into QR codes"));
    // The names were fixed from the grid alone, and writeMural indexes Pages by them: with fewer
    // pages than names it would read past the end.
    if (checked.Pages.size() != std::size_t(r.PageFiles.size()))
        return Failure(QStringLiteral("the sheet came out as %1 pages, not %2; nothing was written")
                           .arg(checked.Pages.size())
                           .arg(r.PageFiles.size()));
    return writeMural(r, mural, checked.Pages);
}

}  // namespace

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
    parser.addOptions(MuralOptions());
    int status = ExitOk;
    TMuralRequest request;
    // The order is needed: parseMural takes the argument ParseCommand counted, and --settings must
    // be applied before checkMuralFiles asks for the settings file's path. With --help,
    // ParseCommand returns false with ExitOk, so the run ends here as a success.
    if (!ParseCommand(parser, args, 1, 1, &status) || !parseMural(parser, request, &status) ||
        !ApplySettingsOption(parser, &status) || !checkMuralFiles(request, &status) || !RequireRegistration(&status))
        return status;
    return runMural(request);
}
