// The decoder's steps one by one: binarizing, measuring, the format check,
// the function pattern map, the block map and the segment parse.

#include <gtest/gtest.h>

#include <array>
#include <functional>
#include <numeric>
#include <random>
#include <vector>
#include <set>

#include <QtGui/QImage>

#include "qr/decode/uQRDeCode.h"
#include "tests/qr_decode/qr_oracle.h"

namespace {

QImage Blank(int w, int h, QRgb colour = 0xFFFFFFFF)
{
    QImage img(w, h, QImage::Format_ARGB32);
    img.fill(colour);
    return img;
}

void Paint(QImage& img, int x, int y, int w, int h, QRgb colour = 0xFF000000)
{
    for (int yy = y; yy < y + h; ++yy)
        for (int xx = x; xx < x + w; ++xx)
            img.setPixel(xx, yy, colour);
}

TBitmapData Map(QImage& img)
{
    return {reinterpret_cast<std::uint32_t*>(img.bits()), img.width(), img.height(),
            static_cast<int>(img.bytesPerLine())};
}

// A qrencode symbol as ARGB32 with its geometry, for tampering with modules.
struct TSymbol {
    QImage img;
    int n = 0, scale = 0, margin = 0;

    void Flip(int row, int col)
    {
        const QRgb now = img.pixel(margin + col * scale, margin + row * scale);
        Paint(img, margin + col * scale, margin + row * scale, scale, scale,
              now == 0xFF000000 ? 0xFFFFFFFF : 0xFF000000);
    }
};

TSymbol Symbol(int version, int scale, int margin, const QByteArray& text, const char* level = "L")
{
    TSymbol s;
    s.img = QrEncode({QStringLiteral("-v"), QString::number(version), QStringLiteral("-s"), QString::number(scale),
                      QStringLiteral("-m"), QString::number(margin), QStringLiteral("-l"), QString::fromLatin1(level),
                      QStringLiteral("--strict-version")},
                     text)
                .convertToFormat(QImage::Format_ARGB32);
    s.n = 4 * version + 17;
    s.scale = scale;
    s.margin = margin * scale;
    return s;
}

}  // namespace

TEST(QRDeCodeBinarize, WhiteOnlyAboveThreeTimesThresholdAlphaIgnored)
{
    struct Case {
        QRgb in;
        QRgb out;
    };
    static constexpr std::array<Case, 6> Cases{{
        {0xFF7F7F7F, 0xFF000000},  // 381 = 3 * 127: black
        {0xFF7F7F80, 0xFFFFFFFF},  // 382: white
        {0x007F7F80, 0xFFFFFFFF},  // transparent, 382: white
        {0x807F7F7F, 0xFF000000},  // half transparent, 381: black
        {0xFFFF0000, 0xFF000000},  // pure red, 255
        {0x00FFFFFF, 0xFFFFFFFF},
    }};
    QImage img = Blank(static_cast<int>(Cases.size()), 1);
    for (int x = 0; x < img.width(); ++x)
        img.setPixel(x, 0, Cases[x].in);
    TBitmapData map = Map(img);
    TQRDeCode::binarize(map, 127);
    for (int x = 0; x < img.width(); ++x) {
        SCOPED_TRACE(x);
        EXPECT_EQ(img.pixel(x, 0), Cases[x].out);
    }
}

TEST(QRDeCodeReadData, ModuleSizeAndVersionTruncateTowardZero)
{
    // A first dark run of `run` pixels at (10, 5) and the row's last dark
    // pixel `span` pixels from its start.
    struct Case {
        int run, span;
        int modulesize, version;
    };
    static constexpr std::array<Case, 8> Cases{{
        {14, 186, 2, 19},  // the game's screenshot
        {15, 42, 2, 1},
        {20, 42, 2, 1},
        {21, 63, 3, 1},
        {7, 177, 1, 40},
        {14, 187, 2, 19},  // 93.5 modules
        {14, 185, 2, 18},  // 92.5 modules: 18.875
        {28, 4 * 25, 4, 2},
    }};
    for (const Case& c : Cases) {
        SCOPED_TRACE(testing::Message() << "run " << c.run << " span " << c.span);
        QImage img = Blank(400, 12);
        Paint(img, 10, 5, c.run, 1);
        Paint(img, 10 + c.span - 1, 5, 1, 1);
        Paint(img, 10, 6, 300, 6);  // later rows do not count
        TBitmapData map = Map(img);
        TQRDeCode dec;
        dec.readData(map);
        EXPECT_EQ(dec.modulesize(), c.modulesize);
        EXPECT_EQ(dec.version(), c.version);
    }
}

