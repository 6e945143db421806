#include "qr/decode/uQRDeCode.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <stdexcept>

#include <QtCore/QStringDecoder>
#include <QtGui/QImage>

#include "qr/decode/uQRReedSolomon.h"
#include "qr/uQRTables.h"

namespace {

// ISO/IEC 18004, Format information: the pattern XORed onto the 15 format
// bits so that they are never all zero.
constexpr char FormatMask[] = "101010000010010";

// ISO/IEC 18004, Alphanumeric mode: Table 5 (encoding/decoding table).
constexpr char16_t AlnumTable[] = u"0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZ $%*+-./:";
constexpr int AlnumCount = 45;

constexpr char16_t HexDigits[] = u"0123456789ABCDEF";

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

std::array<TRS_BLOCK, 4> RSBlockRow(int version)
{
    std::array<TRS_BLOCK, 4> row{};
    for (int l = 0; l < 4; ++l) {
        const qr::TQRLevelInfo& li = qr::VersionTable[version].level[l];
        row[l] = {li.block[0].count, li.block[0].codewords, li.block[0].datawords,
                  li.block[1].count, li.block[1].codewords, li.block[1].datawords};
    }
    return row;
}

int CorrectableErrors(int version, int errorCorrectLevel)
{
    const TRS_BLOCK g = RSBlockRow(version)[errorCorrectLevel];
    // ISO/IEC 18004, Table 9: versions 1 to 3 leave p error-correction
    // codewords for misdecode protection (the table's footnote b), so that a
    // block of a small symbol is not "corrected" into another valid one.
    int p = 0;
    if (version == 1)
        p = std::array{3, 2, 1, 1}[errorCorrectLevel];
    else if ((version == 2 && errorCorrectLevel == 0) || (version == 3 && errorCorrectLevel == 0))
        p = version == 2 ? 2 : 1;
    return (g.c1 - g.k1 - p) / 2;
}

int LevelIndex(std::string_view errorCorrectLevel)
{
    if (errorCorrectLevel == "00")
        return 1;
    if (errorCorrectLevel == "11")
        return 2;
    if (errorCorrectLevel == "10")
        return 3;
    return 0;  // "01" and anything else
}

// --- TBlockMap -------------------------------------------------------------

TBlockMap::TBlockMap(int version, int errorCorrectLevel)
{
    if (version < qr::MinVersion || version > qr::MaxVersion)
        throw std::invalid_argument("TBlockMap: version " + std::to_string(version) + " is not within 1..40");
    if (errorCorrectLevel < 0 || errorCorrectLevel > 3)
        throw std::invalid_argument("TBlockMap: level index " + std::to_string(errorCorrectLevel) +
                                    " is not within 0..3");
    FR = RSBlockRow(version);
    FVersion = version;
    FLevel = errorCorrectLevel;
    const TRS_BLOCK& g = FR[errorCorrectLevel];
    FDataCount = g.DataCodewords();
    const int total = FDataCount + g.ECCodewords();
    // ISO/IEC 18004: at most 7 remainder bits follow the last codeword.
    FMaxBits = 8 * total + 7;
    FCodes.assign(total + 1, 0);
    FBlockCount.assign(g.b1, g.k1);
    FBlockCount.insert(FBlockCount.end(), g.b2, g.k2);
}

std::string TBlockMap::codeText(int index) const
{
    const int bits = std::clamp(FBits - 8 * index, 0, 8);
    std::string s(bits, '0');
    for (int b = 0; b < bits; ++b)
        if (FCodes[index] & (0x80u >> b))
            s[b] = '1';
    return s;
}

TBlockMap::TdataCode TBlockMap::dataCode() const
{
    TdataCode codes;
    for (int i = 0; i < FDataCount; ++i)
        codes.push_back(codeText(i));
    return codes;
}

TBlockMap::TdataCode TBlockMap::rsBlock() const
{
    TdataCode codes;
    for (int i = FDataCount; 8 * i < FBits; ++i)
        codes.push_back(codeText(i));
    return codes;
}

TBlockMap::TdataBlock TBlockMap::dataBlock() const
{
    TdataBlock blocks;
    std::size_t at = 0;
    for (std::size_t i = 0; i < FBlockCount.size() && at < FBlockData.size(); ++i) {
        blocks.emplace_back();
        for (int j = 0; j < FBlockCount[i]; ++j, ++at) {
            std::string s(8, '0');
            for (int b = 0; b < 8; ++b)
                if (FBlockData[at] & (0x80u >> b))
                    s[b] = '1';
            blocks.back().push_back(std::move(s));
        }
    }
    return blocks;
}

// ISO/IEC 18004, Constructing the final message codeword sequence: data
// codeword j of block i was placed at j * B + i, except that the last
// codeword of each longer block follows after all shorter blocks have ended.
void TBlockMap::makeDataBlock(int /*version*/, int errorCorrectLevel)
{
    if (errorCorrectLevel < 0 || errorCorrectLevel > 3 || FR[errorCorrectLevel].DataCodewords() != FDataCount)
        throw std::invalid_argument("TBlockMap: level index does not match the codewords read");
    const TRS_BLOCK& g = FR[errorCorrectLevel];
    const int numBlocks = g.Blocks();
    FBlockData.clear();
    FBlockData.reserve(FDataCount);
    for (int i = 0; i < numBlocks; ++i) {
        const bool longer = i >= g.b1;
        const int k = longer ? g.k2 : g.k1;
        for (int j = 0; j < k; ++j) {
            const int at = (longer && j == g.k2 - 1) ? j * numBlocks + i - g.b1 : j * numBlocks + i;
            FBlockData.push_back(FCodes[at]);
        }
    }
}

int TBlockMap::correctErrors()
{
    const TRS_BLOCK& g = FR[FLevel];
    const int numBlocks = g.Blocks();
    const int ec = g.c1 - g.k1;
    if (static_cast<int>(FBlockData.size()) != FDataCount || FBits < 8 * (FDataCount + numBlocks * ec))
        return -1;  // not de-interleaved yet, or the grid held fewer codewords
    const int maxErrors = CorrectableErrors(FVersion, FLevel);
    int corrected = 0;
    std::vector<std::uint8_t> block;
    std::size_t at = 0;  // first data codeword of block i in FBlockData
    for (int i = 0; i < numBlocks; ++i) {
        const int k = i < g.b1 ? g.k1 : g.k2;
        // ISO/IEC 18004, Constructing the final message codeword sequence:
        // every block has the same number of error-correction codewords, so
        // codeword j of block i follows the data at j * B + i.
        block.assign(FBlockData.begin() + at, FBlockData.begin() + at + k);
        for (int j = 0; j < ec; ++j)
            block.push_back(FCodes[FDataCount + j * numBlocks + i]);
        const int fixed = qr::CorrectBlock(block, ec, maxErrors);
        if (fixed < 0)
            return -1;
        corrected += fixed;
        std::copy(block.begin(), block.begin() + k, FBlockData.begin() + at);
        at += k;
    }
    return corrected;
}

std::string TBlockMap::silialize(int /*version*/, int /*errorCorrectLevel*/) const
{
    std::string bits(FBlockData.size() * 8, '0');
    char* out = bits.data();
    for (const std::uint8_t code : FBlockData)
        for (unsigned m = 0x80; m != 0; m >>= 1)
            *out++ = (code & m) ? '1' : '0';
    return bits;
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

// --- TQRDeCode: segments ---------------------------------------------------

TQRDeCode::TMode TQRDeCode::modeOf(std::string_view mode)
{
    if (mode == "0001")
        return TMode::Numeric;
    if (mode == "0010")
        return TMode::Alphanumeric;
    if (mode == "0100")
        return TMode::Byte;
    if (mode == "1000")
        return TMode::Kanji;
    return TMode::Unknown;
}

// ISO/IEC 18004, Table 3 (number of bits in character count indicator).
int TQRDeCode::getStrNum(std::string_view mode)
{
    const std::array<std::int32_t, 4> widths = qr::CountIndicatorBits(FVersion);
    switch (modeOf(mode)) {
    case TMode::Numeric: return widths[0];
    case TMode::Alphanumeric: return widths[1];
    case TMode::Byte: return widths[2];
    case TMode::Kanji: return widths[3];
    case TMode::Unknown: break;
    }
    FInternalError += QStringLiteral(" bad String Count:") + QString::fromLatin1(mode.data(), mode.size());
    return -1;
}

QString TQRDeCode::getString(std::string_view sirial)
{
    QString out;
    parseSegments(sirial, TMode::Unknown, out);
    return out;
}

QString TQRDeCode::getNumber(std::string_view sirial)
{
    QString out;
    parseSegments(sirial, TMode::Numeric, out);
    return out;
}

QString TQRDeCode::getAlphabet(std::string_view sirial)
{
    QString out;
    parseSegments(sirial, TMode::Alphanumeric, out);
    return out;
}

QString TQRDeCode::get8bitBite(std::string_view sirial)
{
    QString out;
    parseSegments(sirial, TMode::Byte, out);
    return out;
}

QString TQRDeCode::getKanji(std::string_view sirial)
{
    QString out;
    parseSegments(sirial, TMode::Kanji, out);
    return out;
}

// One segment after another until the terminator (up to four zero bits, or
// the end of the data); a loop rather than one call per segment, so that a
// symbol full of empty segments cannot exhaust the stack.
void TQRDeCode::parseSegments(std::string_view sirial, TMode first, QString& out)
{
    TMode mode = first;
    for (;;) {
        if (mode == TMode::Unknown)
            mode = modeOf(sirial.substr(0, 4));
        if (mode != TMode::Byte)
            FOnlyBytes = false;
        qsizetype used = DataRanOut;
        switch (mode) {
        case TMode::Numeric: used = readNumber(sirial, out); break;
        case TMode::Alphanumeric: used = readAlphabet(sirial, out); break;
        case TMode::Byte: used = read8bitBite(sirial, out); break;
        case TMode::Kanji: used = readKanji(sirial, out); break;
        case TMode::Unknown: {
            const std::string_view bits = sirial.substr(0, 4);
            FInternalError += QStringLiteral(" unknown mode:") + QString::fromLatin1(bits.data(), bits.size());
            return;
        }
        }
        if (used == BadValue)
            return;
        if (used == DataRanOut) {
            // The segment needs more bits than the data holds.
            FInternalError += QStringLiteral(" unknown mode:");
            return;
        }
        sirial.remove_prefix(static_cast<std::size_t>(used));
        if (sirial.substr(0, 4).find_first_not_of('0') == std::string_view::npos)
            return;
        mode = TMode::Unknown;
    }
}

int TQRDeCode::readCount(std::string_view sirial, std::string_view mode, qsizetype& pos)
{
    const int w = getStrNum(mode);
    if (w < 0 || static_cast<qsizetype>(sirial.size()) < 4 + w)
        return -1;
    pos = 4 + w;
    return BinToInt(sirial.substr(4, w));
}

qsizetype TQRDeCode::readNumber(std::string_view sirial, QString& out)
{
    qsizetype pos = 0;
    const int count = readCount(sirial, "0001", pos);
    if (count < 0)
        return DataRanOut;
    // Three digits in 10 bits; a last one or two in 4 or 7 bits.
    static constexpr int Bits[] = {0, 4, 7};
    static constexpr int Limit[] = {0, 10, 100};
    const qsizetype need = static_cast<qsizetype>(count / 3) * 10 + Bits[count % 3];
    if (static_cast<qsizetype>(sirial.size()) - pos < need)
        return DataRanOut;
    out.reserve(out.size() + count);
    for (int left = count; left > 0; left -= 3) {
        const int digits = left >= 3 ? 3 : left;
        const int width = digits == 3 ? 10 : Bits[digits];
        const std::string_view group = sirial.substr(pos, width);
        const int v = BinToInt(group);
        // A 10-bit group above 999 (7-bit above 99, 4-bit above 9) is no
        // digit group: a misread, not data.
        if (v >= (digits == 3 ? 1000 : Limit[digits])) {
            FInternalError += QStringLiteral(" bad Numeric:") + QString::fromLatin1(group.data(), group.size());
            return BadValue;
        }
        int div = digits == 3 ? 100 : digits == 2 ? 10 : 1;
        for (; div > 0; div /= 10)
            out += QChar(u'0' + (v / div) % 10);
        pos += width;
    }
    return pos;
}

qsizetype TQRDeCode::readAlphabet(std::string_view sirial, QString& out)
{
    qsizetype pos = 0;
    const int count = readCount(sirial, "0010", pos);
    if (count < 0)
        return DataRanOut;
    const qsizetype need = static_cast<qsizetype>(count / 2) * 11 + (count % 2) * 6;
    if (static_cast<qsizetype>(sirial.size()) - pos < need)
        return DataRanOut;
    out.reserve(out.size() + count);
    // Pairs in 11 bits as 45 * first + second; a last single one in 6 bits.
    for (int left = count; left > 0; left -= 2) {
        const bool pair = left >= 2;
        const std::string_view group = sirial.substr(pos, pair ? 11 : 6);
        const int v = BinToInt(group);
        if (v >= (pair ? AlnumCount * AlnumCount : AlnumCount)) {
            FInternalError += QStringLiteral(" bad Alphanumeric:") + QString::fromLatin1(group.data(), group.size());
            return BadValue;
        }
        if (pair)
            out += QChar(AlnumTable[v / AlnumCount]);
        out += QChar(AlnumTable[v % AlnumCount]);
        pos += group.size();
    }
    return pos;
}

qsizetype TQRDeCode::read8bitBite(std::string_view sirial, QString& out)
{
    qsizetype pos = 0;
    const int count = readCount(sirial, "0100", pos);
    if (count < 0)
        return DataRanOut;
    if (static_cast<qsizetype>(sirial.size()) - pos < static_cast<qsizetype>(count) * 8)
        return DataRanOut;
    // Each byte as "$" and two upper-case hexadecimal digits.
    out.reserve(out.size() + 3 * static_cast<qsizetype>(count));
    for (int k = 0; k < count; ++k, pos += 8) {
        const int v = BinToInt(sirial.substr(pos, 8));
        FBytes.push_back(static_cast<std::uint8_t>(v));
        out += QChar(u'$');
        out += QChar(HexDigits[v >> 4]);
        out += QChar(HexDigits[v & 0xF]);
    }
    return pos;
}

qsizetype TQRDeCode::readKanji(std::string_view sirial, QString& out)
{
    qsizetype pos = 0;
    const int count = readCount(sirial, "1000", pos);
    if (count < 0)
        return DataRanOut;
    if (static_cast<qsizetype>(sirial.size()) - pos < static_cast<qsizetype>(count) * 13)
        return DataRanOut;
    if (count == 0)
        return pos;
    QStringDecoder sjis("Shift_JIS");
    if (!sjis.isValid()) {
        FInternalError += QStringLiteral(" no Shift_JIS decoder");
        return BadValue;
    }
    for (int k = 0; k < count; ++k, pos += 13) {
        // ISO/IEC 18004, Kanji mode: the 13-bit value is (lead - base) * 0xC0
        // + (trail - 0x40), base 0x81 below 0xA0 and 0xC1 from 0xE0 on.
        const int v = BinToInt(sirial.substr(pos, 13));
        const int a = (v / 0xC0) * 0x100 + v % 0xC0;
        const int code = a + 0x8140 <= 0x9FFC ? a + 0x8140 : a + 0xC140;
        const char bytes[2] = {static_cast<char>(code >> 8), static_cast<char>(code & 0xFF)};
        sjis.resetState();
        const QString ch = sjis.decode(QByteArrayView(bytes, 2));
        // A code that is no character of the code page comes back as a
        // replacement or substitution character; it can only be a misread.
        if (ch.size() != 1 || ch[0] == QChar(0xFFFD) || ch[0] == QChar(0x1A)) {
            FInternalError += QStringLiteral(" bad Kanji:$") + QString::number(code, 16).toUpper();
            return BadValue;
        }
        out += ch;
    }
    return pos;
}
