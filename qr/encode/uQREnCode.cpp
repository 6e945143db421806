/*
 * Turns a block of bytes into one QR symbol or a grid of them, painted into FImage. Input arrives
 * as Code text, which ParseCode decodes into FMemory, or as raw bytes, from which BuildCode
 * rewrites the text. PaintSymbols then cuts FMemory into pieces, checks the cuts, and encodes and
 * draws piece by piece. These steps talk through members: offsets holds the cuts, icount the piece
 * in hand, FSymbolDisped the outcome of the latest one. Most setters store a value and repaint at
 * once, so each step must cope with the state left by the one before.
 */
#include "qr/encode/uQREnCode.h"

#include <algorithm>
#include <climits>
#include <cstdio>
#include <stdexcept>

#include <QtCore/QFile>
#include <QtCore/QFileInfo>
#include <QtCore/QString>
#include <QtGui/QColor>
#include <QtGui/QPainter>

namespace {

// Largest picture the encoder will make: 64 Mpixel (256 MiB), sides up to 65535.
constexpr long long MaxImageSide = 65535;
// long long keeps the products compared with this limit out of int arithmetic, which two sides of
// 65535 would overflow.
constexpr long long MaxImagePixels = 64LL * 1024 * 1024;

// Tab (09), line feed (0A) and carriage return (0D) are left out, so ordinary multi-line text does
// not count as binary. Bytes from 0x20 up, 0x7F included, are not control bytes here either.
constexpr bool IsControlByte(std::uint8_t b)
{
    return b <= 0x08 || b == 0x0B || b == 0x0C || (b >= 0x0E && b <= 0x1F);
}

// 0x7F is the gap in the trail range. Many trail values are also ASCII letters or lead bytes, so
// this test alone cannot tell a trail byte; SplitData combines it with a walk from the start.
constexpr bool IsKanjiTrail(std::uint8_t b) { return (b >= 0x40 && b <= 0x7E) || (b >= 0x80 && b <= 0xFC); }

// Lead bytes of code page 932 (Shift_JIS as Windows defines it).
constexpr bool IsLead932(std::uint8_t b) { return (b >= 0x81 && b <= 0x9F) || (b >= 0xE0 && b <= 0xFC); }

// Takes both letter cases. The -1 for any other character makes ParseCode give up on hexadecimal
// and take the text literally.
int HexDigit(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    return -1;
}

// The geometry is computed in long long and narrowed only here, so a huge scale gives INT_MAX
// instead of a wrapped, possibly negative size.
int Saturate(long long v)
{
    return static_cast<int>(std::clamp<long long>(v, INT_MIN, INT_MAX));
}

[[noreturn]] void Illegal(const std::string& subject, int value)
{
    throw std::runtime_error("Illegal " + subject + " : " + std::to_string(value));
}

// high is the last valid index, inclusive. The buffer holds the fixed text plus three ints of any
// length.
[[noreturn]] void RangeError(int index, int high)
{
    char text[96];
    std::snprintf(text, sizeof text, "%d is not within the valid range of %d..%d", index, 0, high);
    throw std::out_of_range(text);
}

}  // namespace

TQRCodeBitmap::TQRCodeBitmap(int AWidth, int AHeight) : FSymbol(std::make_unique<qr::TQRSymbol>())
{
    // The same limits as a repaint: a larger picture stays null rather than
    // taking gigabytes.
    if (AWidth > 0 && AHeight > 0 && AWidth <= MaxImageSide && AHeight <= MaxImageSide &&
        static_cast<long long>(AWidth) * AHeight <= MaxImagePixels) {
        // A new QImage has undefined pixels, hence the fill. The first repaint replaces this
        // picture when the grid needs another size.
        FImage = QImage(AWidth, AHeight, QImage::Format_ARGB32);
        FImage.fill(Qt::transparent);
    }
}

TQRCodeBitmap::~TQRCodeBitmap() = default;

// ---------------------------------------------------------------- properties

void TQRCodeBitmap::SetCode(std::string_view value)
{
    // FCode keeps the text as given, even when ParseCode decodes it to different bytes. Parsing
    // must precede the repaint, which reads only FMemory and FLen.
    FCode.assign(value);
    FLen = ParseCode();
    PaintSymbols();
}

