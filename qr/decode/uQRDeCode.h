#pragma once
// uQRDeCode: reads one QR Code symbol (model 2, versions 1 to 40) out of a
// picture into text. The symbol must stand upright with its modules on the
// pixel grid, every module the same whole number of pixels, with nothing
// dark above or left of its upper-left finder pattern. There is no finder
// search and no perspective correction. Noise such as JPEG compression leaves
// is absorbed three ways: a module larger than one pixel is judged by the
// mean of its pixels, the threshold is taken from the symbol itself when the
// fixed one does not give valid format information, and Reed-Solomon error
// correction repairs misread codewords or refuses the read; it never returns
// wrong data as a success.
//
// Pipeline (getContsnts): keep the pixels' levels -> binarize -> readData
// (module size, version, grid, format and version information, function
// pattern map) -> walk the data modules with unmusk into a TBlockMap ->
// makeDataBlock (de-interleave) -> correctErrors -> silialize -> getString
// (segments).
//
// Bit texts are std::strings of '0' and '1', most significant bit first, as
// the standard writes them. Success is an empty InternalError after
// getContsnts.

#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include <QtCore/QString>


class QImage;

// A mapped 32-bit picture: pixel (x, y) is the 0xAARRGGBB value at index
// y * (Pitch div 4) + x of Data.
struct TBitmapData {
    std::uint32_t* Data = nullptr;
    int Width = 0;
    int Height = 0;
    int Pitch = 0;  // bytes per row, a multiple of 4
};

// An N x N grid of module flags, indexed (row, column) from the top-left
// module.
class TModuleMap {
public:
    TModuleMap() = default;
    explicit TModuleMap(int n) : FSize(n), FCells(static_cast<std::size_t>(n) * n, 0) {}

    [[nodiscard]] int Size() const { return FSize; }
    [[nodiscard]] bool operator()(int row, int col) const
    {
        return FCells[static_cast<std::size_t>(row) * FSize + col] != 0;
    }
    void Set(int row, int col, bool on) { FCells[static_cast<std::size_t>(row) * FSize + col] = on; }

private:
    int FSize = 0;
    std::vector<std::uint8_t> FCells;
};
using TFunctionPattern = TModuleMap;

// Value of a bit text read most significant first; any character other than
// '1' counts as 0, and an empty text is 0.
[[nodiscard]] int BinToInt(std::string_view bits);

// One version and level of ISO/IEC 18004, Table 9 (error correction
// characteristics): b1 blocks of c1 codewords holding k1 data codewords each,
// then b2 blocks of c2 = c1 + 1 holding k2 = k1 + 1 (b2 = 0 when all blocks
// have one length). The shorter blocks come first.
struct TRS_BLOCK {
    int b1 = 0, c1 = 0, k1 = 0;
    int b2 = 0, c2 = 0, k2 = 0;

    [[nodiscard]] constexpr int Blocks() const { return b1 + b2; }
    [[nodiscard]] constexpr int DataCodewords() const { return b1 * k1 + b2 * k2; }
    [[nodiscard]] constexpr int ECCodewords() const { return b1 * (c1 - k1) + b2 * (c2 - k2); }
};
// The block table row of a version 1..40 (from the table the encoder uses),
// one entry per level index 0 = L, 1 = M, 2 = Q, 3 = H.
[[nodiscard]] std::array<TRS_BLOCK, 4> RSBlockRow(int version);
// Errors one block of a version 1..40 and level index 0..3 can correct: half
// its error-correction codewords, less those the smallest symbols keep back
// against misdecoding.
[[nodiscard]] int CorrectableErrors(int version, int errorCorrectLevel);

// Level index from the two level bits of the format information:
// "01" -> 0 (L), "00" -> 1 (M), "11" -> 2 (Q), "10" -> 3 (H), else 0.
[[nodiscard]] int LevelIndex(std::string_view errorCorrectLevel);

