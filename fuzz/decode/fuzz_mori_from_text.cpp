// libFuzzer harness: parsing a decoded text into a design record. The input
// is the text in UTF-8.

#include <cstddef>
#include <cstdint>

#include <QtCore/QString>

#include "design/uTobiMoriQR.h"
#include "design/uTobiMoriQRRead.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const QString text = QString::fromUtf8(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
    TMori mori{};
    const bool ok = MoriFromText(text, mori);
    // Only a text of exactly 620 three-character groups can succeed.
    if (ok && text.size() != 3 * MoriPlainSize)
        __builtin_trap();
    return 0;
}
