#include "qr/encode/uQRSymbol.h"

#include <algorithm>
#include <bit>
#include <cstdlib>
#include <cstring>

namespace qr {

namespace {

// Mode indicators, ISO/IEC 18004 Table 2, by mode index.
constexpr std::array<std::uint32_t, 4> ModeIndicator{0b0001, 0b0010, 0b0100, 0b1000};
constexpr std::uint32_t StructuredAppendIndicator = 0b0011;

// Character classes of a byte for automatic segmentation: 0 digit,
// 1 alphanumeric other than a digit, 2 byte, 3 possible Kanji lead byte.
constexpr std::array<std::uint8_t, 256> MakeClassTable()
{
    std::array<std::uint8_t, 256> t{};
    for (int b = 0; b < 256; ++b) {
        if (b >= '0' && b <= '9')
            t[b] = 0;
        else if ((b >= 'A' && b <= 'Z') || b == ' ' || b == '$' || b == '%' || b == '*' || b == '+' ||
                 b == '-' || b == '.' || b == '/' || b == ':')
            t[b] = 1;
        else if ((b >= 0x81 && b <= 0x9F) || (b >= 0xE0 && b <= 0xEB))
            t[b] = 3;
        else
            t[b] = 2;
    }
    return t;
}
constexpr std::array<std::uint8_t, 256> ClassTable = MakeClassTable();

// Alphanumeric values (ISO/IEC 18004 Table 5); -1 for bytes the mode lacks.
constexpr std::array<std::int8_t, 256> MakeAlnumTable()
{
    std::array<std::int8_t, 256> t{};
    for (auto& v : t)
        v = -1;
    for (int d = 0; d < 10; ++d)
        t['0' + d] = static_cast<std::int8_t>(d);
    for (int c = 0; c < 26; ++c)
        t['A' + c] = static_cast<std::int8_t>(10 + c);
    constexpr char extra[] = " $%*+-./:";
    for (int i = 0; i < 9; ++i)
        t[static_cast<unsigned char>(extra[i])] = static_cast<std::int8_t>(36 + i);
    return t;
}
constexpr std::array<std::int8_t, 256> AlnumTable = MakeAlnumTable();

constexpr bool IsKanjiTrail(std::uint8_t b) { return (b >= 0x40 && b <= 0x7E) || (b >= 0x80 && b <= 0xFC); }

}  // namespace

int KanjiValue(std::uint8_t lead, std::uint8_t trail)
{
    if (!IsKanjiTrail(trail))
        return -1;
    if (lead >= 0x81 && lead <= 0x9F)
        return (lead - 0x81) * 0xC0 + (trail - 0x40);
    // After lead byte 0xEB only trail bytes up to 0xBF stay within 13 bits.
    if (lead >= 0xE0 && lead <= 0xEB && (lead != 0xEB || trail <= 0xBF))
        return (lead - 0xC1) * 0xC0 + (trail - 0x40);
    return -1;
}

// ---------------------------------------------------------------- settings

void TQRSymbol::Setup(const TSymbolSettings& s)
{
    FVersion = std::clamp(s.version, MinVersion, MaxVersion);
    FEclevel = std::clamp(s.eclevel, 0, 3);
    FEmode = std::clamp(s.emode, -1, 3);
    FEmodeR = FEmode;
    FMasktype = std::clamp(s.masktype, -1, 7);
    FMasktypeR = FMasktype;
    FConnect = s.connect;
    FIcount = s.icount;
    FCount = s.count;
    FParity = s.parity;
}

void TQRSymbol::SetSource(const std::uint8_t* data, int len)
{
    srclen = std::clamp(len, 0, MaxSourceBytes);
    if (srclen > 0)
        std::memcpy(source.data(), data, static_cast<std::size_t>(srclen));
}

bool TQRSymbol::Make(const TSymbolSettings& settings, const std::uint8_t* data, int len)
{
    if (len < 0 || len > MaxSourceBytes)
        return false;
    Setup(settings);
    SetSource(data, len);
    StartStream();
    if ((FEmode == -1 ? EncodeAuto() : EncodeFixed()) != 0)
        return false;
    CalcECWords();
    Interleave();
    MakeFunctionPatterns();
    PlaceCodewords();
    ChooseMask();
    PutFormatInfo();
    return true;
}

// ---------------------------------------------------------------- bit stream

void TQRSymbol::StartStream()
{
    dataword.fill(0);
    dwpos = 0;
    dwbit = 7;
    // ISO/IEC 18004, Structured Append: mode indicator, position, last
    // position and the parity of the whole message.
    if (FConnect) {
        PutBits(4, StructuredAppendIndicator);
        PutBits(4, static_cast<std::uint32_t>(FIcount - 1));
        PutBits(4, static_cast<std::uint32_t>(FCount - 1));
        PutBits(8, static_cast<std::uint32_t>(FParity));
    }
}

void TQRSymbol::PutBits(int count, std::uint32_t value)
{
    while (count > 0) {
        if (dwpos >= MaxDataCodewords)
            return;
        const int room = dwbit + 1;
        const int take = std::min(room, count);
        const std::uint32_t chunk = (value >> (count - take)) & ((1u << take) - 1u);
        dataword[dwpos] = static_cast<std::uint8_t>(dataword[dwpos] | (chunk << (room - take)));
        count -= take;
        dwbit -= take;
        if (dwbit < 0) {
            dwbit = 7;
            ++dwpos;
        }
    }
}

int TQRSymbol::RemainingBits() const
{
    return (DataCodewords() - dwpos) * 8 - (7 - dwbit);
}

int TQRSymbol::SegmentBits(int mode, int n) const
{
    int bits = 4 + VersionTable[FVersion].ccibits[mode];
    switch (mode) {
    case 0: bits += 10 * (n / 3) + (n % 3 == 1 ? 4 : n % 3 == 2 ? 7 : 0); break;
    case 1: bits += 11 * (n / 2) + 6 * (n % 2); break;
    case 2: bits += 8 * n; break;
    default: bits += 13 * (n / 2); break;
    }
    return bits;
}

int TQRSymbol::CharClass(int position, int left) const
{
    if (left <= 0)
        return -1;
    const std::uint8_t b = source[position];
    const int c = ClassTable[b];
    if (c != 3)
        return c;
    // A lead byte is Kanji only with a trail byte that Kanji mode can carry.
    if (left < 2)
        return 2;
    const std::uint8_t t = source[position + 1];
    if (!IsKanjiTrail(t) || (b == 0xEB && t > 0xBF))
        return 2;
    return 3;
}

std::pair<int, int> TQRSymbol::NextSegment(int p, int left) const
{
    if (left <= 0)
        return {0, -1};
    const int m1 = CharClass(p, left);
    int len = 0;
    for (;;) {
        while (left > 0 && CharClass(p, left) == m1) {
            const int step = m1 == 3 ? 2 : 1;
            len += step;
            p += step;
            left -= step;
        }
        if (left == 0)
            return {len, m1};
        const int m2 = CharClass(p, left);
        if (m1 == 3 || m2 == 3)
            return {len, m1};
        int k = 0;
        while (k < left && CharClass(p + k, left - k) == m2)
            ++k;
        if (m1 > m2) {
            // A narrower run inside a wider one: split only when strictly cheaper.
            int split = SegmentBits(m1, len) + SegmentBits(m2, k);
            if (k < left && CharClass(p + k, left - k) == m1)
                split += SegmentBits(m1, 0);
            if (split < SegmentBits(m1, len + k))
                return {len, m1};
            len += k;
            p += k;
            left -= k;
            continue;
        }
        // What follows needs a wider mode: join unless splitting is strictly cheaper.
        if (SegmentBits(m1, len) + SegmentBits(m2, k) < SegmentBits(m2, len + k))
            return {len, m1};
        return {len + k, m2};
    }
}

bool TQRSymbol::putSegmentData(int mode, int p, int n)
{
    const std::uint8_t* d = source.data() + p;
    switch (mode) {
    case 0: {
        int i = 0;
        for (; i < n; i += 3) {
            const int g = std::min(3, n - i);
            std::uint32_t v = 0;
            for (int j = 0; j < g; ++j) {
                const std::uint8_t c = d[i + j];
                if (c < '0' || c > '9')
                    return false;
                v = v * 10 + (c - '0');
            }
            PutBits(g == 3 ? 10 : g == 2 ? 7 : 4, v);
        }
        return true;
    }
    case 1: {
        for (int i = 0; i < n; i += 2) {
            const int a = AlnumTable[d[i]];
            if (a < 0)
                return false;
            if (i + 1 < n) {
                const int b = AlnumTable[d[i + 1]];
                if (b < 0)
                    return false;
                PutBits(11, static_cast<std::uint32_t>(a * 45 + b));
            } else {
                PutBits(6, static_cast<std::uint32_t>(a));
            }
        }
        return true;
    }
    case 2:
        for (int i = 0; i < n; ++i)
            PutBits(8, d[i]);
        return true;
    default:
        if (n % 2 != 0)
            return false;
        for (int i = 0; i < n; i += 2) {
            const int v = KanjiValue(d[i], d[i + 1]);
            if (v < 0)
                return false;
            PutBits(13, static_cast<std::uint32_t>(v));
        }
        return true;
    }
}

int TQRSymbol::EncodeAuto()
{
    int p = 0;
    int left = srclen;
    int last = -1;
    for (;;) {
        const auto [len, mode] = NextSegment(p, left);
        if (len == 0)
            break;
        if (RemainingBits() < SegmentBits(mode, len))
            return -1;
        PutBits(4, ModeIndicator[mode]);
        PutBits(VersionTable[FVersion].ccibits[mode], static_cast<std::uint32_t>(mode == 3 ? len / 2 : len));
        if (!putSegmentData(mode, p, len))
            return -1;
        p += len;
        left -= len;
        last = mode;
    }
    terminate();
    FEmodeR = last;
    return 0;
}

int TQRSymbol::EncodeFixed()
{
    const int mode = FEmode < 0 ? 2 : FEmode;
    if (RemainingBits() < SegmentBits(mode, srclen))
        return -1;
    PutBits(4, ModeIndicator[mode]);
    PutBits(VersionTable[FVersion].ccibits[mode], static_cast<std::uint32_t>(mode == 3 ? srclen / 2 : srclen));
    if (!putSegmentData(mode, 0, srclen))
        return -1;
    terminate();
    return 0;
}

// Terminator of up to four zero bits, zero bits to the byte boundary, then
// the pad codewords 11101100 and 00010001 in turn (ISO/IEC 18004, Bit stream
// to codeword conversion).
void TQRSymbol::terminate()
{
    const int r = RemainingBits();
    PutBits(std::min(r, 4), 0);
    if (dwbit != 7) {
        dwbit = 7;
        ++dwpos;
    }
    const int dc = DataCodewords();
    for (bool ec = true; dwpos < dc; ec = !ec)
        dataword[dwpos++] = ec ? 0xEC : 0x11;
}

// ---------------------------------------------------------------- error correction

void TQRSymbol::CalcECWords()
{
    const TQRLevelInfo& li = VersionTable[FVersion].level[FEclevel];
    const int e = li.block[0].codewords - li.block[0].datawords;
    const auto& g = rsgen[e];
    int dpos = 0;
    int epos = 0;
    for (int kind = 0; kind < li.kinds; ++kind) {
        const TQRBlockKind& bk = li.block[kind];
        for (int b = 0; b < bk.count; ++b) {
            // Remainder of data(x) * x^e divided by g(x), kept in the first e
            // bytes of rswork and fed one data codeword at a time.
            std::memset(rswork.data(), 0, static_cast<std::size_t>(e));
            for (int i = 0; i < bk.datawords; ++i) {
                const std::uint8_t lead = dataword[dpos + i] ^ rswork[0];
                std::memmove(rswork.data(), rswork.data() + 1, static_cast<std::size_t>(e - 1));
                rswork[e - 1] = 0;
                if (lead != 0) {
                    const int z = gflog[lead];
                    for (int j = 0; j < e; ++j) {
                        int k = g[j] + z;
                        if (k >= 255)
                            k -= 255;
                        rswork[j] ^= gfexp[k];
                    }
                }
            }
            std::memcpy(ecword.data() + epos, rswork.data(), static_cast<std::size_t>(e));
            epos += e;
            dpos += bk.datawords;
        }
    }
}

void TQRSymbol::Interleave()
{
    const TQRLevelInfo& li = VersionTable[FVersion].level[FEclevel];
    const int e = li.block[0].codewords - li.block[0].datawords;
    const int blocks = li.block[0].count + li.block[1].count;
    const int longest = li.block[li.kinds - 1].datawords;
    int pos = 0;
    for (int j = 0; j < longest; ++j) {
        int start = 0;
        for (int b = 0; b < blocks; ++b) {
            const int dw = b < li.block[0].count ? li.block[0].datawords : li.block[1].datawords;
            if (j < dw)
                codeword[pos++] = dataword[start + j];
            start += dw;
        }
    }
    for (int j = 0; j < e; ++j) {
        for (int b = 0; b < blocks; ++b)
            codeword[pos++] = ecword[b * e + j];
    }
}

// ---------------------------------------------------------------- matrix

void TQRSymbol::MakeFunctionPatterns()
{
    const TQRVersionInfo& vi = VersionTable[FVersion];
    const int s = vi.size;
    for (auto& row : symbol)
        row.fill(0);

    auto set = [&](int r, int c, bool dark) {
        symbol[r][c] = static_cast<std::uint8_t>(ModFunction | (dark ? ModDark : 0));
    };
    // Finder patterns: dark ring, light ring, dark 3 x 3 centre.
    const std::array<std::pair<int, int>, 3> corners{{{0, 0}, {0, s - 7}, {s - 7, 0}}};
    for (const auto& [r0, c0] : corners) {
        for (int dr = 0; dr < 7; ++dr) {
            for (int dc = 0; dc < 7; ++dc) {
                const bool ring = dr == 0 || dr == 6 || dc == 0 || dc == 6;
                const bool centre = dr >= 2 && dr <= 4 && dc >= 2 && dc <= 4;
                set(r0 + dr, c0 + dc, ring || centre);
            }
        }
    }
    // Separators.
    for (int i = 0; i <= 7; ++i) {
        set(7, i, false);
        set(i, 7, false);
        set(i, s - 8, false);
        set(7, s - 1 - i, false);
        set(s - 8, i, false);
        set(s - 1 - i, 7, false);
    }
    // Alignment patterns, skipping the three centres that fall in a finder.
    for (int i = 0; i < vi.alignments; ++i) {
        for (int j = 0; j < vi.alignments; ++j) {
            const int r = vi.alignment[i];
            const int c = vi.alignment[j];
            if (symbol[r][c] & ModFunction)
                continue;
            for (int dr = -2; dr <= 2; ++dr) {
                for (int dc = -2; dc <= 2; ++dc)
                    set(r + dr, c + dc, std::max(std::abs(dr), std::abs(dc)) != 1);
            }
        }
    }
    // Timing patterns.
    for (int p = 7; p <= s - 9; ++p) {
        set(6, p, p % 2 == 0);
        set(p, 6, p % 2 == 0);
    }
    // Format areas and the dark module, reserved light until PutFormatInfo.
    for (int i = 0; i <= 8; ++i) {
        symbol[i][8] |= ModFunction;
        symbol[8][i] |= ModFunction;
    }
    for (int i = 0; i < 8; ++i) {
        symbol[8][s - 1 - i] |= ModFunction;
        symbol[s - 1 - i][8] |= ModFunction;
    }
    // Version areas.
    if (FVersion >= 7) {
        for (int i = 0; i < 18; ++i) {
            symbol[s - 11 + i % 3][i / 3] |= ModFunction;
            symbol[i / 3][s - 11 + i % 3] |= ModFunction;
        }
    }
}

void TQRSymbol::PlaceCodewords()
{
    const int s = Size();
    const int total = TotalCodewords();
    xpos = s - 1;
    ypos = s - 1;
    xdir = -1;
    ydir = -1;
    for (int cw = 0; cw < total; ++cw) {
        for (int bit = 7; bit >= 0; --bit) {
            if ((codeword[cw] >> bit) & 1)
                symbol[ypos][xpos] |= ModData;
            if (cw == total - 1 && bit == 0)
                return;
            // Two-column zigzag, upward and downward in turn, never through
            // the vertical timing column.
            do {
                const bool wasRight = xdir == 1;
                xpos += xdir;
                if (wasRight)
                    ypos += ydir;
                xdir = -xdir;
                if (ypos < 0 || ypos >= s) {
                    ypos -= ydir;
                    ydir = -ydir;
                    xpos -= 2;
                    if (xpos == 6)
                        xpos = 5;
                }
                if (xpos < 0)
                    return;  // cannot happen with the standard's tables
            } while (symbol[ypos][xpos] & ModFunction);
        }
    }
}

void TQRSymbol::PutFormatInfo()
{
    const int s = Size();
    const int bits = FormatBits(FEclevel, FMasktypeR);
    auto put = [&](int r, int c, int bit) {
        symbol[r][c] = static_cast<std::uint8_t>(ModFunction | (((bits >> bit) & 1) ? ModDark : 0));
    };
    for (int i = 0; i <= 5; ++i)
        put(i, 8, i);
    put(7, 8, 6);
    put(8, 8, 7);
    for (int i = 8; i <= 14; ++i)
        put(s - 15 + i, 8, i);
    for (int i = 0; i <= 7; ++i)
        put(8, s - 1 - i, i);
    put(8, 7, 8);
    for (int i = 9; i <= 14; ++i)
        put(8, 14 - i, i);
    symbol[s - 8][8] = ModFunction | ModDark;

    if (FVersion >= 7) {
        const int vbits = VersionBits(FVersion);
        for (int i = 0; i < 18; ++i) {
            const std::uint8_t v = static_cast<std::uint8_t>(ModFunction | (((vbits >> i) & 1) ? ModDark : 0));
            symbol[s - 11 + i % 3][i / 3] = v;
            symbol[i / 3][s - 11 + i % 3] = v;
        }
    }
}

}  // namespace qr
