// The segment readers of TQRDeCode: the data bit text of a symbol parsed
// into its numeric, alphanumeric, byte and kanji segments (the symbol's
// reading is in uQRDeCode.cpp).
#include "qr/decode/uQRDeCode.h"

#include <QtCore/QStringDecoder>

#include "qr/uQRTables.h"

namespace {

// ISO/IEC 18004, Alphanumeric mode: Table 5 (encoding/decoding table).
constexpr char16_t AlnumTable[] = u"0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZ $%*+-./:";
constexpr int AlnumCount = 45;

constexpr char16_t HexDigits[] = u"0123456789ABCDEF";

}  // namespace

// --- TQRDeCode: segments ---------------------------------------------------

TQRDeCode::TMode TQRDeCode::modeOf(std::string_view mode)
{
    if (mode == "0001")
        return TMode::Numeric;
    if (mode == "0010")
        return TMode::Alphanumeric;
    if (mode == "0100")
        return TMode::Byte;
    if (mode == "1000")
        return TMode::Kanji;
    return TMode::Unknown;
}

// ISO/IEC 18004, Table 3 (number of bits in character count indicator).
int TQRDeCode::getStrNum(std::string_view mode)
{
    const std::array<std::int32_t, 4> widths = qr::CountIndicatorBits(FVersion);
    switch (modeOf(mode)) {
        case TMode::Numeric: return widths[0];
        case TMode::Alphanumeric: return widths[1];
        case TMode::Byte: return widths[2];
        case TMode::Kanji: return widths[3];
        case TMode::Unknown: break;
    }
    FInternalError += QStringLiteral(" bad String Count:") + QString::fromLatin1(mode.data(), mode.size());
    return -1;
}

QString TQRDeCode::getString(std::string_view sirial)
{
    QString out;
    parseSegments(sirial, TMode::Unknown, out);
    return out;
}

QString TQRDeCode::getNumber(std::string_view sirial)
{
    QString out;
    parseSegments(sirial, TMode::Numeric, out);
    return out;
}

QString TQRDeCode::getAlphabet(std::string_view sirial)
{
    QString out;
    parseSegments(sirial, TMode::Alphanumeric, out);
    return out;
}

QString TQRDeCode::get8bitBite(std::string_view sirial)
{
    QString out;
    parseSegments(sirial, TMode::Byte, out);
    return out;
}

QString TQRDeCode::getKanji(std::string_view sirial)
{
    QString out;
    parseSegments(sirial, TMode::Kanji, out);
    return out;
}

// One segment after another until the terminator (up to four zero bits, or
// the end of the data); a loop rather than one call per segment, so that a
// symbol full of empty segments cannot exhaust the stack.
void TQRDeCode::parseSegments(std::string_view sirial, TMode first, QString& out)
{
    TMode mode = first;
    for (;;) {
        if (mode == TMode::Unknown)
            mode = modeOf(sirial.substr(0, 4));
        if (mode != TMode::Byte)
            FOnlyBytes = false;
        qsizetype used = DataRanOut;
        switch (mode) {
            case TMode::Numeric: used = readNumber(sirial, out); break;
            case TMode::Alphanumeric: used = readAlphabet(sirial, out); break;
            case TMode::Byte: used = read8bitBite(sirial, out); break;
            case TMode::Kanji: used = readKanji(sirial, out); break;
            case TMode::Unknown: {
                const std::string_view bits = sirial.substr(0, 4);
                FInternalError += QStringLiteral(" unknown mode:") + QString::fromLatin1(bits.data(), bits.size());
                return;
            }
        }
        if (used == BadValue)
            return;
        if (used == DataRanOut) {
            // The segment needs more bits than the data holds.
            FInternalError += QStringLiteral(" unknown mode:");
            return;
        }
        sirial.remove_prefix(static_cast<std::size_t>(used));
        if (sirial.substr(0, 4).find_first_not_of('0') == std::string_view::npos)
            return;
        mode = TMode::Unknown;
    }
}

int TQRDeCode::readCount(std::string_view sirial, std::string_view mode, qsizetype& pos)
{
    const int w = getStrNum(mode);
    if (w < 0 || static_cast<qsizetype>(sirial.size()) < 4 + w)
        return -1;
    pos = 4 + w;
    return BinToInt(sirial.substr(4, w));
}

