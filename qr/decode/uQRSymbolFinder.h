#pragma once
// Finding every QR symbol of a picture: a sheet of one or more codes at any
// module size of a pixel or more, a screenshot, a scan, an enlargement, a
// photo, with a light or busy background around each symbol.
//
// Two steps. First the upright symbols drawn on the pixel grid: the picture
// is made black and white with the decoder's threshold; finder patterns are
// located by their 1:1:3:1:1 runs across and then down; three patterns whose
// centres form an upright right angle with equal legs (upper-left,
// upper-right, lower-left) make one symbol; its area is copied onto a white
// ground at a whole number of pixels a module and read with the decoder's
// own steps (TQRDeCode). This reads saved sheets and screenshots exactly and
// fast. When it leaves anything (no symbol, an unreadable one, a finder
// pattern no symbol took), the detector (uQRDetector.h) looks at the rest as
// a camera reader would: turned, enlarged smoothly, in perspective, lit
// unevenly or mirrored. Structured-append headers are taken apart here,
// because a set's parts must be joined before anything reads them.

#include <cstdint>
#include <vector>

#include <QtCore/QRectF>
#include <QtCore/QString>

class QImage;
class TQRDeCode;

// One finder pattern: its centre in picture pixels (x the column, y the row,
// both continuous: pixel (i, j) spans [i, i+1) x [j, j+1)) and its module
// size measured from its width and height.
struct TFinderPattern {
    double x = 0, y = 0;
    double module = 0;
    int hits = 0;  // rows in which it was confirmed
};

// One symbol found in the picture and what it holds.
struct TQRSymbolRead {
    QRectF area;            // the symbol without its quiet zone, picture pixels
    int version = 0;        // 1..40
    double moduleSize = 0;  // pixels a module
    QString error;          // empty when the symbol was read
    int corrected = 0;      // codewords error correction repaired

    // ISO/IEC 18004, Structured append: position 0..15 and number 2..16 of
    // the symbol in its set and the parity of the set's whole data; -1, 0, -1
    // for a symbol on its own.
    int seqIndex = -1;
    int seqCount = 0;
    int seqParity = -1;

    QString text;                     // the decoder's result text of the data
    std::vector<std::uint8_t> bytes;  // the data, when every segment is 8-bit byte mode
    bool bytesOnly = false;           // every segment was 8-bit byte mode

    [[nodiscard]] bool ok() const { return error.isEmpty(); }
};

// Bounds on the work of one search, so that a picture made of finder-like
// squares cannot hold a caller (the window's drag look-ahead, registration)
// for minutes: the finder patterns kept (those confirmed in most rows), the
// candidate symbols tried with each pattern as their upper-left corner, and
// the work in all, counted as pairs of patterns compared plus modules
// sampled and pixels handed to the decoder. Past the work budget the search
// stops and says so. Each of the two steps has the whole budget; on one
// core a budget's worth of work takes about a second.
struct TQRFindBudget {
    int maxFinders = 2048;
    int triplesPerCorner = 3;
    std::int64_t work = 10'000'000;
};

struct TQRFindResult {
    // Read and unreadable symbols, top to bottom, then left to right.
    std::vector<TQRSymbolRead> symbols;
    // Finder patterns that belong to no symbol read or reported. Three or
    // more with no symbol means a code too distorted or damaged to make out.
    int strayFinders = 0;
    // What the search cost (see TQRFindBudget), and whether it stopped
    // short of trying every candidate because a bound was reached.
    std::int64_t work = 0;
    int decodeAttempts = 0;
    bool exhausted = false;
};

// Finder patterns of a black-and-white picture (dark[y * width + x] non-zero
// for a dark pixel), merged over the rows that confirm them.
[[nodiscard]] std::vector<TFinderPattern> FindFinderPatterns(const std::vector<std::uint8_t>& dark, int width,
                                                             int height);

// Every symbol of the picture, read, within the budget.
[[nodiscard]] TQRFindResult FindQRSymbols(const QImage& picture, const TQRFindBudget& budget = {});

// Reads one symbol out of a picture that holds it alone on a white ground
// (the decoder's own conditions), through the decoder's steps, taking a
// structured-append header apart. The picture is binarized in place.
[[nodiscard]] TQRSymbolRead ReadQRSymbol(QImage& picture);
