// zembrik-cli: the design maker's steps without the window.

#include <cstdio>
#include <cstdlib>
#include <exception>
#include <mutex>
#include <algorithm>
#include <array>
#include <string_view>

#include <sys/stat.h>
#include <unistd.h>

#include <QtGui/QGuiApplication>

#include "settings/uReg.h"
#include "cli/cli_common.h"
#include "cli/uCommand.h"
#include "design/uRegistration.h"
#include "imaging/uFileName.h"
#include "imaging/uPictureFile.h"

namespace {

// The command words of this run ("qr encode"), for the command's own help.
QString currentCommand;
// An output of this run goes to standard output: the tool's own lines go to
// standard error, so they never mix with the file's bytes.
bool stdoutTaken = false;

// "-", or another name of the file standard output goes to (/dev/stdout).
bool isStandardOutput(const QString& path)
{
    if (path == QLatin1String("-"))
        return true;
    struct stat out {}, named {};
    return ::fstat(STDOUT_FILENO, &out) == 0 && ::stat(EncodeFileName(path).constData(), &named) == 0 &&
           out.st_dev == named.st_dev && out.st_ino == named.st_ino;
}

// The designs of one run are made on several threads: each line goes out
// whole, in one piece, never mixed into another thread's line.
std::mutex printMutex;

void printLine(std::FILE* to, const QString& text)
{
    const QByteArray line = (text + QLatin1Char('\n')).toUtf8();
    const std::lock_guard lock(printMutex);
    std::fwrite(line.constData(), 1, static_cast<std::size_t>(line.size()), to);
    std::fflush(to);
}

}  // namespace

// One call a line: the designs made side by side never mix their lines.
void PrintOut(const QString& text)
{
    printLine(stdoutTaken ? stderr : stdout, text);
}

void PrintErr(const QString& text)
{
    printLine(stderr, text);
}

int UsageError(const QString& text)
{
    PrintErr(QStringLiteral("zembrik-cli: ") + text);
    return ExitUsage;
}

int Failure(const QString& text)
{
    PrintErr(QStringLiteral("zembrik-cli: ") + text);
    return ExitFailure;
}

bool ParseCommand(QCommandLineParser& parser, const QStringList& args, int minPositional,
                  int maxPositional, int* status)
{
    const QCommandLineOption help({QStringLiteral("h"), QStringLiteral("help")},
                                  QStringLiteral("Show this command's options."));
    parser.addOption(help);
    if (!parser.parse(args)) {
        *status = UsageError(parser.errorText());
        return false;
    }
    if (parser.isSet(help)) {
        QString text = parser.helpText();
        text.replace(QStringLiteral("zembrik-cli [options]"),
                     QStringLiteral("zembrik-cli ") + currentCommand + QStringLiteral(" [options]"));
        std::fputs(text.toUtf8().constData(), stdout);
        *status = ExitOk;
        return false;
    }
    const qsizetype n = parser.positionalArguments().size();
    if (n < minPositional || n > maxPositional) {
        *status = UsageError(n < minPositional ? QStringLiteral("missing argument")
                                               : QStringLiteral("unexpected argument \"%1\"")
                                                     .arg(parser.positionalArguments().value(maxPositional)));
        return false;
    }
    return true;
}

bool ApplySettingsOption(const QCommandLineParser& parser, int* status)
{
    if (!parser.isSet(QStringLiteral("settings")))
        return true;
    const QString file = parser.value(QStringLiteral("settings"));
    if (file.isEmpty()) {
        *status = UsageError(QStringLiteral("--settings needs a file name"));
        return false;
    }
    // Settings are never standard output: "-" is a file of that name.
    SetSettingsFile(file == QLatin1String("-") ? QStringLiteral("./-") : file);
    return true;
}

bool CheckFiles(const std::vector<TNamedFile>& outputs, const std::vector<TNamedFile>& inputs, int* status)
{
    for (const TNamedFile& f : outputs) {
        if (f.path.isEmpty()) {
            *status = UsageError(QStringLiteral("%1 needs a file name").arg(f.role));
            return false;
        }
    }
    if (const QString clash = FindSameFile(outputs, inputs); !clash.isEmpty()) {
        *status = Failure(clash + QStringLiteral("; nothing was written"));
        return false;
    }
    for (const TNamedFile& f : outputs)
        stdoutTaken = stdoutTaken || isStandardOutput(f.path);
    return true;
}

bool WriteOutput(const QString& file, const QByteArray& bytes, int* status)
{
    const QString why = WriteOutputFile(file, bytes);
    if (why.isEmpty())
        return true;
    *status = Failure(QStringLiteral("cannot write \"%1\": %2").arg(file, why));
    return false;
}

bool WritePng(const QString& file, const QImage& picture, int* status)
{
    const QByteArray png = PngBytes(picture);
    if (png.isEmpty()) {
        *status = Failure(QStringLiteral("cannot write \"%1\": the picture cannot be encoded as PNG").arg(file));
        return false;
    }
    return WriteOutput(file, png, status);
}

void ReportWritten(const QString& file)
{
    if (file != QLatin1String("-"))
        PrintOut(file);
}

QList<QCommandLineOption> WhoamiOptions()
{
    return {SettingsOption(QStringLiteral("Settings file to read."))};
}

int CmdWhoami(const QStringList& args)
{
    QCommandLineParser parser;
    parser.addOptions(WhoamiOptions());
    int status = ExitOk;
    if (!ParseCommand(parser, args, 0, 0, &status) || !ApplySettingsOption(parser, &status))
        return status;

    TMori mori{};
    if (const QString err = SettingsLoad(mori); !err.isEmpty())
        PrintErr(QStringLiteral("zembrik-cli: ") + err);
    const auto [player, village] = RegStr.isEmpty() ? std::pair(NobodyPlayer, NobodyVillage) : RecordNames(mori);
    PrintOut(UserLine(player, village));
    PrintOut(QStringLiteral("RdcType=%1 DsnType=%2").arg(RdcType).arg(DsnType));
    return ExitOk;
}

