// The settings store: Setup.ini in, clamped values and identity bytes out,
// and never a crash or a lost file when the disk says no.

#include <gtest/gtest.h>

#include <array>
#include <chrono>
#include <future>

#include <cerrno>

#include <fcntl.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QtCore/QCoreApplication>
#include <QtCore/QDir>
#include <QtCore/QFile>
#include <QtCore/QFileInfo>
#include <QtCore/QStandardPaths>
#include <QtCore/QTemporaryDir>

#include "settings/uReg.h"
#include "imaging/uOutputFile.h"

namespace {

// The identity bytes of a registered design with player "ABC" / village "XYZ".
TMori identityRecord()
{
    TMori m{};
    for (int i = 42; i < 88; ++i)
        m[i] = static_cast<std::uint8_t>(i);
    MoriPutText(m, u"ABC", MoriPlayerOffset, MoriNameUnits);
    MoriPutText(m, u"XYZ", MoriVillageOffset, MoriNameUnits);
    for (int i = 103; i < 108; ++i)
        m[i] = static_cast<std::uint8_t>(0xF0 + i - 103);
    return m;
}

class Settings : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        file = dir.filePath(QStringLiteral("Setup.ini"));
        SetSettingsFile(file);
        RegStr.clear();
        RdcType = DsnType = 0;
        OpenFolder.clear();
        RdcDither = false;
        Language.clear();
    }
    void TearDown() override
    {
        SetSettingsFile({});
        Language.clear();
    }

    void write(const QByteArray& text)
    {
        QFile f(file);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(text);
    }
    static QByteArray read(const QString& path)
    {
        QFile f(path);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<unreadable>");
    }
    // The RegStr text of identityRecord(), and RegStr left empty.
    static QByteArray identityText()
    {
        RegStrSet(identityRecord());
        const QByteArray reg = RegStr.toLatin1();
        RegStr.clear();
        return reg;
    }

    QTemporaryDir dir;
    QString file;
};

}  // namespace

TEST(RegStrText, ComplementedUpperCaseHex)
{
    TMori zero{};
    RegStrSet(zero);
    EXPECT_EQ(RegStr, QString(102, QLatin1Char('F')));

    const TMori id = identityRecord();
    RegStrSet(id);
    ASSERT_EQ(RegStr.size(), 102);
    EXPECT_EQ(RegStr.left(4), QStringLiteral("D5D4"));  // ~42, ~43
    EXPECT_EQ(RegStr.right(2), QStringLiteral("0B"));   // ~0xF4
    TMori back{};
    back.fill(0x99);
    ASSERT_TRUE(RegStrToMori(back));
    for (int i = 0; i < MoriSize; ++i) {
        const bool identity = (i >= 42 && i < 88) || (i >= 103 && i < 108);
        ASSERT_EQ(back[i], identity ? id[i] : 0) << "byte " << i;
    }
}

TEST(RegStrText, BadPairStopsDecoding)
{
    RegStrSet(identityRecord());
    RegStr[4] = QLatin1Char('Z');
    RegStr[5] = QLatin1Char('Z');
    TMori m{};
    EXPECT_FALSE(RegStrToMori(m));
    EXPECT_EQ(m[42], 42);
    EXPECT_EQ(m[43], 43);
    for (int i = 44; i < MoriSize; ++i)
        ASSERT_EQ(m[i], 0) << "byte " << i;

    for (const char* bad : {"+F", " F", "0x"}) {
        RegStr = QString::fromLatin1(bad) + QString(100, QLatin1Char('F'));
        EXPECT_FALSE(RegStrToMori(m)) << bad;
    }
}

