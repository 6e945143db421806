#pragma once
// The sheets the program prints: the template of a PRO kind, the QR code sheet
// around the encoder's symbols, and the program's built-in pictures.

#include <vector>

#include <QtCore/QRect>
#include <QtCore/QSize>
#include <QtCore/QString>
#include <QtGui/QImage>

// Sizes and placement of the QR code sheet: the symbols sit unscaled below a
// band for the title, with a margin on the other three sides.
inline constexpr int QRSheetMargin = 16;
inline constexpr int QRSheetTitleBand = 32;

// The template of PRO kind 0..5 (dress long/short/no sleeves, shirt
// long/short/no sleeves), 2 pixels per design pixel: front (前) above back
// (後), the right sleeve (右) at the top left, the left sleeve (左) at the top
// right; the same areas the colour reduction cuts out of a picture of this
// layout. Throws std::invalid_argument for any other kind.
[[nodiscard]] QImage TemplateSheet(int proKind);
// Draws TemplateSheet(proKind) and writes it to fileName, in the format its
// extension names. Throws std::runtime_error naming the file when it cannot
// be written; a file that was there before is then left as it was.
void SaveTemplateSheet(const QString& fileName, int proKind);

// Readies the fonts the sheets are drawn with (the system's font
// configuration is read on first use, some milliseconds): called on a thread
// of its own while a picture is decoded, the sheet is then drawn without
// waiting for them.
void WarmSheetFonts();

// Replaces qr (one symbol, or for dsnType 1..6 four symbols side by side) by
// its sheet of (QW + 32) x (QH + 48): the cherry-blossom tile, the symbols at
// (16, 32), the title above them (on a PRO sheet "title n/4" above symbol n)
// and footer (the maker's name and web address) below. title is drawn as
// given; the design flow passes the title its record holds.
void FrameQRSheet(QImage& qr, const QString& title, int dsnType, const QString& footer);
// Where the codes lie on a sheet that FrameQRSheet made for dsnType: one
// rectangle per symbol, quiet zone included, left to right. Empty for a sheet
// too small to hold any.
[[nodiscard]] std::vector<QRect> QRSheetSymbols(const QSize& sheet, int dsnType);

// Loads the program's built-in picture name ("USER", "BGSAKURA", ...; see
// resources/uResources.h) into bitmap as ARGB32. Throws std::runtime_error
// when there is no such picture or it cannot be decoded; bitmap is then
// unchanged.
void LoadResourceBitmap(QImage& bitmap, const QString& name);
