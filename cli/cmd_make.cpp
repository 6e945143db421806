// zembrik-cli make and template: the design-making screen's steps.

#include <stdexcept>

#include <QtCore/QCommandLineParser>
#include <QtCore/QFileInfo>
#include <QtCore/QSaveFile>
#include <QtGui/QImage>

#include "cli/cli_common.h"
#include "imaging/uFMXProc.h"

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

    const QString file = parser.value(out);
    try {
        // Always PNG, whatever the name says, as the window saves it.
        QSaveFile target(file);
        const QImage sheet = TemplateSheet(kind - 1);
        if (!target.open(QIODevice::WriteOnly) || !sheet.save(&target, "PNG") || !target.commit())
            return Failure(QStringLiteral("cannot write \"%1\": %2").arg(file, target.errorString()));
    } catch (const std::exception& e) {
        return Failure(QString::fromUtf8(e.what()));
    }
    PrintOut(file);
    return ExitOk;
}

int CmdMake(const QStringList&)
{
    return Failure(QStringLiteral("this command is not available yet"));
}
