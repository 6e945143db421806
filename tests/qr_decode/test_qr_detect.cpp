// Reading symbols as players' pictures show them: a plain and a PRO sheet,
// each varied here as scans, zooms and photos vary them (smooth
// enlargements, turns, a keystone, dim or uneven light, a mirror image),
// must read exactly; pictures without a readable symbol must not.

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <functional>
#include <string>
#include <vector>

#include <QtCore/QBuffer>
#include <QtCore/QFile>
#include <QtGui/QImage>
#include <QtGui/QPainter>
#include <QtGui/QTransform>

#include "qr/decode/uQRDetector.h"
#include "qr/decode/uQRHomography.h"
#include "qr/decode/uQRLevels.h"
#include "qr/decode/uQRSymbolFinder.h"
#include "qr/encode/uQREnCode.h"

namespace {

QByteArray FixtureBytes(const char* name)
{
    QFile f(QStringLiteral(ZEMBRIK_FIXTURES "/") + QString::fromLatin1(name));
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// Our design symbols at two pixels a module on a white margin: one plain
// symbol, or a PRO set of four as 2 x 2.
QImage Sheet(const QByteArray& bytes)
{
    const bool pro = bytes.size() == 2160;
    TQRCodeBitmap qr(0, 0);
    qr.SetBinaryOperation(true);
    qr.SetEclevel(1);
    qr.SetColumn(pro ? 2 : 1);
    qr.SetVersion(pro ? 18 : 19);
    qr.SetScale(2);
    qr.SetEmode(2);
    qr.SetCode("~" + bytes.toHex().toUpper().toStdString() + "~");
    qr.SetCount(pro ? 4 : 1);
    const QImage symbols = qr.Image();
    QImage sheet(symbols.width() + 24, symbols.height() + 24, QImage::Format_ARGB32);
    sheet.fill(Qt::white);
    QPainter(&sheet).drawImage(12, 12, symbols);
    return sheet;
}

// Catmull-Rom cubic enlargement, the second smooth filter beside Qt's.
QImage Bicubic(const QImage& src, int factor)
{
    const QImage in = src.convertToFormat(QImage::Format_Grayscale8);
    const int iw = in.width(), ih = in.height();
    const int w = iw * factor, h = ih * factor;
    auto weight = [](double t) {
        t = std::abs(t);
        if (t < 1)
            return 1.5 * t * t * t - 2.5 * t * t + 1;
        if (t < 2)
            return -0.5 * t * t * t + 2.5 * t * t - 4 * t + 2;
        return 0.0;
    };
    // Each output position's four source positions and weights, per axis.
    struct Taps {
        std::array<int, 4> at;
        std::array<double, 4> w;
    };
    auto taps = [&](int n, int limit) {
        std::vector<Taps> t(n);
        for (int o = 0; o < n; ++o) {
            const double s = (o + 0.5) / factor - 0.5;
            const int s0 = static_cast<int>(std::floor(s));
            for (int i = 0; i < 4; ++i) {
                t[o].at[i] = std::clamp(s0 - 1 + i, 0, limit - 1);
                t[o].w[i] = weight(s - (s0 - 1 + i));
            }
        }
        return t;
    };
    const std::vector<Taps> tx = taps(w, iw), ty = taps(h, ih);
    // Across, then down.
    std::vector<double> across(static_cast<std::size_t>(w) * ih);
    for (int y = 0; y < ih; ++y) {
        const uchar* row = in.constScanLine(y);
        for (int x = 0; x < w; ++x) {
            double v = 0;
            for (int i = 0; i < 4; ++i)
                v += tx[x].w[i] * row[tx[x].at[i]];
            across[static_cast<std::size_t>(y) * w + x] = v;
        }
    }
    QImage out(w, h, QImage::Format_Grayscale8);
    for (int y = 0; y < h; ++y) {
        uchar* row = out.scanLine(y);
        for (int x = 0; x < w; ++x) {
            double v = 0;
            for (int i = 0; i < 4; ++i)
                v += ty[y].w[i] * across[static_cast<std::size_t>(ty[y].at[i]) * w + x];
            row[x] = static_cast<uchar>(std::clamp(static_cast<int>(std::lround(v)), 0, 255));
        }
    }
    return out;
}

QImage Smooth(const QImage& src, int factor)
{
    return src.scaled(src.size() * factor, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
}

// The picture through a transform, smoothly, on white.
QImage Transformed(const QImage& src, const QTransform& t)
{
    const QImage moved = src.convertToFormat(QImage::Format_ARGB32).transformed(t, Qt::SmoothTransformation);
    QImage ground(moved.size(), QImage::Format_ARGB32);
    ground.fill(Qt::white);
    QPainter(&ground).drawImage(0, 0, moved);
    return ground;
}

QImage Turned(const QImage& src, double degrees)
{
    return Transformed(src, QTransform().rotate(degrees));
}

// The top edge narrower than the bottom by a share of the width, as a
// sheet photographed from below its middle.
QImage Keystone(const QImage& src, double share)
{
    const double w = src.width(), h = src.height(), in = w * share / 2;
    QTransform t;
    QTransform::quadToQuad(QPolygonF({QPointF(0, 0), QPointF(w, 0), QPointF(w, h), QPointF(0, h)}),
                           QPolygonF({QPointF(in, 0), QPointF(w - in, 0), QPointF(w, h), QPointF(0, h)}), t);
    return Transformed(src, t);
}

// Levels scaled so that white becomes white (0..255) and black black.
QImage Levels(const QImage& src, int black, int white)
{
    QImage out = src.convertToFormat(QImage::Format_Grayscale8);
    for (int y = 0; y < out.height(); ++y) {
        uchar* row = out.scanLine(y);
        for (int x = 0; x < out.width(); ++x)
            row[x] = static_cast<uchar>(black + row[x] * (white - black) / 255);
    }
    return out;
}

// Light falling off from the left edge to the right one, to a share of it.
QImage Gradient(const QImage& src, double share)
{
    QImage out = src.convertToFormat(QImage::Format_Grayscale8);
    for (int y = 0; y < out.height(); ++y) {
        uchar* row = out.scanLine(y);
        for (int x = 0; x < out.width(); ++x)
            row[x] = static_cast<uchar>(row[x] * (1 - (1 - share) * x / std::max(1, out.width() - 1)));
    }
    return out;
}

// A Gaussian blur of sigma pixels, as a soft lens or a shaken hand gives.
QImage Blurred(const QImage& src, double sigma)
{
    const QImage in = src.convertToFormat(QImage::Format_Grayscale8);
    const int w = in.width(), h = in.height(), r = static_cast<int>(std::ceil(3 * sigma));
    std::vector<double> k(2 * r + 1);
    double sum = 0;
    for (int i = -r; i <= r; ++i)
        sum += k[i + r] = std::exp(-i * i / (2 * sigma * sigma));
    std::vector<double> across(static_cast<std::size_t>(w) * h);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            double v = 0;
            for (int i = -r; i <= r; ++i)
                v += k[i + r] * in.constScanLine(y)[std::clamp(x + i, 0, w - 1)];
            across[static_cast<std::size_t>(y) * w + x] = v / sum;
        }
    QImage out(w, h, QImage::Format_Grayscale8);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            double v = 0;
            for (int i = -r; i <= r; ++i)
                v += k[i + r] * across[static_cast<std::size_t>(std::clamp(y + i, 0, h - 1)) * w + x];
            out.scanLine(y)[x] = static_cast<uchar>(std::lround(v / sum));
        }
    return out;
}

QImage Jpeg(const QImage& src, int quality)
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    src.save(&buffer, "JPG", quality);
    return QImage::fromData(bytes, "JPG");
}

