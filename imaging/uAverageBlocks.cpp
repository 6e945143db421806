// A picture shrunk to the size of a DCT scale by block averages: how a PNG
// or BMP reaches the scale its design is made at, as a JPEG reaches it by
// libjpeg's scaling.

#include <algorithm>
#include <vector>

#include <QtGui/QImage>

#include "imaging/uPictureFile.h"

QImage AverageBlocks(const QImage& picture, int scale)
{
    if (scale <= 1 || picture.isNull())
        return picture;
    const QImage in = picture.convertToFormat(QImage::Format_ARGB32);
    const QSize size = ScaledPictureSize(in.size(), scale);
    QImage out(size, QImage::Format_ARGB32);
    if (out.isNull())
        return out;
    // Sums of one row of blocks: alpha, and each colour weighted by alpha.
    std::vector<quint64> sums(static_cast<std::size_t>(size.width()) * 4);
    for (int by = 0; by < size.height(); ++by) {
        std::fill(sums.begin(), sums.end(), 0);
        const int top = by * scale, bottom = std::min(in.height(), top + scale);
        for (int y = top; y < bottom; ++y) {
            const auto* row = reinterpret_cast<const quint32*>(in.constScanLine(y));
            for (int x = 0; x < in.width(); ++x) {
                const quint32 p = row[x];
                const quint64 a = p >> 24;
                quint64* s = &sums[static_cast<std::size_t>(x / scale) * 4];
                s[0] += a;
                s[1] += a * ((p >> 16) & 0xFF);
                s[2] += a * ((p >> 8) & 0xFF);
                s[3] += a * (p & 0xFF);
            }
        }
        auto* row = reinterpret_cast<quint32*>(out.scanLine(by));
        for (int bx = 0; bx < size.width(); ++bx) {
            const quint64* s = &sums[static_cast<std::size_t>(bx) * 4];
            const quint64 count =
                quint64(std::min(in.width(), (bx + 1) * scale) - bx * scale) * quint64(bottom - top);
            if (s[0] == 0) {
                row[bx] = 0;
                continue;
            }
            auto mean = [&](quint64 v) { return quint32((v + s[0] / 2) / s[0]); };
            row[bx] = (quint32((s[0] + count / 2) / count) << 24) | (mean(s[1]) << 16) | (mean(s[2]) << 8) | mean(s[3]);
        }
    }
    return out;
}
