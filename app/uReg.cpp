/*
 * Keeps the program's settings in global variables and carries them to and from an INI file.
 * SettingsLoad reads the file, brings the values into range and decodes the registration into the
 * caller's TMori; SettingsSave writes the globals back. RegStrSet and RegStrToMori translate
 * between the identity bytes and their text form, RegStr. Loading and saving return an error
 * sentence, empty on success.
 */
#include "app/uReg.h"

#include <QtCore/QCoreApplication>
#include <QtCore/QDir>
#include <QtCore/QFileInfo>
#include <QtCore/QSettings>
#include <QtCore/QStandardPaths>
#include <QtCore/QUrl>
#include <QtGui/QDesktopServices>

#include "imaging/uMoriBitmap.h"
#include "zembrik_version.h"

// The values set here are also the defaults, since SettingsLoad falls back on what a variable
// holds when its key is absent. After a load DsnType is within 0..6, and RdcType is 0..2 or
// RdcTypePerceptual.
QString RegStr;
int RdcType = 0;
int DsnType = 0;
QString OpenFolder;
bool RdcDither = false;

namespace {

const QString SettingsFileName = QStringLiteral("Setup.ini");
const QString KeyRegStr = QStringLiteral("Setup/RegStr");
const QString KeyRdcType = QStringLiteral("Setup/RdcType");
const QString KeyDsnType = QStringLiteral("Setup/DsnType");
const QString KeyOpenFolder = QStringLiteral("Setup/OpenFolder");
const QString KeyRdcType3 = QStringLiteral("Setup/RdcType3");
const QString KeyDither = QStringLiteral("Setup/Dither");

// Empty means not overridden.
QString settingsFileOverride;
QString programNameOverride;

// The identity bytes in RegStr order: the head 42..87, then the tail 103..107.
template <typename F>
void forEachIdentityByte(F&& f)
{
    // A false from f ends the whole walk, the tail included.
    for (int i = 0; i < MoriIdHeadSize; ++i)
        if (!f(MoriIdHeadOffset + i))
            return;
    for (int i = 0; i < MoriIdTailSize; ++i)
        if (!f(MoriIdTailOffset + i))
            return;
}

QString statusText(QSettings::Status status)
{
    return status == QSettings::FormatError ? QStringLiteral("it is not a valid settings file")
                                            : QStringLiteral("it cannot be read or written");
}

// Creates the folder of the settings file with its missing parents.
QString ensureFolder(const QString& file)
{
    const QString folder = QFileInfo(file).absolutePath();
    if (QFileInfo(folder).isDir() || QDir().mkpath(folder))
        return {};
    return QStringLiteral("Cannot create the settings folder \"%1\".").arg(QDir::toNativeSeparators(folder));
}

int clamp(int v, int lo, int hi)
{
    return v < lo ? lo : (v > hi ? hi : v);
}

int readInt(const QSettings& s, const QString& key, int def)
{
    bool ok = false;
    // Read as text so that anything but a whole number gives def: " 2 " is 2, while "abc" or a
    // missing key is def.
    const int v = s.value(key).toString().trimmed().toInt(&ok);
    return ok ? v : def;
}

}  // namespace

QString SettingsProgramName()
{
    if (!programNameOverride.isEmpty())
        return programNameOverride;
    QString path;
    // applicationFilePath() needs the application object; before there is one, the link in /proc
    // names the program on Linux.
    if (QCoreApplication::instance())
        path = QCoreApplication::applicationFilePath();
    if (path.isEmpty())
        path = QFileInfo(QStringLiteral("/proc/self/exe")).canonicalFilePath();
    const QString base = QFileInfo(path).completeBaseName();
    return base.isEmpty() ? QStringLiteral("zembrik") : base;
}

void SetSettingsProgramName(const QString& name)
{
    programNameOverride = name;
}

QString LocalAppDataPath()
{
    return QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation);
}

QString SettingsFolder()
{
    // The program's name is part of the path, so a renamed executable has settings of its own.
    return LocalAppDataPath() + QLatin1Char('/') + MakerName() + QLatin1Char('/') + SettingsProgramName() +
           QLatin1Char('/');
}

QString SettingsFilePath()
{
    return settingsFileOverride.isEmpty() ? SettingsFolder() + SettingsFileName : settingsFileOverride;
}

void SetSettingsFile(const QString& file)
{
    settingsFileOverride = file;
}

