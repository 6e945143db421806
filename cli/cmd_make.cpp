// zembrik-cli make and template: the design-making screen's steps.

#include <algorithm>
#include <array>
#include <atomic>
#include <climits>
#include <cmath>
#include <exception>
#include <limits>
#include <optional>
#include <set>
#include <system_error>
#include <thread>
#include <vector>

#include <QtCore/QCommandLineParser>
#include <QtCore/QDir>
#include <QtCore/QFileInfo>
#include <QtGui/QImage>

#include "settings/uReg.h"
#include "cli/cli_common.h"
#include "design/uCheckedSheet.h"
#include "design/uDesignPipeline.h"
#include "design/uPictureDesign.h"
#include "design/uTobiMoriQR.h"
#include "imaging/uDesignShape.h"
#include "imaging/uFMXProcSheet.h"
#include "imaging/uPictureFile.h"

namespace {

// Writes through the program's writer, so a failure never loses an earlier
// file nor passes for success. Returns what failed, empty on success; prints
// nothing, as the designs of one run are made side by side.
// fresh: the file must be new (the --out-dir files, which never replace a
// file that is there).
QString writeFile(const QString& file, const QByteArray& bytes, bool fresh)
{
    const QString why = fresh ? WriteNewOutputFile(file, bytes) : WriteOutputFile(file, bytes);
    if (!why.isEmpty())
        return QStringLiteral("cannot write \"%1\": %2").arg(file, why);
    return {};
}

QString writePng(const QString& file, const QImage& image, bool fresh)
{
    const QByteArray png = PngBytes(image);
    if (png.isEmpty())
        return QStringLiteral("cannot write \"%1\": the picture cannot be encoded as PNG").arg(file);
    return writeFile(file, png, fresh);
}

// One picture's design and the files it goes to (preview and record only
// when asked for).
struct MakeJob {
    QString picture;
    QString title;
    QString sheet;
    QString preview;
    QString record;
    bool fresh = false;     // files go into --out-dir and are new there
    QString wantedSheet{};  // the sheet's name when another file took it, else empty
};

// Everything the designs of one run share.
struct MakeSettings {
    int kind = 0;
    TDesignChoices choices;  // reduction, dithering, background, the frame
    bool exact = false;      // --exact: pixel art or nothing
    TMoriIdentity identity{};
    QString footer;
};

// The design of job's picture, from the part --crop or --fit chose. Returns
// what failed, empty on success.
QString designOf(const MakeJob& job, const MakeSettings& run, TDesign& design, bool* usage)
{
    TDesignOptions options;
    options.Dither = run.choices.dither;
    options.Background = run.choices.background;
    options.RequireExact = run.exact;
    const TShapeRatio shape = DesignShape(run.kind);
    const TPictureDesign made = MakeDesignFromFile(
        job.picture, run.kind, run.choices.reduction, job.title, run.identity, options,
        [&](QSize upright, QSize decoded, QRectF& crop) {
            return FrameOf(run.choices, shape, upright, decoded, job.picture, crop);
        });
    if (!made.Load.Ok())
        return PictureFaultText(made.Load);
    ReportDecodedSmaller(made.Load);
    if (!made.FrameFault.isEmpty()) {
        if (usage)
            *usage = true;
        return made.FrameFault;
    }
    design = made.Design;
    if (design.Exact) {
        PrintErr(QStringLiteral("zembrik-cli: note: \"%1\" is pixel art of the design's own size: taken pixel for "
                                "pixel, without resampling, each of its colours the nearest palette colour")
                     .arg(job.picture));
    } else if (run.exact) {
        const QSize size = PixelArtSize(run.kind);
        return design.ExactFault == TPixelArtFault::TooManyColors
                   ? QStringLiteral("\"%1\" cannot be taken pixel for pixel: it has more than 15 colours")
                         .arg(job.picture)
                   : QStringLiteral("\"%1\" cannot be taken pixel for pixel: it is not %2 × %3 pixels, the "
                                    "design's own size at one pixel a design pixel")
                         .arg(job.picture)
                         .arg(size.width())
                         .arg(size.height());
    }
    return {};
}

// Makes job's design and writes its files, each named in written once it is
// there. Returns what failed, empty on success; usage tells that the fault is
// the command's (a frame outside the picture), not the picture's.
QString makeOne(const MakeJob& job, const MakeSettings& run, QStringList& written, bool* usage = nullptr)
{
    if (job.title.isEmpty())
        return QStringLiteral("the design needs a title; give one with --title");
    TDesign design;
    if (QString err = designOf(job, run, design, usage); !err.isEmpty())
        return err;
    if (!design.IsValid())
        return QStringLiteral("\"%1\" holds no picture").arg(job.picture);
    // Read back before it is written: a sheet the game would refuse is an error.
    const TCheckedSheet checked = MakeCheckedSheet(design.Record, run.kind, job.title, run.footer);
    if (checked.Fault == TSheetFault::DoesNotFit)
        return QStringLiteral("the design does not fit into QR codes");
    if (!checked.IsValid())
        return checked.FaultDetail(false);

    if (QString err = writePng(job.sheet, checked.Pages.front(), job.fresh); !err.isEmpty())
        return err;
    written << job.sheet;
    if (!job.wantedSheet.isEmpty())
        PrintErr(QStringLiteral("zembrik-cli: note: the sheet of \"%1\" is \"%2\", as \"%3\" is taken")
                     .arg(job.picture, job.sheet, job.wantedSheet));
    if (!job.preview.isEmpty()) {
        if (QString err = writePng(job.preview, design.Preview, job.fresh); !err.isEmpty())
            return err;
        written << job.preview;
    }
    if (!job.record.isEmpty()) {
        const QByteArray bytes(reinterpret_cast<const char*>(design.Record.data()), design.RecordSize());
        if (QString err = writeFile(job.record, bytes, job.fresh); !err.isEmpty())
            return err;
        written << job.record;
    }
    return {};
}

// name in dir, or "name (2)", "name (3)", ... before its ending when a file
// of that name is there (from an earlier run, or any other) or an earlier
// design of this run took it: no file in the folder is ever replaced.
QString freeName(const QDir& dir, const QString& base, const QString& ending, std::set<QString>& taken)
{
    for (int n = 1;; ++n) {
        const QString name = n == 1 ? base + ending : QStringLiteral("%1 (%2)%3").arg(base).arg(n).arg(ending);
        const QString path = dir.filePath(name);
        const QFileInfo info(path);
        if (info.exists() || info.isSymLink())
            continue;
        if (taken.insert(QDir::cleanPath(info.absoluteFilePath())).second)
            return path;
    }
}

// Makes the designs of jobs on all cores. A picture that fails is reported on
// standard error and the others go on; the result is ExitFailure when any
// failed.
int makeAll(const std::vector<MakeJob>& jobs, const MakeSettings& run)
{
    std::atomic<std::size_t> next{0};
    std::atomic<bool> anyFailed{false};
    auto work = [&] {
        for (std::size_t i = next++; i < jobs.size(); i = next++) {
            const MakeJob& job = jobs[i];
            QStringList written;
            QString error;
            try {
                error = makeOne(job, run, written);
            } catch (const std::exception& e) {
                error = QString::fromUtf8(e.what());
            }
            for (const QString& file : written)
                ReportWritten(file);
            if (!error.isEmpty()) {
                anyFailed = true;
                if (!error.contains(job.picture))
                    error = QStringLiteral("\"%1\": %2").arg(job.picture, error);
                PrintErr(QStringLiteral("zembrik-cli: ") + error);
            }
        }
    };
    const std::size_t cores = std::max(1u, std::thread::hardware_concurrency());
    // Pictures made side by side share the cores between them.
    const std::size_t running = std::min(cores, jobs.size());
    if (running > 1)
        SetPictureDecodeThreads(int(cores / running));
    std::vector<std::thread> workers;
    for (std::size_t t = 1; t < std::min(cores, jobs.size()); ++t)
        workers.emplace_back(work);
    work();
    for (std::thread& w : workers)
        w.join();
    return anyFailed ? ExitFailure : ExitOk;
}

}  // namespace

