#include "qr/decode/uQRDeCode.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <stdexcept>

#include <QtGui/QImage>

#include "qr/decode/uQRReedSolomon.h"
#include "qr/uQRTables.h"

namespace {

// ISO/IEC 18004, Format information: the pattern XORed onto the 15 format
// bits so that they are never all zero.
constexpr char FormatMask[] = "101010000010010";

// The readers' real-number steps truncate toward zero, never round: a first
// dark run of 20 pixels is a module size of 2.
int truncDiv(double a, double b)
{
    return static_cast<int>(std::trunc(a / b));
}

}  // namespace

int BinToInt(std::string_view bits)
{
    int v = 0;
    for (const char c : bits)
        v = (v << 1) | (c == '1' ? 1 : 0);
    return v;
}

// --- TQRDeCode: reading the symbol -----------------------------------------

TQRDeCode::TQRDeCode() : FXORStr(FormatMask) {}

namespace {

// The picture as the decoder reads it: 32 bits a pixel, converted in place
// when it is not; an empty map for a null picture.
TBitmapData bitmapOf(QImage& imagedata)
{
    const QImage::Format f = imagedata.format();
    if (f != QImage::Format_ARGB32 && f != QImage::Format_RGB32 && f != QImage::Format_ARGB32_Premultiplied)
        imagedata.convertTo(QImage::Format_ARGB32);
    TBitmapData map;
    if (!imagedata.isNull()) {
        map.Data = reinterpret_cast<std::uint32_t*>(imagedata.bits());
        map.Width = imagedata.width();
        map.Height = imagedata.height();
        map.Pitch = static_cast<int>(imagedata.bytesPerLine());
    }
    return map;
}

}  // namespace

QString TQRDeCode::getContsnts(QImage& imagedata)
{
    TBitmapData map = bitmapOf(imagedata);
    return getContsnts(map);
}

TQRDecoded TQRDeCode::decode(QImage& imagedata)
{
    TBitmapData map = bitmapOf(imagedata);
    return decode(map);
}

TQRDecoded TQRDeCode::decode(TBitmapData& imagedata)
{
    TQRDecoded read;
    std::string bits;
    if (!readDataBits(imagedata, bits)) {
        read.Error = FInternalError.trimmed();
        return read;
    }
    read.Version = FVersion;
    read.Corrected = FCorrected;
    // ISO/IEC 18004, Structured append: mode 0011, the symbol's position and
    // the set's size less one in four bits each, then eight parity bits; the
    // data go on with an ordinary segment.
    std::string_view data(bits);
    if (data.substr(0, 4) == "0011") {
        if (data.size() < 20) {
            read.Error = QStringLiteral("Structured Append Header Error!");
            return read;
        }
        read.SeqIndex = BinToInt(data.substr(4, 4));
        read.SeqCount = BinToInt(data.substr(8, 4)) + 1;
        read.SeqParity = BinToInt(data.substr(12, 8));
        data.remove_prefix(20);
    }
    FBytes.clear();
    FOnlyBytes = true;
    read.Text = getString(data);
    if (!FInternalError.isEmpty()) {
        read.Error = FInternalError.trimmed();
        read.Text.clear();
        return read;
    }
    read.BytesOnly = FOnlyBytes;
    if (read.BytesOnly)
        read.Bytes = std::move(FBytes);
    FBytes.clear();
    return read;
}

QString TQRDeCode::getContsnts(TBitmapData& imagedata)
{
    std::string bits;
    if (!readDataBits(imagedata, bits))
        return {};
    // 4. Segments.
    const QString text = getString(bits);
    return FInternalError.isEmpty() ? text : FInternalError;
}

bool TQRDeCode::readDataBits(TBitmapData& imagedata, std::string& bits)
{
    FInternalError.clear();
    FCorrected = 0;

    // 1. Black and white, keeping every pixel's level for judging modules.
    keepLevels(imagedata);
    binarize(imagedata, 127);

    // 2. Module size, version, module grid, format and version information.
    readData(imagedata);
    if (!FInternalError.isEmpty()) {
        FLevels.clear();
        return false;
    }

    // 3. The codewords, de-interleaved and corrected. When a block is beyond
    // repair at the fixed threshold, the symbol's own threshold gets one try.
    int corrected = readCodewords(bits);
    if (corrected < 0 && FInternalError.isEmpty() && FThreshold == FixedThreshold) {
        const float own = symbolThreshold();
        if (own != FixedThreshold) {
            if (resample(own))
                corrected = readCodewords(bits);
            else
                FInternalError.clear();  // the blocks' failure is the one to report
        }
    }
    FLevels.clear();
    if (!FInternalError.isEmpty())
        return false;
    if (corrected < 0) {
        FInternalError = QStringLiteral("Error Correction Error!");
        return false;
    }
    FCorrected = corrected;
    return true;
}

