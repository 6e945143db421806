#pragma once
// One QR Code symbol, made from the bytes of one part in the steps of
// ISO/IEC 18004: data bit stream (segments, terminator, pad codewords),
// Reed-Solomon codewords per block, interleaving, function patterns,
// codeword placement, data mask, format and version information.
//
// Standard library only. Every buffer is a fixed array sized for version 40,
// so making a symbol allocates nothing. Matrix cells are addressed
// [row][column]; x is the column, y the row.

#include <array>
#include <cstdint>
#include <utility>

#include "qr/uQRTables.h"

namespace qr {

// Flags of one matrix cell.
inline constexpr std::uint8_t ModData = 1;      // data bit placed here, before masking
inline constexpr std::uint8_t ModDark = 2;      // drawn dark
inline constexpr std::uint8_t ModFunction = 4;  // function pattern or reserved area

using TModuleMatrix = std::array<std::array<std::uint8_t, MaxSize>, MaxSize>;

// What one symbol is made with.
struct TSymbolSettings {
    int version = 1;       // 1..40
    int eclevel = 0;       // 0..3: L, M, Q, H
    int emode = -1;        // -1 automatic segmentation, 0..3 one fixed mode
    int masktype = -1;     // -1 chosen by penalty, 0..7 fixed
    bool connect = false;  // carries a structured-append header
    int icount = 1;        // 1-based position in a linked sequence
    int count = 1;         // symbols in the sequence
    int parity = 0;        // structured-append parity byte
};

// Penalty of a matrix by its dark flags (this encoder's rules: runs of five
// or more, 2 x 2 blocks, finder-like 1:1:3:1:1 patterns with one light module
// or the edge either side, dark/light balance). cells[row * stride + col].
[[nodiscard]] int MaskPenalty(const std::uint8_t* cells, int stride, int size);

class TQRSymbol {
public:
    // The whole pipeline for one part of at most 7089 bytes. False when the
    // data do not fit the version and level, or when a fixed mode cannot
    // carry one of the bytes; the matrix is then incomplete.
    [[nodiscard]] bool Make(const TSymbolSettings& settings, const std::uint8_t* data, int len);

    // --- The steps, in the order Make runs them.
    void Setup(const TSymbolSettings& settings);
    void SetSource(const std::uint8_t* data, int len);  // len is cut to 0..7089
    void StartStream();
    [[nodiscard]] int EncodeAuto();   // 0 or -1
    [[nodiscard]] int EncodeFixed();  // 0 or -1
    void CalcECWords();
    void Interleave();
    void MakeFunctionPatterns();
    void PlaceCodewords();
    void ChooseMask();
    void PutFormatInfo();

    void ApplyMask(int mask);
    [[nodiscard]] int MaskPenalty() const;

    // --- Bit stream helpers.
    void PutBits(int count, std::uint32_t value);
    [[nodiscard]] int RemainingBits() const;
    [[nodiscard]] int SegmentBits(int mode, int n) const;
    [[nodiscard]] int CharClass(int position, int left) const;
    // Length and mode of the next automatic segment from position (0 when
    // nothing is left).
    [[nodiscard]] std::pair<int, int> NextSegment(int position, int left) const;

    // --- Results.
    [[nodiscard]] int Version() const { return FVersion; }
    [[nodiscard]] int Size() const { return VersionTable[FVersion].size; }
    [[nodiscard]] int EmodeR() const { return FEmodeR; }
    [[nodiscard]] int MasktypeR() const { return FMasktypeR; }
    [[nodiscard]] bool Dark(int row, int col) const { return (symbol[row][col] & ModDark) != 0; }
    [[nodiscard]] std::uint8_t Cell(int row, int col) const { return symbol[row][col]; }
    [[nodiscard]] const TModuleMatrix& Matrix() const { return symbol; }
    [[nodiscard]] int DataCodewords() const { return VersionTable[FVersion].level[FEclevel].datacodewords; }
    [[nodiscard]] int TotalCodewords() const { return VersionTable[FVersion].totalcodewords; }
    [[nodiscard]] const std::uint8_t* DataWords() const { return dataword.data(); }
    [[nodiscard]] std::uint8_t* DataWords() { return dataword.data(); }
    [[nodiscard]] const std::uint8_t* EcWords() const { return ecword.data(); }
    [[nodiscard]] const std::uint8_t* CodeWords() const { return codeword.data(); }
    [[nodiscard]] std::uint8_t* CodeWords() { return codeword.data(); }
    [[nodiscard]] int DataPosition() const { return dwpos; }
    [[nodiscard]] int DataBit() const { return dwbit; }

private:
    void terminate();
    // Writes the data bits of a segment; false when the mode cannot carry a byte.
    [[nodiscard]] bool putSegmentData(int mode, int position, int n);
    template <int Mask> void applyMask();

    int FVersion = 1;
    int FEclevel = 0;
    int FEmode = -1;
    int FEmodeR = -1;
    int FMasktype = -1;
    int FMasktypeR = -1;
    bool FConnect = false;
    int FIcount = 1;
    int FCount = 1;
    int FParity = 0;

    std::array<std::uint8_t, MaxSourceBytes> source{};
    int srclen = 0;
    std::array<std::uint8_t, MaxDataCodewords> dataword{};
    std::array<std::uint8_t, MaxEcCodewords> ecword{};
    std::array<std::uint8_t, MaxTotalCodewords> codeword{};
    std::array<std::uint8_t, MaxBlockDataCodewords> rswork{};
    int dwpos = 0;
    int dwbit = 7;
    TModuleMatrix symbol{};
    int xpos = 0, ypos = 0, xdir = -1, ydir = -1;
};

// Kanji value of a Shift_JIS pair (ISO/IEC 18004, Kanji mode), -1 when the
// pair is not one that Kanji mode carries.
[[nodiscard]] int KanjiValue(std::uint8_t lead, std::uint8_t trail);

}  // namespace qr