// Pictures the decoder's assumptions do not hold for end as failed decodes
// with a reason, never as a crash or a read outside the picture.
TEST(QRDeCodeReadData, PicturesWithoutAMeasurableSymbolFail)
{
    const TSymbol good = Symbol(2, 2, 2, "ZEMBRIK");
    struct Case {
        const char* name;
        std::function<QImage()> make;
        const char* error;  // nullptr: any failure
    };
    const std::array<Case, 13> cases{{
        {"null picture", [] { return QImage(); }, "No Symbol Error!"},
        {"1 x 1 white", [] { return Blank(1, 1); }, "No Symbol Error!"},
        {"1 x 1 black", [] { return Blank(1, 1, 0xFF000000); }, "No Symbol Error!"},
        {"all white", [] { return Blank(60, 40); }, "No Symbol Error!"},
        {"all black", [] { return Blank(60, 40, 0xFF000000); }, "No Symbol Error!"},
        {"stray dark pixel above the symbol",
         [&] {
             QImage i = good.img.copy();
             Paint(i, 20, 1, 1, 1);
             return i;
         },
         "Module Size Error!"},
        {"dark run up to the row's end",
         [] {
             QImage i = Blank(40, 40);
             Paint(i, 30, 3, 10, 1);
             return i;
         },
         "Module Size Error!"},
        {"run too short for a finder", [] {
             QImage i = Blank(40, 40);
             Paint(i, 5, 5, 6, 1);
             return i;
         },
         "Module Size Error!"},
        {"row too short for version 1",
         [] {
             QImage i = Blank(400, 400);
             Paint(i, 5, 5, 14, 1);
             return i;
         },
         "Version Error!"},
        {"row too long for version 40",
         [] {
             QImage i = Blank(400, 400);
             Paint(i, 5, 5, 7, 1);
             Paint(i, 390, 5, 1, 1);
             return i;
         },
         "Version Error!"},
        // The width is measured from what is left, so a cut at the right
        // gives a smaller symbol whose format or data do not read.
        {"cut off at the right", [&] { return good.img.copy(0, 0, good.img.width() - 8, good.img.height()); },
         nullptr},
        {"cut off at the bottom", [&] { return good.img.copy(0, 0, good.img.width(), good.img.height() - 8); },
         "Symbol Outside Picture Error!"},
        {"only the top row", [&] { return good.img.copy(0, 0, good.img.width(), 5); },
         "Symbol Outside Picture Error!"},
    }};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QImage img = c.make();
        TQRDeCode dec;
        const QString text = dec.getContsnts(img);
        if (c.error) {
            EXPECT_EQ(text, QString());
            EXPECT_EQ(dec.InternalError(), QString::fromLatin1(c.error));
        } else {
            EXPECT_FALSE(dec.InternalError().isEmpty());
        }
    }
}

namespace {

// Format copy A: row 8 then column 8, bit 14 first; copy B: column 8 from
// the bottom, then row 8 to the right.
std::array<std::pair<int, int>, 15> FormatCopyA()
{
    return {{{8, 0}, {8, 1}, {8, 2}, {8, 3}, {8, 4}, {8, 5}, {8, 7}, {8, 8},
             {7, 8}, {5, 8}, {4, 8}, {3, 8}, {2, 8}, {1, 8}, {0, 8}}};
}
std::array<std::pair<int, int>, 15> FormatCopyB(int n)
{
    std::array<std::pair<int, int>, 15> b{};
    for (int k = 0; k < 7; ++k)
        b[k] = {n - 1 - k, 8};
    for (int k = 0; k < 8; ++k)
        b[7 + k] = {8, n - 8 + k};
    return b;
}

}  // namespace