// The same text is parsed again, because the flag decides whether "~" groups are decoded.
// Malformed groups make ParseCode switch the flag back off, so it can read false after being set
// to true.
void TQRCodeBitmap::SetBinaryOperation(bool value)
{
    FBinaryOperation = value;
    FLen = ParseCode();
    PaintSymbols();
}

// FCount is first brought into the range the mode allows: asking for qrConnect with 20 symbols
// gives 16, with 1 gives 2. SplitData may then lower the count and change the mode again if there
// are too few bytes.
void TQRCodeBitmap::SetMode(TQRMode value)
{
    switch (value) {
    case TQRMode::qrSingle: FCount = 1; break;
    case TQRMode::qrConnect: FCount = std::clamp(FCount, 2, 16); break;
    case TQRMode::qrPlus: FCount = std::clamp(FCount, 2, MaxCount); break;
    default: return;
    }
    FMode = value;
    PaintSymbols();
}

// The mode follows the count during the repaint: 20 symbols of sufficient data turn qrConnect into
// qrPlus. With painting disabled, count and mode may disagree until the next repaint.
void TQRCodeBitmap::SetCount(int value)
{
    if (value < 1 || value > MaxCount)
        return;
    FCount = value;
    PaintSymbols();
}

// A column count of at least 1 is required because the grid arithmetic divides by FColumn.
void TQRCodeBitmap::SetColumn(int value)
{
    if (value < 1 || value > MaxCount)
        return;
    FColumn = value;
    PaintSymbols();
}

// Offsets and spaces have no range check and may be negative. A SymbolLeft of -10 with a single
// cell 29 pixels wide gives a picture 19 wide, and drawSymbol clips what falls left of it.
void TQRCodeBitmap::SetSymbolLeft(int value) { FSymbolLeft = value; PaintSymbols(); }
void TQRCodeBitmap::SetSymbolTop(int value) { FSymbolTop = value; PaintSymbols(); }
void TQRCodeBitmap::SetSymbolSpaceUp(int value) { FSymbolSpaceUp = value; PaintSymbols(); }
void TQRCodeBitmap::SetSymbolSpaceDown(int value) { FSymbolSpaceDown = value; PaintSymbols(); }
void TQRCodeBitmap::SetSymbolSpaceLeft(int value) { FSymbolSpaceLeft = value; PaintSymbols(); }
void TQRCodeBitmap::SetSymbolSpaceRight(int value) { FSymbolSpaceRight = value; PaintSymbols(); }

// The range test also protects the geometry and Capacity, which index vertable with FVersion.
void TQRCodeBitmap::SetVersion(int value)
{
    if (value < qr::MinVersion || value > qr::MaxVersion)
        return;
    FVersion = value;
    PaintSymbols();
}

// -1 leaves the choice to the encoder. FEmodeR is reset along with it, so it stays -1 until
// makeSymbol stores the mode actually used.
void TQRCodeBitmap::SetEmode(int value)
{
    if (value < -1 || value > 3)
        return;
    FEmode = value;
    FEmodeR = value;
    PaintSymbols();
}

void TQRCodeBitmap::SetEclevel(int value)
{
    if (value < 0 || value > 3)
        return;
    FEclevel = value;
    PaintSymbols();
}

// -1 asks for the mask with the lowest penalty; FMasktypeR then reads -1 until a symbol has been
// made.
void TQRCodeBitmap::SetMasktype(int value)
{
    if (value < -1 || value > 7)
        return;
    FMasktype = value;
    FMasktypeR = value;
    PaintSymbols();
}

int TQRCodeBitmap::Capacity() const
{
    // After a successful automatic encode FEmodeR holds the mode found, so the capacity can change
    // with the data although no setting did.
    const int mode = FEmodeR < 0 ? 1 : FEmodeR;
    return vertable[FVersion].level[FEclevel].capacity[mode] * FCount;
}

void TQRCodeBitmap::SetCodePage(int value)
{
    // No repaint follows; the new cut rule applies from the next one.
    if (value == 0 || value == 932)
        FCodePage = value;
}

void TQRCodeBitmap::SetSymbolColor(TAlphaColor value) { FSymbolColor = value; PaintSymbols(); }
void TQRCodeBitmap::SetBackColor(TAlphaColor value) { FBackColor = value; PaintSymbols(); }

// While this is off the setters still store their values without painting, so several can be
// changed for the cost of one repaint when it is switched on again.
void TQRCodeBitmap::SetSymbolEnabled(bool value)
{
    if (value == FSymbolEnabled)
        return;
    FSymbolEnabled = value;
    if (value)
        PaintSymbols();
}

