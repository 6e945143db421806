// zembrik-cli qr encode / record-qr: the QR encoder without the window.

#include <array>
#include <optional>

#include <QtCore/QFile>
#include <QtCore/QFileInfo>
#include <QtCore/QStringConverter>
#include <QtGui/QImage>

#include "cli/cli_common.h"
#include "design/uCheckedSheet.h"
#include "design/uDesignFiles.h"
#include "qr/encode/uQREnCode.h"

namespace {

// Encodes bytes the user gives as QR symbols, or draws a design record as the game's codes, and
// saves the picture as PNG. CmdQrEncode works in stages that each end the command with a status on
// failure: the source and output are settled, the files checked against each other, the numbers
// parsed, the bytes fetched, and runQrEncode then configures a TQRCodeBitmap, finds a version if
// none was given, and reports the result. CmdRecordQr leaves reading to ReadDesignFiles and
// drawing to MakeCheckedCodes, and writes nothing unless both succeed. The order of ModeNames is
// the numbering SetEmode and EmodeR use.
constexpr std::array<const char*, 4> ModeNames{"numeric", "alnum", "byte", "kanji"};
// A letter's position is the number handed to SetEclevel, so the order matters: M is 1, Q is 2.
const QString LevelNames = QStringLiteral("LMQH");
// The most bytes one run can encode: 16 linked symbols of version 40 at
// level L, 2953 bytes each. Reading one byte more tells that a file is larger.
constexpr qint64 MaxDataBytes = 16 * 2953;

// An integer option within lo..hi; nullopt (with a usage error in *status) otherwise.
std::optional<int> IntOption(const QCommandLineParser& parser, const QString& name, int fallback, int lo, int hi,
                             int* status)
{
    // The fallback is not held to lo..hi. Version relies on this: its fallback 0 lies outside
    // 1..40, so 0 can only mean that the option was not given.
    if (!parser.isSet(name))
        return fallback;
    bool ok = false;
    const int v = parser.value(name).toInt(&ok);
    // Text that is not a number gives v = 0, which is a valid mask, so the range test alone would
    // let it through.
    if (!ok || v < lo || v > hi) {
        *status = UsageError(QStringLiteral("--%1 must be a number from %2 to %3").arg(name).arg(lo).arg(hi));
        return std::nullopt;
    }
    return v;
}

// Strict hexadecimal: pairs of digits, spaces between pairs allowed.
std::optional<QByteArray> ParseHex(QString text)
{
    // Spaces go before the digits are counted, so "41 42" counts as four digits and gives the two
    // bytes 0x41 and 0x42.
    text.remove(QLatin1Char(' '));
    if (text.size() % 2 != 0)
        return std::nullopt;
    for (const QChar c : text) {
        if (!isxdigit(c.toLatin1()) || c.unicode() > 0x7F)
            return std::nullopt;
    }
    // fromHex skips characters that are not hexadecimal instead of failing, so the loop above has
    // to refuse them first. Empty text gives an empty array, not nullopt.
    return QByteArray::fromHex(text.toLatin1());
}

}  // namespace

