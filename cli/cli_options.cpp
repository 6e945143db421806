// Option values shared by the commands that make designs.

#include <algorithm>
#include <array>
#include <cmath>
#include <limits>

#include <QtCore/QCommandLineParser>
#include <QtCore/QRectF>
#include <QtCore/QSize>
#include <QtCore/QStringConverter>
#include <QtCore/QStringList>
#include <QtGui/QImage>

#include "cli/cli_common.h"
#include "imaging/uFileName.h"
#include "imaging/uPictureFile.h"
#include "settings/uReg.h"

// Turns option text into checked values, and those values into the part of a picture a design is
// made from. ParseDesignChoices reads the options that DesignChoiceOptions lists, using
// ParseNumber, ParseColour and ParseCrop, which only return success or failure and leave the
// message to it. FrameOf later takes the stored crop or fit choice and has FrameInPicture convert
// it to decoded pixels. RequireRegistration and TitleTextOf stand apart from that path: one loads
// the settings and then looks at RegStr, the other finds a usable title for a name that is not
// UTF-8.
bool ParseNumber(const QString& text, int lo, int hi, int& value)
{
    bool ok = false;
    // A failed conversion, overflow included, gives 0, which may lie within lo..hi, so ok has to
    // be tested besides the range.
    const int v = text.trimmed().toInt(&ok);
    if (!ok || v < lo || v > hi)
        return false;
    value = v;
    return true;
}

bool ParseColour(const QString& text, std::uint32_t& colour)
{
    if (text.size() != 6)
        return false;
    // Checked digit by digit because toUInt in base 16 also takes a sign or a 0x prefix: "0xFFFF"
    // has six characters too and would pass as 00FFFF.
    for (const QChar c : text)
        if (!((c >= u'0' && c <= u'9') || (c >= u'a' && c <= u'f') || (c >= u'A' && c <= u'F')))
            return false;
    // Six digits cannot overflow, so no ok flag is needed. The top byte stays 0: "FF8000" gives
    // 0x00FF8000.
    colour = text.toUInt(nullptr, 16);
    return true;
}

std::optional<TPixelRect> ParseCrop(const QString& text)
{
    // Empty parts are kept, so "1,2,,4" has four parts and fails at the third, while "1,2,3" fails
    // on the count.
    const QStringList parts = text.split(QLatin1Char(','));
    if (parts.size() != 4)
        return std::nullopt;
    std::array<int, 4> v{};
    // X and Y may be 0, W and H may not. Spaces around a number are accepted, since ParseNumber
    // trims: "0, 0, 32, 32" is a valid crop.
    for (int i = 0; i < 4; ++i)
        if (!ParseNumber(parts[i], i < 2 ? 0 : 1, std::numeric_limits<int>::max(), v[std::size_t(i)]))
            return std::nullopt;
    return TPixelRect{v[0], v[1], v[2], v[3]};
}

void ReportDecodedSmaller(const TPictureLoad& load)
{
    if (load.Scaled())
        PrintErr(QStringLiteral("zembrik-cli: \"%1\" has %2 × %3 pixels, more than %4 megapixels; it was decoded at %5 × %6.")
                     .arg(load.Name)
                     .arg(load.Size.width())
                     .arg(load.Size.height())
                     .arg(MaxPicturePixels / 1'000'000)
                     .arg(load.Loaded.width())
                     .arg(load.Loaded.height()));
}

bool FrameInPicture(const TPixelRect& r, QSize size, QSize picture, QRectF& inPicture)
{
    // Added in 64 bits, because ParseCrop lets X and W each be as large as an int holds and their
    // int sum would overflow. The empty size is refused here because the next step divides by
    // width and height.
    if (r.X + qint64(r.W) > size.width() || r.Y + qint64(r.H) > size.height() || size.isEmpty())
        return false;
    // Each axis has its own factor. A 4000 x 3000 picture decoded at 2000 x 1500 gives 0.5 for
    // both, so the crop 100,200,800,600 becomes 50,100,400,300.
    const double sx = double(picture.width()) / size.width(), sy = double(picture.height()) / size.height();
    inPicture = QRectF(r.X * sx, r.Y * sy, r.W * sx, r.H * sy);
    return true;
}

TDesignChoiceOptions DesignChoiceOptions(const QString& ditherHelp, const QString& cropHelp, const QString& fitHelp)
{
    // The entries fill TDesignChoiceOptions by position. All its fields have the same type, so a
    // swapped pair would still compile.
    return {
        QCommandLineOption(QStringLiteral("reduction"),
                           QStringLiteral("Colour reduction: 0 popularity, 1 median cut, 2 perceptual (default 0)."),
                           QStringLiteral("0|1|2")),
        QCommandLineOption(QStringLiteral("dither"), ditherHelp),
        QCommandLineOption(QStringLiteral("background"),
                           QStringLiteral("Colour that transparent parts of the picture lie on (default FFFFFF, white)."),
                           QStringLiteral("RRGGBB")),
        QCommandLineOption(QStringLiteral("crop"), cropHelp, QStringLiteral("X,Y,W,H")),
        QCommandLineOption(QStringLiteral("fit"), fitHelp, QStringLiteral("whole|aspect")),
    };
}