void TQRCodeBitmap::SetClearOption(bool value)
{
    if (value && !FClearOption) {
        FClearOption = true;
        if (!FSymbolDisped)
            QRCodeClear();
        return;
    }
    FClearOption = value;
}

void TQRCodeBitmap::SetScale(int value)
{
    // Values below 1 are raised to 1 rather than ignored. There is no upper limit here;
    // startGridImage refuses a grid that becomes too large.
    FScale = std::max(value, 1);
    PaintSymbols();
}

// ---------------------------------------------------------------- geometry

int TQRCodeBitmap::SymbolWidth() const
{
    // The 8 is a quiet zone of four modules on either side. A 21-module symbol at scale 3 measures
    // (21 + 8) * 3 = 87 pixels.
    return Saturate(static_cast<long long>(vertable[FVersion].size + 8) * FScale);
}

int TQRCodeBitmap::QuietZone() const { return Saturate(4LL * FScale); }

// One grid cell: symbol, quiet zones and outer spaces. It stays long long so that drawSymbol can
// multiply it by grid positions before anything is narrowed.
long long TQRCodeBitmap::widthS() const
{
    return static_cast<long long>(vertable[FVersion].size + 8) * FScale + FSymbolSpaceLeft + FSymbolSpaceRight;
}

long long TQRCodeBitmap::heightS() const
{
    return static_cast<long long>(vertable[FVersion].size + 8) * FScale + FSymbolSpaceUp + FSymbolSpaceDown;
}

int TQRCodeBitmap::SymbolWidthS() const { return Saturate(widthS()); }
int TQRCodeBitmap::SymbolHeightS() const { return Saturate(heightS()); }

int TQRCodeBitmap::SymbolWidthA() const
{
    // A grid with fewer symbols than columns is only as wide as its symbols.
    return Saturate(std::min(FCount, FColumn) * widthS());
}

int TQRCodeBitmap::SymbolHeightA() const
{
    // Rows are rounded up: 20 symbols in 16 columns give (20 + 15) / 16 = 2 rows.
    return Saturate(static_cast<long long>((FCount + FColumn - 1) / FColumn) * heightS());
}

// ---------------------------------------------------------------- data

void TQRCodeBitmap::setData(const std::uint8_t* data, std::size_t len)
{
    // Len is an integer count; anything beyond it could never be encoded anyway.
    len = std::min<std::size_t>(len, INT_MAX - 4);
    // Four zero bytes always follow the data and are not counted in FLen. They also keep FMemory
    // non-empty, so FMemory.data() can be read even when there are no data.
    FMemory.assign(len + 4, 0);
    if (len > 0)
        std::copy(data, data + len, FMemory.begin());
    FLen = static_cast<int>(len);
}

// Decodes into a separate buffer and commits it only at the end, so a fault found late in the text
// leaves no half-decoded data. For example "A~00FF~B" gives the bytes 41 00 FF 42 and sets
// FBinary, while "A~0~B" has an odd digit count and is taken literally.
int TQRCodeBitmap::ParseCode()
{
    FBinary = false;
    const auto literal = [this] {
        setData(reinterpret_cast<const std::uint8_t*>(FCode.data()), FCode.size());
    };
    if (!FBinaryOperation || FCode.empty()) {
        literal();
        return FLen;
    }

    // Text between two "~" is hexadecimal byte pairs; "~~" is one "~".
    std::vector<std::uint8_t> out;
    out.reserve(FCode.size() + 4);
    bool binary = false;
    std::size_t pos = 0;
    for (;;) {
        const std::size_t a = FCode.find('~', pos);
        if (a == std::string::npos) {
            out.insert(out.end(), FCode.begin() + static_cast<std::ptrdiff_t>(pos), FCode.end());
            break;
        }
        const std::size_t b = FCode.find('~', a + 1);
        // A "~" without a partner or an odd number of digits means the text was not written in
        // this notation. The flag is turned off so that BinaryOperation tells how the text was
        // really read.
        if (b == std::string::npos || (b - a - 1) % 2 != 0) {
            FBinaryOperation = false;
            literal();
            return FLen;
        }
        out.insert(out.end(), FCode.begin() + static_cast<std::ptrdiff_t>(pos),
                   FCode.begin() + static_cast<std::ptrdiff_t>(a));
        // With nothing between the two marks the hexadecimal loop below does not run, so this is
        // the only byte added.
        if (b == a + 1)
            out.push_back('~');
        for (std::size_t i = a + 1; i < b; i += 2) {
            const int hi = HexDigit(FCode[i]);
            const int lo = HexDigit(FCode[i + 1]);
            if (hi < 0 || lo < 0) {
                FBinaryOperation = false;
                literal();
                return FLen;
            }
            const auto byte = static_cast<std::uint8_t>(hi * 16 + lo);
            // Only control bytes make the data binary: "~41~" decodes to "A" and leaves FBinary
            // false.
            binary = binary || IsControlByte(byte);
            out.push_back(byte);
        }
        pos = b + 1;
    }
    FBinary = binary;
    setData(out.data(), out.size());
    return FLen;
}

