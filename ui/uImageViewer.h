#pragma once
// A picture viewer: shows one picture at a settable scale, centred when it is
// smaller than the view. It shows no scroll bars; its users fit the scale
// (FitScale in ui/uViewFit.h).

#include <QtGui/QImage>
#include <QtWidgets/QScrollArea>

#include <functional>

class QPainter;

class TImageViewer : public QScrollArea
{
    Q_OBJECT
public:
    explicit TImageViewer(QWidget* parent = nullptr);

    [[nodiscard]] const QImage& Bitmap() const { return FBitmap; }
    void SetBitmap(const QImage& picture);
    // Screen pixels per picture pixel; values of 0 or below are ignored.
    [[nodiscard]] double BitmapScale() const { return FBitmapScale; }
    void SetBitmapScale(double scale);
    // A checker ground behind the picture, so its own transparent or white
    // edges stay visible.
    void SetShowBackground(bool show);
    // Called after every resize of the viewer.
    void SetOnResize(std::function<void()> handler) { FOnResize = std::move(handler); }
    // Fills area with the viewer's ground (plain, or the checker); offset is
    // where the painter's origin lies in the viewport, so that the checker
    // lines up wherever it is painted.
    void PaintGround(QPainter& p, const QRect& area, QPoint offset) const;

protected:
    void resizeEvent(QResizeEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    void UpdateCanvas();

    QImage FBitmap;
    double FBitmapScale = 1.0;
    bool FShowBackground = false;
    std::function<void()> FOnResize;
};
