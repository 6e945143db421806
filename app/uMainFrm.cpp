#include "app/uMainFrm.h"

#include <QtCore/QDir>
#include <QtCore/QFile>
#include <QtCore/QFileInfo>
#include <QtCore/QMimeData>
#include <QtCore/QStandardPaths>
#include <QtGui/QCloseEvent>
#include <QtGui/QDragEnterEvent>
#include <QtGui/QDropEvent>
#include <QtGui/QImageReader>
#include <QtGui/QKeySequence>
#include <QtGui/QPainter>
#include <QtGui/QShortcut>
#include <QtWidgets/QAbstractButton>
#include <QtWidgets/QApplication>
#include <QtWidgets/QLabel>
#include <QtWidgets/QLineEdit>
#include <QtWidgets/QPushButton>
#include <QtWidgets/QSpinBox>

#include <cerrno>
#include <cmath>
#include <exception>
#include <numeric>
#include <functional>
#include <new>
#include <utility>

#include "app/DesignViewScreen.h"
#include "app/uPictureText.h"
#include "app/uLanguage.h"
#include "settings/uReg.h"
#include "design/ReadDesign.h"
#include "design/uNewIdentity.h"
#include "design/uDesignPipeline.h"
#include "imaging/OutputFile.h"
#include "imaging/uDesignShape.h"
#include "imaging/uFMXProcSheet.h"
#include "imaging/uMoriBitmap.h"
#include "imaging/uPictureFile.h"
#include "ui/uAnchors.h"
#include "ui/uCropView.h"
#include "ui/uDesignArea.h"
#include "ui/uImageViewer.h"
#include "ui/uPhraseWrap.h"
#include "ui/uScanView.h"
#include "ui/uViewFit.h"
#include "design/uTobiMoriQRPack.h"

namespace {

// ---- Sizes and colours of the window ---------------------------------------

constexpr int FormW = 640, FormH = 480;
constexpr int FooterH = 60;
constexpr int ScreenH = FormH - FooterH;  // 420: what the screens get at start
constexpr int HeaderH = 60;
constexpr int SettingsColumnW = 290;
constexpr int ButtonSize = 60;
constexpr int DsnNameMaxLength = 12;
// Largest dropped picture read for a design's codes while it is dragged: a
// sheet of codes, a mural's page or a screenshot has far fewer pixels.
constexpr qint64 DropReadMaxPixels = 16'000'000;
constexpr double ViewerFill = 0.9;   // share of the template viewer a template takes
constexpr double ResultMaxScale = 4.0;
// The message line: on the menu under the entries, wrapped; on the other
// screens one line in the footer band between the back and close buttons.
constexpr QRect MessageMenuPlace(32, 378, 577, 42);  // below the last menu entry
constexpr int MessageMenuFont = 24, MessageFooterFont = 15;
constexpr int MessageFooterH = 30, MessageFooterGap = 8;
constexpr int TemplateViewerRightGap = 80;  // keeps the save button clear
// Registration by names, at the right of the registration entry.
constexpr int RegNamesX = 392, RegNamesLabelW = 44, RegNamesEditW = 104, RegNamesButtonW = 90;
constexpr int LanguageButtonW = 64;

constexpr TAlphaColor White = 0xFFFFFFFF;
constexpr TAlphaColor FooterColor = 0xFF95A5A6;
constexpr TAlphaColor HeaderColor = 0xFFECF0F1;
constexpr TAlphaColor LinkColor = 0xFF34495E;
constexpr TAlphaColor Red = 0xFFFF0000;
constexpr TAlphaColor Black = 0xFF000000;

// ---- Texts -------------------------------------------------------------------

// Every text the window shows is written here in Japanese, the language the
// program was made in, and shown through T() in the window's language. The
// game's own texts (a design's title, the player's and the village's names)
// are shown as they are.
struct TText {
    const char* source;
};

QString T(TText text)
{
    return QCoreApplication::translate("TMainFrm", text.source);
}

constexpr TText RegisterFailText{QT_TRANSLATE_NOOP("TMainFrm", "あなたがミシンで保存したQRコードの画像を指定して下さい。")};
constexpr TText DesignFilterText{QT_TRANSLATE_NOOP("TMainFrm", "QRコードの画像・デザインファイル (%1)")};
const QString DesignPatterns = QStringLiteral("*.png *.jpg *.jpeg *.bmp *.acnl *.bin *.PNG *.JPG *.JPEG *.BMP *.ACNL *.BIN");

constexpr TText DsnText{QT_TRANSLATE_NOOP("TMainFrm", "デザインの種類 : %1")};
// The kinds' names, which also name their template files.
constexpr std::array<TText, 7> KindNames = {{
    {QT_TRANSLATE_NOOP("TMainFrm", "マイデザイン")},
    {QT_TRANSLATE_NOOP("TMainFrm", "PRO ワンピース 長袖")},
    {QT_TRANSLATE_NOOP("TMainFrm", "PRO ワンピース 半袖")},
    {QT_TRANSLATE_NOOP("TMainFrm", "PRO ワンピース ノースリーブ")},
    {QT_TRANSLATE_NOOP("TMainFrm", "PRO シャツ 長袖")},
    {QT_TRANSLATE_NOOP("TMainFrm", "PRO シャツ 半袖")},
    {QT_TRANSLATE_NOOP("TMainFrm", "PRO シャツ ノースリーブ")},
}};
constexpr TText UnknownText{QT_TRANSLATE_NOOP("TMainFrm", "不明")};
constexpr std::array<TText, 2> RdcTexts = {{{QT_TRANSLATE_NOOP("TMainFrm", "減色タイプ : タイプ1")},
                                            {QT_TRANSLATE_NOOP("TMainFrm", "減色タイプ : タイプ2")}}};
constexpr TText RdcPerceptualText{QT_TRANSLATE_NOOP("TMainFrm", "減色タイプ : タイプ3")};
constexpr TText RdcUnknownText{QT_TRANSLATE_NOOP("TMainFrm", "減色タイプ : 不明")};
constexpr TText RdcDitherSuffix{QT_TRANSLATE_NOOP("TMainFrm", " ディザ")};

constexpr TText UnexpectedText{QT_TRANSLATE_NOOP("TMainFrm", "予期しないエラーが発生しました。")};
constexpr TText OutOfMemoryText{QT_TRANSLATE_NOOP("TMainFrm", "メモリーが足りません。小さな画像で試して下さい。")};
constexpr TText SettingsLoadFailText{
    QT_TRANSLATE_NOOP("TMainFrm", "設定ファイルを読み込めませんでした。利用者登録のないまま始めます。")};
constexpr TText SettingsLoadNoteText{
    QT_TRANSLATE_NOOP("TMainFrm", "設定ファイルの読み込みで問題がありました。読めた登録と設定で始めます。")};
constexpr TText SettingsSaveFailText{QT_TRANSLATE_NOOP(
    "TMainFrm", "設定ファイルに保存できませんでした。登録と選んだ設定は、次の起動では元に戻ります。")};
constexpr TText SaveFailText{QT_TRANSLATE_NOOP("TMainFrm", "画像を保存できませんでした。")};
constexpr TText SavedText{QT_TRANSLATE_NOOP("TMainFrm", "保存しました: %1")};
constexpr TText CloseUnsavedText{
    QT_TRANSLATE_NOOP("TMainFrm", "保存していないQRコードまたはデザインがあります。保存しないで終了しますか?")};
constexpr TText ClothSubText{QT_TRANSLATE_NOOP("TMainFrm", "一枚の画像からマイデザインを作成します")};
constexpr TText ClothNeedsUserSubText{QT_TRANSLATE_NOOP("TMainFrm", "まず利用者登録をして下さい (QRコードの画像か名前で)")};
constexpr TText ClothNeedsUserText{QT_TRANSLATE_NOOP(
    "TMainFrm", "マイデザインを作るには、先に利用者登録をして下さい。ミシンで保存したQRコードの画像を選ぶか、名前と村の名前を入力します。")};
constexpr TText SheetSaveTitle{QT_TRANSLATE_NOOP("TMainFrm", "QRコードを保存します")};
constexpr TText SaveOverSourceText{QT_TRANSLATE_NOOP("TMainFrm", "デザインの元になったファイルには保存できません。\n%1")};
constexpr TText PngFilterText{QT_TRANSLATE_NOOP("TMainFrm", "PNGファイル (*.png)")};
constexpr TText MakeFailText{QT_TRANSLATE_NOOP("TMainFrm", "QRコードを作成できませんでした。")};
constexpr TText OpenPictureFailText{QT_TRANSLATE_NOOP("TMainFrm", "画像を開けませんでした。\n%1")};
constexpr TText RegisteredText{QT_TRANSLATE_NOOP("TMainFrm", "%1 さん / %2 村 で登録しました。")};
constexpr TText ReplaceRegistrationText{
    QT_TRANSLATE_NOOP("TMainFrm", "登録を\n%1 さん / %2 村\nから\n%3 さん / %4 村\nに変えますか?")};
const QString SheetNameSuffix = QStringLiteral("_QR");

// A file pattern that matches whatever the case of its letters: the desktop's
// file dialogs here compare case, while the 3DS and Windows write names
// either way ("HNI_0100.JPG").
QString anyCase(const QString& pattern)
{
    QString out;
    for (const QChar c : pattern) {
        if (c.isLetter() && c.toLower() != c.toUpper())
            out += QLatin1Char('[') + c.toUpper() + c.toLower() + QLatin1Char(']');
        else
            out += c;
    }
    return out;
}

QString anyCasePatterns(std::initializer_list<const char*> patterns)
{
    QStringList out;
    for (const char* p : patterns)
        out << anyCase(QString::fromLatin1(p));
    return out.join(QLatin1Char(' '));
}

const QString PicturePatterns = anyCasePatterns({"*.jpg", "*.jpeg", "*.png", "*.bmp"});
QString PictureFilter()
{
    return QCoreApplication::translate("TMainFrm", "マイデザイン画像ファイル (%1)").arg(PicturePatterns);
}
// The sewing machine's pictures by their name, any number; renamed copies
// through the second filter.
QString ScreenshotFilter()
{
    return QCoreApplication::translate("TMainFrm", "3DS画像ファイル (%1)").arg(anyCasePatterns({"HNI_*.jpg"})) +
           QStringLiteral(";;") + QCoreApplication::translate("TMainFrm", "すべての画像 (%1)").arg(PicturePatterns);
}

// What a drag that read nothing keeps.
TDesignsRead NoDesignRead()
{
    TDesignsRead none;
    none.failure.failure = TDesignReadFailure::NoSymbol;
    return none;
}

QColor toQColor(TAlphaColor c)
{
    return QColor::fromRgba(c);
}

QFont uiFont(int pixelSize)
{
    QFont f;
    // Segoe UI and Meiryo where they exist; IPA's gothic keeps the Japanese
    // texts readable elsewhere.
    f.setFamilies({QStringLiteral("Segoe UI"), QStringLiteral("Meiryo"), QStringLiteral("IPAPGothic"),
                   QStringLiteral("IPAGothic"), QStringLiteral("Noto Sans CJK JP")});
    f.setPixelSize(pixelSize);
    return f;
}

// A label that can be clicked, can shorten a long text with an ellipsis
// (text() keeps the whole), and can wrap between phrases and grow downwards to
// fit.
class TLabel : public QLabel
{
public:
    using QLabel::QLabel;

