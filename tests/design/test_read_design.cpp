// Reading designs back: our sheets at every module size, a PRO set spread
// over screenshots in any order, sets with parts missing, doubled or from
// another design, codes that hold no design, record checks, registration
// from a saved sheet, and the record drawn as a picture.

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <string>
#include <vector>

#include <QtCore/QDir>
#include <QtCore/QFile>
#include <QtCore/QProcess>
#include <QtCore/QTemporaryDir>
#include <QtGui/QGuiApplication>
#include <QtGui/QImage>
#include <QtGui/QPainter>
#include <QtGui/QTransform>

#include "design/uReadDesign.h"
#include "design/uTobiMoriQR.h"
#include "design/uDesignPicture.h"
#include "imaging/uFMXProcSheet.h"
#include "imaging/uMoriBitmap.h"
#include "qr/decode/uQRSymbolFinder.h"
#include "qr/encode/uQREnCode.h"

namespace {

QByteArray FixtureBytes(const char* name)
{
    QFile f(QStringLiteral(ZEMBRIK_FIXTURES "/") + QString::fromLatin1(name));
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

TMori Record(const QByteArray& bytes)
{
    TMori m{};
    std::copy(bytes.begin(), bytes.end(), m.begin());
    return m;
}

QByteArray Bytes(const TDesignRead& r)
{
    return QByteArray(reinterpret_cast<const char*>(r.record.data()), r.size);
}

// Our sheet of a record with the symbols drawn at scale pixels a module, as
// the making step frames it.
QImage OurSheet(const QByteArray& bytes, int scale)
{
    const bool pro = bytes.size() == MoriSize;
    TQRCodeBitmap qr(0, 0);
    qr.SetBinaryOperation(true);
    qr.SetEclevel(1);
    qr.SetColumn(pro ? 4 : 1);
    qr.SetVersion(pro ? 18 : 19);
    qr.SetScale(scale);
    qr.SetEmode(2);
    qr.SetCode("~" + bytes.toHex().toUpper().toStdString() + "~");
    qr.SetCount(pro ? 4 : 1);
    QImage sheet = qr.Image();
    FrameQRSheet(sheet, QStringLiteral("さくら"), pro ? 1 : 0, QStringLiteral("ZEMBRIK"));
    return sheet;
}

// qrencode's symbols of bytes: one, or with linked a structured set of the
// given version (FILE-01.png, FILE-02.png, ...).
std::vector<QImage> Qrencode(const QByteArray& bytes, QStringList args, bool linked)
{
    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("s.png"));
    QProcess p;
    args = QStringList{QStringLiteral("-t"), QStringLiteral("PNG"), QStringLiteral("-o"), file, QStringLiteral("-8")} +
           args;
    if (linked)
        args += QStringLiteral("-S");
    p.start(QStringLiteral("qrencode"), args);
    p.waitForStarted();
    p.write(bytes);
    p.closeWriteChannel();
    p.waitForFinished(60000);
    std::vector<QImage> out;
    if (!linked) {
        out.emplace_back(file);
        return out;
    }
    for (int i = 1; QFile::exists(dir.filePath(QStringLiteral("s-%1.png").arg(i, 2, 10, QLatin1Char('0')))); ++i)
        out.emplace_back(dir.filePath(QStringLiteral("s-%1.png").arg(i, 2, 10, QLatin1Char('0'))));
    return out;
}

// A 400 x 240 screenshot-like picture with the symbol on a white card in its
// QR area and a busy ground around it.
QImage Screenshot(const QImage& symbol, int seed)
{
    QImage shot(400, 240, QImage::Format_ARGB32);
    QPainter p(&shot);
    QLinearGradient g(0, 0, 400, 240);
    g.setColorAt(0, QColor(255, 214, 232));
    g.setColorAt(1, QColor(255, 243, 196));
    p.fillRect(shot.rect(), g);
    p.setPen(QPen(QColor(60, 30, 40), 3));
    for (int k = 0; k < 12; ++k)
        p.drawLine(10 + 13 * k, 20 + (seed * 7 + k * 31) % 200, 40 + 11 * k, 30 + (seed * 5 + k * 17) % 200);
    p.fillRect(QRect(185, 33, 201, 202), Qt::white);
    p.drawImage(192, 41, symbol);
    p.end();
    return shot;
}

std::vector<std::pair<QString, QImage>> Named(const std::vector<QImage>& pictures, const std::vector<int>& order)
{
    std::vector<std::pair<QString, QImage>> out;
    for (const int i : order)
        out.emplace_back(QStringLiteral("HNI_%1.jpg").arg(i + 1, 4, 10, QLatin1Char('0')), pictures[i]);
    return out;
}

class ReadDesignTest : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        static int argc = 1;
        static char name[] = "test_read_design";
        static char* argv[] = {name, nullptr};
        if (!QGuiApplication::instance())
            new QGuiApplication(argc, argv);
    }
};

}  // namespace

