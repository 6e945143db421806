// Finding every symbol of a picture: our own symbols at module sizes 1 to 4
// on a busy ground, single and in rows and grids; qrencode's symbols; the
// sewing machine's screenshot at its own size and enlarged; turned symbols;
// the work on a picture of finder-like squares bounded.

#include <gtest/gtest.h>

#include <array>
#include <random>
#include <string>
#include <vector>

#include <QtCore/QFile>
#include <QtGui/QImage>
#include <QtGui/QPainter>
#include <QtGui/QTransform>

#include "qr/decode/uQRSymbolFinder.h"
#include "qr/encode/uQREnCode.h"
#include "tests/qr_decode/qr_oracle.h"

namespace {

QByteArray FixtureBytes(const char* name)
{
    QFile f(QStringLiteral(ZEMBRIK_FIXTURES "/") + QString::fromLatin1(name));
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

std::vector<std::uint8_t> Bytes(const QByteArray& b)
{
    return {b.begin(), b.end()};
}

std::string Hex(const QByteArray& bytes)
{
    return "~" + bytes.toHex().toUpper().toStdString() + "~";
}

// Our encoder as the design packaging sets it, at a chosen module size:
// count 1 gives one version-19 symbol, 4 four linked version-18 symbols.
QImage OurSymbols(const QByteArray& bytes, int count, int scale, int column = 4)
{
    TQRCodeBitmap qr(0, 0);
    qr.SetBinaryOperation(true);
    qr.SetEclevel(1);
    qr.SetColumn(count == 1 ? 1 : column);
    qr.SetVersion(count == 1 ? 19 : 18);
    qr.SetScale(scale);
    qr.SetEmode(2);
    qr.SetCode(Hex(bytes));
    qr.SetCount(count);
    return qr.Image();
}

// A busy, mostly light ground with dark specks and strokes, as photos and
// game screens put around a code; the picture is drawn at (margin, margin).
QImage OnBusyGround(const QImage& symbols, int margin, unsigned seed)
{
    QImage ground(symbols.width() + 2 * margin, symbols.height() + 2 * margin, QImage::Format_ARGB32);
    std::mt19937 rng(seed);
    for (int y = 0; y < ground.height(); ++y)
        for (int x = 0; x < ground.width(); ++x) {
            const int v = 200 + static_cast<int>(rng() % 56);
            ground.setPixel(x, y, qRgb(v, v - 40 + static_cast<int>(rng() % 40), 230));
        }
    QPainter p(&ground);
    p.setPen(QPen(Qt::black, 2));
    for (int k = 0; k < 40; ++k)
        p.drawEllipse(QPointF(rng() % ground.width(), rng() % ground.height()), 1 + rng() % 4, 1 + rng() % 4);
    p.fillRect(QRect(margin - 2, margin - 2, symbols.width() + 4, symbols.height() + 4), Qt::white);
    p.drawImage(margin, margin, symbols);
    p.end();
    return ground;
}

}  // namespace

TEST(QRSymbolFinder, OurSymbolsAtModuleSizesOneToFour)
{
    const QByteArray plain = FixtureBytes("HNI_0001.bin");
    const QByteArray pro = FixtureBytes("pro_shirt_short.bin");
    ASSERT_EQ(plain.size(), 620);
    ASSERT_EQ(pro.size(), 2160);
    struct Case {
        const char* name;
        int count, column;
    };
    const std::array<Case, 3> cases{{{"one plain symbol", 1, 1}, {"four in a row", 4, 4}, {"four as 2 x 2", 4, 2}}};
    for (const Case& c : cases) {
        for (int scale = 1; scale <= 4; ++scale) {
            SCOPED_TRACE(std::string(c.name) + ", scale " + std::to_string(scale));
            const QByteArray& data = c.count == 1 ? plain : pro;
            const QImage symbols = OurSymbols(data, c.count, scale, c.column);
            ASSERT_FALSE(symbols.isNull());
            const TQRFindResult found = FindQRSymbols(OnBusyGround(symbols, 40, scale));
            ASSERT_EQ(found.symbols.size(), static_cast<std::size_t>(c.count));
            std::vector<std::uint8_t> joined;
            for (int i = 0; i < c.count; ++i) {
                const TQRSymbolRead& s = found.symbols[i];
                ASSERT_TRUE(s.ok()) << s.error.toStdString();
                EXPECT_TRUE(s.bytesOnly);
                EXPECT_EQ(s.corrected, 0);
                EXPECT_EQ(s.version, c.count == 1 ? 19 : 18);
                EXPECT_NEAR(s.moduleSize, scale, 0.01);
                // Reading order is the set's order in rows and in the grid.
                EXPECT_EQ(s.seqIndex, c.count == 1 ? -1 : i);
                EXPECT_EQ(s.seqCount, c.count == 1 ? 0 : 4);
                joined.insert(joined.end(), s.bytes.begin(), s.bytes.end());
            }
            EXPECT_EQ(joined, Bytes(data));
            EXPECT_EQ(found.strayFinders, 0);
        }
    }
}

TEST(QRSymbolFinder, RepairsMisreadModulesWithErrorCorrection)
{
    // A blot over part of the data region, as a smudge or a stray mark on a
    // scanned sheet makes: the bytes come back whole and the repair is
    // counted, so that a caller can tell a clean read from a repaired one.
    const QByteArray plain = FixtureBytes("HNI_0001.bin");
    const int scale = 3;
    QImage symbol = OurSymbols(plain, 1, scale);
    ASSERT_FALSE(symbol.isNull());
    QPainter p(&symbol);
    p.fillRect(QRect((4 + 60) * scale, (4 + 60) * scale, 5 * scale, 3 * scale), Qt::black);
    p.end();
    const TQRFindResult found = FindQRSymbols(OnBusyGround(symbol, 30, 7));
    ASSERT_EQ(found.symbols.size(), 1u);
    const TQRSymbolRead& s = found.symbols.front();
    ASSERT_TRUE(s.ok()) << s.error.toStdString();
    EXPECT_GT(s.corrected, 0);
    EXPECT_EQ(s.bytes, Bytes(plain));
}

TEST(QRSymbolFinder, QrencodeSymbolsOfADesignRecord)
{
    const QByteArray plain = FixtureBytes("HNI_0001.bin");
    struct Case {
        const char* level;
        const char* version;  // "1": qrencode takes the smallest that fits
        int expectVersion;
    };
    const std::array<Case, 4> cases{{{"M", "19", 19}, {"M", "1", 19}, {"L", "19", 19}, {"L", "1", 17}}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string("level ") + c.level + ", -v " + c.version);
        std::string why;
        const QImage symbol = QrEncode({"-8", "-l", c.level, "-v", c.version, "-s", "3", "-m", "4"}, plain, &why);
        ASSERT_FALSE(symbol.isNull()) << why;
        const TQRFindResult found = FindQRSymbols(symbol);
        ASSERT_EQ(found.symbols.size(), 1u);
        ASSERT_TRUE(found.symbols[0].ok()) << found.symbols[0].error.toStdString();
        EXPECT_EQ(found.symbols[0].version, c.expectVersion);
        EXPECT_EQ(found.symbols[0].bytes, Bytes(plain));
    }
}