    std::function<void()> OnClick;
    bool Elide = false;
    int MinHeight = 0;  // > 0: wrapped between phrases, at least this high, grows to fit

    void FitHeight()
    {
        if (MinHeight > 0)
            resize(width(), qMax(MinHeight, heightForWidth(width())));
    }
    [[nodiscard]] QStringList Lines(int w) const
    {
        const QFontMetrics fm(font());
        return WrapPhrases(text(), w, [&fm](const QString& s) { return fm.horizontalAdvance(s); });
    }
    [[nodiscard]] int heightForWidth(int w) const override
    {
        if (MinHeight <= 0)
            return QLabel::heightForWidth(w);
        return int(Lines(w).size()) * QFontMetrics(font()).lineSpacing();
    }

protected:
    void mouseReleaseEvent(QMouseEvent* event) override
    {
        QLabel::mouseReleaseEvent(event);
        if (OnClick && event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()))
            OnClick();
    }
    void resizeEvent(QResizeEvent* event) override
    {
        QLabel::resizeEvent(event);
        if (MinHeight > 0 && height() != qMax(MinHeight, heightForWidth(width())))
            FitHeight();
    }
    void paintEvent(QPaintEvent* event) override
    {
        if (!Elide && MinHeight <= 0) {
            QLabel::paintEvent(event);
            return;
        }
        QPainter p(this);
        p.setPen(palette().color(isEnabled() ? QPalette::Active : QPalette::Disabled, foregroundRole()));
        p.setFont(font());
        const QFontMetrics fm(font());
        if (Elide) {
            p.drawText(rect(), int(alignment()), fm.elidedText(text(), Qt::ElideMiddle, width()));
            return;
        }
        const QStringList lines = Lines(width());
        // A single line is centred in a box taller than it, as QLabel would.
        int y = lines.size() == 1 && (alignment() & Qt::AlignVCenter) ? (height() - fm.lineSpacing()) / 2 : 0;
        for (const QString& line : lines) {
            p.drawText(QRect(0, y, width(), fm.lineSpacing()), int(alignment() & Qt::AlignHorizontal_Mask) | Qt::AlignVCenter,
                       line);
            y += fm.lineSpacing();
        }
    }
};

TLabel* makeLabel(QWidget* parent, const QString& text, int px, QPoint pos, QSize size = {})
{
    auto* l = new TLabel(text, parent);
    l->setFont(uiFont(px));
    l->move(pos);
    l->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    if (size.isValid())
        l->resize(size);
    else
        l->adjustSize();
    return l;
}

// A control's text in the source language, kept so that a change of the
// window's language can show it anew (TMainFrm::TextsSet); and whether the
// control takes the size of its text.
const char* const SourceTextProperty = "zembrikSourceText";
const char* const FitTextProperty = "zembrikFitText";

template <typename W>
W* texted(W* w, TText text, bool fit = false)
{
    w->setProperty(SourceTextProperty, QByteArray(text.source));
    w->setProperty(FitTextProperty, fit);
    return w;
}

TLabel* makeLabel(QWidget* parent, TText text, int px, QPoint pos, QSize size = {})
{
    return texted(makeLabel(parent, T(text), px, pos, size), text, !size.isValid());
}

QPushButton* makeButton(QWidget* parent, TText text)
{
    return texted(new QPushButton(T(text), parent), text);
}

void setTextColor(QWidget* w, TAlphaColor c)
{
    QPalette pal = w->palette();
    pal.setColor(QPalette::WindowText, toQColor(c));
    w->setPalette(pal);
}

void makeClickable(TLabel* l, std::function<void()> onClick)
{
    l->setCursor(Qt::PointingHandCursor);
    l->OnClick = std::move(onClick);
}

// A plain area: a layout holder or, with a colour, a filled rectangle.
QWidget* makeArea(QWidget* parent, QRect geometry, TAlphaColor fill = 0)
{
    auto* w = new QWidget(parent);
    w->setGeometry(geometry);
    if (fill != 0) {
        QPalette pal = w->palette();
        pal.setColor(QPalette::Window, toQColor(fill));
        w->setPalette(pal);
        w->setAutoFillBackground(true);
    }
    return w;
}

// Replaces the last extension of path's file name by ".png" (adds it when
// there is none), the way the result and template are always written.
QString pngPath(const QString& path)
{
    const QFileInfo fi(path);
    QString name = fi.fileName();
    const qsizetype dot = name.lastIndexOf(QLatin1Char('.'));
    if (dot >= 0)
        name.truncate(dot);
    return QDir(fi.path()).filePath(name + QStringLiteral(".png"));
}

class TBusyCursor
{
public:
    TBusyCursor() { QApplication::setOverrideCursor(Qt::WaitCursor); }
    ~TBusyCursor() { QApplication::restoreOverrideCursor(); }
    TBusyCursor(const TBusyCursor&) = delete;
    TBusyCursor& operator=(const TBusyCursor&) = delete;
};

QString droppedFile(const QMimeData* mime)
{
    if (!mime || !mime->hasUrls() || mime->urls().size() != 1 || !mime->urls().constFirst().isLocalFile())
        return {};
    return mime->urls().constFirst().toLocalFile();
}

}  // namespace

template <typename F>
void TMainFrm::Guard(F&& handler)
{
    // The program's own failures are told in their own words where they
    // happen; what arrives here is unforeseen, and its technical text would
    // mean nothing to a player.
    try {
        handler();
    } catch (const std::bad_alloc&) {
        ShowError(T(OutOfMemoryText));
    } catch (...) {
        ShowError(T(UnexpectedText));
    }
}

bool DesignNameValid(const QString& name)
{
    return !name.isEmpty();
}

QString FileNameOf(const QString& name, const QString& fallback)
{
    static const QString forbidden = QStringLiteral("\\/:*?\"<>|");
    QString out;
    for (const QChar c : name)
        out += (c.unicode() < 0x20 || c.unicode() == 0x7F || forbidden.contains(c)) ? QLatin1Char('_') : c;
    // Windows drops trailing dots and spaces, and a name of only those is none.
    out = out.trimmed();
    while (out.endsWith(QLatin1Char('.')) || out.endsWith(QLatin1Char(' ')))
        out.chop(1);
    return out.isEmpty() ? fallback : out;
}

// ---- Start-up and shut-down ------------------------------------------------

TMainFrm::TMainFrm(std::unique_ptr<TDialogs> dialogs, QWidget* parent)
    : QWidget(parent), FDialogs(dialogs ? std::move(dialogs) : MakeStandardDialogs()),
      FLoading(std::make_unique<TPictureLoading>(
          [this](TLoadedPicture& loaded) { Guard([this, &loaded] { PictureLoaded(loaded); }); }))
{
    FormCreate();
}

TMainFrm::~TMainFrm()
{
    // First of all: no loading thread may deliver into, or outlive, what
    // follows.
    FLoading.reset();
    // The viewers outlive this part of the window while QWidget deletes its
    // children; they must not call back into it.
    ImageViewer2->SetOnResize(nullptr);
    ImageViewer3->SetOnResize(nullptr);
    CropView->SetOnChange(nullptr);
}

void TMainFrm::FormCreate()
{
    // The window speaks the player's choice of language, or the desktop's:
    // Japanese on a Japanese desktop, English on any other. Qt's own texts
    // (file dialogs, the overwrite question, standard buttons) follow it.
    const QString loadError = SettingsLoad(Mori);
    LanguageInstall(WindowLanguage(Language));
    ControlsCreate();
    LabelVersion->setText(VersionString());
    if (!RegStr.isEmpty()) {
        const auto [user, village] = MoriGetNames(Mori);
        UserName = QString::fromStdU16String(user);
        VillageName = QString::fromStdU16String(village);
    } else {
        UserName.clear();
        VillageName.clear();
    }
    NameSet();
    FlatButtonsCreate();
    HintsSet();
    LanguageButtonsSet();
    ShortcutsCreate();
    MenuMode = 0;
    MenuSet();
    DsnXSet();
    RdcXSet();
    ErrorSet(QString(), Red);
    EditDsnName->setMaxLength(DsnNameMaxLength);
    MasterBitmap = QImage();
    // Starting unregistered is safe, but the user must learn that the
    // registration or choices could not be read.
    if (!loadError.isEmpty())
        ShowError(T(RegStr.isEmpty() ? SettingsLoadFailText : SettingsLoadNoteText) + QLatin1Char('\n') +
                  QDir::toNativeSeparators(SettingsFilePath()));
}

void TMainFrm::FormDestroy()
{
    if (FDestroyed)
        return;
    FDestroyed = true;
    // A picture landing after the close would only bring a hidden window
    // back to the design screen.
    FLoading->Cancel();
    PictureLoadEnd();
    MasterBitmap = QImage();
    SettingsStore();
}

bool TMainFrm::SettingsStore()
{
    if (SettingsSave().isEmpty())
        return true;
    ShowError(T(SettingsSaveFailText) + QLatin1Char('\n') + QDir::toNativeSeparators(SettingsFilePath()));
    return false;
}

void TMainFrm::closeEvent(QCloseEvent* event)
{
    if (!FDestroyed && Unsaved && !FDialogs->Confirm(this, T(CloseUnsavedText))) {
        event->ignore();
        return;
    }
    FormDestroy();
    event->accept();
}

void TMainFrm::resizeEvent(QResizeEvent* event)
{
    // The minimum size keeps every control of the screens in view.
    QWidget::resizeEvent(event);
    if (width() < FormW || height() < FormH) {
        resize(qMax(width(), FormW), qMax(height(), FormH));
        return;
    }
    ApplyAnchors(this);
    MenuCentre();
    if (MenuMode == 1 && FMural.IsValid()) {
        MuralPreviewSet();
        ImageViewer1Update();
    }
}

QPoint TMainFrm::MenuOffset() const
{
    return {qMax(0, (Layout0->width() - FormW) / 2), qMax(0, (Layout0->height() - ScreenH) / 2)};
}

void TMainFrm::MenuCentre()
{
    const QPoint d = MenuOffset();
    for (const auto& [w, at] : FMenuPlaces)
        w->move(at + d);
    if (LabelError->parentWidget() == Layout0) {
        FMessageMode = -1;
        const bool shown = !LabelError->isHidden();
        MessageLinePlace();
        LabelError->setVisible(shown);
        if (shown)
            ErrorSet(LabelError->text(), LabelError->palette().color(QPalette::WindowText).rgba());
    }
}

bool TMainFrm::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == Layout0 && event->type() == QEvent::MouseButtonRelease && !FlatCloth->isEnabled()) {
        const QPoint at = static_cast<QMouseEvent*>(event)->position().toPoint();
        if (LabelCloth->geometry().contains(at) || FlatCloth->geometry().contains(at) ||
            LabelClothsub->geometry().contains(at)) {
            ErrorSet(T(ClothNeedsUserText), Red);
            return true;
        }
    }
    return QWidget::eventFilter(watched, event);
}

// ---- Controls --------------------------------------------------------------

