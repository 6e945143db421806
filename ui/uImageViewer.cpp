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

// The ground behind the picture: plain, or a checker pattern.
class TGround : public QWidget
{
public:
    using QWidget::QWidget;
    bool Checker = false;

protected:
    void paintEvent(QPaintEvent*) override
    {
        constexpr int cell = 8;
        QPainter p(this);
        p.fillRect(rect(), Checker ? QColor(0xF4, 0xF4, 0xF4) : palette().color(QPalette::Base));
        if (!Checker)
            return;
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
    // The viewport first: replacing it later would delete the canvas inside.
    auto* ground = new TGround;
    ground->setCursor(Qt::PointingHandCursor);
    setViewport(ground);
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
    static_cast<TGround*>(viewport())->Checker = show;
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
