/*
 * Builds the window's labels, buttons and areas, and the filters and paths for its file dialogs.
 * Controls made from a TText carry the untranslated source as a widget property set by Texted,
 * which TextsRetranslate reads back to show the text in the language now installed. A TLabel with
 * MinHeight set breaks its text in Lines, and both its height and its painting come from that
 * result, so they agree.
 */
#include "app/uWindowKit.h"

#include <QtCore/QDir>
#include <QtCore/QFileInfo>
#include <QtGui/QMouseEvent>
#include <QtGui/QPainter>
#include <QtWidgets/QAbstractButton>
#include <QtWidgets/QApplication>
#include <QtWidgets/QPushButton>

#include <initializer_list>

#include "ui/uAnchors.h"
#include "ui/uPhraseWrap.h"

namespace {

const char* const SourceTextProperty = "zembrikSourceText";
const char* const FitTextProperty = "zembrikFitText";

// A file pattern that matches whatever the case of its letters: the desktop's
// file dialogs here compare case, while the 3DS and Windows write names
// either way ("HNI_0100.JPG").
QString anyCase(const QString& pattern)
{
    QString out;
    for (const QChar c : pattern) {
        // Only letters with two cases are bracketed: "*.jpg" becomes "*.[Jj][Pp][Gg]", while
        // digits, dots and stars stay.
        if (c.isLetter() && c.toLower() != c.toUpper())
            out += QLatin1Char('[') + c.toUpper() + c.toLower() + QLatin1Char(']');
        else
            out += c;
    }
    return out;
}

QString anyCasePatterns(std::initializer_list<const char*> patterns)
{
    QStringList out;
    for (const char* p : patterns)
        out << anyCase(QString::fromLatin1(p));
    return out.join(QLatin1Char(' '));
}

const QString& picturePatterns()
{
    static const QString patterns = anyCasePatterns({"*.jpg", "*.jpeg", "*.png", "*.bmp"});
    return patterns;
}

}  // namespace

QWidget* Texted(QWidget* w, TText text, bool fit)
{
    // The source is kept rather than the translation, because later translations are looked up by
    // it.
    w->setProperty(SourceTextProperty, QByteArray(text.source));
    w->setProperty(FitTextProperty, fit);
    return w;
}

void TextsRetranslate(QWidget* root)
{
    // Goes through all levels below root but not root itself. Widgets never marked give an empty
    // source and are passed over.
    for (QWidget* w : root->findChildren<QWidget*>()) {
        const QByteArray source = w->property(SourceTextProperty).toByteArray();
        if (source.isEmpty())
            continue;
        const QString text = T(TText{source.constData()});
        if (auto* l = qobject_cast<QLabel*>(w)) {
            l->setText(text);
            // Only the width follows the new text; the height stays as it was.
            if (w->property(FitTextProperty).toBool())
                l->resize(l->sizeHint().width(), l->height());
        } else if (auto* b = qobject_cast<QAbstractButton*>(w)) {
            b->setText(text);
        }
    }
}

QColor ToQColor(TAlphaColor c)
{
    // fromRgba keeps the alpha byte, which QColor's constructor from a QRgb would ignore.
    return QColor::fromRgba(c);
}

QFont UiFont(int pixelSize)
{
    QFont f;
    // Segoe UI and Meiryo where they exist; IPA's gothic keeps the Japanese
    // texts readable elsewhere.
    f.setFamilies({QStringLiteral("Segoe UI"), QStringLiteral("Meiryo"), QStringLiteral("IPAPGothic"),
                   QStringLiteral("IPAGothic"), QStringLiteral("Noto Sans CJK JP")});
    f.setPixelSize(pixelSize);
    return f;
}

void TLabel::FitHeight()
{
    if (MinHeight > 0)
        resize(width(), qMax(MinHeight, heightForWidth(width())));
}

QStringList TLabel::Lines(int w) const
{
    const QFontMetrics fm(font());
    return WrapPhrases(text(), w, [&fm](const QString& s) { return fm.horizontalAdvance(s); });
}

int TLabel::heightForWidth(int w) const
{
    if (MinHeight <= 0)
        return QLabel::heightForWidth(w);
    return int(Lines(w).size()) * QFontMetrics(font()).lineSpacing();
}

void TLabel::mouseReleaseEvent(QMouseEvent* event)
{
    QLabel::mouseReleaseEvent(event);
    // A release outside the label is no click, so dragging away calls it off.
    if (OnClick && event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()))
        OnClick();
}

void TLabel::resizeEvent(QResizeEvent* event)
{
    QLabel::resizeEvent(event);
    // FitHeight resizes the label and so can come back here; the width is unchanged and the height
    // then matches, which ends it.
    if (MinHeight > 0 && height() != qMax(MinHeight, heightForWidth(width())))
        FitHeight();
}

