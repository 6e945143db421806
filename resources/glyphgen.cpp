// Draws the program's built-in pictures: the 60 x 60 button glyphs
// (white shapes on a transparent ground, the button supplies the colour) and
// the 32 x 32 cherry-blossom tile behind the QR codes.
//
//   zembrik-glyphgen OUTPUT_FOLDER
//
// The PNG files it writes are kept in the source tree; the program itself
// never runs this. Rebuild them with the CMake target zembrik-glyphs.

#include <cmath>
#include <cstdio>
#include <functional>
#include <numbers>

#include <QtCore/QDir>
#include <QtCore/QString>
#include <QtGui/QGuiApplication>
#include <QtGui/QImage>
#include <QtGui/QPainter>
#include <QtGui/QPainterPath>

namespace {

constexpr int GlyphSize = 60;
constexpr int TileSize = 32;
const QColor Ink(255, 255, 255);
// Stroke width of the line glyphs (rings, arrows, digits, frames).
constexpr qreal Line = 4.0;

using Draw = std::function<void(QPainter&)>;

QPen linePen(qreal width = Line)
{
    QPen pen(Ink, width);
    pen.setCapStyle(Qt::RoundCap);
    pen.setJoinStyle(Qt::RoundJoin);
    return pen;
}

void fillPath(QPainter& p, const QPainterPath& path)
{
    p.setPen(Qt::NoPen);
    p.setBrush(Ink);
    p.drawPath(path);
}

void strokePath(QPainter& p, const QPainterPath& path, qreal width = Line)
{
    p.setPen(linePen(width));
    p.setBrush(Qt::NoBrush);
    p.drawPath(path);
}

QPainterPath polygon(std::initializer_list<QPointF> points)
{
    QPainterPath path;
    bool first = true;
    for (const QPointF& pt : points) {
        if (first)
            path.moveTo(pt);
        else
            path.lineTo(pt);
        first = false;
    }
    path.closeSubpath();
    return path;
}

// ---- Garments -------------------------------------------------------------
// Drawn on the 60 x 60 grid, symmetric about x = 30; each builder gives the
// right half's outline points from the neck to the hem, and the left half is
// its mirror image.

enum class Sleeve { Long, Short, None };

// A T-shirt or shirt: straight body, sleeves set at the shoulder.
QPainterPath shirt(Sleeve sleeve)
{
    QPainterPath path;
    if (sleeve == Sleeve::None) {
        // Vest: broad straps and a deep round neck.
        path.moveTo(21, 9);
        path.quadTo(30, 25, 39, 9);
        path.lineTo(44, 9);
        path.quadTo(44, 22, 48, 26);
        path.lineTo(48, 51);
        path.lineTo(12, 51);
        path.lineTo(12, 26);
        path.quadTo(16, 22, 16, 9);
        path.closeSubpath();
        return path;
    }
    path.moveTo(23, 10);
    path.quadTo(30, 18, 37, 10);
    path.lineTo(45, 13);
    if (sleeve == Sleeve::Short) {
        path.lineTo(55, 23);
        path.lineTo(48, 29);
        path.lineTo(44, 25);
    } else {
        path.quadTo(51, 16, 53, 30);
        path.lineTo(56, 48);
        path.lineTo(49, 49);
        path.lineTo(44, 27);
    }
    path.lineTo(44, 51);
    path.lineTo(16, 51);
    if (sleeve == Sleeve::Short) {
        path.lineTo(16, 25);
        path.lineTo(12, 29);
        path.lineTo(5, 23);
    } else {
        path.lineTo(16, 27);
        path.lineTo(11, 49);
        path.lineTo(4, 48);
        path.lineTo(7, 30);
        path.quadTo(9, 16, 15, 13);
    }
    path.closeSubpath();
    return path;
}

// A dress: fitted bodice and a skirt flaring to a curved hem.
QPainterPath dress(Sleeve sleeve)
{
    QPainterPath path;
    if (sleeve == Sleeve::None) {
        // Bodice with a sweetheart top held by two thin shoulder straps.
        path.moveTo(21, 21);
        path.quadTo(25, 17, 30, 21);
        path.quadTo(35, 17, 39, 21);
        path.lineTo(38, 31);
        path.lineTo(48, 51);
        path.quadTo(30, 55, 12, 51);
        path.lineTo(22, 31);
        path.closeSubpath();
        QPainterPath straps;
        straps.addRoundedRect(QRectF(22, 8, 2.6, 14), 1.3, 1.3);
        straps.addRoundedRect(QRectF(35.4, 8, 2.6, 14), 1.3, 1.3);
        return path.united(straps);
    }
    path.moveTo(24, 9);
    path.quadTo(30, 16, 36, 9);
    path.lineTo(42, 11);
    if (sleeve == Sleeve::Short) {
        path.lineTo(50, 19);
        path.lineTo(44, 24);
        path.lineTo(40, 21);
    } else {
        path.quadTo(47, 14, 49, 24);
        path.lineTo(52, 41);
        path.lineTo(46, 42);
        path.lineTo(40, 23);
    }
    path.lineTo(38, 31);
    path.lineTo(48, 51);
    path.quadTo(30, 55, 12, 51);
    path.lineTo(22, 31);
    path.lineTo(20, 21);
    if (sleeve == Sleeve::Short) {
        path.lineTo(16, 24);
        path.lineTo(10, 19);
    } else {
        path.lineTo(14, 42);
        path.lineTo(8, 41);
        path.lineTo(11, 24);
        path.quadTo(13, 14, 18, 11);
    }
    path.closeSubpath();
    return path;
}

// The plain design: one square panel, shown as a simple garment that widens
// towards the hem.
QPainterPath trapezoid()
{
    QPainterPath path;
    path.moveTo(19, 11);
    path.lineTo(25, 11);
    path.quadTo(30, 17, 35, 11);
    path.lineTo(41, 11);
    path.lineTo(49, 50);
    path.lineTo(11, 50);
    path.closeSubpath();
    return path;
}

// Cuts a waist seam into a dress so bodice and skirt read apart.
QPainterPath withWaist(const QPainterPath& body)
{
    QPainterPath seam;
    seam.addRect(QRectF(20, 30.5, 20, 1.6));
    return body.subtracted(seam);
}

// ---- Circled glyphs --------------------------------------------------------

void ring(QPainter& p)
{
    p.setPen(linePen());
    p.setBrush(Qt::NoBrush);
    p.drawEllipse(QPointF(30, 30), 22, 22);
}

void digitOne(QPainter& p)
{
    QPainterPath path;
    path.moveTo(25, 23);
    path.lineTo(31.5, 18);
    path.lineTo(31.5, 42);
    strokePath(p, path, 4.5);
}

void digitTwo(QPainter& p)
{
    QPainterPath path;
    path.moveTo(23.5, 24);
    path.cubicTo(24, 15.5, 37, 15, 37, 23.5);
    path.cubicTo(37, 29, 31, 32, 23.5, 41.5);
    path.lineTo(37.5, 41.5);
    strokePath(p, path, 4.5);
}

void digitThree(QPainter& p)
{
    QPainterPath path;
    path.moveTo(24, 22);
    path.cubicTo(25.5, 15.5, 37, 15.5, 36.5, 23);
    path.cubicTo(36, 28, 31.5, 29.5, 28.5, 29.5);
    path.cubicTo(33, 29.5, 37.5, 31.5, 37.5, 36);
    path.cubicTo(37.5, 44, 25, 44, 23.5, 37.5);
    strokePath(p, path, 4.5);
}

// ---- The pictures -----------------------------------------------------------

// Dithering: a field of square dots, solid at the left, a checkerboard in the
// middle, scattered at the right, as error diffusion spreads a colour.
void dither(QPainter& p)
{
    p.setPen(Qt::NoPen);
    p.setBrush(Ink);
    constexpr qreal Cell = 6.0, Left = 12.0, Top = 12.0;
    for (int row = 0; row < 6; ++row)
        for (int col = 0; col < 6; ++col) {
            const bool on = col < 2 || (col < 4 ? (row + col) % 2 == 0 : (row % 2 == 0 && (row / 2 + col) % 2 == 0));
            if (on)
                p.drawRect(QRectF(Left + col * Cell, Top + row * Cell, Cell - 1.0, Cell - 1.0));
        }
}

void user(QPainter& p)
{
    QPainterPath path;
    path.addEllipse(QPointF(30, 19), 9.5, 9.5);
    path.moveTo(11, 52);
    path.lineTo(11, 46);
    path.cubicTo(11, 37, 19, 32, 30, 32);
    path.cubicTo(41, 32, 49, 37, 49, 46);
    path.lineTo(49, 52);
    path.closeSubpath();
    fillPath(p, path);
}

void qrCode(QPainter& p)
{
    // An 11 x 11 module picture of 4-pixel modules: three finder patterns and
    // a scatter of data modules.
    static const char* const Data[11] = {
        "....#.#....",
        "....##.....",
        ".....#.....",
        "....#.#....",
        "...........",
        "#.##.#.##.#",
        ".#..##.#.#.",
        "......#.##.",
        ".....##..##",
        ".....#.##..",
        "....#.#.#.#",
    };
    constexpr qreal Origin = 8, Module = 4;
    QPainterPath path;
    for (int y = 0; y < 11; ++y)
        for (int x = 0; x < 11; ++x)
            if (Data[y][x] == '#')
                path.addRect(QRectF(Origin + x * Module, Origin + y * Module, Module, Module));
    fillPath(p, path);
    const QPointF finders[] = {{0, 0}, {7, 0}, {0, 7}};
    for (const QPointF& f : finders) {
        const QPointF o(Origin + f.x() * Module, Origin + f.y() * Module);
        QPainterPath finder;
        finder.addRect(QRectF(o, QSizeF(16, 16)));
        finder.addRect(QRectF(o + QPointF(3, 3), QSizeF(10, 10)));
        finder.addRect(QRectF(o + QPointF(5.5, 5.5), QSizeF(5, 5)));
        fillPath(p, finder);  // odd-even fill: ring, gap, centre
    }
}

void save(QPainter& p)
{
    // A framed landscape: sun over two hills.
    p.setPen(linePen(3.5));
    p.setBrush(Qt::NoBrush);
    p.drawRoundedRect(QRectF(8, 12, 44, 36), 3, 3);
    QPainterPath scene;
    scene.addEllipse(QPointF(40, 22.5), 4, 4);
    scene.addPath(polygon({{12.5, 44}, {24, 27}, {31, 37}, {36, 31.5}, {47.5, 44}}));
    fillPath(p, scene);
}

void templateSheet(QPainter& p)
{
    // A sheet of paper with a folded corner and a T-shirt drawn on it.
    QPainterPath sheet;
    sheet.moveTo(11, 6);
    sheet.lineTo(40, 6);
    sheet.lineTo(49, 15);
    sheet.lineTo(49, 54);
    sheet.lineTo(11, 54);
    sheet.closeSubpath();
    sheet.moveTo(40, 6);
    sheet.lineTo(40, 15);
    sheet.lineTo(49, 15);
    strokePath(p, sheet, 3.2);
    QTransform t;
    t.translate(30, 33);
    t.scale(0.52, 0.52);
    t.translate(-30, -30);
    fillPath(p, t.map(shirt(Sleeve::Short)));
}

void closeGlyph(QPainter& p)
{
    ring(p);
    QPainterPath cross;
    cross.moveTo(22, 22);
    cross.lineTo(38, 38);
    cross.moveTo(38, 22);
    cross.lineTo(22, 38);
    strokePath(p, cross, 4.5);
}

void back(QPainter& p)
{
    ring(p);
    QPainterPath arrow;
    arrow.moveTo(40, 30);
    arrow.lineTo(20.5, 30);
    arrow.moveTo(29, 21.5);
    arrow.lineTo(20.5, 30);
    arrow.lineTo(29, 38.5);
    strokePath(p, arrow, 4.5);
}

// Four corner brackets of a square frame of side 2 * half around (30, 30).
QPainterPath cornerBrackets(qreal half, qreal arm)
{
    QPainterPath path;
    const qreal lo = 30 - half, hi = 30 + half;
    for (const QPointF& c : {QPointF(lo, lo), QPointF(hi, lo), QPointF(lo, hi), QPointF(hi, hi)}) {
        const qreal dx = c.x() < 30 ? arm : -arm, dy = c.y() < 30 ? arm : -arm;
        path.moveTo(c.x() + dx, c.y());
        path.lineTo(c);
        path.lineTo(c.x(), c.y() + dy);
    }
    return path;
}

void crop(QPainter& p)
{
    // The crop tool's two crossing right angles over a small landscape.
    QPainterPath marks;
    marks.moveTo(19, 8);
    marks.lineTo(19, 41);
    marks.lineTo(52, 41);
    marks.moveTo(8, 19);
    marks.lineTo(41, 19);
    marks.lineTo(41, 52);
    strokePath(p, marks, 4.5);
    fillPath(p, polygon({{24, 36}, {30, 27}, {33, 31}, {35, 29}, {37, 36}}));
}

void edit(QPainter& p)
{
    // A pencil drawn at a slant over a grid of four pixels, one filled.
    QPainterPath pencil = polygon({{44, 8}, {52, 16}, {26, 42}, {15, 45}, {18, 34}});
    fillPath(p, pencil);
    QPainterPath grid;
    grid.addRect(QRectF(8, 44, 8, 8));
    strokePath(p, grid, 2.0);
    fillPath(p, polygon({{8, 34}, {14, 34}, {14, 40}, {8, 40}}));
}

void realSize(QPainter& p)
{
    // "1:1" inside a square: one screen pixel for one design pixel.
    p.setPen(linePen(3.0));
    p.setBrush(Qt::NoBrush);
    p.drawRoundedRect(QRectF(7, 12, 46, 36), 3, 3);
    QPainterPath ones;
    for (const qreal x : {19.0, 40.0}) {
        ones.moveTo(x - 4.5, 24);
        ones.lineTo(x, 20);
        ones.lineTo(x, 40);
    }
    strokePath(p, ones, 4.0);
    QPainterPath dots;
    dots.addEllipse(QPointF(29.5, 25), 2.3, 2.3);
    dots.addEllipse(QPointF(29.5, 36), 2.3, 2.3);
    fillPath(p, dots);
}

void scan(QPainter& p)
{
    // A camera's viewfinder corners round one code.
    strokePath(p, cornerBrackets(23, 9), 4.0);
    QPainterPath code;
    for (const QPointF& o : {QPointF(19, 19), QPointF(32, 19), QPointF(19, 32)}) {
        code.addRect(QRectF(o, QSizeF(9, 9)));
        code.addRect(QRectF(o + QPointF(2, 2), QSizeF(5, 5)));
        code.addRect(QRectF(o + QPointF(3.5, 3.5), QSizeF(2, 2)));
    }
    code.addRect(QRectF(33, 33, 3, 3));
    code.addRect(QRectF(37, 37, 4, 4));
    code.addRect(QRectF(32, 38, 3, 3));
    fillPath(p, code);
}

QImage glyph(const Draw& draw)
{
    QImage image(GlyphSize, GlyphSize, QImage::Format_ARGB32);
    image.fill(Qt::transparent);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    draw(p);
    p.end();
    return image;
}

// One five-petalled blossom of radius r at c, turned by angle (degrees).
QPainterPath blossom(QPointF c, qreal r, qreal angle)
{
    QPainterPath petal;
    petal.moveTo(0, -0.25 * r);
    petal.cubicTo(-0.45 * r, -0.45 * r, -0.5 * r, -0.98 * r, -0.2 * r, -r);
    petal.lineTo(0, -0.78 * r);  // the notch at the tip of a cherry petal
    petal.lineTo(0.2 * r, -r);
    petal.cubicTo(0.5 * r, -0.98 * r, 0.45 * r, -0.45 * r, 0, -0.25 * r);
    QPainterPath flower;
    for (int i = 0; i < 5; ++i) {
        QTransform t;
        t.translate(c.x(), c.y());
        t.rotate(angle + i * 72.0);
        flower.addPath(t.map(petal));
    }
    flower.setFillRule(Qt::WindingFill);
    return flower;
}

QImage sakuraTile()
{
    QImage image(TileSize, TileSize, QImage::Format_ARGB32);
    image.fill(QColor(0xFD, 0xF0, 0xF4));
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    // Every shape is drawn nine times, shifted by a tile in each direction,
    // so the parts that leave one edge come back in at the opposite one and
    // the tile repeats without seams.
    const auto wrapped = [&](const QPainterPath& path, const QColor& colour) {
        for (int dy = -1; dy <= 1; ++dy)
            for (int dx = -1; dx <= 1; ++dx)
                p.fillPath(path.translated(dx * TileSize, dy * TileSize), colour);
    };
    const QColor petal(0xF8, 0xCF, 0xDC);
    const QColor heart(0xF0, 0xA8, 0xBE);
    wrapped(blossom({9, 9}, 8.5, 8), petal);
    wrapped(blossom({25, 24}, 6.5, 40), petal);
    QPainterPath centres;
    centres.addEllipse(QPointF(9, 9), 1.6, 1.6);
    centres.addEllipse(QPointF(25, 24), 1.2, 1.2);
    wrapped(centres, heart);
    // A single fallen petal between the blossoms.
    QPainterPath fallen;
    fallen.addEllipse(QPointF(0, 0), 1.5, 2.4);
    QTransform t;
    t.translate(26, 7);
    t.rotate(35);
    wrapped(t.map(fallen), petal);
    p.end();
    return image;
}

}  // namespace