QList<QCommandLineOption> QrEncodeOptions()
{
    // The ranges and defaults in these help texts are written by hand; parseQrEncodeValues holds
    // the ones that are enforced, so a change has to be made in both.
    return {
        {QStringLiteral("text"), QStringLiteral("Text to encode (its UTF-8 bytes)."), QStringLiteral("T")},
        {QStringLiteral("sjis"), QStringLiteral("Convert --text to Shift_JIS first, so Kanji mode can apply "
                                                   "and linked symbols keep every character whole.")},
        {QStringLiteral("hex"), QStringLiteral("Bytes to encode, as hexadecimal digits."), QStringLiteral("H")},
        {QStringLiteral("file"), QStringLiteral("File whose bytes to encode."), QStringLiteral("F")},
        {QStringLiteral("version"), QStringLiteral("Symbol version 1..40 (default: the smallest that fits)."),
         QStringLiteral("1..40")},
        {QStringLiteral("level"), QStringLiteral("Error correction level L, M, Q or H (default M)."),
         QStringLiteral("L|M|Q|H")},
        {QStringLiteral("mode"), QStringLiteral("auto, numeric, alnum, byte or kanji (default auto)."),
         QStringLiteral("auto|numeric|alnum|byte|kanji")},
        {QStringLiteral("mask"), QStringLiteral("Data mask 0..7, or -1 to choose (default -1)."),
         QStringLiteral("-1..7")},
        {QStringLiteral("count"), QStringLiteral("Number of symbols 1..1024 (default 1)."), QStringLiteral("N")},
        {QStringLiteral("column"), QStringLiteral("Symbols per row 1..1024 (default 16)."), QStringLiteral("N")},
        {QStringLiteral("scale"), QStringLiteral("Pixels per module 1..64 (default 4)."), QStringLiteral("N")},
        {QStringLiteral("o"), QStringLiteral("PNG file to write."), QStringLiteral("OUT.png")},
    };
}