QString SettingsLoad(TMori& mori)
{
    // Done before anything can fail, so an early return leaves no earlier identity in mori.
    MoriClear(mori);
    const QString file = SettingsFilePath();
    if (QString err = ensureFolder(file); !err.isEmpty())
        return err;
    const QFileInfo info(file);
    // A file that does not exist yet is no error: the load goes on and the variables keep their
    // values.
    if (info.exists() && (!info.isFile() || !info.isReadable()))
        return QStringLiteral("Cannot read the settings file \"%1\".").arg(QDir::toNativeSeparators(file));

    QSettings s(file, QSettings::IniFormat);
    if (s.status() != QSettings::NoError)
        return QStringLiteral("Cannot read the settings file \"%1\": %2.")
            .arg(QDir::toNativeSeparators(file), statusText(s.status()));

    RegStr = s.value(KeyRegStr, RegStr).toString();
    RdcType = readInt(s, KeyRdcType, RdcType);
    const bool third = readInt(s, KeyRdcType3, 0) == 1;
    DsnType = readInt(s, KeyDsnType, DsnType);
    OpenFolder = s.value(KeyOpenFolder, OpenFolder).toString();
    RdcDither = readInt(s, KeyDither, RdcDither ? 1 : 0) == 1;

    // The length is compared first because RegStrToMori stops after the digits it needs and would
    // accept a longer text. A registration that fails either test counts as none.
    if (!RegStr.isEmpty() && (RegStr.size() != RegStrLength || !RegStrToMori(mori)))
        RegStr.clear();
    // Clamped before the flag is looked at: a stored 5 becomes 2, and with RdcType3 at 1 that
    // turns into RdcTypePerceptual.
    RdcType = clamp(RdcType, 0, 2);
    if (RdcType == 2 && third)
        RdcType = RdcTypePerceptual;
    DsnType = clamp(DsnType, 0, 6);
    return {};
}

QString SettingsSave()
{
    const QString file = SettingsFilePath();
    if (QString err = ensureFolder(file); !err.isEmpty())
        return err;
    QSettings s(file, QSettings::IniFormat);
    s.setValue(KeyRegStr, RegStr);
    // RdcTypePerceptual is split over two keys, 2 here and 1 in RdcType3; a plain 2 has 0 there.
    // SettingsLoad joins them again, so both must be written together.
    s.setValue(KeyRdcType, RdcType == RdcTypePerceptual ? 2 : RdcType);
    s.setValue(KeyRdcType3, RdcType == RdcTypePerceptual ? 1 : 0);
    s.setValue(KeyDsnType, DsnType);
    s.setValue(KeyDither, RdcDither ? 1 : 0);
    // An empty folder leaves the one already in the file.
    if (!OpenFolder.isEmpty())
        s.setValue(KeyOpenFolder, OpenFolder);
    // QSettings writes through a temporary file and renames it into place.
    s.sync();
    // The status tells of a failed write only after sync, as setValue merely caches.
    if (s.status() != QSettings::NoError)
        return QStringLiteral("Cannot save the settings file \"%1\": %2.")
            .arg(QDir::toNativeSeparators(file), statusText(s.status()));
    return {};
}

int ReductionOfRdcType(int rdcType)
{
    switch (rdcType) {
    case 0:
        return RdcPopular;
    case 1:
        return RdcMedianCut;
    case RdcTypePerceptual:
        return RdcPerceptual;
    // A 2 without the perceptual flag also ends here.
    default:
        return -1;
    }
}

void RegStrSet(const TMori& mori)
{
    QString text;
    text.reserve(RegStrLength);
    forEachIdentityByte([&](int offset) {
        // Each byte is stored as its complement in two upper-case digits: 0x41 gives 255 - 65 =
        // 190, "BE". RegStrToMori turns "BE" back into 0x41.
        text += QStringLiteral("%1").arg(255 - mori[offset], 2, 16, QLatin1Char('0')).toUpper();
        return true;
    });
    RegStr = text;
}

bool RegStrToMori(TMori& mori)
{
    MoriClear(mori);
    bool valid = true;
    qsizetype pos = 0;
    forEachIdentityByte([&](int offset) {
        const QString pair = RegStr.mid(pos, 2);
        pos += 2;
        bool ok = !pair.isEmpty();
        // The digits are checked one by one because toUInt alone would also take a sign or a
        // blank, as in "+5".
        for (const QChar c : pair)
            ok = ok && ((c >= u'0' && c <= u'9') || (c >= u'A' && c <= u'F') || (c >= u'a' && c <= u'f'));
        const uint v = ok ? pair.toUInt(&ok, 16) : 0;
        if (!ok) {
            valid = false;
            return false;
        }
        mori[offset] = static_cast<std::uint8_t>(~v & 0xFF);
        return true;
    });
    return valid;
}

QString VersionString()
{
    return QStringLiteral(ZEMBRIK_VERSION_STRING);
}

QString MakerName()
{
    return QStringLiteral("TAWNEL STUDIO");
}

QString ProductURL()
{
    return QStringLiteral(ZEMBRIK_PRODUCT_URL);
}

bool OpenURL(const QString& text)
{
    // StrictMode makes a malformed address an invalid QUrl, for which openUrl returns false.
    return QDesktopServices::openUrl(QUrl(text, QUrl::StrictMode));
}
