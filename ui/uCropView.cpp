#include "ui/uCropView.h"

#include <QtGui/QKeyEvent>
#include <QtGui/QMouseEvent>
#include <QtGui/QPainter>
#include <QtGui/QPainterPath>

#include <algorithm>
#include <cmath>

#include "ui/uViewFit.h"

namespace {

const QColor Shade(0, 0, 0, 120);  // over the picture outside the frame
const QColor FrameLight(255, 255, 255);
const QColor FrameDark(0, 0, 0, 160);
const QColor FocusBand(255, 170, 0);  // round the frame while it has the focus
constexpr int FocusBandWidth = 2;
constexpr int LabelPixels = 12, SmallLabelPixels = 9;  // heights of the part labels

QRect toQRect(const TPixelRect& r)
{
    return {r.X, r.Y, r.W, r.H};
}

}  // namespace

TCropView::TCropView(QWidget* parent) : QWidget(parent)
{
    setFocusPolicy(Qt::StrongFocus);
    setMouseTracking(true);
    setAttribute(Qt::WA_OpaquePaintEvent);
}

void TCropView::SetPicture(const QImage& picture, const QImage& shown, bool keepAspect, QSize size)
{
    FPicture = picture;
    FSize = picture.isNull() ? QSize() : size.isValid() ? size : picture.size();
    FShown = shown;
    FScaled = QPixmap();
    FKeepAspect = keepAspect && !FPicture.isNull();
    FCrop = FKeepAspect ? AspectCrop() : QRect(QPoint(0, 0), FSize);
    FDrag = TDrag::None;
    update();
}

void TCropView::SetCrop(const QRect& crop)
{
    if (FPicture.isNull())
        return;
    const int w = std::clamp(crop.width(), 1, FSize.width());
    const int h = std::clamp(crop.height(), 1, FSize.height());
    const QRect placed(std::clamp(crop.x(), 0, FSize.width() - w), std::clamp(crop.y(), 0, FSize.height() - h),
                       w, h);
    const bool kept = FKeepAspect;
    FKeepAspect = false;
    if (Place(placed) || kept)
        Changed();
}

void TCropView::SetAspect(TShapeRatio aspect)
{
    if (aspect.W <= 0 || aspect.H <= 0 || aspect == FAspect)
        return;
    const QRect reshaped = FKeepAspect && !FPicture.isNull() ? ReshapedCrop(aspect) : QRect();
    FAspect = aspect;
    if (FKeepAspect && !FPicture.isNull())
        Place(reshaped);
}

QRect TCropView::ReshapedCrop(TShapeRatio aspect) const
{
    const QRect largestNow = AspectCrop();
    const QRect largest = toQRect(RatioFrame(FSize.width(), FSize.height(), aspect));
    // The frame a picture starts with stays that frame, to the pixel.
    if (FCrop == largestNow)
        return largest;
    double w = largest.width(), h = largest.height();
    // A frame the player made smaller keeps its area, as far as it fits.
    if (FCrop.size() != largestNow.size()) {
        const double area = double(FCrop.width()) * FCrop.height();
        const double k = std::min(std::sqrt(area / (double(aspect.W) * aspect.H)),
                                  std::min(double(largest.width()) / aspect.W, double(largest.height()) / aspect.H));
        w = k * aspect.W;
        h = k * aspect.H;
    }
    const int iw = std::clamp(int(std::lround(w)), 1, FSize.width());
    const int ih = std::clamp(int(std::lround(h)), 1, FSize.height());
    const QPointF centre = QRectF(FCrop).center();
    return {std::clamp(int(std::lround(centre.x() - iw / 2.0)), 0, FSize.width() - iw),
            std::clamp(int(std::lround(centre.y() - ih / 2.0)), 0, FSize.height() - ih), iw, ih};
}

QRect TCropView::GrownCrop(int dw, int dh) const
{
    double w = FCrop.width() + dw, h = FCrop.height() + dh;
    if (FKeepAspect) {
        // The side that was asked for leads; the other follows the aspect.
        if (dw != 0)
            h = w * FAspect.H / FAspect.W;
        else
            w = h * FAspect.W / FAspect.H;
        if (w > FSize.width() || h > FSize.height() || w < 1 || h < 1)
            return FCrop;
    }
    const int iw = std::clamp(int(std::lround(w)), 1, FSize.width());
    const int ih = std::clamp(int(std::lround(h)), 1, FSize.height());
    return {std::clamp(FCrop.x(), 0, FSize.width() - iw), std::clamp(FCrop.y(), 0, FSize.height() - ih), iw, ih};
}