TEST(QRSymbolFinder, ScreenshotAtItsOwnSizeAndEnlarged)
{
    const QImage shot(QStringLiteral(ZEMBRIK_FIXTURES "/HNI_0001.jpg"));
    ASSERT_EQ(shot.size(), QSize(400, 240));
    const std::vector<std::uint8_t> plain = Bytes(FixtureBytes("HNI_0001.bin"));
    struct Case {
        const char* name;
        QSize size;
        Qt::TransformationMode mode;
    };
    const std::array<Case, 3> cases{{{"as saved", {400, 240}, Qt::FastTransformation},
                                     {"twice", {800, 480}, Qt::FastTransformation},
                                     {"one and a half times", {600, 360}, Qt::FastTransformation}}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const QImage picture = shot.scaled(c.size, Qt::IgnoreAspectRatio, c.mode);
        const TQRFindResult found = FindQRSymbols(picture);
        ASSERT_EQ(found.symbols.size(), 1u);
        ASSERT_TRUE(found.symbols[0].ok()) << found.symbols[0].error.toStdString();
        EXPECT_EQ(found.symbols[0].bytes, plain);
    }
}

TEST(QRSymbolFinder, TurnedSymbolsAreRead)
{
    const QImage symbol = OnBusyGround(OurSymbols(FixtureBytes("HNI_0001.bin"), 1, 3), 30, 1);
    for (const int degrees : {90, 180, 270, 8}) {
        SCOPED_TRACE(degrees);
        QImage turned = symbol.transformed(QTransform().rotate(degrees), Qt::FastTransformation);
        // Corners a rotation uncovers are light, as a screen photo's would be.
        QImage ground(turned.size(), QImage::Format_ARGB32);
        ground.fill(Qt::white);
        QPainter(&ground).drawImage(0, 0, turned);
        const TQRFindResult found = FindQRSymbols(ground);
        ASSERT_EQ(found.symbols.size(), 1u);
        ASSERT_TRUE(found.symbols[0].ok()) << found.symbols[0].error.toStdString();
        EXPECT_EQ(found.symbols[0].bytes, Bytes(FixtureBytes("HNI_0001.bin")));
        EXPECT_EQ(found.strayFinders, 0);
    }
}

