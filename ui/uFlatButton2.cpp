#include "ui/uFlatButton2.h"

#include <QtGui/QEnterEvent>
#include <QtGui/QKeyEvent>
#include <QtGui/QMouseEvent>
#include <QtGui/QPainter>

#include <array>
#include <cmath>

#include "resources/uResources.h"

namespace {

constexpr int SmallHeight = 60;
constexpr int LargeHeight = 90;
constexpr int DoubleGap = 10;          // between the two squares of a double width
constexpr int Padding = 5;
constexpr float DarkLuma = 178.5f;     // below: a dark tile, white glyph
constexpr float HoverLuma = 51.0f;     // above: hover darkens, else brightens
constexpr float HoverDarken = 0.9f;    // single precision on purpose: 255 -> 229
constexpr float HoverBrighten = 1.1f;  // 15 -> 17, where a double 1.1 also gives 17
constexpr float StripeDarken = 0.9f;
constexpr qreal PressedOffset = 2;
constexpr qreal CaptionMarginX = 6, CaptionMarginY = 3;
constexpr qreal PaintOpacity = 0.9;    // glyph, down fills and caption
// A disabled tile is grey whatever its colour, with a paler grey glyph: a
// look of its own, unlike the latched one, which keeps the tile's colour.
constexpr TAlphaColor DisabledTile = 0xFFC3C7C9;
constexpr TAlphaColor DisabledGlyph = 0xFFE9EBEC;
constexpr double CaptionFontRatio = 0.16;
constexpr int GrayLevel = 136;         // 0x88
constexpr TAlphaColor DownFillLight = 0xFF888888;
// The focus ring, inside the tile's edge: a white band and a dark one inside
// it, so that one of them stands out on any tile, latched or not.
constexpr qreal FocusInset = 3;
constexpr qreal FocusWidth = 2;
constexpr TAlphaColor FocusLight = 0xFFFFFFFF;
constexpr TAlphaColor FocusDark = 0xFF1E1E1E;

// From the top-left corner to the bottom-right the stripes run green, blue,
// 0xFF6666CC, magenta, red, orange, yellow.
constexpr std::array<TAlphaColor, 7> Stripes = {0xFFFF00FF, 0xFFFF0000, 0xFFFF6600, 0xFFFFFF00,
                                                0xFF00FF00, 0xFF0000FF, 0xFF6666CC};

TAlphaColor scaleColor(TAlphaColor c, float factor)
{
    const double f = factor;  // the single-precision factor, multiplied exactly
    const int r = ClampToByte(((c >> 16) & 0xFF) * f);
    const int g = ClampToByte(((c >> 8) & 0xFF) * f);
    const int b = ClampToByte((c & 0xFF) * f);
    return 0xFF000000u | (TAlphaColor(r) << 16) | (TAlphaColor(g) << 8) | TAlphaColor(b);
}

QColor toQColor(TAlphaColor c)
{
    return QColor::fromRgba(c);
}

// Copies the glyph as premultiplied pixels and sets each pixel from its alpha.
template <typename F>
QImage recolour(const QImage& glyph, F&& pixel)
{
    QImage out = glyph.convertToFormat(QImage::Format_ARGB32_Premultiplied);
    if (out.isNull())
        return out;
    for (int y = 0; y < out.height(); ++y) {
        auto* row = reinterpret_cast<quint32*>(out.scanLine(y));
        for (int x = 0; x < out.width(); ++x)
            row[x] = pixel(int(row[x] >> 24));
    }
    return out;
}

quint32 premultiplied(int a, int level)
{
    return (quint32(a) << 24) | (quint32(level) << 16) | (quint32(level) << 8) | quint32(level);
}

// Gray 0x88 at opacity a, premultiplied.
int grayAt(int a)
{
    return int(std::lround(a / 255.0 * GrayLevel));
}

// The focus ring: a square frame in the glyph's own colour, so it reads as
// part of the flat tile rather than a system decoration. A latched button's
// ground takes the glyph's colour, so its ring takes the tile's.
void drawFocusRing(QPainter& p, qreal W, qreal H)
{
    p.setOpacity(1.0);
    p.setRenderHint(QPainter::Antialiasing, false);
    p.setBrush(Qt::NoBrush);
    qreal in = FocusInset + FocusWidth / 2;
    for (const TAlphaColor ring : {FocusLight, FocusDark}) {
        p.setPen(QPen(toQColor(ring), FocusWidth, Qt::SolidLine, Qt::SquareCap, Qt::MiterJoin));
        p.drawRect(QRectF(in, in, W - 2 * in, H - 2 * in));
        in += FocusWidth;
    }
    p.setRenderHint(QPainter::Antialiasing);
}

}  // namespace