TEST_F(Settings, LoadsRegistrationAndClamps)
{
    RegStrSet(identityRecord());
    const QByteArray reg = RegStr.toLatin1();
    RegStr.clear();

    struct Case {
        const char* what;
        QByteArray ini;
        bool registered;
        int rdc, dsn;
    };
    const Case cases[] = {
        {"windows profile, CRLF", "[Setup]\r\nRegStr=" + reg + "\r\nRdcType=1\r\nDsnType=5\r\n", true, 1, 5},
        {"lower case hex", "[Setup]\nRegStr=" + reg.toLower() + "\nRdcType=0\nDsnType=0\n", true, 0, 0},
        {"clamped", "[Setup]\nRegStr=" + reg + "\nRdcType=7\nDsnType=-3\n", true, 2, 0},
        {"not a number", "[Setup]\nRdcType=abc\nDsnType=abc\n", false, 0, 0},
        // No type stored: the player never chose one, and starts on タイプ3.
        {"101 characters", "[Setup]\nRegStr=" + reg.left(101) + "\nDsnType=9\n", false, RdcTypePerceptual, 6},
        {"103 characters", "[Setup]\nRegStr=" + reg + "F\n", false, RdcTypePerceptual, 0},
        {"pair ZZ", "[Setup]\nRegStr=" + reg.left(4) + "ZZ" + reg.mid(6) + "\n", false, RdcTypePerceptual, 0},
        {"empty file", "", false, RdcTypePerceptual, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        RegStr.clear();
        RdcType = DsnType = 0;
        write(c.ini);
        TMori m{};
        m.fill(0x5A);
        EXPECT_EQ(SettingsLoad(m), QString());
        EXPECT_EQ(!RegStr.isEmpty(), c.registered);
        EXPECT_EQ(RdcType, c.rdc);
        EXPECT_EQ(DsnType, c.dsn);
        const auto [player, village] = MoriGetNames(m);
        if (c.registered) {
            EXPECT_EQ(player, u"ABC");
            EXPECT_EQ(village, u"XYZ");
            EXPECT_EQ(RegStr.size(), 102);
        }
        EXPECT_EQ(m[0], 0);  // the record was cleared
    }
}

TEST_F(Settings, MissingFileGivesDefaultsAndSaveRoundTrips)
{
    TMori m{};
    ASSERT_EQ(SettingsLoad(m), QString());
    EXPECT_TRUE(RegStr.isEmpty());
    EXPECT_EQ(RdcType, RdcTypePerceptual);
    EXPECT_EQ(DsnType, 0);

    RegStrSet(identityRecord());
    const QString reg = RegStr;
    RdcType = 1;
    DsnType = 4;
    OpenFolder = QStringLiteral("/tmp/pictures");
    ASSERT_EQ(SettingsSave(), QString());

    RegStr.clear();
    RdcType = DsnType = 0;
    OpenFolder.clear();
    ASSERT_EQ(SettingsLoad(m), QString());
    EXPECT_EQ(RegStr, reg);
    EXPECT_EQ(RdcType, 1);
    EXPECT_EQ(DsnType, 4);
    EXPECT_EQ(OpenFolder, QStringLiteral("/tmp/pictures"));
    EXPECT_EQ(MoriGetNames(m).first, u"ABC");

    // No temporary file is left beside the settings.
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files), QStringList{QStringLiteral("Setup.ini")});
}

// A second settings file is written even when the values to save equal those
// the first file gave: what was read from one file says nothing of another.
TEST_F(Settings, AnotherFileIsWrittenWhateverTheFirstHeld)
{
    TMori m{};
    RegStrSet(identityRecord());
    ASSERT_EQ(SettingsSave(), QString());
    ASSERT_EQ(SettingsLoad(m), QString());
    const QString second = dir.filePath(QStringLiteral("Other.ini"));
    SetSettingsFile(second);
    RegStrSet(identityRecord());
    ASSERT_EQ(SettingsSave(), QString());
    EXPECT_TRUE(read(second).contains(RegStr.toLatin1()));
}