namespace {

// What qr encode was asked for.
struct TQrEncodeOptions {
    QString Out;
    // parseQrEncodeValues overwrites the fields from here to Level with its own fallbacks when an
    // option is absent, so a new default given only here has no effect.
    int Version = 0;  // 0: the smallest that fits
    int Mask = -1;
    int Count = 1;
    int Column = 16;
    int Scale = 4;
    int Level = 1;    // index into LevelNames
    int Mode = -1;    // -1 auto, else index into ModeNames
    // Used twice: dataOf converts the text by it, and runQrEncode sets the matching code page.
    bool Sjis = false;
};

// Settles only where the data come from and where the picture goes, which is what CheckFiles
// needs; the values wait for parseQrEncodeValues.
bool parseQrEncode(const QCommandLineParser& parser, TQrEncodeOptions& o, int* status)
{
    auto usage = [status](const QString& text) {
        *status = UsageError(text);
        return false;
    };
    const int sources = int(parser.isSet(QStringLiteral("text"))) + int(parser.isSet(QStringLiteral("hex"))) +
                        int(parser.isSet(QStringLiteral("file")));
    // Counts options given, not their contents, so --text with an empty value still counts as a
    // source.
    if (sources != 1)
        return usage(QStringLiteral("give exactly one of --text, --hex and --file"));
    o.Sjis = parser.isSet(QStringLiteral("sjis"));
    // --hex and --file already give bytes, so there is no text to convert.
    if (o.Sjis && !parser.isSet(QStringLiteral("text")))
        return usage(QStringLiteral("--sjis applies to --text only"));
    if (!parser.isSet(QStringLiteral("o")))
        return usage(QStringLiteral("missing -o OUT.png"));
    o.Out = parser.value(QStringLiteral("o"));
    return true;
}

// The numbers, level and mode of o; checked after the files, as ever.
bool parseQrEncodeValues(const QCommandLineParser& parser, TQrEncodeOptions& o, int* status)
{
    const auto version = IntOption(parser, QStringLiteral("version"), 0, 1, 40, status);
    const auto mask = IntOption(parser, QStringLiteral("mask"), -1, -1, 7, status);
    const auto count = IntOption(parser, QStringLiteral("count"), 1, 1, TQRCodeBitmap::MaxCount, status);
    const auto column = IntOption(parser, QStringLiteral("column"), 16, 1, TQRCodeBitmap::MaxCount, status);
    const auto scale = IntOption(parser, QStringLiteral("scale"), 4, 1, 64, status);
    if (!version || !mask || !count || !column || !scale)
        return false;
    o.Version = *version;
    o.Mask = *mask;
    o.Count = *count;
    o.Column = *column;
    o.Scale = *scale;
    const QString levelText = parser.value(QStringLiteral("level")).toUpper();
    o.Level = parser.isSet(QStringLiteral("level")) ? int(LevelNames.indexOf(levelText)) : 1;
    // indexOf searches for a substring, so "MQ" would be found at 1 and pass as M; the length test
    // refuses it. Lower case is accepted because the text was raised to upper case.
    if (o.Level < 0 || levelText.size() > 1) {
        *status = UsageError(QStringLiteral("--level must be L, M, Q or H"));
        return false;
    }
    if (parser.isSet(QStringLiteral("mode"))) {
        const QString m = parser.value(QStringLiteral("mode"));
        // -1 already means auto, so -2 marks a name not matched yet. "byte" ends as 2, and an
        // unknown word stays at -2. Unlike the level, the mode is case-sensitive.
        o.Mode = m == QLatin1String("auto") ? -1 : -2;
        for (int i = 0; i < 4; ++i) {
            if (m == QLatin1String(ModeNames[static_cast<std::size_t>(i)]))
                o.Mode = i;
        }
        if (o.Mode == -2) {
            *status = UsageError(QStringLiteral("--mode must be auto, numeric, alnum, byte or kanji"));
            return false;
        }
    }
    return true;
}

// The bytes to encode: --text (as UTF-8 or Shift_JIS), --hex or --file.
std::optional<QByteArray> dataOf(const QCommandLineParser& parser, const TQrEncodeOptions& o, int* status)
{
    // Takes the status that Failure or UsageError returns after printing, so each error exit is
    // one statement.
    auto fail = [status](int s) -> std::optional<QByteArray> {
        *status = s;
        return std::nullopt;
    };
    if (parser.isSet(QStringLiteral("text"))) {
        const QString text = parser.value(QStringLiteral("text"));
        if (!o.Sjis)
            return text.toUtf8();
        QStringEncoder sjis("Shift_JIS");
        // The converter depends on the Qt build, so its absence is a failure and not a usage
        // error.
        if (!sjis.isValid())
            return fail(Failure(QStringLiteral("Shift_JIS conversion is not available on this system")));
        QByteArray data = sjis.encode(text);
        // Asked only after the conversion has run. Without this test a character Shift_JIS lacks
        // would be encoded as a substitute.
        if (sjis.hasError())
            return fail(UsageError(QStringLiteral("the text has characters that Shift_JIS lacks")));
        return data;
    }
    if (parser.isSet(QStringLiteral("hex"))) {
        const auto bytes = ParseHex(parser.value(QStringLiteral("hex")));
        if (!bytes)
            *status = UsageError(QStringLiteral("--hex must be pairs of hexadecimal digits"));
        return bytes;
    }
    // No test for --file is needed, since parseQrEncode made sure that exactly one source is
    // given.
    QFile f(parser.value(QStringLiteral("file")));
    if (!f.open(QIODevice::ReadOnly))
        return fail(Failure(QStringLiteral("cannot read \"%1\": %2").arg(f.fileName(), f.errorString())));
    // Bounded: a device such as /dev/zero never ends.
    QByteArray data = f.read(MaxDataBytes + 1);
    // A failed read can return the same empty array as an empty file, so the error state has to be
    // asked for.
    if (f.error() != QFileDevice::NoError)
        return fail(Failure(QStringLiteral("cannot read \"%1\": %2").arg(f.fileName(), f.errorString())));
    // The limit is 16 × 2953 = 47248 bytes: a file of that size passes and one of 47249 does not.
    // Passing here does not mean the data fit, as a higher level or fewer symbols carry less;
    // runQrEncode finds that out.
    if (data.size() > MaxDataBytes)
        return fail(Failure(QStringLiteral("data do not fit: \"%1\" holds more than %2 bytes, the most 16 "
                                                "symbols carry")
                                     .arg(f.fileName())
                                     .arg(MaxDataBytes)));
    return data;
}

// Encodes data as o asks and writes the picture; says what it made.
int runQrEncode(const TQrEncodeOptions& o, const QByteArray& data)
{
    TQRCodeBitmap qr;
    // Stays disabled while the settings go in, and is enabled for the version search and then for
    // the final drawing.
    qr.SetSymbolEnabled(false);
    // Shift_JIS is code page 932: let the cuts between linked symbols keep
    // each double-byte character whole, as on a Japanese system.
    if (o.Sjis)
        qr.SetCodePage(932);
    qr.SetEclevel(o.Level);
    qr.SetEmode(o.Mode);
    qr.SetMasktype(o.Mask);
    qr.SetScale(o.Scale);
    qr.SetColumn(o.Column);
    // Literal bytes: no "~" escapes in what the user gave.
    qr.SetCode(std::string_view(data.constData(), static_cast<std::size_t>(data.size())));
    qr.SetCount(o.Count);

    // Without --version, the smallest version whose symbols all fit.
    int used = o.Version;
    if (used == 0) {
        // With debug on, SymbolDisped answers for the data alone, not for the size of the picture.
        // The search needs that, or a large --scale would look like data that do not fit and push
        // it to higher versions.
        qr.SetSymbolDebug(true);
        qr.SetSymbolEnabled(true);
        // Only 1 to 39 are tried. If none fits, used is left at 40 untested, and the drawing below
        // shows whether that one does.
        for (used = 1; used < 40; ++used) {
            // Set again before each try, so that every version is tested with the count the user
            // asked for, whatever the try before left.
            qr.SetCount(o.Count);
            qr.SetVersion(used);
            if (qr.SymbolDisped())
                break;
        }
        qr.SetSymbolEnabled(false);
        qr.SetSymbolDebug(false);
    }
    // The search may have left another count, so the count and the version found are both set
    // afresh before the real drawing.
    qr.SetCount(o.Count);
    qr.SetVersion(used);
    qr.SetSymbolEnabled(true);
    if (!qr.SymbolDisped()) {
        // Repainting with debug on separates the two causes: if a symbol appears now, the data fit
        // and only the picture was too large; if not, the data are too long for this version and
        // level.
        qr.SetSymbolDebug(true);
        qr.QRCodeRepaintSymbol();
        if (qr.SymbolDisped())
            return Failure(QStringLiteral("the picture would be too large; use a smaller --scale or --column"));
        return Failure(QStringLiteral("data do not fit version %1 at level %2").arg(used).arg(LevelNames[o.Level]));
    }
    int status = ExitOk;
    // Written before anything is reported, so a failed write prints no description of a picture.
    if (!WritePng(o.Out, qr.Image(), &status))
        return status;

    const int modeUsed = qr.EmodeR();
    // A negative mode must not be used as an index: converted to size_t it would reach far outside
    // ModeNames.
    QString modeText = modeUsed < 0 ? QStringLiteral("none") : QString::fromLatin1(ModeNames[static_cast<std::size_t>(modeUsed)]);
    // In automatic mode the segments may differ, and EmodeR names only the last one; a value of 2
    // prints "auto (last segment byte)".
    if (o.Mode == -1)
        modeText = QStringLiteral("auto (last segment %1)").arg(modeText);
    QStringList parts;
    // Part i runs from its own offset to the next, so offsets 0, 100 and 180 print "parts 100 80".
    // The loop uses the count the encoder ended with, not o.Count, and reads one offset past the
    // last symbol.
    for (int i = 0; i < qr.Count(); ++i)
        parts << QString::number(qr.GetOffset(i + 1) - qr.GetOffset(i));
    PrintOut(QStringLiteral("version %1, level %2, %3 symbol(s)").arg(used).arg(LevelNames[o.Level]).arg(qr.Count()));
    PrintOut(QStringLiteral("mode %1").arg(modeText));
    PrintOut(QStringLiteral("mask %1").arg(qr.MasktypeR()));
    PrintOut(QStringLiteral("parts %1").arg(parts.join(QLatin1Char(' '))));
    PrintOut(QStringLiteral("picture %1 x %2").arg(qr.Image().width()).arg(qr.Image().height()));
    return ExitOk;
}

}  // namespace

