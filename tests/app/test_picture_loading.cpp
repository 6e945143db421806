// Loading pictures on worker threads: what lands, what never does, and that
// no worker outlives its loader.

#include "app/uPictureLoading.h"

#include <QtCore/QCoreApplication>
#include <QtCore/QFile>
#include <QtCore/QTemporaryDir>
#include <QtGui/QImage>

#include <gtest/gtest.h>

#include <array>
#include <functional>
#include <new>
#include <stdexcept>
#include <vector>

#include "design/uDesignPipeline.h"
#include "tests/app/held_decoder.h"

namespace {

// Drives the picture loader with real image files and with decoders that a test can hold back or
// make throw, then checks what reaches the landing callback. Each test starts loads and runs the
// event loop until the loader is idle, because results arrive only while that loop runs. Landed
// pictures gather in one vector, so a test that goes through several rounds clears it before each.
constexpr std::uint32_t White = 0xFFFFFF;

class PictureLoadingTest : public ::testing::Test
{
protected:
    void SetUp() override { ASSERT_TRUE(dir.isValid()); }

    // The suffix of the name picks the file format, as save() is given none, so one helper yields
    // PNG, JPEG and BMP files.
    QString Picture(const QString& name, QSize size)
    {
        QImage img(size, QImage::Format_ARGB32);
        // Scaling by the size keeps red and green within a byte: at width 120 the last column
        // gives 119 * 255 / 120 = 252.
        for (int y = 0; y < size.height(); ++y)
            for (int x = 0; x < size.width(); ++x)
                img.setPixel(x, y, qRgb(x * 255 / size.width(), y * 255 / size.height(), (x ^ y) & 0xFF));
        const QString path = dir.filePath(name);
        EXPECT_TRUE(img.save(path));
        return path;
    }
    // Runs the event loop until done() holds; a worker's result wakes it.
    static void ProcessUntil(const std::function<bool()>& done)
    {
        // The condition is tested before the first wait, so one that already holds returns at
        // once. There is no timeout: done() must come true through an event on this thread.
        while (!done())
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    }
    void WaitIdle()
    {
        // Both conditions are needed. A cancelled or overtaken load is no longer pending while its
        // worker still runs, and a wrong late landing must get its chance before the checks.
        ProcessUntil([this] { return !loading->Pending() && loading->Workers() == 0; });
    }

    QTemporaryDir dir;
    // Declared before the loader, so it is destroyed after it and the callback never writes to a
    // dead vector.
    std::vector<TLoadedPicture> landed;
    std::unique_ptr<TPictureLoading> loading =
        std::make_unique<TPictureLoading>([this](TLoadedPicture& l) { landed.push_back(std::move(l)); });
};

TEST_F(PictureLoadingTest, LandsOnceWithTheShrinkAskedFor)
{
    const QString notes = dir.filePath(QStringLiteral("notes.jpg"));
    {
        QFile f(notes);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("not a picture at all\n");
    }
    struct Case {
        const char* name;
        QString path;
        bool make;
        int kind;
        TPictureFault fault;
        QSize size;  // empty: no picture
    };
    const std::array<Case, 5> cases{{
        {"plain", Picture(QStringLiteral("plain.png"), {120, 90}), true, 0, TPictureFault::None, {120, 90}},
        {"dress", Picture(QStringLiteral("dress.jpg"), {200, 300}), true, 3, TPictureFault::None, {200, 300}},
        {"mural: no shrink", Picture(QStringLiteral("mural.bmp"), {64, 48}), false, 0, TPictureFault::None,
         {64, 48}},
        {"not a picture", notes, true, 0, TPictureFault::NotAPicture, {}},
        {"missing", dir.filePath(QStringLiteral("gone.png")), true, 0, TPictureFault::NotAFile, {}},
    }};
    const auto halve = [](const QImage& picture) { return picture.scaled(picture.size() / 2); };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        landed.clear();
        loading->Start(c.path, {c.make, c.kind, QRectF(), White, halve});
        // Holds even for the missing file: its fault is not reported from within Start but lands
        // later like a picture.
        EXPECT_TRUE(loading->Pending());
        WaitIdle();
        ASSERT_EQ(landed.size(), 1u);
        const TLoadedPicture& l = landed.front();
        EXPECT_EQ(l.Path, c.path);
        EXPECT_EQ(l.Load.Fault, c.fault);
        EXPECT_FALSE(l.Failure);
        // A file that can't be read still lands, with a fault and no source, so the checks below
        // would dereference null.
        if (c.size.isEmpty()) {
            EXPECT_FALSE(l.Source);
            EXPECT_TRUE(l.Thumb.isNull());
            continue;
        }
        ASSERT_TRUE(l.Source);
        EXPECT_EQ(l.Source->Picture().size(), c.size);
        EXPECT_EQ(l.Thumb.size(), c.size / 2);
        // The first preview's shrink was made on the worker, and only that.
        EXPECT_EQ(l.Source->Kept(c.kind, QRectF(), White), c.make);
        // Asks for a neighbouring kind, wrapped to 0..6: kind 3 asks for 4.
        EXPECT_FALSE(l.Source->Kept((c.kind + 1) % 7, QRectF(), White));
    }
}

