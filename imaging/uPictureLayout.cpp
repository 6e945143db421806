#include "imaging/uPictureLayout.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <vector>

#include <zlib.h>

namespace {

// Buffered forward reading of a device, with the position in the file.
class TByteReader {
public:
    explicit TByteReader(QIODevice& dev) : FDev(dev), FSize(dev.size()), FBuf(64 * 1024) {}

    [[nodiscard]] qint64 Pos() const { return FBase + FAt; }
    [[nodiscard]] qint64 Left() const { return FSize - Pos(); }
    // True when reading stopped on an error of the device, not at its end.
    [[nodiscard]] bool Failed() const { return FFailed; }

    bool Next(std::uint8_t& b)
    {
        if (FAt == FLen && !refill())
            return false;
        b = FBuf[FAt++];
        return true;
    }

    bool Read(std::uint8_t* out, qint64 n)
    {
        while (n > 0) {
            if (FAt == FLen && !refill())
                return false;
            const qint64 k = std::min<qint64>(n, FLen - FAt);
            std::memcpy(out, FBuf.data() + FAt, static_cast<size_t>(k));
            FAt += static_cast<int>(k);
            out += k;
            n -= k;
        }
        return true;
    }

    bool Skip(qint64 n)
    {
        if (n > Left())
            return false;
        if (n <= FLen - FAt) {
            FAt += static_cast<int>(n);
            return true;
        }
        const qint64 to = Pos() + n;
        if (!FDev.seek(to)) {
            FFailed = true;
            return false;
        }
        FBase = to;
        FAt = FLen = 0;
        return true;
    }

    // Passes n bytes through crc (zlib's CRC-32).
    bool Crc(qint64 n, uLong& crc)
    {
        while (n > 0) {
            if (FAt == FLen && !refill())
                return false;
            const qint64 k = std::min<qint64>(n, FLen - FAt);
            crc = crc32(crc, FBuf.data() + FAt, static_cast<uInt>(k));
            FAt += static_cast<int>(k);
            n -= k;
        }
        return true;
    }

    // Moves past the next 0xFF byte; run counts the bytes before it.
    bool PastNextFF(qint64& run)
    {
        run = 0;
        for (;;) {
            if (FAt == FLen && !refill())
                return false;
            const auto* from = FBuf.data() + FAt;
            const auto* hit = static_cast<const std::uint8_t*>(std::memchr(from, 0xFF, static_cast<size_t>(FLen - FAt)));
            if (hit) {
                run += hit - from;
                FAt += static_cast<int>(hit - from) + 1;
                return true;
            }
            run += FLen - FAt;
            FAt = FLen;
        }
    }

private:
    bool refill()
    {
        FBase += FLen;
        FAt = FLen = 0;
        const qint64 got = FDev.read(reinterpret_cast<char*>(FBuf.data()), static_cast<qint64>(FBuf.size()));
        if (got < 0)
            FFailed = true;
        if (got <= 0)
            return false;
        FLen = static_cast<int>(got);
        return true;
    }