int main(int argc, char** argv)
{
    QGuiApplication app(argc, argv);
    if (argc != 2) {
        std::fputs("usage: zembrik-glyphgen OUTPUT_FOLDER\n", stderr);
        return 2;
    }
    const QDir out(QString::fromLocal8Bit(argv[1]));
    struct Entry {
        const char* name;
        Draw draw;
    };
    const Entry entries[] = {
        {"USER", user},
        {"CLOTH", [](QPainter& p) { fillPath(p, shirt(Sleeve::Short)); }},
        {"CLOTH_MD", [](QPainter& p) { fillPath(p, trapezoid()); }},
        {"CLOTH_WL", [](QPainter& p) { fillPath(p, withWaist(dress(Sleeve::Long))); }},
        {"CLOTH_WS", [](QPainter& p) { fillPath(p, withWaist(dress(Sleeve::Short))); }},
        {"CLOTH_WN", [](QPainter& p) { fillPath(p, withWaist(dress(Sleeve::None))); }},
        {"CLOTH_ML", [](QPainter& p) { fillPath(p, shirt(Sleeve::Long)); }},
        {"CLOTH_MS", [](QPainter& p) { fillPath(p, shirt(Sleeve::Short)); }},
        {"CLOTH_MN", [](QPainter& p) { fillPath(p, shirt(Sleeve::None)); }},
        {"DC1", [](QPainter& p) { ring(p); digitOne(p); }},
        {"DC2", [](QPainter& p) { ring(p); digitTwo(p); }},
        {"DC3", [](QPainter& p) { ring(p); digitThree(p); }},
        {"DITHER", dither},
        {"QRCODE", qrCode},
        {"SAVE", save},
        {"TEMPLATE", templateSheet},
        {"CLOSE", closeGlyph},
        {"BACK", back},
        {"CROP", crop},
        {"REALSIZE", realSize},
        {"EDIT", edit},
        {"SCAN", scan},
    };
    int status = 0;
    const auto write = [&](const QImage& image, const char* name) {
        const QString path = out.filePath(QString::fromLatin1(name) + QStringLiteral(".png"));
        if (!image.save(path, "PNG")) {
            std::fprintf(stderr, "cannot write %s\n", qPrintable(path));
            status = 1;
        }
    };
    for (const Entry& e : entries)
        write(glyph(e.draw), e.name);
    write(sakuraTile(), "BGSAKURA");
    return status;
}
