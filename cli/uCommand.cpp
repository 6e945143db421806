/*
 * Holds the tool's command table and turns it into help text. A caller picks an entry with
 * FindCommand and can then run its Main. Synopsis asks an entry's Options function for its
 * options, and GlobalHelp passes that synopsis through synopsisWords and appendWrapped to lay out
 * two columns, synopsis left and summary right. The table is built once and nothing here changes
 * it afterwards, so a new command needs just an entry to appear in the help.
 */
#include "cli/uCommand.h"

#include "cli/cli_common.h"

namespace {

constexpr int HelpWidth = 100;     // the global help's lines stay within this
constexpr int SummaryColumn = 38;  // where each command's summary starts
constexpr int WrapIndent = 7;      // a synopsis that runs on continues here

// The option's first name decides both the dashes and the spelling shown: "o" with the value name
// "OUT.png" gives "-o OUT.png", "grid" gives "--grid" and its value name.
QString optionText(const QCommandLineOption& option)
{
    const QString name = option.names().constFirst();
    QString text = (name.size() == 1 ? QStringLiteral("-") : QStringLiteral("--")) + name;
    if (!option.valueName().isEmpty())
        text += QLatin1Char(' ') + option.valueName();
    return text;
}

// Appends words to text, a space between them; a word that would pass
// HelpWidth starts a new line, indented by indent.
void appendWrapped(QString& text, const QStringList& words, int indent)
{
    // Without a line break lastIndexOf gives -1, which makes the column the whole length of the
    // text.
    qsizetype column = text.size() - text.lastIndexOf(QLatin1Char('\n')) - 1;
    bool first = true;
    for (const QString& word : words) {
        // The 1 is the space before the word: at column 95 a word of 4 characters still fits (95 +
        // 1 + 4 = 100), one of 5 wraps. The first word is never wrapped, because the caller has
        // already placed the text where it belongs.
        if (!first && column + 1 + word.size() > HelpWidth) {
            text += QLatin1Char('\n') + QString(indent, QLatin1Char(' '));
            column = indent;
        } else if (!first) {
            text += QLatin1Char(' ');
            ++column;
        }
        text += word;
        column += word.size();
        first = false;
    }
}

// A synopsis cut into words that stay whole on a line: "[--kind 0..6]" and
// "-o OUT.png" are one word each.
QStringList synopsisWords(const QString& synopsis)
{
    QStringList words;
    qsizetype start = 0, depth = 0;
    // Runs one step past the end and sees a space there, so the last word is closed like the
    // others. Brackets must balance, since a space ends a word at depth 0 only.
    for (qsizetype i = 0; i <= synopsis.size(); ++i) {
        const QChar c = i < synopsis.size() ? synopsis[i] : QLatin1Char(' ');
        if (c == QLatin1Char('['))
            ++depth;
        else if (c == QLatin1Char(']'))
            --depth;
        else if (c == QLatin1Char(' ') && depth == 0) {
            const QString word = synopsis.mid(start, i - start);
            // A required option stays with its value: "-o OUT.png".
            if (!words.isEmpty() && words.last().startsWith(QLatin1Char('-')) && !words.last().contains(QLatin1Char(' ')) &&
                !word.startsWith(QLatin1Char('-')) && !word.startsWith(QLatin1Char('[')))
                words.last() += QLatin1Char(' ') + word;
            else
                words += word;
            start = i + 1;
        }
    }
    return words;
}

}  // namespace