    QIODevice& FDev;
    qint64 FSize;
    std::vector<std::uint8_t> FBuf;
    qint64 FBase = 0;
    int FAt = 0;
    int FLen = 0;
    bool FFailed = false;
};
TPictureLayout incomplete()
{
    return {TPictureFault::Incomplete, {}, false, {}, 0};
}

TPictureLayout damaged()
{
    return {TPictureFault::Damaged, {}, false, {}, 0};
}

std::uint32_t be16(const std::uint8_t* p)
{
    return std::uint32_t(p[0]) << 8 | p[1];
}

std::uint32_t be32(const std::uint8_t* p)
{
    return std::uint32_t(p[0]) << 24 | std::uint32_t(p[1]) << 16 | std::uint32_t(p[2]) << 8 | p[3];
}

std::int64_t le32(const std::uint8_t* p)
{
    return static_cast<std::int32_t>(std::uint32_t(p[0]) | std::uint32_t(p[1]) << 8 | std::uint32_t(p[2]) << 16 |
                                     std::uint32_t(p[3]) << 24);
}

std::uint32_t le16(const std::uint8_t* p)
{
    return std::uint32_t(p[0]) | std::uint32_t(p[1]) << 8;
}

// PNG (ISO/IEC 15948): chunks of length, type, data and CRC from IHDR to IEND.
// Critical chunks with a wrong CRC are refused as libpng would refuse them,
// so its own error lines never come up; ancillary ones are skipped unread.
TPictureLayout walkPng(TByteReader& in)
{
    if (!in.Skip(8))
        return incomplete();
    TPictureLayout out;
    std::uint32_t width = 0, height = 0, channels = 0, depth = 0;
    int bytesPerPixel = 4;
    qint64 idat = 0;
    for (bool first = true;; first = false) {
        std::uint8_t head[8];
        if (!in.Read(head, 8))
            return incomplete();
        const std::uint32_t length = be32(head);
        if (length > 0x7FFFFFFFu)
            return damaged();
        if (length + qint64(4) > in.Left())
            return incomplete();
        const std::uint8_t* type = head + 4;
        const bool ihdr = std::memcmp(type, "IHDR", 4) == 0;
        if (first != ihdr)
            return damaged();
        if (type[0] & 0x20) {  // ancillary
            if (!in.Skip(length + qint64(4)))
                return incomplete();
            continue;
        }
        uLong crc = crc32(0L, type, 4);
        if (ihdr) {
            std::uint8_t h[13];
            if (length != 13 || !in.Read(h, 13))
                return damaged();
            crc = crc32(crc, h, 13);
            width = be32(h);
            height = be32(h + 4);
            depth = h[8];
            const std::uint8_t colour = h[9];
            // Colour types and the bit depths each allows (Table 11.1).
            const bool valid = (colour == 0 && (depth == 1 || depth == 2 || depth == 4 || depth == 8 || depth == 16)) ||
                               (colour == 3 && (depth == 1 || depth == 2 || depth == 4 || depth == 8)) ||
                               ((colour == 2 || colour == 4 || colour == 6) && (depth == 8 || depth == 16));
            if (!valid || width == 0 || height == 0 || width > 0x7FFFFFFFu || height > 0x7FFFFFFFu || h[10] != 0 ||
                h[11] != 0 || h[12] > 1)
                return damaged();
            channels = colour == 2 ? 3 : colour == 4 ? 2 : colour == 6 ? 4 : 1;
            // What the decoder decodes to, then the ARGB32 copy: grey and
            // palette pictures a byte a pixel; 8-bit colour converts in
            // place; 16-bit samples are scaled to 8 bits as they are
            // decoded, straight into ARGB32 (uPngDecode).
            bytesPerPixel = depth == 16 ? 4 : colour == 0 || colour == 3 ? 1 + 4 : 4;
            out.Png16 = depth == 16;
            out.Size = QSize(int(width), int(height));
        } else if (!in.Crc(length, crc)) {
            return incomplete();
        }
        std::uint8_t stored[4];
        if (!in.Read(stored, 4))
            return incomplete();
        if (be32(stored) != static_cast<std::uint32_t>(crc))
            return damaged();
        if (std::memcmp(type, "IDAT", 4) == 0)
            idat += length;
        if (std::memcmp(type, "IEND", 4) == 0)
            break;
    }
    // Deflate cannot pack more than 258 bytes into 2 bits, 1032 to 1; the
    // filtered rows of a picture are a filter byte and the packed samples.
    const qint64 rowBytes = 1 + (qint64(width) * channels * depth + 7) / 8;
    out.Plausible = idat * 1032 + 64 * 1024 >= rowBytes * height;
    out.Memory = qint64(width) * height * bytesPerPixel;
    return out;
}

// The scans of a JPEG, checked as they come. A progressive decoder passes
// over every block of the picture for each scan, so a small file repeating
// one scan thousands of times would cost minutes; and it keeps every
// coefficient of the picture, 2 bytes for each, whatever size the picture is
// decoded at. Both are known from the headers before anything is decoded.
class TJpegScans {
public:
    // SOFn: the components and their sampling; false when malformed.
    bool Frame(std::uint8_t marker, const std::uint8_t* f, int length)
    {
        FProgressive = marker == 0xC2 || marker == 0xC6 || marker == 0xCA || marker == 0xCE;
        FComponents.clear();
        const int count = f[5];
        if (count == 0 || length < 6 + 3 * count)
            return false;
        for (int k = 0; k < count; ++k) {
            TComponent c;
            c.Id = f[6 + 3 * k];
            c.H = f[7 + 3 * k] >> 4;
            c.V = f[7 + 3 * k] & 15;
            if (c.H < 1 || c.H > 4 || c.V < 1 || c.V > 4)
                return false;
            c.Bits.fill(-1);
            FComponents.push_back(c);
        }
        return true;
    }