// Format and version information are taken as the nearest valid word when
// a copy is within 3 bits of one, and refused beyond that.
TEST(QRDeCodeReadData, FormatAndVersionInformationAreCheckedAgainstTheirCodes)
{
    struct Case {
        const char* name;
        int version;
        std::vector<int> formatA, formatB;      // bits (positions 0..14) flipped in each copy
        std::vector<int> versionA, versionB;    // version bits flipped in each block
        const char* error;                      // nullptr: reads
    };
    const std::array<Case, 10> cases{{
        {"clean", 3, {}, {}, {}, {}, nullptr},
        {"one bit of copy B", 3, {}, {14}, {}, {}, nullptr},
        {"the same bit of both copies", 3, {14}, {14}, {}, {}, nullptr},
        {"3 bits of A, 5 of B", 3, {0, 6, 11}, {1, 2, 3, 4, 5}, {}, {}, nullptr},
        {"7 bits of copy A, B intact", 3, {0, 2, 4, 6, 8, 10, 12}, {}, {}, {}, nullptr},
        {"copy A inverted, itself another valid word: a tie", 3, {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14}, {}, {}, {},
         "Format Info Error!"},
        {"4 bits of each copy", 3, {0, 3, 7, 12}, {1, 5, 9, 13}, {}, {}, "Format Info Error!"},
        {"3 version bits of each block", 7, {}, {}, {0, 8, 17}, {2, 3, 11}, nullptr},
        {"version block A destroyed", 7, {}, {}, {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 17}, {},
         nullptr},
        {"4 version bits of each block", 7, {}, {}, {0, 5, 9, 13}, {1, 6, 10, 17}, "Version Error!"},
    }};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TSymbol t = Symbol(c.version, 2, 1, "FORMAT");
        ASSERT_FALSE(t.img.isNull());
        for (const int k : c.formatA)
            t.Flip(FormatCopyA()[k].first, FormatCopyA()[k].second);
        for (const int k : c.formatB)
            t.Flip(FormatCopyB(t.n)[k].first, FormatCopyB(t.n)[k].second);
        for (const int i : c.versionA)
            t.Flip(i / 3, t.n - 11 + i % 3);
        for (const int i : c.versionB)
            t.Flip(t.n - 11 + i % 3, i / 3);
        TQRDeCode dec;
        const QString text = dec.getContsnts(t.img);
        if (c.error) {
            EXPECT_EQ(text, QString());
            EXPECT_EQ(dec.InternalError(), QString::fromLatin1(c.error));
        } else {
            EXPECT_EQ(text, QStringLiteral("FORMAT")) << dec.InternalError().toStdString();
            EXPECT_EQ(dec.errorCorrectLevel(), "01");  // qrencode's default L
            EXPECT_EQ(dec.correctedCodewords(), 0);
        }
    }
}

namespace {

// The modules of the data region in placement order (ISO/IEC 18004, Symbol
// character placement); codeword t is made of modules 8t to 8t + 7.
std::vector<std::pair<int, int>> PlacementOrder(const TFunctionPattern& fp)
{
    std::vector<std::pair<int, int>> order;
    const int n = fp.Size();
    bool up = true;
    for (int col = n - 1; col > 0; col -= 2) {
        if (col == 6)
            --col;
        for (int k = 0; k < n; ++k) {
            const int r = up ? n - 1 - k : k;
            for (const int c : {col, col - 1})
                if (!fp(r, c))
                    order.push_back({r, c});
        }
        up = !up;
    }
    return order;
}

// Index in the symbol's codeword sequence of codeword j (data first, then
// error correction) of block i.
int SequenceIndex(const TRS_BLOCK& g, int i, int j)
{
    const int numBlocks = g.Blocks();
    const int k = i < g.b1 ? g.k1 : g.k2;
    if (j >= k)
        return g.DataCodewords() + (j - k) * numBlocks + i;
    return j < g.k1 ? j * numBlocks + i : g.k1 * numBlocks + i - g.b1;
}

}  // namespace

