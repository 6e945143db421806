// A wide run of players' pictures of a design's QR codes against ZXing-C++.
//
// From a plain sheet and a PRO sheet (made here by the program's own encoder
// and sheet code from the fixtures' records) and the sewing machine's
// screenshot, several hundred variants are made as scans, zooms, photos and
// re-saves make them: smooth enlargements and reductions with several
// filters, turns over the whole circle, scale and turn together, keystones,
// dim, grey and uneven light, blur, noise, JPEG, mirror images, crops and
// photo-like chains of all of these. Each is read by the program's own road
// (a sheet as read-design reads it, the screenshot as registration does) and
// by ZXing-C++ (trying harder, turned and downscaled), and the result is
// judged against the record it was made from: exact, wrong (a design read
// that is not the one drawn) or none. The counts come per family, followed by
// every variant ZXing-C++ reads and we do not.
//
//     decode_variants [-v] [-o DIR] [FILTER]
//         FILTER  only the variants whose name holds it
//         -v      every variant's line
//         -o DIR  the pictures ZXing-C++ reads and we miss, and those we
//                 read wrongly, as PNG files

#include <algorithm>
#include <cctype>
#include <array>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <map>
#include <random>
#include <string>
#include <vector>

#include <QtCore/QBuffer>
#include <QtCore/QFile>
#include <QtGui/QGuiApplication>
#include <QtGui/QImage>
#include <QtGui/QTransform>

#include <ZXing/ReadBarcode.h>

#include "design/uReadDesign.h"
#include "design/uTobiMoriQR.h"
#include "design/uTobiMoriQRPack.h"
#include "imaging/uFMXProcSheet.h"
#include "qr/decode/uQRSymbolFinder.h"

namespace {

// ---- Pictures as float planes ------------------------------------------------

// An RGB picture as three float planes, 0..255.
struct TPlanes {
    // Each plane is stored row by row, so pixel (x, y) lies at y * w + x. The index is widened to
    // size_t before the multiplication, and neither at nor get checks a bound: callers clamp or
    // test the coordinates first.
    int w = 0, h = 0;
    std::array<std::vector<float>, 3> c;

