#include "design/uTobiMoriQR.h"

#include <algorithm>

namespace {

constexpr int RowBytes = MoriRowBytes;
constexpr int PlainFrontOffset = MoriFrontOffset;
constexpr int BackOffset = MoriBackOffset;
constexpr int RightSleeveOffset = MoriRightSleeveOffset;
constexpr int LeftSleeveOffset = MoriLeftSleeveOffset;
constexpr int FrontTailOffset = MoriFrontTailOffset;
constexpr int BackTailOffset = MoriBackTailOffset;
constexpr int ZeroTailOffset = MoriProPixelEnd;

std::uint8_t packPair(std::int32_t left, std::int32_t right)
{
    return static_cast<std::uint8_t>((right * 16 + left) & 0xFF);
}

void putTitleAndPalette(TMori& mori, const std::u16string& name, const TMoriColors& colors)
{
    MoriPutText(mori, MoriTitle(name), MoriTitleOffset, MoriTitleUnits);
    for (int i = 0; i < 15; ++i)
        mori[MoriPaletteOffset + i] = static_cast<std::uint8_t>(colors[i] & 0xFF);
}

// Body rows [y0, y1) of a column-major 32 x 48 grid into consecutive rows at offset.
void putBodyRows(TMori& mori, int offset, const TMoriBody& body, int y0, int y1)
{
    for (int y = y0; y < y1; ++y)
        for (int j = 0; j < RowBytes; ++j)
            mori[offset + RowBytes * (y - y0) + j] =
                packPair(body[(2 * j) * MoriBodyRows + y], body[(2 * j + 1) * MoriBodyRows + y]);
}

// A sleeve is stored turned a quarter turn counter-clockwise: stored row r is
// grid column 15 - r read from the top, so the first row is the rightmost column.
void putSleeve(TMori& mori, int offset, const TMoriSleeve& sleeve)
{
    for (int r = 0; r < MoriSleeveCols; ++r) {
        const int x = MoriSleeveCols - 1 - r;
        for (int j = 0; j < RowBytes; ++j)
            mori[offset + RowBytes * r + j] =
                packPair(sleeve[x * MoriSleeveRows + 2 * j], sleeve[x * MoriSleeveRows + 2 * j + 1]);
    }
}

void blank(TMori& mori, int from, int to)  // [from, to)
{
    std::fill(mori.begin() + from, mori.begin() + to, MoriBlank);
}

}  // namespace

void MoriClear(TMori& mori)
{
    mori.fill(0);
}

TMoriIdentity MoriGetIdentity(const TMori& mori)
{
    TMoriIdentity identity{};
    const auto head = mori.begin() + MoriIdHeadOffset;
    const auto tail = mori.begin() + MoriIdTailOffset;
    std::copy(tail, tail + MoriIdTailSize, std::copy(head, head + MoriIdHeadSize, identity.begin()));
    return identity;
}

void MoriPutIdentity(TMori& mori, const TMoriIdentity& identity)
{
    const auto tail = identity.begin() + MoriIdHeadSize;
    std::copy(identity.begin(), tail, mori.begin() + MoriIdHeadOffset);
    std::copy(tail, identity.end(), mori.begin() + MoriIdTailOffset);
}

std::u16string MoriTitle(const std::u16string& name)
{
    std::u16string title = name.substr(0, MoriTitleUnits);
    // Whatever followed a first half at the end is not part of the title.
    if (!title.empty() && title.back() >= 0xD800 && title.back() <= 0xDBFF)
        title.pop_back();
    return title;
}

void MoriPutText(TMori& mori, const std::u16string& text, int o, int n)
{
    if (o < 0 || n <= 0)
        return;
    n = std::min(n, (MoriSize - o) / 2);
    for (int i = 0; i < n; ++i)
        mori[o + 2 * i] = mori[o + 2 * i + 1] = 0;
    const int units = std::min<int>(n, static_cast<int>(text.size()));
    for (int i = 0; i < units; ++i) {
        mori[o + 2 * i] = static_cast<std::uint8_t>(text[i] & 0xFF);
        mori[o + 2 * i + 1] = static_cast<std::uint8_t>(text[i] >> 8);
    }
}