    // SOS: false when the picture is to be refused; Fault says why.
    bool Scan(const std::uint8_t* h, int length)
    {
        if (++FScans > MaxJpegScans) {
            FFault = TPictureFault::TooManyScans;
            return false;
        }
        const int count = h[0];
        if (count < 1 || count > 4 || length != 1 + 2 * count + 3 || FComponents.empty())
            return inconsistent();
        if (FScans == 1)
            FWholeBuffer = FProgressive || count < int(FComponents.size());
        const int ss = h[1 + 2 * count], se = h[2 + 2 * count];
        const int ah = h[3 + 2 * count] >> 4, al = h[3 + 2 * count] & 15;
        for (int k = 0; k < count; ++k) {
            const auto c = std::find_if(FComponents.begin(), FComponents.end(),
                                        [&](const TComponent& x) { return x.Id == h[1 + 2 * k]; });
            if (c == FComponents.end())
                return inconsistent();
            if (!FProgressive) {
                // Each component is coded in one scan of a sequential picture.
                if (c->Bits[0] >= 0)
                    return inconsistent();
                c->Bits[0] = 0;
                continue;
            }
            // Every coefficient gets one first scan, then refinements each one
            // bit finer: no scan passes over a coefficient twice at the same
            // precision, so the scans' work is bounded by the picture's size.
            const bool dc = ss == 0;
            if ((dc && se != 0) || (!dc && (se < ss || se > 63 || count != 1 || c->Bits[0] < 0)) || al > 13 ||
                (ah != 0 && al != ah - 1))
                return inconsistent();
            for (int i = ss; i <= se; ++i) {
                if (ah == 0 ? c->Bits[i] >= 0 : c->Bits[i] != ah)
                    return inconsistent();
                c->Bits[i] = al;
            }
        }
        return true;
    }

    // The first scan leaves a whole picture's coefficients to be held.
    [[nodiscard]] bool WholeBuffer() const { return FWholeBuffer; }

    TPictureLayout Fault(const TPictureLayout& at) const
    {
        TPictureLayout out;
        out.Fault = FFault;
        out.Size = at.Size;
        out.Plausible = false;
        if (FFault == TPictureFault::Damaged)
            out.Reason = QStringLiteral("its scans repeat or skip parts of the picture");
        return out;
    }

    // The coefficients libjpeg keeps for the whole picture when it comes in
    // more than one scan (each component's blocks, rounded up to whole
    // sampling units, 64 coefficients of 2 bytes).
    qint64 Memory(QSize size) const
    {
        if (!FWholeBuffer || size.isEmpty())
            return 0;
        int hmax = 1, vmax = 1;
        for (const TComponent& c : FComponents)
            hmax = std::max(hmax, c.H), vmax = std::max(vmax, c.V);
        qint64 blocks = 0;
        for (const TComponent& c : FComponents) {
            const qint64 w = (qint64(size.width()) * c.H + 8 * hmax - 1) / (8 * hmax);
            const qint64 h = (qint64(size.height()) * c.V + 8 * vmax - 1) / (8 * vmax);
            blocks += (w + c.H - 1) / c.H * c.H * ((h + c.V - 1) / c.V * c.V);
        }
        return blocks * 64 * 2;
    }

private:
    bool inconsistent()
    {
        FFault = TPictureFault::Damaged;
        return false;
    }

