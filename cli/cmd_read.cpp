// zembrik-cli read-design: a design read back from QR pictures or a record file.

#include <algorithm>
#include <vector>

#include <QtCore/QCommandLineParser>
#include <QtCore/QFile>
#include <QtCore/QFileInfo>
#include <QtGui/QImage>

#include "cli/cli_common.h"
#include "design/ReadDesign.h"
#include "design/uDesignPicture.h"
#include "imaging/uPictureFile.h"

namespace {

constexpr int PreviewScale = 10;

}  // namespace

int CmdReadDesign(const QStringList& args)
{
    QCommandLineParser parser;
    parser.setApplicationDescription(QStringLiteral(
        "Reads a design back from pictures of its QR codes (a saved sheet, the game's screenshots, "
        "a scan; the four codes of a PRO design may come in several pictures, in any order) or from "
        "a record file (*.acnl, *.bin), and shows its title, player, village and kind."));
    parser.addPositionalArgument(QStringLiteral("PICTURE"), QStringLiteral("Pictures of the QR codes, or one record file."),
                                 QStringLiteral("PICTURE..."));
    const QCommandLineOption outOpt({QStringLiteral("o"), QStringLiteral("output")},
                                    QStringLiteral("Write the record (620 or 2160 bytes)."), QStringLiteral("REC.acnl"));
    const QCommandLineOption previewOpt(QStringLiteral("preview"),
                                        QStringLiteral("Write the design ten times enlarged."), QStringLiteral("P.png"));
    parser.addOptions({outOpt, previewOpt});
    int status = ExitOk;
    if (!ParseCommand(parser, args, 1, 1024, &status))
        return status;
    const QStringList files = parser.positionalArguments();
    std::vector<TNamedFile> outputs;
    if (parser.isSet(outOpt))
        outputs.push_back({QStringLiteral("the record (-o)"), parser.value(outOpt)});
    if (parser.isSet(previewOpt))
        outputs.push_back({QStringLiteral("the preview (--preview)"), parser.value(previewOpt)});
    std::vector<TNamedFile> inputs;
    for (const QString& file : files)
        inputs.push_back({QStringLiteral("the input"), file});
    if (!CheckFiles(outputs, inputs, &status))
        return status;

    TDesignRead read;
    if (files.size() == 1 && IsDesignRecordFile(files.front())) {
        read = ReadDesignRecordFile(files.front(), files.front());
    } else {
        // One picture at a time: a large scan is let go once its codes are
        // read, so many of them never stand in memory together.
        QString loadFault;
        read = ReadDesignPictures(static_cast<int>(files.size()), [&](int i, QString& name, QImage& picture) {
            const QString& file = files[i];
            name = QFileInfo(file).fileName();
            QString why;
            if (LoadPictureFile(file, picture, why))
                return true;
            loadFault = why;
            return false;
        });
        if (!loadFault.isEmpty())
            return Failure(loadFault);
    }
    if (!read.ok())
        return Failure(DesignReadErrorText(read, false));
    for (const QString& note : read.notes)
        PrintErr(QStringLiteral("zembrik-cli: note: ") + note);

    // With a file written to standard output the description goes to
    // standard error, so that the bytes stay the file's alone.
    const bool bytesOnStdout = std::any_of(outputs.begin(), outputs.end(),
                                           [](const TNamedFile& f) { return f.path == QLatin1String("-"); });
    const auto print = bytesOnStdout ? PrintErr : PrintOut;
    const auto [player, village] = MoriGetNames(read.record);
    print(QStringLiteral("title: ") +
          QString::fromStdU16String(MoriGetText(read.record, MoriTitleOffset, MoriTitleUnits)));
    print(QStringLiteral("player: ") + QString::fromStdU16String(player));
    print(QStringLiteral("village: ") + QString::fromStdU16String(village));
    print(QStringLiteral("kind: %1 %2").arg(read.dsnType()).arg(DesignKindName(read.dsnType())));

    if (parser.isSet(outOpt)) {
        const QByteArray bytes(reinterpret_cast<const char*>(read.record.data()), read.size);
        if (!WriteOutput(parser.value(outOpt), bytes, &status))
            return status;
        ReportWritten(parser.value(outOpt));
    }
    if (parser.isSet(previewOpt)) {
        if (!WritePng(parser.value(previewOpt), DesignPicture(read.record, read.size, PreviewScale), &status))
            return status;
        ReportWritten(parser.value(previewOpt));
    }
    return ExitOk;
}
