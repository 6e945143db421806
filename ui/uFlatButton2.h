#pragma once
// The flat picture button used for every button of the main window: a flat
// coloured tile with a white or gray glyph in the middle, an optional caption,
// and hover, pressed and latched "down" looks.

#include <QtCore/QString>
#include <QtCore/QtGlobal>
#include <QtGui/QImage>
#include <QtWidgets/QWidget>

#include <functional>

class QPainter;

enum class TFlatButtonType { mtSingle, mtDouble, mtPicture, mtSmallSingle, mtSmallDouble };

// A colour is 0xAARRGGBB, like a pixel of a Format_ARGB32 QImage.
using TAlphaColor = quint32;

inline constexpr TAlphaColor FlatDefaultColor = 0xFF1BA1E2;
// Not a colour: selects the striped tile instead of a solid one.
inline constexpr TAlphaColor FlatStripeColor = 1;

// ---- Colour maths (pure) --------------------------------------------------

// Brightness with the blue byte weighted 0.298912 and the red byte 0.114478.
// The weights are those of the usual luma formula with red and blue swapped;
// which tiles count as dark (and so get a white glyph) depends on it, so it
// is kept as it is.
[[nodiscard]] float ColorLuma(TAlphaColor c);
// Rounds to nearest (halves to even) and limits to 0..255.
[[nodiscard]] int ClampToByte(double x);
// Hover tile: bright colours darken by 0.9, very dark ones brighten by 1.1.
[[nodiscard]] TAlphaColor HoverColor(TAlphaColor c);
// Every channel times 0.9 (stripes under the pointer).
[[nodiscard]] TAlphaColor DarkenColor(TAlphaColor c);
// Fill of the uncovered strips and side areas of a latched button.
[[nodiscard]] TAlphaColor DownFillColor(TAlphaColor c, bool dark);
// ColorLuma below this counts as a dark tile.
[[nodiscard]] bool ColorIsDark(TAlphaColor c);

// Glyph recolouring. The glyph's alpha is its shape; the result is
// Format_ARGB32_Premultiplied and of the glyph's size.
[[nodiscard]] QImage AlphaToWhite(const QImage& glyph);
[[nodiscard]] QImage InvertedAlphaToWhite(const QImage& glyph);
[[nodiscard]] QImage AlphaToGray(const QImage& glyph);
[[nodiscard]] QImage InvertedAlphaToGray(const QImage& glyph);

// ---- The button ------------------------------------------------------------

class TFlatButton2 : public QWidget
{
    Q_OBJECT
public:
    using TNotifyEvent = std::function<void(TFlatButton2* sender)>;

    explicit TFlatButton2(QWidget* owner, TFlatButtonType type = TFlatButtonType::mtSingle);
    ~TFlatButton2() override;

    [[nodiscard]] TFlatButtonType FlatButtonType() const { return FFlatButtonType; }
    // Sets the size and the default colour of the kind.
    void SetFlatButtonType(TFlatButtonType type);

    // Colour, Text and Bitmap only store; the new value shows at the next paint.
    [[nodiscard]] TAlphaColor Color() const { return FColor; }
    void SetColor(TAlphaColor c) { FColor = c; }
    [[nodiscard]] const QImage& Bitmap() const { return FBitmap; }
    void SetBitmap(const QImage& glyph) { FBitmap = glyph.copy(); }
    [[nodiscard]] const QString& Text() const { return FText; }
    void SetText(const QString& text) { FText = text; }

    // The latched state; repaints only when it changes.
    [[nodiscard]] bool Down() const { return FDown; }
    void SetDown(bool down);

    [[nodiscard]] const TNotifyEvent& OnExecute() const { return FOnExecute; }
    void SetOnExecute(TNotifyEvent handler) { FOnExecute = std::move(handler); }

    // A number the owner gives the button (the design kind of a kind button).
    [[nodiscard]] int Tag() const { return FTag; }
    void SetTag(int tag) { FTag = tag; }

    // Loads the glyph from the program's built-in picture named rn. False,
    // with the glyph left empty, when there is no such picture; the button
    // then draws no glyph.
    bool BitmapResSet(const QString& rn);

    // Whether the window's shortcuts on Space, Enter and Return come before
    // this button's own keys while it has the focus (off by default: a
    // focused button keeps them). The footer's back and close tiles, which
    // the focus can land on by chance, give way.
    [[nodiscard]] bool ShortcutsFirst() const { return FShortcutsFirst; }
    void SetShortcutsFirst(bool first) { FShortcutsFirst = first; }

    // The hover and pressed flags, for the window's tests and screenshots.
    [[nodiscard]] bool IsEntered() const { return Enter; }
    [[nodiscard]] bool IsPressed() const { return MDown; }

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void changeEvent(QEvent* event) override;
    // A focused button keeps Space, Enter and Return even where the window
    // binds one of them to a shortcut, unless ShortcutsFirst.
    bool event(QEvent* event) override;
    // Space presses and releases like the mouse; Enter clicks at once.
    void keyPressEvent(QKeyEvent* event) override;
    void keyReleaseEvent(QKeyEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;

private:
    void Draw(QPainter& p) const;
    void PointerLeft();

    TFlatButtonType FFlatButtonType = TFlatButtonType::mtSingle;
    TAlphaColor FColor = FlatDefaultColor;
    QImage FBitmap;
    QString FText;
    TNotifyEvent FOnExecute;
    int FTag = 0;
    bool Enter = false;
    bool MDown = false;
    bool FDown = false;
    bool FKeyDown = false;  // MDown came from the Space key
    bool FShortcutsFirst = false;
};