TEST_F(ReadDesignTest, OurSheetsAtModuleSizesOneToFour)
{
    for (const char* fixture : {"HNI_0001.bin", "pro_shirt_short.bin"}) {
        const QByteArray bytes = FixtureBytes(fixture);
        for (int scale = 1; scale <= 4; ++scale) {
            SCOPED_TRACE(std::string(fixture) + ", scale " + std::to_string(scale));
            const TDesignRead r = ReadDesignPictures({{QStringLiteral("QR_CODE.png"), OurSheet(bytes, scale)}});
            ASSERT_TRUE(r.ok()) << r.detail.toStdString();
            EXPECT_EQ(Bytes(r), bytes);
        }
    }
}

TEST_F(ReadDesignTest, PlainRecordFromQrencodeAtLevelsAndVersions)
{
    const QByteArray plain = FixtureBytes("HNI_0001.bin");
    for (const char* level : {"M", "L"})
        for (const char* version : {"19", "1"}) {
            SCOPED_TRACE(std::string(level) + " " + version);
            const std::vector<QImage> s = Qrencode(plain, {"-l", level, "-v", version, "-s", "2"}, false);
            ASSERT_FALSE(s.front().isNull());
            const TDesignRead r = ReadDesignPictures({{QStringLiteral("q.png"), s.front()}});
            ASSERT_TRUE(r.ok()) << r.detail.toStdString();
            EXPECT_EQ(Bytes(r), plain);
            EXPECT_EQ(r.dsnType(), 0);
        }
}

TEST_F(ReadDesignTest, ProSetOverFourScreenshotsInAnyOrder)
{
    const QByteArray pro = FixtureBytes("pro_shirt_short.bin");
    const std::vector<QImage> parts = Qrencode(pro, {"-v", "18", "-l", "M", "-s", "2", "-m", "0"}, true);
    ASSERT_EQ(parts.size(), 4u);
    std::vector<QImage> shots;
    for (std::size_t i = 0; i < parts.size(); ++i)
        shots.push_back(Screenshot(parts[i], static_cast<int>(i)));
    for (const std::vector<int>& order : std::vector<std::vector<int>>{{0, 1, 2, 3}, {3, 2, 1, 0}, {2, 0, 3, 1}}) {
        SCOPED_TRACE(testing::PrintToString(order));
        const TDesignRead r = ReadDesignPictures(Named(shots, order));
        ASSERT_TRUE(r.ok()) << r.detail.toStdString();
        EXPECT_EQ(Bytes(r), pro);
        EXPECT_EQ(r.dsnType(), pro[MoriKindOffset] + 1);
    }
}

