#pragma once
// Runs zembrik-cli as a user would and collects what it printed.

#include <QtCore/QProcess>
#include <QtCore/QString>
#include <QtCore/QStringList>

struct CliResult {
    int status = -1;
    QString out;
    QString err;
};

// A run that takes longer than timeoutMs is stopped and has status -1.
inline CliResult RunCli(const QStringList& args, const QByteArray& input = {}, int timeoutMs = 300000)
{
    QProcess p;
    p.start(QStringLiteral(ZEMBRIK_CLI), args);
    p.waitForStarted();
    if (!input.isEmpty())
        p.write(input);
    p.closeWriteChannel();
    if (!p.waitForFinished(timeoutMs)) {
        p.kill();
        p.waitForFinished();
        CliResult stuck;
        stuck.err = QStringLiteral("(stopped after %1 ms)").arg(timeoutMs);
        return stuck;
    }
    CliResult r;
    r.status = p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
    r.out = QString::fromUtf8(p.readAllStandardOutput());
    r.err = QString::fromUtf8(p.readAllStandardError());
    return r;
}

// The RegStr text of a registration of player "ABC" from village "XYZ":
// record bytes 42..87 and 103..107, each complemented, as two upper-case
// hexadecimal digits. Written out by hand so the tests do not lean on the
// program's own encoder of it.
inline QByteArray RegStrAbcXyz()
{
    QByteArray id(51, '\0');
    const char player[] = {'A', 0, 'B', 0, 'C', 0};
    const char village[] = {'X', 0, 'Y', 0, 'Z', 0};
    for (int i = 0; i < 6; ++i) {
        id[44 - 42 + i] = player[i];
        id[66 - 42 + i] = village[i];
    }
    QByteArray reg;
    for (const char b : id)
        reg += QByteArray::number(255 - static_cast<unsigned char>(b), 16).rightJustified(2, '0').toUpper();
    return reg;
}
