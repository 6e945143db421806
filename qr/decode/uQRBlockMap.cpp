// The error-correction blocks of a symbol (declared in uQRDeCode.h): the
// block table of each version and level, and TBlockMap, which collects a
// decode's codewords, undoes their interleaving and corrects them.
#include "qr/decode/uQRDeCode.h"

#include <algorithm>
#include <stdexcept>

#include "qr/decode/uQRReedSolomon.h"
#include "qr/uQRTables.h"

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
