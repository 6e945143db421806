#pragma once
// TQRCodeBitmap: the program's QR Code generator. It carries the encoding
// settings as properties, encodes its data whenever one of them changes and
// draws the symbol, or a grid of linked symbols, into its own picture.
//
// Typical use: create, set the properties, assign Code, then take Image().
// Setters ignore out-of-range values; data that do not fit leave
// SymbolDisped() false. Inconsistent parts raise std::runtime_error
// ("Illegal Count : 17"); bad indices std::out_of_range.

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include <QtGui/QImage>

#include "qr/encode/uQRSymbol.h"

class QString;

using TAlphaColor = std::uint32_t;  // 0xAARRGGBB

enum class TQRMode : int {
    qrSingle = 0,  // one symbol
    qrConnect = 1, // 2..16 symbols linked by structured-append headers
    qrPlus = 2,    // 2..1024 symbols, the data simply continue
};

// The consistency tests run before every paint: the first failing one raises
// std::runtime_error "Illegal <subject> : <value>". offsets holds count + 1
// entries.
void QRCheckParts(int len, int count, TQRMode mode, int column, const int* offsets);

class TQRCodeBitmap {
public:
    static constexpr int MaxCount = 1024;

    explicit TQRCodeBitmap(int AWidth = 0, int AHeight = 0);
    virtual ~TQRCodeBitmap();
    TQRCodeBitmap(const TQRCodeBitmap&) = delete;
    TQRCodeBitmap& operator=(const TQRCodeBitmap&) = delete;

    // The picture (ARGB32); its size follows the grid after every repaint.
    [[nodiscard]] const QImage& Image() const { return FImage; }

    // --- Data
    [[nodiscard]] const std::string& Code() const { return FCode; }
    void SetCode(std::string_view value);
    [[nodiscard]] int Len() const { return FLen; }
    [[nodiscard]] bool Binary() const { return FBinary; }
    [[nodiscard]] bool BinaryOperation() const { return FBinaryOperation; }
    void SetBinaryOperation(bool value);
    [[nodiscard]] const std::uint8_t* QRCodeMemory() const { return FMemory.data(); }

    // --- Symbols and grid
    [[nodiscard]] TQRMode Mode() const { return FMode; }
    void SetMode(TQRMode value);
    [[nodiscard]] int Count() const { return FCount; }
    void SetCount(int value);
    [[nodiscard]] int Column() const { return FColumn; }
    void SetColumn(int value);
    [[nodiscard]] int Parity() const { return FParity; }
    [[nodiscard]] int SymbolLeft() const { return FSymbolLeft; }
    void SetSymbolLeft(int value);
    [[nodiscard]] int SymbolTop() const { return FSymbolTop; }
    void SetSymbolTop(int value);
    [[nodiscard]] int SymbolSpaceUp() const { return FSymbolSpaceUp; }
    void SetSymbolSpaceUp(int value);
    [[nodiscard]] int SymbolSpaceDown() const { return FSymbolSpaceDown; }
    void SetSymbolSpaceDown(int value);
    [[nodiscard]] int SymbolSpaceLeft() const { return FSymbolSpaceLeft; }
    void SetSymbolSpaceLeft(int value);
    [[nodiscard]] int SymbolSpaceRight() const { return FSymbolSpaceRight; }
    void SetSymbolSpaceRight(int value);

    // --- Encoding
    [[nodiscard]] int Version() const { return FVersion; }
    void SetVersion(int value);
    [[nodiscard]] int Emode() const { return FEmode; }
    void SetEmode(int value);
    [[nodiscard]] int EmodeR() const { return FEmodeR; }
    [[nodiscard]] int Eclevel() const { return FEclevel; }
    void SetEclevel(int value);
    [[nodiscard]] int Masktype() const { return FMasktype; }
    void SetMasktype(int value);
    [[nodiscard]] int MasktypeR() const { return FMasktypeR; }
    // Characters at Version, Eclevel and EmodeR (alphanumeric when automatic), times Count.
    [[nodiscard]] int Capacity() const;

    // The system's double-byte code page for the cut rule of SplitData:
    // 0 (none; UTF-8 platforms) or 932 (Japanese Shift_JIS). Other values are ignored.
    [[nodiscard]] int CodePage() const { return FCodePage; }
    void SetCodePage(int value);

