#pragma once
// Designs read back into the window: QR pictures (one or several, a mural's
// sheet) and record files, chosen in the open dialog or dropped on the
// window, shown on the read-back screen and made into a sheet again. Also
// where a file dropped on the window goes.

#include <QtCore/QCoreApplication>
#include <QtCore/QStringList>

#include <vector>

#include "design/uReadDesign.h"
#include "imaging/uOutputFile.h"

class QMimeData;
class TMainFrm;
class TDesignViewScreen;

class TDesignReading
{
    Q_DECLARE_TR_FUNCTIONS(TDesignReading)
public:
    TDesignReading(TMainFrm& frm, TDesignViewScreen& screen);

    // Asks for the files and reads them (the read button).
    void Ask(const QString& startFolder);
    // Reads the design of QR pictures (one or several) or of one record
    // file and shows it; a failure is said and changes nothing.
    void Open(const QStringList& paths);
    // The QR sheet of the design shown, with the design's own identity, on
    // the result screen.
    void MakeSheet();
    // The file a drag carries when it is one local file; empty otherwise.
    [[nodiscard]] static QString DroppedFile(const QMimeData* mime);
    // The design read, in the editor; it keeps its own identity.
    void Edit();
    // Writes the files the player chose on the read-back screen (one, or
    // every record of several designs), never over the files read, and says
    // how it went.
    void Write(const std::vector<TOutputBytes>& files);
    // The files of the design shown; a save never goes over them.
    [[nodiscard]] const QStringList& Paths() const { return FPaths; }

    // Where a file dropped on the window would go.
    enum class TDrop { None, Register, Open, Read };
    // Decides for a file dragged over the window; a picture of a design's
    // codes is read now and kept for the drop.
    [[nodiscard]] TDrop DropTarget(const QString& path);
    // Forgets what a drag read; the next looks at the file anew.
    void DragStart() { FDropPath.clear(); }
    // Runs the drop of path to target (DropTarget's answer for it).
    void Drop(const QString& path, TDrop target);

private:
    void ShowDesigns(const std::vector<TDesignRead>& designs, const QString& firstPath);

    TMainFrm& FFrm;
    TDesignViewScreen& FScreen;
    QStringList FPaths;      // the files of the design shown
    QString FDropPath;       // the dragged file last looked at, and the
    TDesignsRead FDropRead;  // designs read from it; only read with FDropPath set
};
