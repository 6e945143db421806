#pragma once
// QR code sheets that are proven before anyone sees them: every sheet the
// program hands out (to be shown, saved or written) is made here, read back
// with the program's own reader and compared with the record it carries,
// byte for byte. The window and the command-line tool both take their sheets
// from these functions and only word the outcome in their own language.

#include <vector>

#include <QtCore/QRect>
#include <QtCore/QString>
#include <QtGui/QImage>

#include "design/uReadDesign.h"
#include "design/uMural.h"

// Why no sheet came out.
enum class TSheetFault {
    None,
    DoesNotFit,     // a record does not fit into its QR symbols (or no picture could be drawn)
    ReadsBackWrong, // a sheet (a mural: one tile's code) does not read back to its record
};

// A checked sheet: one page for a design (plain or PRO), one or more pages
// for a mural; or the fault that stopped it, with nothing to show.
struct TCheckedSheet {
    TSheetFault Fault = TSheetFault::None;
    // With ReadsBackWrong: what the read-back found (failure SheetMismatch);
    // DesignReadErrorText words it in English or Japanese.
    TDesignRead Check;
    // With a mural's ReadsBackWrong: the place of the tile whose code failed
    // ("2-3"); empty otherwise.
    QString Tile;
    // The pages, top to bottom.
    std::vector<QImage> Pages;
    // For each page, the rectangles of its QR symbols (quiet zone included)
    // in reading order: what a scan view steps through.
    std::vector<std::vector<QRect>> Symbols;

    [[nodiscard]] bool IsValid() const { return Fault == TSheetFault::None && !Pages.empty(); }
    // The text a front end shows after its own words for ReadsBackWrong: the
    // read-back's message (SheetCheckError's), for a mural led by the tile's
    // place ("2-3: ..."). Empty for the other faults, which carry no detail.
    [[nodiscard]] QString FaultDetail(bool japanese) const;
    // All pages one above the other (as wide as the widest), with every
    // symbol's rectangle moved to where it lies on that picture. A null
    // picture when there is no page or the picture cannot be allocated.
    [[nodiscard]] QImage Stacked(std::vector<QRect>* symbols = nullptr) const;
};

// The framed sheet of a design record of kind (0 plain, 1..6 PRO): one
// symbol or four linked ones, title and footer as MakeDesignSheet draws them,
// read back and compared with the record's first 620 (plain) or 2160 (PRO)
// bytes. The record is drawn as it is: a design just made carries the
// registered identity, a design read back its own.
[[nodiscard]] TCheckedSheet MakeCheckedSheet(const TMori& record, int kind, const QString& title,
                                             const QString& footer);

// A mural's pages (MakeMuralSheets): each tile's captioned code is read back
// before it goes on a page, and the first that fails stops the sheet (Tile
// names it).
[[nodiscard]] TCheckedSheet MakeCheckedMuralSheets(const TMural& mural, const QString& title,
                                                   const QString& footer, int pageHeight = MuralPageHeight);

// The bare QR codes of a record read from a file or a picture (620 bytes: one
// symbol; 2160: four linked ones side by side), unframed, as the game shows
// them; read back like any sheet. read must be a successful read.
[[nodiscard]] TCheckedSheet MakeCheckedCodes(const TDesignRead& read);