// The data of every symbol read, joined in the set's order; empty when any
// symbol is unreadable or the count is not expected.
QByteArray ReadAll(const QImage& picture, int expected, std::string& why)
{
    const TQRFindResult found = FindQRSymbols(picture);
    std::vector<const TQRSymbolRead*> read;
    for (const TQRSymbolRead& s : found.symbols) {
        if (!s.ok()) {
            why = "unreadable: " + s.error.toStdString();
            return {};
        }
        read.push_back(&s);
    }
    if (static_cast<int>(read.size()) != expected) {
        why = std::to_string(read.size()) + " symbols read, " + std::to_string(found.strayFinders) + " stray finders";
        return {};
    }
    std::sort(read.begin(), read.end(), [](const TQRSymbolRead* p, const TQRSymbolRead* q) { return p->seqIndex < q->seqIndex; });
    QByteArray joined;
    for (const TQRSymbolRead* s : read)
        joined.append(reinterpret_cast<const char*>(s->bytes.data()), static_cast<qsizetype>(s->bytes.size()));
    return joined;
}

}  // namespace

TEST(QRDetector, VariedPicturesOfAPlainAndAProSheetReadExactly)
{
    const QByteArray plain = FixtureBytes("HNI_0001.bin");
    const QByteArray pro = FixtureBytes("pro_shirt_short.bin");
    ASSERT_EQ(plain.size(), 620);
    ASSERT_EQ(pro.size(), 2160);
    const QImage plainSheet = Sheet(plain);
    const QImage proSheet = Sheet(pro);
    struct Case {
        const char* name;
        bool pro;
        std::function<QImage(const QImage&)> vary;
    };
    const std::vector<Case> cases{
        {"plain, smooth 3x", false, [](const QImage& s) { return Smooth(s, 3); }},
        {"plain, bicubic 4x", false, [](const QImage& s) { return Bicubic(s, 4); }},
        {"PRO, smooth 4x", true, [](const QImage& s) { return Smooth(s, 4); }},
        {"PRO, bicubic 3x", true, [](const QImage& s) { return Bicubic(s, 3); }},
        {"plain, turned 90", false, [](const QImage& s) { return Turned(s, 90); }},
        {"PRO, turned 180", true, [](const QImage& s) { return Turned(s, 180); }},
        {"plain, turned 270", false, [](const QImage& s) { return Turned(s, 270); }},
        {"plain, turned 3 degrees", false, [](const QImage& s) { return Turned(Smooth(s, 2), 3); }},
        {"PRO, turned 3 degrees", true, [](const QImage& s) { return Turned(Smooth(s, 2), -3); }},
        {"plain, keystone", false, [](const QImage& s) { return Keystone(Smooth(s, 2), 0.04); }},
        {"PRO, dimmed to white at 100", true, [](const QImage& s) { return Levels(s, 0, 100); }},
        {"plain, black lifted to 130", false, [](const QImage& s) { return Levels(s, 130, 255); }},
        {"PRO, light falling off across", true, [](const QImage& s) { return Gradient(s, 0.35); }},
        {"plain, mirrored", false, [](const QImage& s) { return s.mirrored(true, false); }},
        {"PRO, mirrored and turned", true, [](const QImage& s) { return Turned(s.mirrored(false, true), 90); }},
        // Two pixels a module, turned: sampled from centres half a pixel
        // off, rows of modules far from the corners read wrongly.
        {"PRO, turned 1 degree unenlarged", true, [](const QImage& s) { return Turned(s, 1); }},
        {"PRO, turned 10 degrees unenlarged", true, [](const QImage& s) { return Turned(s, 10); }},
        {"plain, turned 45 unenlarged", false, [](const QImage& s) { return Turned(s, 45); }},
        // The module size measured a few percent off: the version next to
        // the estimate, and version information read off a wrong grid.
        {"plain, smooth 2x turned 30", false, [](const QImage& s) { return Turned(Smooth(s, 2), 30); }},
        {"PRO, 1.25x turned 10", true,
         [](const QImage& s) {
             return Turned(s.scaled(s.size() * 1.25, Qt::IgnoreAspectRatio, Qt::SmoothTransformation), 10);
         }},
        // Perspective that one alignment pattern cannot follow.
        {"plain, keystone 5% turned 66", false,
         [](const QImage& s) {
             const QImage big = Smooth(s, 2);
             const double w = big.width(), h = big.height(), in = w * 0.025;
             QTransform t;
             QTransform::quadToQuad(QPolygonF({QPointF(0, 0), QPointF(w, 0), QPointF(w, h), QPointF(0, h)}),
                                    QPolygonF({QPointF(in, 0), QPointF(w - in, 0), QPointF(w, h), QPointF(0, h)}), t);
             return Transformed(big, t * QTransform().rotate(66));
         }},
        // A lone dark module between light ones only a little darker than
        // the middle of black and white.
        {"plain, blurred 1.8 pixels at 2x", false, [](const QImage& s) { return Blurred(Bicubic(s, 2), 1.8); }},
        {"PRO, blurred 1.8 pixels at 2x", true, [](const QImage& s) { return Blurred(Bicubic(s, 2), 1.8); }},
        // A finder pattern no row of which keeps the ratio, found where the
        // other two of its symbol put it.
        {"PRO, turned 2 degrees, JPEG quality 30", true, [](const QImage& s) { return Jpeg(Turned(s, 2), 30); }},
        {"plain, turned 60 degrees, JPEG quality 10", false, [](const QImage& s) { return Jpeg(Turned(s, 60), 10); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::string why;
        const QByteArray read = ReadAll(c.vary(c.pro ? proSheet : plainSheet), c.pro ? 4 : 1, why);
        EXPECT_EQ(read, c.pro ? pro : plain) << why;
    }
}

TEST(QRDetector, RefusesWhatHoldsNoReadableSymbol)
{
    const QByteArray plain = FixtureBytes("HNI_0001.bin");
    // Turned, with a third of the data region blotted out: beyond error
    // correction, so it is reported unreadable, never read as other bytes.
    QImage blotted = Sheet(plain);
    QPainter(&blotted).fillRect(QRect(12 + 2 * 30, 12 + 2 * 40, 2 * 50, 2 * 40), Qt::black);
    const TQRFindResult found = FindQRSymbols(Turned(Smooth(blotted, 2), 30));
    ASSERT_EQ(found.symbols.size(), 1u);
    EXPECT_FALSE(found.symbols.front().ok());

    QImage blank(400, 300, QImage::Format_ARGB32);
    blank.fill(qRgb(250, 245, 240));
    const TQRFindResult none = DetectQRSymbols(Gradient(blank, 0.5));
    EXPECT_TRUE(none.symbols.empty());
    EXPECT_EQ(none.strayFinders, 0);
    EXPECT_TRUE(DetectQRSymbols(QImage()).symbols.empty());
}

TEST(QRDetector, LocalThresholdFollowsUnevenLight)
{
    // A dark square on a ground whose light falls from 255 to 60: the
    // square is dark everywhere, the ground light everywhere.
    QImage picture(300, 100, QImage::Format_ARGB32);
    picture.fill(Qt::white);
    for (int k = 0; k < 6; ++k)
        QPainter(&picture).fillRect(QRect(10 + 50 * k, 40, 20, 20), Qt::black);
    const QImage lit = Gradient(picture, 60.0 / 255);
    const std::vector<std::uint8_t> dark = LocalThresholdDark(lit);
    ASSERT_EQ(dark.size(), 300u * 100u);
    for (int k = 0; k < 6; ++k) {
        SCOPED_TRACE(k);
        EXPECT_TRUE(dark[50 * 300 + 20 + 50 * k]);
        EXPECT_FALSE(dark[50 * 300 + 40 + 50 * k]);
        EXPECT_FALSE(dark[10 * 300 + 20 + 50 * k]);
    }
}

TEST(QRDetector, GridFittedThroughManyPointsIsTheMapThatMadeThem)
{
    // A map with perspective from a 61-module grid onto a picture of some
    // thousand pixels: through four of its points, and fitted to a dozen
    // (the finder and alignment pattern centres), it is found again to a
    // hundredth of a pixel everywhere on the grid.
    QRBinary::THomography made;
    made.h = {18.2, -4.1, 1200, 3.9, 17.6, 850, 0.0004, -0.0002, 1};
    std::vector<QRBinary::TPoint> from, to;
    for (const double u : {3.5, 28.5, 57.5})
        for (const double w : {3.5, 20.5, 40.5, 57.5}) {
            from.push_back({u, w});
            to.push_back(made.Map(u, w));
        }
    const auto fitted = QRBinary::THomography::Fit(from, to);
    const auto through = QRBinary::THomography::Through({from[0], from[3], from[8], from[11]},
                                                        {to[0], to[3], to[8], to[11]});
    ASSERT_TRUE(fitted.has_value());
    ASSERT_TRUE(through.has_value());
    for (const double u : {0.0, 30.0, 61.0})
        for (const double w : {0.0, 30.0, 61.0}) {
            const QRBinary::TPoint p = made.Map(u, w);
            EXPECT_NEAR(fitted->Map(u, w).x, p.x, 0.01);
            EXPECT_NEAR(fitted->Map(u, w).y, p.y, 0.01);
            EXPECT_NEAR(through->Map(u, w).x, p.x, 0.01);
            EXPECT_NEAR(through->Map(u, w).y, p.y, 0.01);
        }
    // Three points fix no map.
    EXPECT_FALSE(QRBinary::THomography::Fit({from[0], from[1], from[2]}, {to[0], to[1], to[2]}).has_value());
}

TEST(QRDetector, CentreOfABlobToAFractionOfAPixel)
{
    // A finder pattern's 3 x 3 centre of two pixels a module, drawn
    // smoothly a third of a pixel off the pixel grid in a light ring: its
    // centre comes out within a tenth of a pixel, where the runs put it half
    // a pixel off.
    QImage picture(40, 40, QImage::Format_ARGB32);
    picture.fill(Qt::white);
    {
        QPainter p(&picture);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(Qt::NoPen);
        p.setBrush(Qt::black);
        p.drawRect(QRectF(20.33 - 3, 19.8 - 3, 6, 6));
    }
    const QRLevels::TLevels levels(picture);
    const QRBinary::TPoint c = QRLevels::RefineCentre(levels, {20, 20}, 4, 1.5);
    EXPECT_NEAR(c.x, 20.33, 0.1);
    EXPECT_NEAR(c.y, 19.8, 0.1);
    // No contrast: the centre stays.
    QImage blank(40, 40, QImage::Format_ARGB32);
    blank.fill(Qt::white);
    const QRBinary::TPoint same = QRLevels::RefineCentre(QRLevels::TLevels(blank), {20, 20}, 4, 1.5);
    EXPECT_EQ(same.x, 20);
    EXPECT_EQ(same.y, 20);
}