void TMainFrm::ControlsCreate()
{
    setWindowTitle(QStringLiteral("ZEMBRIK"));
    setFont(uiFont(12));
    QPalette pal = palette();
    pal.setColor(QPalette::Window, toQColor(White));
    pal.setColor(QPalette::WindowText, toQColor(Black));
    pal.setColor(QPalette::Disabled, QPalette::WindowText, QColor(0xB0, 0xB0, 0xB0));
    setPalette(pal);
    setAutoFillBackground(true);
    setMinimumSize(FormW, FormH);
    resize(FormW, FormH);
    setAcceptDrops(true);

    // Footer band, across the whole width under the screens.
    ToolRect = makeArea(this, {0, ScreenH, FormW, FooterH}, FooterColor);
    SetAnchors(ToolRect, Qt::LeftEdge | Qt::RightEdge | Qt::BottomEdge);
    const QString url = ProductURL();
    auto* labelURL = makeLabel(ToolRect, url.isEmpty() ? MakerName() : url, 17, {0, 30}, {FormW, 30});
    labelURL->setAlignment(Qt::AlignCenter);
    setTextColor(labelURL, LinkColor);
    // Without a web address the maker's name stands alone, with nothing to open.
    if (!url.isEmpty())
        makeClickable(labelURL, [this] { Guard([this] { LabelURLClick(); }); });
    SetAnchors(labelURL, Qt::LeftEdge | Qt::RightEdge | Qt::BottomEdge);
    LabelURL = labelURL;

    const QRect screen(0, 0, FormW, ScreenH);
    const Qt::Edges all = Qt::LeftEdge | Qt::TopEdge | Qt::RightEdge | Qt::BottomEdge;
    const Qt::Edges top = Qt::LeftEdge | Qt::TopEdge | Qt::RightEdge;
    const Qt::Edges topRight = Qt::TopEdge | Qt::RightEdge;

    // Screen 0: the menu.
    Layout0 = makeArea(this, screen);
    SetAnchors(Layout0, all);
    RectTitle = makeArea(Layout0, {0, 0, FormW, HeaderH}, HeaderColor);
    SetAnchors(RectTitle, top);
    LabelTitle0 = makeLabel(RectTitle, QStringLiteral("ZEMBRIK"), 40, {10, 0}, {279, 60});
    LabelVersion = makeLabel(RectTitle, QStringLiteral("1.0.0.0"), 12, {348, 12}, {281, 19});
    LabelVersion->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    SetAnchors(LabelVersion, topRight);
    // Right-aligned at the title's right edge; it reaches further left than
    // the version above it so that two six-character names fit whole.
    LabelName = makeLabel(RectTitle, QString(), 12, {190, 32}, {439, 20});
    LabelName->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    SetAnchors(LabelName, topRight);
    LabelComment0 = makeLabel(Layout0, TText{QT_TR_NOOP("とびだせ動物の森マイデザインを画像から作成します")}, 12, {12, 68});
    // The language of the window, each named in its own language.
    const auto makeLanguageButton = [this](const QString& name, const QString& language, int x) {
        auto* b = new QPushButton(name, Layout0);
        b->setGeometry(x, 64, LanguageButtonW, 24);
        b->setCheckable(true);
        b->setFlat(true);
        connect(b, &QPushButton::clicked, this, [this, language] { Guard([this, language] { LanguageSet(language); }); });
        return b;
    };
    ButtonJapanese = makeLanguageButton(QStringLiteral("日本語"), LanguageJapanese, FormW - 2 * LanguageButtonW - 10);
    ButtonEnglish = makeLanguageButton(QStringLiteral("English"), LanguageEnglish, FormW - LanguageButtonW - 10);
    auto* labelUser = makeLabel(Layout0, TText{QT_TR_NOOP("利用者登録")}, 30, {116, 100});
    makeClickable(labelUser, [this] { Guard([this] { FlatUserExecute(); }); });
    LabelUser = labelUser;
    LabelUserSub = makeLabel(Layout0, TText{QT_TR_NOOP("ミシンのQRコードから作成者名を登録します")}, 12, {116, 140});
    // Beside it, for players without a 3DS: the names, typed.
    LabelRegPlayer = makeLabel(Layout0, TText{QT_TR_NOOP("名前")}, 12, {RegNamesX, 104}, {RegNamesLabelW, 24});
    LabelRegVillage = makeLabel(Layout0, TText{QT_TR_NOOP("村")}, 12, {RegNamesX, 134}, {RegNamesLabelW, 24});
    const auto makeNameEdit = [this](QLabel* label, int y) {
        auto* edit = new QLineEdit(Layout0);
        edit->setGeometry(RegNamesX + RegNamesLabelW, y, RegNamesEditW, 24);
        // The game's fields take 8 characters; a few more may be typed so
        // that a name too long is refused with a word, not cut unseen.
        edit->setMaxLength(RegNameMaxUnits + 4);
        label->setBuddy(edit);
        connect(edit, &QLineEdit::returnPressed, this, [this] { Guard([this] { RegisterByNames(); }); });
        return edit;
    };
    EditRegPlayer = makeNameEdit(LabelRegPlayer, 104);
    EditRegVillage = makeNameEdit(LabelRegVillage, 134);
    ButtonRegNames = makeButton(Layout0, TText{QT_TR_NOOP("名前で登録")});
    ButtonRegNames->setGeometry(RegNamesX + RegNamesLabelW + RegNamesEditW + 6, 104, RegNamesButtonW, 54);
    connect(ButtonRegNames, &QPushButton::clicked, this, [this] { Guard([this] { RegisterByNames(); }); });
    auto* labelCloth = makeLabel(Layout0, TText{QT_TR_NOOP("マイデザインの作成")}, 30, {116, 172});
    makeClickable(labelCloth, [this] { Guard([this] { FlatClothExecute(); }); });
    LabelCloth = labelCloth;
    LabelClothsub = makeLabel(Layout0, T(ClothSubText), 12, {116, 212});
    auto* labelTemp = makeLabel(Layout0, TText{QT_TR_NOOP("型紙を保存")}, 30, {116, 244});
    makeClickable(labelTemp, [this] { Guard([this] { FlatTmTpExecute(); }); });
    LabelTemp = labelTemp;
    LabelTempSub = makeLabel(Layout0, TText{QT_TR_NOOP("マイデザインの配置がわかる画像を保存します")}, 12, {116, 284});
    auto* labelRead = makeLabel(Layout0, TText{QT_TR_NOOP("QRコードを読み込む")}, 30, {116, 312});
    makeClickable(labelRead, [this] { Guard([this] { FlatReadExecute(); }); });
    LabelRead = labelRead;
    LabelReadSub = makeLabel(Layout0, TText{QT_TR_NOOP("QRコードの画像やデザインのファイルを開きます")}, 12, {116, 352});
    // The message line moves between the menu and the footer band with the
    // screen (MessageLinePlace); it keeps its anchors in both.
    auto* labelError = makeLabel(ToolRect, QString(), MessageFooterFont,
                                 {ButtonSize + MessageFooterGap, 0},
                                 {FormW - 2 * (ButtonSize + MessageFooterGap), MessageFooterH});
    QPalette messagePal = labelError->palette();
    messagePal.setColor(QPalette::Window, toQColor(HeaderColor));
    labelError->setPalette(messagePal);
    SetAnchors(labelError, top);
    labelError->setParent(Layout0);
    labelError->setGeometry(MessageMenuPlace);
    // On the menu it moves with the entries (MenuCentre).
    SetAnchors(labelError, Qt::Edges());
    makeClickable(labelError, [this] { LabelErrorClick(); });
    LabelError = labelError;

    // Screen 1: design making; the settings column on the right.
    Layout1 = makeArea(this, screen);
    SetAnchors(Layout1, all);
    Layout1T = makeArea(Layout1, {FormW - SettingsColumnW, 0, SettingsColumnW, ScreenH});
    SetAnchors(Layout1T, Qt::TopEdge | Qt::RightEdge | Qt::BottomEdge);
    auto* labelFile = makeLabel(Layout1T, TText{QT_TR_NOOP("ファイル名")}, 12, {8, 10}, {273, 17});
    labelFile->Elide = true;
    LabelFile = labelFile;
    LabelDsnName = makeLabel(Layout1T, TText{QT_TR_NOOP("デザイン名：")}, 12, {8, 37});
    LabelDsnName->resize(LabelDsnName->width(), 22);
    EditDsnName = new QLineEdit(QStringLiteral("衣装"), Layout1T);
    EditDsnName->setGeometry(76, 36, 205, 22);
    connect(EditDsnName, &QLineEdit::textChanged, this, [this] { EditDsnNameChangeTracking(); });
    connect(EditDsnName, &QLineEdit::textEdited, this, [this] { Unsaved = true; });
    // Enter in the name makes the code, as the make button would.
    connect(EditDsnName, &QLineEdit::returnPressed, this, [this] {
        if (MenuMode == 1 && FlatMake->isEnabled())
            Guard([this] { FlatMakeExecute(); });
    });
    LayoutDsn = makeArea(Layout1T, {0, 70, SettingsColumnW, 170});
    LabelDsn = makeLabel(LayoutDsn, QString(), 12, {8, 0});
    // A mural's columns and rows, in the free place under the plain kind's
    // button: the plain kind is what a mural is made of.
    const auto makeSpin = [this](const QString& prefix, int y) {
        auto* spin = new QSpinBox(LayoutDsn);
        spin->setRange(1, MuralMaxSide);
        spin->setPrefix(prefix);
        spin->setGeometry(10, y, ButtonSize, 27);
        spin->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        connect(spin, &QSpinBox::valueChanged, this, [this] {
            Guard([this] {
                CropViewSet();
                if (MenuMode == 1) {
                    Unsaved = true;
                    ImageViewer1Set();
                }
            });
        });
        return spin;
    };
    SpinMuralColumns = makeSpin(tr("横 "), 100);
    SpinMuralRows = makeSpin(tr("縦 "), 133);
    LabelRdc = makeLabel(Layout1T, QString(), 12, {8, 238});
    DesignArea = new TDesignArea(Layout1);
    DesignArea->setGeometry(0, 0, FormW - SettingsColumnW, ScreenH);
    SetAnchors(DesignArea, all);
    ImageViewer1 = DesignArea->Preview;
    CropView = DesignArea->CropView;
    CropView->SetOnChange([this] { Guard([this] { CropViewChange(); }); });

    // Screen 2: the result.
    Layout2 = makeArea(this, screen);
    SetAnchors(Layout2, all);
    Layout2T = makeArea(Layout2, {0, 0, FormW, HeaderH});
    SetAnchors(Layout2T, top);
    Label3 = makeLabel(Layout2T, TText{QT_TR_NOOP("ZEMBRIK(ゼンブリク)")}, 40, {10, 3});
    ImageViewer2 = new TImageViewer(Layout2);
    ImageViewer2->SetShowBackground(true);
    ImageViewer2->setGeometry(0, HeaderH, FormW, ScreenH - HeaderH);
    SetAnchors(ImageViewer2, all);
    ImageViewer2->SetOnResize([this] { ImageViewer2Update(); });
    // The sheet takes the focus on its screen, so that no key meant for the
    // window lands on a footer tile; Tab passes it over.
    ImageViewer2->setFocusPolicy(Qt::ClickFocus);
    ScanView = new TScanView(Layout2);
    ScanView->setGeometry(ImageViewer2->geometry());
    SetAnchors(ScanView, all);
    ScanView->hide();

    // Screen 3: the template.
    Layout3 = makeArea(this, screen);
    SetAnchors(Layout3, all);
    RectTempType = makeArea(Layout3, {0, 0, FormW, HeaderH}, HeaderColor);
    SetAnchors(RectTempType, top);
    LabelTempType = makeLabel(RectTempType, TText{QT_TR_NOOP("保存する型紙の服の種類を選んでください")}, 25, {10, 12});
    // The template about to be saved, beside the kind buttons.
    ImageViewer3 = new TImageViewer(Layout3);
    ImageViewer3->SetShowBackground(true);
    ImageViewer3->setGeometry(SettingsColumnW, HeaderH, FormW - SettingsColumnW - TemplateViewerRightGap,
                              ScreenH - HeaderH);
    SetAnchors(ImageViewer3, all);
    ImageViewer3->SetOnResize([this] { ImageViewer3Update(); });

    // Screen 4: a design read back.
    Layout4 = new TDesignViewScreen(*FDialogs, this, screen);
    SetAnchors(Layout4, all);
    Layout4->Viewer->setFocusPolicy(Qt::ClickFocus);
    Layout4->OnMakeSheet = [this] { Guard([this] { MakeReadDesignSheet(); }); };
    Layout4->SaveFolder = [this] { return SaveFolder(); };
    Layout4->IsSource = [this](const QString& path) { return IsSourceOf(path, FReadPaths); };
    Layout4->OnWrite = [this](const std::vector<TOutputBytes>& files) {
        if (files.empty())
            return;
        FSaveFolder = QFileInfo(files.front().path).absolutePath();
        QStringList paths;
        for (const TOutputBytes& f : files)
            paths << f.path;
        if (!SourcesSpared(paths, FReadPaths))
            return;
        for (const TOutputBytes& f : files)
            if (!SaveFile(f.bytes, f.path))
                return;
        const QString first = QDir::toNativeSeparators(paths.front());
        ErrorSet(files.size() > 1 ? tr("保存しました: %1 ほか %2 件").arg(first).arg(files.size() - 1)
                                  : T(SavedText).arg(first),
                 Black);
    };

    ToolRect->raise();
}