    float& at(int ch, int x, int y) { return c[ch][static_cast<std::size_t>(y) * w + x]; }
    [[nodiscard]] float get(int ch, int x, int y) const { return c[ch][static_cast<std::size_t>(y) * w + x]; }
};

// Converting to RGB32 first gives rows of QRgb whatever format the picture came in, so the loop
// can read the three channels without a case for each format.
TPlanes toPlanes(const QImage& src)
{
    const QImage in = src.convertToFormat(QImage::Format_RGB32);
    TPlanes p;
    p.w = in.width();
    p.h = in.height();
    for (auto& ch : p.c)
        ch.resize(static_cast<std::size_t>(p.w) * p.h);
    for (int y = 0; y < p.h; ++y) {
        const auto* row = reinterpret_cast<const QRgb*>(in.constScanLine(y));
        for (int x = 0; x < p.w; ++x) {
            p.at(0, x, y) = static_cast<float>(qRed(row[x]));
            p.at(1, x, y) = static_cast<float>(qGreen(row[x]));
            p.at(2, x, y) = static_cast<float>(qBlue(row[x]));
        }
    }
    return p;
}

QImage fromPlanes(const TPlanes& p)
{
    QImage out(p.w, p.h, QImage::Format_RGB32);
    // Bicubic and Lanczos weights go below zero and noise is added freely, so a plane may hold
    // values outside 0..255. They stay as they are between the steps and are rounded and clipped
    // here: 255.6 becomes 256 and then 255, -3.2 becomes 0.
    auto clamp8 = [](float v) { return std::clamp(static_cast<int>(std::lround(v)), 0, 255); };
    for (int y = 0; y < p.h; ++y) {
        auto* row = reinterpret_cast<QRgb*>(out.scanLine(y));
        for (int x = 0; x < p.w; ++x)
            row[x] = qRgb(clamp8(p.get(0, x, y)), clamp8(p.get(1, x, y)), clamp8(p.get(2, x, y)));
    }
    return out;
}

// ---- Resampling --------------------------------------------------------------

enum class TFilter { Bilinear, Bicubic, Mitchell, Lanczos, Area };

const char* filterName(TFilter f)
{
    switch (f) {
        case TFilter::Bilinear: return "bilinear";
        case TFilter::Bicubic: return "bicubic";
        case TFilter::Mitchell: return "mitchell";
        case TFilter::Lanczos: return "lanczos";
        case TFilter::Area: return "area";
    }
    return "?";
}

// The kernel's half width in source pixels, read by axisTaps when it picks the taps. The 2 that
// Area falls into has no effect there, since axisTaps weighs Area in a branch of its own.
double support(TFilter f)
{
    return f == TFilter::Bilinear ? 1 : f == TFilter::Lanczos ? 3 : 2;
}

// The weight of a sample at distance t, the same on both sides. The weights need not sum to 1,
// because axisTaps and warp divide by their sum.
double kernel(TFilter f, double t)
{
    t = std::abs(t);
    switch (f) {
        case TFilter::Bilinear: return std::max(0.0, 1 - t);
        case TFilter::Bicubic:  // Catmull-Rom
            // The curve is 1 at distance 0 and 0 at 1 and 2, so a point that falls on a source
            // pixel keeps its value. Halfway between two pixels the near ones weigh 0.5625 each
            // and the far ones -0.0625 each, which sums to 1 and sharpens edges a little.
            if (t < 1)
                return 1.5 * t * t * t - 2.5 * t * t + 1;
            return t < 2 ? -0.5 * t * t * t + 2.5 * t * t - 4 * t + 2 : 0.0;
        // Unlike Catmull-Rom this softens even on a source pixel: the weight is about 0.889 at
        // distance 0 and 0.056 at distance 1.
        case TFilter::Mitchell: {  // B = C = 1/3
            constexpr double B = 1.0 / 3, C = 1.0 / 3;
            if (t < 1)
                return ((12 - 9 * B - 6 * C) * t * t * t + (-18 + 12 * B + 6 * C) * t * t + (6 - 2 * B)) / 6;
            if (t < 2)
                return ((-B - 6 * C) * t * t * t + (6 * B + 30 * C) * t * t + (-12 * B - 48 * C) * t +
                        (8 * B + 24 * C)) /
                       6;
            return 0;
        }
        case TFilter::Lanczos: {
            // The formula below is 0 / 0 at t = 0, where its limit is 1.
            if (t < 1e-9)
                return 1;
            if (t >= 3)
                return 0;
            const double a = M_PI * t;
            // This is sin(a) / a times sin(a / 3) / (a / 3), the sinc and its three-pixel window
            // brought over one denominator.
            return 3 * std::sin(a) * std::sin(a / 3) / (a * a);
        }
        case TFilter::Area: return t < 0.5 ? 1 : 0;
    }
    return 0;
}

// Each output position's source taps and weights along one axis.
struct TTaps {
    // The source index of w[0]. It may be negative, and the last tap may lie past the end;
    // resample clamps each index to the picture.
    int first = 0;
    std::vector<float> w;
};

std::vector<TTaps> axisTaps(int in, int out, TFilter f)
{
    // The ratio comes from the two whole sizes and not from the factor asked for, so the output
    // spans the source exactly even after its size was rounded.
    const double s = static_cast<double>(out) / in;
    std::vector<TTaps> taps(out);
    for (int o = 0; o < out; ++o) {
        TTaps& t = taps[o];
        if (f == TFilter::Area) {
            // The share of each source pixel under the output pixel.
            const double a = o / s, b = (o + 1) / s;
            // Reducing 10 pixels to 6 gives s = 0.6, and output pixel 0 covers the source from 0
            // to 1.667: pixel 0 weighs 1 and pixel 1 weighs 0.667, or 0.6 and 0.4 after the
            // division. At 2x each output pixel lies inside one source pixel, so the result is
            // plain pixel doubling.
            t.first = static_cast<int>(std::floor(a));
            for (int i = t.first; i < b; ++i)
                t.w.push_back(static_cast<float>(std::min<double>(b, i + 1) - std::max<double>(a, i)));
        } else {
            // Pixel centres lie at half steps, hence the 0.5 added and taken off again; without it
            // the picture would shift. At 2x, output pixel 1 falls on source position 0.25, and
            // the bilinear weights are 0.75 for pixel 0 and 0.25 for pixel 1.
            const double c = (o + 0.5) / s - 0.5;
            // When reducing, the kernel is stretched by 1 / s so that the source pixels between
            // two output pixels still count; otherwise fine modules would be skipped. At 0.6 the
            // bilinear reach grows from 1 to 1.667. When enlarging, the kernel keeps its own
            // width.
            const double scale = std::max(1.0, 1 / s);
            const double reach = support(f) * scale;
            t.first = static_cast<int>(std::floor(c - reach));
            for (int i = t.first; i <= static_cast<int>(std::ceil(c + reach)); ++i)
                t.w.push_back(static_cast<float>(kernel(f, (i - c) / scale)));
        }
        // Scaling the weights to a sum of 1 keeps flat paper at one level. Sampled at shifting
        // positions, the raw sums would differ from pixel to pixel and draw a ripple.
        float sum = 0;
        for (const float v : t.w)
            sum += v;
        for (float& v : t.w)
            v /= sum;
    }
    return taps;
}

// Works along the rows first and then down the columns, which gives the two-dimensional filter at
// the cost of two short sums per pixel. The picture between the passes stays in floats, so
// overshoot from the first pass reaches the second unclipped.
QImage resample(const QImage& src, double factor, TFilter f)
{
    const TPlanes in = toPlanes(src);
    // A very small picture or factor could round to 0, which axisTaps could not work with, so each
    // side keeps at least one pixel.
    const int ow = std::max(1, static_cast<int>(std::lround(in.w * factor)));
    const int oh = std::max(1, static_cast<int>(std::lround(in.h * factor)));
    const std::vector<TTaps> tx = axisTaps(in.w, ow, f), ty = axisTaps(in.h, oh, f);
    TPlanes mid{ow, in.h, {}}, out{ow, oh, {}};
    for (int ch = 0; ch < 3; ++ch) {
        mid.c[ch].assign(static_cast<std::size_t>(ow) * in.h, 0);
        out.c[ch].assign(static_cast<std::size_t>(ow) * oh, 0);
        for (int y = 0; y < in.h; ++y)
            for (int x = 0; x < ow; ++x) {
                float v = 0;
                // Taps beyond the edge repeat the edge pixel, so the sheet's border neither
                // darkens nor brightens. warp differs here: it takes white outside the picture.
                for (std::size_t k = 0; k < tx[x].w.size(); ++k)
                    v += tx[x].w[k] * in.get(ch, std::clamp(tx[x].first + static_cast<int>(k), 0, in.w - 1), y);
                mid.at(ch, x, y) = v;
            }
        for (int y = 0; y < oh; ++y)
            for (int x = 0; x < ow; ++x) {
                float v = 0;
                for (std::size_t k = 0; k < ty[y].w.size(); ++k)
                    v += ty[y].w[k] * mid.get(ch, x, std::clamp(ty[y].first + static_cast<int>(k), 0, in.h - 1));
                out.at(ch, x, y) = v;
            }
    }
    return fromPlanes(out);
}

// The picture through a forward transform (enlarging, turning, in
// perspective), sampled bilinearly or bicubically at each output pixel's
// source point, on white; the output holds the whole moved picture.
QImage warp(const QImage& src, const QTransform& t, TFilter f)
{
    const TPlanes in = toPlanes(src);
    // The corners are mapped as a polygon, so the box also holds for a turned or slanted picture.
    // The extra 16 pixels below leave a white margin of 8 on each side.
    const QRectF box = t.map(QPolygonF(QRectF(0, 0, in.w, in.h))).boundingRect();
    const int ow = static_cast<int>(std::ceil(box.width())) + 16, oh = static_cast<int>(std::ceil(box.height())) + 16;
    // Qt applies the left factor first: the picture is moved by t and then shifted so that its box
    // starts at (8, 8). A turn of 90 degrees puts a picture of height h at x from -h to 0, so the
    // shift is h + 8. The inverse leads from an output pixel back to its source point.
    const QTransform back = (t * QTransform::fromTranslate(8 - box.left(), 8 - box.top())).inverted();
    TPlanes out{ow, oh, {}};
    for (auto& ch : out.c)
        ch.assign(static_cast<std::size_t>(ow) * oh, 255);
    // Bicubic reads 4 x 4 source pixels and bilinear 2 x 2. The kernel is not widened for a
    // reduction as in axisTaps, so use resample to make a picture smaller; the variants call warp
    // at scale 1 or above, with a keystone narrowing it slightly.
    const int reach = f == TFilter::Bicubic ? 2 : 1;
    for (int y = 0; y < oh; ++y)
        for (int x = 0; x < ow; ++x) {
            const QPointF s = back.map(QPointF(x + 0.5, y + 0.5));
            const double sx = s.x() - 0.5, sy = s.y() - 0.5;
            // More than a pixel outside the source the prefilled white stays. This also spares the
            // kernel work in the empty corners of a turned picture.
            if (sx < -1 || sy < -1 || sx > in.w || sy > in.h)
                continue;
            const int x0 = static_cast<int>(std::floor(sx)), y0 = static_cast<int>(std::floor(sy));
            std::array<double, 3> v{0, 0, 0};
            double sum = 0;
            for (int j = y0 - reach + 1; j <= y0 + reach; ++j)
                for (int i = x0 - reach + 1; i <= x0 + reach; ++i) {
                    const double w = kernel(f, i - sx) * kernel(f, j - sy);
                    sum += w;
                    // Samples outside count as white paper but still add their weight to sum, so
                    // the picture's edge fades into the white instead of ending in a hard step.
                    const bool inside = i >= 0 && j >= 0 && i < in.w && j < in.h;
                    for (int ch = 0; ch < 3; ++ch)
                        v[ch] += w * (inside ? in.get(ch, i, j) : 255.0f);
                }
            for (int ch = 0; ch < 3; ++ch)
                out.at(ch, x, y) = static_cast<float>(v[ch] / sum);
        }
    return fromPlanes(out);
}

// ---- Light, blur, noise, JPEG -----------------------------------------------

// Each level v becomes black + v (white - black) / 255, times light(x, y).
QImage lit(const QImage& src, float black, float white, const std::function<float(double, double)>& light)
{
    TPlanes p = toPlanes(src);
    for (int y = 0; y < p.h; ++y)
        for (int x = 0; x < p.w; ++x) {
            // The light function gets the position as a share of the width and height, from 0 to
            // just below 1, so the same light falls alike on a picture of whatever size.
            const float k = light(static_cast<double>(x) / p.w, static_cast<double>(y) / p.h);
            for (int ch = 0; ch < 3; ++ch)
                p.at(ch, x, y) = (black + p.get(ch, x, y) * (white - black) / 255) * k;
        }
    return fromPlanes(p);
}

QImage levels(const QImage& src, float black, float white)
{
    return lit(src, black, white, [](double, double) { return 1.0f; });
}

// A Gaussian blur in two passes, rows and then columns. The kernel is cut off at three sigma,
// where little weight is left: sigma 1.5 gives r = 5 and 11 taps. Edges repeat their last pixel,
// as in resample.
QImage blur(const QImage& src, double sigma)
{
    TPlanes p = toPlanes(src);
    const int r = static_cast<int>(std::ceil(3 * sigma));
    std::vector<float> k(2 * r + 1);
    float sum = 0;
    for (int i = -r; i <= r; ++i)
        sum += k[i + r] = static_cast<float>(std::exp(-i * i / (2 * sigma * sigma)));
    for (float& v : k)
        v /= sum;
    // The first pass writes to a second set of planes because its neighbours still need the
    // unblurred values; the second pass reads those planes and may write back to p.
    TPlanes tmp = p;
    for (int ch = 0; ch < 3; ++ch) {
        for (int y = 0; y < p.h; ++y)
            for (int x = 0; x < p.w; ++x) {
                float v = 0;
                for (int i = -r; i <= r; ++i)
                    v += k[i + r] * p.get(ch, std::clamp(x + i, 0, p.w - 1), y);
                tmp.at(ch, x, y) = v;
            }
        for (int y = 0; y < p.h; ++y)
            for (int x = 0; x < p.w; ++x) {
                float v = 0;
                for (int i = -r; i <= r; ++i)
                    v += k[i + r] * tmp.get(ch, x, std::clamp(y + i, 0, p.h - 1));
                p.at(ch, x, y) = v;
            }
    }
    return fromPlanes(p);
}

// Sensor noise: the same normal deviate on the three channels of a pixel.
QImage noisy(const QImage& src, double sigma, unsigned seed)
{
    TPlanes p = toPlanes(src);
    // A generator seeded anew in each call gives the same noise for the same seed and size, so a
    // failing variant can be made again. The sum is clipped in fromPlanes: on white paper a
    // deviate of +10 vanishes and one of -10 gives 245.
    std::mt19937 rng(seed);
    std::normal_distribution<float> n(0, static_cast<float>(sigma));
    for (int y = 0; y < p.h; ++y)
        for (int x = 0; x < p.w; ++x) {
            const float d = n(rng);
            for (int ch = 0; ch < 3; ++ch)
                p.at(ch, x, y) += d;
        }
    return fromPlanes(p);
}

// A round trip through JPEG in memory, so that the loss of the given quality ends up in the pixels
// handed to the readers.
QImage jpeg(const QImage& src, int quality)
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    src.save(&buffer, "JPG", quality);
    QImage out;
    out.loadFromData(bytes, "JPG");
    return out;
}

