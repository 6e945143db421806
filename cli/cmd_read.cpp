// zembrik-cli read-design: a design read back from QR pictures or a record file.

#include <algorithm>
#include <set>
#include <vector>

#include <QtCore/QCommandLineParser>
#include <QtCore/QDir>
#include <QtCore/QFile>
#include <QtCore/QFileInfo>
#include <QtGui/QImage>

#include "cli/cli_common.h"
#include "design/uDesignFiles.h"
#include "design/uDesignPicture.h"
#include "imaging/uPictureFile.h"

namespace {

constexpr int PreviewScale = 10;

// A design's title as a file name in dir: what no file name can hold becomes
// "_", an empty title "design N". A name that is there already, or that an
// earlier design of the run took, gets " (2)", " (3)", ... before the
// ending: a run never replaces a file.
QString recordFile(const QDir& dir, const TDesignRead& design, int n, std::set<QString>& taken)
{
    static const QString forbidden = QStringLiteral("\\/:*?\"<>|");
    const QString title = QString::fromStdU16String(MoriGetText(design.record, MoriTitleOffset, MoriTitleUnits));
    QString base;
    for (qsizetype i = 0; i < title.size(); ++i) {
        const QChar c = title[i];
        // A surrogate only as half of a pair: a lone one names no file.
        const bool paired = c.isHighSurrogate() ? i + 1 < title.size() && title[i + 1].isLowSurrogate()
                            : c.isLowSurrogate() ? i > 0 && title[i - 1].isHighSurrogate()
                                                 : true;
        base += (c.unicode() < 0x20 || c.unicode() == 0x7F || !paired || forbidden.contains(c)) ? QChar(u'_') : c;
    }
    base = base.trimmed();
    // "." and ".." are folders, not names.
    while (base.endsWith(QLatin1Char('.')))
        base.chop(1);
    if (base.isEmpty())
        base = QStringLiteral("design %1").arg(n);
    for (int k = 1;; ++k) {
        const QString name = k == 1 ? base : QStringLiteral("%1 (%2)").arg(base).arg(k);
        const QString path = dir.filePath(name + QStringLiteral(".acnl"));
        const QFileInfo info(path);
        if (info.exists() || info.isSymLink())
            continue;
        if (taken.insert(QDir::cleanPath(info.absoluteFilePath())).second)
            return path;
    }
}

void describe(const TDesignRead& read, void (*print)(const QString&), const QString& indent = QString())
{
    const auto [player, village] = MoriGetNames(read.record);
    print(indent + QStringLiteral("title: ") +
          QString::fromStdU16String(MoriGetText(read.record, MoriTitleOffset, MoriTitleUnits)));
    print(indent + QStringLiteral("player: ") + QString::fromStdU16String(player));
    print(indent + QStringLiteral("village: ") + QString::fromStdU16String(village));
    print(indent + QStringLiteral("kind: %1 %2").arg(read.dsnType()).arg(DesignKindName(read.dsnType())));
}

}  // namespace

QList<QCommandLineOption> ReadDesignOptions()
{
    return {
        {{QStringLiteral("o"), QStringLiteral("output")}, QStringLiteral("Write the record (620 or 2160 bytes)."),
         QStringLiteral("REC.acnl")},
        {QStringLiteral("preview"), QStringLiteral("Write the design ten times enlarged."), QStringLiteral("P.png")},
        {QStringLiteral("out-dir"), QStringLiteral("Write every design's record as DIR/TITLE.acnl."),
         QStringLiteral("DIR")},
    };
}