// Goes from FMemory to text for data that did not come from Code. Control bytes are gathered into
// hexadecimal groups: 41 00 01 7E becomes "A~0001~~~", where the first "~" after the digits closes
// the group and the last two stand for the byte 7E.
int TQRCodeBitmap::BuildCode()
{
    FBinary = false;
    FCode.clear();
    if (FLen == 0)
        return FLen;
    const std::uint8_t* m = FMemory.data();
    if (std::none_of(m, m + FLen, IsControlByte)) {
        FCode.assign(reinterpret_cast<const char*>(m), static_cast<std::size_t>(FLen));
        return FLen;
    }
    FBinary = true;
    // The text built below contains "~" groups, which ParseCode decodes only with this flag on.
    FBinaryOperation = true;
    static constexpr char Hex[] = "0123456789ABCDEF";
    FCode.reserve(static_cast<std::size_t>(FLen) * 2);
    // True while a hexadecimal group lacks its closing "~". Neighbouring control bytes share one
    // group.
    bool open = false;
    for (int i = 0; i < FLen; ++i) {
        const std::uint8_t b = m[i];
        if (IsControlByte(b)) {
            if (!open)
                FCode += '~';
            open = true;
            FCode += Hex[b >> 4];
            FCode += Hex[b & 15];
            continue;
        }
        if (open)
            FCode += '~';
        open = false;
        FCode += static_cast<char>(b);
        if (b == '~')
            FCode += '~';
    }
    // Data ending in a control byte leave the group open, and ParseCode would reject the text
    // without this mark.
    if (open)
        FCode += '~';
    return FLen;
}

void TQRCodeBitmap::SplitData()
{
    // Each piece needs at least one byte. With no data the count becomes 0 here and the clamp
    // makes it 1, giving one empty piece and a safe divisor.
    if (FLen < FCount)
        FCount = FLen;
    FCount = std::clamp(FCount, 1, MaxCount);
    int n = FLen / FCount;
    // Rounds the piece length up only if the last piece still gets something. 10 bytes in 4
    // pieces: 3 * 3 = 9 < 10, so the sizes are 3, 3, 3, 1. 9 bytes in 4 pieces: 9 < 9 fails, so
    // they are 2, 2, 2, 3.
    if (static_cast<long long>(n) * FCount < FLen && static_cast<long long>(n + 1) * (FCount - 1) < FLen)
        ++n;

    // The role of a byte in a double-byte code page depends on everything
    // before it; cuts only move forward, so one walk serves all of them.
    const std::uint8_t* m = FMemory.data();
    int walk = 0;
    // Tells whether a cut at c would fall inside a double-byte character, by stepping over whole
    // characters. For 83 5C 41 a cut at 1 is inside, since the first step covers 0 and 1, and a
    // cut at 2 is not. A lead value in the last byte counts as a single byte.
    const auto isTrail = [&](int c) {
        if (walk > c)
            walk = 0;
        for (;;) {
            if (walk >= c)
                return false;
            const int step = IsLead932(m[walk]) && walk + 1 < FLen ? 2 : 1;
            if (walk + step > c)
                return true;
            walk += step;
        }
    };

    offsets[0] = 0;
    long long c = n;
    int i = 1;
    while (i < FCount && c < FLen) {
        // Keep a double-byte character of the system's code page whole.
        if (FCodePage == 932 && isTrail(static_cast<int>(c)) && IsKanjiTrail(m[c])) {
            // Moving the cut back is preferred, but not onto the previous cut, which would leave
            // an empty piece. Then it moves forward, or the cutting stops if that reaches the end.
            // 83 5C 41 in 3 pieces: the cut at 1 moves to 2, the next would be 3, and two pieces
            // remain.
            if (c - 1 > offsets[i - 1])
                c = c - 1;
            else if (c + 1 >= FLen)
                break;
            else
                c = c + 1;
        }
        offsets[i] = static_cast<int>(c);
        ++i;
        // Counts on from the moved cut, so a shift carries over to the later pieces.
        c += n;
    }
    // The closing entry makes piece k run from offsets[k - 1] to offsets[k], the last one
    // included. The count then becomes the number of pieces really cut.
    offsets[i] = FLen;
    FCount = i;

    // The mode is fitted to the final count, so QRCheckParts finds a matching pair. qrPlus with 2
    // to 16 pieces is kept, as it is valid there too.
    if (FCount == 1)
        FMode = TQRMode::qrSingle;
    else if (FCount > 16)
        FMode = TQRMode::qrPlus;
    else if (FMode == TQRMode::qrSingle)
        FMode = TQRMode::qrConnect;
}

