#pragma once
// File names between the system's bytes and QString.

#include <QtCore/QByteArray>
#include <QtCore/QString>

// File names as the system gives them. A name need not be UTF-8; each byte
// that is not part of a UTF-8 character is kept as the lone code unit
// U+DC80..U+DCFF (Python's "surrogateescape"), so the name survives a QString
// and opens again. Valid UTF-8 decodes as QString::fromUtf8 does.
[[nodiscard]] QString DecodeFileName(const QByteArray& native);
[[nodiscard]] QByteArray EncodeFileName(const QString& name);