QList<QCommandLineOption> TemplateOptions()
{
    return {{{QStringLiteral("o"), QStringLiteral("output")}, QStringLiteral("PNG file to write."),
             QStringLiteral("OUT.png")}};
}

int CmdTemplate(const QStringList& args)
{
    QCommandLineParser parser;
    parser.setApplicationDescription(QStringLiteral(
        "Saves the template sheet of a PRO design kind: where front (前), back (後) and the sleeves "
        "(右, 左) lie in the picture to prepare.\n"
        "KIND: 1..3 dress with long, short, no sleeves; 4..6 shirt with long, short, no sleeves."));
    parser.addPositionalArgument(QStringLiteral("KIND"), QStringLiteral("PRO design kind 1..6."));
    parser.addOptions(TemplateOptions());
    int status = ExitOk;
    if (!ParseCommand(parser, args, 1, 1, &status))
        return status;
    int kind = 0;
    if (!ParseNumber(parser.positionalArguments().first(), 1, 6, kind))
        return UsageError(QStringLiteral("KIND must be a number from 1 to 6"));
    const QString file = parser.value(QStringLiteral("o"));
    if (file.isEmpty())
        return UsageError(QStringLiteral("-o OUT.png is required"));

    // Always PNG, whatever the name says, as the window saves it.
    if (!CheckFiles({{QStringLiteral("the output (-o)"), file}}, {}, &status) ||
        !WritePng(file, TemplateSheet(kind - 1), &status))
        return status;
    ReportWritten(file);
    return ExitOk;
}