// The order of the tests matters: count is proved to be in range before it is used as an index
// into offsets.
void QRCheckParts(int len, int count, TQRMode qrmode, int column, const int* offsets)
{
    const int mode = static_cast<int>(qrmode);
    const auto offset = [](int k) { return "Offset[" + std::to_string(k) + "]"; };
    if (len < 0)
        Illegal("Len", len);
    if (count < 1 || count > TQRCodeBitmap::MaxCount)
        Illegal("Count", count);
    if (mode < 0 || mode > 2)
        Illegal("Mode", mode);
    if (column < 1 || column > TQRCodeBitmap::MaxCount)
        Illegal("Column", column);
    // Empty data have rules of their own, since the one piece is empty and the test for rising
    // offsets below would reject it.
    if (len == 0) {
        if (count != 1)
            Illegal("Count", count);
        if (qrmode != TQRMode::qrSingle)
            Illegal("Mode", mode);
        if (offsets[0] != 0)
            Illegal(offset(0), offsets[0]);
        if (offsets[1] != 0)
            Illegal(offset(1), offsets[1]);
        return;
    }
    if (len < count)
        Illegal("Count", count);
    if (qrmode == TQRMode::qrSingle && count != 1)
        Illegal("Count", count);
    if (qrmode == TQRMode::qrConnect && (count < 2 || count > 16))
        Illegal("Count", count);
    if (qrmode == TQRMode::qrPlus && (count < 2 || count > TQRCodeBitmap::MaxCount))
        Illegal("Count", count);
    if (offsets[0] != 0)
        Illegal(offset(0), offsets[0]);
    if (offsets[count] != len)
        Illegal(offset(count), offsets[count]);
    // Strictly rising offsets mean that no piece is empty and none overlap.
    for (int k = 1; k <= count; ++k) {
        if (offsets[k] <= offsets[k - 1])
            Illegal(offset(k), offsets[k]);
    }
}

void TQRCodeBitmap::CheckData() const
{
    QRCheckParts(FLen, FCount, FMode, FColumn, offsets.data());
}

// ---------------------------------------------------------------- repaint

void TQRCodeBitmap::PaintSymbols()
{
    if (!FSymbolEnabled)
        return;
    // Cleared before the checks, so an exception from CheckData does not leave the previous
    // success standing.
    FSymbolDisped = false;
    SplitData();
    CheckData();
    // The parity is the XOR of all the data, not of one piece, because every linked symbol carries
    // the same value: 01 02 04 gives 07. If the average piece exceeds the limit, at least one
    // cannot be encoded, so the sum is skipped.
    if (FMode == TQRMode::qrConnect && FLen / FCount <= qr::MaxSourceBytes) {
        std::uint8_t parity = 0;
        for (int i = 0; i < FLen; ++i)
            parity ^= FMemory[static_cast<std::size_t>(i)];
        FParity = parity;
    }
    // icount counts from 1 and is a member because makeSymbol and drawSymbol read it. The loop
    // stops at the first failure; symbols already drawn stay in the picture, but FSymbolDisped
    // ends up false.
    for (icount = 1; icount <= FCount; ++icount) {
        FSymbolDisped = false;
        if (offsets[icount] - offsets[icount - 1] > qr::MaxSourceBytes)
            break;
        if (!makeSymbol() || !FSymbolDisped)
            break;
    }
    if (!FSymbolDisped && FClearOption && !FSymbolDebug)
        QRCodeClear();
}