void TMainFrm::FlatButtonsCreate()
{
    struct ButtonDef {
        TFlatButton2** field;
        QWidget* parent;
        QPoint pos;
        TAlphaColor color;
        const char* picture;
        int tag;
        Qt::Edges anchors;
        std::function<void(TFlatButton2*)> handler;
    };
    const Qt::Edges none;
    const Qt::Edges rightBottom = Qt::RightEdge | Qt::BottomEdge;
    const Qt::Edges leftBottom = Qt::LeftEdge | Qt::BottomEdge;
    const Qt::Edges topRight = Qt::TopEdge | Qt::RightEdge;
    auto call = [this](void (TMainFrm::*fn)()) {
        return [this, fn](TFlatButton2*) { Guard([this, fn] { (this->*fn)(); }); };
    };
    auto callSender = [this](void (TMainFrm::*fn)(TFlatButton2*)) {
        return [this, fn](TFlatButton2* b) { Guard([this, fn, b] { (this->*fn)(b); }); };
    };
    const int right = FormW - ButtonSize;  // at the right edge; anchors keep it there
    const std::array<ButtonDef, 23> buttonDefs = {{
        {&FlatUser, Layout0, {40, 104}, 0xFF1ABC9C, "USER", 0, none, call(&TMainFrm::FlatUserExecute)},
        {&FlatCloth, Layout0, {40, 174}, 0xFF1ABC9C, "CLOTH", 0, none, call(&TMainFrm::FlatClothExecute)},
        {&FlatDsn0, LayoutDsn, {10, 30}, 0xFF34495E, "CLOTH_MD", 0, none, callSender(&TMainFrm::FlatDsnExecute)},
        {&FlatDsn1, LayoutDsn, {80, 30}, 0xFFE74C3C, "CLOTH_WL", 1, none, callSender(&TMainFrm::FlatDsnExecute)},
        {&FlatDsn2, LayoutDsn, {150, 30}, 0xFFE74C3C, "CLOTH_WS", 2, none, callSender(&TMainFrm::FlatDsnExecute)},
        {&FlatDsn3, LayoutDsn, {220, 30}, 0xFFE74C3C, "CLOTH_WN", 3, none, callSender(&TMainFrm::FlatDsnExecute)},
        {&FlatDsn4, LayoutDsn, {80, 100}, 0xFF3498DB, "CLOTH_ML", 4, none, callSender(&TMainFrm::FlatDsnExecute)},
        {&FlatDsn5, LayoutDsn, {150, 100}, 0xFF3498DB, "CLOTH_MS", 5, none, callSender(&TMainFrm::FlatDsnExecute)},
        {&FlatDsn6, LayoutDsn, {220, 100}, 0xFF3498DB, "CLOTH_MN", 6, none, callSender(&TMainFrm::FlatDsnExecute)},
        {&FlatRdc0, Layout1T, {10, 264}, 0xFFF1C40F, "DC1", 0, none, callSender(&TMainFrm::FlatRdcExecute)},
        {&FlatRdc1, Layout1T, {80, 264}, 0xFFF1C40F, "DC2", 1, none, callSender(&TMainFrm::FlatRdcExecute)},
        {&FlatRdc2, Layout1T, {150, 264}, 0xFFF1C40F, "DC3", RdcTypePerceptual, none,
         callSender(&TMainFrm::FlatRdcExecute)},
        {&FlatDither, Layout1T, {220, 264}, 0xFF9B59B6, "DITHER", 0, none, call(&TMainFrm::FlatDitherExecute)},
        {&FlatMake, Layout1T, {220, 350}, 0xFF1ABC9C, "QRCODE", 0, rightBottom, call(&TMainFrm::FlatMakeExecute)},
        {&FlatSave, Layout2T, {right, 0}, 0xFF1ABC9C, "SAVE", 0, topRight, call(&TMainFrm::FlatSaveExecute)},
        {&FlatTmTp, Layout0, {40, 244}, 0xFFE67E22, "TEMPLATE", 0, none, call(&TMainFrm::FlatTmTpExecute)},
        {&FlatTemp, Layout3, {570, 350}, 0xFFE67E22, "TEMPLATE", 0, rightBottom, call(&TMainFrm::FlatTempExecute)},
        {&FlatClose, ToolRect, {right, 0}, 0xFFECF0F1, "CLOSE", 0, topRight, call(&TMainFrm::FlatCloseExecute)},
        {&FlatBack, ToolRect, {0, 0}, 0xFFECF0F1, "BACK", 0, Qt::LeftEdge | Qt::TopEdge, call(&TMainFrm::FlatBackExecute)},
        {&FlatRead, Layout0, {40, 316}, 0xFF3498DB, "QRCODE", 0, none, call(&TMainFrm::FlatReadExecute)},
        {&FlatCrop, Layout1T, {10, 350}, 0xFF9B59B6, "CROP", 0, leftBottom, call(&TMainFrm::FlatCropExecute)},
        {&FlatReal, Layout1T, {80, 350}, 0xFF9B59B6, "REALSIZE", 0, leftBottom, call(&TMainFrm::FlatRealExecute)},
        {&FlatScan, Layout2T, {right - ButtonSize - 10, 0}, 0xFF1ABC9C, "SCAN", 0, topRight,
         call(&TMainFrm::FlatScanExecute)},
    }};
    for (const ButtonDef& s : buttonDefs) {
        auto* b = new TFlatButton2(s.parent, TFlatButtonType::mtSmallSingle);
        b->move(s.pos);
        b->SetColor(s.color);
        const QString picture = QString::fromLatin1(s.picture);
        // A missing glyph leaves a plain tile: the button still works.
        if (!b->BitmapResSet(picture))
            qWarning("No built-in picture %s for a button", s.picture);
        b->SetTag(s.tag);
        if (s.anchors)
            SetAnchors(b, s.anchors);
        b->SetOnExecute(s.handler);
        b->setObjectName(picture);
        *s.field = b;
    }
    // The footer's tiles are where the focus lands by chance: the window's
    // own keys (Space for scan mode) come first there.
    FlatBack->SetShortcutsFirst(true);
    FlatClose->SetShortcutsFirst(true);
    for (QWidget* w : Layout0->findChildren<QWidget*>(Qt::FindDirectChildrenOnly))
        if (w != RectTitle && w != LabelError)
            FMenuPlaces.emplace_back(w, w->pos());
    Layout0->installEventFilter(this);
}

void TMainFrm::HintsSet()
{
    const std::array<std::pair<TFlatButton2*, const char*>, 23> hints{{
        {FlatUser, QT_TR_NOOP("利用者登録: ミシンで保存したQRコードの画像から、作成者の名前と村を登録します")},
        {FlatCloth, QT_TR_NOOP("マイデザインの作成: 元にする画像を開きます (Ctrl+O)")},
        {FlatTmTp, QT_TR_NOOP("型紙を保存: 服の種類を選んで型紙の画像を保存します")},
        {FlatRead, QT_TR_NOOP("QRコードを読み込む: QRコードの画像やデザインのファイル (*.acnl, *.bin) を開きます")},
        {FlatDsn0, QT_TR_NOOP("マイデザイン: 32×32 の一枚のデザインにします")},
        {FlatDsn1, QT_TR_NOOP("PRO ワンピース 長袖: 前・後ろ・両袖のデザインにします")},
        {FlatDsn2, QT_TR_NOOP("PRO ワンピース 半袖: 前・後ろ・両袖のデザインにします")},
        {FlatDsn3, QT_TR_NOOP("PRO ワンピース ノースリーブ: 前と後ろのデザインにします")},
        {FlatDsn4, QT_TR_NOOP("PRO シャツ 長袖: 前・後ろ・両袖のデザインにします")},
        {FlatDsn5, QT_TR_NOOP("PRO シャツ 半袖: 前・後ろ・両袖のデザインにします")},
        {FlatDsn6, QT_TR_NOOP("PRO シャツ ノースリーブ: 前と後ろのデザインにします")},
        {FlatRdc0, QT_TR_NOOP("減色タイプ1: 画像に多く使われている色を選びます。広い面の色がそのまま残ります")},
        {FlatRdc1, QT_TR_NOOP("減色タイプ2: 色の範囲を分けて選びます。少ない色や細かい部分も残ります")},
        {FlatRdc2, QT_TR_NOOP("減色タイプ3: 見た目の色の違いが最も小さくなる15色を選びます")},
        {FlatDither, QT_TR_NOOP("ディザ: 色の誤差を周りに散らして、なめらかな色の変化に見せます (オン/オフ)")},
        {FlatCrop, QT_TR_NOOP("切り抜き枠: 画像全体 / デザインの縦横比の枠を切り替えます (枠のダブルクリックでも)。枠はドラッグか矢印キー (Shift で10倍) で動かし、角か Alt+矢印キーで大きさを変えます")},
        {FlatReal, QT_TR_NOOP("デザインを実際の大きさでも表示します (オン/オフ)")},
        {FlatMake, QT_TR_NOOP("QRコードを作成します (デザイン名の欄で Enter)")},
        {FlatScan, QT_TR_NOOP("QRコードを1枚ずつ大きく表示します。矢印キーかクリックで次へ (スペース、Esc で戻る)")},
        {FlatSave, QT_TR_NOOP("QRコードの画像を保存します (Ctrl+S)")},
        {FlatTemp, QT_TR_NOOP("型紙の画像を保存します (Ctrl+S)")},
        {FlatBack, QT_TR_NOOP("前の画面に戻ります (Esc)")},
        {FlatClose, QT_TR_NOOP("ZEMBRIK を終了します")},
    }};
    for (const auto& [button, hint] : hints)
        button->setToolTip(tr(hint));
    for (QLineEdit* edit : {EditRegPlayer, EditRegVillage})
        edit->setToolTip(tr("3DSがなくても: あなたの名前と村の名前 (それぞれ%1文字まで) で登録します").arg(RegNameMaxUnits));
    ButtonRegNames->setToolTip(EditRegPlayer->toolTip());
    SpinMuralColumns->setToolTip(tr("壁画: 横に並べるマイデザインの枚数 (1〜8)。1×1 はいつもの一枚のデザインです"));
    SpinMuralRows->setToolTip(tr("壁画: 縦に並べるマイデザインの枚数 (1〜8)。1×1 はいつもの一枚のデザインです"));
}