namespace {

// What read-design was asked for.
struct TReadDesignRequest {
    QStringList Files;
    QString Out, Preview, OutDir;  // empty when not given
    bool ToFolder = false;
    std::vector<TNamedFile> Outputs, Inputs;
};

bool parseReadDesign(const QCommandLineParser& parser, TReadDesignRequest& r, int* status)
{
    r.Files = parser.positionalArguments();
    if (parser.isSet(QStringLiteral("o")))
        r.Outputs.push_back({QStringLiteral("the record (-o)"), parser.value(QStringLiteral("o"))});
    if (parser.isSet(QStringLiteral("preview")))
        r.Outputs.push_back({QStringLiteral("the preview (--preview)"), parser.value(QStringLiteral("preview"))});
    for (const QString& file : r.Files)
        r.Inputs.push_back({QStringLiteral("the input"), file});
    // The files' names are checked first: two names of one file are refused
    // before any other word is looked at.
    if (!CheckFiles(r.Outputs, r.Inputs, status))
        return false;
    r.ToFolder = parser.isSet(QStringLiteral("out-dir"));
    r.Out = parser.value(QStringLiteral("o"));
    r.Preview = parser.value(QStringLiteral("preview"));
    r.OutDir = parser.value(QStringLiteral("out-dir"));
    if (r.ToFolder && (parser.isSet(QStringLiteral("o")) || parser.isSet(QStringLiteral("preview")))) {
        *status = UsageError(QStringLiteral("--out-dir does not go with -o or --preview"));
        return false;
    }
    if (r.ToFolder && r.OutDir.isEmpty()) {
        *status = UsageError(QStringLiteral("--out-dir needs a folder name"));
        return false;
    }
    return true;
}

// Every design as DIR/TITLE.acnl: every record or none, so that a full disk
// leaves no part of a mural behind.
int writeEveryRecord(const TReadDesignRequest& r, const std::vector<TDesignRead>& designs)
{
    const QDir dir(r.OutDir);
    if (!QDir().mkpath(dir.path()))
        return Failure(QStringLiteral("cannot create the folder \"%1\"").arg(dir.path()));
    std::set<QString> taken;
    std::vector<TNamedFile> records;
    for (std::size_t i = 0; i < designs.size(); ++i)
        records.push_back({QStringLiteral("the record of design %1").arg(i + 1),
                           recordFile(dir, designs[i], int(i) + 1, taken)});
    // No design's record may replace one of the pictures read.
    if (int status = ExitOk; !CheckFiles(records, r.Inputs, &status))
        return status;
    std::vector<TOutputBytes> bytes;
    for (std::size_t i = 0; i < designs.size(); ++i) {
        const TDesignRead& d = designs[i];
        PrintOut(QStringLiteral("design %1 of %2:").arg(i + 1).arg(designs.size()));
        describe(d, PrintOut, QStringLiteral("  "));
        for (const QString& note : d.notes)
            PrintErr(QStringLiteral("zembrik-cli: note: design %1: ").arg(i + 1) + note);
        bytes.push_back({records[i].path, QByteArray(reinterpret_cast<const char*>(d.record.data()), d.size)});
    }
    if (const QString why = WriteOutputFiles(bytes); !why.isEmpty())
        return Failure(QStringLiteral("cannot write ") + why);
    for (const TOutputBytes& f : bytes)
        ReportWritten(f.path);
    return ExitOk;
}

// The one design read: described, and written as -o and --preview ask.
int writeOne(const TReadDesignRequest& r, const TDesignRead& read)
{
    for (const QString& note : read.notes)
        PrintErr(QStringLiteral("zembrik-cli: note: ") + note);
    // With a file written to standard output the description goes to
    // standard error, so that the bytes stay the file's alone.
    const bool bytesOnStdout = std::any_of(r.Outputs.begin(), r.Outputs.end(),
                                           [](const TNamedFile& f) { return f.path == QLatin1String("-"); });
    describe(read, bytesOnStdout ? PrintErr : PrintOut);

    int status = ExitOk;
    if (!r.Out.isEmpty()) {
        const QByteArray bytes(reinterpret_cast<const char*>(read.record.data()), read.size);
        if (!WriteOutput(r.Out, bytes, &status))
            return status;
        ReportWritten(r.Out);
    }
    if (!r.Preview.isEmpty()) {
        if (!WritePng(r.Preview, DesignPicture(read.record, read.size, PreviewScale), &status))
            return status;
        ReportWritten(r.Preview);
    }
    return ExitOk;
}

}  // namespace

int CmdReadDesign(const QStringList& args)
{
    QCommandLineParser parser;
    parser.setApplicationDescription(QStringLiteral(
        "Reads a design back from pictures of its QR codes (a saved sheet, the game's screenshots, "
        "a scan; the four codes of a PRO design may come in several pictures, in any order) or from "
        "a record file (*.acnl, *.bin), and shows its title, player, village and kind. With --out-dir "
        "every design of the pictures is read (a mural's sheet holds several) and each is written as "
        "DIR/TITLE.acnl."));
    parser.addPositionalArgument(QStringLiteral("PICTURE"), QStringLiteral("Pictures of the QR codes, or one record file."),
                                 QStringLiteral("PICTURE..."));
    parser.addOptions(ReadDesignOptions());
    int status = ExitOk;
    TReadDesignRequest request;
    if (!ParseCommand(parser, args, 1, 1024, &status) || !parseReadDesign(parser, request, &status))
        return status;

    TDesignFilesOptions options;
    options.All = request.ToFolder;
    options.PathInMessages = true;
    const TDesignFiles all = ReadDesignFiles(request.Files, options);
    if (!all.Load.Ok())
        return Failure(PictureFaultText(all.Load));
    const TDesignRead& read = all.IsValid() ? all.Designs.front() : all.Failure;
    if (read.failure == TDesignReadFailure::SeveralDesigns)
        return Failure(DesignReadErrorText(read, false) + QStringLiteral(", or write each with --out-dir DIR"));
    if (!read.ok())
        return Failure(DesignReadErrorText(read, false));
    return request.ToFolder ? writeEveryRecord(request, all.Designs) : writeOne(request, read);
}