// The third reduction type and dithering survive a restart. The file keeps
// RdcType as before: 2 without the RdcType3 mark is still the type the window
// does not offer, and a program that knows no third type reads the third
// type as that.
TEST_F(Settings, ThirdTypeAndDitheringAreKept)
{
    TMori m{};
    struct Case {
        int rdc;
        bool dither;
    };
    const Case saved[] = {{RdcTypePerceptual, true}, {0, true}, {1, false}, {2, false}, {RdcTypePerceptual, false}};
    for (const Case& c : saved) {
        SCOPED_TRACE(c.rdc);
        RdcType = c.rdc;
        RdcDither = c.dither;
        ASSERT_EQ(SettingsSave(), QString());
        QFile f(file);
        ASSERT_TRUE(f.open(QIODevice::ReadOnly));
        const QByteArray text = f.readAll();
        EXPECT_TRUE(text.contains(c.rdc == RdcTypePerceptual ? "RdcType=2" : "RdcType=" + QByteArray::number(c.rdc)));
        RdcType = 0;
        RdcDither = !c.dither;
        ASSERT_EQ(SettingsLoad(m), QString());
        EXPECT_EQ(RdcType, c.rdc);
        EXPECT_EQ(RdcDither, c.dither);
    }

    struct Stored {
        const char* ini;
        int rdc;
        bool dither;
    };
    const Stored stored[] = {
        {"[Setup]\nRdcType=2\n", 2, false},
        {"[Setup]\nRdcType=2\nRdcType3=1\n", RdcTypePerceptual, false},
        {"[Setup]\nRdcType=9\nRdcType3=1\n", RdcTypePerceptual, false},
        {"[Setup]\nRdcType=1\nRdcType3=1\nDither=1\n", 1, true},
        {"[Setup]\nRdcType=2\nRdcType3=yes\nDither=abc\n", 2, false},
        {"[Setup]\nRdcType=-4\nDither=2\n", 0, false},
    };
    for (const Stored& c : stored) {
        SCOPED_TRACE(c.ini);
        write(c.ini);
        RdcType = 0;
        RdcDither = false;
        ASSERT_EQ(SettingsLoad(m), QString());
        EXPECT_EQ(RdcType, c.rdc);
        EXPECT_EQ(RdcDither, c.dither);
    }
    EXPECT_EQ(ReductionOfRdcType(0), 0);
    EXPECT_EQ(ReductionOfRdcType(1), 1);
    EXPECT_EQ(ReductionOfRdcType(RdcTypePerceptual), 2);
    EXPECT_EQ(ReductionOfRdcType(2), -1);
}

// The window's language is kept once chosen; a file of an older program,
// without it, or one with a language the window does not speak, follows the
// desktop.
TEST_F(Settings, TheChosenLanguageIsKeptAndOlderFilesFollowTheDesktop)
{
    TMori m{};
    struct Stored {
        const char* ini;
        const char* language;
    };
    const Stored stored[] = {
        {"[Setup]\nRdcType=1\nDsnType=2\n", ""},
        {"[Setup]\nLanguage=en\n", "en"},
        {"[Setup]\nLanguage=ja\n", "ja"},
        {"[Setup]\nLanguage=de\n", ""},
        {"[Setup]\nLanguage=\n", ""},
    };
    for (const Stored& c : stored) {
        SCOPED_TRACE(c.ini);
        write(c.ini);
        Language = QStringLiteral("xx");
        ASSERT_EQ(SettingsLoad(m), QString());
        EXPECT_EQ(Language, QString::fromLatin1(c.language));
    }
    // An older file gains the key only when the player chooses.
    write("[Setup]\nRdcType=1\nDsnType=2\n");
    ASSERT_EQ(SettingsLoad(m), QString());
    DsnType = 3;
    ASSERT_EQ(SettingsSave(), QString());
    EXPECT_FALSE(read(file).contains("Language"));
    Language = QStringLiteral("en");
    ASSERT_EQ(SettingsSave(), QString());
    EXPECT_TRUE(read(file).contains("Language=en"));
    Language.clear();
    ASSERT_EQ(SettingsLoad(m), QString());
    EXPECT_EQ(Language, QStringLiteral("en"));
    EXPECT_EQ(DsnType, 3);
}

TEST_F(Settings, FailuresAreReportedNotFatal)
{
    // The settings "file" is a folder: it can be neither read nor replaced.
    ASSERT_TRUE(QDir(dir.path()).mkdir(QStringLiteral("Setup.ini")));
    RegStr = QStringLiteral("stale");
    TMori m{};
    EXPECT_FALSE(SettingsLoad(m).isEmpty());
    EXPECT_FALSE(SettingsSave().isEmpty());

    // A folder that cannot be created: a plain file stands where it should be.
    const QString blockerPath = dir.filePath(QStringLiteral("blocker"));
    QFile blocker(blockerPath);
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    SetSettingsFile(blockerPath + QStringLiteral("/sub/Setup.ini"));
    RegStr.clear();
    EXPECT_FALSE(SettingsLoad(m).isEmpty());
    EXPECT_TRUE(RegStr.isEmpty());
    EXPECT_FALSE(SettingsSave().isEmpty());
}

