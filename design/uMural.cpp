#include "design/uMural.h"

#include <algorithm>
#include <stdexcept>
#include <string>

#include <QtCore/QRegularExpression>
#include <QtGui/QColor>
#include <QtGui/QFont>
#include <QtGui/QPainter>

#include "imaging/uFMXProc.h"
#include "imaging/uMoriBitmap.h"

namespace {

constexpr int Side = MoriBodyCols;  // a plain design is Side x Side pixels
constexpr int PreviewScale = 10;    // TDesign::Preview shows a design pixel as 10 x 10

// Draws the assembled mural at scale with a thin grid and each tile's place
// in its top-left corner.
void drawAssembled(QPainter& p, const TMural& mural, QPoint at, int scale)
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
    QFont font;
    font.setPixelSize(std::clamp(tile / 4, 8, 16));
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

std::vector<QImage> MakeMuralSheets(const TMural& mural, const QString& title, const QString& footer,
                                    int pageHeight)
{
    if (!mural.IsValid())
        return {};
    const TMuralGrid g = mural.Grid;
    std::vector<QImage> codes;
    for (int r = 0; r < g.Rows; ++r)
        for (int c = 0; c < g.Columns; ++c) {
            // Each code is captioned with its tile's title; the footer comes once,
            // under the whole sheet.
            QImage sheet = MakeDesignSheet(mural.Tile(r, c).Record, MuralTileTitle(title, r, c), 0, QString());
            if (sheet.isNull())
                return {};
            codes.push_back(std::move(sheet));
        }
    const int tw = codes.front().width(), th = codes.front().height();
    // Rows of codes follow the mural's rows while they fit the page's width.
    const int perRow = std::min(g.Columns, std::max(1, (MuralPageWidth - 2 * QRSheetMargin) / tw));
    const int codeRows = (static_cast<int>(codes.size()) + perRow - 1) / perRow;
    // The frame adds the title band and a margin below.
    const int bodyLimit = pageHeight - QRSheetTitleBand - QRSheetMargin;
    // The assembled view fills the codes' width, at most half a page high.
    const int scale = std::max(1, std::min(perRow * tw / (Side * g.Columns), bodyLimit / 2 / (Side * g.Rows)));
    const QSize view(Side * g.Columns * scale, Side * g.Rows * scale);
    const int bodyW = std::max(perRow * tw, view.width());

    // Code rows each page holds: the first below the view, every page at
    // least one.
    std::vector<int> rowsOnPage;
    int top = view.height() + QRSheetMargin;
    for (int row = 0; row < codeRows; ++row) {
        if (rowsOnPage.empty()) {
            rowsOnPage.push_back(0);
        } else if (top + th > bodyLimit && rowsOnPage.back() > 0) {
            rowsOnPage.push_back(0);
            top = 0;
        }
        ++rowsOnPage.back();
        top += th;
    }

    std::vector<QImage> pages;
    std::size_t next = 0;
    for (std::size_t n = 0; n < rowsOnPage.size(); ++n) {
        const int viewH = n == 0 ? view.height() + QRSheetMargin : 0;
        QImage body(bodyW, viewH + rowsOnPage[n] * th, QImage::Format_ARGB32);
        body.fill(0);
        QPainter p(&body);
        if (n == 0)
            drawAssembled(p, mural, QPoint((bodyW - view.width()) / 2, 0), scale);
        const int left = (bodyW - perRow * tw) / 2;
        for (int k = 0; k < rowsOnPage[n] * perRow && next < codes.size(); ++k, ++next)
            p.drawImage(QPoint(left + (k % perRow) * tw, viewH + (k / perRow) * th), codes[next]);
        p.end();
        const QString pageTitle =
            rowsOnPage.size() == 1 ? title : QStringLiteral("%1 %2/%3").arg(title).arg(n + 1).arg(rowsOnPage.size());
        FrameQRSheet(body, pageTitle, 0, footer);
        pages.push_back(std::move(body));
    }
    return pages;
}