// The top edge narrower than the bottom by share of the width (top), or the
// left edge shorter than the right (side).
QTransform keystone(const QImage& src, double share, bool side)
{
    const double w = src.width(), h = src.height();
    QPolygonF to;
    // The two corner lists must run in the same order, top left, top right, bottom right, bottom
    // left, or the picture would be twisted. Half the narrowing goes to each end: a width of 400
    // and a share of 0.05 put the top edge from 10 to 390, which is 380 long.
    if (side) {
        const double in = h * share / 2;
        to = QPolygonF({QPointF(0, in), QPointF(w, 0), QPointF(w, h), QPointF(0, h - in)});
    } else {
        const double in = w * share / 2;
        to = QPolygonF({QPointF(in, 0), QPointF(w - in, 0), QPointF(w, h), QPointF(0, h)});
    }
    QTransform t;
    QTransform::quadToQuad(QPolygonF({QPointF(0, 0), QPointF(w, 0), QPointF(w, h), QPointF(0, h)}), to, t);
    return t;
}

// The scale is the same on both axes, so it does not matter whether the turn or the scale comes
// first. Positive degrees turn clockwise on the picture.
QTransform scaleTurn(double scale, double degrees)
{
    return QTransform().rotate(degrees).scale(scale, scale);
}

// ---- What each picture must read as -----------------------------------------