qsizetype TQRDeCode::readNumber(std::string_view sirial, QString& out)
{
    qsizetype pos = 0;
    const int count = readCount(sirial, "0001", pos);
    if (count < 0)
        return DataRanOut;
    // Three digits in 10 bits; a last one or two in 4 or 7 bits.
    static constexpr int Bits[] = {0, 4, 7};
    static constexpr int Limit[] = {0, 10, 100};
    const qsizetype need = static_cast<qsizetype>(count / 3) * 10 + Bits[count % 3];
    if (static_cast<qsizetype>(sirial.size()) - pos < need)
        return DataRanOut;
    out.reserve(out.size() + count);
    for (int left = count; left > 0; left -= 3) {
        const int digits = left >= 3 ? 3 : left;
        const int width = digits == 3 ? 10 : Bits[digits];
        const std::string_view group = sirial.substr(pos, width);
        const int v = BinToInt(group);
        // A 10-bit group above 999 (7-bit above 99, 4-bit above 9) is no
        // digit group: a misread, not data.
        if (v >= (digits == 3 ? 1000 : Limit[digits])) {
            FInternalError += QStringLiteral(" bad Numeric:") + QString::fromLatin1(group.data(), group.size());
            return BadValue;
        }
        int div = digits == 3 ? 100 : digits == 2 ? 10 : 1;
        for (; div > 0; div /= 10)
            out += QChar(u'0' + (v / div) % 10);
        pos += width;
    }
    return pos;
}

qsizetype TQRDeCode::readAlphabet(std::string_view sirial, QString& out)
{
    qsizetype pos = 0;
    const int count = readCount(sirial, "0010", pos);
    if (count < 0)
        return DataRanOut;
    const qsizetype need = static_cast<qsizetype>(count / 2) * 11 + (count % 2) * 6;
    if (static_cast<qsizetype>(sirial.size()) - pos < need)
        return DataRanOut;
    out.reserve(out.size() + count);
    // Pairs in 11 bits as 45 * first + second; a last single one in 6 bits.
    for (int left = count; left > 0; left -= 2) {
        const bool pair = left >= 2;
        const std::string_view group = sirial.substr(pos, pair ? 11 : 6);
        const int v = BinToInt(group);
        if (v >= (pair ? AlnumCount * AlnumCount : AlnumCount)) {
            FInternalError += QStringLiteral(" bad Alphanumeric:") + QString::fromLatin1(group.data(), group.size());
            return BadValue;
        }
        if (pair)
            out += QChar(AlnumTable[v / AlnumCount]);
        out += QChar(AlnumTable[v % AlnumCount]);
        pos += group.size();
    }
    return pos;
}

qsizetype TQRDeCode::read8bitBite(std::string_view sirial, QString& out)
{
    qsizetype pos = 0;
    const int count = readCount(sirial, "0100", pos);
    if (count < 0)
        return DataRanOut;
    if (static_cast<qsizetype>(sirial.size()) - pos < static_cast<qsizetype>(count) * 8)
        return DataRanOut;
    // Each byte as "$" and two upper-case hexadecimal digits.
    out.reserve(out.size() + 3 * static_cast<qsizetype>(count));
    for (int k = 0; k < count; ++k, pos += 8) {
        const int v = BinToInt(sirial.substr(pos, 8));
        FBytes.push_back(static_cast<std::uint8_t>(v));
        out += QChar(u'$');
        out += QChar(HexDigits[v >> 4]);
        out += QChar(HexDigits[v & 0xF]);
    }
    return pos;
}

qsizetype TQRDeCode::readKanji(std::string_view sirial, QString& out)
{
    qsizetype pos = 0;
    const int count = readCount(sirial, "1000", pos);
    if (count < 0)
        return DataRanOut;
    if (static_cast<qsizetype>(sirial.size()) - pos < static_cast<qsizetype>(count) * 13)
        return DataRanOut;
    if (count == 0)
        return pos;
    QStringDecoder sjis("Shift_JIS");
    if (!sjis.isValid()) {
        FInternalError += QStringLiteral(" no Shift_JIS decoder");
        return BadValue;
    }
    for (int k = 0; k < count; ++k, pos += 13) {
        // ISO/IEC 18004, Kanji mode: the 13-bit value is (lead - base) * 0xC0
        // + (trail - 0x40), base 0x81 below 0xA0 and 0xC1 from 0xE0 on.
        const int v = BinToInt(sirial.substr(pos, 13));
        const int a = (v / 0xC0) * 0x100 + v % 0xC0;
        const int code = a + 0x8140 <= 0x9FFC ? a + 0x8140 : a + 0xC140;
        const char bytes[2] = {static_cast<char>(code >> 8), static_cast<char>(code & 0xFF)};
        sjis.resetState();
        const QString ch = sjis.decode(QByteArrayView(bytes, 2));
        // A code that is no character of the code page comes back as a
        // replacement or substitution character; it can only be a misread.
        if (ch.size() != 1 || ch[0] == QChar(0xFFFD) || ch[0] == QChar(0x1A)) {
            FInternalError += QStringLiteral(" bad Kanji:$") + QString::number(code, 16).toUpper();
            return BadValue;
        }
        out += ch;
    }
    return pos;
}
