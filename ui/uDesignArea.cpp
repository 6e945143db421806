#include "ui/uDesignArea.h"

#include <QtGui/QPainter>
#include <QtGui/QPainterPath>

#include <algorithm>
#include <cmath>

#include "ui/uCropView.h"
#include "ui/uImageViewer.h"
#include "ui/uViewFit.h"

namespace {

// The comparison shows the picture at most a few hundred pixels large; a copy
// this large keeps every new frame quick to cut however big the picture is.
constexpr int ThumbSide = 2048;
constexpr int Gap = 6;
const QColor Unused(255, 255, 255, 170);

}  // namespace

TDesignArea::TDesignArea(QWidget* parent)
    : QWidget(parent),
      CropView(new TCropView(this)),
      Original(new TImageViewer(this)),
      Preview(new TImageViewer(this)),
      RealSize(new TImageViewer(this))
{
    RealSize->hide();
    Arrange();
}

QImage TDesignArea::Thumb(const QImage& picture)
{
    if (std::max(picture.width(), picture.height()) <= ThumbSide)
        return picture;
    return picture.scaled(picture.size().scaled(ThumbSide, ThumbSide, Qt::KeepAspectRatio), Qt::IgnoreAspectRatio,
                          Qt::SmoothTransformation);
}

void TDesignArea::SetPicture(const QImage& picture, const QImage& thumb, bool keepAspect, QSize size)
{
    FThumb = thumb.isNull() ? Thumb(picture) : thumb;
    const int width = size.isValid() ? size.width() : picture.width();
    FThumbScale = width > 0 ? double(FThumb.width()) / width : 1.0;
    CropView->SetPicture(picture, FThumb, keepAspect, size);
}

void TDesignArea::SetDesign(const QImage& preview)
{
    Preview->SetBitmap(preview);
    RealSize->SetBitmap(preview.scaled(preview.width() / PreviewCell, preview.height() / PreviewCell,
                                       Qt::IgnoreAspectRatio, Qt::FastTransformation));
    OriginalSet();
    Arrange();
}

void TDesignArea::OriginalSet()
{
    const QImage& preview = Preview->Bitmap();
    if (FThumb.isNull() || preview.isNull()) {
        Original->SetBitmap(QImage());
        return;
    }
    const QRect crop = CropView->Crop();
    const QRectF source(crop.x() * FThumbScale, crop.y() * FThumbScale, crop.width() * FThumbScale,
                        crop.height() * FThumbScale);
    QImage original(preview.size(), QImage::Format_ARGB32);
    original.fill(Qt::white);
    QPainter p(&original);
    p.setRenderHint(QPainter::SmoothPixmapTransform);
    p.drawImage(QRectF(original.rect()), FThumb, source);
    // What the design leaves out of the frame, such as the picture below
    // the sleeves, is dimmed.
    if (!CropView->Parts().empty()) {
        QPainterPath unused;
        unused.addRect(original.rect());
        for (const TCropView::TPart& part : CropView->Parts())
            unused.addRect(QRectF(part.Area.x() * original.width(), part.Area.y() * original.height(),
                                  part.Area.width() * original.width(), part.Area.height() * original.height()));
        unused.setFillRule(Qt::OddEvenFill);
        p.fillPath(unused, Unused);
    }
    p.end();
    Original->SetBitmap(original);
}

void TDesignArea::SetShowRealSize(bool show)
{
    if (show == FShowRealSize)
        return;
    FShowRealSize = show;
    Arrange();
}

void TDesignArea::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    Arrange();
}

void TDesignArea::Arrange()
{
    // The picture with its frame takes the upper half; the comparison the
    // lower, the real-size design at its right when shown.
    const int w = width(), h = height();
    const int top = h / 2;
    CropView->setGeometry(0, 0, w, top);
    const int rowY = top + Gap, rowH = std::max(0, h - rowY);
    int rowW = w;
    RealSize->setVisible(FShowRealSize);
    if (FShowRealSize) {
        const int realW = std::max(RealSize->Bitmap().width(), 1) + 2 * Gap;
        rowW = std::max(0, w - realW);
        RealSize->setGeometry(rowW, rowY, w - rowW, rowH);
        RealSize->SetBitmapScale(1.0);
    }
    // Both at one scale, fitted to half the row each and set side by side in
    // its middle, so that they sit close enough to compare.
    const int half = std::max(0, (rowW - Gap) / 2);
    const QImage& preview = Preview->Bitmap();
    const double s = FitScale(preview.size(), QSize(half, rowH), PreviewCell);
    const int shownW = s > 0 ? std::min(half, int(std::lround(preview.width() * s))) : half;
    const int x0 = std::max(0, (rowW - 2 * shownW - Gap) / 2);
    Original->setGeometry(x0, rowY, shownW, rowH);
    Preview->setGeometry(x0 + shownW + Gap, rowY, shownW, rowH);
    if (s > 0) {
        Preview->SetBitmapScale(s);
        Original->SetBitmapScale(s);
    }
}

double TDesignArea::PreviewScale(QSize preview) const
{
    const int rowH = std::max(0, height() - (height() / 2 + Gap));
    int rowW = width();
    if (FShowRealSize)
        rowW = std::max(0, rowW - (std::max(RealSize->Bitmap().width(), 1) + 2 * Gap));
    return FitScale(preview, QSize(std::max(0, (rowW - Gap) / 2), rowH), PreviewCell);
}

void TDesignArea::FitViews()
{
    Arrange();
}
