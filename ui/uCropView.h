#pragma once
// The opened picture with the crop frame over it: the part of the picture a
// design is made from. The frame moves by dragging inside it or by the arrow
// keys (one screen pixel, ten with Shift), resizes by its corner handles or
// by Alt with the arrow keys (right and down grow it, left and up shrink it),
// and a double-click switches between the whole picture and the largest
// centred frame of the design's aspect. With the keyboard's focus the frame
// is outlined. The parts of a PRO garment can be outlined inside the frame.

#include <QtCore/QRect>
#include <QtGui/QColor>
#include <QtGui/QImage>
#include <QtGui/QPixmap>
#include <QtWidgets/QWidget>

#include <functional>
#include <vector>

#include "imaging/uDesignShape.h"

class TCropView : public QWidget
{
    Q_OBJECT
public:
    // One outline inside the frame. Area is in fractions of the frame:
    // (0, 0, 1, 1) is the whole frame.
    struct TPart {
        QRectF Area;
        QString Label;
        QColor Color;
    };

    explicit TCropView(QWidget* parent = nullptr);

    [[nodiscard]] const QImage& Picture() const { return FPicture; }
    // Shows picture with the frame on the whole of it and the aspect not
    // kept, or with keepAspect on the largest centred frame of the aspect.
    // Calls no OnChange. shown, when given, is a smaller copy of picture that
    // the view draws from whenever it is still at least as large as the
    // view: scaling a photo of many megapixels on every resize would hold
    // the window. size, when valid, is the size of the picture that picture
    // stands for (a photo decoded smaller to work from): the frame is then in
    // that picture's pixels.
    void SetPicture(const QImage& picture, const QImage& shown = QImage(), bool keepAspect = false,
                    QSize size = QSize());
    // The size the frame's pixels are of: the picture's, or the size given.
    [[nodiscard]] QSize PictureSize() const { return FSize; }

    // The frame in picture pixels; empty only while there is no picture.
    [[nodiscard]] QRect Crop() const { return FCrop; }
    // Moves the frame to crop, cut to at most the picture's size and then
    // moved inside the picture. The aspect is no longer kept.
    void SetCrop(const QRect& crop);
    [[nodiscard]] bool IsWhole() const { return FCrop == QRect(QPoint(0, 0), FSize); }

    [[nodiscard]] TShapeRatio Aspect() const { return FAspect; }
    // The design's aspect. While it is kept, the frame takes the new aspect
    // around the same centre: the largest frame stays the largest, any other
    // keeps its area as far as the picture allows; that calls no OnChange,
    // since the caller changes the design anyway.
    void SetAspect(TShapeRatio aspect);
    // Kept: the frame is the largest centred frame of the aspect and its
    // corner handles keep the aspect. Not kept: the frame is the whole picture.
    [[nodiscard]] bool KeepAspect() const { return FKeepAspect; }
    void SetKeepAspect(bool keep);
    // The switch of the button and of a double-click.
    void ToggleFit() { SetKeepAspect(!FKeepAspect); }

    void SetParts(std::vector<TPart> parts);
    [[nodiscard]] const std::vector<TPart>& Parts() const { return FParts; }

    // Called after every change of the frame that a gesture, a key or a
    // setter made: once at the end of a drag, once per key press (a held
    // key once, when it is let go) and per switch.
    void SetOnChange(std::function<void()> handler) { FOnChange = std::move(handler); }

    // Where the picture and the frame are drawn, in widget coordinates.
    [[nodiscard]] QRectF PictureRect() const;
    [[nodiscard]] QRectF FrameRect() const;
    // Widget pixels per picture pixel; 0 without a picture.
    [[nodiscard]] double Scale() const;

    // Distance from the edge kept free so that the handles of a frame on the
    // whole picture can be grabbed.
    static constexpr int Margin = 6;
    // Side of a corner handle, and how near a corner a press grabs it.
    static constexpr int HandleSize = 8;
    static constexpr int HandleGrab = 9;

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void keyReleaseEvent(QKeyEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;

private:
    enum class TDrag { None, Move, TopLeft, TopRight, BottomLeft, BottomRight };

    [[nodiscard]] TDrag HitTest(QPointF at) const;
    [[nodiscard]] QRect MovedCrop(QPointF at) const;
    [[nodiscard]] QRect ResizedCrop(QPointF at) const;
    [[nodiscard]] QRect AspectCrop() const;
    // The frame of aspect around the present frame's centre (SetAspect).
    [[nodiscard]] QRect ReshapedCrop(TShapeRatio aspect) const;
    // The frame step picture pixels wider (dw) or higher (dh), its top-left
    // corner kept unless the picture's edge is in the way; the aspect, while
    // kept, follows.
    [[nodiscard]] QRect GrownCrop(int dw, int dh) const;
    void UpdateCursor(QPointF at);
    // Sets the frame; true when it changed.
    bool Place(const QRect& crop);
    void Changed();

    QImage FPicture;
    QSize FSize;      // what the frame's pixels are of (FPicture's size unless given)
    QImage FShown;    // a smaller copy of FPicture to draw from; may be null
    QPixmap FScaled;  // FPicture at the shown size, made when the size changes
    QRect FCrop;
    TShapeRatio FAspect{1, 1};
    bool FKeepAspect = false;
    std::vector<TPart> FParts;
    std::function<void()> FOnChange;
    TDrag FDrag = TDrag::None;
    QPointF FDragStart;
    QRect FDragCrop;  // the frame when the drag began
    bool FKeyPending = false;  // a held arrow key moved the frame; rebuild on release
};