void TQRCodeBitmap::QRCodeClear()
{
    if (FSymbolDisped)
        FSymbolDisped = false;
}

void TQRCodeBitmap::QRCodeRepaintSymbol() { PaintSymbols(); }

// Encodes piece icount and, unless debugging, draws it. FMode, FCount, FParity and offsets must
// already be settled by PaintSymbols.
bool TQRCodeBitmap::makeSymbol()
{
    qr::TSymbolSettings s;
    s.version = FVersion;
    s.eclevel = FEclevel;
    s.emode = FEmode;
    s.masktype = FMasktype;
    s.connect = FMode == TQRMode::qrConnect;
    s.icount = icount;
    s.count = FCount;
    s.parity = FParity;
    const int start = offsets[icount - 1];
    if (!FSymbol->Make(s, FMemory.data() + start, offsets[icount] - start))
        return false;
    // Only an automatic mode needs reading back; a fixed one was copied by SetEmode.
    if (FEmode == -1)
        FEmodeR = FSymbol->EmodeR();
    FMasktypeR = FSymbol->MasktypeR();
    // In debug mode the symbol counts as displayed once it is encoded, and FImage is not touched.
    if (FSymbolDebug) {
        FSymbolDisped = true;
        return true;
    }
    FSymbolDisped = drawSymbol();
    return FSymbolDisped;
}

namespace {

// Before the first symbol: image sized w x h for the whole grid and filled
// with back, or null when no part of the grid lies inside it. False when the
// grid is too large or its picture could not be made.
bool startGridImage(QImage& image, long long w, long long h, QRgb back)
{
    if (w <= 0 || h <= 0) {
        image = QImage();  // nothing of the grid lies inside the picture
        return true;
    }
    // The sides are tested first so that w * h cannot overflow.
    if (w > MaxImageSide || h > MaxImageSide || w * h > MaxImagePixels) {
        image = QImage();
        return false;
    }
    // A picture of the right size and format is reused, and the fill below wipes the previous grid
    // from it.
    if (image.width() != w || image.height() != h || image.format() != QImage::Format_ARGB32)
        image = QImage(static_cast<int>(w), static_cast<int>(h), QImage::Format_ARGB32);
    // QImage reports a failed allocation by being null.
    if (image.isNull())
        return false;
    image.fill(QColor::fromRgba(back));
    return true;
}

}  // namespace