TEST_F(ReadDesignTest, SetsWithPartsMissingDoubledOrForeign)
{
    const QByteArray pro = FixtureBytes("pro_shirt_short.bin");
    QByteArray other = pro;
    other[700] = static_cast<char>(other[700] ^ 0x11);  // another design, another parity
    // Two changes that cancel in the parity, in the first and second part:
    // its second part with the first parts of the fixture fails the parity.
    QByteArray sameParity = pro;
    sameParity[100] = static_cast<char>(sameParity[100] ^ 0x11);
    sameParity[700] = static_cast<char>(sameParity[700] ^ 0x11);
    const QStringList args{"-v", "18", "-l", "M", "-s", "2"};
    const std::vector<QImage> a = Qrencode(pro, args, true);
    const std::vector<QImage> b = Qrencode(other, args, true);
    const std::vector<QImage> c = Qrencode(sameParity, args, true);
    // Every part changed, the parity kept: each part differs from a's.
    QByteArray allParts = pro;
    const std::array<std::pair<int, char>, 4> changes{{{100, 0x01}, {700, 0x02}, {1300, 0x04}, {2000, 0x07}}};
    for (const auto& [at, bits] : changes)
        allParts[at] = static_cast<char>(allParts[at] ^ bits);
    const std::vector<QImage> d = Qrencode(allParts, args, true);
    ASSERT_EQ(a.size(), 4u);
    ASSERT_EQ(b.size(), 4u);
    ASSERT_EQ(c.size(), 4u);
    ASSERT_EQ(d.size(), 4u);

    // The same part given twice, or the whole set twice, is one design.
    for (const std::vector<QImage>& twice :
         {std::vector<QImage>{a[0], a[1], a[2], a[1], a[2], a[3]}, std::vector<QImage>{a[3], a[0], a[1], a[2], a[0], a[1], a[2], a[3]}}) {
        std::vector<int> order(twice.size());
        for (std::size_t i = 0; i < order.size(); ++i)
            order[i] = static_cast<int>(i);
        const TDesignRead r = ReadDesignPictures(Named(twice, order));
        ASSERT_TRUE(r.ok()) << r.detail.toStdString();
        EXPECT_EQ(Bytes(r), pro);
    }

    struct Case {
        const char* name;
        std::vector<QImage> pictures;
        TDesignReadFailure failure;
        QList<int> parts;
        const char* english;  // part of the message
        const char* japanese;
    };
    const std::array<Case, 6> cases{{
        {"part 3 missing", {a[0], a[1], a[3]}, TDesignReadFailure::PartsMissing, {3}, "part 3 of 4 is missing",
         "4枚組のQRコードのうち 3 枚目がありません"},
        {"parts 2 and 4 missing", {a[2], a[0]}, TDesignReadFailure::PartsMissing, {2, 4},
         "parts 2 and 4 of 4 are missing", "2, 4 枚目"},
        {"two different parts 2", {a[0], a[1], c[1], a[2], a[3]}, TDesignReadFailure::PartsRepeated, {2},
         "part 2 of 4 is given more than once", "2 枚目が重複"},
        {"every part twice, differently", {a[0], a[1], a[2], a[3], d[2], d[0], d[3], d[1]},
         TDesignReadFailure::PartsRepeated, {1, 2, 3, 4}, "parts 1, 2, 3 and 4 of 4 are given more than once",
         "1, 2, 3, 4 枚目が重複"},
        {"a part of another design", {a[0], b[1], a[2], a[3]}, TDesignReadFailure::PartsMismatch, {},
         "different sets", "別のデザイン"},
        {"another design's part with the same parity", {a[0], c[1], a[2], a[3]}, TDesignReadFailure::PartsMismatch,
         {}, "parity", "別のデザイン"},
    }};
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        std::vector<int> order(k.pictures.size());
        for (std::size_t i = 0; i < order.size(); ++i)
            order[i] = static_cast<int>(i);
        const TDesignRead r = ReadDesignPictures(Named(k.pictures, order));
        EXPECT_EQ(r.failure, k.failure) << r.detail.toStdString();
        if (!k.parts.isEmpty()) {
            EXPECT_EQ(r.parts, k.parts);
        }
        EXPECT_TRUE(DesignReadErrorText(r, false).contains(QString::fromUtf8(k.english)))
            << DesignReadErrorText(r, false).toStdString();
        EXPECT_TRUE(DesignReadErrorText(r, true).contains(QString::fromUtf8(k.japanese)))
            << DesignReadErrorText(r, true).toStdString();
    }
}

TEST_F(ReadDesignTest, AnUnreadablePartOfASheetIsNamed)
{
    // A PRO set on one picture, turned a little, its third code blotted
    // beyond what error correction repairs: the part is named as there but
    // unreadable, not as missing.
    const std::vector<QImage> set = Qrencode(FixtureBytes("pro_shirt_short.bin"), {"-v", "18", "-l", "M", "-s", "2"}, true);
    ASSERT_EQ(set.size(), 4u);
    const int side = set[0].width();
    QImage sheet(2 * side, 2 * side, QImage::Format_ARGB32);
    sheet.fill(Qt::white);
    {
        QPainter p(&sheet);
        for (int k = 0; k < 4; ++k)
            p.drawImage((k % 2) * side, (k / 2) * side, set[k]);
        p.fillRect(QRect(60, side + 60, 90, 90), Qt::black);
    }
    const QImage turned = sheet.transformed(QTransform().rotate(90));
    const TDesignRead r = ReadDesignPictures({{QStringLiteral("sheet.png"), turned}});
    EXPECT_EQ(r.failure, TDesignReadFailure::Unreadable) << r.detail.toStdString();
    EXPECT_EQ(r.parts, QList<int>{3});
    EXPECT_TRUE(r.detail.startsWith(QStringLiteral("part 3 of 4 is there but cannot be read"))) << r.detail.toStdString();
    EXPECT_TRUE(r.detail.contains(QStringLiteral("error correction"))) << r.detail.toStdString();
    EXPECT_TRUE(DesignReadErrorText(r, true).contains(QStringLiteral("3 枚目を読み取れませんでした")));
}

