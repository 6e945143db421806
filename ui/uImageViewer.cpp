#include "ui/uImageViewer.h"

#include <QtGui/QPainter>

#include <cmath>

namespace {

constexpr int CheckerCell = 8;
const QColor CheckerLight(0xF4, 0xF4, 0xF4);
const QColor CheckerDark(0xE4, 0xE4, 0xE4);

// The picture at the viewer's scale. Enlarged pictures keep hard pixel edges
// (design previews and QR modules are meant to look blocky); reduced ones are
// smoothed so that thin lines do not vanish. The canvas paints its ground
// before the picture on every paint: transparent parts of a picture must
// show the viewer's ground, never what an earlier picture left there.
class TCanvas : public QWidget
{
public:
    TCanvas(const TImageViewer& viewer, QWidget* parent) : QWidget(parent), FViewer(viewer)
    {
        setAttribute(Qt::WA_OpaquePaintEvent);
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        // The ground lines up with the viewport's, so the checker runs on
        // unbroken across the picture's edge.
        FViewer.PaintGround(p, rect(), mapTo(FViewer.viewport(), QPoint(0, 0)));
        const QImage& img = FViewer.Bitmap();
        if (img.isNull())
            return;
        p.setRenderHint(QPainter::SmoothPixmapTransform, FViewer.BitmapScale() < 1.0);
        p.drawImage(QRectF(rect()), img, QRectF(img.rect()));
    }

private:
    const TImageViewer& FViewer;
};

}  // namespace

TImageViewer::TImageViewer(QWidget* parent) : QScrollArea(parent)
{
    setFrameShape(QFrame::NoFrame);
    setAlignment(Qt::AlignCenter);
    // Pictures are fitted to the view: a scroll bar would only hide a part.
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setWidgetResizable(false);
    // The viewers only show; the keyboard goes to the window's controls.
    setFocusPolicy(Qt::NoFocus);
    viewport()->setCursor(Qt::PointingHandCursor);
    // The viewport paints its whole ground itself (paintEvent below).
    viewport()->setAttribute(Qt::WA_OpaquePaintEvent);
    auto* canvas = new TCanvas(*this, nullptr);
    canvas->resize(0, 0);
    setWidget(canvas);
    setCursor(Qt::PointingHandCursor);
}

void TImageViewer::SetBitmap(const QImage& picture)
{
    FBitmap = picture.copy();
    UpdateCanvas();
}

void TImageViewer::SetBitmapScale(double scale)
{
    if (!(scale > 0) || !std::isfinite(scale))
        return;
    FBitmapScale = scale;
    UpdateCanvas();
}

void TImageViewer::SetShowBackground(bool show)
{
    FShowBackground = show;
    viewport()->update();
    widget()->update();
}

void TImageViewer::UpdateCanvas()
{
    const QSize size = FBitmap.isNull() ? QSize(0, 0)
                                        : QSize(int(std::lround(FBitmap.width() * FBitmapScale)),
                                                int(std::lround(FBitmap.height() * FBitmapScale)));
    widget()->resize(size);
    widget()->update();
    viewport()->update();
}

void TImageViewer::PaintGround(QPainter& p, const QRect& area, QPoint offset) const
{
    if (!FShowBackground) {
        p.fillRect(area, palette().color(QPalette::Base));
        return;
    }
    p.fillRect(area, CheckerLight);
    // Cells in viewport coordinates: (vx, vy) = (x, y) + offset.
    const int left = area.left() + offset.x(), top = area.top() + offset.y();
    const int firstRow = int(std::floor(double(top) / CheckerCell));
    const int firstCol = int(std::floor(double(left) / CheckerCell));
    for (int row = firstRow; row * CheckerCell < area.bottom() + 1 + offset.y(); ++row)
        for (int col = firstCol; col * CheckerCell < area.right() + 1 + offset.x(); ++col)
            if (((row + col) & 1) != 0)
                p.fillRect(col * CheckerCell - offset.x(), row * CheckerCell - offset.y(), CheckerCell, CheckerCell,
                           CheckerDark);
}

void TImageViewer::resizeEvent(QResizeEvent* event)
{
    QScrollArea::resizeEvent(event);
    if (FOnResize)
        FOnResize();
}

void TImageViewer::paintEvent(QPaintEvent*)
{
    // The viewport's paint events arrive here.
    QPainter p(viewport());
    PaintGround(p, viewport()->rect(), QPoint(0, 0));
}
