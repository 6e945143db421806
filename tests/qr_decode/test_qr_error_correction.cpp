// Reed-Solomon correction of one block: every codeword count of the table,
// errors up to the block's capacity corrected, more refused untouched.

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <random>
#include <set>
#include <vector>

#include "qr/decode/uQRReedSolomon.h"
#include "qr/decode/uQRDeCode.h"
#include "qr/uQRTables.h"

namespace {

// k data codewords followed by their e error-correction codewords: the
// remainder of data(x) * x^e divided by the generator, worked out here
// coefficient by coefficient rather than with the encoder's tables of exponents.
std::vector<std::uint8_t> Codeword(const std::vector<std::uint8_t>& data, int e)
{
    auto mul = [](int a, int b) {
        int p = 0;
        for (; b; b >>= 1, a = (a << 1) ^ ((a & 0x80) ? 0x11D : 0))
            if (b & 1)
                p ^= a;
        return p & 0xFF;
    };
    // g(x) = (x - 1)(x - 2)(x - 4)... lowest degree first.
    std::vector<int> g{1};
    for (int i = 0, root = 1; i < e; ++i, root = mul(root, 2)) {
        std::vector<int> next(g.size() + 1, 0);
        for (std::size_t j = 0; j < g.size(); ++j) {
            next[j + 1] ^= g[j];
            next[j] ^= mul(g[j], root);
        }
        g = next;
    }
    std::vector<int> rem(e, 0);  // highest degree first
    for (const std::uint8_t d : data) {
        const int lead = d ^ rem[0];
        rem.erase(rem.begin());
        rem.push_back(0);
        for (int j = 0; j < e; ++j)
            rem[j] ^= mul(lead, g[e - 1 - j]);
    }
    std::vector<std::uint8_t> block = data;
    block.insert(block.end(), rem.begin(), rem.end());
    return block;
}

// Puts errors of random non-zero values at `count` distinct positions.
std::vector<std::uint8_t> Damage(std::vector<std::uint8_t> block, int count, std::mt19937& rng)
{
    std::vector<int> at(block.size());
    for (std::size_t i = 0; i < at.size(); ++i)
        at[i] = static_cast<int>(i);
    std::shuffle(at.begin(), at.end(), rng);
    for (int k = 0; k < count; ++k)
        block[at[k]] ^= static_cast<std::uint8_t>(1 + rng() % 255);
    return block;
}

}  // namespace

TEST(QRErrorCorrection, TheStandardsVersion1MBlock)
{
    // The digits "01234567" at version 1-M: 16 data codewords and the 10
    // error-correction codewords of ISO/IEC 18004's worked example.
    const std::vector<std::uint8_t> block{0x10, 0x20, 0x0C, 0x56, 0x61, 0x80, 0xEC, 0x11, 0xEC, 0x11, 0xEC, 0x11, 0xEC,
                                          0x11, 0xEC, 0x11, 0xA5, 0x24, 0xD4, 0xC1, 0xED, 0x36, 0xC7, 0x87, 0x2C, 0x55};
    ASSERT_EQ(Codeword({block.begin(), block.begin() + 16}, 10), block);
    std::vector<std::uint8_t> read = block;
    EXPECT_EQ(qr::CorrectBlock(read, 10, 5), 0);
    read[0] = 0x00;   // first data codeword
    read[25] ^= 0xFF; // last error-correction codeword
    read[7] = 0x12;
    EXPECT_EQ(qr::CorrectBlock(read, 10, 5), 3);
    EXPECT_EQ(read, block);
}

// Every error-correction codeword count of the table, in blocks of the
// lengths the table gives it: up to half of them corrected, and the block
// back exactly; one more than the capacity refused with the block untouched.
TEST(QRErrorCorrection, UpToCapacityCorrectedBeyondRefused)
{
    std::mt19937 rng(20261215);
    std::set<std::pair<int, int>> shapes;  // (error-correction, total) codewords
    for (int v = 1; v <= 40; ++v)
        for (int l = 0; l < 4; ++l) {
            const TRS_BLOCK g = RSBlockRow(v)[l];
            shapes.insert({g.c1 - g.k1, g.c1});
            if (g.b2)
                shapes.insert({g.c2 - g.k2, g.c2});
        }
    for (const auto& [e, n] : shapes) {
        SCOPED_TRACE(testing::Message() << e << " of " << n << " codewords");
        std::vector<std::uint8_t> data(n - e);
        for (auto& d : data)
            d = static_cast<std::uint8_t>(rng());
        const std::vector<std::uint8_t> good = Codeword(data, e);
        const int t = e / 2;
        for (int errors = 0; errors <= t + 2; ++errors) {
            SCOPED_TRACE(errors);
            const std::vector<std::uint8_t> bad = Damage(good, errors, rng);
            std::vector<std::uint8_t> read = bad;
            if (errors <= t) {
                EXPECT_EQ(qr::CorrectBlock(read, e, t), errors);
                EXPECT_EQ(read, good);
            } else {
                EXPECT_EQ(qr::CorrectBlock(read, e, t), -1);
                EXPECT_EQ(read, bad);
            }
        }
    }
}

TEST(QRErrorCorrection, CapacityLimitsAndBadShapes)
{
    std::mt19937 rng(7);
    std::vector<std::uint8_t> data(19);
    for (auto& d : data)
        d = static_cast<std::uint8_t>(rng());
    const std::vector<std::uint8_t> good = Codeword(data, 7);
    // Version 1-L keeps 3 of its 7 codewords back: 2 errors, not 3.
    EXPECT_EQ(CorrectableErrors(1, 0), 2);
    std::vector<std::uint8_t> three = Damage(good, 3, rng);
    const std::vector<std::uint8_t> before = three;
    EXPECT_EQ(qr::CorrectBlock(three, 7, CorrectableErrors(1, 0)), -1);
    EXPECT_EQ(three, before);
    EXPECT_EQ(qr::CorrectBlock(three, 7, 3), 3);
    EXPECT_EQ(three, good);

    struct Case {
        int version, level, capacity;
    };
    static constexpr std::array<Case, 8> Capacities{{
        {1, 1, 4}, {1, 2, 6}, {1, 3, 8}, {2, 0, 4}, {3, 0, 7}, {2, 1, 8}, {19, 1, 13}, {40, 3, 15},
    }};
    for (const Case& c : Capacities) {
        SCOPED_TRACE(testing::Message() << "version " << c.version << " level " << c.level);
        EXPECT_EQ(CorrectableErrors(c.version, c.level), c.capacity);
    }

    std::vector<std::uint8_t> shortBlock(7, 0);
    EXPECT_EQ(qr::CorrectBlock(shortBlock, 7, 3), -1);  // no data codeword
    std::vector<std::uint8_t> block = good;
    EXPECT_EQ(qr::CorrectBlock(block, 0, 0), -1);
    EXPECT_EQ(qr::CorrectBlock(block, 31, 15), -1);
}
