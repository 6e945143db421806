// zembrik-cli qr decode, register and read-screenshot: the decoder and the
// registration without the window.

#include <QtCore/QCommandLineParser>
#include <QtCore/QStringDecoder>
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

QList<QCommandLineOption> QrDecodeOptions()
{
    return {{QStringLiteral("hex-bytes"),
             QStringLiteral("Show byte-mode data as $XX, two hexadecimal digits a byte, even when they are "
                            "UTF-8 text (as the decoder gives them).")}};
}

namespace {

// The text of a symbol whose every segment is byte mode, when its bytes are
// UTF-8 (a byte order mark kept as it is); else text as the decoder words it,
// "$XX" for each byte of a byte segment. picture is the symbol as loaded.
QString shownText(QImage picture, const QString& text)
{
    TQRDeCode decoder;
    const TQRDecoded read = decoder.decode(picture);
    if (!read.IsValid() || !read.BytesOnly || read.SeqIndex >= 0)
        return text;
    QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::ConvertInitialBom);
    const QString decoded =
        utf8.decode(QByteArrayView(reinterpret_cast<const char*>(read.Bytes.data()), qsizetype(read.Bytes.size())));
    return utf8.hasError() ? text : decoded;
}

}  // namespace

int CmdQrDecode(const QStringList& args)
{
    QCommandLineParser parser;
    parser.setApplicationDescription(QStringLiteral(
        "Decodes one clean, upright QR code and prints its data. Data that are all in byte mode are printed "
        "as text when they are UTF-8; other bytes, and all bytes with --hex-bytes, as $XX, two hexadecimal "
        "digits after a dollar sign for each byte."));
    parser.addPositionalArgument(QStringLiteral("IMAGE"), QStringLiteral("Picture of one clean, upright QR code."));
    parser.addOptions(QrDecodeOptions());
    int status = ExitOk;
    if (!ParseCommand(parser, args, 1, 1, &status))
        return status;
    const bool hexBytes = parser.isSet(QStringLiteral("hex-bytes"));

    QImage picture;
    QString why;
    if (!LoadPictureFile(parser.positionalArguments().at(0), picture, why))
        return Failure(why);
    const QImage loaded = picture;
    TQRDeCode decoder;
    const QString text = decoder.getContsnts(picture);
    if (!decoder.InternalError().isEmpty())
        return Failure(decoder.InternalError().trimmed());
    PrintOut(hexBytes ? text : shownText(loaded, text));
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

// What register was asked to do: read a picture, or make an identity of
// typed names.
struct TRegisterOptions {
    QString Picture;
    bool ByNames = false;
    QString Player, Village;
    bool Replace = false;
};

bool parseRegister(const QCommandLineParser& parser, TRegisterOptions& o, int* status)
{
    auto usage = [status](const QString& text) {
        *status = UsageError(text);
        return false;
    };
    const bool name = parser.isSet(QStringLiteral("name")), village = parser.isSet(QStringLiteral("village"));
    o.ByNames = name || village;
    o.Replace = parser.isSet(QStringLiteral("replace"));
    o.Picture = parser.positionalArguments().value(0);
    if (o.ByNames && !parser.positionalArguments().isEmpty())
        return usage(QStringLiteral("give either a picture or --name and --village, not both"));
    if (o.ByNames && !(name && village))
        return usage(QStringLiteral("--name and --village go together"));
    if (!o.ByNames && o.Replace)
        return usage(QStringLiteral("--replace goes with --name and --village"));
    if (!o.ByNames && parser.positionalArguments().isEmpty())
        return usage(QStringLiteral("missing PICTURE (or --name NAME --village VILLAGE)"));
    o.Player = parser.value(QStringLiteral("name")).trimmed();
    o.Village = parser.value(QStringLiteral("village")).trimmed();
    return true;
}

// register --name NAME --village VILLAGE: a new player's identity. Typing the
// registered names again keeps the registration as it is (its IDs included);
// other names replace a registration only with --replace, since a player who
// replaces by mistake cannot get the old IDs back by typing.
int registerByNames(const TRegisterOptions& o)
{
    for (const QString& fault : {nameFault(o.Player, QStringLiteral("player name (--name)")),
                                 nameFault(o.Village, QStringLiteral("village name (--village)"))})
        if (!fault.isEmpty())
            return Failure(fault);

    TMori registered{};
    if (const QString err = SettingsLoad(registered); !err.isEmpty())
        PrintErr(QStringLiteral("zembrik-cli: ") + err);
    const std::u16string player16 = o.Player.toStdU16String(), village16 = o.Village.toStdU16String();
    if (!RegStr.isEmpty()) {
        if (MoriIdentityHasNames(MoriGetIdentity(registered), player16, village16)) {
            PrintOut(UserLine(o.Player, o.Village));
            PrintErr(QStringLiteral("zembrik-cli: already registered under these names; the registration is kept"));
            return ExitOk;
        }
        if (!o.Replace) {
            const auto [p, v] = RecordNames(registered);
            return Failure(QStringLiteral("already registered as %1; add --replace to register %2 instead")
                               .arg(NamesLine(p, v), NamesLine(o.Player, o.Village)));
        }
    }
    TMori mori{};
    MoriPutIdentity(mori, MoriNewIdentity(player16, village16, IdentityRandom()));
    RegStrSet(mori);
    if (const QString err = SettingsSave(); !err.isEmpty())
        return Failure(err);
    PrintOut(UserLine(o.Player, o.Village));
    return ExitOk;
}

// register PICTURE: the identity of the player's own design's code.
int registerFromPicture(const TRegisterOptions& o)
{
    TMori registered{};
    if (const QString err = SettingsLoad(registered); !err.isEmpty())
        PrintErr(QStringLiteral("zembrik-cli: ") + err);

    // The new record is read into its own buffer: a failure leaves the
    // earlier registration, and the settings file, as they were.
    const TRegistration read = RegistrationFromPicture(o.Picture);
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

}  // namespace

QList<QCommandLineOption> RegisterOptions()
{
    return {
        {QStringLiteral("name"),
         QStringLiteral("Without a picture: your player name (1 to %1 characters).").arg(RegNameMaxUnits),
         QStringLiteral("NAME")},
        {QStringLiteral("village"),
         QStringLiteral("Without a picture: your village's name (1 to %1 characters).").arg(RegNameMaxUnits),
         QStringLiteral("VILLAGE")},
        {QStringLiteral("replace"), QStringLiteral("With --name: replace a registration under other names.")},
        SettingsOption(QStringLiteral("Settings file to use.")),
    };
}

int CmdRegister(const QStringList& args)
{
    QCommandLineParser parser;
    parser.addPositionalArgument(QStringLiteral("PICTURE"),
                                 QStringLiteral("The sewing machine's screenshot, or any clean picture of the QR "
                                                "code of one of your own plain designs (a saved sheet)."),
                                 QStringLiteral("[PICTURE]"));
    parser.addOptions(RegisterOptions());
    int status = ExitOk;
    TRegisterOptions o;
    if (!ParseCommand(parser, args, 0, 1, &status) || !parseRegister(parser, o, &status) ||
        !ApplySettingsOption(parser, &status))
        return status;
    std::vector<TNamedFile> inputs;
    if (!o.ByNames)
        inputs.push_back({QStringLiteral("the screenshot"), o.Picture});
    if (!CheckFiles({{QStringLiteral("the settings file"), SettingsFilePath()}}, inputs, &status))
        return status;
    return o.ByNames ? registerByNames(o) : registerFromPicture(o);
}

QList<QCommandLineOption> ReadScreenshotOptions()
{
    return {{{QStringLiteral("o"), QStringLiteral("output")}, QStringLiteral("File for the 620 record bytes."),
             QStringLiteral("RECORD.bin")}};
}

int CmdReadScreenshot(const QStringList& args)
{
    QCommandLineParser parser;
    parser.addPositionalArgument(QStringLiteral("SCREENSHOT"),
                                 QStringLiteral("The 400 x 240 picture the sewing machine saved."));
    parser.addOptions(ReadScreenshotOptions());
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
