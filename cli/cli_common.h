#pragma once
// Shared helpers of the command-line tool. Exit status: 0 success, 1 failure
// (with a clear message), 2 usage error (one line on standard error).

#include <QtCore/QCommandLineParser>
#include <QtCore/QString>
#include <QtCore/QStringList>

inline constexpr int ExitOk = 0;
inline constexpr int ExitFailure = 1;
inline constexpr int ExitUsage = 2;

void PrintOut(const QString& text);  // one line on standard output (UTF-8)
void PrintErr(const QString& text);  // one line on standard error (UTF-8)
int UsageError(const QString& text); // prints "zembrik-cli: text", returns 2
int Failure(const QString& text);    // prints "zembrik-cli: text", returns 1

// Parses args (the command's own words, the tool's name first) with parser;
// on a bad option or a wrong number of positional arguments prints a usage
// error and returns false with *status set.
bool ParseCommand(QCommandLineParser& parser, const QStringList& args, int minPositional,
                  int maxPositional, int* status);

// Applies --settings FILE when the parser has it set.
void ApplySettingsOption(const QCommandLineParser& parser);

// Commands. args holds the tool's name followed by the command's own words.
int CmdWhoami(const QStringList& args);
int CmdQrEncode(const QStringList& args);
int CmdRecordQr(const QStringList& args);
int CmdQrDecode(const QStringList& args);
int CmdRegister(const QStringList& args);
int CmdReadScreenshot(const QStringList& args);
int CmdMake(const QStringList& args);
int CmdTemplate(const QStringList& args);