QList<QCommandLineOption> MakeOptions()
{
    const TDesignChoiceOptions choices = DesignChoiceOptions(
        QStringLiteral("Spread each pixel's colour error to its neighbours."),
        QStringLiteral("Make the design from this part of the picture: left, top, width, height in picture pixels."),
        QStringLiteral("whole: the whole picture (default); aspect: its largest centred part of the shape the kind "
                       "takes without stretching (1:1 plain, 2:3 sleeved dress, 1:3 dress, 1:1 sleeved shirt, 1:2 shirt)."));
    return {
        {QStringLiteral("kind"), QStringLiteral("Design kind 0..6 (default 0)."), QStringLiteral("0..6")},
        choices.reduction,
        choices.dither,
        choices.background,
        {QStringLiteral("title"),
         QStringLiteral("Design title, at most 12 characters (default: the picture's name without extension). "
                        "One picture only."),
         QStringLiteral("T")},
        {{QStringLiteral("o"), QStringLiteral("output")},
         QStringLiteral("QR code sheet to write (default QR_CODE.png). One picture only."),
         QStringLiteral("OUT.png")},
        {QStringLiteral("out-dir"), QStringLiteral("Folder for the sheets of all pictures, each TITLE.png."),
         QStringLiteral("DIR")},
        {QStringLiteral("preview"),
         QStringLiteral("Also write the design ten times enlarged. With --out-dir: the ending put after each "
                        "picture's name, e.g. -preview.png."),
         QStringLiteral("P.png")},
        {QStringLiteral("record"),
         QStringLiteral("Also write the design record (620 or 2160 bytes). With --out-dir: the ending put "
                        "after each picture's name, e.g. .bin."),
         QStringLiteral("R.bin")},
        choices.crop,
        choices.fit,
        {QStringLiteral("exact"),
         QStringLiteral("Take the picture pixel for pixel or not at all: pixel art of the design's own size (32 x 32, "
                        "or a PRO kind's --preview layout at one pixel a design pixel) with at most 15 colours. "
                        "Such a picture is always taken so; --exact refuses any other.")},
        SettingsOption(QStringLiteral("Settings file to read.")),
    };
}

