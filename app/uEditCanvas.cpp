/*
 * Draws a design being edited, its palette slots, the colours to choose from and a real-size view,
 * and reports clicks through callbacks without changing the design. The three widgets with a
 * SetEdit keep a bare pointer, so the edit must outlive its use here, and a change inside it
 * appears at the next repaint. On the canvas, painting and pointer handling share Zoom and Origin,
 * which keeps the pixel reported under the pointer the same as the one drawn there.
 */
#include "app/uEditCanvas.h"

#include <QtCore/QCoreApplication>
#include <QtGui/QMouseEvent>
#include <QtGui/QPainter>

#include "design/uDesignPicture.h"
#include "imaging/uMoriPalette.h"

namespace {

const QColor Ground(0xEC, 0xF0, 0xF1);
// Mostly transparent, so the design's colours show through the lines.
const QColor GridLine(0, 0, 0, 40);
const QColor GridTileLine(0, 0, 0, 90);  // every eighth line, as the game's own grid

// The template's colours and names of the parts.
struct TPartLook {
    TGarmentPart Part;
    QColor Color;
    const char* Name;
};
// A part without an entry here is drawn without frame and name. The names are translated at each
// paint and so follow the language.
const TPartLook PartLooks[] = {
    {TGarmentPart::Front, QColor(255, 45, 45), QT_TRANSLATE_NOOP("TMainFrm", "前")},
    {TGarmentPart::Back, QColor(255, 140, 45), QT_TRANSLATE_NOOP("TMainFrm", "後")},
    {TGarmentPart::RightSleeve, QColor(45, 200, 220), QT_TRANSLATE_NOOP("TMainFrm", "右")},
    {TGarmentPart::LeftSleeve, QColor(45, 200, 45), QT_TRANSLATE_NOOP("TMainFrm", "左")},
};

// The view rectangle a part takes, in design pixels.
QRect partRect(const TDesignEdit& edit, TGarmentPart part)
{
    // The part's pixel (0, 0) is taken as its top left corner in the view.
    return {edit.ViewOf({part, 0, 0}), QSize(edit.PartWidth(part), edit.PartHeight(part))};
}

// Looks the slot's code up in the palette. A code found in no row gives transparent, which leaves
// the background visible.
QColor slotColor(const TDesignEdit& edit, int slot)
{
    const int code = edit.SlotCode(slot);
    for (const TMoriPaletteRow& row : MoriPalette)
        if (row.Code == code)
            return {row.R, row.G, row.B};
    return Qt::transparent;
}

}  // namespace

// ---- The canvas ------------------------------------------------------------------

TEditCanvas::TEditCanvas(QWidget* parent) : QWidget(parent)
{
    setFocusPolicy(Qt::StrongFocus);
    // Without tracking, Qt sends move events only while a button is held.
    setMouseTracking(false);
}

void TEditCanvas::SetEdit(const TDesignEdit* edit)
{
    // Null is allowed and leaves an empty ground.
    FEdit = edit;
    update();
}

void TEditCanvas::SetGrid(bool on)
{
    FGrid = on;
    update();
}

int TEditCanvas::Zoom() const
{
    if (!FEdit || !FEdit->IsValid())
        return 1;
    // The tighter direction decides: a view of 128 by 128 in a widget of 700 by 400 gives min(5,
    // 3) = 3. A widget smaller than the design still gets 1, so PointAt never divides by zero, and
    // the design is cut off at the edges.
    return std::max(1, std::min(width() / FEdit->ViewWidth(), height() / FEdit->ViewHeight()));
}

QPoint TEditCanvas::Origin() const
{
    if (!FEdit || !FEdit->IsValid())
        return {};
    const int z = Zoom();
    // Centres the design: at zoom 3, a view of 128 by 128 in 700 by 400 starts at (158, 8). The
    // values turn negative when the widget is smaller than the design.
    return {(width() - z * FEdit->ViewWidth()) / 2, (height() - z * FEdit->ViewHeight()) / 2};
}

std::optional<TEditPoint> TEditCanvas::PointAt(QPoint pos) const
{
    if (!FEdit || !FEdit->IsValid())
        return std::nullopt;
    const QPoint d = pos - Origin();
    // Must come before the division, which rounds towards zero: -1 / 3 is 0 and would count as the
    // first column.
    if (d.x() < 0 || d.y() < 0)
        return std::nullopt;
    const int z = Zoom();
    return FEdit->At(d.x() / z, d.y() / z);
}

// The reverse of PointAt; a design must be set. At zoom 3 the added offset is 1, which PointAt's
// division drops again.
QPoint TEditCanvas::PositionOf(TEditPoint p) const
{
    const int z = Zoom();
    return Origin() + FEdit->ViewOf(p) * z + QPoint(z / 2, z / 2);
}