    // --- Drawing
    [[nodiscard]] TAlphaColor SymbolColor() const { return FSymbolColor; }
    void SetSymbolColor(TAlphaColor value);
    [[nodiscard]] TAlphaColor BackColor() const { return FBackColor; }
    void SetBackColor(TAlphaColor value);
    [[nodiscard]] bool SymbolEnabled() const { return FSymbolEnabled; }
    void SetSymbolEnabled(bool value);
    [[nodiscard]] bool SymbolDebug() const { return FSymbolDebug; }
    void SetSymbolDebug(bool value) { FSymbolDebug = value; }
    [[nodiscard]] bool SymbolDisped() const { return FSymbolDisped; }
    [[nodiscard]] bool ClearOption() const { return FClearOption; }
    void SetClearOption(bool value);
    [[nodiscard]] int Scale() const { return FScale; }
    void SetScale(int value);

    // Geometry in pixels. Saturated to the int range for absurd settings.
    [[nodiscard]] int SymbolWidth() const;   // (size + 8) * Scale: symbol and quiet zones
    [[nodiscard]] int SymbolHeight() const { return SymbolWidth(); }
    [[nodiscard]] int QuietZone() const;     // 4 * Scale
    [[nodiscard]] int SymbolWidthS() const;  // one grid cell
    [[nodiscard]] int SymbolHeightS() const;
    [[nodiscard]] int SymbolWidthA() const;  // the whole grid
    [[nodiscard]] int SymbolHeightA() const;

    // --- Operations
    virtual void PaintSymbols();
    virtual void QRCodeClear();
    virtual void QRCodeRepaintSymbol();

    // Whole file content becomes the data; nothing happens when the file
    // does not exist. Throws std::runtime_error when it exists but cannot be read.
    void QRCodeLoadFromFile(const QString& fileName);
    void QRCodeLoadFromMemory(const void* ptr, int count);
    // Writes the Len data bytes; throws std::runtime_error when that fails.
    void QRCodeSaveToFile(const QString& fileName) const;
    [[nodiscard]] std::uint8_t GetQRData(int index) const;
    void SetQRData(int index, std::uint8_t value);
    [[nodiscard]] int GetOffset(int index) const;

    // --- Steps of a repaint (public so each can be checked on its own).
    int ParseCode();   // Code -> data; returns the new Len
    int BuildCode();   // data -> Code; returns Len
    void SplitData();
    void CheckData() const;

    // The last symbol made (its matrix, used mode and mask).
    [[nodiscard]] const qr::TQRSymbol& Symbol() const { return *FSymbol; }

private:
    void setData(const std::uint8_t* data, std::size_t len);
    [[nodiscard]] bool makeSymbol();
    [[nodiscard]] bool drawSymbol();
    [[nodiscard]] long long widthS() const;
    [[nodiscard]] long long heightS() const;

    std::string FCode;
    std::vector<std::uint8_t> FMemory = std::vector<std::uint8_t>(4, 0);
    int FLen = 0;
    bool FBinary = false;
    bool FBinaryOperation = false;
    TQRMode FMode = TQRMode::qrSingle;
    int FCount = 1;
    int FColumn = 16;
    int FParity = 0;
    int FSymbolLeft = 0;
    int FSymbolTop = 0;
    int FSymbolSpaceUp = 0;
    int FSymbolSpaceDown = 0;
    int FSymbolSpaceLeft = 0;
    int FSymbolSpaceRight = 0;
    int FVersion = 1;
    int FEmode = -1;
    int FEmodeR = -1;
    int FEclevel = 0;
    int FMasktype = -1;
    int FMasktypeR = -1;
    int FScale = 1;
    TAlphaColor FSymbolColor = 0xFF000000u;
    TAlphaColor FBackColor = 0xFFFFFFFFu;
    bool FSymbolEnabled = true;
    bool FSymbolDebug = false;
    bool FSymbolDisped = false;
    bool FClearOption = false;
    int FCodePage = 0;

    QImage FImage;
    const std::array<qr::TQRVersionInfo, 41>& vertable = qr::VersionTable;
    std::unique_ptr<qr::TQRSymbol> FSymbol;  // the per-symbol buffers, made once
    std::array<int, MaxCount + 1> offsets{};
    int icount = 1;
};
