// How many picture pixels a design pixel needs: the plain design's shrink of
// crops of JPEG photos decoded at 1/2, 1/4 and 1/8 (libjpeg's DCT scaling,
// through Qt's reader) against the shrink of the same crops decoded whole, as
// mean and largest CIEDE2000 per design pixel, by the picture pixels each
// design pixel had along its shorter axis. Then the designs themselves: each
// reduction type (and タイプ3 dithered) of frames of each photo made from the
// picture decoded at the scale the product decodes it at (DesignScale), as
// mean CIEDE2000 to the full-resolution picture's shrink, against the same
// design made from the photo decoded whole: the working picture must lose
// nothing (a ratio within 1.01). Tables, not timings.
//
//   bench_working_scale photo.jpg ...
//
// Photo-like pictures to try it on: ImageMagick's plasma fractal, e.g.
//   convert -size 4000x3000 -seed 3 plasma:fractal -blur 0x2 photo.jpg

#include <algorithm>
#include <cstdio>
#include <map>

#include <QtGui/QImage>
#include <QtGui/QImageReader>

#include "design/uWorkingPicture.h"
#include "imaging/uColorDifference.h"
#include "imaging/uMoriBitmap.h"
#include "imaging/uMoriPalette.h"
#include "imaging/uPictureFile.h"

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

// Mean CIEDE2000 of a design of type (dithered or not) made from picture,
// per design pixel, to target (the full-resolution shrink).
double designError(const QImage& picture, int type, bool dither, const QImage& target)
{
    QImage preview;
    TMoriColors codes{};
    TMoriBody grid{};
    if (!ReduceDesign(picture, type, preview, codes, grid, TReduceOptions{0xFFFFFF, dither}))
        return 0;
    double sum = 0;
    for (int y = 0; y < MoriBodyRows; ++y)
        for (int x = 0; x < MoriBodyCols; ++x) {
            const TMoriPaletteRow& row = MoriPalette[PaletteIndexOfCode(grid[x * MoriBodyRows + y], codes)];
            const QRgb t = target.pixel(x, y);
            sum += DeltaE2000(RgbToLab(row.R, row.G, row.B), RgbToLab(qRed(t), qGreen(t), qBlue(t)));
        }
    return sum / (MoriBodyCols * MoriBodyRows);
}

// The second table: designs from the working picture against designs from
// the picture decoded whole. Returns the worst ratio.
double designsTable(int argc, char** argv)
{
    struct TMode {
        const char* Name;
        int Type;
        bool Dither;
    };
    const TMode modes[] = {{"T1", RdcPopular, false}, {"T2", 1, false}, {"T3", RdcPerceptual, false},
                           {"T3+d", RdcPerceptual, true}};
    std::printf("\nDesigns from the working picture (W) against from the whole picture (F): mean dE00 to the\n"
                "full-resolution shrink, per frame and reduction type; ratio W / F (target <= 1.01)\n");
    std::printf("%-28s %-12s %5s", "photo", "frame", "scale");
    for (const TMode& m : modes)
        std::printf(" %6s %6s %6s", m.Name, "W", "ratio");
    std::printf("\n");
    double worst = 0, sumW = 0, sumF = 0;
    for (int i = 1; i < argc; ++i) {
        const QString path = QString::fromLocal8Bit(argv[i]);
        QImage whole;
        if (!LoadPicture(path, whole).Ok())
            continue;
        double photoW = 0, photoF = 0;
        const QSize size = whole.size();
        const int side = std::min(size.width(), size.height());
        struct TFrame {
            const char* Name;
            QRect Rect;
        };
        // On whole blocks of 8, so that a frame is whole pixels at every scale.
        const auto on8 = [](int x, int y, int s) { return QRect(x / 8 * 8, y / 8 * 8, s / 8 * 8, s / 8 * 8); };
        const TFrame frames[] = {
            {"largest", on8((size.width() - side) / 2, (size.height() - side) / 2, side)},
            {"half", on8(size.width() / 4, size.height() / 4, side / 2)},
            {"sixth", on8(size.width() / 3, size.height() / 3, side / 6)},
        };
        for (const TFrame& f : frames) {
            const int scale = DesignScale(size, QRectF(f.Rect), DesignPixels(0));
            QImage worked;
            if (!LoadPicture(path, worked, scale).Ok())
                continue;
            const QRectF at = CropAtScale(QRectF(f.Rect), size, worked.size(), scale);
            const QImage part = worked.copy(at.toAlignedRect());
            const QImage full = whole.copy(f.Rect);
            const QImage target = ShrinkPlainDesign(full, 0xFFFFFF);
            std::printf("%-28.28s %-12s %5d", argv[i], f.Name, scale);
            for (const TMode& m : modes) {
                const double ef = designError(full, m.Type, m.Dither, target);
                const double ew = designError(part, m.Type, m.Dither, target);
                sumF += ef;
                sumW += ew;
                photoF += ef;
                photoW += ew;
                worst = std::max(worst, ef > 0 ? ew / ef : 1.0);
                std::printf(" %6.3f %6.3f %6.3f", ef, ew, ef > 0 ? ew / ef : 1.0);
            }
            std::printf("\n");
        }
        std::printf("%-28.28s all frames and types: ratio of means W / F %.4f\n", argv[i],
                    photoF > 0 ? photoW / photoF : 1.0);
    }
    std::printf("all frames and types: mean F %.3f, W %.3f, ratio of means %.4f; worst ratio %.4f\n",
                sumF, sumW, sumF > 0 ? sumW / sumF : 1.0, worst);
    return worst;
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
    designsTable(argc, argv);
    return 0;
}
