// Designs read from files: a record refused for one command is refused for
// every one, with the same words, whatever the file's name; pictures give
// one design or all a sheet holds; a picture that will not load stops the
// reading with its fault.

#include <gtest/gtest.h>

#include <array>

#include <QtCore/QDir>
#include <QtCore/QFile>
#include <QtCore/QTemporaryDir>
#include <QtGui/QGuiApplication>
#include <QtGui/QImage>
#include <QtGui/QPainter>

#include "design/uCheckedSheet.h"
#include "design/uDesignFiles.h"

namespace {

// Each test writes its input files into a temporary folder of its own, passes their paths to
// ReadDesignFiles and checks the designs, the Failure and the Load fault it returns. The folder
// goes with the fixture object, so no file is shared between tests.
class DesignFilesTest : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        // QGuiApplication keeps references to argc and argv for as long as it lives, so they are
        // static. Qt allows one application per process, hence the check for one that is already
        // there.
        static int argc = 1;
        static char name[] = "test_design_files";
        static char* argv[] = {name, nullptr};
        if (!QGuiApplication::instance())
            new QGuiApplication(argc, argv);
    }
    // A fatal failure in SetUp keeps the test body from running without a folder.
    void SetUp() override { ASSERT_TRUE(FDir.isValid()); }

    // Returns the full path. The QFile closes on return, so the bytes are on disk before the path
    // is read. EXPECT is used because ASSERT cannot return from a function with a result.
    QString write(const QString& name, const QByteArray& bytes)
    {
        const QString path = FDir.filePath(name);
        QFile f(path);
        EXPECT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(bytes);
        return path;
    }
    // Only builds the name and creates nothing, which is how the tests name a missing file. An
    // empty name gives the folder itself.
    QString path(const QString& name) const { return FDir.filePath(name); }

private:
    QTemporaryDir FDir;
};

// Gives an empty array when the fixture cannot be opened. The macro has to be a string literal, as
// it is joined to "/" at compile time.
QByteArray fixtureBytes(const char* name)
{
    QFile f(QStringLiteral(ZEMBRIK_FIXTURES "/") + QString::fromLatin1(name));
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

TDesignFilesOptions recordOnly(bool pathInMessages = false)
{
    TDesignFilesOptions o;
    o.RecordOnly = true;
    o.PathInMessages = pathInMessages;
    return o;
}

}  // namespace

TEST_F(DesignFilesTest, ARecordRefusedForReadingIsRefusedForDrawingWithTheSameWords)
{
    // The right size is asserted first: it keeps the write to the kind byte in range and leaves
    // that byte as the one reason to refuse the record.
    QByteArray kind9 = fixtureBytes("pro_shirt_short.bin");
    ASSERT_EQ(kind9.size(), MoriSize);
    kind9[MoriKindOffset] = 9;
    ASSERT_TRUE(QDir(path(QString())).mkdir(QStringLiteral("folder.acnl")));
    struct Case {
        const char* name;
        QString file;
        const char* says;
    };
    // The files are written while the array is built, so they exist before the loop starts.
    const std::array<Case, 4> cases{{
        {"PRO kind 9", write(QStringLiteral("kind9.acnl"), kind9), "kind byte is 9"},
        {"100 bytes", write(QStringLiteral("short.bin"), QByteArray(100, '\1')), "has 100 bytes"},
        {"a folder", path(QStringLiteral("folder.acnl")), "is a folder"},
        {"missing", path(QStringLiteral("gone.acnl")), "cannot read"},
    }};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Default options stand for the reading command and RecordOnly for the drawing one. Both
        // get the same path, so a difference can only come from the options.
        const TDesignFiles read = ReadDesignFiles({c.file}, {});
        const TDesignFiles draw = ReadDesignFiles({c.file}, recordOnly());
        EXPECT_FALSE(read.IsValid());
        EXPECT_FALSE(draw.IsValid());
        EXPECT_TRUE(read.Designs.empty());
        EXPECT_EQ(read.Failure.failure, TDesignReadFailure::BadRecord);
        EXPECT_EQ(draw.Failure.failure, read.Failure.failure);
        // The whole text is compared here, so looking for the expected words in one of the two is
        // enough below.
        EXPECT_EQ(draw.Failure.detail, read.Failure.detail);
        EXPECT_TRUE(read.Failure.detail.contains(QString::fromUtf8(c.says))) << read.Failure.detail.toStdString();
        // Only a file that is not there (or not readable) is one the player
        // cannot have meant.
        EXPECT_EQ(read.RecordUnopened, std::string_view(c.name) == "missing");
    }
}