// Misread codewords in every block of a symbol of five blocks (version 7-H:
// four of 13 data codewords, one of 14, 26 error-correction codewords each):
// up to 13 a block are corrected and counted, 14 in one block refuse the read.
TEST(QRDeCodeErrorCorrection, CodewordsUpToEachBlocksCapacity)
{
    const QByteArray text = "ERROR CORRECTION KEEPS THE READ RIGHT OR REFUSES IT";
    TSymbol clean = Symbol(7, 2, 1, text, "H");
    ASSERT_FALSE(clean.img.isNull());
    TQRDeCode probe;
    QImage copy = clean.img.copy();
    ASSERT_EQ(probe.getContsnts(copy), QString::fromLatin1(text));
    const std::vector<std::pair<int, int>> order = PlacementOrder(probe.functionPattern());
    const TRS_BLOCK g = RSBlockRow(7)[3];
    ASSERT_EQ(g.Blocks(), 5);

    struct Case {
        const char* name;
        std::array<int, 5> errors;  // misread codewords per block
        bool reads;
    };
    static constexpr std::array<Case, 5> Cases{{
        {"none", {0, 0, 0, 0, 0}, true},
        {"one", {0, 0, 1, 0, 0}, true},
        {"capacity in every block", {13, 13, 13, 13, 13}, true},
        {"mixed", {2, 7, 0, 13, 5}, true},
        {"one too many in the longer block", {0, 0, 0, 0, 14}, false},
    }};
    std::mt19937 rng(3);
    for (const Case& c : Cases) {
        SCOPED_TRACE(c.name);
        TSymbol t = clean;
        t.img = clean.img.copy();
        int total = 0;
        for (int i = 0; i < 5; ++i) {
            const int length = g.c1 + (i < g.b1 ? 0 : 1);
            std::vector<int> js(length);
            std::iota(js.begin(), js.end(), 0);
            std::shuffle(js.begin(), js.end(), rng);
            for (int e = 0; e < c.errors[i]; ++e) {
                // One to eight modules of the codeword read wrong.
                const int t0 = 8 * SequenceIndex(g, i, js[e]);
                const int bits = 1 + static_cast<int>(rng() % 255);
                for (int b = 0; b < 8; ++b)
                    if (bits & (1 << b))
                        t.Flip(order[t0 + b].first, order[t0 + b].second);
            }
            total += c.errors[i];
        }
        TQRDeCode dec;
        const QString got = dec.getContsnts(t.img);
        if (c.reads) {
            EXPECT_EQ(got, QString::fromLatin1(text));
            EXPECT_TRUE(dec.InternalError().isEmpty());
            EXPECT_EQ(dec.correctedCodewords(), total);
        } else {
            EXPECT_EQ(got, QString());
            EXPECT_EQ(dec.InternalError(), QStringLiteral("Error Correction Error!"));
        }
    }
}

// Modules are judged by the mean of their pixels, so a few pixels on the
// wrong side of the threshold do not flip a module; and a picture whose
// light modules fall below the fixed threshold reads with one taken from
// the symbol's own levels.
TEST(QRDeCodeErrorCorrection, ModuleMeansAndTheSymbolsOwnThreshold)
{
    const QByteArray text = "THRESHOLD";
    const TSymbol clean = Symbol(5, 2, 1, text, "M");
    ASSERT_FALSE(clean.img.isNull());
    struct Case {
        const char* name;
        std::function<void(QImage&)> spoil;
        bool fixedThreshold;  // read at the fixed threshold
    };
    const int top = clean.margin + 1;  // below the finders' top pixel row
    const std::array<Case, 4> cases{{
        {"clean", [](QImage&) {}, true},
        {"the old centre sample of every module flipped",
         [&](QImage& img) {
             for (int y = clean.margin; y < img.height() - clean.margin; y += clean.scale)
                 for (int x = clean.margin; x < img.width() - clean.margin; x += clean.scale)
                     img.setPixel(x + 1, y + 1, img.pixel(x + 1, y + 1) == 0xFF000000 ? 0xFFFFFFFF : 0xFF000000);
         },
         true},
        {"a shadow over the lower half",
         [&](QImage& img) {
             for (int y = img.height() / 2; y < img.height(); ++y)
                 for (int x = 0; x < img.width(); ++x)
                     if (img.pixel(x, y) == 0xFFFFFFFF)
                         img.setPixel(x, y, 0xFF787878);  // R + G + B = 360
         },
         false},
        {"a shadow over all but the top edge",
         [&](QImage& img) {
             for (int y = top; y < img.height(); ++y)
                 for (int x = 0; x < img.width(); ++x)
                     if (img.pixel(x, y) == 0xFFFFFFFF)
                         img.setPixel(x, y, 0xFF787878);
         },
         false},
    }};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QImage img = clean.img.copy();
        c.spoil(img);
        TQRDeCode dec;
        EXPECT_EQ(dec.getContsnts(img), QString::fromLatin1(text));
        EXPECT_TRUE(dec.InternalError().isEmpty());
        EXPECT_EQ(dec.threshold() == TQRDeCode::FixedThreshold, c.fixedThreshold) << dec.threshold();
    }
}