int TQRDeCode::readCodewords(std::string& bits)
{
    // The data modules in placement order (ISO/IEC 18004, Symbol character
    // placement): two-module columns from the right, alternately upward and
    // downward, skipping the vertical timing pattern in column 6.
    const int ecl = LevelIndex(FErrorCorrectLevel);
    TBlockMap blocks(FVersion, ecl);
    const int n = FPixel.Size();
    bool upward = true;
    for (int col = n - 1; col > 0; col -= (col == 8) ? 3 : 2) {
        for (int k = 0; k < n; ++k) {
            const int row = upward ? n - 1 - k : k;
            for (const int c : {col, col - 1})
                if (!FFunctionPattern(row, c))
                    blocks.Push(unmusk(row, c));
        }
        upward = !upward;
    }
    if (!FInternalError.isEmpty())
        return -1;

    blocks.makeDataBlock(FVersion, ecl);
    const int corrected = blocks.correctErrors();
    if (corrected >= 0)
        bits = blocks.silialize(FVersion, ecl);
    return corrected;
}

void TQRDeCode::keepLevels(const TBitmapData& imageData)
{
    FLevelsWidth = imageData.Width;
    FLevelsHeight = imageData.Height;
    FLevels.resize(static_cast<std::size_t>(FLevelsWidth) * FLevelsHeight);
    const qsizetype stride = imageData.Pitch / 4;
    std::uint16_t* out = FLevels.data();
    for (int y = 0; y < FLevelsHeight; ++y) {
        const std::uint32_t* row = imageData.Data + y * stride;
        for (int x = 0; x < FLevelsWidth; ++x) {
            const std::uint32_t p = row[x];
            *out++ = static_cast<std::uint16_t>(((p >> 16) & 0xFF) + ((p >> 8) & 0xFF) + (p & 0xFF));
        }
    }
}

void TQRDeCode::binarize(TBitmapData& imageData, std::uint8_t threshold)
{
    const int limit = 3 * threshold;
    const int width = imageData.Width, height = imageData.Height;
    const qsizetype stride = imageData.Pitch / 4;
    for (int y = 0; y < height; ++y) {
        std::uint32_t* row = imageData.Data + y * stride;
        for (int x = 0; x < width; ++x) {
            const std::uint32_t p = row[x];
            const int s = static_cast<int>(((p >> 16) & 0xFF) + ((p >> 8) & 0xFF) + (p & 0xFF));
            // Branch-free, so that the loop vectorizes.
            row[x] = 0xFF000000u | (0x00FFFFFFu & -static_cast<std::uint32_t>(s > limit));
        }
    }
}

void TQRDeCode::readData(TBitmapData& imageData)
{
    // Locate the symbol: the first dark pixel is the top-left corner of the
    // upper-left finder pattern, whose top edge is 7 modules long; the last
    // dark pixel of that row is the top-right corner of the upper-right
    // finder pattern.
    const qsizetype stride = imageData.Pitch / 4;
    int x0 = -1, y0 = -1, x1 = -1, x2 = -1;
    for (int y = 0; y < imageData.Height && x1 < 0; ++y) {
        for (int x = 0; x < imageData.Width; ++x) {
            if (GetPointsisDark(imageData, y * stride + x)) {
                if (x0 < 0) {
                    x0 = x;
                    y0 = y;
                }
                x2 = x;
            } else if (x0 >= 0 && x1 < 0) {
                x1 = x;
            }
        }
    }
    if (x0 < 0 || x1 < 0) {
        FInternalError = QStringLiteral("No Symbol Error!");
        return;
    }

    FModulesize = truncDiv(x1 - x0, 7);
    if (FModulesize < 1) {
        FInternalError = QStringLiteral("Module Size Error!");
        return;
    }
    FVersion = truncDiv(static_cast<double>(x2 - x0 + 1) / FModulesize - 17, 4);
    if (FVersion < qr::MinVersion || FVersion > qr::MaxVersion) {
        FInternalError = QStringLiteral("Version Error!");
        return;
    }

    // The module grid must lie in the picture up to the centre of its last
    // module, offset from its top-left pixel by half a module.
    const int n = 4 * FVersion + 17;
    const int half = FModulesize / 2;
    const qint64 lastX = x0 + static_cast<qint64>(n - 1) * FModulesize + half;
    const qint64 lastY = y0 + static_cast<qint64>(n - 1) * FModulesize + half;
    if (lastX >= imageData.Width || lastY >= imageData.Height) {
        FInternalError = QStringLiteral("Symbol Outside Picture Error!");
        return;
    }
    if (FLevelsWidth != imageData.Width || FLevelsHeight != imageData.Height ||
        FLevels.size() != static_cast<std::size_t>(imageData.Width) * imageData.Height)
        keepLevels(imageData);
    measureModules(x0, y0);
    sampleModules(FixedThreshold);

    // A picture that is darker or lighter overall than the fixed threshold
    // expects shows first in the format information: then the symbol's own
    // levels choose the threshold.
    if (!readFormatAndVersion()) {
        const float own = symbolThreshold();
        if (own == FixedThreshold)
            return;
        const QString fixedError = FInternalError;
        if (!resample(own)) {
            FInternalError = fixedError;
            return;
        }
    }
    makeFunctionPattern();
}