TEST_F(ReadDesignTest, CodesThatHoldNoDesignAreRefused)
{
    QImage blank(200, 200, QImage::Format_ARGB32);
    blank.fill(Qt::white);
    // Three corner marks of a symbol with nothing between them.
    QImage marks(160, 160, QImage::Format_ARGB32);
    marks.fill(Qt::white);
    {
        QPainter p(&marks);
        for (const QPoint at : {QPoint(16, 16), QPoint(16 + 72, 16), QPoint(16, 16 + 72)}) {
            p.fillRect(QRect(at, QSize(28, 28)), Qt::black);
            p.fillRect(QRect(at + QPoint(4, 4), QSize(20, 20)), Qt::white);
            p.fillRect(QRect(at + QPoint(8, 8), QSize(12, 12)), Qt::black);
        }
    }
    struct Case {
        const char* name;
        QImage picture;
        TDesignReadFailure failure;
        const char* english;
    };
    const std::array<Case, 4> cases{{
        {"100 bytes", Qrencode(QByteArray(100, 'x'), {"-s", "3"}, false).front(), TDesignReadFailure::NotDesign,
         "holds 100 bytes"},
        {"619 bytes", Qrencode(FixtureBytes("HNI_0001.bin").left(619), {"-s", "3"}, false).front(),
         TDesignReadFailure::NotDesign, "holds 619 bytes"},
        {"no code at all", blank, TDesignReadFailure::NoSymbol, "no QR code found"},
        {"corner marks without a code", marks, TDesignReadFailure::Turned, "no code could be made out"},
    }};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const TDesignRead r = ReadDesignPictures({{QStringLiteral("p.png"), c.picture}});
        EXPECT_EQ(r.failure, c.failure) << r.detail.toStdString();
        EXPECT_TRUE(r.detail.contains(QString::fromUtf8(c.english))) << r.detail.toStdString();
        EXPECT_FALSE(DesignReadErrorText(r, true).isEmpty());
    }
    // Two different plain designs in one go.
    QByteArray second = FixtureBytes("HNI_0001.bin");
    second[0] = 'Z';
    const TDesignRead two = ReadDesignPictures(
        {{QStringLiteral("a.png"), OurSheet(FixtureBytes("HNI_0001.bin"), 2)}, {QStringLiteral("b.png"), OurSheet(second, 2)}});
    EXPECT_EQ(two.failure, TDesignReadFailure::SeveralDesigns);
}

TEST_F(ReadDesignTest, ASearchCutShortSaysSoWhenNothingWasRead)
{
    // The finder stopped at its work bound with no code read: the picture
    // is named as too busy, not as holding no code.
    TQRFindResult cut;
    cut.exhausted = true;
    cut.strayFinders = 500;
    std::vector<TDesignPart> parts;
    TDesignRead failure;
    CollectDesignParts(cut, QStringLiteral("lattice.png"), parts, failure);
    EXPECT_TRUE(parts.empty());
    EXPECT_EQ(failure.failure, TDesignReadFailure::TooBusy);
    EXPECT_TRUE(failure.detail.contains(QStringLiteral("\"lattice.png\" holds too many patterns"))) << failure.detail.toStdString();
    EXPECT_TRUE(DesignReadErrorText(failure, true).contains(QStringLiteral("多すぎて")));
}

