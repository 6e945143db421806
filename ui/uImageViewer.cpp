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

class TChecker : public QWidget
{
public:
    using QWidget::QWidget;

protected:
    void paintEvent(QPaintEvent*) override
    {
        constexpr int cell = 8;
        QPainter p(this);
        p.fillRect(rect(), QColor(0xF4, 0xF4, 0xF4));
        for (int y = 0; y < height(); y += cell)
            for (int x = (y / cell % 2) * cell; x < width(); x += 2 * cell)
                p.fillRect(x, y, cell, cell, QColor(0xE0, 0xE0, 0xE0));
    }
};

}  // namespace

TImageViewer::TImageViewer(QWidget* parent) : QScrollArea(parent)
{
    setFrameShape(QFrame::NoFrame);
    setAlignment(Qt::AlignCenter);
    setWidgetResizable(false);
    setCursor(Qt::PointingHandCursor);
    auto* canvas = new TCanvas(*this, this);
    canvas->setAttribute(Qt::WA_TranslucentBackground);
    canvas->resize(0, 0);
    setWidget(canvas);
    viewport()->setAutoFillBackground(true);
    viewport()->setBackgroundRole(QPalette::Base);
    widget()->setAutoFillBackground(false);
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
    if (show) {
        auto* ground = new TChecker;
        setViewport(ground);
    } else {
        setViewport(new QWidget);
    }
    viewport()->setCursor(Qt::PointingHandCursor);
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