int CmdQrEncode(const QStringList& args)
{
    QCommandLineParser parser;
    parser.setApplicationDescription(QStringLiteral("Encode data as QR code symbols and save them as PNG."));
    parser.addOptions(QrEncodeOptions());
    int status = ExitOk;
    TQrEncodeOptions o;
    // The order matters: parser holds usable options only once ParseCommand has succeeded. No
    // positional arguments are allowed, so a stray word is a usage error.
    if (!ParseCommand(parser, args, 0, 0, &status) || !parseQrEncode(parser, o, &status))
        return status;
    std::vector<TNamedFile> inputs;
    // Only --file names a file that the output could overwrite; the other sources come from the
    // command line.
    if (parser.isSet(QStringLiteral("file")))
        inputs.push_back({QStringLiteral("the data file (--file)"), parser.value(QStringLiteral("file"))});
    if (!CheckFiles({{QStringLiteral("the output (-o)"), o.Out}}, inputs, &status) ||
        !parseQrEncodeValues(parser, o, &status))
        return status;
    const std::optional<QByteArray> data = dataOf(parser, o, &status);
    // Tests whether bytes were obtained, not whether there are any: empty data go on to the
    // encoder.
    if (!data)
        return status;
    return runQrEncode(o, *data);
}

QList<QCommandLineOption> RecordQrOptions()
{
    return {{QStringLiteral("o"), QStringLiteral("PNG file to write."), QStringLiteral("OUT.png")}};
}