TEST_F(DesignFilesTest, RecordsAreNamedAsAskedAndTakenWhateverTheirNameWhenOnlyRecordsCount)
{
    const QString wrongSize = write(QStringLiteral("odd.bin"), QByteArray(7, '\0'));
    // By default the message names the file without its folder. With PathInMessages it gives the
    // path as it was passed in.
    EXPECT_TRUE(ReadDesignFiles({wrongSize}, {}).Failure.detail.startsWith(QStringLiteral("\"odd.bin\" has 7")));
    EXPECT_TRUE(ReadDesignFiles({wrongSize}, recordOnly(true))
                    .Failure.detail.startsWith(QStringLiteral("\"%1\" has 7").arg(wrongSize)));

    // A record under a picture's name: a record to the drawing command, a
    // file that is no picture to the reader of pictures.
    const QString named = write(QStringLiteral("design.png"), fixtureBytes("HNI_0001.bin"));
    const TDesignFiles asRecord = ReadDesignFiles({named}, recordOnly());
    ASSERT_TRUE(asRecord.IsValid());
    ASSERT_EQ(asRecord.Designs.size(), 1u);
    EXPECT_EQ(asRecord.Designs.front().size, MoriPlainSize);
    const TDesignFiles asPicture = ReadDesignFiles({named}, {});
    EXPECT_FALSE(asPicture.IsValid());
    // A picture's fault is reported in Load, while a record's is reported in Failure.
    EXPECT_EQ(asPicture.Load.Fault, TPictureFault::NotAPicture);
}

TEST_F(DesignFilesTest, PicturesGiveOneDesignOrAllTheSheetHoldsAndStopAtOneThatWillNotLoad)
{
    TMori a = {}, b = {};
    const QByteArray bytes = fixtureBytes("HNI_0001.bin");
    // The record starts zeroed, so bytes beyond the fixture's length stay zero. The fixture must
    // not be longer than the record.
    std::copy(bytes.begin(), bytes.end(), a.begin());
    b = a;
    b[0] = 'X';  // another title: another design
    TDesignRead ra, rb;
    ra.record = a;
    rb.record = b;
    ra.size = rb.size = MoriPlainSize;
    const TCheckedSheet codesA = MakeCheckedCodes(ra), codesB = MakeCheckedCodes(rb);
    ASSERT_TRUE(codesA.IsValid() && codesB.IsValid());
    // Room for two codes side by side with 20 white pixels on every outer side.
    QImage both(codesA.Pages[0].width() * 2 + 40, codesA.Pages[0].height() + 40, QImage::Format_ARGB32);
    both.fill(Qt::white);
    {
        // The painter has its own block so that it is finished before the image is saved.
        QPainter p(&both);
        p.drawImage(20, 20, codesA.Pages[0]);
        p.drawImage(20 + codesA.Pages[0].width(), 20, codesB.Pages[0]);
    }
    const QString sheet = path(QStringLiteral("two.png"));
    ASSERT_TRUE(both.save(sheet));

    TDesignFilesOptions all;
    all.All = true;
    const TDesignFiles every = ReadDesignFiles({sheet}, all);
    ASSERT_TRUE(every.IsValid());
    ASSERT_EQ(every.Designs.size(), 2u);
    // The designs come in the order of the sheet, the left code first.
    EXPECT_EQ(every.Designs[0].record, a);
    EXPECT_EQ(every.Designs[1].record, b);

    // Without All, two designs in one picture are refused; neither is picked.
    const TDesignFiles one = ReadDesignFiles({sheet}, {});
    EXPECT_FALSE(one.IsValid());
    EXPECT_EQ(one.Failure.failure, TDesignReadFailure::SeveralDesigns);

    // The first picture reads, the second is not there: no design, the fault
    // of the second.
    const TDesignFiles stopped = ReadDesignFiles({sheet, path(QStringLiteral("missing.png"))}, all);
    EXPECT_FALSE(stopped.IsValid());
    EXPECT_TRUE(stopped.Designs.empty());
    EXPECT_EQ(stopped.Load.Fault, TPictureFault::NotAFile);
    EXPECT_EQ(stopped.Load.Name, QStringLiteral("missing.png"));
}