void TLabel::paintEvent(QPaintEvent* event)
{
    // Elide goes before wrapping: a label with both set is shortened, not wrapped.
    if (!Elide && MinHeight <= 0) {
        QLabel::paintEvent(event);
        return;
    }
    QPainter p(this);
    // Painting by hand must pick the colour itself: the disabled group greys the text, and
    // foregroundRole leads to the colour SetTextColor sets.
    p.setPen(palette().color(isEnabled() ? QPalette::Active : QPalette::Disabled, foregroundRole()));
    p.setFont(font());
    const QFontMetrics fm(font());
    if (Elide) {
        // Cutting the middle keeps both ends in view, such as the drive and file name of a path.
        p.drawText(rect(), int(alignment()), fm.elidedText(text(), Qt::ElideMiddle, width()));
        return;
    }
    const QStringList lines = Lines(width());
    // A single line is centred in a box taller than it, as QLabel would.
    int y = lines.size() == 1 && (alignment() & Qt::AlignVCenter) ? (height() - fm.lineSpacing()) / 2 : 0;
    for (const QString& line : lines) {
        p.drawText(QRect(0, y, width(), fm.lineSpacing()), int(alignment() & Qt::AlignHorizontal_Mask) | Qt::AlignVCenter,
                   line);
        y += fm.lineSpacing();
    }
}

TLabel* MakeLabel(QWidget* parent, const QString& text, int px, QPoint pos, QSize size)
{
    auto* l = new TLabel(text, parent);
    l->setFont(UiFont(px));
    l->move(pos);
    l->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    // The default QSize is invalid (-1 by -1) and selects the text's own size. adjustSize measures
    // with the label's font, so setFont must come first.
    if (size.isValid())
        l->resize(size);
    else
        l->adjustSize();
    return l;
}

TLabel* MakeLabel(QWidget* parent, TText text, int px, QPoint pos, QSize size)
{
    TLabel* l = MakeLabel(parent, T(text), px, pos, size);
    // A label sized by its text is marked to be sized again on a change of language; a given size
    // is kept.
    Texted(l, text, !size.isValid());
    return l;
}

QPushButton* MakeButton(QWidget* parent, TText text)
{
    auto* b = new QPushButton(T(text), parent);
    Texted(b, text);
    return b;
}

void SetTextColor(QWidget* w, TAlphaColor c)
{
    QPalette pal = w->palette();
    pal.setColor(QPalette::WindowText, ToQColor(c));
    w->setPalette(pal);
}

void MakeClickable(TLabel* l, std::function<void()> onClick)
{
    l->setCursor(Qt::PointingHandCursor);
    l->OnClick = std::move(onClick);
}

QWidget* MakeArea(QWidget* parent, QRect geometry, TAlphaColor fill)
{
    auto* w = new QWidget(parent);
    w->setGeometry(geometry);
    // Zero means no fill. A child widget paints its palette's Window colour only with
    // autoFillBackground on, so both are set.
    if (fill != 0) {
        QPalette pal = w->palette();
        pal.setColor(QPalette::Window, ToQColor(fill));
        w->setPalette(pal);
        w->setAutoFillBackground(true);
    }
    return w;
}

TFlatButton2* MakeFlatButton(QWidget* parent, const TFlatButtonDef& def, std::function<void(TFlatButton2*)> onExecute)
{
    auto* b = new TFlatButton2(parent, TFlatButtonType::mtSmallSingle);
    b->move(def.pos);
    b->SetColor(def.color);
    const QString picture = QString::fromLatin1(def.picture);
    if (!b->BitmapResSet(picture))
        qWarning("No built-in picture %s for a button", def.picture);
    b->SetTag(def.tag);
    if (def.anchors)
        SetAnchors(b, def.anchors);
    b->SetOnExecute(std::move(onExecute));
    b->setObjectName(picture);
    return b;
}

TBusyCursor::TBusyCursor()
{
    // Qt stacks override cursors, so these objects can nest: each pushes one here and pops one in
    // its destructor.
    QApplication::setOverrideCursor(Qt::WaitCursor);
}

TBusyCursor::~TBusyCursor()
{
    QApplication::restoreOverrideCursor();
}

QString PngPath(const QString& path)
{
    const QFileInfo fi(path);
    QString name = fi.fileName();
    // Searching the file name alone keeps dots in folder names out of it. "a.b.jpg" becomes
    // "a.b.png", and "sheet" becomes "sheet.png".
    const qsizetype dot = name.lastIndexOf(QLatin1Char('.'));
    if (dot >= 0)
        name.truncate(dot);
    return QDir(fi.path()).filePath(name + QStringLiteral(".png"));
}

QString PictureFilter()
{
    return QCoreApplication::translate("TMainFrm", "マイデザイン画像ファイル (%1)").arg(picturePatterns());
}

QString ScreenshotFilter()
{
    // Qt's file dialogs take ";;" as the mark between one filter and the next.
    return QCoreApplication::translate("TMainFrm", "3DS画像ファイル (%1)").arg(anyCasePatterns({"HNI_*.jpg"})) +
           QStringLiteral(";;") + QCoreApplication::translate("TMainFrm", "すべての画像 (%1)").arg(picturePatterns());
}