// Codeword store of one decode: collects the bits of the data region in
// placement order, eight to a codeword, and undoes the interleaving of the
// data codewords over the error-correction blocks. Codewords are kept as
// bytes; the accessors give them as bit texts.
class TBlockMap {
public:
    using TdataCode = std::vector<std::string>;
    using TdataBlock = std::vector<TdataCode>;
    using TblockCount = std::vector<int>;

    // version 1..40 and level index 0..3; anything else throws
    // std::invalid_argument.
    TBlockMap(int version, int errorCorrectLevel);

    // Appends one bit to the codeword being filled: first the data
    // codewords, then the error-correction codewords and remainder bits.
    // The first bit is the most significant bit of the first codeword.
    void Push(bool bits)
    {
        if (FBits >= FMaxBits)
            return;  // a grid that yields more is not this version's
        // Branch-free: the bits of a data region are as good as random.
        FCodes[FBits >> 3] |= static_cast<std::uint8_t>(static_cast<unsigned>(bits) << (7 - (FBits & 7)));
        ++FBits;
    }
    // Fills dataBlock from dataCode. Only the level index is consulted; one
    // whose data codeword count differs from what was read throws
    // std::invalid_argument.
    void makeDataBlock(int version, int errorCorrectLevel);
    // Checks every block against its error-correction codewords and
    // corrects its data codewords (after makeDataBlock). Returns the number
    // of codewords corrected, or -1 when a block holds more errors than it
    // can correct.
    [[nodiscard]] int correctErrors();
    // The data codewords block after block: 8 * D characters. The arguments
    // are not consulted.
    [[nodiscard]] std::string silialize(int version, int errorCorrectLevel) const;

    // Each block's data codewords, in block order (after makeDataBlock).
    [[nodiscard]] TdataBlock dataBlock() const;
    // The first D codewords read, in reading order.
    [[nodiscard]] TdataCode dataCode() const;
    // What was read after them: error-correction codewords and, where the
    // version has remainder bits, a last shorter text.
    [[nodiscard]] TdataCode rsBlock() const;
    [[nodiscard]] const TblockCount& blockCount() const { return FBlockCount; }
    // The version's block table row, one entry per level index.
    [[nodiscard]] const std::array<TRS_BLOCK, 4>& r() const { return FR; }

private:
    [[nodiscard]] std::string codeText(int index) const;  // the bits read so far of one codeword

    std::array<TRS_BLOCK, 4> FR;
    int FVersion = 0;
    int FLevel = 0;                    // level index the codewords were read for
    int FDataCount = 0;                // D
    int FMaxBits = 0;                  // all codewords and up to 7 remainder bits
    int FBits = 0;                     // bits pushed
    std::vector<std::uint8_t> FCodes;  // every codeword in reading order
    std::vector<std::uint8_t> FBlockData;  // the data codewords block after block
    TblockCount FBlockCount;
};

// What one symbol holds, from one parse of its data: the text as
// getContsnts words it, the bytes when every segment is 8-bit byte mode, the
// structured-append header and what error correction did.
struct TQRDecoded {
    QString Text;                     // "$XX" for each byte of a byte-mode segment
    std::vector<std::uint8_t> Bytes;  // the data, when every segment is 8-bit byte mode
    bool BytesOnly = false;           // every segment was 8-bit byte mode
    // Position 0..15 and number 2..16 of the symbol in its structured-append
    // set and the parity of the set's data; -1, 0, -1 for a symbol on its own.
    int SeqIndex = -1;
    int SeqCount = 0;
    int SeqParity = -1;
    int Version = 0;
    int Corrected = 0;  // codewords error correction repaired
    QString Error;      // the decoder's failure text, empty when the symbol was read

    [[nodiscard]] bool IsValid() const { return Error.isEmpty(); }
};

class TQRDeCode {
public:
    TQRDeCode();