TEST(QRSymbolFinder, NothingInAPictureWithoutSymbols)
{
    QImage blank(300, 200, QImage::Format_ARGB32);
    blank.fill(qRgb(240, 200, 220));
    const TQRFindResult found = FindQRSymbols(blank);
    EXPECT_TRUE(found.symbols.empty());
    EXPECT_EQ(found.strayFinders, 0);
    EXPECT_TRUE(FindQRSymbols(QImage()).symbols.empty());
}

namespace {

// A grid of finder-shaped squares, one module a pixel, spaced so that every
// row and column of them offers upright triples of every symbol size.
QImage FinderLattice(int across, int spacing)
{
    const int side = across * spacing + 8;
    QImage lattice(side, side, QImage::Format_ARGB32);
    lattice.fill(Qt::white);
    QPainter p(&lattice);
    for (int gy = 0; gy < across; ++gy)
        for (int gx = 0; gx < across; ++gx) {
            const int x = 4 + gx * spacing, y = 4 + gy * spacing;
            p.fillRect(x, y, 7, 7, Qt::black);
            p.fillRect(x + 1, y + 1, 5, 5, Qt::white);
            p.fillRect(x + 2, y + 2, 3, 3, Qt::black);
        }
    p.end();
    return lattice;
}

}  // namespace

TEST(QRSymbolFinder, ALatticeOfFinderPatternsCostsABoundedSearch)
{
    // 16 x 16 patterns 16 modules apart: each is the corner of 15 upright
    // triples whose legs fit a version and of more at other angles, some
    // 4,000 in all, and none reads.
    const QImage lattice = FinderLattice(16, 16);
    const int patterns = 16 * 16;
    const TQRFindBudget budget;
    const TQRFindResult found = FindQRSymbols(lattice, budget);
    EXPECT_TRUE(found.symbols.empty());
    // At most the kept triples of each corner, in each of the two steps at
    // up to three versions (four for the detector, both ways round).
    EXPECT_GT(found.decodeAttempts, 0);
    EXPECT_LE(found.decodeAttempts, patterns * budget.triplesPerCorner * (3 + 8));
    EXPECT_LE(found.work, 2 * budget.work + 181 * 181);

    // A smaller budget stops the search and says so; the work done passes
    // the budget of each step by at most one candidate's (a version 40
    // symbol here).
    struct Case {
        const char* name;
        TQRFindBudget budget;
    };
    const std::array<Case, 2> cases{{{"little work", {2048, 3, 200'000}}, {"few patterns", {100, 3, 10'000'000}}}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const TQRFindResult cut = FindQRSymbols(lattice, c.budget);
        EXPECT_TRUE(cut.symbols.empty());
        EXPECT_TRUE(cut.exhausted);
        EXPECT_LE(cut.work, 2 * (c.budget.work + 5 * 181 * 181));
        EXPECT_LT(cut.decodeAttempts, found.decodeAttempts);
    }
}

TEST(QRSymbolFinder, ManyReadableSymbolsAreEachTriedOnce)
{
    // 36 copies of one symbol on a grey picture: each read once, no
    // candidate tried twice for a symbol that has been read.
    const QImage one = OurSymbols(FixtureBytes("HNI_0001.bin"), 1, 1);
    ASSERT_FALSE(one.isNull());
    QImage sheet(one.width() * 6, one.height() * 6, QImage::Format_Grayscale8);
    sheet.fill(Qt::white);
    QPainter p(&sheet);
    for (int k = 0; k < 36; ++k)
        p.drawImage((k % 6) * one.width(), (k / 6) * one.height(), one);
    p.end();
    const TQRFindResult found = FindQRSymbols(sheet);
    ASSERT_EQ(found.symbols.size(), 36u);
    for (const TQRSymbolRead& s : found.symbols)
        EXPECT_TRUE(s.ok()) << s.error.toStdString();
    EXPECT_FALSE(found.exhausted);
    EXPECT_LE(found.decodeAttempts, 2 * 36);
}