struct TSource {
    std::string name;
    QImage picture;
    bool screenshot = false;
    int size = 0;  // record bytes: 620 or 2160
    // The first size bytes are what the judging compares; for a 620-byte record the rest plays no
    // part.
    TMori record{};
    std::map<int, std::vector<std::uint8_t>> parts;  // structured-append index (-1 alone): data
    std::vector<QRectF> areas;                       // the symbols on the clean picture
};

// The order matters: main casts these values to indexes into the three counters of TTally, which
// printTally prints as exact, wrong and none.
enum class TOutcome { Exact, Wrong, None };

struct TJudged {
    TOutcome outcome = TOutcome::None;
    // Symbols are counted apart from the design's outcome, so a PRO sheet with three of its four
    // codes read shows 3 parts although its outcome is none.
    int parts = 0, wrongParts = 0;
    double ms = 0;
};

const char* outcomeName(TOutcome o)
{
    return o == TOutcome::Exact ? "exact" : o == TOutcome::Wrong ? "WRONG" : "none";
}

// A part read: right when its data are those drawn at its index.
void judgePart(const TSource& s, int index, const std::vector<std::uint8_t>& bytes, TJudged& j)
{
    // An index that was not drawn counts as wrong just like wrong data, for instance a lone symbol
    // (-1) reported on a sheet of joined codes.
    const auto it = s.parts.find(index);
    if (it != s.parts.end() && it->second == bytes)
        ++j.parts;
    else
        ++j.wrongParts;
}

TJudged readOurs(const TSource& s, const QImage& picture)
{
    TJudged j;
    const auto start = std::chrono::steady_clock::now();
    TMori record{};
    bool ok = false;
    // Stays empty on the screenshot's road, which returns a record and no symbols; the loop over
    // the symbols below then does nothing.
    TQRFindResult found;
    if (s.screenshot) {
        // Registration's road: the screenshot's QR area, else a search.
        ok = MoriFromAnyPicture(picture, record, nullptr, nullptr);
    } else {
        // read-design's road for one picture.
        found = FindQRSymbols(picture);
        std::vector<TDesignPart> parts;
        TDesignRead failure;
        CollectDesignParts(found, QStringLiteral("variant"), parts, failure);
        const TDesignRead read = AssembleDesign(parts);
        ok = read.ok();
        // A design that reads well but has the other size, 620 bytes where 2160 were drawn, is a
        // wrong reading and not a missing one. Clearing ok keeps the comparison below from setting
        // the outcome again.
        if (ok && read.size != s.size)
            ok = false, j.outcome = TOutcome::Wrong;
        record = read.record;
    }
    // The clock stops before the judging, so the time covers finding, collecting and assembling.
    // readZXing likewise starts its clock after the conversion to ARGB32.
    j.ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
    if (ok)
        j.outcome =
            std::equal(record.begin(), record.begin() + s.size, s.record.begin()) ? TOutcome::Exact : TOutcome::Wrong;
    // Symbols are judged even when the design could not be assembled. A misread symbol then shows
    // in wrongParts, which main reports although the outcome may be none.
    for (const TQRSymbolRead& sym : found.symbols)
        if (sym.ok())
            judgePart(s, sym.seqIndex, sym.bytes, j);
    // Credited by hand, since this road lists no symbols; without it the screenshot would count as
    // fewer parts than ZXing-C++ reads, and so as a miss.
    if (s.screenshot && j.outcome == TOutcome::Exact)
        j.parts = 1;
    return j;
}