// A sheet of several designs (a mural's) reads to each of them; the mural's
// grid comes from the titles' places, else the designs keep their order.
TEST_F(ReadDesignTest, EveryDesignOfASheetOfSeveral)
{
    const QByteArray base = FixtureBytes("HNI_0001.bin");
    const auto titled = [&base](const std::u16string& title) {
        QByteArray b = base;
        TMori m{};
        std::copy(b.begin(), b.end(), m.begin());
        MoriPutText(m, title, MoriTitleOffset, MoriTitleUnits);
        return QByteArray(reinterpret_cast<const char*>(m.data()), MoriPlainSize);
    };
    // A 2 x 2 mural's tiles, given out of order in two pictures.
    const std::array<QByteArray, 4> tiles{titled(u"M 1-1"), titled(u"M 1-2"), titled(u"M 2-1"), titled(u"M 2-2")};
    const TDesignsRead mural = ReadAllDesignPictures({{QStringLiteral("a.png"), OurSheet(tiles[3], 2)},
                                                      {QStringLiteral("b.png"), OurSheet(tiles[0], 2)},
                                                      {QStringLiteral("c.png"), OurSheet(tiles[2], 2)},
                                                      {QStringLiteral("d.png"), OurSheet(tiles[1], 2)}});
    ASSERT_TRUE(mural.ok()) << mural.failure.detail.toStdString();
    ASSERT_EQ(mural.designs.size(), 4u);
    EXPECT_EQ(Bytes(mural.designs[0]), tiles[3]);
    EXPECT_EQ(Bytes(mural.designs[1]), tiles[0]);
    const TDesignGrid grid = DesignGridOf(mural.designs);
    EXPECT_TRUE(grid.fromTitles);
    EXPECT_EQ(grid.columns, 2);
    EXPECT_EQ(grid.rows, 2);
    EXPECT_EQ(grid.cells, (std::vector<std::pair<int, int>>{{1, 1}, {0, 0}, {1, 0}, {0, 1}}));

    // Designs without places: in their order, row by row.
    const TDesignsRead three = ReadAllDesignPictures({{QStringLiteral("a.png"), OurSheet(titled(u"sky"), 2)},
                                                      {QStringLiteral("b.png"), OurSheet(titled(u"sea"), 2)},
                                                      {QStringLiteral("c.png"), OurSheet(FixtureBytes("pro_shirt_short.bin"), 2)}});
    ASSERT_TRUE(three.ok()) << three.failure.detail.toStdString();
    ASSERT_EQ(three.designs.size(), 3u);
    EXPECT_TRUE(three.designs[2].pro());
    const TDesignGrid rows = DesignGridOf(three.designs);
    EXPECT_FALSE(rows.fromTitles);
    EXPECT_EQ(rows.cells, (std::vector<std::pair<int, int>>{{0, 0}, {0, 1}, {1, 0}}));

    // One design is read as ever; a set with parts missing beside a design
    // still says which parts are missing.
    const TDesignsRead one = ReadAllDesignPictures({{QStringLiteral("a.png"), OurSheet(tiles[0], 2)}});
    ASSERT_TRUE(one.ok());
    EXPECT_EQ(one.designs.size(), 1u);
    const std::vector<QImage> parts = Qrencode(FixtureBytes("pro_shirt_short.bin"), {"-v", "18", "-l", "M", "-s", "3"}, true);
    ASSERT_EQ(parts.size(), 4u);
    const TDesignsRead partial = ReadAllDesignPictures({{QStringLiteral("a.png"), OurSheet(tiles[0], 2)},
                                                        {QStringLiteral("b.png"), OurSheet(tiles[1], 2)},
                                                        {QStringLiteral("p1.png"), parts[0]},
                                                        {QStringLiteral("p2.png"), parts[1]}});
    EXPECT_FALSE(partial.ok());
    EXPECT_TRUE(partial.designs.empty());
    EXPECT_EQ(partial.failure.failure, TDesignReadFailure::PartsMissing);
    EXPECT_EQ(partial.failure.parts, (QList<int>{3, 4}));
    EXPECT_EQ(partial.failure.designsBeside, 2);
}

