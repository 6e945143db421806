#pragma once
// Symbols made by an independent encoder, the qrencode command, for the
// decoder tests.

#include <QtCore/QByteArray>
#include <QtCore/QProcess>
#include <QtCore/QStringList>
#include <QtCore/QTemporaryDir>
#include <QtGui/QImage>

#include <string>

// Runs "qrencode -t PNG -o FILE args..." with input on standard input and
// loads the picture (the first one of a structured append sequence, which
// qrencode writes as FILE-01, FILE-02, ...); a null picture and a reason in
// why when it failed.
inline QImage QrEncode(const QStringList& args, const QByteArray& input, std::string* why = nullptr)
{
    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("symbol.png"));
    QProcess p;
    p.start(QStringLiteral("qrencode"), QStringList{QStringLiteral("-t"), QStringLiteral("PNG"),
                                                    QStringLiteral("-o"), file} + args);
    if (!p.waitForStarted()) {
        if (why)
            *why = "qrencode did not start (is it installed?)";
        return {};
    }
    p.write(input);
    p.closeWriteChannel();
    p.waitForFinished(60000);
    if (p.exitStatus() != QProcess::NormalExit || p.exitCode() != 0) {
        if (why)
            *why = "qrencode failed: " + p.readAllStandardError().toStdString();
        return {};
    }
    QImage picture(file);
    if (picture.isNull())
        picture.load(dir.filePath(QStringLiteral("symbol-01.png")));
    return picture;
}

// The decoder's text for bytes of an 8-bit segment: "$" and two upper-case
// hexadecimal digits each.
inline QString DollarHex(const QByteArray& bytes)
{
    QString s;
    for (const char b : bytes)
        s += QStringLiteral("$%1").arg(static_cast<unsigned char>(b), 2, 16, QLatin1Char('0')).toUpper();
    return s;
}
