// Picture-sized buffers on 2 MB-aligned mappings: images laid out as Qt lays
// out its own, shared and freed as Qt's are, and vectors that grow on them.

#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <numeric>
#include <vector>

#include "imaging/uLargeMemory.h"

TEST(LargeMemory, ImagesAreLaidOutAsQtsOwn)
{
    struct TCase {
        QSize Size;
        QImage::Format Format;
    };
    // Below and above the size that maps; rows that need padding to 32 bits.
    const TCase cases[] = {{{3, 5}, QImage::Format_ARGB32},       {{1000, 750}, QImage::Format_ARGB32},
                           {{1001, 751}, QImage::Format_RGB888},  {{2049, 300}, QImage::Format_Mono},
                           {{4000, 3000}, QImage::Format_RGB32}, {{7, 100003}, QImage::Format_Grayscale8}};
    for (const TCase& c : cases) {
        SCOPED_TRACE(testing::Message() << c.Size.width() << " x " << c.Size.height() << " format " << c.Format);
        QImage image = LargeImage(c.Size, c.Format);
        const QImage own(c.Size, c.Format);
        ASSERT_FALSE(image.isNull());
        EXPECT_EQ(image.size(), c.Size);
        EXPECT_EQ(image.format(), c.Format);
        EXPECT_EQ(image.bytesPerLine(), own.bytesPerLine());
        // Every byte is there to be written; a copy shares them until it is changed.
        uchar* bits = image.bits();
        for (qsizetype i = 0; i < image.sizeInBytes(); ++i)
            bits[i] = uchar(i * 7);
        const QImage shared = image;
        EXPECT_EQ(shared.constBits(), image.constBits());
        QImage changed = image;
        changed.bits()[0] ^= 1;
        EXPECT_NE(changed.constBits(), image.constBits());
        image = QImage();
        EXPECT_EQ(shared.constBits()[shared.sizeInBytes() - 1], uchar((shared.sizeInBytes() - 1) * 7));
    }
}

TEST(LargeMemory, RefusesWhatHasNoImage)
{
    EXPECT_TRUE(LargeImage(QSize(0, 10), QImage::Format_ARGB32).isNull());
    EXPECT_TRUE(LargeImage(QSize(10, -1), QImage::Format_ARGB32).isNull());
    EXPECT_TRUE(LargeImage(QSize(10, 10), QImage::Format_Invalid).isNull());
    EXPECT_TRUE(LargeImage(QSize(std::numeric_limits<int>::max(), 1), QImage::Format_ARGB32).isNull());
}

TEST(LargeMemory, VectorsGrowOnIt)
{
    // From the heap's sizes through several mapped ones, the contents kept.
    std::vector<std::int16_t, TLargeAllocator<std::int16_t>> v;
    for (int i = 0; i < 3'000'000; ++i)
        v.push_back(std::int16_t(i));
    for (int i = 0; i < 3'000'000; i += 9973)
        ASSERT_EQ(v[std::size_t(i)], std::int16_t(i));
    v.reserve(5'000'000);
    EXPECT_EQ(v.back(), std::int16_t(2'999'999));
    std::vector<std::int16_t, TLargeAllocator<std::int16_t>> small(10, 3);
    EXPECT_EQ(std::accumulate(small.begin(), small.end(), 0), 30);
}

#if defined(__SANITIZE_ADDRESS__)
TEST(LargeMemoryDeathTest, WritingPastTheEndIsCaughtAsOnTheHeap)
{
    EXPECT_DEATH(
        {
            QImage image = LargeImage(QSize(1000, 750), QImage::Format_ARGB32);
            volatile uchar* bits = image.bits();
            bits[image.sizeInBytes() + 100] = 1;
        },
        "use-after-poison|buffer-overflow");
}
#endif