void TMainFrm::TabOrderSet()
{
    // From the top left of each screen; the footer last. Hidden and disabled
    // controls are passed over by Tab, so one chain serves every screen.
    // The crop frame comes first on the design screen (it takes the arrow
    // keys); the scan view after the result's header buttons.
    // The mural's columns and rows sit under the plain kind, so they come
    // after the first row of kinds.
    const std::array<QWidget*, 37> order{FlatUser,    EditRegPlayer, EditRegVillage, ButtonRegNames,
                                         FlatCloth,   FlatTmTp,   FlatRead, ButtonJapanese, ButtonEnglish,
                                         CropView,    EditDsnName, FlatDsn0,   FlatDsn1,
                                         FlatDsn2,    FlatDsn3,    SpinMuralColumns, SpinMuralRows,
                                         FlatDsn4,    FlatDsn5,
                                         FlatDsn6,    FlatRdc0,    FlatRdc1,   FlatRdc2,
                                         FlatDither,  FlatCrop,    FlatReal,   FlatMake,
                                         FlatScan,    FlatSave,    ScanView,   FlatTemp,
                                         Layout4->FlatPicture,     Layout4->FlatPicture10,
                                         Layout4->FlatRecord,      Layout4->FlatQR,
                                         FlatBack,    FlatClose};
    for (size_t i = 1; i < order.size(); ++i)
        QWidget::setTabOrder(order[i - 1], order[i]);
}

void TMainFrm::ShortcutsCreate()
{
    auto* open = new QShortcut(QKeySequence::Open, this);
    connect(open, &QShortcut::activated, this, [this] { Guard([this] { FlatClothExecute(); }); });
    auto* save = new QShortcut(QKeySequence::Save, this);
    connect(save, &QShortcut::activated, this, [this] {
        if (MenuMode == 2)
            Guard([this] { FlatSaveExecute(); });
        else if (MenuMode == 3)
            Guard([this] { FlatTempExecute(); });
    });
    auto* back = new QShortcut(QKeySequence(Qt::Key_Escape), this);
    connect(back, &QShortcut::activated, this, [this] {
        if (MenuMode == 2 && FlatScan->Down())
            ScanSet(false);  // Escape leaves scan mode first
        else if (MenuMode != 0)
            Guard([this] { FlatBackExecute(); });
    });
    // Only on the result screen, so that Space stays free for the others.
    FScanKey = new QShortcut(QKeySequence(Qt::Key_Space), this);
    FScanKey->setEnabled(false);
    connect(FScanKey, &QShortcut::activated, this, [this] { Guard([this] { FlatScanExecute(); }); });
}

std::array<TFlatButton2*, 7> TMainFrm::FlatDsns() const
{
    return {FlatDsn0, FlatDsn1, FlatDsn2, FlatDsn3, FlatDsn4, FlatDsn5, FlatDsn6};
}

// ---- Screen switch, labels, message line -------------------------------------

void TMainFrm::MenuSet()
{
    // Going to another screen while a picture loads abandons it: landing
    // later would pull the player away from where they went.
    if (FLoading->Pending() && MenuMode != FLoadScreen) {
        FLoading->Cancel();
        PictureLoadEnd();
    }
    FlatBack->setVisible(MenuMode != 0);
    Layout0->setVisible(MenuMode == 0);
    Layout1->setVisible(MenuMode == 1);
    Layout2->setVisible(MenuMode == 2);
    Layout3->setVisible(MenuMode == 3);
    Layout4->setVisible(MenuMode == 4);
    // The kind buttons serve both the making and the template screen.
    QWidget* dsnParent = MenuMode == 3 ? Layout3 : Layout1T;
    if (LayoutDsn->parentWidget() != dsnParent)
        LayoutDsn->setParent(dsnParent);
    LayoutDsn->move(0, 70);
    LayoutDsn->show();
    FlatDsn0->setEnabled(MenuMode == 1);
    MuralGridSet();
    FScanKey->setEnabled(MenuMode == 2);
    const bool registered = !RegStr.isEmpty();
    LabelCloth->setEnabled(registered);
    FlatCloth->setEnabled(registered);
    // Greyed out alone, the entry would not say why.
    LabelClothsub->setText(T(registered ? ClothSubText : ClothNeedsUserSubText));
    LabelClothsub->adjustSize();
    MessageLinePlace();
    if (MenuMode == 3)
        ImageViewer3Set();
    // Moving the kind buttons between screens may reorder the chain.
    TabOrderSet();
    FocusSet();
}

void TMainFrm::FocusSet()
{
    // Hiding the screen that held the focus passes it on along the chain,
    // most often to the footer's back or close tile, where Space or Enter
    // would go back or quit by surprise.
    QWidget* main = nullptr;
    switch (MenuMode) {
    case 0: main = FlatCloth->isEnabled() ? FlatCloth : FlatUser; break;
    case 1: main = EditDsnName; break;
    case 2: main = FlatScan->Down() ? static_cast<QWidget*>(ScanView) : ImageViewer2; break;
    case 3: main = FlatTemp; break;
    case 4: main = Layout4->Viewer; break;
    default: return;
    }
    main->setFocus(Qt::OtherFocusReason);
}

void TMainFrm::MessageLinePlace()
{
    auto* line = static_cast<TLabel*>(LabelError);
    const bool menu = MenuMode == 0;
    QWidget* parent = menu ? Layout0 : ToolRect;
    if (line->parentWidget() == parent && FMessageMode == MenuMode)
        return;
    // A message belongs to the screen it was given on.
    if (FMessageMode != MenuMode)
        line->hide();
    FMessageMode = MenuMode;
    if (line->parentWidget() != parent) {
        const bool shown = !line->isHidden();
        line->setParent(parent);
        line->setVisible(shown);
    }
    line->setFont(uiFont(menu ? MessageMenuFont : MessageFooterFont));
    line->setAutoFillBackground(!menu);
    line->Elide = !menu;
    line->MinHeight = menu ? MessageMenuPlace.height() : 0;
    if (menu) {
        line->setAlignment(Qt::AlignLeft | Qt::AlignTop);
        line->setGeometry(MessageMenuPlace.translated(MenuOffset()));
        line->FitHeight();
    } else {
        line->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
        const int x = ButtonSize + MessageFooterGap;
        line->setGeometry(x, 0, parent->width() - 2 * x, MessageFooterH);
    }
    line->raise();
}

void TMainFrm::NameSet()
{
    // Nobody registered: "someone from somewhere", as the game says it.
    LabelName->setText(RegStr.isEmpty() ? tr("ミシン利用者: だれか さん / どこかの 村")
                                        : tr("ミシン利用者: %1 さん / %2 村").arg(UserName, VillageName));
}

void TMainFrm::LanguageSet(const QString& language)
{
    Language = language;
    LanguageInstall(language);
    TextsSet();
    // Kept at once, as a registration is: the choice is made once.
    SettingsStore();
}

void TMainFrm::LanguageButtonsSet()
{
    ButtonJapanese->setChecked(LanguageInstalled() == LanguageJapanese);
    ButtonEnglish->setChecked(LanguageInstalled() == LanguageEnglish);
}

void TMainFrm::TextsSet()
{
    for (QWidget* w : findChildren<QWidget*>()) {
        const QByteArray source = w->property(SourceTextProperty).toByteArray();
        if (source.isEmpty())
            continue;
        const QString text = T(TText{source.constData()});
        if (auto* l = qobject_cast<QLabel*>(w)) {
            l->setText(text);
            if (w->property(FitTextProperty).toBool())
                l->resize(l->sizeHint().width(), l->height());
        } else if (auto* b = qobject_cast<QAbstractButton*>(w)) {
            b->setText(text);
        }
    }
    SpinMuralColumns->setPrefix(tr("横 "));
    SpinMuralRows->setPrefix(tr("縦 "));
    LabelClothsub->setText(T(RegStr.isEmpty() ? ClothNeedsUserSubText : ClothSubText));
    LabelClothsub->adjustSize();
    if (!MasterFileName.isEmpty())
        LabelFile->setText(tr("ファイル名 : %1").arg(QFileInfo(MasterFileName).fileName()));
    Layout4->TextsSet();
    HintsSet();
    NameSet();
    DsnXSet();
    RdcXSet();
    LanguageButtonsSet();
    // A message given in the other language is gone.
    ErrorSet(QString(), Red);
    if (MenuMode == 3)
        ImageViewer3Set();
    CropViewSet();
}

void TMainFrm::ErrorSet(const QString& s, TAlphaColor c)
{
    LabelError->setVisible(!s.isEmpty());
    if (s.isEmpty())
        return;
    LabelError->setText(s);
    setTextColor(LabelError, c);
    static_cast<TLabel*>(LabelError)->FitHeight();
    // On the menu a message of two lines grows upwards rather than under
    // the footer.
    if (LabelError->parentWidget() == Layout0) {
        const int y = MessageMenuPlace.y() + MenuOffset().y();
        const int over = y + LabelError->height() - Layout0->height();
        LabelError->move(LabelError->x(), over > 0 ? y - over : y);
    }
}

void TMainFrm::DsnXSet()
{
    const auto buttons = FlatDsns();
    for (int i = 0; i < int(buttons.size()); ++i)
        buttons[i]->SetDown(i == DsnType);
    LabelDsn->setText(T(DsnText).arg(T(DsnType >= 0 && DsnType < int(KindNames.size()) ? KindNames[DsnType]
                                                                                       : UnknownText)));
    LabelDsn->adjustSize();
    MuralGridSet();
    CropViewSet();
}

void TMainFrm::MuralGridSet()
{
    const bool shown = MenuMode == 1 && DsnType == 0;
    SpinMuralColumns->setVisible(shown);
    SpinMuralRows->setVisible(shown);
}

TMuralGrid TMainFrm::MuralGrid() const
{
    if (DsnType != 0)
        return {};
    return {SpinMuralColumns->value(), SpinMuralRows->value()};
}

void TMainFrm::RdcXSet()
{
    FlatRdc0->SetDown(RdcType == 0);
    FlatRdc1->SetDown(RdcType == 1);
    FlatRdc2->SetDown(RdcType == RdcTypePerceptual);
    FlatDither->SetDown(RdcDither);
    QString text = T(RdcType >= 0 && RdcType < int(RdcTexts.size()) ? RdcTexts[RdcType]
                     : RdcType == RdcTypePerceptual                 ? RdcPerceptualText
                                                                    : RdcUnknownText);
    if (RdcDither)
        text += T(RdcDitherSuffix);
    LabelRdc->setText(text);
    LabelRdc->adjustSize();
}

void TMainFrm::EditDsnNameChangeTracking()
{
    FlatMake->setEnabled(DesignNameValid(EditDsnName->text()));
}

