#pragma once
// Walking a picture file's structure before any pixel is decoded, so that a
// length running past the end, a file cut short, or a header claiming far
// more pixels than the file has data for is refused at the cost of one read
// of the file (the decoders would allocate the whole picture, or read a 2 GB
// "chunk", before noticing). For the picture loader (uPictureFile) only.

#include <QtCore/QByteArray>
#include <QtCore/QIODevice>
#include <QtCore/QSize>
#include <QtCore/QString>
#include <QtCore/QtGlobal>

#include "imaging/uPictureFile.h"

// What the walk found. Fault is Incomplete or Damaged for a broken structure;
// Plausible is false when the file holds too little data for its size.
struct TPictureLayout {
    TPictureFault Fault = TPictureFault::None;
    QSize Size;
    bool Plausible = true;
    QString Reason;    // for a Damaged structure, when there is more to say
    qint64 Memory = 0; // what the decoder must hold besides its rows, in bytes
    bool Png16 = false; // a PNG of 16-bit samples (decoded by uPngDecode)
    // Walked only to the first scan's header, as asked: a sequential JPEG
    // whose one scan holds every component, the rest left for the caller
    // to check (or to walk whole after all).
    bool ToFirstScan = false;
};

// Walks file from its current position as format ("jpeg", "png" or "bmp", as
// the reader recognised it) says. readFailed is set when the device failed to
// read, as opposed to the file ending early. With toFirstScan a sequential
// JPEG whose first scan holds all its components is walked no further than
// that scan's header (ToFirstScan says so).
[[nodiscard]] TPictureLayout WalkPictureLayout(QIODevice& file, const QByteArray& format, bool& readFailed,
                                               bool toFirstScan = false);

// JPEG: false only when the APP1 segments (joined in file order, as the Qt
// decoder joins them to look for the EXIF orientation) certainly say the
// picture is stored upright: no segment, no EXIF at their start, or EXIF
// whose directories (up to ten, followed from the first) hold no orientation
// tag but "upright". Anything unclear counts as turned, and the picture is
// then left to the whole-picture decoder, which turns it.
[[nodiscard]] bool JpegMayBeTurned(const QByteArray& app1, bool exifInside);