float ColorLuma(TAlphaColor c)
{
    return float((c & 0xFF) * 0.298912 + ((c >> 8) & 0xFF) * 0.586611 + ((c >> 16) & 0xFF) * 0.114478);
}

int ClampToByte(double x)
{
    const double r = std::nearbyint(x);
    return r < 0 ? 0 : (r > 255 ? 255 : int(r));
}

TAlphaColor HoverColor(TAlphaColor c)
{
    return scaleColor(c, ColorLuma(c) > HoverLuma ? HoverDarken : HoverBrighten);
}

TAlphaColor DarkenColor(TAlphaColor c)
{
    return scaleColor(c, StripeDarken);
}

TAlphaColor DownFillColor(TAlphaColor c, bool dark)
{
    return (c == FlatStripeColor || dark) ? 0xFFFFFFFFu : DownFillLight;
}

bool ColorIsDark(TAlphaColor c)
{
    return ColorLuma(c) < DarkLuma;
}

QImage AlphaToWhite(const QImage& glyph)
{
    return recolour(glyph, [](int a) { return premultiplied(a, a); });
}

QImage InvertedAlphaToWhite(const QImage& glyph)
{
    return recolour(glyph, [](int a) { return premultiplied(255 - a, 255 - a); });
}

QImage AlphaToGray(const QImage& glyph)
{
    return recolour(glyph, [](int a) { return premultiplied(a, grayAt(a)); });
}

QImage InvertedAlphaToGray(const QImage& glyph)
{
    return recolour(glyph, [](int a) { return premultiplied(255 - a, grayAt(255 - a)); });
}

// ---- TFlatButton2 ----------------------------------------------------------

TFlatButton2::TFlatButton2(QWidget* owner, TFlatButtonType type) : QWidget(owner)
{
    // The keyboard reaches the button by Tab; a click leaves the focus where
    // it was (in the design-name field, say).
    setFocusPolicy(Qt::TabFocus);
    setContentsMargins(Padding, Padding, Padding, Padding);
    setCursor(Qt::PointingHandCursor);
    SetFlatButtonType(type);
}

TFlatButton2::~TFlatButton2() = default;

void TFlatButton2::SetFlatButtonType(TFlatButtonType type)
{
    FFlatButtonType = type;
    const bool small = type == TFlatButtonType::mtSmallSingle || type == TFlatButtonType::mtSmallDouble;
    const int h = small ? SmallHeight : LargeHeight;
    int w = h;
    if (type == TFlatButtonType::mtPicture) {
        FColor = 0xFFFFFFFF;
        FBitmap = QImage(h, h, QImage::Format_ARGB32_Premultiplied);
        FBitmap.fill(Qt::transparent);
    } else {
        FColor = FlatDefaultColor;
        if (type == TFlatButtonType::mtDouble || type == TFlatButtonType::mtSmallDouble)
            w = 2 * h + DoubleGap;
    }
    setFixedSize(w, h);
}

void TFlatButton2::SetDown(bool down)
{
    if (FDown == down)
        return;
    FDown = down;
    update();
}

bool TFlatButton2::BitmapResSet(const QString& rn)
{
    ZembrikInitResources();
    const QImage glyph(QString::fromLatin1(ResourcePictureRoot.data(), qsizetype(ResourcePictureRoot.size())) + rn);
    FBitmap = glyph.convertToFormat(QImage::Format_ARGB32);
    return !glyph.isNull();
}