void TMainFrm::ImageViewer1Update()
{
    DesignArea->FitViews();
}

void TMainFrm::MuralPreviewSet()
{
    // The tiles' places are drawn to be read at the size the screen shows a
    // tile, or left out; a window made much larger or smaller draws them
    // again.
    const QSize preview = FMural.Assembled.size() * TDesignArea::PreviewCell;
    const double shownTile = DesignArea->PreviewScale(preview) * MoriBodyCols * TDesignArea::PreviewCell;
    if (FMuralShownTile > 0 && std::abs(shownTile - FMuralShownTile) < FMuralShownTile * 0.1)
        return;
    FMuralShownTile = shownTile;
    DesignArea->SetDesign(MuralView(FMural, TDesignArea::PreviewCell, shownTile));
}

void TMainFrm::ImageViewer2Update()
{
    // Whole screen pixels per module: the camera reads sharp codes.
    const double s = FitScale(ImageViewer2->Bitmap().size(), ImageViewer2->size(), MoriQRModule);
    if (s > 0)
        ImageViewer2->SetBitmapScale(qMin(s, ResultMaxScale));
}

void TMainFrm::CropViewSet()
{
    if (DsnType < 0 || DsnType > 6)
        return;
    std::vector<TCropView::TPart> parts;
    const TMuralGrid grid = MuralGrid();
    if (DsnType == 0 && (grid.Columns > 1 || grid.Rows > 1)) {
        // A frame of the mural's shape keeps the picture undistorted; the
        // tiles show on it with their places.
        const int d = std::gcd(grid.Columns, grid.Rows);
        CropView->SetAspect(TShapeRatio{grid.Columns / d, grid.Rows / d});
        for (int r = 0; r < grid.Rows; ++r)
            for (int c = 0; c < grid.Columns; ++c)
                parts.push_back({QRectF(double(c) / grid.Columns, double(r) / grid.Rows, 1.0 / grid.Columns,
                                        1.0 / grid.Rows),
                                 MuralTilePlace(r, c), QColor(255, 220, 0)});
    } else {
        CropView->SetAspect(DesignShape(DsnType));
    }
    if (DsnType != 0) {
        // The split of a 1 x 1 picture: each part as a share of the frame.
        // Colours and marks as on the template sheet.
        const TProSplit s = ProSplit(DsnType - 1, 1, 1);
        const auto area = [](const TPicRect& r) { return QRectF(QPointF(r.Left, r.Top), QPointF(r.Right, r.Bottom)); };
        parts.push_back({area(s.Front), tr("前"), QColor(255, 45, 45)});
        parts.push_back({area(s.Back), tr("後"), QColor(255, 140, 45)});
        if (s.SleevePartW > 0) {
            parts.push_back({area(s.RightSleeve), tr("右"), QColor(45, 255, 255)});
            parts.push_back({area(s.LeftSleeve), tr("左"), QColor(45, 255, 45)});
        }
    }
    CropView->SetParts(std::move(parts));
}

void TMainFrm::CropViewChange()
{
    FlatCrop->SetDown(CropView->KeepAspect());
    if (MenuMode == 1) {
        Unsaved = true;
        ImageViewer1Set();
    }
}

void TMainFrm::FlatCropExecute()
{
    CropView->ToggleFit();
}

void TMainFrm::FlatRealExecute()
{
    DesignArea->SetShowRealSize(!DesignArea->ShowRealSize());
    FlatReal->SetDown(DesignArea->ShowRealSize());
    if (FMural.IsValid()) {
        MuralPreviewSet();
        ImageViewer1Update();
    }
}

void TMainFrm::FlatScanExecute()
{
    if (MenuMode == 2)
        ScanSet(!FlatScan->Down());
}

void TMainFrm::ScanSet(bool on)
{
    FlatScan->SetDown(on);
    ImageViewer2->setVisible(!on);
    ScanView->setVisible(on);
    if (on) {
        ScanView->SetIndex(0);
        ScanView->setFocus();
    } else if (MenuMode == 2) {
        // Not on to a footer tile, where the next Space would go back.
        ImageViewer2->setFocus();
    }
}

void TMainFrm::ImageViewer3Set()
{
    if (DsnType < 1 || DsnType > 6)
        return;
    ImageViewer3->SetBitmap(TemplateSheet(DsnType - 1));
    ImageViewer3Update();
}

void TMainFrm::ImageViewer3Update()
{
    // The whole template in view: it is narrow for some kinds, wide for others.
    const QImage& bmp = ImageViewer3->Bitmap();
    if (bmp.width() > 0 && bmp.height() > 0)
        ImageViewer3->SetBitmapScale(qMin(double(ImageViewer3->height()) / bmp.height(),
                                          double(ImageViewer3->width()) / bmp.width()) *
                                     ViewerFill);
}

void TMainFrm::LabelURLClick()
{
    if (!OpenURL(LabelURL->text()))
        ShowError(tr("ウェブページを開けませんでした。\n%1").arg(LabelURL->text()));
}

void TMainFrm::LabelErrorClick()
{
    ErrorSet(QString(), Red);
}

// ---- Navigation --------------------------------------------------------------

void TMainFrm::FlatTmTpExecute()
{
    MenuMode = 3;
    // The plain design has no template: the first PRO kind stands in.
    if (DsnType == 0) {
        DsnType = 1;
        DsnXSet();
    }
    EditDsnNameChangeTracking();
    MenuSet();
}

void TMainFrm::FlatBackExecute()
{
    if (MenuMode == 0)
        return;
    MenuMode = MenuMode == 3 || MenuMode == 4 ? 0 : MenuMode == 2 ? FSheetBack : MenuMode - 1;
    MenuSet();
}

void TMainFrm::FlatCloseExecute()
{
    close();
}

// ---- Registration ------------------------------------------------------------

void TMainFrm::FlatUserExecute()
{
    MoriClear(Mori);
    const QString path = FDialogs->OpenFileName(
        this, {tr("3DSで保存したあなたのQRコードの画像"), ScreenshotFilter(), StartFolder(),
               QStringLiteral("HNI_00*.jpg"), QStringLiteral("jpg")});
    if (path.isEmpty())
        return;
    OpenFolder = QFileInfo(path).absolutePath();
    RegisterFromFile(path);
}

void TMainFrm::RegisterFromFile(const QString& path, bool askToReplace)
{
    QImage picture;
    if (const TPictureLoad load = LoadPicture(path, picture); !load.Ok()) {
        ShowError(T(OpenPictureFailText).arg(PictureFaultWindowText(load)));
        return;
    }
    if (picture.isNull())
        return;
    bool ok = false;
    TMori read{};
    try {
        ok = MoriFromAnyPicture(picture, read);
    } catch (const std::exception&) {
        // A picture the decoder cannot cope with is the user's wrong choice
        // of file, which the failure message says.
        ok = false;
    }
    if (!ok) {
        ErrorSet(T(RegisterFailText), Red);
        return;
    }
    const auto [user, village] = MoriGetNames(read);
    const QString newUser = QString::fromStdU16String(user), newVillage = QString::fromStdU16String(village);
    const QString before = RegStr;
    RegStrSet(read);
    if (askToReplace && !before.isEmpty() && RegStr != before && !ConfirmReplaceRegistration(newUser, newVillage)) {
        RegStr = before;
        return;
    }
    Mori = read;
    Registered(newUser, newVillage);
}

bool TMainFrm::ConfirmReplaceRegistration(const QString& user, const QString& village)
{
    return FDialogs->Confirm(this, T(ReplaceRegistrationText).arg(UserName, VillageName, user, village));
}

void TMainFrm::Registered(const QString& user, const QString& village)
{
    UserName = user;
    VillageName = village;
    NameSet();
    ErrorSet(T(RegisteredText).arg(UserName, VillageName), Black);
    MenuSet();
    // Kept at once: a crash or a power cut before the window closes must not
    // cost the player the registration.
    SettingsStore();
}

void TMainFrm::RegisterByNames()
{
    const QString user = EditRegPlayer->text().trimmed(), village = EditRegVillage->text().trimmed();
    // Whole sentences for each name, so that each language can word them.
    const auto fault = [](TRegNameFault f, bool village) -> QString {
        switch (f) {
        case TRegNameFault::None: return {};
        case TRegNameFault::Empty: return village ? tr("村の名前を入力して下さい。") : tr("名前を入力して下さい。");
        case TRegNameFault::TooLong:
            return (village ? tr("村の名前は%1文字までです。") : tr("名前は%1文字までです。")).arg(RegNameMaxUnits);
        case TRegNameFault::OutsideBasicPlane:
            return village ? tr("村の名前に、ゲームで表示できない文字 (絵文字など) が入っています。")
                           : tr("名前に、ゲームで表示できない文字 (絵文字など) が入っています。");
        case TRegNameFault::NotShowable:
            return village ? tr("村の名前に、ゲームで表示できない文字が入っています。")
                           : tr("名前に、ゲームで表示できない文字が入っています。");
        }
        return {};
    };
    const std::u16string user16 = user.toStdU16String(), village16 = village.toStdU16String();
    for (const auto& [text, edit] : {std::pair{fault(RegNameCheck(user16), false), EditRegPlayer},
                                     std::pair{fault(RegNameCheck(village16), true), EditRegVillage}})
        if (!text.isEmpty()) {
            ErrorSet(text, Red);
            edit->setFocus(Qt::OtherFocusReason);
            return;
        }
    if (!RegStr.isEmpty()) {
        // The same names again: the registration stays, IDs included, so the
        // player's designs stay theirs in the game.
        if (MoriIdentityHasNames(RegIdentity(), user16, village16)) {
            ErrorSet(tr("%1 さん / %2 村 で登録しています。").arg(UserName, VillageName), Black);
            return;
        }
        if (!ConfirmReplaceRegistration(user, village))
            return;
    }
    TMori identity{};
    MoriPutIdentity(identity, MoriNewIdentity(user16, village16, IdentityRandom()));
    RegStrSet(identity);
    RegStrToMori(Mori);
    EditRegPlayer->clear();
    EditRegVillage->clear();
    Registered(user, village);
}

// ---- Design making -----------------------------------------------------------

void TMainFrm::FlatClothExecute()
{
    if (RegStr.isEmpty()) {
        ErrorSet(T(ClothNeedsUserText), Red);
        return;
    }
    const QString path = FDialogs->OpenFileName(
        this, {tr("マイデザインの画像を選択"), PictureFilter(), StartFolder(),
               QStringLiteral("*.jpg;*.png;*.bmp"), QStringLiteral("jpg")});
    if (path.isEmpty())
        return;
    OpenFolder = QFileInfo(path).absolutePath();
    OpenPictureFile(path);
}

void TMainFrm::OpenPictureFile(const QString& path)
{
    // The first preview needs the picture shrunk for the current kind, over
    // white, in the largest frame of the kind's shape (every new picture
    // starts so); the worker makes that too, so the window only chooses
    // colours.
    // A mural shrinks its tiles itself. The picture's smaller copy for the
    // screen comes from there too: scaling a photo is no quicker than
    // shrinking it.
    TPictureLoading::TPrepare prepare;
    const TMuralGrid grid = MuralGrid();
    prepare.Shrink = DsnType >= 0 && DsnType <= 6 && grid.Columns == 1 && grid.Rows == 1;
    prepare.Kind = DsnType;
    prepare.CropOf = [aspect = CropView->Aspect()](QSize size) {
        const TPixelRect r = RatioFrame(size.width(), size.height(), aspect);
        const QRect frame(r.X, r.Y, r.W, r.H);
        // A frame on the whole picture is no crop at all.
        return frame == QRect(QPoint(0, 0), size) ? QRectF() : QRectF(frame);
    };
    prepare.Background = TDesignOptions{}.Background & 0xFFFFFFu;
    prepare.Thumb = &TDesignArea::Thumb;
    FLoading->Start(path, prepare);
    PictureLoadBegin(path);
}

