#pragma once
// Shared helpers of the command-line tool. Exit status: 0 success, 1 failure
// (with a clear message), 2 usage error (one line on standard error).

#include <cstdint>
#include <optional>

#include <QtCore/QCommandLineParser>
#include <QtCore/QString>
#include <QtCore/QStringList>

#include "imaging/uOutputFile.h"
#include "imaging/uDesignShape.h"

class QImage;
class QRectF;
class QSize;
struct TPictureLoad;

inline constexpr int ExitOk = 0;
inline constexpr int ExitFailure = 1;
inline constexpr int ExitUsage = 2;

// One line on standard output (UTF-8); on standard error instead once an
// output of the command has taken standard output ("-o -").
void PrintOut(const QString& text);
void PrintErr(const QString& text);  // one line on standard error (UTF-8)
int UsageError(const QString& text); // prints "zembrik-cli: text", returns 2
int Failure(const QString& text);    // prints "zembrik-cli: text", returns 1

// Parses args (the command's own words, the tool's name first) with parser;
// on a bad option or a wrong number of positional arguments prints a usage
// error and returns false with *status set.
bool ParseCommand(QCommandLineParser& parser, const QStringList& args, int minPositional,
                  int maxPositional, int* status);

// Applies --settings FILE when the parser has it set. An empty FILE is a
// usage error (false, *status set): it must not fall back to the real file.
bool ApplySettingsOption(const QCommandLineParser& parser, int* status);

// Checks, before any work, the files a command will write against each other
// and against the files it reads (the settings file included): an empty name
// is a usage error, two names for one file a failure; false with *status set
// and the message printed. An output "-" takes standard output.
bool CheckFiles(const std::vector<TNamedFile>& outputs, const std::vector<TNamedFile>& inputs, int* status);
// Writes bytes, or the picture as PNG, through the program's writer; on
// failure prints "cannot write ...: reason" and returns false with *status set.
bool WriteOutput(const QString& file, const QByteArray& bytes, int* status);
bool WritePng(const QString& file, const QImage& picture, int* status);
// Names a written file on standard output; nothing for "-".
void ReportWritten(const QString& file);

// Option values: a whole number lo..hi; six hexadecimal digits RRGGBB,
// nothing else. False (value untouched) for anything else.
[[nodiscard]] bool ParseNumber(const QString& text, int lo, int hi, int& value);
[[nodiscard]] bool ParseColour(const QString& text, std::uint32_t& colour);
// --crop X,Y,W,H: whole picture pixels, X and Y from 0, W and H from 1.
[[nodiscard]] std::optional<TPixelRect> ParseCrop(const QString& text);
// Says on standard error that a load decoded its picture smaller than the
// file holds it, when it did.
void ReportDecodedSmaller(const TPictureLoad& load);
// Frame r of a picture of size pixels (upright, as the file holds it) in the
// pixels of the picture as decoded (picture pixels, fewer when a huge JPEG was
// decoded smaller): the pipeline widens
// it to the decoded pixels it covers. False when r reaches past the picture.
[[nodiscard]] bool FrameInPicture(const TPixelRect& r, QSize size, QSize picture, QRectF& inPicture);

// The choices the design-making commands (make, mural) share, and their
// options: --reduction, --dither, --background, --crop and --fit. The help
// texts of --dither, --crop and --fit say what they do for the command.
struct TDesignChoices {
    int reduction = 0;
    bool dither = false;
    std::uint32_t background = 0xFFFFFFFFu;  // opaque
    std::optional<TPixelRect> crop;
    bool fitAspect = false;
};
struct TDesignChoiceOptions {
    QCommandLineOption reduction, dither, background, crop, fit;
};
[[nodiscard]] TDesignChoiceOptions DesignChoiceOptions(const QString& ditherHelp, const QString& cropHelp,
                                                       const QString& fitHelp);
// Reads the choices from a parser that took DesignChoiceOptions; on a
// malformed value prints a usage error and returns false with *status set.
[[nodiscard]] bool ParseDesignChoices(const QCommandLineParser& parser, TDesignChoices& choices, int* status);
// The part of a picture the design is made from, as choices ask: --crop,
// --fit aspect (the largest centred frame of shape) or the whole picture (a
// null rectangle), into frame in the pixels of the picture as decoded, which
// may be fewer than size (the upright picture as the file holds it). Empty
// when the frame lies in the picture, else the usage message naming picture.
[[nodiscard]] QString FrameOf(const TDesignChoices& choices, TShapeRatio shape, QSize size, QSize decoded,
                              const QString& picture, QRectF& frame);

// --settings FILE, with the command's own help text.
[[nodiscard]] QCommandLineOption SettingsOption(const QString& help);
// Loads the settings (a fault in them is said on standard error, and the
// defaults taken) and checks that a user is registered: the designs carry
// the user's identity. False with the failure printed and *status set.
[[nodiscard]] bool RequireRegistration(int* status);

// The title text of a name the system gave (a picture's file name, a --title
// word), which need not be UTF-8: bytes that are not UTF-8 (kept by
// DecodeFileName as lone surrogates) are read as Shift_JIS (CP932), as old
// Japanese archives name their files, when the whole name decodes cleanly
// and back that way; otherwise the title is UntitledTitle. Prints a note
// saying which, naming what (e.g. "the name of \"x.jpg\"") when the name is
// not UTF-8.
[[nodiscard]] QString TitleTextOf(const QString& name, const QString& what);
inline const QString UntitledTitle = QStringLiteral("無題");

// Commands. args holds the tool's name followed by the command's own words;
// each command's options (its --help aside) come from its *Options().
QList<QCommandLineOption> WhoamiOptions();
QList<QCommandLineOption> QrEncodeOptions();
QList<QCommandLineOption> RecordQrOptions();
QList<QCommandLineOption> QrDecodeOptions();
QList<QCommandLineOption> RegisterOptions();
QList<QCommandLineOption> ReadScreenshotOptions();
QList<QCommandLineOption> MakeOptions();
QList<QCommandLineOption> MuralOptions();
QList<QCommandLineOption> TemplateOptions();
QList<QCommandLineOption> ReadDesignOptions();
int CmdWhoami(const QStringList& args);
int CmdQrEncode(const QStringList& args);
int CmdRecordQr(const QStringList& args);
int CmdQrDecode(const QStringList& args);
int CmdRegister(const QStringList& args);
int CmdReadScreenshot(const QStringList& args);
int CmdMake(const QStringList& args);
int CmdMural(const QStringList& args);
int CmdTemplate(const QStringList& args);
int CmdReadDesign(const QStringList& args);