void TCropView::SetKeepAspect(bool keep)
{
    if (FPicture.isNull())
        return;
    FKeepAspect = keep;
    Place(keep ? AspectCrop() : QRect(QPoint(0, 0), FSize));
    // The switch always reports: its button shows the new state even when
    // the frame happens to stay where it was.
    Changed();
}

void TCropView::SetParts(std::vector<TPart> parts)
{
    FParts = std::move(parts);
    update();
}

QRect TCropView::AspectCrop() const
{
    return toQRect(RatioFrame(FSize.width(), FSize.height(), FAspect));
}

bool TCropView::Place(const QRect& crop)
{
    if (crop == FCrop)
        return false;
    FCrop = crop;
    update();
    return true;
}

void TCropView::Changed()
{
    update();
    if (FOnChange)
        FOnChange();
}

// ---- Geometry ----------------------------------------------------------------

double TCropView::Scale() const
{
    return FitScale(FSize, size().shrunkBy(QMargins(Margin, Margin, Margin, Margin)));
}

QRectF TCropView::PictureRect() const
{
    const double s = Scale();
    if (s <= 0)
        return {};
    // Whole widget pixels, so the cached picture is drawn unscaled.
    const double w = std::round(FSize.width() * s), h = std::round(FSize.height() * s);
    return {std::floor((width() - w) / 2), std::floor((height() - h) / 2), w, h};
}

QRectF TCropView::FrameRect() const
{
    const QRectF p = PictureRect();
    if (p.isEmpty())
        return {};
    const double sx = p.width() / FSize.width(), sy = p.height() / FSize.height();
    return {p.x() + FCrop.x() * sx, p.y() + FCrop.y() * sy, FCrop.width() * sx, FCrop.height() * sy};
}

TCropView::TDrag TCropView::HitTest(QPointF at) const
{
    const QRectF f = FrameRect();
    if (f.isEmpty())
        return TDrag::None;
    // The nearest corner within reach wins, so the handles of a tiny frame
    // stay apart.
    const std::pair<QPointF, TDrag> corners[] = {{f.topLeft(), TDrag::TopLeft},
                                                 {f.topRight(), TDrag::TopRight},
                                                 {f.bottomLeft(), TDrag::BottomLeft},
                                                 {f.bottomRight(), TDrag::BottomRight}};
    TDrag best = TDrag::None;
    double bestD = HandleGrab;
    for (const auto& [pt, drag] : corners) {
        const double d = std::max(std::abs(at.x() - pt.x()), std::abs(at.y() - pt.y()));
        if (d <= bestD) {
            bestD = d;
            best = drag;
        }
    }
    if (best != TDrag::None)
        return best;
    return f.contains(at) ? TDrag::Move : TDrag::None;
}

QRect TCropView::MovedCrop(QPointF at) const
{
    const double s = Scale();
    const int dx = int(std::lround((at.x() - FDragStart.x()) / s));
    const int dy = int(std::lround((at.y() - FDragStart.y()) / s));
    QRect r = FDragCrop.translated(dx, dy);
    r.moveTo(std::clamp(r.x(), 0, FSize.width() - r.width()), std::clamp(r.y(), 0, FSize.height() - r.height()));
    return r;
}

