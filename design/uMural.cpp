#include "design/uMural.h"

#include <algorithm>
#include <cmath>
#include <stdexcept>
#include <string>

#include <QtCore/QFileInfo>
#include <QtCore/QRegularExpression>
#include <QtGui/QColor>
#include <QtGui/QFont>
#include <QtGui/QPainter>

#include "imaging/uFMXProc.h"
#include "imaging/uFMXProcSheet.h"
#include "imaging/uMoriBitmap.h"
#include "design/uTobiMoriQRPack.h"

namespace {

constexpr int Side = MoriBodyCols;  // a plain design is Side x Side pixels
constexpr int PreviewScale = 10;    // TDesign::Preview shows a design pixel as 10 x 10

// Screen pixels a place needs to be read, and the least a tile must show
// to carry one.
constexpr double PlaceScreenPixels = 11;
constexpr double PlaceMinTile = 26;

// Draws the assembled mural at scale with a thin grid and each tile's place
// in its top-left corner: sized to be read where a tile is shownTile screen
// pixels wide (none where that is too small), or by the scale alone when
// shownTile is 0.
void drawAssembled(QPainter& p, const TMural& mural, QPoint at, int scale, double shownTile = 0)
{
    const TMuralGrid g = mural.Grid;
    const int tile = Side * scale;
    p.drawImage(QRect(at, QSize(g.Columns * tile, g.Rows * tile)), mural.Assembled);
    p.save();
    p.setPen(QColor(0, 0, 0, 160));
    for (int c = 1; c < g.Columns; ++c)
        p.drawLine(at.x() + c * tile, at.y(), at.x() + c * tile, at.y() + g.Rows * tile - 1);
    for (int r = 1; r < g.Rows; ++r)
        p.drawLine(at.x(), at.y() + r * tile, at.x() + g.Columns * tile - 1, at.y() + r * tile);
    if (shownTile > 0 && shownTile < PlaceMinTile) {
        p.restore();
        return;
    }
    QFont font;
    font.setPixelSize(shownTile > 0 ? std::max(1, int(std::lround(PlaceScreenPixels * tile / shownTile)))
                                    : std::clamp(tile / 4, 8, 16));
    p.setFont(font);
    const QFontMetrics fm(font);
    for (int r = 0; r < g.Rows; ++r)
        for (int c = 0; c < g.Columns; ++c) {
            const QString place = MuralTilePlace(r, c);
            const QRect box(at.x() + c * tile + 1, at.y() + r * tile + 1, fm.horizontalAdvance(place) + 4,
                            fm.height());
            p.fillRect(box, QColor(255, 255, 255, 200));
            p.setPen(Qt::black);
            p.drawText(box, Qt::AlignCenter, place);
        }
    p.restore();
}

// Where everything goes on a mural's sheet.
struct TSheetLayout {
    int PerRow = 1;   // codes side by side at most
    int RowsPerMuralRow = 1;
    int Scale = 1;    // screen pixels a design pixel in the assembled view
    QSize View;       // the assembled view
    int BodyWidth = 0;
    std::vector<int> RowsOnPage;  // rows of codes on each page
};

// A tile's captioned code: a plain design's sheet. Its size does not depend
// on the record.
QSize codeSheetSize()
{
    static const QSize size = MakeDesignSheet(TMori{}, QString(), 0, QString()).size();
    return size;
}

TSheetLayout layoutOf(TMuralGrid g, QSize code, int pageHeight)
{
    TSheetLayout l;
    const int tw = std::max(1, code.width()), th = std::max(1, code.height());
    // Rows of codes follow the mural's rows. A mural row wider than the page
    // is split into rows of codes as even as can be (8 as 4 and 4, 7 as 4
    // and 3), each mural row starting a new one.
    const int fit = std::max(1, (MuralPageWidth - 2 * QRSheetMargin) / tw);
    l.RowsPerMuralRow = (g.Columns + fit - 1) / fit;
    l.PerRow = (g.Columns + l.RowsPerMuralRow - 1) / l.RowsPerMuralRow;
    const int codeRows = g.Rows * l.RowsPerMuralRow;
    // The frame adds the title band and a margin below.
    const int bodyLimit = pageHeight - QRSheetTitleBand - QRSheetMargin;
    // The assembled view fills the codes' width, at most half a page high.
    l.Scale = std::max(1, std::min(l.PerRow * tw / (Side * g.Columns), bodyLimit / 2 / (Side * g.Rows)));
    l.View = QSize(Side * g.Columns * l.Scale, Side * g.Rows * l.Scale);
    l.BodyWidth = std::max(l.PerRow * tw, l.View.width());

    // Code rows each page holds: the first below the view, every page at
    // least one.
    int top = l.View.height() + QRSheetMargin;
    for (int row = 0; row < codeRows; ++row) {
        if (l.RowsOnPage.empty()) {
            l.RowsOnPage.push_back(0);
        } else if (top + th > bodyLimit && l.RowsOnPage.back() > 0) {
            l.RowsOnPage.push_back(0);
            top = 0;
        }
        ++l.RowsOnPage.back();
        top += th;
    }
    return l;
}

}  // namespace

