// zembrik-cli qr decode, register and read-screenshot: the decoder and the
// registration without the window.

#include <exception>

#include <QtCore/QCommandLineParser>
#include <QtGui/QImage>

#include "settings/uReg.h"
#include "cli/cli_common.h"
#include "imaging/uPictureFile.h"
#include "design/uNewIdentity.h"
#include "design/uRegistration.h"
#include "qr/decode/uQRDeCode.h"

namespace {

const QString RegisterFailed = QStringLiteral("あなたがミシンで保存したQRコードの画像を指定して下さい。");

// A screenshot that needed error correction reads right, but a player may
// want to know that the picture was damaged (a re-saved or edited file).
void reportCorrections(int corrected)
{
    if (corrected > 0)
        PrintErr(QStringLiteral("zembrik-cli: error correction repaired %1 misread codewords").arg(corrected));
}

}  // namespace

int CmdQrDecode(const QStringList& args)
{
    QCommandLineParser parser;
    parser.addPositionalArgument(QStringLiteral("IMAGE"), QStringLiteral("Picture of one clean, upright QR code."));
    int status = ExitOk;
    if (!ParseCommand(parser, args, 1, 1, &status))
        return status;

    QImage picture;
    QString why;
    if (!LoadPictureFile(parser.positionalArguments().at(0), picture, why))
        return Failure(why);
    TQRDeCode decoder;
    const QString text = decoder.getContsnts(picture);
    if (!decoder.InternalError().isEmpty())
        return Failure(decoder.InternalError().trimmed());
    PrintOut(text);
    return ExitOk;
}

namespace {

// Why a typed name cannot be stored; empty when it can.
QString nameFault(const QString& name, const QString& what)
{
    switch (RegNameCheck(name.toStdU16String())) {
    case TRegNameFault::None:
        return {};
    case TRegNameFault::Empty:
        return QStringLiteral("the %1 is empty").arg(what);
    case TRegNameFault::TooLong:
        return QStringLiteral("the %1 \"%2\" is longer than %3 characters").arg(what, name).arg(RegNameMaxUnits);
    case TRegNameFault::OutsideBasicPlane:
        return QStringLiteral("the %1 \"%2\" holds a character the game cannot show (an emoji or a rare "
                              "character outside its character set)")
            .arg(what, name);
    case TRegNameFault::NotShowable:
        return QStringLiteral("the %1 holds a control character the game cannot show").arg(what);
    }
    return {};
}

// register --name NAME --village VILLAGE: a new player's identity. Typing the
// registered names again keeps the registration as it is (its IDs included);
// other names replace a registration only with --replace, since a player who
// replaces by mistake cannot get the old IDs back by typing.
int registerByNames(const QCommandLineParser& parser)
{
    const QString player = parser.value(QStringLiteral("name")).trimmed();
    const QString village = parser.value(QStringLiteral("village")).trimmed();
    for (const QString& fault : {nameFault(player, QStringLiteral("player name (--name)")),
                                 nameFault(village, QStringLiteral("village name (--village)"))})
        if (!fault.isEmpty())
            return Failure(fault);

    TMori registered{};
    if (const QString err = SettingsLoad(registered); !err.isEmpty())
        PrintErr(QStringLiteral("zembrik-cli: ") + err);
    const std::u16string player16 = player.toStdU16String(), village16 = village.toStdU16String();
    if (!RegStr.isEmpty()) {
        if (MoriIdentityHasNames(MoriGetIdentity(registered), player16, village16)) {
            PrintOut(UserLine(player, village));
            PrintErr(QStringLiteral("zembrik-cli: already registered under these names; the registration is kept"));
            return ExitOk;
        }
        if (!parser.isSet(QStringLiteral("replace"))) {
            const auto [p, v] = MoriGetNames(registered);
            return Failure(QStringLiteral("already registered as %1; add --replace to register %2 instead")
                               .arg(NamesLine(QString::fromStdU16String(p), QString::fromStdU16String(v)),
                                    NamesLine(player, village)));
        }
    }
    TMori mori{};
    MoriPutIdentity(mori, MoriNewIdentity(player16, village16, IdentityRandom()));
    RegStrSet(mori);
    if (const QString err = SettingsSave(); !err.isEmpty())
        return Failure(err);
    PrintOut(UserLine(player, village));
    return ExitOk;
}

}  // namespace

