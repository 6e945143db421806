#pragma once
// The template screen: the kind buttons of the design screen beside the
// template sheet of the PRO kind chosen, which is saved as a picture.

#include <QtCore/QCoreApplication>
#include <QtWidgets/QWidget>

class QLabel;
class TFlatButton2;
class TImageViewer;
class TMainFrm;

class TTemplateScreen : public QWidget
{
    Q_OBJECT
public:
    TTemplateScreen(TMainFrm& frm, const QRect& geometry);
    ~TTemplateScreen() override;

    void HintsSet();
    // The template of the kind chosen, in view.
    void ImageViewer3Set();
    void ImageViewer3Update();
    // Asks where the template goes and writes it.
    void Save();

    QWidget* RectTempType = nullptr;
    QLabel* LabelTempType = nullptr;
    TImageViewer* ImageViewer3 = nullptr;
    TFlatButton2* FlatTemp = nullptr;

private:
    TMainFrm& FFrm;
};
