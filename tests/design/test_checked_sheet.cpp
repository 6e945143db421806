// Checked sheets: a plain, a PRO and a mural sheet come back with each code
// where the sheet says, every code reading back to its record; a sheet that
// does not read back gives the fault and nothing to show.

#include <gtest/gtest.h>

#include <array>
#include <vector>

#include <QtCore/QFile>
#include <QtGui/QGuiApplication>
#include <QtGui/QImage>

#include "design/uCheckedSheet.h"
#include "design/uTobiMoriQRPack.h"
#include "design/uDesignPipeline.h"

namespace {

class CheckedSheetTest : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        static int argc = 1;
        static char name[] = "test_checked_sheet";
        static char* argv[] = {name, nullptr};
        if (!QGuiApplication::instance())
            new QGuiApplication(argc, argv);
    }
    void TearDown() override { SetSheetSeam(nullptr); }
};

TMoriIdentity identity()
{
    TMoriIdentity id{};
    for (int i = 0; i < MoriIdentitySize; ++i)
        id[i] = static_cast<std::uint8_t>(0x30 + i);
    return id;
}

QImage stripes(int w, int h)
{
    QImage img(w, h, QImage::Format_ARGB32);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            img.setPixel(x, y, qRgb(255 * x / w, (x / 9 + y / 13) % 2 ? 220 : 40, 255 * y / h));
    return img;
}

// A record file of the fixtures as a read design: record and size.
TDesignRead fixtureRead(const char* name)
{
    QFile f(QStringLiteral(ZEMBRIK_FIXTURES "/") + QString::fromLatin1(name));
    TDesignRead read;
    if (f.open(QIODevice::ReadOnly)) {
        const QByteArray bytes = f.readAll();
        std::copy(bytes.begin(), bytes.end(), read.record.begin());
        read.size = static_cast<int>(bytes.size());
    }
    return read;
}

// The design that each symbol rectangle of sheet holds, each cut out as a
// picture of its own: the rectangles must hold whole codes, one each, that
// together make the design.
TDesignRead readSymbolsApart(const TCheckedSheet& sheet)
{
    std::vector<std::pair<QString, QImage>> pictures;
    for (std::size_t n = 0; n < sheet.Pages.size(); ++n)
        for (const QRect& r : sheet.Symbols[n])
            pictures.emplace_back(QStringLiteral("symbol"), sheet.Pages[n].copy(r));
    return ReadDesignPictures(pictures);
}

// Whites the whole sheet out, as a drawing fault at its worst would.
void blank(QImage& sheet)
{
    sheet.fill(Qt::white);
}

}  // namespace

TEST_F(CheckedSheetTest, PlainAndProSheetsComeBackCheckedWithTheirSymbolPlaces)
{
    struct Case {
        const char* name;
        TMori record;
        int kind;
        int symbols;
    };
    const TDesign plain = MakeDesign(stripes(64, 64), 0, 2, QStringLiteral("plain"), identity());
    const TDesign dress = MakeDesign(stripes(60, 90), 1, 1, QStringLiteral("dress"), identity());
    const std::array<Case, 3> cases{{{"plain", plain.Record, 0, 1},
                                     {"PRO dress", dress.Record, 1, 4},
                                     {"PRO shirt read back", fixtureRead("pro_shirt_short.bin").record, 5, 4}}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const TCheckedSheet sheet = MakeCheckedSheet(c.record, c.kind, QStringLiteral("さくら"), QStringLiteral("foot"));
        ASSERT_TRUE(sheet.IsValid());
        ASSERT_EQ(sheet.Pages.size(), 1u);
        // The very sheet the design's drawing gives, nothing added.
        EXPECT_EQ(sheet.Pages.front(), MakeDesignSheet(c.record, QStringLiteral("さくら"), c.kind, QStringLiteral("foot")));
        ASSERT_EQ(sheet.Symbols.front().size(), std::size_t(c.symbols));
        const TDesignRead apart = readSymbolsApart(sheet);
        ASSERT_TRUE(apart.ok()) << apart.detail.toStdString();
        const int size = c.kind == 0 ? MoriPlainSize : MoriSize;
        EXPECT_EQ(apart.size, size);
        EXPECT_TRUE(std::equal(c.record.begin(), c.record.begin() + size, apart.record.begin()));
    }
}

