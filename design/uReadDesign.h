#pragma once
// Reading designs back from QR pictures and record files: the symbols of one
// or more pictures joined into one design record, and every record checked
// before anything uses it. Nothing read is trusted: a payload that is not a
// plain design (620 bytes in one symbol) or a whole PRO set (2160 bytes in
// linked symbols) is refused, and oddities the game would show wrongly are
// reported.

#include <cstdint>
#include <functional>
#include <vector>

#include <QtCore/QString>
#include <QtCore/QStringList>

#include "design/uTobiMoriQR.h"

class QImage;
struct TQRFindResult;

// Why a read gave no design. Texts come in English for the command line and
// in Japanese for the window (DesignReadErrorText).
enum class TDesignReadFailure {
    None,
    NoSymbol,      // no QR code in the picture
    Turned,        // finder patterns, but no symbol made out of them
    Unreadable,    // a symbol the decoder could not read (parts: which of a set, when known)
    NotDesign,     // a readable code whose data is no design record
    PartsMissing,  // a linked set with parts missing
    PartsRepeated, // a part given twice
    PartsMismatch, // parts of different sets, or data that fail the set's parity
    SeveralDesigns,
    BadRecord,     // a record file of the wrong size or a PRO kind the game lacks
    SheetMismatch, // a sheet just made does not read back to its record
    TooBusy,       // so many code-like patterns that the search stopped before it found a code
};

// The data of one readable symbol and where it came from.
struct TDesignPart {
    QString source;  // picture file name, for messages
    int seqIndex = -1;  // structured append: position, count, parity; -1, 0, -1 alone
    int seqCount = 0;
    int seqParity = -1;
    bool bytesOnly = false;  // false: the symbol holds text, not bytes
    std::vector<std::uint8_t> bytes;
};

struct TDesignRead {
    TDesignReadFailure failure = TDesignReadFailure::None;
    QString detail;    // what failed, in English: reasons, part numbers, sizes
    QList<int> parts;  // part numbers (1-based) that are missing or repeated
    int partCount = 0; // size of the set those numbers belong to
    TMori record{};
    int size = 0;        // 620 or 2160 when read
    QStringList notes;   // oddities that do not stop the design (English)
    int designsBeside = 0; // designs read whole beside a set that failed (ReadAllDesignPictures)

    [[nodiscard]] bool ok() const { return failure == TDesignReadFailure::None; }
    [[nodiscard]] bool pro() const { return size == MoriSize; }
    // 0 plain, 1..6 PRO kind + 1 (the window's design kinds).
    [[nodiscard]] int dsnType() const { return pro() ? record[MoriKindOffset] + 1 : 0; }
};

// Collects what the finder read in one picture: readable parts into parts;
// the first failure of the picture (nothing found, corner marks without a
// code, an unreadable code) into failure when no part could be taken from
// it, or an unreadable code beside parts taken (partCount: how many).
void CollectDesignParts(const TQRFindResult& found, const QString& source, std::vector<TDesignPart>& parts,
                        TDesignRead& failure);

// Joins parts into one design: a single 620-byte symbol, or all parts of one
// linked set in their header's order whatever order they came in.
[[nodiscard]] TDesignRead AssembleDesign(const std::vector<TDesignPart>& parts);

// Reads the design of one or more pictures (file name, picture).
[[nodiscard]] TDesignRead ReadDesignPictures(const std::vector<std::pair<QString, QImage>>& pictures);
// The same for count pictures that next(i, name, picture) gives one at a
// time; each is let go once its symbols are read, so only the symbols found
// are held. next returns false to stop (the caller then knows why); what was
// read so far is assembled.
[[nodiscard]] TDesignRead ReadDesignPictures(int count,
                                             const std::function<bool(int, QString&, QImage&)>& next);

