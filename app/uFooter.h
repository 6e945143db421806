#pragma once
// The band under every screen: back on the left, close on the right, the
// message line between them (on every screen but the menu) and the maker's
// web page, which a click opens.

#include <QtCore/QCoreApplication>
#include <QtWidgets/QWidget>

class QLabel;
class TFlatButton2;
class TMainFrm;

class TFooter : public QWidget
{
    Q_OBJECT
public:
    TFooter(TMainFrm& frm, const QRect& geometry);

    void HintsSet();

    QLabel* LabelURL = nullptr;
    TFlatButton2* FlatBack = nullptr;
    TFlatButton2* FlatClose = nullptr;

private:
    void LabelURLClick();

    TMainFrm& FFrm;
};
