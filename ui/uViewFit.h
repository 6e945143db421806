#pragma once
// How large a picture is shown in a viewer: whole, and with blocky pictures
// kept blocky.

class QSize;

// Screen pixels per picture pixel that show a picture whole inside box. cell
// is the side of the picture's own blocks that must stay whole on screen (10
// for a design preview, whose design pixels are 10 x 10; the module side for
// a QR code; 1 for a photograph): the result is the largest whole number of
// screen pixels per block that fits, divided by cell. When not even one
// screen pixel per block fits, the largest scale that shows everything. 0 for
// an empty picture or box.
[[nodiscard]] double FitScale(const QSize& picture, const QSize& box, int cell = 1);