void TEditCanvas::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.fillRect(rect(), Ground);
    if (!FEdit || !FEdit->IsValid())
        return;
    const int z = Zoom();
    const QPoint o = Origin();
    // Made at one pixel a design pixel and enlarged by drawImage, which without smoothing keeps
    // the pixels as sharp squares.
    const QImage view = DesignPicture(FEdit->Record(), FEdit->RecordSize(), 1);
    const std::vector<TGarmentPart> parts = FEdit->Parts();
    // Only the parts: the layout's empty corners are not part of the design.
    for (const TGarmentPart part : parts) {
        const QRect r = partRect(*FEdit, part);
        p.drawImage(QRect(o + r.topLeft() * z, r.size() * z), view, r);
    }
    // Below zoom 4 the lines would cover too much of each pixel.
    if (FGrid && z >= 4) {
        for (const TGarmentPart part : parts) {
            const QRect r = partRect(*FEdit, part);
            const QRect s(o + r.topLeft() * z, r.size() * z);
            // Starts at 1, as the part's edge needs no grid line. Counting from the part's own
            // corner puts the darker lines at 8, 16 and so on within each part.
            for (int x = 1; x < r.width(); ++x) {
                p.setPen(x % 8 == 0 ? GridTileLine : GridLine);
                p.drawLine(s.left() + x * z, s.top(), s.left() + x * z, s.bottom());
            }
            for (int y = 1; y < r.height(); ++y) {
                p.setPen(y % 8 == 0 ? GridTileLine : GridLine);
                p.drawLine(s.left(), s.top() + y * z, s.right(), s.top() + y * z);
            }
        }
    }
    // Kind 0 has no garment parts to frame and name.
    if (FEdit->Kind() == 0)
        return;
    QFont font = this->font();
    // Zoom 3 would give 9 and is raised to 10, zoom 5 gives 15, and from zoom 7 on it stays at 20.
    font.setPixelSize(std::clamp(3 * z, 10, 20));
    font.setBold(true);
    p.setFont(font);
    for (const TPartLook& look : PartLooks) {
        if (!FEdit->HasPart(look.Part))
            continue;
        const QRect r = partRect(*FEdit, look.Part);
        const QRect s(o + r.topLeft() * z, r.size() * z);
        p.setPen(QPen(look.Color, 2));
        p.setBrush(Qt::NoBrush);
        // drawRect covers one pixel more than the rectangle's size, hence the -1.
        p.drawRect(s.adjusted(0, 0, -1, -1));
        const QString name = QCoreApplication::translate("TMainFrm", look.Name);
        const QRect label = p.fontMetrics().boundingRect(name).adjusted(-3, -1, 3, 1);
        // Only the size of the text's bounds is used, since their position is relative to the
        // baseline.
        const QRect box(s.topLeft() + QPoint(3, 3), label.size());
        p.fillRect(box, QColor(255, 255, 255, 200));
        p.setPen(look.Color.darker(130));
        p.drawText(box, Qt::AlignCenter, name);
    }
}

void TEditCanvas::mousePressEvent(QMouseEvent* event)
{
    // The first button pressed owns the stroke until it is released; other buttons pressed
    // meanwhile are ignored.
    if (FButton != Qt::NoButton)
        return;
    FButton = event->button();
    if (OnPress)
        OnPress(PointAt(event->position().toPoint()), FButton);
}

void TEditCanvas::mouseMoveEvent(QMouseEvent* event)
{
    // Passes the remembered button, because a move event's own button() is NoButton.
    if (FButton != Qt::NoButton && OnMove)
        OnMove(PointAt(event->position().toPoint()), FButton);
}

void TEditCanvas::mouseReleaseEvent(QMouseEvent* event)
{
    if (event->button() != FButton)
        return;
    const Qt::MouseButton button = FButton;
    // Cleared before the callback, so a handler that leads to another press finds the canvas ready
    // for it.
    FButton = Qt::NoButton;
    if (OnRelease)
        OnRelease(PointAt(event->position().toPoint()), button);
}

// ---- The palette slots -----------------------------------------------------------------

TSlotBar::TSlotBar(QWidget* parent) : QWidget(parent)
{
    // Five by three slots of 26 pixels and a border of one pixel around them: 132 by 80.
    setFixedSize(5 * Side + 2, 3 * Side + 2);
}

void TSlotBar::SetEdit(const TDesignEdit* edit)
{
    FEdit = edit;
    update();
}

void TSlotBar::SetCurrent(int slot)
{
    // Out-of-range slots are pulled in: -1 becomes 0 and 20 becomes 14.
    FCurrent = std::clamp(slot, 0, 14);
    update();
}

QRect TSlotBar::SlotRect(int slot) const
{
    // Slot 7 is column 2 of row 1 and starts at (53, 27).
    return {1 + (slot % 5) * Side, 1 + (slot / 5) * Side, Side, Side};
}

