#include "ui/uImageViewer.h"

#include <QtGui/QPainter>

#include <cmath>

namespace {

// The picture at the viewer's scale. Enlarged pictures keep hard pixel edges
// (design previews and QR modules are meant to look blocky); reduced ones are
// smoothed so that thin lines do not vanish.
class TCanvas : public QWidget
{
public:
    TCanvas(const TImageViewer& viewer, QWidget* parent) : QWidget(parent), FViewer(viewer) {}

protected:
    void paintEvent(QPaintEvent*) override
    {
        const QImage& img = FViewer.Bitmap();
        if (img.isNull())
            return;
        QPainter p(this);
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
    setWidgetResizable(false);
    viewport()->setCursor(Qt::PointingHandCursor);
    auto* canvas = new TCanvas(*this, nullptr);
    canvas->setAttribute(Qt::WA_TranslucentBackground);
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
}

void TImageViewer::UpdateCanvas()
{
    const QSize size = FBitmap.isNull() ? QSize(0, 0)
                                        : QSize(int(std::lround(FBitmap.width() * FBitmapScale)),
                                                int(std::lround(FBitmap.height() * FBitmapScale)));
    widget()->resize(size);
    widget()->update();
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
    constexpr int cell = 8;
    QPainter p(viewport());
    p.fillRect(viewport()->rect(), FShowBackground ? QColor(0xF4, 0xF4, 0xF4) : palette().color(QPalette::Base));
    if (!FShowBackground)
        return;
    for (int y = 0; y < viewport()->height(); y += cell)
        for (int x = (y / cell % 2) * cell; x < viewport()->width(); x += 2 * cell)
            p.fillRect(x, y, cell, cell, QColor(0xE4, 0xE4, 0xE4));
}