    struct TComponent {
        int Id = 0, H = 1, V = 1;
        std::array<int, 64> Bits{};  // the precision each coefficient has reached; -1 before its first scan
    };
    std::vector<TComponent> FComponents;
    bool FProgressive = false;
    bool FWholeBuffer = false;
    int FScans = 0;
    TPictureFault FFault = TPictureFault::None;
};

// Passes over a scan's entropy-coded segment up to the marker that ends it
// (left in marker), adding its bytes to entropy; false when the file ends
// first.
bool skipEntropyCoded(TByteReader& in, qint64& entropy, std::uint8_t& marker)
{
    for (;;) {
        qint64 run = 0;
        if (!in.PastNextFF(run))
            return false;
        entropy += run;
        std::uint8_t b = 0;
        do {
            if (!in.Next(b))
                return false;
        } while (b == 0xFF);
        if (b == 0x00 || (b >= 0xD0 && b <= 0xD7)) {  // a stuffed 0xFF or a restart marker
            entropy += 2;
            continue;
        }
        marker = b;
        return true;
    }
}

// JPEG (ITU T.81 Annex B): marker segments with lengths up to the first scan,
// entropy-coded data running to the next marker, until EOI. Bytes after EOI
// (a phone's appended video, a second picture) are not looked at.
TPictureLayout walkJpeg(TByteReader& in, bool toFirstScan)
{
    if (!in.Skip(2))  // SOI, already recognised
        return incomplete();
    TPictureLayout out;
    TJpegScans scans;
    bool huffman = true;
    qint64 entropy = 0;
    std::uint8_t marker = 0;
    bool pending = false;
    for (;;) {
        if (!pending) {
            // Fill bytes may come before a marker; libjpeg skips stray bytes
            // in front of one, and so does the walk.
            std::uint8_t b = 0;
            do {
                if (!in.Next(b))
                    return incomplete();
            } while (b != 0xFF);
            do {
                if (!in.Next(b))
                    return incomplete();
            } while (b == 0xFF);
            if (b == 0x00)
                continue;
            marker = b;
        }
        pending = false;
        if (marker == 0xD9)  // EOI
            break;
        if ((marker >= 0xD0 && marker <= 0xD8) || marker == 0x01)  // RSTn, SOI, TEM: no length
            continue;
        std::uint8_t len[2];
        if (!in.Read(len, 2))
            return incomplete();
        const qint64 length = be16(len);
        if (length < 2)
            return damaged();
        if (length - 2 > in.Left())
            return incomplete();
        const bool sof = marker >= 0xC0 && marker <= 0xCF && marker != 0xC4 && marker != 0xC8 && marker != 0xCC;
        if (sof) {
            std::uint8_t f[5 + 3 * 255];
            if (length < 2 + 6 || length - 2 > qint64(sizeof f) || !in.Read(f, length - 2))
                return damaged();
            out.Size = QSize(int(be16(f + 3)), int(be16(f + 1)));
            huffman = marker < 0xC8;
            if (!scans.Frame(marker, f, int(length - 2)))
                return damaged();
        } else if (marker == 0xDA) {  // SOS: header, then the entropy-coded segment
            std::uint8_t h[1 + 2 * 4 + 3];
            if (length - 2 > qint64(sizeof h) || !in.Read(h, length - 2))
                return damaged();
            if (!scans.Scan(h, int(length - 2)))
                return scans.Fault(out);
            if (toFirstScan && huffman && !scans.WholeBuffer()) {
                out.ToFirstScan = true;
                out.Memory = scans.Memory(out.Size);
                return out;
            }
            if (!skipEntropyCoded(in, entropy, marker))
                return incomplete();
            pending = true;
        } else if (!in.Skip(length - 2)) {
            return incomplete();
        }
    }
    // Huffman coding spends at least one bit on each 8 x 8 block of the
    // full-resolution component (a DC difference, one code of 1 bit or more);
    // half of that leaves room for any rounding of the block count.
    if (huffman && out.Size.width() > 0 && out.Size.height() > 0) {
        const qint64 blocks = qint64((out.Size.width() + 7) / 8) * ((out.Size.height() + 7) / 8);
        out.Plausible = entropy * 16 >= blocks;
    }
    out.Memory = scans.Memory(out.Size);
    return out;
}

// BMP: file header, info header, pixel rows. An uncompressed picture's rows
// have a known length, so a file shorter than them is cut short; run-length
// pictures may end early by design and are left to the decoder.
TPictureLayout walkBmp(TByteReader& in)
{
    std::uint8_t h[14 + 4];
    if (!in.Read(h, sizeof h))
        return incomplete();
    const std::uint32_t infoSize = le16(h + 14) | le16(h + 16) << 16;
    TPictureLayout out;
    std::int64_t width = 0, height = 0;
    std::uint32_t bits = 0, compression = 0;
    if (infoSize == 12) {  // OS/2 core header
        std::uint8_t c[8];
        if (!in.Read(c, 8))
            return incomplete();
        width = le16(c);
        height = le16(c + 2);
        bits = le16(c + 6);
    } else if (infoSize >= 16 && infoSize <= 124) {
        std::uint8_t c[16] = {};
        if (!in.Read(c, std::min<qint64>(16, infoSize - 4)))
            return incomplete();
        width = le32(c);
        height = le32(c + 4);
        bits = le16(c + 10);
        if (infoSize >= 20)
            compression = static_cast<std::uint32_t>(le32(c + 12));
    } else {
        return damaged();
    }
    height = height < 0 ? -height : height;
    if (width <= 0 || height <= 0 || width > 0x7FFFFFFF || height > 0x7FFFFFFF)
        return damaged();
    out.Size = QSize(int(width), int(height));
    const bool uncompressed = compression == 0 || compression == 3 || compression == 6;
    if (uncompressed && (bits == 1 || bits == 4 || bits == 8 || bits == 16 || bits == 24 || bits == 32)) {
        // The last row's padding may be missing; nothing else may.
        const qint64 rowBytes = (width * bits + 31) / 32 * 4;
        const qint64 need = 14 + qint64(infoSize) + rowBytes * (height - 1) + (width * bits + 7) / 8;
        out.Plausible = need <= in.Pos() + in.Left();
    }
    // Up to 8 bits a pixel (run-length ones too) decode to a byte a pixel
    // and are then copied to ARGB32; deeper ones convert in place.
    out.Memory = width * height * (bits <= 8 ? 1 + 4 : 4);
    return out;
}

}  // namespace