TEST(QRDeCodeFunctionPattern, Version1MatchesTheStandardsLayout)
{
    // F function module, . data module.
    static constexpr std::array<const char*, 21> Expected{{
        "FFFFFFFFF....FFFFFFFF", "FFFFFFFFF....FFFFFFFF", "FFFFFFFFF....FFFFFFFF",
        "FFFFFFFFF....FFFFFFFF", "FFFFFFFFF....FFFFFFFF", "FFFFFFFFF....FFFFFFFF",
        "FFFFFFFFFFFFFFFFFFFFF", "FFFFFFFFF....FFFFFFFF", "FFFFFFFFF....FFFFFFFF",
        "......F..............", "......F..............", "......F..............",
        "......F..............", "FFFFFFFFF............", "FFFFFFFFF............",
        "FFFFFFFFF............", "FFFFFFFFF............", "FFFFFFFFF............",
        "FFFFFFFFF............", "FFFFFFFFF............", "FFFFFFFFF............",
    }};
    TQRDeCode dec;
    dec.SetVersion(1);
    dec.makeFunctionPattern();
    const TFunctionPattern& fp = dec.functionPattern();
    ASSERT_EQ(fp.Size(), 21);
    for (int r = 0; r < 21; ++r) {
        SCOPED_TRACE(r);
        std::string row;
        for (int c = 0; c < 21; ++c)
            row += fp(r, c) ? 'F' : '.';
        EXPECT_EQ(row, Expected[r]);
    }
}

TEST(QRDeCodeFunctionPattern, Version7AlignmentOnTheTimingRowIsKept)
{
    TQRDeCode dec;
    dec.SetVersion(7);
    dec.makeFunctionPattern();
    const TFunctionPattern& fp = dec.functionPattern();
    // (6, 22) crosses the horizontal timing pattern and is marked: its
    // corners lie off the timing row.
    EXPECT_TRUE(fp(4, 20));
    EXPECT_TRUE(fp(8, 24));
    EXPECT_TRUE(fp(20, 4));
    // The centres (6, 38) and (38, 6) lie in finder corners and are skipped;
    // their squares would have reached these data modules.
    EXPECT_FALSE(fp(8, 36));
    EXPECT_FALSE(fp(36, 8));
    // Version information blocks.
    EXPECT_TRUE(fp(0, 45 - 11));
    EXPECT_TRUE(fp(45 - 11, 5));
    EXPECT_FALSE(fp(0, 45 - 12));
}

// For every version: the map is symmetric, and the modules it leaves free
// carry exactly the version's codewords (the same for every level) plus 0,
// 3, 4 or 7 remainder bits.
TEST(QRDeCodeFunctionPattern, FreeModulesHoldTheTablesCodewords)
{
    for (int v = 1; v <= 40; ++v) {
        SCOPED_TRACE(v);
        TQRDeCode dec;
        dec.SetVersion(v);
        dec.makeFunctionPattern();
        const TFunctionPattern& fp = dec.functionPattern();
        const int n = 4 * v + 17;
        int free = 0;
        bool symmetric = true;
        for (int r = 0; r < n; ++r)
            for (int c = 0; c < n; ++c) {
                free += fp(r, c) ? 0 : 1;
                symmetric = symmetric && fp(r, c) == fp(c, r);
            }
        EXPECT_TRUE(symmetric);
        const int total = free / 8;
        EXPECT_TRUE(std::set<int>({0, 3, 4, 7}).count(free % 8)) << free % 8;
        for (int l = 0; l < 4; ++l) {
            const TRS_BLOCK g = RSBlockRow(v)[l];
            EXPECT_EQ(g.DataCodewords() + g.ECCodewords(), total) << "level " << l;
            EXPECT_TRUE(g.b2 == 0 || (g.c2 == g.c1 + 1 && g.k2 == g.k1 + 1)) << "level " << l;
        }
    }
}

TEST(QRDeCodeUnmusk, UnknownPatternAppendsItsTextAndGivesLight)
{
    TQRDeCode dec;
    dec.SetVersion(1);
    dec.SetPixel(TModuleMap(21));
    dec.SetMaskpattern("1x0");
    EXPECT_FALSE(dec.unmusk(0, 0));
    EXPECT_EQ(dec.InternalError(), QStringLiteral(" bad maskPattern:1x0"));
}

