// libFuzzer harness: the settings store reading any Setup.ini. The input is
// the file's bytes. Whatever the file holds, loading gives values in range
// and a RegStr that is empty or a whole registration; a changed value then
// saves, and reading the saved file back gives exactly the values saved.

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>

#include <QtCore/QCoreApplication>
#include <QtCore/QFile>
#include <QtCore/QTemporaryDir>

#include "settings/uReg.h"

namespace {

QTemporaryDir* scratch = nullptr;

// Names the broken promise before stopping, so a crash input explains itself.
#define check(ok) ((ok) ? void(0) : (std::fprintf(stderr, "failed: %s (line %d)\n", #ok, __LINE__), __builtin_trap()))

}  // namespace

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv)
{
    static QCoreApplication app(*argc, *argv);
    scratch = new QTemporaryDir;
    check(scratch->isValid());
    SetSettingsFile(scratch->filePath(QStringLiteral("Setup.ini")));
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const QString file = SettingsFilePath();
    QFile::remove(file + QStringLiteral(".bak"));
    {
        QFile f(file);
        check(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        check(f.write(reinterpret_cast<const char*>(data), static_cast<qint64>(size)) == qint64(size));
    }
    RegStr.clear();
    RdcType = DsnType = 0;
    OpenFolder.clear();

    TMori mori{};
    (void)SettingsLoad(mori);
    check(RdcType >= 0 && RdcType <= 2 && DsnType >= 0 && DsnType <= 6);
    check(RegStr.isEmpty() || RegStr.size() == RegStrLength);
    if (!RegStr.isEmpty()) {
        TMori again{};
        check(RegStrToMori(again) && again == mori);
    }

    DsnType = (DsnType + 1) % 7;
    const QString reg = RegStr;
    const int rdc = RdcType;
    const int dsn = DsnType;
    const QString folder = OpenFolder;
    check(SettingsSave().isEmpty());

    RegStr.clear();
    RdcType = DsnType = 0;
    OpenFolder.clear();
    check(SettingsLoad(mori).isEmpty());
    check(RegStr == reg && RdcType == rdc && DsnType == dsn && OpenFolder == folder);
    return 0;
}