void TQRDeCode::measureModules(int x0, int y0)
{
    const int n = 4 * FVersion + 17;
    const int m = FModulesize;
    const int trim = m / 4;
    FModuleLevels.assign(static_cast<std::size_t>(n) * n, 0.0f);
    for (int r = 0; r < n; ++r) {
        const int top = y0 + r * m + trim;
        const int bottom = std::min(y0 + (r + 1) * m - trim, FLevelsHeight);
        for (int c = 0; c < n; ++c) {
            const int left = x0 + c * m + trim;
            const int right = std::min(x0 + (c + 1) * m - trim, FLevelsWidth);
            std::int64_t sum = 0;
            for (int y = top; y < bottom; ++y) {
                const std::uint16_t* row = FLevels.data() + static_cast<std::size_t>(y) * FLevelsWidth;
                for (int x = left; x < right; ++x)
                    sum += row[x];
            }
            const std::int64_t count = static_cast<std::int64_t>(bottom - top) * (right - left);
            FModuleLevels[static_cast<std::size_t>(r) * n + c] =
                static_cast<float>(static_cast<double>(sum) / static_cast<double>(count));
        }
    }
}

void TQRDeCode::sampleModules(float threshold)
{
    const int n = 4 * FVersion + 17;
    FThreshold = threshold;
    FPixel = TModuleMap(n);
    for (int r = 0; r < n; ++r)
        for (int c = 0; c < n; ++c)
            FPixel.Set(r, c, FModuleLevels[static_cast<std::size_t>(r) * n + c] <= threshold);
}

// Iterative selection between two clusters: the threshold moves to the
// middle of the mean dark and the mean light module level until it settles.
float TQRDeCode::symbolThreshold() const
{
    if (FModuleLevels.empty())
        return FixedThreshold;
    double t = 0;
    for (const float v : FModuleLevels)
        t += v;
    t /= static_cast<double>(FModuleLevels.size());
    for (int round = 0; round < 32; ++round) {
        double lo = 0, hi = 0;
        std::size_t nlo = 0, nhi = 0;
        for (const float v : FModuleLevels) {
            if (v <= t) {
                lo += v;
                ++nlo;
            } else {
                hi += v;
                ++nhi;
            }
        }
        if (nlo == 0 || nhi == 0)
            return FixedThreshold;  // one level only: nothing to separate
        const double next = (lo / static_cast<double>(nlo) + hi / static_cast<double>(nhi)) / 2;
        if (std::abs(next - t) < 0.25) {
            t = next;
            break;
        }
        t = next;
    }
    return static_cast<float>(t);
}

bool TQRDeCode::resample(float threshold)
{
    sampleModules(threshold);
    FInternalError.clear();
    return readFormatAndVersion();
}

namespace {

// ISO/IEC 18004, Format information and Version information: the valid
// words of each differ in at least 7 (format) or 8 (version) bits, so a copy
// within 3 bits of one is taken as that word. Of the two copies, the word
// nearest to both wins; a tie between two words is no answer. Returns the
// index into words, or -1.
template <std::size_t Count>
int nearestWord(const std::array<int, Count>& words, int a, int b)
{
    int best = -1, bestSum = 1 << 20, bestMin = 1 << 20;
    bool tie = false;
    for (std::size_t w = 0; w < Count; ++w) {
        const int da = std::popcount(static_cast<unsigned>(a ^ words[w]));
        const int db = std::popcount(static_cast<unsigned>(b ^ words[w]));
        const int sum = da + db, low = std::min(da, db);
        if (low > 3)
            continue;
        if (sum < bestSum || (sum == bestSum && low < bestMin)) {
            best = static_cast<int>(w);
            bestSum = sum;
            bestMin = low;
            tie = false;
        } else if (sum == bestSum && low == bestMin) {
            tie = true;
        }
    }
    return tie ? -1 : best;
}

constexpr std::array<int, 32> FormatWords = [] {
    std::array<int, 32> w{};
    for (int ecl = 0; ecl < 4; ++ecl)
        for (int mask = 0; mask < 8; ++mask)
            w[ecl * 8 + mask] = qr::FormatBits(ecl, mask);
    return w;
}();

constexpr std::array<int, 34> VersionWords = [] {
    std::array<int, 34> w{};
    for (int v = 7; v <= 40; ++v)
        w[v - 7] = qr::VersionBits(v);
    return w;
}();

}  // namespace