void TMainFrm::PictureLoadBegin(const QString& path)
{
    FLoadScreen = MenuMode;
    // The file's name when the line has room for it on one line.
    const QString text = tr("画像を読み込んでいます…");
    const QString named = tr("画像を読み込んでいます…「%1」").arg(QFileInfo(path).fileName());
    const bool fits = LabelError->fontMetrics().horizontalAdvance(named) <= LabelError->contentsRect().width();
    ErrorSet(fits ? named : text, Black);
    FLoadMessage = LabelError->text();
    // Kinds, types, the frame and make would act on the picture being
    // replaced; they wait for the new one.
    Layout1T->setEnabled(false);
    DesignArea->setEnabled(false);
    setCursor(Qt::BusyCursor);
}

void TMainFrm::PictureLoadEnd()
{
    if (!FLoadMessage.isEmpty() && !LabelError->isHidden() && LabelError->text() == FLoadMessage)
        ErrorSet(QString(), Red);
    FLoadMessage.clear();
    Layout1T->setEnabled(true);
    DesignArea->setEnabled(true);
    unsetCursor();
}

void TMainFrm::PictureLoaded(TLoadedPicture& loaded)
{
    PictureLoadEnd();
    if (loaded.Failure)
        std::rethrow_exception(loaded.Failure);
    if (!loaded.Load.Ok() || !loaded.Source) {
        ShowError(T(OpenPictureFailText)
                      .arg(loaded.Load.Ok() ? QDir::toNativeSeparators(loaded.Path) : PictureFaultWindowText(loaded.Load)));
        return;
    }
    // The worker's source becomes the kept one: it already holds the shrink
    // the first preview takes.
    MasterBitmap = loaded.Source->Picture();
    MasterFileName = loaded.Path;
    FDesignSource = std::move(loaded.Source);
    // Every picture starts with the largest undistorted frame, in its middle;
    // the whole picture is a click away.
    DesignArea->SetPicture(MasterBitmap, loaded.Thumb, true);
    FlatCrop->SetDown(CropView->KeepAspect());
    MenuMode = 1;
    EditDsnNameChangeTracking();
    MenuSet();
    FileNameSet();
    ImageViewer1Set();
    // The new picture's design as it opens is no work of the player's yet.
    Unsaved = false;
}

void TMainFrm::WaitForPictureLoad()
{
    while (FLoading->Pending() || FLoading->Workers() > 0)
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
}

bool TMainFrm::PictureLoadPending() const
{
    return FLoading->Pending();
}

void TMainFrm::SetPictureDecoder(TPictureLoading::TDecoder decoder)
{
    FLoading->SetDecoder(std::move(decoder));
}

void TMainFrm::FileNameSet()
{
    const QString name = QFileInfo(MasterFileName).fileName();
    LabelFile->setText(tr("ファイル名 : %1").arg(name));
    LabelFile->setToolTip(QDir::toNativeSeparators(MasterFileName));
    QString title = name;
    const qsizetype dot = title.lastIndexOf(QLatin1Char('.'));
    if (dot >= 0)
        title.truncate(dot);
    EditDsnName->setText(title);
}

void TMainFrm::ImageViewer1Set()
{
    TBusyCursor busy;
    // Transparent parts of the picture lie on white, as the preview shows them.
    TDesignOptions options;
    options.Dither = RdcDither;
    if (!CropView->IsWhole())
        options.Crop = QRectF(CropView->Crop());
    const TMuralGrid grid = MuralGrid();
    FMural = TMural{};
    if (grid.Columns > 1 || grid.Rows > 1) {
        // A mural: its tiles are plain designs; the record kept is the first.
        TMuralOptions mural;
        mural.Crop = options.Crop;
        mural.Dither = options.Dither;
        FMural = MakeMural(MasterBitmap, grid, ReductionOfRdcType(RdcType), EditDsnName->text(), RegIdentity(), mural);
        if (FMural.IsValid()) {
            Mori = FMural.Tiles.front().Record;
            MColors = FMural.Tiles.front().Codes;
            FMuralShownTile = 0;
            MuralPreviewSet();
        }
        ImageViewer1Update();
        return;
    }
    // What the picture shrinks to is kept while it stays the open picture, so
    // a type or dithering click only chooses colours again.
    if (!FDesignSource || FDesignSource->Picture().cacheKey() != MasterBitmap.cacheKey())
        FDesignSource = std::make_unique<TDesignSource>(MasterBitmap);
    const TDesign design = MakeDesign(*FDesignSource, DsnType, ReductionOfRdcType(RdcType), EditDsnName->text(),
                                      RegIdentity(), options);
    Mori = design.Record;
    if (design.IsValid()) {
        MColors = design.Codes;
        DesignArea->SetDesign(design.Preview);
    }
    ImageViewer1Update();
}

void TMainFrm::FlatDsnExecute(TFlatButton2* sender)
{
    DsnType = sender->Tag();
    DsnXSet();
    if (MenuMode == 1) {
        Unsaved = true;
        ImageViewer1Set();
    }
    else if (MenuMode == 3)
        ImageViewer3Set();
}

void TMainFrm::FlatRdcExecute(TFlatButton2* sender)
{
    RdcType = sender->Tag();
    RdcXSet();
    Unsaved = Unsaved || MenuMode == 1;
    ImageViewer1Set();
}

void TMainFrm::FlatDitherExecute()
{
    RdcDither = !RdcDither;
    RdcXSet();
    Unsaved = Unsaved || MenuMode == 1;
    ImageViewer1Set();
}

void TMainFrm::FlatMakeExecute()
{
    if (!DesignNameValid(EditDsnName->text()))
        return;
    ImageViewer1Set();
    if (FMural.IsValid()) {
        MuralMake();
        return;
    }
    QImage sheet;
    {
        TBusyCursor busy;
        sheet = MakeDesignSheet(Mori, EditDsnName->text(), DsnType, QRSheetFooter());
    }
    if (sheet.isNull()) {
        ShowError(T(MakeFailText));
        return;
    }
    // A sheet that does not read back to its design is never shown to be saved.
    if (const QString err = SheetCheckError(sheet, Mori, DsnType == 0 ? MoriPlainSize : MoriSize, true);
        !err.isEmpty()) {
        ShowError(err);
        return;
    }
    MenuMode = 2;
    FSheetBack = 1;
    FSheetTitle = EditDsnName->text();
    FSheetSources = {MasterFileName};
    FSheetPages.clear();
    Unsaved = true;
    ImageViewer2->SetBitmap(sheet);
    MenuSet();
    ImageViewer2Update();
    ScanView->SetSheet(ImageViewer2->Bitmap(), QRSheetSymbols(ImageViewer2->Bitmap().size(), DsnType), MoriQRModule);
    ScanSet(false);
    const int codes = DsnType == 0 ? 1 : 4;
    ErrorSet(tr("QRコード %n 枚のシートを作りました。", nullptr, codes), Black);
}

void TMainFrm::FlatSaveExecute()
{
    const QImage& sheet = ImageViewer2->Bitmap();
    if (sheet.isNull())
        return;
    if (FSheetPages.size() > 1) {
        MuralSave();
        return;
    }
    const QString folder = SaveFolder();
    const QString path = AskSavePath({T(SheetSaveTitle), T(PngFilterText),
                                      folder, SheetFileName(folder), QStringLiteral("png")});
    if (path.isEmpty() || !SheetSourcesSpared({path}))
        return;
    if (SavePng(sheet, path)) {
        Unsaved = false;
        ErrorSet(T(SavedText).arg(QDir::toNativeSeparators(path)), Black);
    }
}

QString TMainFrm::SheetFileName(const QString& folder) const
{
    const QString base = FileNameOf(FSheetTitle, QStringLiteral("QR_CODE")) + SheetNameSuffix;
    QString name = base + QStringLiteral(".png");
    // A picture that is itself called "..._QR.png" still keeps its name.
    std::vector<TNamedFile> sources;
    for (const QString& s : FSheetSources)
        if (!s.isEmpty())
            sources.push_back({s, s});
    for (int n = 2; !sources.empty() && n < 100; ++n) {
        const QString path = QDir(folder).filePath(name);
        if (FindSameFile({{path, path}}, sources).isEmpty())
            break;
        name = base + QStringLiteral("_%1.png").arg(n);
    }
    return name;
}

bool TMainFrm::SheetSourcesSpared(const QStringList& paths)
{
    return SourcesSpared(paths, FSheetSources);
}

bool TMainFrm::IsSourceOf(const QString& path, const QStringList& sources)
{
    std::vector<TNamedFile> named;
    for (const QString& s : sources)
        if (!s.isEmpty())
            named.push_back({s, s});
    return !named.empty() && !FindSameFile({{path, path}}, named).isEmpty();
}

bool TMainFrm::SourcesSpared(const QStringList& paths, const QStringList& sources)
{
    for (const QString& p : paths)
        if (IsSourceOf(p, sources)) {
            ShowError(T(SaveOverSourceText).arg(QDir::toNativeSeparators(p)));
            return false;
        }
    return true;
}

void TMainFrm::MuralMake()
{
    std::vector<QImage> pages;
    std::vector<std::vector<QRect>> symbols;
    QString failure;
    {
        TBusyCursor busy;
        // Every tile's code is read back before the sheet is shown to be saved.
        pages = MakeMuralSheets(
            FMural, EditDsnName->text(), QRSheetFooter(), MuralPageHeight,
            [](QImage& code, const TMori& record) { return SheetCheckError(code, record, MoriPlainSize, true); },
            &failure, &symbols);
    }
    if (!failure.isEmpty() || pages.empty()) {
        ShowError(failure.isEmpty() ? T(MakeFailText) : tr("タイル %1").arg(failure));
        return;
    }
    // The pages one above the other, with the symbols where they lie on it.
    int width = 0, height = 0;
    for (const QImage& page : pages) {
        width = std::max(width, page.width());
        height += page.height();
    }
    QImage shown(width, height, QImage::Format_ARGB32);
    if (shown.isNull()) {
        ShowError(T(MakeFailText));
        return;
    }
    shown.fill(Qt::white);
    std::vector<QRect> all;
    {
        QPainter p(&shown);
        int top = 0;
        for (std::size_t n = 0; n < pages.size(); ++n) {
            p.drawImage(0, top, pages[n]);
            for (const QRect& r : symbols[n])
                all.push_back(r.translated(0, top));
            top += pages[n].height();
        }
    }
    MenuMode = 2;
    FSheetBack = 1;
    FSheetTitle = EditDsnName->text();
    FSheetSources = {MasterFileName};
    FSheetPages = std::move(pages);
    Unsaved = true;
    ImageViewer2->SetBitmap(shown);
    MenuSet();
    ImageViewer2Update();
    ScanView->SetSheet(ImageViewer2->Bitmap(), std::move(all), MoriQRModule);
    ScanSet(false);
    const TMuralGrid g = FMural.Grid;
    QString text = tr("壁画 %1×%2: QRコード %3 枚のシートを作りました。")
                       .arg(g.Columns)
                       .arg(g.Rows)
                       .arg(g.Columns * g.Rows);
    if (FSheetPages.size() > 1)
        text += tr(" (%1 ページ)").arg(FSheetPages.size());
    ErrorSet(text, Black);
}