// The table is a local static, built at the first call and kept until the program ends, so
// references and pointers into it stay good.
const std::vector<TCommand>& Commands()
{
    static const std::vector<TCommand> commands{
        {QStringLiteral("whoami"), {}, QStringLiteral("show the registered player and village"), WhoamiOptions, {},
         CmdWhoami},
        {QStringLiteral("register"), QStringLiteral("[PICTURE]"),
         QStringLiteral("register from a picture of your own design's QR code, or without a 3DS by --name and "
                        "--village"),
         RegisterOptions, {}, CmdRegister},
        {QStringLiteral("read-screenshot"), QStringLiteral("SCREENSHOT"),
         QStringLiteral("write the 620 record bytes of a screenshot"), ReadScreenshotOptions, {QStringLiteral("o")},
         CmdReadScreenshot},
        {QStringLiteral("make"), QStringLiteral("PICTURE..."),
         QStringLiteral("make a design's QR code sheet; with --out-dir the sheets of several pictures on all cores"),
         MakeOptions, {}, CmdMake},
        {QStringLiteral("mural"), QStringLiteral("PICTURE"),
         QStringLiteral("make a mural of CxR plain designs and its sheet"), MuralOptions, {QStringLiteral("grid")},
         CmdMural},
        {QStringLiteral("template"), QStringLiteral("KIND"), QStringLiteral("save the template sheet of PRO kind 1..6"),
         TemplateOptions, {QStringLiteral("o")}, CmdTemplate},
        {QStringLiteral("record-qr"), QStringLiteral("RECORD"),
         QStringLiteral("draw a 620- or 2160-byte record (*.bin, *.acnl) as QR codes"), RecordQrOptions,
         {QStringLiteral("o")}, CmdRecordQr},
        {QStringLiteral("read-design"), QStringLiteral("PICTURE..."),
         QStringLiteral("read a design back from QR pictures or a record file; with --out-dir every design"),
         ReadDesignOptions, {}, CmdReadDesign},
        {QStringLiteral("qr encode"), {}, QStringLiteral("encode any data (one of --text, --hex, --file) as QR code"),
         QrEncodeOptions, {QStringLiteral("o")}, CmdQrEncode},
        {QStringLiteral("qr decode"), QStringLiteral("IMAGE"),
         QStringLiteral("decode one clean, upright QR code (UTF-8 text as text)"), QrDecodeOptions, {}, CmdQrDecode},
    };
    return commands;
}

// Matches the full words exactly, so "qr" alone finds nothing. The pointer leads into the static
// table; the caller must not delete it.
const TCommand* FindCommand(const QString& words)
{
    for (const TCommand& c : Commands())
        if (c.Words == words)
            return &c;
    return nullptr;
}

QString Synopsis(const TCommand& command)
{
    QStringList words = command.Words.split(QLatin1Char(' '));
    if (!command.Arguments.isEmpty())
        words += command.Arguments;
    for (const QCommandLineOption& option : command.Options()) {
        // Required is compared with the option's first name, without dashes; an entry that listed
        // a later alias would leave the option in brackets.
        const bool required = command.Required.contains(option.names().constFirst());
        words += required ? optionText(option) : QStringLiteral("[%1]").arg(optionText(option));
    }
    return words.join(QLatin1Char(' '));
}

QString GlobalHelp()
{
    QString text = QStringLiteral("Usage: zembrik-cli COMMAND [OPTIONS]\n\nCommands:\n");
    for (const TCommand& command : Commands()) {
        text += QStringLiteral("  ");
        appendWrapped(text, synopsisWords(Synopsis(command)), WrapIndent);
        // Measured again after wrapping, as a long synopsis may have ended on a later line. A line
        // that ends at column 20 gets 18 spaces; one that ends at 38 or beyond sends the summary
        // to a new line.
        const qsizetype column = text.size() - text.lastIndexOf(QLatin1Char('\n')) - 1;
        if (column < SummaryColumn)
            text += QString(SummaryColumn - column, QLatin1Char(' '));
        else
            text += QLatin1Char('\n') + QString(SummaryColumn, QLatin1Char(' '));
        appendWrapped(text, command.Summary.split(QLatin1Char(' ')), SummaryColumn);
        text += QLatin1Char('\n');
    }
    text += QStringLiteral("\n"
                           "  --help      show this text\n"
                           "  --version   show the program version\n"
                           "\n"
                           "Run 'zembrik-cli COMMAND --help' for a command's options.\n");
    return text;
}