// Stops at the first fault, when choices may already be partly filled, so a caller must not use
// them after false. An option that is not set leaves its field as it was, except dither, which is
// assigned either way.
bool ParseDesignChoices(const QCommandLineParser& parser, TDesignChoices& choices, int* status)
{
    struct {
        QString reduction, dither, background, crop, fit;
    } const options{QStringLiteral("reduction"), QStringLiteral("dither"), QStringLiteral("background"),
                    QStringLiteral("crop"), QStringLiteral("fit")};
    auto usage = [status](const QString& text) {
        *status = UsageError(text);
        return false;
    };
    if (parser.isSet(options.reduction) && !ParseNumber(parser.value(options.reduction), 0, 2, choices.reduction))
        return usage(QStringLiteral("--reduction must be 0, 1 or 2"));
    choices.dither = parser.isSet(options.dither);
    if (std::uint32_t colour = 0; parser.isSet(options.background)) {
        if (!ParseColour(parser.value(options.background), colour))
            return usage(QStringLiteral("--background must be six hexadecimal digits RRGGBB"));
        // ParseColour leaves the alpha byte 0; setting it makes the colour opaque, so FF8000 is
        // stored as 0xFFFF8000.
        choices.background = 0xFF000000u | colour;
    }
    // Refuses even --fit whole beside --crop, so crop and fitAspect are not both set from one
    // command line; FrameOf would let fitAspect win.
    if (parser.isSet(options.crop) && parser.isSet(options.fit))
        return usage(QStringLiteral("--crop and --fit do not go together"));
    if (parser.isSet(options.crop)) {
        choices.crop = ParseCrop(parser.value(options.crop));
        if (!choices.crop)
            return usage(QStringLiteral("--crop takes X,Y,W,H: whole picture pixels, width and height at least 1"));
    }
    if (parser.isSet(options.fit)) {
        const QString fit = parser.value(options.fit);
        if (fit != QLatin1String("whole") && fit != QLatin1String("aspect"))
            return usage(QStringLiteral("--fit must be whole or aspect"));
        choices.fitAspect = fit == QLatin1String("aspect");
    }
    return true;
}

QString FrameOf(const TDesignChoices& choices, TShapeRatio shape, QSize size, QSize decoded, const QString& picture,
                QRectF& frame)
{
    // Cleared first, since FrameInPicture leaves it alone on failure: the whole picture and a
    // refused crop both come back as a null rectangle.
    frame = QRectF();
    if (!choices.crop && !choices.fitAspect)
        return {};
    // Either frame is in pixels of the full-size picture at this point, so both go through the
    // same conversion.
    const TPixelRect r = choices.fitAspect ? RatioFrame(size.width(), size.height(), shape) : *choices.crop;
    if (FrameInPicture(r, size, decoded, frame))
        return {};
    return QStringLiteral("--crop %1,%2,%3,%4 reaches outside the %5 x %6 picture \"%7\"")
        .arg(r.X)
        .arg(r.Y)
        .arg(r.W)
        .arg(r.H)
        .arg(size.width())
        .arg(size.height())
        .arg(picture);
}

QCommandLineOption SettingsOption(const QString& help)
{
    return {QStringLiteral("settings"), help, QStringLiteral("FILE")};
}

bool RequireRegistration(int* status)
{
    TMori settings{};
    // A load error is printed but does not decide the result; that depends only on whether RegStr
    // is filled afterwards.
    if (const QString err = SettingsLoad(settings); !err.isEmpty())
        PrintErr(QStringLiteral("zembrik-cli: ") + err);
    if (!RegStr.isEmpty())
        return true;
    *status = Failure(QStringLiteral("no user is registered; register first with \"zembrik-cli register SCREENSHOT\""));
    return false;
}

QString TitleTextOf(const QString& name, const QString& what)
{
    const bool utf8 = std::none_of(name.begin(), name.end(), [](QChar c) { return c.unicode() >= 0xDC80 && c.unicode() <= 0xDCFF; });
    if (utf8)
        return name;
    // Shift_JIS has to be decoded from the raw bytes, not from the surrogates that stand for them
    // in name.
    const QByteArray bytes = EncodeFileName(name);
    QStringDecoder decoder("cp932");
    QString text;
    // Not every Qt build has this converter. Without it the name counts as undecodable and the
    // title becomes UntitledTitle.
    bool clean = decoder.isValid();
    if (clean) {
        text = decoder.decode(bytes);
        QStringEncoder encoder("cp932");
        // The text must encode back to the very same bytes, which refuses a loose decoding. The
        // conversion to QByteArray runs the encoder, so encoder.hasError() is asked only after it.
        // Control characters are refused too, so a name with a line break does not become a title.
        clean = !decoder.hasError() && encoder.isValid() && QByteArray(encoder.encode(text)) == bytes &&
                !encoder.hasError() &&
                std::none_of(text.begin(), text.end(), [](QChar c) {
                    return c == QChar::ReplacementCharacter || c.isSurrogate() || c.category() == QChar::Other_Control;
                });
    }
    // Undecodable bytes shown as \xhh, never as a lone surrogate.
    auto shown = [](const QString& text) {
        QString out;
        for (const QChar c : text)
            out += c.unicode() >= 0xDC80 && c.unicode() <= 0xDCFF
                       ? QStringLiteral("\\x%1").arg(c.unicode() - 0xDC00, 2, 16, QLatin1Char('0'))
                       : QString(c);
        return out;
    };
    if (clean) {
        PrintErr(QStringLiteral("zembrik-cli: note: %1 (\"%2\") is not UTF-8; read as Shift_JIS it is \"%3\"")
                     .arg(shown(what), shown(name), text));
        return text;
    }
    PrintErr(QStringLiteral("zembrik-cli: note: %1 (\"%2\") is neither UTF-8 nor Shift_JIS; the design is titled \"%3\"")
                 .arg(shown(what), shown(name), UntitledTitle));
    return UntitledTitle;
}
