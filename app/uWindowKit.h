#pragma once
// What every screen of the window builds with: its sizes and colours, its
// texts in the window's language, labels and areas, the flat buttons, the
// busy cursor and the file patterns of its dialogs.

#include <QtCore/QCoreApplication>
#include <QtCore/QRect>
#include <QtCore/QString>
#include <QtGui/QColor>
#include <QtGui/QFont>
#include <QtWidgets/QLabel>

#include <functional>

#include "ui/uFlatButton2.h"

class QPushButton;
class QWidget;

// ---- Sizes and colours ---------------------------------------------------------

namespace Look {
inline constexpr int FormW = 640, FormH = 480;
inline constexpr int FooterH = 60;
inline constexpr int ScreenH = FormH - FooterH;  // 420: what the screens get at start
inline constexpr int HeaderH = 60;
inline constexpr int SettingsColumnW = 290;
inline constexpr int ButtonSize = 60;

inline constexpr TAlphaColor White = 0xFFFFFFFF;
inline constexpr TAlphaColor FooterColor = 0xFF95A5A6;
inline constexpr TAlphaColor HeaderColor = 0xFFECF0F1;
inline constexpr TAlphaColor LinkColor = 0xFF34495E;
inline constexpr TAlphaColor Red = 0xFFFF0000;
inline constexpr TAlphaColor Black = 0xFF000000;

// The anchors a screen's controls keep as the window grows.
inline constexpr Qt::Edges AllEdges = Qt::LeftEdge | Qt::TopEdge | Qt::RightEdge | Qt::BottomEdge;
inline constexpr Qt::Edges TopEdges = Qt::LeftEdge | Qt::TopEdge | Qt::RightEdge;
inline constexpr Qt::Edges TopRight = Qt::TopEdge | Qt::RightEdge;
inline constexpr Qt::Edges RightBottom = Qt::RightEdge | Qt::BottomEdge;
inline constexpr Qt::Edges LeftBottom = Qt::LeftEdge | Qt::BottomEdge;
}  // namespace Look

// ---- Texts -----------------------------------------------------------------------

// Texts the window shows from several of its parts are written once, in
// Japanese, the language the program was made in, and shown through T() in
// the window's language. The game's own texts (a design's title, the
// player's and the village's names) are shown as they are.
struct TText {
    const char* source;
};

[[nodiscard]] inline QString T(TText text)
{
    return QCoreApplication::translate("TMainFrm", text.source);
}

// The window's own: start-up, shut-down and what no handler foresaw.
inline constexpr TText UnexpectedText{QT_TRANSLATE_NOOP("TMainFrm", "予期しないエラーが発生しました。")};
inline constexpr TText OutOfMemoryText{QT_TRANSLATE_NOOP("TMainFrm", "メモリーが足りません。小さな画像で試して下さい。")};
inline constexpr TText SettingsLoadFailText{
    QT_TRANSLATE_NOOP("TMainFrm", "設定ファイルを読み込めませんでした。利用者登録のないまま始めます。")};
inline constexpr TText SettingsLoadNoteText{
    QT_TRANSLATE_NOOP("TMainFrm", "設定ファイルの読み込みで問題がありました。読めた登録と設定で始めます。")};
inline constexpr TText SettingsSaveFailText{QT_TRANSLATE_NOOP(
    "TMainFrm", "設定ファイルに保存できませんでした。登録と選んだ設定は、次の起動では元に戻ります。")};
inline constexpr TText CloseUnsavedText{
    QT_TRANSLATE_NOOP("TMainFrm", "保存していないQRコードまたはデザインがあります。保存しないで終了しますか?")};