TEST_F(PictureLoadingTest, LatestLoadWinsWhicheverEndsFirst)
{
    THeldDecoder held;
    loading->SetDecoder(held.Decoder());
    const QString first = Picture(QStringLiteral("first.png"), {40, 30});
    const QString second = Picture(QStringLiteral("second.png"), {30, 40});
    for (const bool earlierEndsFirst : {true, false}) {
        SCOPED_TRACE(earlierEndsFirst ? "the earlier load ends first" : "the earlier load ends last");
        landed.clear();
        held.Hold(QStringLiteral("first.png"));
        held.Hold(QStringLiteral("second.png"));
        loading->Start(first, {true, 0, QRectF(), White, {}});
        loading->Start(second, {true, 0, QRectF(), White, {}});
        // Starting the second load doesn't end the first; both workers sit in the held decoder.
        EXPECT_EQ(loading->Workers(), 2);
        if (earlierEndsFirst) {
            held.Release(QStringLiteral("first.png"));
            // The count falls to 1 once the overtaken worker is done, so its result had its chance
            // to land and the newer load must still be pending.
            ProcessUntil([this] { return loading->Workers() == 1; });
            EXPECT_TRUE(landed.empty());
            EXPECT_TRUE(loading->Pending());
            held.Release(QStringLiteral("second.png"));
        } else {
            held.Release(QStringLiteral("second.png"));
            // The newer load lands while the older is still held; releasing the older afterwards
            // tests that it can't land second.
            ProcessUntil([this] { return !loading->Pending(); });
            held.Release(QStringLiteral("first.png"));
        }
        WaitIdle();
        ASSERT_EQ(landed.size(), 1u);
        EXPECT_EQ(landed.front().Path, second);
        ASSERT_TRUE(landed.front().Source);
        EXPECT_EQ(landed.front().Source->Picture().size(), QSize(30, 40));
    }
    EXPECT_FALSE(held.GaveUp());
}

TEST_F(PictureLoadingTest, CancelledOrDestroyedLoadsNeverLand)
{
    THeldDecoder held;
    loading->SetDecoder(held.Decoder());
    const QString photo = Picture(QStringLiteral("photo.png"), {40, 30});

    held.Hold(QStringLiteral("photo.png"));
    loading->Start(photo, {true, 0, QRectF(), White, {}});
    loading->Cancel();
    // Cancel takes effect at once, though the worker is still held in the decoder.
    EXPECT_FALSE(loading->Pending());
    held.Release(QStringLiteral("photo.png"));
    WaitIdle();
    EXPECT_TRUE(landed.empty());

    // Going while its workers still decode: they are waited for, and what
    // they deliver afterwards goes nowhere (ASan watches the rest).
    loading->Start(photo, {true, 2, QRectF(), White, {}});
    loading->SetDecoder([](const QString& path, QImage& picture, const TScaleChoice& scaleOf) { return LoadPicture(path, picture, scaleOf); });
    loading->Start(Picture(QStringLiteral("big.jpg"), {1600, 1200}), {true, 1, QRectF(), White, {}});
    // No events run between the last two starts and this line, so neither load can have landed
    // earlier.
    loading.reset();
    // Gives deliveries still queued a chance to run; the vector outlives the loader, so a stray
    // one would show.
    QCoreApplication::processEvents();
    EXPECT_TRUE(landed.empty());
}

TEST_F(PictureLoadingTest, AnExceptionOfTheDecoderLandsAsTheFailure)
{
    loading->SetDecoder([](const QString&, QImage&, const TScaleChoice&) -> TPictureLoad { throw std::bad_alloc(); });
    loading->Start(Picture(QStringLiteral("photo.png"), {40, 30}), {true, 0, QRectF(), White, {}});
    WaitIdle();
    ASSERT_EQ(landed.size(), 1u);
    EXPECT_FALSE(landed.front().Source);
    // Must stop the test when empty, since rethrowing a null exception pointer is undefined.
    ASSERT_TRUE(landed.front().Failure);
    EXPECT_THROW(std::rethrow_exception(landed.front().Failure), std::bad_alloc);
}

}  // namespace