    // Reads the symbol and parses its data once, the structured-append header
    // included (which getContsnts reports as an unknown mode). The picture is
    // binarized in place as by getContsnts.
    [[nodiscard]] TQRDecoded decode(QImage& imagedata);
    [[nodiscard]] TQRDecoded decode(TBitmapData& imagedata);

    // Decodes the picture and returns its text; on a failed segment parse the
    // failure texts instead, on a failure while reading the symbol (error
    // correction included) an empty text. The picture is binarized in place
    // (a picture that is not 32 bits a pixel is first converted to ARGB32).
    [[nodiscard]] QString getContsnts(QImage& imagedata);
    [[nodiscard]] QString getContsnts(TBitmapData& imagedata);
    // getContsnts up to the segments: the symbol's data bits, its codewords
    // checked and corrected. False with InternalError set when a step fails
    // (a block beyond repair is "Error Correction Error!").
    [[nodiscard]] bool readDataBits(TBitmapData& imagedata, std::string& bits);

    // --- The pipeline's steps, in the order getContsnts runs them.
    // Keeps R + G + B of every pixel, so that readData can judge modules by
    // their pixels' levels after the picture was binarized.
    void keepLevels(const TBitmapData& imageData);
    // Every pixel becomes opaque white when R + G + B > 3 * threshold, opaque
    // black otherwise.
    static void binarize(TBitmapData& imageData, std::uint8_t threshold);
    // True when the pixel at index Addr has all 24 colour bits zero.
    [[nodiscard]] static bool GetPointsisDark(const TBitmapData& BmpData, qsizetype Addr)
    {
        return (BmpData.Data[Addr] & 0x00FFFFFFu) == 0;
    }
    // Measures modulesize and version, samples pixel, reads the format and
    // version information and builds functionPattern. Sets InternalError and
    // returns early when the picture holds no measurable symbol or the
    // format or version information is beyond repair. Without keepLevels
    // the modules are judged on the picture as it is.
    void readData(TBitmapData& imageData);
    void makeFunctionPattern();
    // The data bit of the module at row i, column j: the sampled module,
    // inverted where the mask pattern's condition holds.
    [[nodiscard]] bool unmusk(int i, int j)
    {
        if (FMask < 0)
            return badMaskPattern();
        const unsigned r = static_cast<unsigned>(i) % 12u, c = static_cast<unsigned>(j) % 12u;
        return FPixel(i, j) != (FMaskTable[r * 12u + c] != 0);
    }

    // --- Segments. Each takes a bit text that begins with a mode indicator
    // and runs to the end of the data; each returns the text of its segment
    // followed by that of every segment after it.
    [[nodiscard]] QString getString(std::string_view sirial);
    [[nodiscard]] QString getNumber(std::string_view sirial);
    [[nodiscard]] QString getAlphabet(std::string_view sirial);
    [[nodiscard]] QString get8bitBite(std::string_view sirial);
    [[nodiscard]] QString getKanji(std::string_view sirial);
    // Width of the character count field of a mode at the current version;
    // -1 for an unknown mode.
    [[nodiscard]] int getStrNum(std::string_view mode);

    // --- Properties.
    [[nodiscard]] const QString& InternalError() const { return FInternalError; }
    [[nodiscard]] const std::string& XORStr() const { return FXORStr; }
    [[nodiscard]] int version() const { return FVersion; }
    // Lets the segment readers run on a bit text without a picture.
    void SetVersion(int version) { FVersion = version; }
    [[nodiscard]] const std::string& errorCorrectLevel() const { return FErrorCorrectLevel; }
    [[nodiscard]] const std::string& maskpattern() const { return FMaskpattern; }
    // Lets unmusk run on a grid of a chosen mask.
    void SetMaskpattern(const std::string& maskpattern);
    [[nodiscard]] int modulesize() const { return FModulesize; }
    [[nodiscard]] const TFunctionPattern& functionPattern() const { return FFunctionPattern; }
    [[nodiscard]] const TModuleMap& pixel() const { return FPixel; }
    // Replaces the sampled grid (size 4 * version + 17).
    void SetPixel(const TModuleMap& pixel) { FPixel = pixel; }
    // Mean R + G + B (0..765) at or below which a module counted as dark:
    // FixedThreshold, or one taken from the symbol when that failed.
    [[nodiscard]] float threshold() const { return FThreshold; }
    // Codewords that error correction repaired in the last successful decode.
    [[nodiscard]] int correctedCodewords() const { return FCorrected; }