inline constexpr TText SavedText{QT_TRANSLATE_NOOP("TMainFrm", "保存しました: %1")};
inline constexpr TText MakeFailText{QT_TRANSLATE_NOOP("TMainFrm", "QRコードを作成できませんでした。")};
inline constexpr TText OpenPictureFailText{QT_TRANSLATE_NOOP("TMainFrm", "画像を開けませんでした。\n%1")};
inline constexpr TText PngFilterText{QT_TRANSLATE_NOOP("TMainFrm", "PNGファイル (*.png)")};
inline constexpr TText SheetSaveTitle{QT_TRANSLATE_NOOP("TMainFrm", "QRコードを保存します")};
inline constexpr TText SaveOverSourceText{QT_TRANSLATE_NOOP("TMainFrm", "デザインの元になったファイルには保存できません。\n%1")};
inline constexpr TText SaveFailText{QT_TRANSLATE_NOOP("TMainFrm", "画像を保存できませんでした。")};
inline constexpr TText RegisterFailText{
    QT_TRANSLATE_NOOP("TMainFrm", "あなたがミシンで保存したQRコードの画像を指定して下さい。")};
inline constexpr TText ClothSubText{QT_TRANSLATE_NOOP("TMainFrm", "一枚の画像からマイデザインを作成します")};
inline constexpr TText ClothNeedsUserSubText{
    QT_TRANSLATE_NOOP("TMainFrm", "まず利用者登録をして下さい (QRコードの画像か名前で)")};
inline constexpr TText ClothNeedsUserText{QT_TRANSLATE_NOOP(
    "TMainFrm", "マイデザインを作るには、先に利用者登録をして下さい。ミシンで保存したQRコードの画像を選ぶか、名前と村の名前を入力します。")};

// A control's text in the source language, kept so that a change of the
// window's language can show it anew (TextsRetranslate); fit: the control
// takes the size of its text.
QWidget* Texted(QWidget* w, TText text, bool fit = false);
// Every control under root that Texted marked, in the language now installed.
void TextsRetranslate(QWidget* root);

// ---- Controls --------------------------------------------------------------------

[[nodiscard]] QColor ToQColor(TAlphaColor c);
[[nodiscard]] QFont UiFont(int pixelSize);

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

    void FitHeight();
    [[nodiscard]] QStringList Lines(int w) const;
    [[nodiscard]] int heightForWidth(int w) const override;

protected:
    void mouseReleaseEvent(QMouseEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
};

// A label at pos of the given size (its text's size when size is invalid).
TLabel* MakeLabel(QWidget* parent, const QString& text, int px, QPoint pos, QSize size = {});
TLabel* MakeLabel(QWidget* parent, TText text, int px, QPoint pos, QSize size = {});
QPushButton* MakeButton(QWidget* parent, TText text);
void SetTextColor(QWidget* w, TAlphaColor c);
void MakeClickable(TLabel* l, std::function<void()> onClick);
// A plain area: a layout holder or, with a colour, a filled rectangle.
QWidget* MakeArea(QWidget* parent, QRect geometry, TAlphaColor fill = 0);

// A flat tile button of the window with its built-in picture (a missing one
// leaves a plain tile that still works), its tag and anchors.
struct TFlatButtonDef {
    QPoint pos;
    TAlphaColor color;
    const char* picture;
    int tag = 0;
    Qt::Edges anchors = {};
};
TFlatButton2* MakeFlatButton(QWidget* parent, const TFlatButtonDef& def, std::function<void(TFlatButton2*)> onExecute);

// The wait cursor for as long as it lives.
class TBusyCursor
{
public:
    TBusyCursor();
    ~TBusyCursor();
    TBusyCursor(const TBusyCursor&) = delete;
    TBusyCursor& operator=(const TBusyCursor&) = delete;
};

// ---- Files ---------------------------------------------------------------------

// Replaces the last extension of path's file name by ".png" (adds it when
// there is none), the way the result and template are always written.
[[nodiscard]] QString PngPath(const QString& path);
// The open dialogs' filters: pictures to make a design from, and the sewing
// machine's screenshots (by their name, any case; all pictures second).
[[nodiscard]] QString PictureFilter();
[[nodiscard]] QString ScreenshotFilter();