// One picture with designs of different sets (a plain one and two PRO sets)
// gives each of them; when one set lacks parts, the failure still names what
// was found: the parts missing and the designs read beside them.
TEST_F(ReadDesignTest, DesignsOfDifferentSetsInOnePicture)
{
    const QByteArray plain = FixtureBytes("HNI_0001.bin");
    const QByteArray shirt = FixtureBytes("pro_shirt_short.bin");
    // Another PRO design: other pixels, so another parity and another set.
    QByteArray dress = shirt;
    dress[MoriKindOffset] = 0;
    dress[500] = static_cast<char>(dress[500] ^ 0x11);
    const std::array<QImage, 3> sheets{OurSheet(plain, 2), OurSheet(shirt, 2), OurSheet(dress, 2)};
    const auto stacked = [](const std::vector<QImage>& pictures) {
        int w = 0, h = 0;
        for (const QImage& s : pictures) {
            w = std::max(w, s.width());
            h += s.height() + 20;
        }
        QImage out(w, h, QImage::Format_ARGB32);
        out.fill(Qt::white);
        QPainter p(&out);
        int y = 0;
        for (const QImage& s : pictures) {
            p.drawImage(0, y, s);
            y += s.height() + 20;
        }
        return out;
    };
    const TDesignsRead all = ReadAllDesignPictures({{QStringLiteral("all.png"), stacked({sheets.begin(), sheets.end()})}});
    ASSERT_TRUE(all.ok()) << all.failure.detail.toStdString();
    ASSERT_EQ(all.designs.size(), 3u);
    EXPECT_EQ(Bytes(all.designs[0]), plain);
    EXPECT_EQ(Bytes(all.designs[1]), shirt);
    EXPECT_EQ(Bytes(all.designs[2]), dress);
    EXPECT_EQ(all.designs[2].dsnType(), 1);
    // The single read still refuses the picture, saying why.
    EXPECT_EQ(ReadDesignPictures({{QStringLiteral("all.png"), stacked({sheets.begin(), sheets.end()})}}).failure,
              TDesignReadFailure::SeveralDesigns);

    // The dress's sheet cut after its second code: parts 3 and 4 missing.
    const QImage cut = sheets[2].copy(0, 0, 16 + sheets[2].width() / 2 - 8, sheets[2].height());
    const TDesignsRead some = ReadAllDesignPictures({{QStringLiteral("some.png"), stacked({sheets[0], sheets[1], cut})}});
    ASSERT_FALSE(some.ok());
    EXPECT_TRUE(some.designs.empty());
    EXPECT_EQ(some.failure.failure, TDesignReadFailure::PartsMissing);
    EXPECT_EQ(some.failure.parts, (QList<int>{3, 4}));
    EXPECT_EQ(some.failure.partCount, 4);
    EXPECT_EQ(some.failure.designsBeside, 2);
    EXPECT_TRUE(some.failure.detail.startsWith(QStringLiteral("parts 3 and 4 of 4 are missing")))
        << some.failure.detail.toStdString();
    EXPECT_TRUE(some.failure.detail.contains(QStringLiteral("2 designs"))) << some.failure.detail.toStdString();
    EXPECT_EQ(DesignReadErrorText(some.failure, true),
              QStringLiteral("4枚組のQRコードのうち 3, 4 枚目がありません。\n(ほかに 2 件のデザインを読み取りました。)"));
}

TEST_F(ReadDesignTest, RecordChecks)
{
    // The fixtures' palettes are made up; these use colours of the game.
    QByteArray plain = FixtureBytes("HNI_0001.bin");
    QByteArray pro = FixtureBytes("pro_shirt_short.bin");
    for (int i = 0; i < 15; ++i)
        plain[MoriPaletteOffset + i] = pro[MoriPaletteOffset + i] = static_cast<char>(MoriPalette[10 * i].Code);
    QByteArray fifteen = plain;
    fifteen[108] = static_cast<char>(0xF3);  // pixel 1 of row 0 at position 15
    QByteArray badCode = plain;
    badCode[MoriPaletteOffset + 2] = static_cast<char>(0x09);  // low nibble 9: no such colour
    QByteArray badKind = pro;
    badKind[MoriKindOffset] = 7;
    struct Case {
        const char* name;
        QByteArray bytes;
        TDesignReadFailure failure;
        const char* note;  // "" for none
    };
    const std::array<Case, 7> cases{{
        {"plain", plain, TDesignReadFailure::None, ""},
        {"PRO", pro, TDesignReadFailure::None, ""},
        {"a pixel of position 15", fifteen, TDesignReadFailure::None, "1 pixels use colour 16"},
        {"a colour code outside the palette", badCode, TDesignReadFailure::None, "colour 3 has code 0x09"},
        {"the fixture's made-up palette", FixtureBytes("HNI_0001.bin"), TDesignReadFailure::None, "code 0x5c"},
        {"a PRO kind the game lacks", badKind, TDesignReadFailure::BadRecord, ""},
        {"621 bytes", plain + 'x', TDesignReadFailure::BadRecord, ""},
    }};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const TDesignRead r = ReadDesignRecord(c.bytes, QStringLiteral("d.acnl"));
        EXPECT_EQ(r.failure, c.failure) << r.detail.toStdString();
        if (*c.note) {
            EXPECT_TRUE(r.notes.join(QLatin1Char('\n')).contains(QString::fromUtf8(c.note)))
                << r.notes.join(QLatin1Char('\n')).toStdString();
        } else {
            EXPECT_TRUE(r.notes.isEmpty());
        }
    }
    int valid = 0;
    for (int code = 0; code < 256; ++code)
        valid += MoriColorCodeValid(code);
    EXPECT_EQ(valid, MoriPaletteRows);
    for (const TMoriPaletteRow& row : MoriPalette)
        EXPECT_TRUE(MoriColorCodeValid(row.Code)) << int(row.Code);
}