    // The fixed threshold: a module is dark when the mean R + G + B of its
    // pixels is at most 3 * 127, as binarize judges one pixel.
    static constexpr float FixedThreshold = 3 * 127;

private:
    enum class TMode { Numeric, Alphanumeric, Byte, Kanji, Unknown };
    // What a segment reader gives back instead of the length it used.
    static constexpr qsizetype DataRanOut = -1;
    static constexpr qsizetype BadValue = -2;

    // Mean level of every module's pixels (the inner ones of a module of 4
    // pixels or more, whose edges take colour from the neighbours).
    void measureModules(int x0, int y0);
    // pixel from the module levels: dark at or below threshold.
    void sampleModules(float threshold);
    // A threshold between the symbol's dark and light module levels.
    [[nodiscard]] float symbolThreshold() const;
    // Format information into errorCorrectLevel and maskpattern, and for
    // version 7 and above the version information checked against version.
    // On failure sets InternalError to the step's text and returns false.
    bool readFormatAndVersion();
    // The grid at another threshold, with its format and version information.
    bool resample(float threshold);
    // Walks the data modules, de-interleaves and corrects the codewords; the
    // data bit text in bits. Returns the codewords corrected, or -1.
    int readCodewords(std::string& bits);

    // Appends " bad maskPattern:" and the pattern; false.
    bool badMaskPattern();
    [[nodiscard]] static TMode modeOf(std::string_view mode);
    // Parses segments from sirial on, the first one of mode first (or read
    // from its indicator when Unknown), appending their text to out.
    void parseSegments(std::string_view sirial, TMode first, QString& out);
    // One segment of each mode: appends its text and returns the number of
    // bits used, DataRanOut or BadValue.
    [[nodiscard]] qsizetype readNumber(std::string_view sirial, QString& out);
    [[nodiscard]] qsizetype readAlphabet(std::string_view sirial, QString& out);
    [[nodiscard]] qsizetype read8bitBite(std::string_view sirial, QString& out);
    [[nodiscard]] qsizetype readKanji(std::string_view sirial, QString& out);
    // The character count of a segment, or -1 when its field runs past the data.
    [[nodiscard]] int readCount(std::string_view sirial, std::string_view mode, qsizetype& pos);

    std::string FXORStr;
    int FVersion = -1;
    std::string FErrorCorrectLevel;
    std::string FMaskpattern;
    int FMask = -1;  // FMaskpattern as a number, -1 when it is no pattern
    // The mask's inversions over one 12 x 12 period, which every pattern
    // repeats with, row after row.
    std::array<std::uint8_t, 144> FMaskTable{};
    int FModulesize = -1;
    TFunctionPattern FFunctionPattern;
    TModuleMap FPixel;
    QString FInternalError;

    // R + G + B of every pixel before binarizing, row after row (keepLevels).
    std::vector<std::uint16_t> FLevels;
    int FLevelsWidth = 0, FLevelsHeight = 0;
    std::vector<float> FModuleLevels;  // N x N, row after row
    float FThreshold = FixedThreshold;
    int FCorrected = 0;
    // The bytes of the byte-mode segments parsed, and whether every segment
    // so far was one (decode reads them off).
    std::vector<std::uint8_t> FBytes;
    bool FOnlyBytes = true;
};