int CmdRecordQr(const QStringList& args)
{
    QCommandLineParser parser;
    parser.setApplicationDescription(QStringLiteral("Draw a design record as the game's QR codes."));
    parser.addPositionalArgument(QStringLiteral("RECORD.bin"), QStringLiteral("620-byte plain or 2160-byte PRO record."));
    parser.addOptions(RecordQrOptions());
    int status = ExitOk;
    if (!ParseCommand(parser, args, 1, 1, &status))
        return status;
    // QCommandLineParser has no required options, so a missing -o has to be caught here.
    if (!parser.isSet(QStringLiteral("o")))
        return UsageError(QStringLiteral("missing -o OUT.png"));
    const QString out = parser.value(QStringLiteral("o"));
    if (!CheckFiles({{QStringLiteral("the output (-o)"), out}},
                    {{QStringLiteral("the record file"), parser.positionalArguments().constFirst()}}, &status))
        return status;

    // The same file checks as read-design's, with the same words: a record
    // the game would refuse is never drawn.
    const QString recordFile = parser.positionalArguments().constFirst();
    TDesignFilesOptions options;
    options.RecordOnly = true;
    options.PathInMessages = true;
    const TDesignFiles files = ReadDesignFiles({recordFile}, options);
    // Has to come before front() below, which needs at least one design in the list.
    if (!files.IsValid())
        return Failure(DesignReadErrorText(files.Failure, false));
    const TDesignRead& read = files.Designs.front();
    for (const QString& note : read.notes)
        PrintErr(QStringLiteral("zembrik-cli: note: ") + note);

    // The codes are read back before they are written, as every sheet is.
    const TCheckedSheet codes = MakeCheckedCodes(read);
    // Tested before IsValid so that this fault gets its own wording instead of the general detail.
    if (codes.Fault == TSheetFault::DoesNotFit)
        return Failure(QStringLiteral("the record does not fit its QR symbols"));
    if (!codes.IsValid())
        return Failure(codes.FaultDetail(false));
    // A reference into codes, which therefore has to outlive the write and the report. Only the
    // first page is saved.
    const QImage& picture = codes.Pages.front();
    if (!WritePng(out, picture, &status))
        return status;
    PrintOut(QStringLiteral("%1 design, picture %2 x %3")
                 .arg(read.pro() ? QStringLiteral("PRO") : QStringLiteral("plain"))
                 .arg(picture.width())
                 .arg(picture.height()));
    return ExitOk;
}