bool ParseMuralGrid(const QString& text, TMuralGrid& grid)
{
    static const QRegularExpression form(QStringLiteral("^\\s*(\\d{1,2})\\s*[xX]\\s*(\\d{1,2})\\s*$"));
    const QRegularExpressionMatch m = form.match(text);
    if (!m.hasMatch())
        return false;
    const TMuralGrid g{m.captured(1).toInt(), m.captured(2).toInt()};
    if (!g.IsValid())
        return false;
    grid = g;
    return true;
}

QString MuralTilePlace(int row, int column)
{
    return QStringLiteral("%1-%2").arg(row + 1).arg(column + 1);
}

QString MuralTileTitle(const QString& title, int row, int column)
{
    const QString place = MuralTilePlace(row, column);
    if (title.isEmpty())
        return place;
    // The name gets the room the place leaves, cut as a record's title is
    // cut: never after the first half of a character made of two units.
    const std::u16string name = MoriTitle(title.toStdU16String().substr(0, MoriTitleUnits - 1 - place.size()));
    return QString::fromStdU16String(name) + QLatin1Char(' ') + place;
}

QString MuralTileCaption(const QString& title, int row, int column)
{
    const QString place = MuralTilePlace(row, column);
    return title.isEmpty() ? place : DesignTitle(title) + QLatin1Char(' ') + place;
}

TMural MakeMural(const QImage& picture, TMuralGrid grid, int rdcType, const QString& title,
                 const TMoriIdentity& identity, const TMuralOptions& options)
{
    if (!grid.IsValid())
        throw std::invalid_argument("Illegal mural grid : " + std::to_string(grid.Columns) + "x" +
                                    std::to_string(grid.Rows));
    TMural mural;
    mural.Grid = grid;
    const QImage frame = CropPicture(picture, options.Crop);
    std::vector<TMoriColors> codes;
    std::vector<TMoriBody> bodies;
    QImage assembled;
    if (!ReduceMural(frame, grid.Columns, grid.Rows, rdcType, !options.PerTilePalette, assembled, codes, bodies,
                     TReduceOptions{options.Background & 0xFFFFFFu, options.Dither}))
        return mural;

    for (int r = 0; r < grid.Rows; ++r)
        for (int c = 0; c < grid.Columns; ++c) {
            const std::size_t i = static_cast<std::size_t>(r * grid.Columns + c);
            TDesign tile;
            MoriPutIdentity(tile.Record, identity);
            tile.Codes = codes[i];
            MoriSetDesign(tile.Record, MuralTileTitle(title, r, c).toStdU16String(), tile.Codes, bodies[i]);
            // The plain design's preview: its pixels ten times enlarged.
            tile.Preview = assembled.copy(c * Side, r * Side, Side, Side);
            ResizeBitmap(tile.Preview, PreviewScale * Side, PreviewScale * Side, rfNearest);
            if (tile.Preview.isNull())
                return TMural{grid, {}, {}};
            mural.Tiles.push_back(std::move(tile));
        }
    mural.Assembled = std::move(assembled);
    return mural;
}

