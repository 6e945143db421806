// How many picture pixels a design pixel needs: the plain design's shrink of
// crops of JPEG photos decoded at 1/2, 1/4 and 1/8 (libjpeg's DCT scaling,
// through Qt's reader) against the shrink of the same crops decoded whole, as
// mean and largest CIEDE2000 per design pixel, by the picture pixels each
// design pixel had along its shorter axis. A table, not timings.
//
//   bench_working_scale photo.jpg ...

#include <algorithm>
#include <cstdio>
#include <map>

#include <QtGui/QImage>
#include <QtGui/QImageReader>

#include "imaging/uColorDifference.h"
#include "imaging/uMoriBitmap.h"

namespace {

QImage decodeAt(const char* path, int scale)
{
    QImageReader reader(QString::fromLocal8Bit(path));
    const QSize size = reader.size();
    if (scale > 1)
        reader.setScaledSize(QSize((size.width() + scale - 1) / scale, (size.height() + scale - 1) / scale));
    return reader.read().convertToFormat(QImage::Format_ARGB32);
}

struct TDifference {
    double Mean = 0, Max = 0;
};

TDifference compare(const QImage& a, const QImage& b)
{
    TDifference d;
    for (int y = 0; y < a.height(); ++y)
        for (int x = 0; x < a.width(); ++x) {
            const QRgb p = a.pixel(x, y), q = b.pixel(x, y);
            const double e = DeltaE2000(RgbToLab(qRed(p), qGreen(p), qBlue(p)), RgbToLab(qRed(q), qGreen(q), qBlue(q)));
            d.Mean += e / (a.width() * a.height());
            d.Max = std::max(d.Max, e);
        }
    return d;
}

}  // namespace

int main(int argc, char** argv)
{
    // Pixels per design pixel -> sum of means, largest, count.
    struct TRow {
        double Mean = 0, Max = 0;
        int Count = 0;
    };
    std::map<int, TRow> rows;
    for (int i = 1; i < argc; ++i) {
        const QImage whole = decodeAt(argv[i], 1);
        if (whole.isNull())
            continue;
        // Centred crops of 1/1, 1/2, 1/3 and 1/4 of the picture's sides.
        for (int part = 1; part <= 4; ++part) {
            const QRect crop((whole.width() - whole.width() / part) / 2 / 8 * 8,
                             (whole.height() - whole.height() / part) / 2 / 8 * 8, whole.width() / part / 8 * 8,
                             whole.height() / part / 8 * 8);
            const QImage reference = ShrinkPlainDesign(whole.copy(crop), 0xFFFFFF);
            for (int scale : {2, 4, 8}) {
                const QImage scaled = decodeAt(argv[i], scale);
                const QRect at(crop.x() / scale, crop.y() / scale, crop.width() / scale, crop.height() / scale);
                const TDifference d = compare(reference, ShrinkPlainDesign(scaled.copy(at), 0xFFFFFF));
                const int perDesignPixel = std::min(at.width(), at.height()) / MoriBodyCols;
                TRow& row = rows[perDesignPixel];
                row.Mean += d.Mean;
                row.Max = std::max(row.Max, d.Max);
                ++row.Count;
            }
        }
    }
    std::printf("%-24s %10s %10s %6s\n", "pixels per design pixel", "mean dE00", "max dE00", "crops");
    for (const auto& [k, row] : rows)
        std::printf("%-24d %10.3f %10.3f %6d\n", k, row.Mean / row.Count, row.Max, row.Count);
    return 0;
}