void TFlatButton2::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    Draw(p);
}

void TFlatButton2::Draw(QPainter& p) const
{
    const qreal W = width(), H = height();
    const bool enabled = isEnabled();
    const TAlphaColor c = enabled ? FColor : DisabledTile;
    const bool stripe = enabled && c == FlatStripeColor;
    const bool dark = ColorIsDark(c);
    const qreal base = 1.0;
    p.setRenderHint(QPainter::Antialiasing);
    p.setRenderHint(QPainter::SmoothPixmapTransform);

    QImage glyph;
    p.setOpacity(base);
    if (stripe) {
        const qreal k = H >= W ? 2 : 5;
        const qreal thickness = H / 7 * 2 / std::sqrt(k);
        auto line = [&](TAlphaColor sc, QPointF a, QPointF b) {
            p.setPen(QPen(toQColor(Enter ? DarkenColor(sc) : sc), thickness, Qt::SolidLine, Qt::FlatCap));
            p.drawLine(a, b);
        };
        for (int i = 0; i <= 3; ++i)
            line(Stripes[(i + 4) % 7], {0, H * (2 * i + 1) / 7}, {W * (2 * i + 1) / 7, 0});
        for (int i = 0; i <= 2; ++i)
            line(Stripes[(i + 8) % 7], {W * (2 * i + 2) / 7, H}, {W, H * (2 * i + 2) / 7});
        glyph = FDown ? InvertedAlphaToWhite(FBitmap) : AlphaToWhite(FBitmap);
    } else {
        p.fillRect(QRectF(0, 0, W, H), toQColor(Enter ? HoverColor(c) : (c | 0xFF000000u)));
        if (dark)
            glyph = FDown ? InvertedAlphaToWhite(FBitmap) : AlphaToWhite(FBitmap);
        else
            glyph = FDown ? InvertedAlphaToGray(FBitmap) : AlphaToGray(FBitmap);
    }

    const qreal x0 = (W - H) / 2;
    QRectF target(x0, 0, H, H);
    const QColor downFill = toQColor(DownFillColor(c, dark));
    p.setOpacity(base * PaintOpacity);
    if (MDown) {
        target.translate(PressedOffset, PressedOffset);
        if (FDown) {
            // The strips the moved glyph uncovers, and the sides of a wide button.
            p.fillRect(QRectF(x0, 0, PressedOffset, H), downFill);
            p.fillRect(QRectF(x0 + PressedOffset, 0, H, PressedOffset), downFill);
            if (H < W) {
                p.fillRect(QRectF(0, 0, x0, H), downFill);
                p.fillRect(QRectF(x0 + H + PressedOffset, 0, W - (x0 + H + PressedOffset), H), downFill);
            }
        }
    } else if (FDown && H < W) {
        // On a square button the inverted glyph alone gives the down look.
        p.fillRect(QRectF(0, 0, x0, H), downFill);
        p.fillRect(QRectF(x0 + H, 0, W - (x0 + H), H), downFill);
    }

    if (!enabled && !FBitmap.isNull()) {
        // The glyph's shape in its own grey, neither latched nor pressed.
        glyph = QImage(FBitmap.size(), QImage::Format_ARGB32_Premultiplied);
        glyph.fill(toQColor(DisabledGlyph));
        QPainter g(&glyph);
        g.setCompositionMode(QPainter::CompositionMode_DestinationIn);
        g.drawImage(0, 0, FBitmap);
    }
    if (!glyph.isNull())
        p.drawImage(target, glyph, QRectF(glyph.rect()));

    if (hasFocus())
        drawFocusRing(p, W, H);

    if (!FText.isEmpty()) {
        const bool whiteGround = stripe || dark;
        const bool black = whiteGround ? FDown : !FDown;
        QFont font(QStringLiteral("Segoe UI"));
        font.setPixelSize(qMax(1, int(std::lround(H * CaptionFontRatio))));
        p.setFont(font);
        p.setPen(toQColor(black ? 0xFF000000u : 0xFFFFFFFFu));
        QRectF box(CaptionMarginX, CaptionMarginY, W - 2 * CaptionMarginX, H - 2 * CaptionMarginY);
        if (MDown)
            box.translate(PressedOffset, PressedOffset);
        p.drawText(box, Qt::AlignLeft | Qt::AlignBottom | Qt::TextWordWrap, FText);
    }
}