QImage MuralView(const TMural& mural, int scale, double shownTile)
{
    if (!mural.IsValid() || scale < 1)
        return {};
    QImage view(mural.Assembled.size() * scale, QImage::Format_ARGB32);
    if (view.isNull())
        return {};
    QPainter p(&view);
    drawAssembled(p, mural, QPoint(0, 0), scale, shownTile);
    return view;
}

QString MuralPageFile(const QString& file, int n)
{
    const QString suffix = QFileInfo(file).suffix();
    const QString base = suffix.isEmpty() ? file : file.left(file.size() - suffix.size() - 1);
    return QStringLiteral("%1-%2.%3").arg(base).arg(n).arg(suffix.isEmpty() ? QStringLiteral("png") : suffix);
}

int MuralPageCount(TMuralGrid grid, int pageHeight)
{
    return grid.IsValid() ? static_cast<int>(layoutOf(grid, codeSheetSize(), pageHeight).RowsOnPage.size()) : 0;
}

std::vector<QImage> MakeMuralSheets(const TMural& mural, const QString& title, const QString& footer,
                                    int pageHeight, const TMuralCheck& check, QString* failure,
                                    std::vector<std::vector<QRect>>* symbols)
{
    if (!mural.IsValid())
        return {};
    const TMuralGrid g = mural.Grid;
    std::vector<QImage> codes;
    for (int r = 0; r < g.Rows; ++r)
        for (int c = 0; c < g.Columns; ++c) {
            // Each code is captioned with its tile's title; the footer comes
            // once, under the whole sheet.
            QImage sheet;
            MoriToQR(mural.Tile(r, c).Record, sheet);
            if (sheet.isNull())
                return {};
            FrameQRSheet(sheet, MuralTileCaption(title, r, c), 0, QString());
            if (check) {
                if (QString why = check(sheet, mural.Tile(r, c).Record); !why.isEmpty()) {
                    if (failure)
                        *failure = MuralTilePlace(r, c) + QStringLiteral(": ") + why;
                    return {};
                }
            }
            codes.push_back(std::move(sheet));
        }
    const QSize code = codes.front().size();
    const TSheetLayout l = layoutOf(g, code, pageHeight);
    const std::vector<QRect> inCode = QRSheetSymbols(code, 0);
    if (symbols)
        symbols->clear();

    std::vector<QImage> pages;
    int codeRow = 0;
    const int count = static_cast<int>(l.RowsOnPage.size());
    for (int n = 0; n < count; ++n) {
        const int viewH = n == 0 ? l.View.height() + QRSheetMargin : 0;
        QImage body(l.BodyWidth, viewH + l.RowsOnPage[static_cast<std::size_t>(n)] * code.height(),
                    QImage::Format_ARGB32);
        if (body.isNull())
            return {};
        body.fill(0);
        QPainter p(&body);
        std::vector<QRect> onPage;
        if (n == 0)
            drawAssembled(p, mural, QPoint((l.BodyWidth - l.View.width()) / 2, 0), l.Scale);
        const int left = (l.BodyWidth - l.PerRow * code.width()) / 2;
        for (int row = 0; row < l.RowsOnPage[static_cast<std::size_t>(n)]; ++row, ++codeRow) {
            // Code row codeRow holds part `part` of mural row r.
            const int r = codeRow / l.RowsPerMuralRow, part = codeRow % l.RowsPerMuralRow;
            const int first = part * l.PerRow, last = std::min(g.Columns, first + l.PerRow);
            for (int c = first; c < last; ++c) {
                const QPoint at(left + (c - first) * code.width(), viewH + row * code.height());
                p.drawImage(at, codes[static_cast<std::size_t>(r * g.Columns + c)]);
                // The frame below puts the body at (margin, title band).
                for (const QRect& sym : inCode)
                    onPage.push_back(sym.translated(at + QPoint(QRSheetMargin, QRSheetTitleBand)));
            }
        }
        p.end();
        const QString pageTitle = count == 1 ? title : QStringLiteral("%1 %2/%3").arg(title).arg(n + 1).arg(count);
        FrameQRSheet(body, pageTitle, 0, footer);
        pages.push_back(std::move(body));
        if (symbols)
            symbols->push_back(std::move(onPage));
    }
    return pages;
}
