#pragma once
// The screen of a design read back from QR pictures or a record file: its
// picture, title, author, village and kind, and what the player can do with
// it: save it as a picture (real size or ten times enlarged), save its record
// file, or make its QR sheet again. The design keeps the identity it was read
// with; nothing here touches the registered one.

#include <QtWidgets/QWidget>

#include <functional>
#include <vector>

#include "design/ReadDesign.h"

class QLabel;
class TDialogs;
class TFlatButton2;
class TImageViewer;

class TDesignViewScreen : public QWidget
{
    Q_OBJECT
public:
    // dialogs: the window's seam for file dialogs and messages; outlives this.
    TDesignViewScreen(TDialogs& dialogs, QWidget* parent, const QRect& geometry);

    // Shows a design that was read; name (a file name without folder and
    // extension) is offered for the files saved.
    void SetDesign(const TDesignRead& design, const QString& name);
    // The screen's texts anew, in the language now installed.
    void TextsSet();
    [[nodiscard]] const TDesignRead& Design() const { return FDesign; }

    // The picture at scale pixels a design pixel (1 or 10), as PNG.
    void SavePicture(int scale);
    // The record's 620 or 2160 bytes.
    void SaveRecord();
    // Asked for the QR sheet: the window makes it and shows the result.
    std::function<void()> OnMakeSheet;
    // Writes a file the player chose; the window's writer, which tells the
    // player how it went.
    std::function<void(const QString& path, const QByteArray& bytes)> OnWrite;

    TImageViewer* Viewer = nullptr;
    QLabel* LabelTitle = nullptr;
    QLabel* LabelAuthor = nullptr;
    QLabel* LabelVillage = nullptr;
    QLabel* LabelKind = nullptr;
    QLabel* LabelNote = nullptr;
    TFlatButton2* FlatPicture = nullptr;   // real size
    TFlatButton2* FlatPicture10 = nullptr; // ten times enlarged
    TFlatButton2* FlatRecord = nullptr;
    TFlatButton2* FlatQR = nullptr;

private:
    // Asks for a path and hands bytes to OnWrite.
    void Save(const QString& title, const QString& filter, const QString& suffix, const QString& name,
              const QByteArray& bytes);

    struct TCaption {
        TFlatButton2* button;
        QLabel* label;
        const char* source;
    };
    std::vector<TCaption> FCaptions;  // each save button's caption, its hint too
    bool FShown = false;              // a design was set

    TDialogs& FDialogs;
    TDesignRead FDesign;
    QString FName;
    QString FFolder;  // where the last save went
};
