// zembrik-cli --help against every command's own options: each command's
// entry lists exactly the options the command takes, with the value form its
// own help names, and a number just outside a listed range is refused by the
// command as the help says.

#include <gtest/gtest.h>

#include <map>

#include <QtCore/QRegularExpression>
#include <QtCore/QTemporaryDir>

#include "tests/cli/cli_run.h"

namespace {

struct THelpEntry {
    QStringList words;  // "qr", "decode"
    QString text;       // the entry's synopsis, continuation lines joined
};

// The command entries of the global help: a line of two spaces and a
// lower-case word starts one, deeper-indented lines go on with it.
std::vector<THelpEntry> helpEntries(const QString& help)
{
    std::vector<THelpEntry> entries;
    const QString commands = help.section(QStringLiteral("Commands:\n"), 1).section(QStringLiteral("\n\n"), 0, 0);
    for (const QString& line : commands.split(QLatin1Char('\n'))) {
        // The summary stands apart, two spaces or more from the synopsis, or
        // on lines of its own far in.
        static const QRegularExpression start(QStringLiteral("^  [a-z]")), summary(QStringLiteral("^ {20}"));
        const QString synopsis = line.trimmed().section(QStringLiteral("  "), 0, 0);
        if (start.match(line).hasMatch())
            entries.push_back({{}, synopsis});
        else if (!entries.empty() && !summary.match(line).hasMatch())
            entries.back().text += QLatin1Char(' ') + synopsis;
    }
    for (THelpEntry& e : entries) {
        for (const QString& w : e.text.split(QLatin1Char(' '))) {
            static const QRegularExpression word(QStringLiteral("^[a-z][a-z-]*$"));
            if (!word.match(w).hasMatch())
                break;
            e.words += w;
            if (w != QLatin1String("qr"))
                break;
        }
    }
    return entries;
}

// The options of a command's own help, each as the global help writes it:
// "--kind 0..6", "-o OUT.png", "--dither".
QStringList commandOptions(const QString& help)
{
    QStringList options;
    static const QRegularExpression line(
        QStringLiteral("^  (?:-([a-zA-Z]), )?(?:--([a-z][a-z-]*)|-([a-zA-Z]))(?: <([^>]+)>)?\\s"),
        QRegularExpression::MultilineOption);
    for (auto it = line.globalMatch(help); it.hasNext();) {
        const auto m = it.next();
        const QString shortName = m.captured(1).isEmpty() ? m.captured(3) : m.captured(1);
        const QString name = shortName.isEmpty() ? QStringLiteral("--") + m.captured(2) : QStringLiteral("-") + shortName;
        if (name == QLatin1String("-h"))
            continue;
        options += m.captured(4).isEmpty() ? name : name + QLatin1Char(' ') + m.captured(4);
    }
    return options;
}

}  // namespace

TEST(CliHelp, EveryCommandsEntryListsExactlyItsOwnOptions)
{
    const CliResult help = RunCli({QStringLiteral("--help")});
    ASSERT_EQ(help.status, 0);
    const std::vector<THelpEntry> entries = helpEntries(help.out);
    ASSERT_GE(entries.size(), 10u) << help.out.toStdString();
    for (const THelpEntry& e : entries) {
        SCOPED_TRACE(e.text.toStdString());
        const CliResult own = RunCli(e.words + QStringList{QStringLiteral("--help")});
        ASSERT_EQ(own.status, 0);
        const QStringList options = commandOptions(own.out);
        for (const QString& option : options)
            EXPECT_TRUE(e.text.contains(option)) << option.toStdString();
        // And nothing the command does not take.
        static const QRegularExpression named(QStringLiteral("(?:^|[ \\[])(--?[a-z][a-z-]*)"));
        for (auto it = named.globalMatch(e.text); it.hasNext();) {
            const QString name = it.next().captured(1);
            EXPECT_TRUE(options.contains(name) ||
                        std::any_of(options.begin(), options.end(),
                                    [&](const QString& o) { return o.startsWith(name + QLatin1Char(' ')); }))
                << name.toStdString();
        }
    }
    // What the help once left out or got wrong.
    EXPECT_TRUE(help.out.contains(QStringLiteral("[--crop X,Y,W,H]")));
    EXPECT_TRUE(help.out.contains(QStringLiteral("[--fit whole|aspect]")));
    EXPECT_FALSE(help.out.contains(QStringLiteral("0|1]")));
}

TEST(CliHelp, NumbersJustOutsideAListedRangeAreRefused)
{
    QTemporaryDir dir;
    const CliResult help = RunCli({QStringLiteral("--help")});
    ASSERT_EQ(help.status, 0);
    // Values that get each command past its other checks.
    const std::map<QString, QString> sample{{QStringLiteral("CxR"), QStringLiteral("2x2")},
                                            {QStringLiteral("KIND"), QStringLiteral("1")}};
    const std::map<QString, QStringList> extra{
        {QStringLiteral("qr encode"), {QStringLiteral("--text"), QStringLiteral("A")}}};
    static const QRegularExpression range(QStringLiteral("\\[--([a-z-]+) (-?\\d+)(?:\\.\\.|\\|)(?:-?\\d+\\|)*(-?\\d+)\\]"));
    int ranges = 0;
    for (const THelpEntry& e : helpEntries(help.out)) {
        // The entry with its required options and arguments filled in.
        QStringList base = e.words;
        const QStringList parts = e.text.split(QLatin1Char(' ')).mid(e.words.size());
        int depth = 0;  // inside [...]: optional
        for (int i = 0; i < parts.size(); ++i) {
            const QString& p = parts[i];
            const int before = depth;
            depth += int(p.count(QLatin1Char('['))) - int(p.count(QLatin1Char(']')));
            if (before > 0 || p.startsWith(QLatin1Char('[')))
                continue;
            if (p.startsWith(QLatin1Char('-'))) {
                const QString value = parts.value(i + 1);
                base << p << (sample.count(value) ? sample.at(value) : dir.filePath(QStringLiteral("out.png")));
                ++i;
            } else if (p == p.toUpper()) {
                base << (sample.count(p) ? sample.at(p) : dir.filePath(QStringLiteral("missing.png")));
            }
        }
        const QString words = e.words.join(QLatin1Char(' '));
        if (extra.count(words))
            base += extra.at(words);
        if (e.text.contains(QStringLiteral("--settings")))
            base << QStringLiteral("--settings") << dir.filePath(QStringLiteral("Setup.ini"));
        for (auto it = range.globalMatch(e.text); it.hasNext();) {
            const auto m = it.next();
            const QString option = QStringLiteral("--") + m.captured(1);
            const int lo = m.captured(2).toInt(), hi = m.captured(3).toInt();
            SCOPED_TRACE((words + QLatin1Char(' ') + option).toStdString());
            ++ranges;
            for (const int outside : {lo - 1, hi + 1}) {
                const CliResult r = RunCli(base + QStringList{option, QString::number(outside)});
                EXPECT_EQ(r.status, 2) << r.err.toStdString();
                EXPECT_TRUE(r.err.contains(option)) << r.err.toStdString();
            }
            for (const int inside : {lo, hi}) {
                const CliResult r = RunCli(base + QStringList{option, QString::number(inside)});
                EXPECT_FALSE(r.err.contains(option + QStringLiteral(" must"))) << r.err.toStdString();
            }
        }
    }
    // --kind and --reduction of make, --reduction of mural, --version and --mask of qr encode.
    EXPECT_GE(ranges, 5);
}