// Every design that pictures hold, for a sheet that carries several (a
// mural's): each distinct plain code and each whole linked set once, in the
// order the pictures and their codes come (top to bottom, then left to
// right). With no design, failure says why as ReadDesignPictures would; when
// linked codes make no whole set, failure names that set's fault (the parts
// missing, repeated or foreign) and how many designs were read beside it
// (designsBeside); designs is then empty.
struct TDesignsRead {
    std::vector<TDesignRead> designs;
    TDesignRead failure;
    [[nodiscard]] bool ok() const { return failure.ok() && !designs.empty(); }
};
[[nodiscard]] TDesignsRead ReadAllDesignPictures(const std::vector<std::pair<QString, QImage>>& pictures);
// The same for count pictures that next gives one at a time, as
// ReadDesignPictures takes them.
[[nodiscard]] TDesignsRead ReadAllDesignPictures(int count, const std::function<bool(int, QString&, QImage&)>& next);

// Where each of several designs lies when they are shown together: the
// mural's grid when every design is a plain one whose title ends in a place
// of its own ("2-3": row 2, column 3) and the places fill the grid; else in
// their order, row by row, as near a square as they go.
struct TDesignGrid {
    int columns = 0;
    int rows = 0;
    std::vector<std::pair<int, int>> cells;  // (row, column) from 0, one per design
    bool fromTitles = false;
};
[[nodiscard]] TDesignGrid DesignGridOf(const std::vector<TDesignRead>& designs);

// Whether path names a record file: *.acnl as the pattern editors export
// them, *.bin as this program writes them (either case). Such a file holds the
// record's bytes and nothing else.
[[nodiscard]] bool IsDesignRecordFile(const QString& path);

// A record file's bytes: 620 (plain) or 2160 (PRO), checked like a read one.
[[nodiscard]] TDesignRead ReadDesignRecord(const QByteArray& bytes, const QString& source);

// Reads the record file at path (source names it in messages): a regular
// file of 620 or 2160 bytes, checked as ReadDesignRecord does. A FIFO, a
// device or a folder is refused (failure BadRecord) without waiting on it or
// reading without end; a file of another size is refused with its real size.
[[nodiscard]] TDesignRead ReadDesignRecordFile(const QString& path, const QString& source);

// Checks a record of size bytes: a PRO kind byte outside 0..5 refuses it
// (failure BadRecord); pixels of position 15 and palette codes that are not
// among the game's 159 colours become notes.
void CheckDesignRecord(TDesignRead& read);

// True for a game colour code of the 159-colour palette: codes g * 16 + 0..8
// for g = 0..15 and the greys k * 16 + 15 for k = 0..14.
[[nodiscard]] bool MoriColorCodeValid(int code);

// The message of a failed read: English (the command line) or Japanese.
[[nodiscard]] QString DesignReadErrorText(const TDesignRead& read, bool japanese);

// The kind as the window names it ("マイデザイン", "PRO シャツ 半袖", ...).
[[nodiscard]] QString DesignKindName(int dsnType);

// Reads a QR sheet just made back with the program's own reader (finding the
// symbols on it as on any picture) and compares it with the record of size
// bytes it was made from: every symbol must read, agree with its own
// error-correction codewords, and the design must come out byte for byte.
// failure is SheetMismatch with the difference in detail when not.
[[nodiscard]] TDesignRead CheckSheetReadsBack(const QImage& sheet, const TMori& mori, int size);

// The check every saved sheet passes: runs the sheet seam (below), then
// CheckSheetReadsBack. Empty when the sheet is good, else the message in
// English or Japanese; the caller then saves nothing.
[[nodiscard]] QString SheetCheckError(QImage& sheet, const TMori& mori, int size, bool japanese);

// Test seam: when set, changes every sheet handed to SheetCheckError just
// before it is checked, as a fault in drawing would. Null by default.
void SetSheetSeam(void (*seam)(QImage& sheet));

// A plain design's record from any clean picture of one QR code of 620
// bytes: the sewing machine's 400 x 240 screenshot by its QR area as ever,
// otherwise the one symbol the picture holds. mori is written only on
// success. *corrected, when given, counts the codewords error correction
// repaired; *why, when given, says in English why a picture gave nothing.
[[nodiscard]] bool MoriFromAnyPicture(const QImage& picture, TMori& mori, int* corrected = nullptr,
                                      QString* why = nullptr);