namespace {

// What make was asked for.
struct TMakeRequest {
    QStringList Pictures;
    int Kind = 0;
    TDesignChoices Choices;
    bool Exact = false;
    bool HasTitle = false;
    QString Title;
    QString Out, OutDir, Preview, Record;  // empty when not given
    bool ToFolder = false;
};

bool parseMake(const QCommandLineParser& parser, TMakeRequest& r, int* status)
{
    auto usage = [status](const QString& text) {
        *status = UsageError(text);
        return false;
    };
    if (parser.isSet(QStringLiteral("kind")) && !ParseNumber(parser.value(QStringLiteral("kind")), 0, 6, r.Kind))
        return usage(QStringLiteral("--kind must be a number from 0 to 6"));
    if (!ParseDesignChoices(parser, r.Choices, status))
        return false;
    r.Exact = parser.isSet(QStringLiteral("exact"));
    r.Pictures = parser.positionalArguments();
    if (r.Pictures.contains(QString()))
        return usage(QStringLiteral("no picture given: PICTURE is an empty name"));
    r.ToFolder = parser.isSet(QStringLiteral("out-dir"));
    r.HasTitle = parser.isSet(QStringLiteral("title"));
    r.Title = parser.value(QStringLiteral("title"));
    r.OutDir = parser.value(QStringLiteral("out-dir"));
    if (r.ToFolder && parser.isSet(QStringLiteral("o")))
        return usage(QStringLiteral("-o and --out-dir do not go together"));
    if (r.Pictures.size() > 1 && !r.ToFolder)
        return usage(QStringLiteral("several pictures need --out-dir DIR"));
    if (r.Pictures.size() > 1 && r.HasTitle)
        return usage(QStringLiteral("--title names one design; each of several pictures is titled by its name"));
    if (r.ToFolder && r.OutDir.isEmpty())
        return usage(QStringLiteral("--out-dir needs a folder name"));
    for (const char* name : {"output", "preview", "record"}) {
        const QString option = QString::fromLatin1(name);
        const QString value = parser.value(option);
        if (parser.isSet(option) && value.isEmpty())
            return usage(QStringLiteral("--%1 needs a file name").arg(option));
        if (r.ToFolder && parser.isSet(option) && value.contains(QLatin1Char('/')))
            return usage(QStringLiteral("with --out-dir, --%1 takes an ending such as %2, not a path")
                             .arg(option, option == QLatin1String("record") ? QStringLiteral(".bin")
                                                                            : QStringLiteral("-preview.png")));
    }
    r.Out = parser.isSet(QStringLiteral("o")) ? parser.value(QStringLiteral("o")) : QStringLiteral("QR_CODE.png");
    r.Preview = parser.value(QStringLiteral("preview"));
    r.Record = parser.value(QStringLiteral("record"));
    return true;
}

// The title of picture's design: --title, else the picture's name.
QString titleOf(const TMakeRequest& r, const QString& picture)
{
    return DesignTitle(r.HasTitle ? TitleTextOf(r.Title, QStringLiteral("--title"))
                                  : TitleTextOf(QFileInfo(picture).completeBaseName(),
                                                QStringLiteral("the name of \"%1\"").arg(picture)));
}

// The designs of r and their files: one picture's as named, or each
// picture's in --out-dir under a name no file there has.
std::vector<MakeJob> jobsOf(const TMakeRequest& r)
{
    std::vector<MakeJob> jobs;
    if (!r.ToFolder) {
        const QString& picture = r.Pictures.first();
        jobs.push_back({picture, titleOf(r, picture), r.Out, r.Preview, r.Record});
        return jobs;
    }
    const QDir dir(r.OutDir);
    std::set<QString> taken;
    for (const QString& picture : r.Pictures) {
        const QString name = QFileInfo(picture).completeBaseName();
        MakeJob job{picture, titleOf(r, picture), {}, {}, {}};
        job.fresh = true;
        // A picture without a name to title it is refused when its turn comes.
        if (!job.title.isEmpty()) {
            job.sheet = freeName(dir, job.title, QStringLiteral(".png"), taken);
            if (const QString wanted = dir.filePath(job.title + QStringLiteral(".png")); job.sheet != wanted)
                job.wantedSheet = wanted;
        }
        if (!r.Preview.isEmpty())
            job.preview = freeName(dir, name, r.Preview, taken);
        if (!r.Record.isEmpty())
            job.record = freeName(dir, name, r.Record, taken);
        jobs.push_back(std::move(job));
    }
    return jobs;
}

// Nothing is read or written while two names point at one file.
bool checkMakeFiles(const std::vector<MakeJob>& jobs, bool toFolder, int* status)
{
    std::vector<TNamedFile> outputs, inputs{{QStringLiteral("the settings file"), SettingsFilePath()}};
    for (const MakeJob& job : jobs) {
        inputs.push_back({QStringLiteral("the picture \"%1\"").arg(job.picture), job.picture});
        if (!job.sheet.isEmpty())
            outputs.push_back({toFolder ? QStringLiteral("the sheet \"%1\"").arg(job.sheet)
                                        : QStringLiteral("the output (-o)"),
                               job.sheet});
        if (!job.preview.isEmpty())
            outputs.push_back({QStringLiteral("the preview (--preview)"), job.preview});
        if (!job.record.isEmpty())
            outputs.push_back({QStringLiteral("the record (--record)"), job.record});
    }
    return CheckFiles(outputs, inputs, status);
}

int runMake(const TMakeRequest& r, const std::vector<MakeJob>& jobs)
{
    // Every design carries the registered user's identity.
    MakeSettings run;
    run.kind = r.Kind;
    run.choices = r.Choices;
    run.exact = r.Exact;
    run.identity = RegIdentity();
    run.footer = QRSheetFooter();
    if (!r.ToFolder) {
        QStringList written;
        bool usage = false;
        const QString error = makeOne(jobs.front(), run, written, &usage);
        for (const QString& file : written)
            ReportWritten(file);
        if (error.isEmpty())
            return ExitOk;
        return usage ? UsageError(error) : Failure(error);
    }
    if (!QDir().mkpath(r.OutDir))
        return Failure(QStringLiteral("cannot create the folder \"%1\"").arg(r.OutDir));
    return makeAll(jobs, run);
}

}  // namespace