TEST_F(ReadDesignTest, RegistrationPictureMayBeASavedSheet)
{
    const QByteArray plain = FixtureBytes("HNI_0001.bin");
    TMori fromShot{}, fromSheet{}, fromQrencode{};
    ASSERT_TRUE(MoriFromAnyPicture(QImage(QStringLiteral(ZEMBRIK_FIXTURES "/HNI_0001.jpg")), fromShot));
    ASSERT_TRUE(MoriFromAnyPicture(OurSheet(plain, 2), fromSheet));
    ASSERT_TRUE(MoriFromAnyPicture(Qrencode(plain, {"-s", "5"}, false).front(), fromQrencode));
    EXPECT_EQ(fromShot, Record(plain));
    EXPECT_EQ(fromSheet, fromShot);
    EXPECT_EQ(fromQrencode, fromShot);

    // One part of a PRO set, a PRO sheet and a picture of two designs are no
    // registration; the record is left alone.
    TMori untouched{};
    untouched.fill(0x5A);
    TMori m = untouched;
    EXPECT_FALSE(MoriFromAnyPicture(QImage(QStringLiteral(ZEMBRIK_FIXTURES "/HNI_0002.jpg")), m));
    EXPECT_FALSE(MoriFromAnyPicture(OurSheet(FixtureBytes("pro_shirt_short.bin"), 2), m));
    QImage two(500, 260, QImage::Format_ARGB32);
    two.fill(Qt::white);
    QPainter(&two).drawImage(0, 0, OurSheet(plain, 1));
    QPainter(&two).drawImage(250, 0, OurSheet(plain, 1));
    EXPECT_FALSE(MoriFromAnyPicture(two, m));
    EXPECT_EQ(m, untouched);
}

TEST_F(ReadDesignTest, DesignPictureShowsEveryPanelWhereTheMakingPreviewDoes)
{
    // A PRO record built by the record writer from grids whose every pixel
    // names its place, drawn back: each panel must come out where it went in,
    // the sleeves turned back upright.
    TMoriColors codes{};
    for (int i = 0; i < 15; ++i)
        codes[i] = MoriPalette[10 * i].Code;
    TMoriBody front{}, back{};
    TMoriSleeve right{}, left{};
    auto bodyValue = [](int x, int y, int panel) { return (x + 2 * y + panel) % 15; };
    auto sleeveValue = [](int x, int y, int panel) { return (3 * x + y + panel) % 15; };
    for (int x = 0; x < MoriBodyCols; ++x)
        for (int y = 0; y < MoriBodyRows; ++y) {
            front[x * MoriBodyRows + y] = bodyValue(x, y, 0);
            back[x * MoriBodyRows + y] = bodyValue(x, y, 5);
        }
    for (int x = 0; x < MoriSleeveCols; ++x)
        for (int y = 0; y < MoriSleeveRows; ++y) {
            right[x * MoriSleeveRows + y] = sleeveValue(x, y, 1);
            left[x * MoriSleeveRows + y] = sleeveValue(x, y, 9);
        }
    TMori m{};
    MoriSetProDesign(m, u"t", codes, front, back, right, left);
    MoriSetProKind(m, 0);  // dress, long sleeves: every panel whole
    const QImage view = DesignPicture(m, MoriSize, 1);
    ASSERT_EQ(view.size(), QSize(64, 96));
    auto colour = [](int position) {
        const TMoriPaletteRow& row = MoriPalette[10 * position];
        return qRgb(row.R, row.G, row.B);
    };
    for (int y = 0; y < 48; ++y)
        for (int x = 0; x < 32; ++x) {
            ASSERT_EQ(view.pixel(16 + x, y), colour(bodyValue(x, y, 0))) << x << "," << y;
            ASSERT_EQ(view.pixel(16 + x, 48 + y), colour(bodyValue(x, y, 5))) << x << "," << y;
        }
    for (int y = 0; y < 32; ++y)
        for (int x = 0; x < 16; ++x) {
            ASSERT_EQ(view.pixel(x, y), colour(sleeveValue(x, y, 1))) << x << "," << y;
            ASSERT_EQ(view.pixel(48 + x, y), colour(sleeveValue(x, y, 9))) << x << "," << y;
        }
    EXPECT_EQ(DesignPicture(m, MoriSize, 10).size(), QSize(640, 960));

    // A plain design at real size; position 15 is transparent.
    TMori plain = Record(FixtureBytes("HNI_0001.bin"));
    plain[108] = 0xF0;  // pixel (1, 0) at position 15
    const QImage p = DesignPicture(plain, MoriPlainSize, 1);
    ASSERT_EQ(p.size(), QSize(32, 32));
    EXPECT_EQ(qAlpha(p.pixel(1, 0)), 0);
    EXPECT_EQ(qAlpha(p.pixel(0, 0)), 255);
    EXPECT_TRUE(DesignPicture(plain, 100, 1).isNull());
}