TJudged readZXing(const TSource& s, const QImage& source)
{
    TJudged j;
    // The view below describes four bytes a pixel as B, G, R and a spare one, which is how ARGB32
    // lies in memory on a little-endian machine. The view does not own the pixels, so this picture
    // must live until the read is done.
    const QImage picture = source.convertToFormat(QImage::Format_ARGB32);
    const auto start = std::chrono::steady_clock::now();
    const ZXing::ImageView view(picture.constBits(), picture.width(), picture.height(), ZXing::ImageFormat::BGRX,
                                static_cast<int>(picture.bytesPerLine()));
    ZXing::DecodeHints hints;
    hints.setFormats(ZXing::BarcodeFormat::QRCode).setTryHarder(true).setTryRotate(true).setTryDownscale(true);
    const ZXing::Results results = ZXing::ReadBarcodes(view, hints);
    j.ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
    // Distinct indexes decide whether the design is whole, not the count in j.parts: one code
    // reported twice among four results would bring the count to 4 with another code still
    // missing.
    std::map<int, bool> seen;
    for (const ZXing::Result& r : results) {
        if (!r.isValid())
            continue;
        const std::vector<std::uint8_t> bytes(r.bytes().begin(), r.bytes().end());
        // A symbol that belongs to no sequence gets -1, the key under which TSource::parts holds a
        // lone symbol.
        const int index = r.sequenceSize() > 0 ? r.sequenceIndex() : -1;
        // judgePart returns nothing, so a rise in the count tells that this symbol was right.
        const int before = j.parts;
        judgePart(s, index, bytes, j);
        if (j.parts > before)
            seen[index] = true;
    }
    // One wrong symbol outweighs the right ones. readOurs differs: there the assembled record sets
    // the outcome, and wrong symbols are kept in wrongParts alone.
    if (j.wrongParts > 0)
        j.outcome = TOutcome::Wrong;
    else if (seen.size() == s.parts.size())
        j.outcome = TOutcome::Exact;
    return j;
}

// ---- The sources --------------------------------------------------------------

QByteArray fixture(const char* name)
{
    QFile f(QStringLiteral(ZEMBRIK_FIXTURES "/") + QString::fromLatin1(name));
    // The run ends here because sources() copies a fixed number of bytes from the result; an empty
    // array would be read past its end.
    if (!f.open(QIODevice::ReadOnly)) {
        std::fprintf(stderr, "fixture %s missing\n", name);
        std::exit(1);
    }
    return f.readAll();
}

// The symbols of the clean picture, which both readers must read whole: the
// parts every variant is judged by.
void learnParts(TSource& s)
{
    // The parts are learnt with our own finder, then both readers are judged against them.
    // ZXing-C++ must find the same data at the same indexes, so a mistake in the learning ends the
    // run instead of becoming the measure.
    const TQRFindResult found = FindQRSymbols(s.picture);
    for (const TQRSymbolRead& sym : found.symbols) {
        if (!sym.ok())
            continue;
        s.parts[sym.seqIndex] = sym.bytes;
        s.areas.push_back(sym.area);
    }
    TJudged ours = readOurs(s, s.picture), theirs = readZXing(s, s.picture);
    if (ours.outcome != TOutcome::Exact || theirs.outcome != TOutcome::Exact) {
        std::fprintf(stderr, "the clean %s does not read: ours %s, ZXing %s\n", s.name.c_str(),
                     outcomeName(ours.outcome), outcomeName(theirs.outcome));
        std::exit(1);
    }
}

// Builds the two sheets and the screenshot that every variant starts from. The QGuiApplication
// must exist by then, as framing a sheet draws text.
std::vector<TSource> sources()
{
    std::vector<TSource> out;
    const QByteArray plain = fixture("HNI_0001.bin"), pro = fixture("pro_shirt_short.bin");
    for (const bool isPro : {false, true}) {
        TSource s;
        s.name = isPro ? "pro" : "plain";
        s.size = isPro ? MoriSize : MoriPlainSize;
        const QByteArray& bytes = isPro ? pro : plain;
        std::copy(bytes.begin(), bytes.begin() + s.size, s.record.begin());
        QImage sheet;
        if (isPro)
            MoriToProQR(s.record, sheet);
        else
            MoriToQR(s.record, sheet);
        // The plain sheet has kind 0, so a PRO design's kind byte is moved up by one: byte 0
        // becomes kind 1.
        FrameQRSheet(sheet, QStringLiteral("variant"), isPro ? s.record[MoriKindOffset] + 1 : 0, QString());
        s.picture = sheet.convertToFormat(QImage::Format_RGB32);
        learnParts(s);
        out.push_back(std::move(s));
    }
    TSource shot;
    shot.name = "shot";
    shot.screenshot = true;
    shot.size = MoriPlainSize;
    std::copy(plain.begin(), plain.end(), shot.record.begin());
    shot.picture = QImage(QStringLiteral(ZEMBRIK_FIXTURES "/HNI_0001.jpg")).convertToFormat(QImage::Format_RGB32);
    // The screenshot does not pass through learnParts, so its one part and area are set by hand.
    // readZXing compares the symbol's bytes with this whole vector, so the fixture must hold the
    // record and nothing after it.
    shot.parts[-1] = std::vector<std::uint8_t>(plain.begin(), plain.end());
    // Where the code lies in the screenshot, in pixels; the crop variants cut around it.
    shot.areas.push_back(QRectF(190, 38, 191, 192));
    out.push_back(std::move(shot));
    return out;
}

// ---- The variants ---------------------------------------------------------------

struct TVariant {
    std::string family, name;
    // Called once for each source, long after the loops that made it have ended. The lambdas
    // therefore capture their numbers by value.
    std::function<QImage(const TSource&)> make;
};

// Prints without trailing zeros, so 2.0 gives 2 and 0.75 stays 0.75. Six significant digits also
// hide the rounding error of products such as p * 100.
std::string num(double v)
{
    char b[32];
    std::snprintf(b, sizeof b, "%g", v);
    return b;
}