namespace {

// The sheet's fonts readied on a thread of their own while the pictures are
// decoded; waited for before the command returns, whatever happens.
class TWarmFonts {
public:
    TWarmFonts()
    {
        try {
            FThread = std::thread(WarmSheetFonts);
        } catch (const std::system_error&) {
            // Then the first sheet readies them itself.
        }
    }
    ~TWarmFonts()
    {
        if (FThread.joinable())
            FThread.join();
    }
    TWarmFonts(const TWarmFonts&) = delete;
    TWarmFonts& operator=(const TWarmFonts&) = delete;

private:
    std::thread FThread;
};

}  // namespace

int CmdMake(const QStringList& args)
{
    QCommandLineParser parser;
    parser.setApplicationDescription(QStringLiteral(
        "Makes a design of the registered user from a JPEG, PNG or BMP picture and saves its QR code "
        "sheet. With several pictures (and --out-dir DIR) each becomes DIR/TITLE.png, the title being "
        "the picture's name, or DIR/TITLE (2).png, (3), ... when that name is taken: no file in DIR is "
        "ever replaced, and a note says which name a picture got; they are made side by side on all cores, "
        "and a picture that fails does not stop the others.\n"
        "KIND: 0 plain design; 1..3 PRO dress with long, short, no sleeves; 4..6 PRO shirt with long, "
        "short, no sleeves.\n"
        "REDUCTION: 0 popular colours (タイプ1), 1 median cut (タイプ2), 2 perceptual (タイプ3)."));
    parser.addPositionalArgument(QStringLiteral("PICTURE"),
                                 QStringLiteral("The picture to make the design from; several with --out-dir."),
                                 QStringLiteral("PICTURE..."));
    parser.addOptions(MakeOptions());
    int status = ExitOk;
    TMakeRequest request;
    if (!ParseCommand(parser, args, 1, INT_MAX, &status) || !parseMake(parser, request, &status))
        return status;
    const std::vector<MakeJob> jobs = jobsOf(request);
    if (!request.ToFolder && jobs.front().title.isEmpty())
        return Failure(QStringLiteral("the design needs a title; give one with --title"));
    if (!ApplySettingsOption(parser, &status) || !checkMakeFiles(jobs, request.ToFolder, &status) ||
        !RequireRegistration(&status))
        return status;
    const TWarmFonts fonts;
    return runMake(request, jobs);
}