TEST(SettingsPlace, FolderFollowsTheProgramName)
{
    QStandardPaths::setTestModeEnabled(true);
    SetSettingsFile({});
    SetSettingsProgramName(QStringLiteral("PICTURE"));
    const QString folder = SettingsFolder();
    EXPECT_TRUE(folder.endsWith(QStringLiteral("/TAWNEL STUDIO/PICTURE/"))) << folder.toStdString();
    EXPECT_TRUE(folder.startsWith(LocalAppDataPath()));
    EXPECT_EQ(SettingsFilePath(), folder + QStringLiteral("Setup.ini"));
    SetSettingsProgramName({});
    EXPECT_EQ(VersionString(), QStringLiteral("1.0.0.0"));
}

TEST_F(Settings, ABadLineLosesNeitherKeysNorTheFile)
{
    const QByteArray reg = identityText();
    struct Case {
        const char* what;
        QByteArray ini;
    };
    const Case cases[] = {
        {"bad line after the section", "[Setup]\nRegStr=" + reg + "\nRdcType=1\nDsnType=4\n[broken\n"},
        {"bad line before the section", "[broken\n[Setup]\r\nRegStr=" + reg + "\r\nRdcType=1\r\nDsnType=4\r\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        QFile::remove(file + QStringLiteral(".bak"));
        write(c.ini);
        RegStr.clear();
        RdcType = DsnType = 0;
        TMori m{};
        EXPECT_FALSE(SettingsLoad(m).isEmpty());  // said, not hidden
        EXPECT_EQ(RegStr.toLatin1(), reg);
        EXPECT_EQ(RdcType, 1);
        EXPECT_EQ(DsnType, 4);
        EXPECT_EQ(MoriGetNames(m).first, u"ABC");

        // Closing without a change leaves the file alone.
        EXPECT_EQ(SettingsSave(), QString());
        EXPECT_EQ(read(file), c.ini);
        EXPECT_FALSE(QFile::exists(file + QStringLiteral(".bak")));

        // A change is saved; the file it replaces is kept beside it.
        DsnType = 2;
        EXPECT_EQ(SettingsSave(), QString());
        EXPECT_EQ(read(file + QStringLiteral(".bak")), c.ini);
        RegStr.clear();
        DsnType = 0;
        EXPECT_EQ(SettingsLoad(m), QString());
        EXPECT_EQ(RegStr.toLatin1(), reg);
        EXPECT_EQ(DsnType, 2);
    }
}

TEST_F(Settings, ASaveIsJudgedByWhatWasWritten)
{
    const QByteArray reg = identityText();
    struct Case {
        const char* what;
        QByteArray old;
    };
    const Case cases[] = {
        {"byte order mark", "\xEF\xBB\xBF[Setup]\r\nRdcType=1\r\n"},
        {"binary garbage", QByteArray("\xFF\xD8\xFF\xE0\0\x10JFIF\0\x01[=]\n\x80\x81\0", 20)},
        {"UTF-16 text", QByteArray("\xFF\xFE[\0S\0e\0t\0u\0p\0]\0\r\0\n\0", 20)},
        // Found by the settings fuzzer: a broken section name, lines without
        // "=", an unfinished quote.
        {"fuzzer's find", "\xEF\xBB\xBF[Set\x93p]\nRegStr=fffmfd\nRdcTypen\nDs=T0ype=0\nOpenfcecd\nser/\xE5\x86\x99 \"\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        write(c.old);
        TMori m{};
        RegStr.clear();  // what the old file holds, not the last case's
        (void)SettingsLoad(m);
        RegStr = QString::fromLatin1(reg);
        EXPECT_EQ(SettingsSave(), QString());
        RegStr.clear();
        EXPECT_EQ(SettingsLoad(m), QString());
        EXPECT_EQ(RegStr.toLatin1(), reg);
    }
}

TEST_F(Settings, AFifoIsUnreadableAndNeverWaitedOn)
{
    ASSERT_EQ(::mkfifo(QFile::encodeName(file).constData(), 0600), 0);
    RegStr = QString::fromLatin1(identityText());
    auto both = std::async(std::launch::async, [] {
        TMori m{};
        const QString load = SettingsLoad(m);
        RegStr = QStringLiteral("changed");
        return std::pair{load, SettingsSave()};
    });
    bool waited = false;
    while (both.wait_for(std::chrono::seconds(5)) == std::future_status::timeout) {
        // Stuck opening the FIFO to read: give it an end of file.
        waited = true;
        const int fd = ::open(QFile::encodeName(file).constData(), O_WRONLY | O_NONBLOCK);
        if (fd >= 0)
            ::close(fd);
    }
    EXPECT_FALSE(waited) << "the settings store waited on a FIFO";
    const auto [load, save] = both.get();
    const QString unreadable = QStringLiteral("Cannot read the settings file \"%1\".").arg(file);
    EXPECT_EQ(load, unreadable);
    EXPECT_EQ(save, unreadable);
    struct stat st {};
    ASSERT_EQ(::lstat(QFile::encodeName(file).constData(), &st), 0);
    EXPECT_TRUE(S_ISFIFO(st.st_mode));
}

TEST_F(Settings, ALinkedFileIsWrittenThrough)
{
    const QString real = dir.filePath(QStringLiteral("real.ini"));
    {
        QFile f(real);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("[Setup]\nRdcType=1\n[Other]\nKept=yes\n");
    }
    ASSERT_TRUE(QFile::link(real, file));
    TMori m{};
    ASSERT_EQ(SettingsLoad(m), QString());
    RegStr = QString::fromLatin1(identityText());
    ASSERT_EQ(SettingsSave(), QString());
    EXPECT_TRUE(QFileInfo(file).isSymLink());
    const QByteArray text = read(real);
    EXPECT_TRUE(text.contains("RegStr=" + RegStr.toLatin1())) << text.toStdString();
    EXPECT_TRUE(text.contains("Kept=yes")) << text.toStdString();
    EXPECT_TRUE(text.contains("RdcType=1")) << text.toStdString();
}

TEST_F(Settings, AFileRewrittenAtOnceIsReadAfresh)
{
    // Same size, same time of change: only the content tells them apart.
    const QByteArray first = "[Setup]\nRdcType=1\nDsnType=2\n";
    const QByteArray second = "[Setup]\nRdcType=0\nDsnType=5\n";
    write(first);
    struct stat st {};
    ASSERT_EQ(::stat(QFile::encodeName(file).constData(), &st), 0);
    TMori m{};
    ASSERT_EQ(SettingsLoad(m), QString());
    ASSERT_EQ(DsnType, 2);
    write(second);
    const timespec times[2] = {st.st_atim, st.st_mtim};
    ASSERT_EQ(::utimensat(AT_FDCWD, QFile::encodeName(file).constData(), times, 0), 0);
    ASSERT_EQ(SettingsLoad(m), QString());
    EXPECT_EQ(RdcType, 0);
    EXPECT_EQ(DsnType, 5);
}

namespace {

// A folder whose every write fails as on a full disk: a small tmpfs filled to
// the brim. Needs root (CI runs as root); isValid() is false elsewhere.
class FullFolder
{
public:
    explicit FullFolder(const QString& path) : path_(QFile::encodeName(path))
    {
        if (::geteuid() != 0 || !QDir().mkpath(path) ||
            ::mount("tmpfs", path_.constData(), "tmpfs", 0, "size=64k") != 0)
            return;
        mounted_ = true;
    }
    // Puts file there with text first, then fills the rest.
    void fill(const QString& file = {}, const QByteArray& text = {})
    {
        if (!file.isEmpty()) {
            QFile f(file);
            if (f.open(QIODevice::WriteOnly))
                f.write(text);
        }
        const int fd = ::open((path_ + "/filler").constData(), O_WRONLY | O_CREAT, 0600);
        const QByteArray block(4096, 'x');
        while (fd >= 0 && ::write(fd, block.constData(), block.size()) > 0) {
        }
        if (fd >= 0)
            ::close(fd);
    }
    ~FullFolder()
    {
        if (mounted_)
            ::umount2(path_.constData(), MNT_DETACH);
    }
    bool isValid() const { return mounted_; }

private:
    QByteArray path_;
    bool mounted_ = false;
};

long diskFull(int, const void*, unsigned long)
{
    errno = ENOSPC;
    return -1;
}

}  // namespace

// With no room for the scratch copy, the settings are still read whole (in
// place, and said), and a save either works elsewhere or fails leaving the
// file as it was: never an empty file reported as saved.
TEST_F(Settings, AFullTemporaryFolderLosesNoRegistration)
{
    const QByteArray reg = identityText();
    const QByteArray ini = "[Setup]\nRegStr=" + reg + "\nRdcType=1\nDsnType=4\n";
    const QByteArray oldTmp = qgetenv("TMPDIR");
    struct Restore {
        QByteArray tmp;
        ~Restore()
        {
            qputenv("TMPDIR", tmp);
            SetOutputWriteCall(nullptr);
        }
    } restore{oldTmp};

    // Every write fails (the write seam): nothing can be saved anywhere.
    {
        SCOPED_TRACE("no write succeeds");
        write(ini);
        SetOutputWriteCall(diskFull);
        TMori m{};
        const QString load = SettingsLoad(m);
        EXPECT_TRUE(load.contains(QStringLiteral("read in place"))) << load.toStdString();
        EXPECT_EQ(RegStr.toLatin1(), reg);
        EXPECT_EQ(DsnType, 4);
        EXPECT_EQ(SettingsSave(), QString());  // nothing changed: nothing written
        DsnType = 2;
        EXPECT_FALSE(SettingsSave().isEmpty());
        EXPECT_EQ(read(file), ini);
        SetOutputWriteCall(nullptr);
    }

    // A real full temporary folder (a filled tmpfs), with the settings beside
    // it and inside it.
    FullFolder full(dir.filePath(QStringLiteral("full")));
    if (!full.isValid())
        GTEST_SKIP() << "a full folder needs root to mount a small tmpfs";
    const QString inside = dir.filePath(QStringLiteral("full/Setup.ini"));
    full.fill(inside, ini);
    qputenv("TMPDIR", QFile::encodeName(dir.filePath(QStringLiteral("full"))));
    {
        SCOPED_TRACE("settings outside the full folder");
        write(ini);
        TMori m{};
        RegStr.clear();
        EXPECT_EQ(SettingsLoad(m), QString());
        EXPECT_EQ(RegStr.toLatin1(), reg);
        EXPECT_EQ(MoriGetNames(m).first, u"ABC");
        DsnType = 6;
        EXPECT_EQ(SettingsSave(), QString());
        RegStr.clear();
        EXPECT_EQ(SettingsLoad(m), QString());
        EXPECT_EQ(RegStr.toLatin1(), reg);
        EXPECT_EQ(DsnType, 6);
    }
    {
        SCOPED_TRACE("settings inside the full folder");
        SetSettingsFile(inside);
        TMori m{};
        RegStr.clear();
        EXPECT_FALSE(SettingsLoad(m).isEmpty());
        EXPECT_EQ(RegStr.toLatin1(), reg);
        DsnType = 0;
        RegStrSet(m);
        EXPECT_FALSE(SettingsSave().isEmpty());
        EXPECT_EQ(read(inside), ini);
    }
}

// A save adds what this program changed and nothing else: a file that
// another program wrote since the load keeps its registration, whether this
// program changed nothing (the window closing) or something else.
TEST_F(Settings, ASaveKeepsARegistrationWrittenSinceTheLoad)
{
    const QByteArray reg = identityText();
    const QByteArray registered = "[Setup]\nRegStr=" + reg + "\nRdcType=1\nDsnType=4\n";
    struct Case {
        const char* what;
        int dsnType;  // what this program sets after the load
    };
    const std::array cases{Case{"nothing changed", 0}, Case{"another value changed", 3}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        write("[Setup]\nDsnType=0\n");
        TMori m{};
        RegStr.clear();
        ASSERT_EQ(SettingsLoad(m), QString());
        ASSERT_TRUE(RegStr.isEmpty());
        write(registered);
        DsnType = c.dsnType;
        EXPECT_EQ(SettingsSave(), QString());
        RegStr.clear();
        EXPECT_EQ(SettingsLoad(m), QString());
        EXPECT_EQ(RegStr.toLatin1(), reg);
        EXPECT_EQ(DsnType, c.dsnType == 0 ? 4 : c.dsnType);
    }

    // Dropping the registration that was loaded is the user's wish.
    write(registered);
    TMori m{};
    ASSERT_EQ(SettingsLoad(m), QString());
    RegStr.clear();
    EXPECT_EQ(SettingsSave(), QString());
    EXPECT_EQ(SettingsLoad(m), QString());
    EXPECT_TRUE(RegStr.isEmpty());
}
