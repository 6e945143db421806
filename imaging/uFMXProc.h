#pragma once
// Picture processing: filtered resampling, and the drawing of the template
// sheet and of the QR code sheet.

#include <QtGui/QImage>

// ---- Resampling ----------------------------------------------------------

// ---- Sheets and built-in pictures (uFMXProcSheet.cpp) --------------------
