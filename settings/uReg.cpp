#include "settings/uReg.h"

#include <QtCore/QCoreApplication>
#include <QtCore/QDir>
#include <QtCore/QFile>
#include <QtCore/QFileInfo>
#include <QtCore/QSettings>
#include <QtCore/QTemporaryDir>
#include <QtCore/QStandardPaths>
#include <QtCore/QUrl>
#include <QtGui/QDesktopServices>

#include "imaging/uOutputFile.h"
#include "imaging/uMoriBitmap.h"
#include "zembrik_version.h"

QString RegStr;
int RdcType = 0;
int DsnType = 0;
QString OpenFolder;
bool RdcDither = false;
QString Language;

namespace {

const QString SettingsFileName = QStringLiteral("Setup.ini");
const QString KeyRegStr = QStringLiteral("Setup/RegStr");
const QString KeyRdcType = QStringLiteral("Setup/RdcType");
const QString KeyDsnType = QStringLiteral("Setup/DsnType");
const QString KeyOpenFolder = QStringLiteral("Setup/OpenFolder");
const QString KeyRdcType3 = QStringLiteral("Setup/RdcType3");
const QString KeyDither = QStringLiteral("Setup/Dither");
const QString KeyLanguage = QStringLiteral("Setup/Language");

const QString BackupSuffix = QStringLiteral(".bak");

QString settingsFileOverride;
QString programNameOverride;

struct TValues {
    QString regStr;
    int rdcType = 0;
    int dsnType = 0;
    QString openFolder;
    bool dither = false;
    QString language;
    bool operator==(const TValues&) const = default;
};

TValues current()
{
    return {RegStr, RdcType, DsnType, OpenFolder, RdcDither, Language};
}

// What the last load found: whether the whole file could be read, and the
// values it gave, so a save can tell whether the user changed anything.
struct TLoaded {
    bool complete = true;
    TValues values;
} loaded;

// The identity bytes in RegStr order: the head 42..87, then the tail 103..107.
template <typename F>
void forEachIdentityByte(F&& f)
{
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

QString cannotRead(const QString& file)
{
    return QStringLiteral("Cannot read the settings file \"%1\".").arg(QDir::toNativeSeparators(file));
}

// Runs use(settings) on a scratch copy of text and returns what failed, empty
// when use ran and returned empty. Qt's reader keeps every file it has read in
// a process-wide cache, trusted while the size and the time of change stay the
// same, so a file rewritten within the same millisecond at the same size would
// be read stale; a fresh name each time is read afresh. The copy is made in
// the temporary folder, or beside the settings file when that folder is full
// or unwritable; it must read back whole before it is used, since a settings
// object would take an empty or cut copy for a file without keys.
template <typename F>
QString withScratchCopy(const QByteArray& text, const QString& settingsFile, F&& use)
{
    QString why;
    for (const QString& folder : {QDir::tempPath(), QFileInfo(settingsFile).absolutePath()}) {
        QTemporaryDir scratch(folder + QStringLiteral("/.zembrik-settings-XXXXXX"));
        if (!scratch.isValid()) {
            why = scratch.errorString();
            continue;
        }
        const QString name = scratch.filePath(SettingsFileName);
        why = WriteNewFile(name, text);
        if (why.isEmpty()) {
            QFile f(name);
            if (!f.open(QIODevice::ReadOnly) || f.readAll() != text)
                why = QStringLiteral("the copy does not read back as written");
        }
        if (why.isEmpty()) {
            QSettings s(name, QSettings::IniFormat);
            why = use(s);
        }
        if (why.isEmpty())
            return {};
    }
    return why;
}

int clamp(int v, int lo, int hi)
{
    return v < lo ? lo : (v > hi ? hi : v);
}

int readInt(const QSettings& s, const QString& key, int def)
{
    bool ok = false;
    const int v = s.value(key).toString().trimmed().toInt(&ok);
    return ok ? v : def;
}

}  // namespace

QString SettingsProgramName()
{
    if (!programNameOverride.isEmpty())
        return programNameOverride;
    QString path;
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
    // What was read from another file says nothing about this one: a save
    // must not be skipped because its values equal that file's.
    loaded = {};
}

QString SettingsLoad(TMori& mori)
{
    MoriClear(mori);
    loaded = {};
    const QString file = SettingsFilePath();
    if (QString err = ensureFolder(file); !err.isEmpty())
        return err;
    const QFileInfo info(file);
    if (info.exists() && (!info.isFile() || !info.isReadable())) {
        loaded.complete = false;
        return cannotRead(file);
    }

    QByteArray text;
    if (info.exists()) {
        QFile f(file);
        if (!f.open(QIODevice::ReadOnly)) {
            loaded.complete = false;
            return cannotRead(file);
        }
        text = f.readAll();
    }
    QString err;
    bool third = false;
    bool typeStored = false;
    auto readValues = [&](QSettings& s) {
        if (s.status() != QSettings::NoError) {
            // Keys before and after a bad line still read; the file is kept
            // unless the user changes something.
            loaded.complete = false;
            err = QStringLiteral("Cannot read the settings file \"%1\" in full: %2.")
                      .arg(QDir::toNativeSeparators(file), statusText(s.status()));
        }
        RegStr = s.value(KeyRegStr, RegStr).toString();
        typeStored = s.contains(KeyRdcType);
        RdcType = readInt(s, KeyRdcType, RdcType);
        third = readInt(s, KeyRdcType3, 0) == 1;
        DsnType = readInt(s, KeyDsnType, DsnType);
        OpenFolder = s.value(KeyOpenFolder, OpenFolder).toString();
        RdcDither = readInt(s, KeyDither, RdcDither ? 1 : 0) == 1;
        Language = s.value(KeyLanguage, Language).toString();
        return QString();
    };
    if (!text.isEmpty()) {
        if (const QString why = withScratchCopy(text, file, readValues); !why.isEmpty()) {
            // Read in place instead: only a file rewritten within the same
            // millisecond at the same size could be read stale that way,
            // which is far better than reading no registration at all.
            QSettings s(file, QSettings::IniFormat);
            readValues(s);
            const QString note = QStringLiteral("The settings file \"%1\" was read in place: no scratch copy of it "
                                                "could be made (%2).")
                                     .arg(QDir::toNativeSeparators(file), why);
            err = err.isEmpty() ? note : note + QLatin1Char(' ') + err;
        }
    }

    if (!RegStr.isEmpty() && (RegStr.size() != RegStrLength || !RegStrToMori(mori)))
        RegStr.clear();
    RdcType = clamp(RdcType, 0, 2);
    // A player who never chose a type starts on the perceptual one.
    if ((RdcType == 2 && third) || !typeStored)
        RdcType = RdcTypePerceptual;
    DsnType = clamp(DsnType, 0, 6);
    // Only a language the window speaks; anything else follows the desktop.
    if (Language != QLatin1String("ja") && Language != QLatin1String("en"))
        Language.clear();
    loaded.values = current();
    return err;
}

namespace {

// The values as the file stores them: タイプ3 is kept as RdcType 2 ("不明" to
// an older program) with RdcType3 naming it.
struct TStoredValues {
    int rdc = RdcType == RdcTypePerceptual ? 2 : RdcType;
    int rdc3 = RdcType == RdcTypePerceptual ? 1 : 0;
};

// The new text of the settings file, made from the old one on a scratch copy
// so that other keys survive; it is written in one piece later, since the
// status of a settings object opened on the real file would still speak of
// the old file. oldReg receives the registration the old text holds. Empty,
// or why no draft could be made.
QString draftSettings(const QByteArray& old, const QString& file, bool keepFileRegistration, QString& oldReg,
                      QByteArray& text)
{
    const TStoredValues stored;
    return withScratchCopy(old, file, [&](QSettings& s) {
        oldReg = s.value(KeyRegStr).toString();
        if (!keepFileRegistration)
            s.setValue(KeyRegStr, RegStr);
        s.setValue(KeyRdcType, stored.rdc);
        s.setValue(KeyRdcType3, stored.rdc3);
        s.setValue(KeyDsnType, DsnType);
        s.setValue(KeyDither, RdcDither ? 1 : 0);
        if (!OpenFolder.isEmpty())
            s.setValue(KeyOpenFolder, OpenFolder);
        if (!Language.isEmpty())
            s.setValue(KeyLanguage, Language);
        s.sync();
        // The status may still speak of bad lines in the old text, and then
        // says nothing of the write; the draft is judged by its keys.
        if (s.status() == QSettings::AccessError)
            return QStringLiteral("the scratch copy cannot be written");
        QFile f(s.fileName());
        if (!f.open(QIODevice::ReadOnly))
            return QStringLiteral("the scratch copy cannot be read");
        text = f.readAll();
        return QString();
    });
}

// Empty when the draft text holds every value and expectedReg as its
// registration; draftReg receives the registration it holds.
QString checkDraft(const QByteArray& text, const QString& file, const QString& expectedReg, QString& draftReg)
{
    const TStoredValues stored;
    return withScratchCopy(text, file, [&](QSettings& s) {
        draftReg = s.value(KeyRegStr).toString();
        const bool whole = draftReg == expectedReg && readInt(s, KeyRdcType, -1) == stored.rdc &&
                           readInt(s, KeyRdcType3, -1) == stored.rdc3 && readInt(s, KeyDsnType, -1) == DsnType &&
                           readInt(s, KeyDither, -1) == (RdcDither ? 1 : 0) &&
                           (OpenFolder.isEmpty() || s.value(KeyOpenFolder).toString() == OpenFolder) &&
                           (Language.isEmpty() || s.value(KeyLanguage).toString() == Language);
        return whole ? QString() : QStringLiteral("the new text does not hold the values");
    });
}

}  // namespace

QString SettingsSave()
{
    const QString file = SettingsFilePath();
    if (QString err = ensureFolder(file); !err.isEmpty())
        return err;
    // Opening a FIFO to read would wait for a writer for ever.
    const QFileInfo info(file);
    if (info.exists() && !info.isFile())
        return cannotRead(file);
    // Nothing to add: the file stays as it is, even when another program
    // (or another window) has written it since.
    if (current() == loaded.values)
        return {};

    auto cannotSave = [&](const QString& why) {
        return QStringLiteral("Cannot save the settings file \"%1\": %2.").arg(QDir::toNativeSeparators(file), why);
    };
    QByteArray old;
    if (info.exists()) {
        QFile f(file);
        if (!f.open(QIODevice::ReadOnly))
            return loaded.complete ? cannotRead(file) : cannotSave(QStringLiteral("the earlier file cannot be kept"));
        old = f.readAll();
    }
    if (!loaded.complete && info.exists()) {
        if (const QString why = WriteOutputFile(file + BackupSuffix, old); !why.isEmpty())
            return cannotSave(QStringLiteral("the earlier file cannot be kept as \"%1\": %2")
                                  .arg(QFileInfo(file).fileName() + BackupSuffix, why));
        old.clear();  // what could not be read is not carried into the new file
    }

    // A registration is taken out of the file only when the user dropped the
    // one this program had read; one that another program wrote since the
    // load, or one this program never saw, stays.
    const bool keepFileRegistration = RegStr.isEmpty() && loaded.values.regStr.isEmpty();

    QString oldReg;
    QByteArray text;
    const QString drafted = draftSettings(old, file, keepFileRegistration, oldReg, text);
    if (!drafted.isEmpty())
        return cannotSave(QStringLiteral("no scratch copy can be made (%1)").arg(drafted));

    // The draft must hold every value, and the registration the file had
    // unless the user dropped it, before it may replace the file.
    QString draftReg;
    const QString checked = checkDraft(text, file, keepFileRegistration ? oldReg : RegStr, draftReg);
    if (!checked.isEmpty())
        return cannotSave(!oldReg.isEmpty() && draftReg.isEmpty()
                              ? QStringLiteral("the new file would lack the registration the old one holds")
                              : QStringLiteral("the new text cannot be checked (%1)").arg(checked));
    if (const QString why = WriteOutputFile(file, text); !why.isEmpty())
        return cannotSave(why);

    // Judged by the write itself: the file must read back as written.
    QFile back(file);
    if (!back.open(QIODevice::ReadOnly) || back.readAll() != text)
        return cannotSave(QStringLiteral("it does not read back as written"));
    loaded = {true, current()};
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
    default:
        return -1;
    }
}

void RegStrSet(const TMori& mori)
{
    QString text;
    text.reserve(RegStrLength);
    forEachIdentityByte([&](int offset) {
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

TMoriIdentity RegIdentity()
{
    TMori mori{};
    (void)RegStrToMori(mori);
    return MoriGetIdentity(mori);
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
    return QDesktopServices::openUrl(QUrl(text, QUrl::StrictMode));
}

QString QRSheetFooter()
{
    const QString url = ProductURL();
    return url.isEmpty() ? MakerName() : MakerName() + QLatin1Char(' ') + url;
}
