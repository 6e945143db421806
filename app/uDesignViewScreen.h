#pragma once
// The screen of a design read back from QR pictures or a record file: its
// picture, title, author, village and kind, and what the player can do with
// it: save it as a picture (real size or ten times enlarged), save its record
// file, or make its QR sheet again. Several designs read at once (a mural's
// sheet) show together, as the mural they make, and each record is saved.
// The design keeps the identity it was read with; nothing here touches the
// registered one.

#include <QtWidgets/QWidget>

#include <functional>
#include <vector>

#include "design/uReadDesign.h"
#include "imaging/uOutputFile.h"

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
    // Several designs, shown where DesignGridOf puts them.
    void SetDesigns(const std::vector<TDesignRead>& designs, const QString& name);
    // The first design shown (the only one, mostly).
    [[nodiscard]] const TDesignRead& Design() const { return FDesigns.front(); }
    [[nodiscard]] const std::vector<TDesignRead>& Designs() const { return FDesigns; }
    [[nodiscard]] const TDesignGrid& Grid() const { return FGrid; }
    // The designs as shown, scale pixels a design pixel.
    [[nodiscard]] QImage Picture(int scale) const;

    // The picture at scale pixels a design pixel (1 or 10), as PNG.
    void SavePicture(int scale);
    // The record's 620 or 2160 bytes; of several designs, every record, each
    // beside the name chosen ("name-2-3.acnl" for a mural's tile in row 2,
    // column 3, else "name-1.acnl", "name-2.acnl", ...).
    void SaveRecord();
    // Where the save dialogs open; the window's folder of saves.
    std::function<QString()> SaveFolder;
    // Asked for the QR sheet: the window makes it and shows the result.
    std::function<void()> OnMakeSheet;
    // Writes the files the player chose (one, or every record of several
    // designs) and stops at the first that fails; the window's writer, which
    // tells the player how it went and refuses the files read.
    std::function<void(const std::vector<TOutputBytes>& files)> OnWrite;
    // Asked to edit the design (one design only).
    std::function<void()> OnEdit;
    // Whether path is a file the designs were read from; such a name is not
    // offered for a save.
    std::function<bool(const QString& path)> IsSource;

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
    TFlatButton2* FlatEdit = nullptr;      // over the picture's bottom left corner

private:
    // Asks for a path; empty when cancelled.
    QString AskPath(const QString& title, const QString& filter, const QString& suffix, const QString& name);
    void FitView();

    struct TCaption {
        TFlatButton2* button;
        QLabel* label;
        const char* source;
    };
    std::vector<TCaption> FCaptions;  // each save button's caption, its hint too
    bool FShown = false;              // a design was set

    TDialogs& FDialogs;
    std::vector<TDesignRead> FDesigns{TDesignRead{}};
    TDesignGrid FGrid;
    QString FName;
};
