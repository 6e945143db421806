/*
 * Shows one code cut from a sheet image, scaled and centred below a text band, and steps through
 * the codes by mouse or keyboard. SetSheet stores the image and its usable rectangles, and input
 * changes FIndex through SetIndex, which schedules a repaint. paintEvent then asks CodeRect for
 * the target and copies that part of the sheet there.
 */
#include "ui/uScanView.h"

#include <QtGui/QKeyEvent>
#include <QtGui/QMouseEvent>
#include <QtGui/QPainter>

#include <cmath>

#include "ui/uViewFit.h"

TScanView::TScanView(QWidget* parent) : QWidget(parent)
{
    setFocusPolicy(Qt::StrongFocus);
    // Qt no longer clears the background, so paintEvent must fill the whole widget itself.
    setAttribute(Qt::WA_OpaquePaintEvent);
    setCursor(Qt::PointingHandCursor);
}

void TScanView::SetSheet(const QImage& sheet, std::vector<QRect> symbols, int module)
{
    FSheet = sheet;
    FSymbols.clear();
    // Empty rectangles and those reaching outside the sheet are dropped, so Count() can be smaller
    // than the list passed in and later codes move up.
    for (const QRect& r : symbols)
        if (!r.isEmpty() && sheet.rect().contains(r))
            FSymbols.push_back(r);
    FModule = module > 0 ? module : 1;
    FIndex = 0;
    update();
}

void TScanView::SetIndex(int index)
{
    // Without codes every index is refused, so FIndex stays 0.
    if (index < 0 || index >= Count() || index == FIndex)
        return;
    FIndex = index;
    update();
}

QString TScanView::PlaceText() const
{
    if (FSymbols.empty())
        return {};
    return QStringLiteral("%1/%2").arg(FIndex + 1).arg(Count());
}

QRect TScanView::CodeRect() const
{
    if (FSymbols.empty())
        return {};
    const QRect& src = FSymbols[std::size_t(FIndex)];
    const QSize box(width(), height() - PlaceBand);
    const double s = FitScale(src.size(), box, FModule);
    if (s <= 0)
        return {};
    const int w = int(std::lround(src.width() * s)), h = int(std::lround(src.height() * s));
    // With a 300x340 widget and a 100x100 code at scale 2, the box is 300x300 and the result is
    // 200x200 at (50, 90).
    return {(width() - w) / 2, PlaceBand + (box.height() - h) / 2, w, h};
}

void TScanView::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    // White all round: the code's quiet zone only grows.
    p.fillRect(rect(), Qt::white);
    const QRect target = CodeRect();
    // Also guards the FSymbols access below, as CodeRect is empty without codes.
    if (target.isEmpty())
        return;
    // Nearest neighbour at whole pixels per module: every module stays a
    // sharp square of one size.
    p.setRenderHint(QPainter::SmoothPixmapTransform, false);
    p.drawImage(target, FSheet, FSymbols[std::size_t(FIndex)]);
    QFont font = p.font();
    font.setPixelSize(PlaceBand * 6 / 10);
    font.setBold(true);
    p.setFont(font);
    p.setPen(Qt::black);
    p.drawText(QRect(0, 0, width(), PlaceBand), Qt::AlignCenter, PlaceText());
}

void TScanView::mousePressEvent(QMouseEvent* event)
{
    if (event->button() == Qt::LeftButton)
        Next();
    else if (event->button() == Qt::RightButton)
        Previous();
    else
        QWidget::mousePressEvent(event);
}

void TScanView::keyPressEvent(QKeyEvent* event)
{
    switch (event->key()) {
    case Qt::Key_Right:
    case Qt::Key_Down:
    case Qt::Key_PageDown:
        Next();
        break;
    case Qt::Key_Left:
    case Qt::Key_Up:
    case Qt::Key_PageUp:
        Previous();
        break;
    default:
        QWidget::keyPressEvent(event);
        return;
    }
    event->accept();
}
