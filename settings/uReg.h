#pragma once
// Settings store: the registered identity, the chosen reduction type and
// design kind, kept in Setup.ini between runs; plus the few operating-system
// services the window needs.

#include <QtCore/QString>

#include "design/uTobiMoriQR.h"

// Process-wide settings values, read and written directly by the window.
extern QString RegStr;   // empty, or 102 hexadecimal digits of the identity bytes
// Colour-reduction type: 0 "タイプ1", 1 "タイプ2", 2 a type the window does
// not offer (a stored value above 1 that is not RdcTypePerceptual; shown as
// "不明"), RdcTypePerceptual "タイプ3". The file keeps "RdcType" as it always
// has (clamped to 0..2 at loading); the third type is written as RdcType 2
// with "RdcType3" 1, so that a program without it shows "不明".
// A settings file that stores no type (a first start) gives
// RdcTypePerceptual.
extern int RdcType;
extern int DsnType;      // design kind 0..6
extern QString OpenFolder;  // folder the open dialog showed last ("" = none yet)
extern bool RdcDither;      // error diffusion on ("Dither" 1 in the file)
// The window's language as the player chose it: "ja", "en", or "" to follow
// the desktop's ("Language" in the file, written once chosen; a file without
// it, or with another value, follows the desktop).
extern QString Language;

inline constexpr int RdcTypePerceptual = 3;
// The reduction type (uMoriBitmap's RdcType numbering) that RdcType stands
// for; -1 for the type the window does not offer, which keeps the codes.
[[nodiscard]] int ReductionOfRdcType(int rdcType);

inline constexpr int RegStrLength = 102;

// Reads Setup.ini into the values above and puts a valid RegStr's identity
// bytes into mori (cleared first). Never throws: when the folder cannot be
// created, or the file is not a regular file or cannot be read, the values
// keep their defaults (the user is unregistered) and the returned text says
// what failed; empty on success. A file with bad lines still gives every key
// that can be read, and the text says it was not read in full. When no
// scratch copy of the file can be made (a full temporary folder), the file is
// read in place and the text says so.
[[nodiscard]] QString SettingsLoad(TMori& mori);
// Writes the values in one piece (a symbolic link is written through), so a
// failed save leaves the previous file whole, and judges the save by reading
// the new file back. Nothing is written unless a value changed since the last
// load or save. The new text is checked before it replaces the file: it must
// hold every value, and a registration the file holds stays unless the user
// dropped the one that was loaded. When the last load could not read the file
// in full, the file is first kept beside it as "Setup.ini.bak". Returns what
// failed, empty on success.
[[nodiscard]] QString SettingsSave();

// RegStr := the identity bytes 42..87 and 103..107 of mori, each complemented
// and written as two upper-case hexadecimal digits.
void RegStrSet(const TMori& mori);
// Clears mori and decodes RegStr into its identity bytes; false at the first
// missing or non-hexadecimal pair (later bytes stay zero).
bool RegStrToMori(TMori& mori);
// The identity bytes RegStr holds, as RegStrToMori decodes them (zeros when no
// user is registered).
[[nodiscard]] TMoriIdentity RegIdentity();

// Local application-data folder / "TAWNEL STUDIO" / program name, with a
// trailing separator.
[[nodiscard]] QString SettingsFolder();
// The settings file: SettingsFolder() + "Setup.ini" unless overridden.
[[nodiscard]] QString SettingsFilePath();
// Uses file instead of the standard place (the command-line tool's
// --settings); an empty text restores the standard place.
void SetSettingsFile(const QString& file);
// The program name that names the settings folder. Defaults to the running
// program file's base name; the command-line tool sets the window program's
// name so that both share one registration.
void SetSettingsProgramName(const QString& name);
[[nodiscard]] QString SettingsProgramName();

[[nodiscard]] QString LocalAppDataPath();
// The four-part program version, "1.0.0.0".
[[nodiscard]] QString VersionString();
// The maker's name: the settings folder, the footer link and the QR sheet.
[[nodiscard]] QString MakerName();
// The maker's web page address: one build setting, used by the footer link
// and the QR sheet; empty when the build sets none.
[[nodiscard]] QString ProductURL();
// The line under the QR codes of every sheet: the maker's name and, when the
// build sets one, its web address.
[[nodiscard]] QString QRSheetFooter();
// Opens a web address in the default browser; false when nothing could open it.
bool OpenURL(const QString& text);
