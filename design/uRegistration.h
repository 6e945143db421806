#pragma once
// Registration from a picture: the player's identity (player and village
// names, the identity bytes every design carries) read from the QR code of
// one of the player's own plain designs: the sewing machine's screenshot, or
// any clean picture of such a code (a saved sheet, a scan, a photo). The
// window and the command-line tool register through here and only word the
// outcome; keeping the registration (the settings) is theirs.

#include <QtCore/QString>

#include "design/uTobiMoriQR.h"
#include "imaging/uPictureFile.h"

class QImage;

// Why a picture gave no identity.
enum class TRegistrationFault {
    None,
    PictureUnloaded, // the file is no picture that loads (Load says why)
    NoDesignCode,    // no readable code of a plain design (Why says what was found)
};

struct TRegistration {
    TRegistrationFault Fault = TRegistrationFault::None;
    TPictureLoad Load;  // the picture's load; its fault with PictureUnloaded
    QString Why;        // English, with NoDesignCode: what the picture held instead
    // The design read: bytes 0..619 of its record, the rest zero. Its
    // identity bytes are the registration.
    TMori Record{};
    QString Player, Village;  // the names the record carries
    int Corrected = 0;        // codewords error correction repaired

    [[nodiscard]] bool IsValid() const { return Fault == TRegistrationFault::None; }
    [[nodiscard]] TMoriIdentity Identity() const { return MoriGetIdentity(Record); }
};

// Loads the picture at path and reads the registration from it.
[[nodiscard]] TRegistration RegistrationFromPicture(const QString& path);
// Reads the registration from a picture already loaded (MoriFromAnyPicture:
// the screenshot's QR area first, then the picture's one code). A decoder
// that throws on a hopeless picture gives NoDesignCode with its words.
[[nodiscard]] TRegistration RegistrationFromPicture(const QImage& picture);

// The record bytes of a screenshot, read as the sewing machine saves it (its
// QR area) and, failing that, searched for its one plain design's code (an
// enlarged, photographed or cut screenshot). Without a plain design's code,
// Why says what went wrong at the QR area and, for a picture that is not the
// 400 x 240 screenshot, also what the search found ("...; ...").
[[nodiscard]] TRegistration RecordFromScreenshot(const QImage& picture);

// The names as the game's sewing machine shows its user: "P さん / V 村".
[[nodiscard]] QString NamesLine(const QString& player, const QString& village);
// The line naming the registered user: "ミシン利用者: P さん / V 村".
[[nodiscard]] QString UserLine(const QString& player, const QString& village);
// The names that line shows while no one is registered.
inline const QString NobodyPlayer = QStringLiteral("だれか");
inline const QString NobodyVillage = QStringLiteral("どこかの");
// The names a record carries (MoriGetNames) as texts: player, village.
[[nodiscard]] std::pair<QString, QString> RecordNames(const TMori& record);