void TMainFrm::MuralSave()
{
    const QString folder = SaveFolder();
    const QString path = AskSavePath({T(SheetSaveTitle), T(PngFilterText),
                                      folder, SheetFileName(folder), QStringLiteral("png")});
    if (path.isEmpty())
        return;
    // Pages beside the name chosen: name-1.png, name-2.png, ...
    QStringList files, existing;
    std::vector<TNamedFile> outputs;
    for (std::size_t n = 1; n <= FSheetPages.size(); ++n) {
        files << MuralPageFile(path, int(n));
        outputs.push_back({files.back(), files.back()});
        if (QFileInfo::exists(files.back()))
            existing << QDir::toNativeSeparators(files.back());
    }
    if (!SheetSourcesSpared(files))
        return;
    if (!existing.isEmpty() &&
        !FDialogs->Confirm(this, tr("%1\nは既に存在します。\n上書きしますか?").arg(existing.join(QLatin1Char('\n')))))
        return;
    for (int n = 0; n < files.size(); ++n)
        if (!SavePng(FSheetPages[std::size_t(n)], files[n]))
            return;
    Unsaved = false;
    ErrorSet(tr("保存しました: %1 ほか %2 ページ").arg(QDir::toNativeSeparators(files.front())).arg(files.size() - 1),
             Black);
}

void TMainFrm::FlatTempExecute()
{
    if (DsnType < 1 || DsnType > 6)
        return;
    const QString kind = T(KindNames[DsnType]);
    // A name of its own: offering the last one saved (usually the QR sheet)
    // would overwrite it at a press of Enter.
    const QString path = AskSavePath({tr("%1 の型紙を保存します").arg(kind), tr("%1 の型紙画像ファイル (*.png)").arg(kind),
                                      SaveFolder(),
                                      tr("%1_型紙.png").arg(FileNameOf(kind, QStringLiteral("template"))),
                                      QStringLiteral("png")});
    if (!path.isEmpty() && SavePng(TemplateSheet(DsnType - 1), path))
        ErrorSet(T(SavedText).arg(QDir::toNativeSeparators(path)), Black);
}

QString TMainFrm::SaveFolder() const
{
    return !FSaveFolder.isEmpty() && QFileInfo(FSaveFolder).isDir() ? FSaveFolder : StartFolder();
}

QString TMainFrm::AskSavePath(const TFileAsk& ask)
{
    const QString chosen = FDialogs->SaveFileName(this, ask);
    if (chosen.isEmpty())
        return {};
    FSaveFolder = QFileInfo(chosen).absolutePath();
    // The dialog asked about the name as typed; the file written is its
    // ".png" form, which may be another file that is already there.
    const QString path = pngPath(chosen);
    if (QFileInfo(path).absoluteFilePath() != QFileInfo(chosen).absoluteFilePath() && QFileInfo::exists(path) &&
        !FDialogs->Confirm(this, tr("%1 は既に存在します。\n上書きしますか?").arg(QDir::toNativeSeparators(path))))
        return {};
    return path;
}

bool TMainFrm::SavePng(const QImage& picture, const QString& path)
{
    const QByteArray png = PngBytes(picture);
    if (png.isEmpty()) {
        ShowError(T(SaveFailText) + QLatin1Char('\n') + QDir::toNativeSeparators(path) + QLatin1Char('\n') +
                  tr("PNG 形式に変換できませんでした。"));
        return false;
    }
    return SaveFile(png, path);
}

bool TMainFrm::SaveFile(const QByteArray& bytes, const QString& path)
{
    // The program's one writer: a failed save leaves an earlier file whole.
    QString reason;
    if (const QString why = WriteOutputFile(path, bytes); !why.isEmpty()) {
        const QFileInfo folder(QFileInfo(path).absolutePath());
        if (!folder.isDir())
            reason = tr("保存先のフォルダーがありません。");
        else if (!folder.isWritable())
            reason = tr("このフォルダーには書き込めません。");
        // The system's own words would be English in a Japanese box, and
        // technical in an English one.
        else if (why.contains(qt_error_string(ENOSPC)))
            reason = tr("ディスクの空きが足りません。");
        else
            reason = tr("書き込めませんでした。ディスクの空きと書き込みの権限を確かめて下さい。");
    }
    if (reason.isEmpty())
        return true;
    ShowError(T(SaveFailText) + QLatin1Char('\n') + QDir::toNativeSeparators(path) + QLatin1Char('\n') + reason);
    return false;
}

// ---- Designs read back ---------------------------------------------------------

void TMainFrm::FlatReadExecute()
{
    const QStringList paths = FDialogs->OpenFileNames(
        this, {tr("QRコードの画像またはデザインのファイルを選択"), T(DesignFilterText).arg(DesignPatterns), StartFolder(), QString(),
               QStringLiteral("png")});
    if (paths.isEmpty())
        return;
    OpenFolder = QFileInfo(paths.constFirst()).absolutePath();
    OpenDesignFiles(paths);
}

void TMainFrm::OpenDesignFiles(const QStringList& paths)
{
    TDesignRead read;
    {
        TBusyCursor busy;
        const QString first = paths.constFirst();
        if (paths.size() == 1 && IsDesignRecordFile(first)) {
            // Bounded, and never waiting on a FIFO or a device: what is not a
            // record file of the right size is refused at once.
            read = ReadDesignRecordFile(first, QFileInfo(first).fileName());
            const QFileInfo info(first);
            if (!read.ok() && (!info.exists() || (info.isFile() && !info.isReadable()))) {
                ShowError(tr("ファイルを開けませんでした。\n%1").arg(QDir::toNativeSeparators(first)));
                return;
            }
        } else {
            std::vector<std::pair<QString, QImage>> pictures;
            for (const QString& path : paths) {
                QImage picture;
                if (const TPictureLoad load = LoadPicture(path, picture); !load.Ok()) {
                    ShowError(T(OpenPictureFailText).arg(PictureFaultWindowText(load)));
                    return;
                }
                pictures.emplace_back(QFileInfo(path).fileName(), std::move(picture));
            }
            TDesignsRead all = ReadAllDesignPictures(pictures);
            if (all.ok() && all.designs.size() > 1) {
                ShowReadDesigns(all.designs, paths.constFirst());
                FReadPaths = paths;
                return;
            }
            read = all.ok() ? all.designs.front() : all.failure;
        }
    }
    ShowReadDesign(read, paths.constFirst());
    if (read.ok())
        FReadPaths = paths;
}

void TMainFrm::ShowReadDesigns(const std::vector<TDesignRead>& designs, const QString& firstPath)
{
    Layout4->SetDesigns(designs, QFileInfo(firstPath).completeBaseName());
    FReadPaths = {firstPath};
    MenuMode = 4;
    MenuSet();
}

void TMainFrm::ShowReadDesign(const TDesignRead& read, const QString& firstPath)
{
    if (!read.ok()) {
        ShowError(DesignReadErrorText(read, true));
        return;
    }
    ShowReadDesigns({read}, firstPath);
}

void TMainFrm::MakeReadDesignSheet()
{
    // The record as it was read: its own identity, never the registered one.
    const TDesignRead& design = Layout4->Design();
    const QString title = QString::fromStdU16String(MoriGetText(design.record, MoriTitleOffset, MoriTitleUnits));
    QImage result;
    {
        TBusyCursor busy;
        result = MakeDesignSheet(design.record, title, design.dsnType(), QRSheetFooter());
    }
    if (result.isNull()) {
        ShowError(T(MakeFailText));
        return;
    }
    if (const QString err = SheetCheckError(result, design.record, design.size, true); !err.isEmpty()) {
        ShowError(err);
        return;
    }
    MenuMode = 2;
    FSheetBack = 4;
    FSheetTitle = title;
    FSheetSources = FReadPaths;
    FSheetPages.clear();
    ImageViewer2->SetBitmap(result);
    MenuSet();
    ImageViewer2Update();
    ScanView->SetSheet(ImageViewer2->Bitmap(), QRSheetSymbols(ImageViewer2->Bitmap().size(), design.dsnType()),
                       MoriQRModule);
    ScanSet(false);
}

// ---- Dropping files ----------------------------------------------------------

int TMainFrm::DropTarget(const QString& path)
{
    const QString name = QFileInfo(path).fileName();
    if (IsDesignRecordFile(path))
        return 3;
    const bool screenshot = name.startsWith(QStringLiteral("HNI_"), Qt::CaseInsensitive) &&
                            name.endsWith(QStringLiteral(".jpg"), Qt::CaseInsensitive);
    if (MenuMode == 0 && screenshot)
        return 1;
    // A picture of a design's QR codes opens that design; what was read is
    // kept for the drop that follows the drag, which shows it as it is.
    // That read holds the window, so it is only tried on pictures of the size
    // a sheet of codes comes in: a phone's photo of many megapixels is a
    // picture to make a design from, and it loads beside the window.
    if (path != FDropPath) {
        FDropPath = path;
        FDropRead = NoDesignRead();
        const QSize size = QImageReader(path).size();
        if (!size.isValid() || qint64(size.width()) * size.height() <= DropReadMaxPixels) {
            QImage picture;
            QString error;
            TBusyCursor busy;
            if (LoadPictureFile(path, picture, error))
                FDropRead = ReadAllDesignPictures({{QFileInfo(path).fileName(), picture}});
        }
    }
    if (FDropRead.ok())
        return 3;
    if (FlatCloth->isEnabled())
        return 2;
    return 0;
}

void TMainFrm::dragEnterEvent(QDragEnterEvent* event)
{
    FDropPath.clear();  // every drag looks at the file as it is now
    const QString path = droppedFile(event->mimeData());
    if (!path.isEmpty() && DropTarget(path) != 0)
        event->acceptProposedAction();
}

void TMainFrm::dropEvent(QDropEvent* event)
{
    const QString path = droppedFile(event->mimeData());
    const int target = path.isEmpty() ? 0 : DropTarget(path);
    if (target == 0)
        return;
    event->acceptProposedAction();
    const TDesignsRead kept = path == FDropPath ? FDropRead : NoDesignRead();
    FDropPath.clear();
    FDropRead = NoDesignRead();
    Guard([this, target, path, &kept] {
        if (target == 1) {
            RegisterFromFile(path, true);
        } else if (target == 3 && kept.ok()) {
            ShowReadDesigns(kept.designs, path);
        } else if (target == 3) {
            OpenDesignFiles({path});
        } else {
            OpenPictureFile(path);
        }
    });
}

// ---- Errors --------------------------------------------------------------------

void TMainFrm::ShowError(const QString& text)
{
    // The box says what went wrong now; an older failure on the line would
    // only contradict it.
    if (!LabelError->isHidden() && LabelError->palette().color(QPalette::WindowText) == toQColor(Red))
        ErrorSet(QString(), Red);
    FDialogs->ShowError(this, text);
}

QString TMainFrm::StartFolder() const
{
    if (!OpenFolder.isEmpty() && QFileInfo(OpenFolder).isDir())
        return OpenFolder;
    return QStandardPaths::writableLocation(QStandardPaths::PicturesLocation);
}
