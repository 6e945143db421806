#pragma once
// The window's message line: on the menu under the entries, wrapped and
// growing upwards rather than under the footer; on the other screens one line
// in the footer band between the back and close buttons. A message belongs to
// the screen it was given on; a click hides it.

#include <QtCore/QPoint>
#include <QtCore/QString>

#include "ui/uFlatButton2.h"

class QWidget;
class TLabel;

class TMessageLine
{
public:
    // Made in footer; shown on menu while the menu is the screen.
    TMessageLine(QWidget* menu, QWidget* footer);

    [[nodiscard]] TLabel* Label() const { return FLabel; }
    // Shows s in colour c; an empty s hides the line.
    void Set(const QString& s, TAlphaColor c);
    // Puts the line where screen mode shows it; the menu's place moved by
    // menuOffset. A message given on another screen is hidden.
    void Place(int mode, QPoint menuOffset);
    // The menu moved its entries (by menuOffset): the line goes with them.
    void FollowMenu(QPoint menuOffset);
    [[nodiscard]] bool Shown() const;
    [[nodiscard]] QString Text() const;
    [[nodiscard]] bool IsError() const;

private:
    TLabel* FLabel;
    QWidget* FMenu;
    QWidget* FFooter;
    int FMode = -1;  // screen the line was placed for
    QPoint FMenuOffset;
};