int CmdRegister(const QStringList& args)
{
    QCommandLineParser parser;
    parser.addPositionalArgument(QStringLiteral("PICTURE"),
                                 QStringLiteral("The sewing machine's screenshot, or any clean picture of the QR "
                                                "code of one of your own plain designs (a saved sheet)."),
                                 QStringLiteral("[PICTURE]"));
    parser.addOption({QStringLiteral("name"),
                      QStringLiteral("Without a picture: your player name (1 to %1 characters).").arg(RegNameMaxUnits),
                      QStringLiteral("NAME")});
    parser.addOption({QStringLiteral("village"),
                      QStringLiteral("Without a picture: your village's name (1 to %1 characters).")
                          .arg(RegNameMaxUnits),
                      QStringLiteral("VILLAGE")});
    parser.addOption({QStringLiteral("replace"),
                      QStringLiteral("With --name: replace a registration under other names.")});
    parser.addOption({QStringLiteral("settings"), QStringLiteral("Settings file to use."), QStringLiteral("FILE")});
    int status = ExitOk;
    if (!ParseCommand(parser, args, 0, 1, &status))
        return status;
    const bool byNames = parser.isSet(QStringLiteral("name")) || parser.isSet(QStringLiteral("village"));
    if (byNames && !parser.positionalArguments().isEmpty())
        return UsageError(QStringLiteral("give either a picture or --name and --village, not both"));
    if (byNames && !(parser.isSet(QStringLiteral("name")) && parser.isSet(QStringLiteral("village"))))
        return UsageError(QStringLiteral("--name and --village go together"));
    if (!byNames && parser.isSet(QStringLiteral("replace")))
        return UsageError(QStringLiteral("--replace goes with --name and --village"));
    if (!byNames && parser.positionalArguments().isEmpty())
        return UsageError(QStringLiteral("missing PICTURE (or --name NAME --village VILLAGE)"));
    if (!ApplySettingsOption(parser, &status))
        return status;
    if (byNames) {
        if (!CheckFiles({{QStringLiteral("the settings file"), SettingsFilePath()}}, {}, &status))
            return status;
        return registerByNames(parser);
    }
    if (!CheckFiles({{QStringLiteral("the settings file"), SettingsFilePath()}},
                    {{QStringLiteral("the screenshot"), parser.positionalArguments().at(0)}}, &status))
        return status;

    TMori registered{};
    if (const QString err = SettingsLoad(registered); !err.isEmpty())
        PrintErr(QStringLiteral("zembrik-cli: ") + err);

    // The new record is read into its own buffer: a failure leaves the
    // earlier registration, and the settings file, as they were.
    const TRegistration read = RegistrationFromPicture(parser.positionalArguments().at(0));
    if (read.Fault == TRegistrationFault::PictureUnloaded)
        PrintErr(QStringLiteral("zembrik-cli: ") + PictureFaultText(read.Load));
    else if (!read.IsValid() && !read.Why.isEmpty())
        PrintErr(QStringLiteral("zembrik-cli: ") + read.Why);
    if (!read.IsValid())
        return Failure(RegisterFailed);
    reportCorrections(read.Corrected);

    RegStrSet(read.Record);
    if (const QString err = SettingsSave(); !err.isEmpty())
        return Failure(err);
    PrintOut(UserLine(read.Player, read.Village));
    return ExitOk;
}

int CmdReadScreenshot(const QStringList& args)
{
    QCommandLineParser parser;
    parser.addPositionalArgument(QStringLiteral("SCREENSHOT"),
                                 QStringLiteral("The 400 x 240 picture the sewing machine saved."));
    parser.addOption({{QStringLiteral("o"), QStringLiteral("output")},
                      QStringLiteral("File for the 620 record bytes."),
                      QStringLiteral("RECORD.bin")});
    int status = ExitOk;
    if (!ParseCommand(parser, args, 1, 1, &status))
        return status;
    if (!parser.isSet(QStringLiteral("o")))
        return UsageError(QStringLiteral("missing -o RECORD.bin"));
    const QString out = parser.value(QStringLiteral("o"));
    if (!CheckFiles({{QStringLiteral("the output (-o)"), out}},
                    {{QStringLiteral("the screenshot"), parser.positionalArguments().at(0)}}, &status))
        return status;

    QImage picture;
    QString why;
    if (!LoadPictureFile(parser.positionalArguments().at(0), picture, why))
        return Failure(why);
    // Only a plain design's code is taken, however the screenshot came.
    const TRegistration read = RecordFromScreenshot(picture);
    if (!read.IsValid())
        return Failure(read.Why);
    reportCorrections(read.Corrected);

    if (!WriteOutput(out, QByteArray(reinterpret_cast<const char*>(read.Record.data()), MoriPlainSize), &status))
        return status;
    return ExitOk;
}
