/*
 * Keeps one label and moves it between two parents, the menu and the footer, with a font,
 * alignment and size for each. Place picks the parent, Set fills the label, and FollowMenu runs
 * both again after the entries have moved. Text, colour and visibility are kept in the label alone
 * and read back from it.
 */
#include "app/uMessageLine.h"

#include "app/uWindowKit.h"
#include "ui/uAnchors.h"

namespace {

using namespace Look;

constexpr QRect MessageMenuPlace(32, 378, 577, 42);  // below the last menu entry
constexpr int MessageMenuFont = 24, MessageFooterFont = 15;
constexpr int MessageFooterH = 30, MessageFooterGap = 8;

}  // namespace

TMessageLine::TMessageLine(QWidget* menu, QWidget* footer) : FMenu(menu), FFooter(footer)
{
    FLabel = MakeLabel(footer, QString(), MessageFooterFont, {ButtonSize + MessageFooterGap, 0},
                       {FormW - 2 * (ButtonSize + MessageFooterGap), MessageFooterH});
    QPalette messagePal = FLabel->palette();
    messagePal.setColor(QPalette::Window, ToQColor(HeaderColor));
    FLabel->setPalette(messagePal);
    SetAnchors(FLabel, TopEdges);
    FLabel->setParent(menu);
    FLabel->setGeometry(MessageMenuPlace);
    // On the menu it moves with the entries (FollowMenu).
    SetAnchors(FLabel, Qt::Edges());
    MakeClickable(FLabel, [this] { Set(QString(), Red); });
}

bool TMessageLine::Shown() const
{
    // Asks for the label's own hidden flag: isVisible() would also be false whenever the screen
    // around it is hidden.
    return !FLabel->isHidden();
}

QString TMessageLine::Text() const
{
    return FLabel->text();
}

bool TMessageLine::IsError() const
{
    return FLabel->palette().color(QPalette::WindowText) == ToQColor(Red);
}

void TMessageLine::Set(const QString& s, TAlphaColor c)
{
    FLabel->setVisible(!s.isEmpty());
    // Text and colour stay behind in a hidden line, so IsError() can still be true after this.
    if (s.isEmpty())
        return;
    FLabel->setText(s);
    SetTextColor(FLabel, c);
    FLabel->FitHeight();
    // On the menu a message of two lines grows upwards rather than under
    // the footer.
    if (FLabel->parentWidget() == FMenu) {
        // Counted from the fixed place, not from where the label is, so messages in a row do not
        // creep upwards. With no offset, a label 84 high on a menu 450 high gives 378 + 84 - 450 =
        // 12 too many, and its top goes to 366.
        const int y = MessageMenuPlace.y() + FMenuOffset.y();
        const int over = y + FLabel->height() - FMenu->height();
        FLabel->move(FLabel->x(), over > 0 ? y - over : y);
    }
}

void TMessageLine::Place(int mode, QPoint menuOffset)
{
    const bool menu = mode == 0;
    QWidget* parent = menu ? FMenu : FFooter;
    FMenuOffset = menuOffset;
    if (FLabel->parentWidget() == parent && FMode == mode)
        return;
    // A message belongs to the screen it was given on.
    if (FMode != mode)
        FLabel->hide();
    FMode = mode;
    if (FLabel->parentWidget() != parent) {
        // Read before setParent, which hides the widget.
        const bool shown = Shown();
        FLabel->setParent(parent);
        FLabel->setVisible(shown);
    }
    FLabel->setFont(UiFont(menu ? MessageMenuFont : MessageFooterFont));
    FLabel->setAutoFillBackground(!menu);
    FLabel->Elide = !menu;
    FLabel->MinHeight = menu ? MessageMenuPlace.height() : 0;
    if (menu) {
        FLabel->setAlignment(Qt::AlignLeft | Qt::AlignTop);
        FLabel->setGeometry(MessageMenuPlace.translated(menuOffset));
        FLabel->FitHeight();
    } else {
        FLabel->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
        const int x = ButtonSize + MessageFooterGap;
        FLabel->setGeometry(x, 0, parent->width() - 2 * x, MessageFooterH);
    }
    FLabel->raise();
}

void TMessageLine::FollowMenu(QPoint menuOffset)
{
    if (FLabel->parentWidget() != FMenu)
        return;
    const bool shown = Shown();
    // No screen has this number, so Place cannot return early; it also hides the label, hence the
    // state saved above.
    FMode = -1;
    Place(0, menuOffset);
    FLabel->setVisible(shown);
    if (shown)
        Set(FLabel->text(), FLabel->palette().color(QPalette::WindowText).rgba());
}
