/*
 * Decoding walks the bytes one UTF-8 sequence at a time and turns each byte that fits none into a
 * lone low surrogate; encoding turns those back into the same bytes and passes the text between
 * them to toUtf8.
 */
#include "imaging/uFileName.h"

#include <cstdint>

QString DecodeFileName(const QByteArray& native)
{
    QString name;
    name.reserve(native.size());
    const auto* p = reinterpret_cast<const std::uint8_t*>(native.constData());
    const qsizetype n = native.size();
    for (qsizetype i = 0; i < n;) {
        const std::uint8_t b = p[i];
        // RFC 3629: the length of a character from its lead byte, and the
        // range its code point must fall in (no overlong forms, no surrogates).
        int len = 0;
        char32_t cp = 0, least = 0;
        if (b < 0x80) {
            len = 1, cp = b;
        } else if (b >= 0xC2 && b <= 0xDF) {
            len = 2, cp = b & 0x1F, least = 0x80;
        } else if (b >= 0xE0 && b <= 0xEF) {
            len = 3, cp = b & 0x0F, least = 0x800;
        } else if (b >= 0xF0 && b <= 0xF4) {
            len = 4, cp = b & 0x07, least = 0x10000;
        }
        // The length test comes first, so a sequence cut off by the end of the name is never read
        // past it.
        bool ok = len > 0 && i + len <= n;
        for (int k = 1; ok && k < len; ++k) {
            ok = (p[i + k] & 0xC0) == 0x80;
            cp = cp << 6 | (p[i + k] & 0x3F);
        }
        ok = ok && cp >= least && cp <= 0x10FFFF && (cp < 0xD800 || cp > 0xDFFF);
        if (!ok) {
            // Only bytes from 0x80 up get here, and just one is consumed: E3 81 41 gives U+DCE3,
            // U+DC81, then a plain A.
            name += QChar(char16_t(0xDC00 + b));
            ++i;
            continue;
        }
        if (cp >= 0x10000) {
            name += QChar(QChar::highSurrogate(cp));
            name += QChar(QChar::lowSurrogate(cp));
        } else {
            name += QChar(char16_t(cp));
        }
        i += len;
    }
    return name;
}

QByteArray EncodeFileName(const QString& name)
{
    QByteArray native;
    native.reserve(name.size());
    qsizetype from = 0;
    for (qsizetype i = 0; i < name.size(); ++i) {
        const char16_t u = name.at(i).unicode();
        // After a high surrogate the unit is half of a real character, as in D800 DC80 for
        // U+10080, and must stay with its pair.
        const bool escaped = u >= 0xDC80 && u <= 0xDCFF && (i == 0 || !name.at(i - 1).isHighSurrogate());
        if (!escaped)
            continue;
        native += QStringView(name).mid(from, i - from).toUtf8();
        native += char(u - 0xDC00);
        from = i + 1;
    }
    native += QStringView(name).mid(from).toUtf8();
    return native;
}