bool TQRDeCode::readFormatAndVersion()
{
    const int n = FPixel.Size();
    FErrorCorrectLevel.clear();
    SetMaskpattern({});

    // Two copies of the 15 format bits, bit 14 first.
    int a = 0, b = 0;
    for (const int c : {0, 1, 2, 3, 4, 5, 7, 8})
        a = (a << 1) | (FPixel(8, c) ? 1 : 0);
    for (const int r : {7, 5, 4, 3, 2, 1, 0})
        a = (a << 1) | (FPixel(r, 8) ? 1 : 0);
    for (int r = n - 1; r >= n - 7; --r)
        b = (b << 1) | (FPixel(r, 8) ? 1 : 0);
    for (int c = n - 8; c <= n - 1; ++c)
        b = (b << 1) | (FPixel(8, c) ? 1 : 0);
    const int found = nearestWord(FormatWords, a, b);
    if (found < 0) {
        FInternalError = QStringLiteral("Format Info Error!");
        return false;
    }
    const int word = FormatWords[found];
    std::string format(15, '0');
    for (int k = 0; k < 15; ++k) {
        const char bit = ((word >> (14 - k)) & 1) ? '1' : '0';
        format[k] = bit == FXORStr[k] ? '0' : '1';
    }

    // Two copies of the 18 version bits, bit 0 first along the rows of the
    // upper-right block and down the columns of the lower-left one. The
    // version is measured from the picture; the information must agree.
    if (FVersion >= 7) {
        int va = 0, vb = 0;
        for (int i = 0; i < 18; ++i) {
            va |= (FPixel(i / 3, n - 11 + i % 3) ? 1 : 0) << i;
            vb |= (FPixel(n - 11 + i % 3, i / 3) ? 1 : 0) << i;
        }
        const int v = nearestWord(VersionWords, va, vb);
        if (v < 0 || v + 7 != FVersion) {
            FInternalError = QStringLiteral("Version Error!");
            return false;
        }
    }
    FErrorCorrectLevel = format.substr(0, 2);
    SetMaskpattern(format.substr(2, 3));
    return true;
}

void TQRDeCode::makeFunctionPattern()
{
    const int n = 4 * FVersion + 17;
    TModuleMap map(n);
    auto mark = [&map](int r0, int r1, int c0, int c1) {  // inclusive ranges
        for (int r = r0; r <= r1; ++r)
            for (int c = c0; c <= c1; ++c)
                map.Set(r, c, true);
    };

    // Finder patterns with their separators.
    mark(0, 7, 0, 7);
    mark(0, 7, n - 8, n - 1);
    mark(n - 8, n - 1, 0, 7);
    const TModuleMap corners = map;

    // Alignment patterns, except where a centre falls in a finder corner.
    // Those that cross a timing pattern are kept.
    const qr::TQRVersionInfo& vi = qr::VersionTable[FVersion];
    for (int a = 0; a < vi.alignments; ++a) {
        for (int b = 0; b < vi.alignments; ++b) {
            const int r = vi.alignment[a], c = vi.alignment[b];
            if (corners(r, c))
                continue;
            mark(r - 2, r + 2, c - 2, c + 2);
        }
    }

    // Timing patterns.
    mark(6, 6, 8, n - 9);
    mark(8, n - 9, 6, 6);

    // Format information, the always-dark module (n - 8, 8) included.
    mark(0, 8, 8, 8);
    mark(8, 8, 0, 7);
    mark(8, 8, n - 8, n - 1);
    mark(n - 8, n - 1, 8, 8);

    // Version information (version 7 and above).
    if (FVersion >= 7) {
        mark(0, 6, n - 11, n - 8);
        mark(n - 11, n - 8, 0, 6);
    }
    FFunctionPattern = std::move(map);
}

void TQRDeCode::SetMaskpattern(const std::string& maskpattern)
{
    FMaskpattern = maskpattern;
    FMask = -1;
    if (maskpattern.size() == 3 && maskpattern.find_first_not_of("01") == std::string::npos)
        FMask = BinToInt(maskpattern);
    if (FMask < 0)
        return;
    for (int i = 0; i < 12; ++i)
        for (int j = 0; j < 12; ++j)
            FMaskTable[i * 12 + j] = qr::MaskInverts(FMask, i, j);
}

bool TQRDeCode::badMaskPattern()
{
    FInternalError += QStringLiteral(" bad maskPattern:") + QString::fromStdString(FMaskpattern);
    return false;
}
