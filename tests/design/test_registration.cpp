// Registration from a picture: the screenshot and the search for its one
// code give the identity and names the record carries; pictures that hold no
// plain design's code are refused with the reason; the user's line.

#include <gtest/gtest.h>

#include <array>

#include <QtCore/QFile>
#include <QtGui/QGuiApplication>
#include <QtGui/QImage>

#include "design/uCheckedSheet.h"
#include "design/uRegistration.h"

namespace {

// Checks registrations made from pictures against record bytes kept in fixture files. fixture()
// turns a bare file name into a path and fixtureRead() loads a record, which serves both as the
// expected value and as input to MakeCheckedCodes, whose first page is then read back as a
// picture. Readable pictures are followed through to record, identity and names, refused ones to
// their fault and reason. The user line is checked on strings alone.
class RegistrationTest : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        // QGuiApplication keeps references to argc and argv, so they are static to outlive this
        // function.
        static int argc = 1;
        static char name[] = "test_registration";
        static char* argv[] = {name, nullptr};
        // Qt allows one application object per process, so an existing one is reused.
        if (!QGuiApplication::instance())
            new QGuiApplication(argc, argv);
    }
};

QString fixture(const char* name)
{
    return QStringLiteral(ZEMBRIK_FIXTURES "/") + QString::fromLatin1(name);
}

TDesignRead fixtureRead(const char* name)
{
    QFile f(fixture(name));
    TDesignRead read;
    if (f.open(QIODevice::ReadOnly)) {
        const QByteArray bytes = f.readAll();
        std::copy(bytes.begin(), bytes.end(), read.record.begin());
        read.size = static_cast<int>(bytes.size());
    }
    return read;
}

}  // namespace

TEST_F(RegistrationTest, TheScreenshotGivesTheIdentityAndNamesItsRecordCarries)
{
    const TDesignRead expected = fixtureRead("HNI_0001.bin");
    // Stops here if the fixture did not load at its full size, before its bytes are used as the
    // expected value.
    ASSERT_EQ(expected.size, MoriPlainSize);
    const auto [player, village] = RecordNames(expected.record);
    // With an empty name, the player comparison below would prove little.
    ASSERT_FALSE(player.isEmpty());

    const TRegistration fromFile = RegistrationFromPicture(fixture("HNI_0001.jpg"));
    const TRegistration fromScreenshot = RecordFromScreenshot(QImage(fixture("HNI_0001.jpg")));
    // A saved sheet of the player's own design registers too.
    const TRegistration fromSheet = RegistrationFromPicture(MakeCheckedCodes(expected).Pages.at(0));
    for (const TRegistration* r : {&fromFile, &fromScreenshot, &fromSheet}) {
        ASSERT_TRUE(r->IsValid()) << r->Why.toStdString();
        EXPECT_EQ(r->Record, expected.record);
        EXPECT_EQ(r->Identity(), MoriGetIdentity(expected.record));
        EXPECT_EQ(r->Player, player);
        EXPECT_EQ(r->Village, village);
    }
    // Just the registration made from a path is checked for a name: the file name without its
    // directory.
    EXPECT_EQ(fromFile.Load.Name, QStringLiteral("HNI_0001.jpg"));
}

TEST_F(RegistrationTest, PicturesWithoutAPlainDesignsCodeAreRefusedWithTheReason)
{
    // Deliberately not 400 x 240, so one image serves both the "nothing" and the "another size"
    // case.
    QImage blank(120, 90, QImage::Format_ARGB32);
    blank.fill(Qt::white);
    // Has the screenshot's size, so the refusal must come from the search for a code.
    QImage blankShot(400, 240, QImage::Format_ARGB32);
    blankShot.fill(Qt::white);
    const QImage proCodes = MakeCheckedCodes(fixtureRead("pro_shirt_short.bin")).Pages.at(0);

    struct Case {
        const char* name;
        TRegistration r;
        const char* says;
    };
    // Each text need only occur somewhere in Why. The last one holds both the size mismatch and
    // the search result.
    const std::array<Case, 4> cases{{
        {"nothing", RegistrationFromPicture(blank), "no QR code found in the picture"},
        {"a PRO design", RegistrationFromPicture(proCodes), "the picture holds 4 QR codes"},
        {"a screenshot without a code", RecordFromScreenshot(blankShot), "no readable QR code: "},
        {"another size", RecordFromScreenshot(blank),
         "the picture is 120 x 90, not the 400 x 240 screenshot; no QR code found in the picture"},
    }};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_FALSE(c.r.IsValid());
        EXPECT_EQ(c.r.Fault, TRegistrationFault::NoDesignCode);
        EXPECT_TRUE(c.r.Why.contains(QString::fromUtf8(c.says))) << c.r.Why.toStdString();
    }

    // A picture that cannot be loaded has its own fault, with the cause in Load.
    const TRegistration missing = RegistrationFromPicture(fixture("no such picture.jpg"));
    EXPECT_EQ(missing.Fault, TRegistrationFault::PictureUnloaded);
    EXPECT_EQ(missing.Load.Fault, TPictureFault::NotAFile);
}

TEST(RegistrationLine, NamesTheUserAsTheSewingMachineDoes)
{
    EXPECT_EQ(UserLine(QStringLiteral("Mia"), QStringLiteral("Seaside")),
              QStringLiteral("ミシン利用者: Mia さん / Seaside 村"));
    // The placeholder names pass through the same pattern, still followed by さん and 村.
    EXPECT_EQ(UserLine(NobodyPlayer, NobodyVillage), QStringLiteral("ミシン利用者: だれか さん / どこかの 村"));
}