TEST(QRDeCodeUnmusk, PatternsMatchTheStandardsPictures)
{
    // The top-left 6 x 6 modules of an all-light grid under each mask; # is
    // inverted (ISO/IEC 18004, Figure 23).
    static constexpr std::array<std::array<const char*, 6>, 8> Pictures{{
        {"#.#.#.", ".#.#.#", "#.#.#.", ".#.#.#", "#.#.#.", ".#.#.#"},
        {"######", "......", "######", "......", "######", "......"},
        {"#..#..", "#..#..", "#..#..", "#..#..", "#..#..", "#..#.."},
        {"#..#..", "..#..#", ".#..#.", "#..#..", "..#..#", ".#..#."},
        {"###...", "###...", "...###", "...###", "###...", "###..."},
        {"######", "#.....", "#..#..", "#.#.#.", "#..#..", "#....."},
        {"######", "###...", "##.##.", "#.#.#.", "#.##.#", "#...##"},
        {"#.#.#.", "...###", "#...##", ".#.#.#", "###...", ".###.."},
    }};
    for (int m = 0; m < 8; ++m) {
        SCOPED_TRACE(m);
        TQRDeCode dec;
        dec.SetVersion(1);
        dec.SetPixel(TModuleMap(21));
        dec.SetMaskpattern(std::string{char('0' + (m >> 2)), char('0' + ((m >> 1) & 1)), char('0' + (m & 1))});
        for (int i = 0; i < 6; ++i) {
            std::string row;
            for (int j = 0; j < 6; ++j)
                row += dec.unmusk(i, j) ? '#' : '.';
            EXPECT_EQ(row, Pictures[m][i]) << "row " << i;
        }
        EXPECT_TRUE(dec.InternalError().isEmpty());
    }
}

namespace {

std::string Bits(int value, int width)
{
    std::string s;
    for (int b = width - 1; b >= 0; --b)
        s += (value >> b) & 1 ? '1' : '0';
    return s;
}

// Pushes the standard's interleaved sequence of the given data codewords
// (block after block) and error-correction codewords, then the remainder.
void PushInterleaved(TBlockMap& map, const std::vector<std::vector<int>>& blocks, int ecPerBlock, int remainder,
                     bool ecBit)
{
    std::size_t longest = 0;
    for (const auto& b : blocks)
        longest = std::max(longest, b.size());
    for (std::size_t j = 0; j < longest; ++j)
        for (const auto& b : blocks)
            if (j < b.size())
                for (const char c : Bits(b[j], 8))
                    map.Push(c == '1');
    for (std::size_t k = 0; k < blocks.size() * ecPerBlock * 8 + remainder; ++k)
        map.Push(ecBit);
}

}  // namespace

// The standard's interleaving, undone for every version and level: each
// block gets back its own codewords, and the data text holds only them.
TEST(QRDeCodeBlockMap, DeinterleavesEveryVersionAndLevel)
{
    for (int v = 1; v <= 40; ++v) {
        for (int l = 0; l < 4; ++l) {
            SCOPED_TRACE(testing::Message() << "version " << v << " level " << l);
            const TRS_BLOCK g = RSBlockRow(v)[l];
            std::vector<std::vector<int>> blocks;
            std::string expected;
            for (int i = 0; i < g.Blocks(); ++i) {
                blocks.emplace_back();
                for (int j = 0; j < (i < g.b1 ? g.k1 : g.k2); ++j) {
                    blocks.back().push_back((i * 37 + j * 11 + 5) & 0xFF);
                    expected += Bits(blocks.back().back(), 8);
                }
            }
            TBlockMap map(v, l);
            PushInterleaved(map, blocks, g.c1 - g.k1, 7, true);
            map.makeDataBlock(v, l);
            EXPECT_EQ(map.silialize(v, l), expected);
            EXPECT_EQ(static_cast<int>(map.blockCount().size()), g.Blocks());
            ASSERT_EQ(static_cast<int>(map.rsBlock().size()), g.ECCodewords() + 1);
            EXPECT_EQ(map.rsBlock().back(), "1111111");
        }
    }
}