TPictureLayout WalkPictureLayout(QIODevice& file, const QByteArray& format, bool& readFailed, bool toFirstScan)
{
    TByteReader in(file);
    const TPictureLayout layout =
        format == "png" ? walkPng(in) : format == "jpeg" ? walkJpeg(in, toFirstScan) : walkBmp(in);
    readFailed = in.Failed();
    return layout;
}

bool JpegMayBeTurned(const QByteArray& app1, bool exifInside)
{
    const auto* p = reinterpret_cast<const uchar*>(app1.constData());
    qint64 n = app1.size();
    if (n == 0)
        return false;
    if (n < 6 || std::memcmp(p, "Exif\0\0", 6) != 0)
        return exifInside;
    p += 6;
    n -= 6;
    if (n < 8)
        return true;
    const bool little = p[0] == 'I' && p[1] == 'I';
    if (!little && !(p[0] == 'M' && p[1] == 'M'))
        return true;
    auto u16 = [&](qint64 at) { return little ? le16(p + at) : be16(p + at); };
    auto u32 = [&](qint64 at) { return little ? std::uint32_t(le32(p + at)) : be32(p + at); };
    if (u16(2) != 42)
        return true;
    qint64 ifd = u32(4);
    for (int dir = 0; dir < 10; ++dir) {
        if (ifd < 8 || ifd + 2 > n)
            return true;
        const qint64 count = u16(ifd);
        if (ifd + 2 + 12 * count + 4 > n)
            return true;
        for (qint64 k = 0; k < count; ++k) {
            const qint64 e = ifd + 2 + 12 * k;
            if (u16(e) == 0x0112)
                return !(u16(e + 2) == 3 && u16(e + 8) == 1);
        }
        ifd = u32(ifd + 2 + 12 * count);
        if (ifd == 0)
            return false;
    }
    return true;
}
