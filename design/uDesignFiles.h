#pragma once
// Designs read from the files a player hands over: pictures that hold their
// QR codes (a saved sheet, the game's screenshots, a scan or a photo; the
// four codes of a PRO design may come in several pictures, in any order) or
// one record file (*.acnl, *.bin). Every record is checked as a read one is
// (CheckDesignRecord): a record the game would refuse is refused here, for
// every front end alike, and oddities become notes.

#include <vector>

#include <QtCore/QString>
#include <QtCore/QStringList>

#include "design/uReadDesign.h"
#include "imaging/uPictureFile.h"

struct TDesignFilesOptions {
    // Every design the pictures hold (a mural's sheet holds several), as
    // ReadAllDesignPictures finds them; otherwise exactly one, and several
    // designs are a failure (SeveralDesigns).
    bool All = false;
    // The one file is a record file whatever its name ends in (a command
    // that draws a record takes no pictures).
    bool RecordOnly = false;
    // A record file is named in messages by the path as given, as a command
    // line echoes its argument; otherwise by its file name alone.
    bool PathInMessages = false;
};

struct TDesignFiles {
    // The designs read, in the order the files and their codes came: one, or
    // with All as many as the pictures hold. Empty on failure.
    std::vector<TDesignRead> Designs;
    // Why no design came out (Designs empty): DesignReadErrorText words it.
    TDesignRead Failure;
    // A picture that could not be loaded: its load, with the fault and the
    // file's name (PictureFaultText words it). Reading stops at such a
    // picture, and this fault comes before any in Failure.
    TPictureLoad Load;
    // The record file is missing, or a file that cannot be read (Failure
    // then says why in English): a window asks for another file rather than
    // calling it no design.
    bool RecordUnopened = false;

    [[nodiscard]] bool IsValid() const { return Load.Ok() && Failure.ok() && !Designs.empty(); }
};

// Reads the designs of paths: one record file (IsDesignRecordFile, or any
// name with options.RecordOnly) by ReadDesignRecordFile, else every path as a
// picture, loaded one at a time and let go once its codes are read, so that
// large scans never stand in memory together.
[[nodiscard]] TDesignFiles ReadDesignFiles(const QStringList& paths, const TDesignFilesOptions& options = {});