namespace {

// Turns module (row, col) of the first symbol of a sheet framed at scale 2
// to the other colour.
void FlipModule(QImage& sheet, int row, int col)
{
    const int x0 = QRSheetMargin + 8 + 2 * col, y0 = QRSheetTitleBand + 8 + 2 * row;
    const bool dark = qGray(sheet.pixel(x0, y0)) < 128;
    for (int y = y0; y < y0 + 2; ++y)
        for (int x = x0; x < x0 + 2; ++x)
            sheet.setPixel(x, y, dark ? qRgb(255, 255, 255) : qRgb(0, 0, 0));
}

void FlipFirstDataModule(QImage& sheet)
{
    FlipModule(sheet, 92, 92);
}

}  // namespace

TEST_F(ReadDesignTest, SheetCheckFindsOneWrongModule)
{
    const QByteArray plain = FixtureBytes("HNI_0001.bin");
    const QByteArray pro = FixtureBytes("pro_shirt_short.bin");
    for (const QByteArray& bytes : {plain, pro}) {
        SCOPED_TRACE(bytes.size());
        TMori m = Record(bytes);
        QImage good = OurSheet(bytes, 2);
        EXPECT_TRUE(CheckSheetReadsBack(good, m, bytes.size()).ok());
        EXPECT_TRUE(SheetCheckError(good, m, bytes.size(), false).isEmpty());
        // The same sheet checked against another record.
        TMori other = m;
        other[300] ^= 1;
        const TDesignRead wrong = CheckSheetReadsBack(good, other, bytes.size());
        EXPECT_EQ(wrong.failure, TDesignReadFailure::SheetMismatch);
        EXPECT_TRUE(wrong.detail.contains(QStringLiteral("byte 300"))) << wrong.detail.toStdString();
    }
    // One module of the data region (the first bit of the mode) and one of
    // the error-correction codewords: error correction would read both to
    // the same bytes, which is exactly what the check must not accept.
    TMori m = Record(plain);
    struct Case {
        const char* name;
        int row, col;
        const char* says;
    };
    const std::array<Case, 2> cases{{{"data", 92, 92, "error-correction codewords"},
                                     {"error correction", 50, 3, "error-correction codewords"}}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QImage sheet = OurSheet(plain, 2);
        FlipModule(sheet, c.row, c.col);
        const TDesignRead r = CheckSheetReadsBack(sheet, m, MoriPlainSize);
        EXPECT_EQ(r.failure, TDesignReadFailure::SheetMismatch);
        EXPECT_TRUE(r.detail.contains(QString::fromUtf8(c.says))) << r.detail.toStdString();
    }
    // Through the seam every saving caller goes through.
    SetSheetSeam(FlipFirstDataModule);
    QImage sheet = OurSheet(plain, 2);
    const QString ja = SheetCheckError(sheet, m, MoriPlainSize, true);
    SetSheetSeam(nullptr);
    EXPECT_TRUE(ja.contains(QStringLiteral("保存していません"))) << ja.toStdString();
}