void addScaling(std::vector<TVariant>& v)
{
    for (const TFilter f : {TFilter::Bilinear, TFilter::Bicubic, TFilter::Mitchell, TFilter::Lanczos, TFilter::Area})
        for (const double k : {1.1, 1.25, 1.5, 1.75, 2.0, 2.5, 3.0, 3.5, 4.0})
            v.push_back({"enlarge", "enlarge " + num(k) + "x " + filterName(f),
                         [=](const TSource& s) { return resample(s.picture, k, f); }});
    for (const double k : {2.0, 3.0})
        v.push_back({"enlarge", "enlarge " + num(k) + "x qt-smooth", [=](const TSource& s) {
                         return s.picture.scaled(s.picture.size() * k, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
                     }});
    for (const TFilter f : {TFilter::Bilinear, TFilter::Lanczos, TFilter::Area})
        for (const double k : {0.6, 0.7, 0.75, 0.8, 0.9})
            v.push_back({"reduce", "reduce " + num(k) + "x " + filterName(f),
                         [=](const TSource& s) { return resample(s.picture, k, f); }});
    // A scan at a non-square resolution.
    v.push_back({"enlarge", "stretch 2x1.5 bicubic",
                 [](const TSource& s) { return warp(s.picture, QTransform().scale(2, 1.5), TFilter::Bicubic); }});
}

void addTurns(std::vector<TVariant>& v)
{
    std::vector<double> angles{0.3, 0.5, 1, 2, 3, -0.5, -2, 90, 180, 270};
    // The multiples of 7 up to 357 give 51 angles spread over the circle, and none of them repeats
    // 90, 180 or 270 from the list above.
    for (int a = 7; a < 360; a += 7)
        angles.push_back(a);
    // At 90, 180 and 270 degrees pixel centres land on pixel centres, so these stay as sharp as
    // the source; the other angles blend neighbours.
    for (const double a : angles)
        v.push_back({"turn", "turn " + num(a),
                     [=](const TSource& s) { return warp(s.picture, scaleTurn(1, a), TFilter::Bilinear); }});
    for (const double k : {1.5, 2.0, 3.0})
        for (const double a : {5.0, 17.0, 30.0, 45.0, 60.0, 100.0, 200.0, 315.0})
            for (const TFilter f : {TFilter::Bilinear, TFilter::Bicubic})
                v.push_back({"scale+turn", "scale " + num(k) + " turn " + num(a) + " " + filterName(f),
                             [=](const TSource& s) { return warp(s.picture, scaleTurn(k, a), f); }});
    // Enlarged smoothly first (a zoomed page), turned after.
    for (const double a : {10.0, 30.0, 45.0})
        v.push_back({"scale+turn", "qt-smooth 2x then turn " + num(a), [=](const TSource& s) {
                         const QImage big =
                             s.picture.scaled(s.picture.size() * 2, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
                         return warp(big, scaleTurn(1, a), TFilter::Bilinear);
                     }});
}

void addGeometry(std::vector<TVariant>& v)
{
    for (const double p : {0.01, 0.02, 0.03, 0.04, 0.05, 0.06, 0.08})
        for (const bool side : {false, true})
            v.push_back({"keystone", std::string("keystone ") + num(p * 100) + "% " + (side ? "side" : "top") + " 2x",
                         [=](const TSource& s) {
                             const QImage big = resample(s.picture, 2, TFilter::Bicubic);
                             // The keystone is worked out from the enlarged picture, because its
                             // corners are given in that picture's own pixels.
                             return warp(big, keystone(big, p, side), TFilter::Bilinear);
                         }});
    for (const double p : {0.02, 0.05})
        v.push_back({"keystone", "keystone " + num(p * 100) + "% top 1x", [=](const TSource& s) {
                         return warp(s.picture, keystone(s.picture, p, false), TFilter::Bilinear);
                     }});
    v.push_back({"keystone", "keystone 3% top turned 20 2x", [](const TSource& s) {
                     const QImage big = resample(s.picture, 2, TFilter::Bicubic);
                     // The left factor acts first, so the top edge is narrowed and the slanted
                     // picture is then turned by 20 degrees.
                     return warp(big, keystone(big, 0.03, false) * scaleTurn(1, 20), TFilter::Bilinear);
                 }});
    v.push_back({"mirror", "mirror left-right", [](const TSource& s) { return s.picture.mirrored(true, false); }});
    v.push_back({"mirror", "mirror top-bottom", [](const TSource& s) { return s.picture.mirrored(false, true); }});
    v.push_back({"mirror", "mirror turned 90", [](const TSource& s) {
                     return s.picture.mirrored(true, false).transformed(QTransform().rotate(90));
                 }});
    v.push_back({"mirror", "mirror 2x turned 13", [](const TSource& s) {
                     return warp(s.picture.mirrored(true, false), scaleTurn(2, 13), TFilter::Bicubic);
                 }});
    // Cut around the symbols: a quiet zone of 4, 2, 1 and 0 modules left.
    for (const double quiet : {4.0, 2.0, 1.0, 0.0})
        v.push_back({"crop", "crop quiet " + num(quiet), [=](const TSource& s) {
                         QRectF box;
                         for (const QRectF& a : s.areas)
                             box = box.united(a);
                         // A module is two pixels wide on the clean picture, so 4 modules leave 8
                         // pixels. On the screenshot this cuts 207 x 208 pixels from (182, 30).
                         // With no quiet zone, half a pixel is added and toAlignedRect rounds
                         // outwards, so the outer modules stay whole.
                         const double m = 2 * quiet + (quiet == 0 ? 0.5 : 0);
                         return s.picture.copy(box.adjusted(-m, -m, m, m).toAlignedRect());
                     }});
}

void addLight(std::vector<TVariant>& v)
{
    for (const float white : {127.0f, 100.0f, 80.0f, 60.0f})
        v.push_back(
            {"light", "dim white " + num(white), [=](const TSource& s) { return levels(s.picture, 0, white); }});
    for (const float black : {100.0f, 130.0f, 160.0f})
        v.push_back(
            {"light", "grey black " + num(black), [=](const TSource& s) { return levels(s.picture, black, 255); }});
    v.push_back({"light", "dim and grey 60..140", [](const TSource& s) { return levels(s.picture, 60, 140); }});
    for (const float share : {0.5f, 0.35f, 0.25f})
        v.push_back({"light", "falling off across to " + num(share), [=](const TSource& s) {
                         // The light falls in a straight line from 1 at the left edge to share at
                         // the right. With a share of 0.25 the middle gets 0.625, which turns
                         // white into about 159.
                         return lit(s.picture, 0, 255, [=](double x, double) { return 1 - (1 - share) * float(x); });
                     }});
    v.push_back({"light", "falling off downwards to 0.4", [](const TSource& s) {
                     return lit(s.picture, 0, 255, [](double, double y) { return 1 - 0.6f * float(y); });
                 }});
    v.push_back({"light", "vignette", [](const TSource& s) {
                     return lit(s.picture, 0, 255, [](double x, double y) {
                         // The squared distance is 0.5 in a corner, where a tenth of the light is
                         // left; in the middle of a side it is 0.25 and the light is 0.55.
                         const double d = std::hypot(x - 0.5, y - 0.5);
                         return static_cast<float>(1 - 0.9 * d * d * 2);
                     });
                 }});
    v.push_back({"light", "lamp spot on grey paper", [](const TSource& s) {
                     return lit(s.picture, 40, 200, [](double x, double y) {
                         // The light is 1.15 at the lamp and about 0.55 in the far corner. White
                         // paper runs from 230 down to about 110 and black from 46 to 22, so a
                         // fixed threshold still parts them but a relative one has to follow the
                         // slope.
                         return static_cast<float>(0.55 +
                                                   0.6 * std::exp(-(std::pow(x - 0.3, 2) + std::pow(y - 0.3, 2)) * 6));
                     });
                 }});
}

void addDegradation(std::vector<TVariant>& v)
{
    for (const double k : {1.0, 2.0})
        for (const double sigma : {0.5, 0.7, 0.9, 1.1, 1.3, 1.5})
            v.push_back({"blur", "blur " + num(sigma) + " at " + num(k) + "x", [=](const TSource& s) {
                             // Sigma is given in pixels of the clean picture and grows with the
                             // enlargement, so 1.5 becomes 3 pixels at 2x and smears the same
                             // share of a module.
                             return blur(k == 1 ? s.picture : resample(s.picture, k, TFilter::Bicubic), sigma * k);
                         }});
    for (const double k : {1.0, 2.0})
        for (const double sigma : {8.0, 16.0, 24.0, 32.0})
            v.push_back({"noise", "noise " + num(sigma) + " at " + num(k) + "x", [=](const TSource& s) {
                             // Noise is in grey levels per pixel and is not scaled with k. At 2x a
                             // module has four times the pixels to average it out, which makes
                             // those variants milder.
                             return noisy(k == 1 ? s.picture : resample(s.picture, k, TFilter::Bicubic), sigma, 7);
                         }});
    // JPEG works in blocks of 8 x 8 pixels. With modules of two pixels a block spans four modules
    // at 1x and two at 2x, so the same quality harms the small picture more.
    for (const double k : {1.0, 2.0})
        for (const int q : {5, 8, 10, 12, 15, 20, 30, 50})
            v.push_back({"jpeg", "jpeg q" + std::to_string(q) + " at " + num(k) + "x", [=](const TSource& s) {
                             return jpeg(k == 1 ? s.picture : resample(s.picture, k, TFilter::Bicubic), q);
                         }});
}

// Photo-like chains: enlarged and turned, slanted, lit from one side on
// greyish paper, with noise and a JPEG re-save, each with its own draw.
void addPhotos(std::vector<TVariant>& v)
{
    // The fixed seed draws the same chains in each run. The draws share one generator, so a
    // further draw or a reordered one changes the chains after it, and their names too.
    std::mt19937 rng(2026);
    std::uniform_real_distribution<double> scale(1.3, 3.6), angle(-180, 180), slant(0, 0.05), light(0.35, 0.8),
        sigma(2, 14);
    std::uniform_int_distribution<int> quality(25, 75);
    for (int i = 0; i < 14; ++i) {
        const double k = scale(rng), a = angle(rng), p = slant(rng), l = light(rng), n = sigma(rng);
        const int q = quality(rng);
        // Even chains are narrowed at the top and darken to the right; odd ones are shortened at
        // the left and darken downwards.
        const bool side = i % 2 == 1;
        char name[128];
        std::snprintf(name, sizeof name, "photo %.2fx turn %.0f keystone %.1f%% light %.2f noise %.0f q%d", k, a,
                      p * 100, l, n, q);
        v.push_back({"photo", name, [=](const TSource& s) {
                         QTransform t = scaleTurn(k, a);
                         const QRectF box = t.mapRect(QRectF(s.picture.rect()));
                         QTransform slantT;
                         const double w = box.width(), h = box.height(), in = w * p / 2;
                         QTransform::quadToQuad(
                             QPolygonF({QPointF(0, 0), QPointF(w, 0), QPointF(w, h), QPointF(0, h)}),
                             side ? QPolygonF({QPointF(0, in), QPointF(w, 0), QPointF(w, h), QPointF(0, h - in)})
                                  : QPolygonF({QPointF(in, 0), QPointF(w - in, 0), QPointF(w, h), QPointF(0, h)}),
                             slantT);
                         // slantT is defined on a box that starts at (0, 0), while a turned
                         // picture reaches into negative coordinates. It must therefore be shifted
                         // there before the slant is applied.
                         t = t * QTransform::fromTranslate(-box.left(), -box.top()) * slantT;
                         QImage pic = warp(s.picture, t, TFilter::Bicubic);
                         // At the lit edge black is 25 and white 235. With l = 0.35 they sink
                         // towards 9 and 82 at the dark edge, so white there is far below half of
                         // the lit white.
                         pic = lit(pic, 25, 235, [=](double x, double y) {
                             return static_cast<float>(1 - (1 - l) * (side ? y : x));
                         });
                         // The noise comes after the light, so it keeps its strength in the dark
                         // part, and JPEG comes last, so it has to code the noise as well. The
                         // seed i gives each chain its own grain.
                         return jpeg(noisy(pic, n, static_cast<unsigned>(i)), q);
                     }});
    }
}

// Gives 264 variants, which makes 792 pictures over the three sources when no filter is set.
std::vector<TVariant> variants()
{
    std::vector<TVariant> v;
    addScaling(v);
    addTurns(v);
    addGeometry(v);
    addLight(v);
    addDegradation(v);
    addPhotos(v);
    return v;
}

// ---- The run ----------------------------------------------------------------------

struct TTally {
    std::array<int, 3> ours{}, theirs{};  // exact, wrong, none
    // parts adds up what could have been read, the total against which both readers' counts are
    // printed.
    int oursParts = 0, theirsParts = 0, parts = 0;
    double oursMs = 0, theirsMs = 0;
};

void printTally(const std::string& family, const TTally& t)
{
    std::printf("%-12s ours %4d / %d / %-4d ZXing %4d / %d / %-4d parts ours %4d ZXing %4d of %4d  ms ours %8.0f "
                "ZXing %8.0f\n",
                family.c_str(), t.ours[0], t.ours[1], t.ours[2], t.theirs[0], t.theirs[1], t.theirs[2], t.oursParts,
                t.theirsParts, t.parts, t.oursMs, t.theirsMs);
}

}  // namespace

// Makes each variant of each source in turn, has both readers judge the same picture, adds up the
// counts and prints them after the last one. The picture is dropped before the next is made, so
// memory does not grow with the number of variants.
int main(int argc, char** argv)
{
    // The sheet's texts are drawn with fonts: a GUI application, no screen.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    bool verbose = false;
    std::string filter, saveTo;
    for (int i = 1; i < argc; ++i) {
        const std::string a = argv[i];
        if (a == "-v")
            verbose = true;
        else if (a == "-o" && i + 1 < argc)
            saveTo = argv[++i];
        else
            filter = a;
    }
    const std::vector<TSource> all = sources();
    std::map<std::string, TTally> tally;
    std::vector<std::string> missed, wrong, oursOnly;
    for (const TVariant& v : variants())
        for (const TSource& s : all) {
            const std::string name = s.name + ": " + v.name;
            // The name starts with the source, so a filter of "shot:" picks the screenshot's
            // variants. The test comes before make, so a skipped variant costs no picture and
            // enters no count.
            if (!filter.empty() && name.find(filter) == std::string::npos)
                continue;
            const QImage picture = v.make(s);
            const TJudged ours = readOurs(s, picture), theirs = readZXing(s, picture);
            // Each result is booked under its family and under ALL. Taking both addresses at once
            // is sound because std::map does not move its entries when another is inserted.
            for (TTally* t : {&tally[v.family], &tally["ALL"]}) {
                ++t->ours[static_cast<int>(ours.outcome)];
                ++t->theirs[static_cast<int>(theirs.outcome)];
                t->oursParts += ours.parts;
                t->theirsParts += theirs.parts;
                t->parts += static_cast<int>(s.parts.size());
                t->oursMs += ours.ms;
                t->theirsMs += theirs.ms;
            }
            char line[320];
            std::snprintf(line, sizeof line, "%-62s %4dx%-4d ours %-5s %d/%zu %6.1f ms   ZXing %-5s %d/%zu %6.1f ms",
                          name.c_str(), picture.width(), picture.height(), outcomeName(ours.outcome), ours.parts,
                          s.parts.size(), ours.ms, outcomeName(theirs.outcome), theirs.parts, s.parts.size(),
                          theirs.ms);
            if (verbose)
                std::printf("%s\n", line);
            std::fflush(stdout);
            // Also catches a misread symbol in a design that was not assembled, or that came out
            // exact all the same.
            const bool misread = ours.outcome == TOutcome::Wrong || ours.wrongParts > 0;
            if (misread)
                wrong.push_back(line);
            // A miss is a design that ZXing-C++ alone read whole, or fewer right symbols than it
            // found. When ZXing-C++ did not read the whole design either, the line gets the note
            // on fewer parts.
            const bool miss =
                (ours.outcome != TOutcome::Exact && theirs.outcome == TOutcome::Exact) || ours.parts < theirs.parts;
            if (miss)
                missed.push_back(line + std::string(theirs.outcome == TOutcome::Exact ? "" : "  (fewer parts)"));
            if ((miss || misread) && !saveTo.empty()) {
                std::string file = name;
                // Spaces, colons and percent signs become underscores, so "pro: enlarge 1.5x
                // bicubic" is saved as pro__enlarge_1.5x_bicubic.png. The cast is needed because
                // isalnum is undefined for negative char values. The directory must already exist.
                std::replace_if(
                    file.begin(), file.end(),
                    [](char c) { return !std::isalnum(static_cast<unsigned char>(c)) && c != '.'; }, '_');
                picture.save(QString::fromStdString(saveTo + "/" + file + ".png"));
            }
            if (ours.outcome == TOutcome::Exact && theirs.outcome != TOutcome::Exact)
                oursOnly.push_back(name);
        }
    std::printf("\nfamily       ours exact/wrong/none  ZXing read/wrong/none\n");
    // Capitals sort before small letters, so ALL would come first in the map; it is left out here
    // and printed as the last line.
    for (const auto& [family, t] : tally)
        if (family != "ALL")
            printTally(family, t);
    // If the filter matched nothing, operator[] creates an empty tally and the line shows zeros.
    printTally("ALL", tally["ALL"]);
    std::printf("\nWRONG results of ours: %zu\n", wrong.size());
    for (const std::string& l : wrong)
        std::printf("  %s\n", l.c_str());
    std::printf("\nRead by ZXing-C++, not by us: %zu\n", missed.size());
    for (const std::string& l : missed)
        std::printf("  %s\n", l.c_str());
    std::printf("\nRead by us, not by ZXing-C++: %zu\n", oursOnly.size());
    // The exit status tells of wrong readings alone: designs missed by our reader are listed but
    // do not fail the run. A missing fixture or an unreadable clean sheet also ends with 1, before
    // the variants start.
    return wrong.empty() ? 0 : 1;
}