TEST(QRDeCodeBlockMap, WorkedPositions)
{
    // Codeword t of the data sequence holds t's low byte.
    auto fill = [](int v, int l) {
        auto map = std::make_unique<TBlockMap>(v, l);
        const TRS_BLOCK g = RSBlockRow(v)[l];
        for (int t = 0; t < g.DataCodewords() + g.ECCodewords(); ++t)
            for (const char c : Bits(t & 0xFF, 8))
                map->Push(c == '1');
        map->makeDataBlock(v, l);
        return map;
    };
    {
        // Version 1: one block, the codewords as read.
        const auto map = fill(1, 1);
        ASSERT_EQ(map->dataBlock().size(), 1u);
        EXPECT_EQ(map->dataBlock()[0], map->dataCode());
        EXPECT_EQ(map->dataCode()[15], Bits(15, 8));
        EXPECT_EQ(map->rsBlock()[0], Bits(16, 8));
    }
    {
        // Version 5-Q: blocks of 15, 15, 16, 16; the 16th codewords of
        // blocks 2 and 3 are the 61st and 62nd read.
        const auto map = fill(5, 2);
        EXPECT_EQ(map->blockCount(), (std::vector<int>{15, 15, 16, 16}));
        EXPECT_EQ(map->dataBlock()[2][15], Bits(60, 8));
        EXPECT_EQ(map->dataBlock()[3][15], Bits(61, 8));
        EXPECT_EQ(map->dataBlock()[1][14], Bits(14 * 4 + 1, 8));
    }
    {
        // Version 19-M: 3 blocks of 44 and 11 of 45; 627 data codewords.
        const auto map = fill(19, 1);
        ASSERT_EQ(map->dataCode().size(), 627u);
        EXPECT_EQ(map->blockCount().front(), 44);
        EXPECT_EQ(map->blockCount().back(), 45);
        EXPECT_EQ(map->dataBlock()[13][44], Bits(626 & 0xFF, 8));
        EXPECT_EQ(map->rsBlock().size(), 364u);
    }
}

TEST(QRDeCodeBlockMap, RefusesVersionsAndLevelsOutsideTheTable)
{
    EXPECT_THROW(TBlockMap(0, 0), std::invalid_argument);
    EXPECT_THROW(TBlockMap(41, 0), std::invalid_argument);
    EXPECT_THROW(TBlockMap(1, 4), std::invalid_argument);
    TBlockMap map(5, 2);
    EXPECT_THROW(map.makeDataBlock(5, 0), std::invalid_argument);  // 108 data codewords, not 62
}

TEST(QRDeCodeSegments, BinToInt)
{
    EXPECT_EQ(BinToInt(""), 0);
    EXPECT_EQ(BinToInt("1"), 1);
    EXPECT_EQ(BinToInt("0101"), 5);
    EXPECT_EQ(BinToInt("1x1"), 5);
    EXPECT_EQ(BinToInt("1111111111111111"), 65535);
}

TEST(QRDeCodeSegments, CountFieldWidthsByVersion)
{
    struct Case {
        int version;
        std::array<int, 4> widths;  // numeric, alphanumeric, byte, kanji
    };
    static constexpr std::array<Case, 6> Cases{{
        {1, {10, 9, 8, 8}},
        {9, {10, 9, 8, 8}},
        {10, {12, 11, 16, 10}},
        {26, {12, 11, 16, 10}},
        {27, {14, 13, 16, 12}},
        {40, {14, 13, 16, 12}},
    }};
    for (const Case& c : Cases) {
        SCOPED_TRACE(c.version);
        TQRDeCode dec;
        dec.SetVersion(c.version);
        EXPECT_EQ(dec.getStrNum("0001"), c.widths[0]);
        EXPECT_EQ(dec.getStrNum("0010"), c.widths[1]);
        EXPECT_EQ(dec.getStrNum("0100"), c.widths[2]);
        EXPECT_EQ(dec.getStrNum("1000"), c.widths[3]);
        EXPECT_TRUE(dec.InternalError().isEmpty());
    }
    TQRDeCode dec;
    dec.SetVersion(1);
    EXPECT_EQ(dec.getStrNum("0011"), -1);
    EXPECT_EQ(dec.InternalError(), QStringLiteral(" bad String Count:0011"));
}