// The slots fill the bar without gaps, so -1 means the one-pixel border or a position outside.
int TSlotBar::SlotAt(QPoint pos) const
{
    for (int slot = 0; slot < 15; ++slot)
        if (SlotRect(slot).contains(pos))
            return slot;
    return -1;
}

void TSlotBar::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    if (!FEdit || !FEdit->IsValid())
        return;
    for (int slot = 0; slot < 15; ++slot) {
        const QRect r = SlotRect(slot).adjusted(2, 2, -2, -2);
        p.fillRect(r, slotColor(*FEdit, slot));
        p.setPen(QColor(0x95, 0xA5, 0xA6));
        p.drawRect(r.adjusted(0, 0, -1, -1));
    }
    const QRect current = SlotRect(FCurrent);
    // A black and a white frame together stand out on light and dark colours alike.
    p.setPen(QPen(Qt::black, 2));
    p.drawRect(current.adjusted(1, 1, -1, -1));
    p.setPen(QPen(Qt::white, 1));
    p.drawRect(current.adjusted(3, 3, -4, -4));
}

void TSlotBar::mousePressEvent(QMouseEvent* event)
{
    const int slot = SlotAt(event->position().toPoint());
    if (slot >= 0 && OnChoose)
        OnChoose(slot);
}

void TSlotBar::mouseDoubleClickEvent(QMouseEvent* event)
{
    // Qt sends a press before the double-click, so OnChoose has already run for the first click
    // when OnChange is called.
    const int slot = SlotAt(event->position().toPoint());
    if (slot >= 0 && OnChange)
        OnChange(slot);
}

// ---- The game's colours ---------------------------------------------------------------

TColorChooser::TColorChooser(QWidget* parent) : QWidget(parent)
{
    // Ten rows of cells with half a cell between the shades and the greys: 322 by 212.
    setFixedSize(16 * Cell + 2, 10 * Cell + Cell / 2 + 2);
    setAutoFillBackground(true);
}

QRect TColorChooser::CellOf(int row) const
{
    // Rows 0..143 are sixteen groups of nine; 144..158 the greys.
    if (row < 144)
        return {1 + (row / 9) * Cell, 1 + (row % 9) * Cell, Cell, Cell};
    // Row 150 is the seventh grey, at (121, 191). Row 20 above is the third shade of the third
    // group, at (41, 41).
    return {1 + (row - 144) * Cell, 1 + 9 * Cell + Cell / 2, Cell, Cell};
}

void TColorChooser::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.setPen(QColor(0x95, 0xA5, 0xA6));
    p.drawRect(rect().adjusted(0, 0, -1, -1));
    for (int row = 0; row < MoriPaletteRows; ++row) {
        const TMoriPaletteRow& c = MoriPalette[std::size_t(row)];
        p.fillRect(CellOf(row).adjusted(1, 1, -1, -1), QColor(c.R, c.G, c.B));
        // The mark is compared by colour code, the same value that OnChoose passes on, not by row.
        if (c.Code == FMarked) {
            p.setPen(QPen(Qt::black, 2));
            p.drawRect(CellOf(row).adjusted(1, 1, -1, -1));
            p.setPen(QPen(Qt::white, 1));
            p.drawRect(CellOf(row).adjusted(3, 3, -4, -4));
        }
    }
}

void TColorChooser::mousePressEvent(QMouseEvent* event)
{
    // Searches with CellOf, so clicks and painting agree on the cells. A click in the gap above
    // the greys finds none and does nothing.
    for (int row = 0; row < MoriPaletteRows; ++row)
        if (CellOf(row).contains(event->position().toPoint())) {
            if (OnChoose)
                OnChoose(MoriPalette[std::size_t(row)].Code);
            return;
        }
}

// ---- Real size ---------------------------------------------------------------------

TRealSizeView::TRealSizeView(QWidget* parent) : QWidget(parent)
{
}

void TRealSizeView::SetEdit(const TDesignEdit* edit)
{
    FEdit = edit;
    update();
}

void TRealSizeView::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.fillRect(rect(), Ground);
    if (!FEdit || !FEdit->IsValid())
        return;
    const QImage view = DesignPicture(FEdit->Record(), FEdit->RecordSize(), 1);
    if (FEdit->Kind() == 0) {
        // One design and, beside it, nine side by side: a seam shows there.
        p.drawImage(0, 0, view);
        // Eight pixels separate the single picture from the tiled ones: for a view 32 wide the
        // copies begin at x = 40.
        const int left = view.width() + 8;
        for (int y = 0; y < 3; ++y)
            for (int x = 0; x < 3; ++x)
                p.drawImage(left + x * view.width(), y * view.height(), view);
        return;
    }
    // The parts keep their places in the garment's layout, and the space between them stays
    // ground.
    for (const TGarmentPart part : FEdit->Parts()) {
        const QRect r = partRect(*FEdit, part);
        p.drawImage(r.topLeft(), view, r);
    }
}