QRect TCropView::ResizedCrop(QPointF at) const
{
    const bool right = FDrag == TDrag::TopRight || FDrag == TDrag::BottomRight;
    const bool bottom = FDrag == TDrag::BottomLeft || FDrag == TDrag::BottomRight;
    // The opposite corner stays; the dragged one follows the pointer but
    // neither passes it nor leaves the picture.
    const int fx = right ? FDragCrop.left() : FDragCrop.left() + FDragCrop.width();
    const int fy = bottom ? FDragCrop.top() : FDragCrop.top() + FDragCrop.height();
    const int roomW = right ? FSize.width() - fx : fx;
    const int roomH = bottom ? FSize.height() - fy : fy;
    // The corner moves as far as the pointer did, so grabbing a handle a
    // little off its point does not make it jump.
    const double s = Scale();
    const double px = (right ? FDragCrop.left() + FDragCrop.width() : FDragCrop.left()) + (at.x() - FDragStart.x()) / s;
    const double py = (bottom ? FDragCrop.top() + FDragCrop.height() : FDragCrop.top()) + (at.y() - FDragStart.y()) / s;
    const double w = right ? px - fx : fx - px;
    const double h = bottom ? py - fy : fy - py;
    int iw, ih;
    if (FKeepAspect) {
        // The point of the aspect's diagonal nearest to the pointer, so a
        // pull along either side alone resizes too; no further than the
        // room in both directions allows.
        const double aw = FAspect.W, ah = FAspect.H;
        double k = (w * aw + h * ah) / (aw * aw + ah * ah);
        k = std::min({k, roomW / aw, roomH / ah});
        iw = int(std::lround(k * FAspect.W));
        ih = int(std::lround(k * FAspect.H));
    } else {
        iw = int(std::lround(w));
        ih = int(std::lround(h));
    }
    iw = std::clamp(iw, 1, std::max(1, roomW));
    ih = std::clamp(ih, 1, std::max(1, roomH));
    return {right ? fx : fx - iw, bottom ? fy : fy - ih, iw, ih};
}

// ---- Events --------------------------------------------------------------------

void TCropView::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    FScaled = QPixmap();
}

void TCropView::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.fillRect(rect(), palette().color(QPalette::Window));
    const QRectF pic = PictureRect();
    if (pic.isEmpty())
        return;
    if (FScaled.size() != pic.size().toSize()) {
        const QSize size = pic.size().toSize();
        const bool fromShown = !FShown.isNull() && FShown.width() >= size.width() && FShown.height() >= size.height();
        FScaled = QPixmap::fromImage(
            (fromShown ? FShown : FPicture).scaled(size, Qt::IgnoreAspectRatio, Qt::SmoothTransformation));
    }
    p.drawPixmap(pic.topLeft(), FScaled);

    const QRectF f = FrameRect();
    // Shade what the design leaves out.
    QPainterPath outside;
    outside.addRect(pic);
    outside.addRect(f);
    p.fillPath(outside, Shade);

    p.setRenderHint(QPainter::Antialiasing, false);
    QFont font = p.font();
    for (const TPart& part : FParts) {
        const QRectF r(f.x() + part.Area.x() * f.width(), f.y() + part.Area.y() * f.height(),
                       part.Area.width() * f.width(), part.Area.height() * f.height());
        p.setPen(QPen(part.Color, 1));
        p.setBrush(Qt::NoBrush);
        p.drawRect(r.adjusted(0.5, 0.5, -0.5, -0.5));
        if (part.Label.isEmpty())
            continue;
        // A small dark tag in the part's top-left corner keeps the label
        // readable on any picture; a narrow part, such as a sleeve of a small
        // frame, gets a smaller one, and none when even that does not fit.
        for (const int px : {LabelPixels, SmallLabelPixels}) {
            font.setPixelSize(px);
            p.setFont(font);
            const int pad = px == LabelPixels ? 3 : 1;
            const QRectF tag(r.x() + 1 + pad / 2, r.y() + 1 + pad / 2,
                             p.fontMetrics().horizontalAdvance(part.Label) + 2 * pad, p.fontMetrics().height() + 1);
            if (tag.right() <= r.right() && tag.bottom() <= r.bottom()) {
                p.fillRect(tag, QColor(0, 0, 0, 150));
                p.setPen(part.Color);
                p.drawText(tag, Qt::AlignCenter, part.Label);
                break;
            }
        }
    }

    p.setBrush(Qt::NoBrush);
    if (hasFocus()) {
        // The keyboard moves the frame now: a bright band round it says so.
        p.setPen(QPen(FocusBand, FocusBandWidth, Qt::DashLine));
        const double out = 1.5 + FocusBandWidth / 2.0;
        p.drawRect(f.adjusted(-out, -out, out - 1, out - 1));
    }
    p.setPen(QPen(FrameDark, 1));
    p.drawRect(f.adjusted(-1.5, -1.5, 0.5, 0.5));
    p.setPen(QPen(FrameLight, 1));
    p.drawRect(f.adjusted(-0.5, -0.5, -0.5, -0.5));
    const double half = HandleSize / 2.0;
    for (const QPointF& c : {f.topLeft(), f.topRight(), f.bottomLeft(), f.bottomRight()}) {
        const QRectF handle(c.x() - half, c.y() - half, HandleSize, HandleSize);
        p.fillRect(handle, FrameLight);
        p.setPen(QPen(FrameDark, 1));
        p.drawRect(handle.adjusted(0.5, 0.5, -0.5, -0.5));
    }
}