// Bit texts at version 1 (count widths 10, 9, 8, 8) and what they parse to.
TEST(QRDeCodeSegments, ResultTextsAndFailures)
{
    struct Case {
        const char* name;
        std::string bits;
        QString text;   // what getString returns
        QString error;  // InternalError after it
    };
    const std::string numeric0123 = "0001" + Bits(4, 10) + "0000001100" + "0011";
    const std::string alnumAC42 = "0010" + Bits(5, 9) + Bits(462, 11) + Bits(1849, 11) + Bits(2, 6);
    const std::string bytes = "0100" + Bits(3, 8) + Bits(0x00, 8) + Bits(0x4A, 8) + Bits(0xFF, 8);
    const std::string kanji = "1000" + Bits(2, 8) + Bits(3487, 13) + Bits(6826, 13);
    const std::array<Case, 20> cases{{
        {"numeric with leading zero", numeric0123 + "0000" + "11101100", u"0123"_qs, {}},
        {"numeric 7-bit tail", "0001" + Bits(5, 10) + Bits(987, 10) + Bits(65, 7) + "0000", u"98765"_qs, {}},
        {"alphanumeric", alnumAC42 + "0000", u"AC-42"_qs, {}},
        {"bytes", bytes + "0000" + "11101100", u"$00$4A$FF"_qs, {}},
        {"kanji", kanji + "0000", u"点茗"_qs, {}},
        {"numeric then bytes", numeric0123 + "0100" + Bits(1, 8) + Bits(0x41, 8) + "0000", u"0123$41"_qs, {}},
        {"alnum then kanji then numeric", alnumAC42 + kanji + "0001" + Bits(1, 10) + "0111", u"AC-42点茗7"_qs, {}},
        {"filled to the end", numeric0123, u"0123"_qs, {}},
        {"three zero bits left", numeric0123 + "000", u"0123"_qs, {}},
        {"count 0", "0100" + Bits(0, 8) + "0000", u""_qs, {}},
        {"structured append", "0011" + Bits(0x01, 8) + Bits(0x7F, 8) + bytes, {}, u" unknown mode:0011"_qs},
        {"ECI", "0111" + Bits(20, 8) + bytes, {}, u" unknown mode:0111"_qs},
        {"short rest not zero", numeric0123 + "01", u"0123"_qs, u" unknown mode:01"_qs},
        {"count longer than the data", "0100" + Bits(5, 8) + Bits(0x41, 8) + Bits(0x42, 8), {},
         u" unknown mode:"_qs},
        {"count field cut", "0001" + std::string("0110"), {}, u" unknown mode:"_qs},
        {"empty data", "", {}, u" unknown mode:"_qs},
        {"alphanumeric pair above 2024", "0010" + Bits(2, 9) + Bits(2025, 11), {},
         u" bad Alphanumeric:11111101001"_qs},
        {"alphanumeric single above 44", "0010" + Bits(1, 9) + Bits(45, 6), {}, u" bad Alphanumeric:101101"_qs},
        {"numeric group above 999", "0001" + Bits(3, 10) + Bits(1000, 10), {}, u" bad Numeric:1111101000"_qs},
        {"kanji code outside the code page", "1000" + Bits(1, 8) + Bits(191, 13), {}, u" bad Kanji:$81FF"_qs},
    }};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TQRDeCode dec;
        dec.SetVersion(1);
        EXPECT_EQ(dec.getString(c.bits), c.text);
        EXPECT_EQ(dec.InternalError(), c.error);
    }
}

TEST(QRDeCodeSegments, ModeReadersStartWithoutTheIndicatorCheck)
{
    // Each reader takes its segment's mode as given and goes on with the
    // segments after it.
    TQRDeCode dec;
    dec.SetVersion(1);
    const std::string tail = "0100" + Bits(1, 8) + Bits(0x7E, 8) + "0000";
    EXPECT_EQ(dec.getNumber("0001" + Bits(2, 10) + Bits(42, 7) + tail), u"42$7E"_qs);
    EXPECT_EQ(dec.getAlphabet("0010" + Bits(1, 9) + Bits(36, 6) + tail), u" $7E"_qs);
    EXPECT_EQ(dec.get8bitBite("0100" + Bits(1, 8) + Bits(0x0A, 8) + tail), u"$0A$7E"_qs);
    EXPECT_EQ(dec.getKanji("1000" + Bits(1, 8) + Bits(3487, 13) + tail), u"点$7E"_qs);
    EXPECT_TRUE(dec.InternalError().isEmpty());
}
