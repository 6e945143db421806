#pragma once
// The commands of zembrik-cli as one table: each command's words, what it
// takes, its options and its entry. The global help is made from the table,
// so that it shows every option each command really takes, with the values
// its own help names: the two cannot drift apart.

#include <vector>

#include <QtCore/QCommandLineOption>
#include <QtCore/QList>
#include <QtCore/QString>
#include <QtCore/QStringList>

struct TCommand {
    QString Words;      // "make", "qr encode"
    QString Arguments;  // what comes before the options: "PICTURE...", "[PICTURE]", "" for none
    QString Summary;    // what the command does, for the global help
    // The command's options (its --help aside), as its parser takes them.
    // An option's value name is the value's form ("0..6", "0|1|2", "FILE").
    QList<QCommandLineOption> (*Options)();
    // Names of the options the command cannot do without (shown unbracketed).
    QStringList Required;
    // Runs the command; args holds the tool's name followed by the command's
    // own words.
    int (*Main)(const QStringList& args);
};

// Every command, in the order the global help lists them.
[[nodiscard]] const std::vector<TCommand>& Commands();
// The command of words ("qr decode"); null for none.
[[nodiscard]] const TCommand* FindCommand(const QString& words);
// One command's synopsis: its words, arguments and options, each option as
// "[--name VALUE]" ("-o" for a one-letter option), required ones unbracketed.
[[nodiscard]] QString Synopsis(const TCommand& command);
// The text of "zembrik-cli --help".
[[nodiscard]] QString GlobalHelp();