void TCropView::UpdateCursor(QPointF at)
{
    switch (FDrag != TDrag::None ? FDrag : HitTest(at)) {
    case TDrag::Move:
        setCursor(Qt::SizeAllCursor);
        break;
    case TDrag::TopLeft:
    case TDrag::BottomRight:
        setCursor(Qt::SizeFDiagCursor);
        break;
    case TDrag::TopRight:
    case TDrag::BottomLeft:
        setCursor(Qt::SizeBDiagCursor);
        break;
    case TDrag::None:
        unsetCursor();
        break;
    }
}

void TCropView::mousePressEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton || FPicture.isNull()) {
        QWidget::mousePressEvent(event);
        return;
    }
    FDrag = HitTest(event->position());
    FDragStart = event->position();
    FDragCrop = FCrop;
    UpdateCursor(event->position());
}

void TCropView::mouseMoveEvent(QMouseEvent* event)
{
    if (FDrag == TDrag::None) {
        UpdateCursor(event->position());
        return;
    }
    const QRect r = FDrag == TDrag::Move ? MovedCrop(event->position()) : ResizedCrop(event->position());
    Place(r);
}

void TCropView::mouseReleaseEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton || FDrag == TDrag::None) {
        QWidget::mouseReleaseEvent(event);
        return;
    }
    mouseMoveEvent(event);
    FDrag = TDrag::None;
    UpdateCursor(event->position());
    // The design is rebuilt once the frame is let go, not at every step of
    // the drag: a large picture takes a moment to reduce.
    if (FCrop != FDragCrop)
        Changed();
}

void TCropView::mouseDoubleClickEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton || FPicture.isNull()) {
        QWidget::mouseDoubleClickEvent(event);
        return;
    }
    FDrag = TDrag::None;
    ToggleFit();
}

void TCropView::keyPressEvent(QKeyEvent* event)
{
    int dx = 0, dy = 0;
    switch (event->key()) {
    case Qt::Key_Left: dx = -1; break;
    case Qt::Key_Right: dx = 1; break;
    case Qt::Key_Up: dy = -1; break;
    case Qt::Key_Down: dy = 1; break;
    default:
        QWidget::keyPressEvent(event);
        return;
    }
    event->accept();
    if (FPicture.isNull())
        return;
    // One screen pixel (ten with Shift), however large the picture is.
    const double s = Scale();
    const int screen = event->modifiers() & Qt::ShiftModifier ? 10 : 1;
    const int step = std::max(1, int(std::lround(s > 0 ? screen / s : screen)));
    QRect r;
    if (event->modifiers() & Qt::AltModifier) {
        r = GrownCrop(dx * step, dy * step);
    } else {
        r = FCrop.translated(dx * step, dy * step);
        r.moveTo(std::clamp(r.x(), 0, FSize.width() - r.width()),
                 std::clamp(r.y(), 0, FSize.height() - r.height()));
    }
    if (!Place(r))
        return;
    // A held key moves the frame at once but rebuilds the design only when
    // it is let go: a rebuild per repeat would fall behind on a large
    // picture and go on long after the key was released.
    if (event->isAutoRepeat())
        FKeyPending = true;
    else
        Changed();
}

void TCropView::keyReleaseEvent(QKeyEvent* event)
{
    if (!event->isAutoRepeat() && FKeyPending) {
        FKeyPending = false;
        Changed();
    }
    QWidget::keyReleaseEvent(event);
}

void TCropView::focusInEvent(QFocusEvent* event)
{
    update();
    QWidget::focusInEvent(event);
}

void TCropView::focusOutEvent(QFocusEvent* event)
{
    update();
    // The release of a held key may go to another widget.
    if (FKeyPending) {
        FKeyPending = false;
        Changed();
    }
    QWidget::focusOutEvent(event);
}