std::u16string MoriGetText(const TMori& mori, int o, int n)
{
    std::u16string text;
    if (o < 0)
        return text;
    n = std::min(n, (MoriSize - o) / 2);
    for (int i = 0; i < n; ++i) {
        const char16_t unit = static_cast<char16_t>(mori[o + 2 * i] | (mori[o + 2 * i + 1] << 8));
        if (unit != 0)
            text.push_back(unit);
    }
    return text;
}

namespace {

// The Japanese edition's names fill at most the field's first 6 units; a
// longer name (the English edition allows 8) runs on into the rest of the
// 20-byte field up to a zero unit. Past a shorter name the rest of the field
// is not the name's and is not read.
std::u16string getName(const TMori& mori, int o)
{
    std::u16string name = MoriGetText(mori, o, MoriNameUnits);
    if (name.size() < static_cast<std::size_t>(MoriNameUnits))
        return name;
    for (int i = MoriNameUnits; i < MoriNameFieldUnits; ++i) {
        const char16_t unit = static_cast<char16_t>(mori[o + 2 * i] | (mori[o + 2 * i + 1] << 8));
        if (unit == 0)
            break;
        name.push_back(unit);
    }
    return name;
}

}  // namespace

std::pair<std::u16string, std::u16string> MoriGetNames(const TMori& mori)
{
    return {getName(mori, MoriPlayerOffset), getName(mori, MoriVillageOffset)};
}

void MoriSetDesign(TMori& mori, const std::u16string& name, const TMoriColors& colors,
                   const TMoriBody& body)
{
    putTitleAndPalette(mori, name, colors);
    putBodyRows(mori, PlainFrontOffset, body, 0, 32);
    // The identity bytes restored from the settings carry the kind of the
    // design the player registered from, which may be a hat or a standee
    // (620 bytes too); left as it is, every plain design would become one.
    mori[MoriKindOffset] = MoriPlainKind;
}

void MoriSetProDesign(TMori& mori, const std::u16string& name, const TMoriColors& colors,
                      const TMoriBody& front, const TMoriBody& back,
                      const TMoriSleeve& rightSleeve, const TMoriSleeve& leftSleeve)
{
    putTitleAndPalette(mori, name, colors);
    putBodyRows(mori, PlainFrontOffset, front, 0, 32);
    putBodyRows(mori, BackOffset, back, 0, 32);
    putSleeve(mori, RightSleeveOffset, rightSleeve);
    putSleeve(mori, LeftSleeveOffset, leftSleeve);
    putBodyRows(mori, FrontTailOffset, front, 32, 48);
    putBodyRows(mori, BackTailOffset, back, 32, 48);
    std::fill(mori.begin() + ZeroTailOffset, mori.end(), 0);
}

void MoriSetProKind(TMori& mori, int proKind)
{
    const TDesignKind& kind = ProDesignKind(proKind);
    mori[MoriKindOffset] = static_cast<std::uint8_t>(proKind);
    const bool shirt = kind.IsShirt();
    const bool shortSleeves = kind.HasShortSleeves();
    const bool noSleeves = !kind.HasSleeves();
    if (shirt)
        blank(mori, FrontTailOffset, ZeroTailOffset);
    if (shortSleeves) {
        // Stored pixels 16..31 of every sleeve row: a 16-row sleeve leaves them empty.
        for (const int area : {RightSleeveOffset, LeftSleeveOffset})
            for (int r = 0; r < MoriSleeveCols; ++r)
                blank(mori, area + RowBytes * r + 8, area + RowBytes * r + 16);
    }
    if (noSleeves)
        blank(mori, RightSleeveOffset, FrontTailOffset);
}
