#pragma once
// The picture side of the design screen: the opened picture with its crop
// frame on top; below it the framed part of the picture beside the design
// preview, both at one size so that they compare at a glance; and, when
// asked, the design at its real size (one screen pixel per design pixel)
// beside them. Everything is fitted to the area: nothing scrolls.

#include <QtGui/QImage>
#include <QtWidgets/QWidget>

class TCropView;
class TImageViewer;

class TDesignArea : public QWidget
{
    Q_OBJECT
public:
    // A design preview shows each design pixel as a block this wide.
    static constexpr int PreviewCell = 10;

    explicit TDesignArea(QWidget* parent = nullptr);

    TCropView* const CropView;
    TImageViewer* const Original;  // the frame's part of the picture
    TImageViewer* const Preview;   // the design, PreviewCell times enlarged
    TImageViewer* const RealSize;  // the design, one pixel a design pixel

    // The opened picture: shown in the crop view with the frame on the whole
    // of it, and kept at a handy size for the comparison and for drawing.
    // thumb: Thumb(picture) made beforehand (the window makes it on its
    // loading thread); null: made here.
    // keepAspect: the frame starts on the largest frame of the crop view's
    // aspect instead. size (when valid): the size of the picture that
    // picture stands for, decoded smaller to work from; the frame is in its
    // pixels.
    void SetPicture(const QImage& picture, const QImage& thumb = QImage(), bool keepAspect = false,
                    QSize size = QSize());
    // The handy size of picture: its longer side cut to a size no screen
    // needs more of; picture itself when it is no larger. Touches no widget,
    // so any thread may make it.
    [[nodiscard]] static QImage Thumb(const QImage& picture);
    // Shows preview and, at its size, the framed part of the picture
    // stretched as the design stretches it, dimmed where no part of the
    // crop view's outlines takes it.
    void SetDesign(const QImage& preview);
    [[nodiscard]] bool ShowRealSize() const { return FShowRealSize; }
    void SetShowRealSize(bool show);
    // Places the views and fits the preview and the original at one scale.
    void FitViews();
    // The scale a preview of that size is shown at in the present area.
    [[nodiscard]] double PreviewScale(QSize preview) const;

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    void Arrange();
    void OriginalSet();

    QImage FThumb;        // the picture, its longer side cut to ThumbSide
    double FThumbScale = 1.0;
    bool FShowRealSize = false;
};
