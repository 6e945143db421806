#pragma once
// The program's built-in pictures: the 60 x 60 button glyphs (white
// on transparent) and the 32 x 32 background tile of the QR sheet, all PNG.

#include <array>
#include <string_view>

// Makes the program's built-in pictures reachable under ":/". Safe to call
// more than once; every reader of a resource path calls it first.
void ZembrikInitResources();

// Every built-in picture lives at this root followed by its name, e.g.
// ":/pictures/USER"; LoadResourceBitmap (imaging/uFMXProc.h) takes the name.
inline constexpr std::string_view ResourcePictureRoot = ":/pictures/";

inline constexpr std::array<std::string_view, 21> ResourceGlyphNames = {
    "USER",     "CLOTH",    "CLOTH_MD", "CLOTH_WL", "CLOTH_WS", "CLOTH_WN", "CLOTH_ML",
    "CLOTH_MS", "CLOTH_MN", "DC1",      "DC2",      "DC3",      "DITHER",   "QRCODE",
    "SAVE",     "TEMPLATE", "CLOSE",    "BACK",     "CROP",     "REALSIZE", "SCAN"};
inline constexpr int ResourceGlyphSize = 60;

inline constexpr std::string_view ResourceTileName = "BGSAKURA";
inline constexpr int ResourceTileSize = 32;