// Qt's own diagnostics (a missing runtime folder on a headless machine, font
// notes) are not the tool's output; only critical messages get through.
static void quietMessages(QtMsgType type, const QMessageLogContext&, const QString& msg)
{
    if (type == QtCriticalMsg || type == QtFatalMsg)
        PrintErr(QStringLiteral("zembrik-cli: ") + msg);
}

// libpng prints its own "libpng error: ..." line on standard error when a
// picture's compressed data are broken, before the tool says what happened in
// its own words; Qt's picture reader gives no way to stop it. So the standard
// error stream is passed through a filter that drops libpng's lines and hands
// every other line on to the real standard error as it is complete.
// (Sanitizer reports write to the descriptor directly and never pass here.)
namespace {

// Holds the start of a line until its end comes. Trivially destructible, so
// that it outlives every flush of standard error at exit.
struct TErrFilter {
    std::array<char, 4096> pending;
    std::size_t used = 0;

    static void pass(std::string_view line)
    {
        if (line.starts_with("libpng "))
            return;
        while (!line.empty()) {
            const ssize_t n = ::write(STDERR_FILENO, line.data(), line.size());
            if (n <= 0)
                return;
            line.remove_prefix(static_cast<std::size_t>(n));
        }
    }

    void add(std::string_view text)
    {
        while (!text.empty()) {
            const std::size_t nl = text.find('\n');
            const std::size_t take = nl == std::string_view::npos ? text.size() : nl + 1;
            // A line longer than the room goes on in pieces, unfiltered.
            if (used + take > pending.size()) {
                pass({pending.data(), used});
                used = 0;
                if (take > pending.size()) {
                    pass(text.substr(0, take));
                    text.remove_prefix(take);
                    continue;
                }
            }
            std::copy_n(text.data(), take, pending.data() + used);
            used += take;
            text.remove_prefix(take);
            if (pending[used - 1] == '\n') {
                pass({pending.data(), used});
                used = 0;
            }
        }
    }
};
TErrFilter errFilter;

ssize_t errFilterWrite(void*, const char* data, std::size_t size)
{
    errFilter.add({data, size});
    return static_cast<ssize_t>(size);
}

int errFilterClose(void*)
{
    TErrFilter::pass({errFilter.pending.data(), errFilter.used});
    errFilter.used = 0;
    return 0;
}

void filterLibpngLines()
{
    const cookie_io_functions_t io{nullptr, errFilterWrite, nullptr, errFilterClose};
    if (FILE* filtered = fopencookie(nullptr, "w", io)) {
        std::setvbuf(filtered, nullptr, _IOLBF, BUFSIZ);
        stderr = filtered;
    }
}

}  // namespace

namespace {

// Runs the command args name (the tool's name first).
int runCommand(const QStringList& args)
{
    if (args.size() < 2)
        return UsageError(QStringLiteral("no command given; see --help"));
    const QString cmd = args[1];
    if (cmd == QLatin1String("--help") || cmd == QLatin1String("-h") || cmd == QLatin1String("help")) {
        std::fputs(GlobalHelp().toUtf8().constData(), stdout);
        return ExitOk;
    }
    if (cmd == QLatin1String("--version") || cmd == QLatin1String("-v")) {
        PrintOut(VersionString());
        return ExitOk;
    }

    // The command's own words, with the tool's name first as the parser expects.
    auto rest = [&](int skip) {
        currentCommand = args.mid(1, skip).join(QLatin1Char(' '));
        QStringList r{args[0]};
        r += args.mid(1 + skip);
        return r;
    };
    try {
        if (cmd == QLatin1String("qr")) {
            const QString sub = args.value(2);
            if (const TCommand* command = FindCommand(QStringLiteral("qr ") + sub); command && !sub.isEmpty())
                return command->Main(rest(2));
            return UsageError(sub.isEmpty() ? QStringLiteral("qr needs encode or decode")
                                            : QStringLiteral("unknown qr command \"%1\"").arg(sub));
        }
        if (const TCommand* command = FindCommand(cmd); command && !cmd.contains(QLatin1Char(' ')))
            return command->Main(rest(1));
    } catch (const std::exception& e) {
        return Failure(QString::fromUtf8(e.what()));
    }
    return UsageError(QStringLiteral("unknown command \"%1\"; see --help").arg(cmd));
}

}  // namespace

int main(int argc, char** argv)
{
    filterLibpngLines();
    qInstallMessageHandler(quietMessages);
    // Drawing text into pictures needs a GUI application, never a screen.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    // No event loop runs here: Qt's own event dispatcher starts quicker than GLib's.
    if (qEnvironmentVariableIsEmpty("QT_NO_GLIB"))
        qputenv("QT_NO_GLIB", "1");
    QGuiApplication app(argc, argv);
    // The tool shares the window program's settings, and so its registration.
    SetSettingsProgramName(QStringLiteral("zembrik"));

    // Names as the system gives them: a file name that is not UTF-8 still opens.
    QStringList args;
    for (int i = 0; i < argc; ++i)
        args << DecodeFileName(QByteArray(argv[i]));
    const int status = runCommand(args);
    // The command is done, its threads joined and its files closed. What is
    // left is tearing down Qt and the libraries it loaded, several
    // milliseconds of a run, which the system does at once when the process
    // ends here.
    std::fflush(nullptr);
    std::fclose(stderr);  // the filter passes on a last line it holds
    std::_Exit(status);
}