// ---- Mouse -----------------------------------------------------------------

void TFlatButton2::mousePressEvent(QMouseEvent* event)
{
    MDown = true;
    update();
    event->accept();
}

void TFlatButton2::mouseReleaseEvent(QMouseEvent* event)
{
    // Qt delivers the release to the pressed widget even outside it; a
    // release outside counts as having left the button first.
    const bool click = MDown && rect().contains(event->position().toPoint());
    MDown = false;
    event->accept();
    if (click && FOnExecute)
        FOnExecute(this);
    update();
}

void TFlatButton2::mouseMoveEvent(QMouseEvent* event)
{
    // While the mouse is grabbed Qt sends no leave event; leaving the tile
    // with the button held must still cancel the click.
    if (MDown && !rect().contains(event->position().toPoint()))
        PointerLeft();
    event->accept();
}

void TFlatButton2::enterEvent(QEnterEvent* event)
{
    // Qt reports the pointer entering disabled widgets too; a disabled
    // button must not light up as if it could be clicked.
    Enter = isEnabled();
    update();
    QWidget::enterEvent(event);
}

void TFlatButton2::leaveEvent(QEvent* event)
{
    PointerLeft();
    QWidget::leaveEvent(event);
}

void TFlatButton2::changeEvent(QEvent* event)
{
    // A button disabled under the pointer must not keep its hover or
    // pressed look, nor fire when enabled again.
    if (event->type() == QEvent::EnabledChange && !isEnabled())
        PointerLeft();
    QWidget::changeEvent(event);
}

// ---- Keyboard ---------------------------------------------------------------

bool TFlatButton2::event(QEvent* event)
{
    if (event->type() == QEvent::ShortcutOverride && !FShortcutsFirst) {
        const auto* key = static_cast<QKeyEvent*>(event);
        const int k = key->key();
        if ((k == Qt::Key_Space || k == Qt::Key_Return || k == Qt::Key_Enter) &&
            (key->modifiers() & ~Qt::KeypadModifier) == Qt::NoModifier) {
            event->accept();
            return true;
        }
    }
    return QWidget::event(event);
}

void TFlatButton2::keyPressEvent(QKeyEvent* event)
{
    switch (event->key()) {
    case Qt::Key_Space:
        // Space works as a mouse button: pressed look now, click on release.
        if (!event->isAutoRepeat()) {
            FKeyDown = true;
            MDown = true;
            update();
        }
        event->accept();
        return;
    case Qt::Key_Return:
    case Qt::Key_Enter:
        if (!event->isAutoRepeat() && FOnExecute)
            FOnExecute(this);
        event->accept();
        return;
    default:
        QWidget::keyPressEvent(event);
    }
}

void TFlatButton2::keyReleaseEvent(QKeyEvent* event)
{
    if (event->key() != Qt::Key_Space || event->isAutoRepeat()) {
        QWidget::keyReleaseEvent(event);
        return;
    }
    event->accept();
    const bool click = FKeyDown;
    FKeyDown = false;
    MDown = false;
    update();
    if (click && FOnExecute)
        FOnExecute(this);
}

void TFlatButton2::focusInEvent(QFocusEvent* event)
{
    update();
    QWidget::focusInEvent(event);
}

void TFlatButton2::focusOutEvent(QFocusEvent* event)
{
    // Focus lost with Space held: no click.
    if (FKeyDown) {
        FKeyDown = false;
        MDown = false;
    }
    update();
    QWidget::focusOutEvent(event);
}

void TFlatButton2::PointerLeft()
{
    Enter = false;
    MDown = false;
    FKeyDown = false;
    update();
}
