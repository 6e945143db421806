#pragma once
// Mapping a design's pixels onto its chosen colours: nearest by RGB, nearest
// by CIEDE2000, or with error diffusion.

#include <cstdint>
#include <span>

#include <QtGui/QImage>

#include "imaging/uDesignKind.h"

// Replaces every pixel's colour by the nearest usable palette colour (alpha
// kept) and stores its position at grid[x * rowsPerColumn + y]. Pixels
// outside the grid are mapped but not stored.
void MapToPalette(const TMoriColors& codes, QImage& bitmap, std::span<std::int32_t> grid,
                  int rowsPerColumn);
// The same with the perceptual rule: the usable colour with the smallest
// CIEDE2000 difference (the first of equal ones).
void MapToPalettePerceptual(const TMoriColors& codes, QImage& bitmap, std::span<std::int32_t> grid,
                            int rowsPerColumn);
// Error diffusion onto the usable colours: serpentine Floyd-Steinberg in
// CIELAB, each pixel taking the colour nearest by CIEDE2000 to its value plus
// the error carried to it. It diffuses only where the picture changes as seen
// from a little way off: a pixel whose neighbours all lie within about a
// just-noticeable difference of it, or whose surroundings blurred by one
// pixel hardly change (grain, mottling, noise around one colour), neither
// takes nor passes on error, so flat and grainy areas come out in their
// nearest colour without specks, while gradients and hue borders mix. The
// carried error is clamped so that a hard edge does not spill noise into the
// areas beside it. The mix is then refined: each pixel that may mix takes,
// of its own colour and the six nearest to it, the one that lowers, together,
// the difference the eye sees from a little way off (design and picture
// blurred by one pixel) and the pixel's own difference close up, until no
// change helps. A picture already made of usable colours comes out
// unchanged.
void DitherToPalette(const TMoriColors& codes, QImage& bitmap, std::span<std::int32_t> grid,
                     int rowsPerColumn);
