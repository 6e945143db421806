#pragma once
// The result screen: a sheet of QR codes made and checked, shown whole or one
// code at a time (scan mode, for the game's camera), and saved (a mural's
// pages each as a file of their own).

#include <QtCore/QCoreApplication>
#include <QtCore/QStringList>
#include <QtWidgets/QWidget>

#include <vector>

#include "app/uDesignModel.h"

class QLabel;
class TFlatButton2;
class TImageViewer;
class TMainFrm;
class TScanView;

class TResultScreen : public QWidget
{
    Q_OBJECT
public:
    TResultScreen(TMainFrm& frm, const QRect& geometry);
    ~TResultScreen() override;

    void HintsSet();
    // Shows sheet, made of the design titled title from the files sources
    // (never overwritten by its save); back is the screen the back button
    // returns to.
    void ShowSheet(const TCheckedSheet& sheet, const QString& title, const QStringList& sources, int back);
    // Saves the sheet shown (asking where); true when it was written.
    bool Save();
    // One code at a time (on) or the whole sheet (off).
    void ScanSet(bool on);
    void ImageViewer2Update();
    [[nodiscard]] int Back() const { return FBack; }

    QWidget* Layout2T = nullptr;
    QLabel* Label3 = nullptr;
    TImageViewer* ImageViewer2 = nullptr;
    TScanView* ScanView = nullptr;  // in ImageViewer2's place in scan mode
    TFlatButton2* FlatSave = nullptr;
    TFlatButton2* FlatScan = nullptr;

private:
    TMainFrm& FFrm;
    int FBack = 1;               // the screen the back button goes to
    QString FTitle;              // design name of the sheet
    QStringList FSources;        // the files the sheet's design was made or read from
    std::vector<QImage> FPages;  // the sheet's pages, shown one above the other
};