TEST_F(CheckedSheetTest, MuralPagesComeBackWithEveryTilesCodeWhereThePageSaysIt)
{
    const TMural mural = MakeMural(stripes(120, 60), {3, 2}, 0, QStringLiteral("wall"), identity());
    ASSERT_TRUE(mural.IsValid());
    // Low pages, so that the sheet runs over more than one.
    const TCheckedSheet sheet = MakeCheckedMuralSheets(mural, QStringLiteral("wall"), QStringLiteral("foot"), 700);
    ASSERT_TRUE(sheet.IsValid());
    ASSERT_GT(sheet.Pages.size(), 1u);
    ASSERT_EQ(sheet.Symbols.size(), sheet.Pages.size());
    std::size_t tile = 0;
    for (std::size_t n = 0; n < sheet.Pages.size(); ++n)
        for (const QRect& r : sheet.Symbols[n]) {
            SCOPED_TRACE(tile);
            ASSERT_LT(tile, mural.Tiles.size());
            EXPECT_TRUE(CheckSheetReadsBack(sheet.Pages[n].copy(r), mural.Tiles[tile++].Record, MoriPlainSize).ok());
        }
    EXPECT_EQ(tile, mural.Tiles.size());

    // Stacked, the pages make one picture and the symbols move with them.
    std::vector<QRect> all;
    const QImage stacked = sheet.Stacked(&all);
    ASSERT_EQ(all.size(), mural.Tiles.size());
    const QRect last = all.back();
    EXPECT_TRUE(CheckSheetReadsBack(stacked.copy(last), mural.Tiles.back().Record, MoriPlainSize).ok());
    int height = 0;
    for (const QImage& page : sheet.Pages)
        height += page.height();
    EXPECT_EQ(stacked.height(), height);
}

TEST_F(CheckedSheetTest, ASheetThatDoesNotReadBackGivesTheFaultAndNoPage)
{
    const TDesign plain = MakeDesign(stripes(40, 40), 0, 0, QStringLiteral("p"), identity());
    const TMural mural = MakeMural(stripes(80, 40), {2, 1}, 0, QStringLiteral("m"), identity());
    TDesignRead read;
    read.record = plain.Record;
    read.size = MoriPlainSize;
    SetSheetSeam(blank);
    const std::array<TCheckedSheet, 3> sheets{MakeCheckedSheet(plain.Record, 0, QStringLiteral("p"), {}),
                                              MakeCheckedMuralSheets(mural, QStringLiteral("m"), {}),
                                              MakeCheckedCodes(read)};
    for (const TCheckedSheet& sheet : sheets) {
        EXPECT_FALSE(sheet.IsValid());
        EXPECT_EQ(sheet.Fault, TSheetFault::ReadsBackWrong);
        EXPECT_TRUE(sheet.Pages.empty());
        EXPECT_EQ(sheet.Check.failure, TDesignReadFailure::SheetMismatch);
        EXPECT_TRUE(sheet.FaultDetail(false).contains(QStringLiteral("0 QR codes found, 1 made")))
            << sheet.FaultDetail(false).toStdString();
        EXPECT_TRUE(sheet.FaultDetail(true).contains(QStringLiteral("保存していません")));
    }
    // A mural names the tile that failed: the first.
    EXPECT_EQ(sheets[1].Tile, QStringLiteral("1-1"));
    EXPECT_TRUE(sheets[1].FaultDetail(false).startsWith(QStringLiteral("1-1: ")));
    EXPECT_TRUE(sheets[0].Tile.isEmpty());
}

TEST_F(CheckedSheetTest, BareCodesAreTheGamesCodesReadBack)
{
    for (const TDesignRead& read : {fixtureRead("HNI_0001.bin"), fixtureRead("pro_shirt_short.bin")}) {
        const TMori& record = read.record;
        SCOPED_TRACE(read.size);
        const TCheckedSheet codes = MakeCheckedCodes(read);
        ASSERT_TRUE(codes.IsValid());
        QImage expected;
        if (read.pro())
            MoriToProQR(record, expected);
        else
            MoriToQR(record, expected);
        EXPECT_EQ(codes.Pages.front(), expected);
        const TDesignRead apart = readSymbolsApart(codes);
        ASSERT_TRUE(apart.ok()) << apart.detail.toStdString();
        EXPECT_EQ(apart.size, read.size);
    }
}