bool TQRCodeBitmap::drawSymbol()
{
    // The grid fills row by row from (SymbolLeft, SymbolTop).
    const long long cellLeft = FSymbolLeft + ((icount - 1) % FColumn) * widthS();
    // Symbol 17 in a grid of 16 columns has index 16, which gives column 0 of row 1.
    const long long cellTop = FSymbolTop + static_cast<long long>((icount - 1) / FColumn) * heightS();

    // Only the first symbol prepares the picture; the later ones draw into the same one, so the
    // symbols must be made in order from 1.
    if (icount == 1) {
        const long long w = std::min(FCount, FColumn) * widthS() + FSymbolLeft;
        const long long h = static_cast<long long>((FCount + FColumn - 1) / FColumn) * heightS() + FSymbolTop;
        if (!startGridImage(FImage, w, h, FBackColor))
            return false;
    }
    // A grid wholly outside the picture leaves nothing to draw, which counts as success.
    if (FImage.isNull())
        return true;

    const long long W = FImage.width();
    const long long H = FImage.height();
    const long long sc = FScale;
    // Skips the outer space and the four-module quiet zone, which keep the background colour.
    const long long x0 = cellLeft + FSymbolSpaceLeft + 4 * sc;
    const long long y0 = cellTop + FSymbolSpaceUp + 4 * sc;
    // An opaque colour replaces the pixels, which is what painting it would
    // do, so those rectangles are written straight into the rows; a
    // translucent one is blended by the painter.
    const bool opaque = qAlpha(FSymbolColor) == 255;
    const QColor color = QColor::fromRgba(FSymbolColor);
    QPainter painter;
    // The painter is begun only for blending. It ends when it is destroyed on return, which
    // releases FImage for the next symbol.
    if (!opaque) {
        painter.begin(&FImage);
        painter.setPen(Qt::NoPen);
    }
    // Takes right and bottom as exclusive edges and clips to the picture. The direct row writes
    // depend on this, since scanLine does no column check.
    const auto fill = [&](long long l, long long t, long long r, long long b) {
        l = std::max(l, 0LL);
        t = std::max(t, 0LL);
        r = std::min(r, W);
        b = std::min(b, H);
        if (l >= r || t >= b)
            return;
        if (!opaque) {
            painter.fillRect(QRect(static_cast<int>(l), static_cast<int>(t), static_cast<int>(r - l),
                                   static_cast<int>(b - t)),
                             color);
            return;
        }
        for (long long y = t; y < b; ++y) {
            auto* line = reinterpret_cast<QRgb*>(FImage.scanLine(static_cast<int>(y)));
            std::fill(line + l, line + r, static_cast<QRgb>(FSymbolColor));
        }
    };
    // One rectangle per horizontal run of dark modules.
    const int s = FSymbol->Size();
    const qr::TModuleMatrix& mx = FSymbol->Matrix();
    for (int r = 0; r < s; ++r) {
        const long long top = y0 + r * sc;
        // Rows of modules wholly above or below the picture are skipped without looking for runs.
        if (top >= H || top + sc <= 0)
            continue;
        const std::uint8_t* row = mx[r].data();
        int a = 0;
        while (a < s) {
            if (!(row[a] & qr::ModDark)) {
                ++a;
                continue;
            }
            int b = a;
            while (b + 1 < s && (row[b + 1] & qr::ModDark))
                ++b;
            // Seven dark modules from column 0 at scale 2 with x0 = 8 fill x from 8 up to, but not
            // including, 8 + 7 * 2 = 22. Runs do not overlap, so a translucent colour is blended
            // once per pixel.
            fill(x0 + a * sc, top, x0 + (b + 1) * sc, top + sc);
            a = b + 1;
        }
    }
    return true;
}

// ---------------------------------------------------------------- raw data

void TQRCodeBitmap::QRCodeLoadFromFile(const QString& fileName)
{
    // A missing file, or a directory, leaves the data and the picture as they were.
    if (!QFileInfo(fileName).isFile())
        return;
    QFile f(fileName);
    if (!f.open(QIODevice::ReadOnly))
        throw std::runtime_error("Cannot open " + fileName.toStdString() + ": " + f.errorString().toStdString());
    const QByteArray bytes = f.readAll();
    // setData comes first because BuildCode derives the text from FMemory and FLen.
    setData(reinterpret_cast<const std::uint8_t*>(bytes.constData()), static_cast<std::size_t>(bytes.size()));
    BuildCode();
    PaintSymbols();
}

void TQRCodeBitmap::QRCodeLoadFromMemory(const void* ptr, int count)
{
    if (ptr == nullptr || count <= 0)
        return;
    setData(static_cast<const std::uint8_t*>(ptr), static_cast<std::size_t>(count));
    BuildCode();
    PaintSymbols();
}

void TQRCodeBitmap::QRCodeSaveToFile(const QString& fileName) const
{
    QFile f(fileName);
    // Writes FLen bytes, leaving out the four zeros behind them; a short write counts as a
    // failure.
    if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate) ||
        f.write(reinterpret_cast<const char*>(FMemory.data()), FLen) != FLen)
        throw std::runtime_error("Cannot write " + fileName.toStdString() + ": " + f.errorString().toStdString());
}

std::uint8_t TQRCodeBitmap::GetQRData(int index) const
{
    if (index < 0 || index >= FLen)
        RangeError(index, FLen - 1);
    return FMemory[static_cast<std::size_t>(index)];
}

void TQRCodeBitmap::SetQRData(int index, std::uint8_t value)
{
    if (index < 0 || index >= FLen)
        RangeError(index, FLen - 1);
    // Changing one byte can turn the data binary or back, so Code is rebuilt as a whole before the
    // repaint.
    FMemory[static_cast<std::size_t>(index)] = value;
    BuildCode();
    PaintSymbols();
}

int TQRCodeBitmap::GetOffset(int index) const
{
    // FCount itself is a valid index, since there is one more offset than pieces; after a split
    // that entry equals Len.
    if (index < 0 || index > FCount)
        RangeError(index, FCount);
    return offsets[static_cast<std::size_t>(index)];
}
