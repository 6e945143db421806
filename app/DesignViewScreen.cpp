/*
 * Lays out a picture viewer beside a 290-pixel column of labels and buttons, and fills both from
 * the one design held in FDesign. SetDesign stores the design and its file name, then redraws the
 * texts and the picture. The save buttons each turn that stored design into bytes in memory and
 * pass them to Save, which asks for a path and gives both to the OnWrite callback. The sheet
 * button only calls OnMakeSheet, so writing files and making sheets stay with whoever sets these
 * callbacks.
 */
#include "app/DesignViewScreen.h"

#include <QtCore/QBuffer>
#include <QtCore/QDir>
#include <QtCore/QFileInfo>
#include <QtCore/QStandardPaths>
#include <QtGui/QImage>
#include <QtWidgets/QLabel>

#include "app/uDialogs.h"
#include "design/uDesignPicture.h"
#include "ui/uAnchors.h"
#include "ui/uFlatButton2.h"
#include "ui/uImageViewer.h"

namespace {

constexpr int ColumnW = 290;  // the settings column of the making screen
constexpr int ButtonStep = 70;
constexpr int LargeScale = 10;
// The share of the viewer's height a picture takes: for a viewer 600 high and a picture 320 high
// the scale is 600 / 320 * 0.9 = 1.6875, which gives 540.
constexpr double ViewerFill = 0.9;

// Takes the parent's font and changes only its pixel size. The height follows from it: the
// 16-pixel title at y 10 is 24 high and ends at 34, above the author's line at 40.
QLabel* columnLabel(QWidget* parent, int y, int px = 12)
{
    auto* l = new QLabel(parent);
    QFont f = parent->font();
    f.setPixelSize(px);
    l->setFont(f);
    l->setGeometry(8, y, ColumnW - 16, px + 8);
    return l;
}

}  // namespace

TDesignViewScreen::TDesignViewScreen(TDialogs& dialogs, QWidget* parent, const QRect& geometry)
    : QWidget(parent), FDialogs(dialogs)
{
    setGeometry(geometry);
    const int w = geometry.width(), h = geometry.height();
    auto* column = new QWidget(this);
    column->setGeometry(w - ColumnW, 0, ColumnW, h);
    SetAnchors(column, Qt::TopEdge | Qt::RightEdge | Qt::BottomEdge);
    LabelTitle = columnLabel(column, 10, 16);
    LabelAuthor = columnLabel(column, 40);
    LabelVillage = columnLabel(column, 62);
    LabelKind = columnLabel(column, 84);
    LabelNote = columnLabel(column, 110);
    LabelNote->setWordWrap(true);
    LabelNote->resize(ColumnW - 16, 60);
    LabelNote->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    QPalette red = LabelNote->palette();
    red.setColor(QPalette::WindowText, Qt::red);
    LabelNote->setPalette(red);

    struct Def {
        TFlatButton2** field;
        const char* glyph;
        const char* caption;
        TAlphaColor colour;
        std::function<void()> run;
    };
    // The captions are only marked for translation here; TextsSet translates them, so they can
    // follow a change of language.
    const Def defs[] = {
        {&FlatPicture, "SAVE", QT_TR_NOOP("画像を保存 (実寸)"), 0xFF3498DB, [this] { SavePicture(1); }},
        {&FlatPicture10, "SAVE", QT_TR_NOOP("画像を保存 (10倍)"), 0xFF3498DB, [this] { SavePicture(LargeScale); }},
        {&FlatRecord, "SAVE", QT_TR_NOOP("デザインのファイルを保存"), 0xFFE67E22, [this] { SaveRecord(); }},
        {&FlatQR, "QRCODE", QT_TR_NOOP("QRコードを作り直す"), 0xFF1ABC9C, [this] {
             if (OnMakeSheet)
                 OnMakeSheet();
         }},
    };
    int y = 180;
    for (const Def& d : defs) {
        auto* b = new TFlatButton2(column, TFlatButtonType::mtSmallSingle);
        b->move(10, y);
        b->SetColor(d.colour);
        (void)b->BitmapResSet(QString::fromLatin1(d.glyph));
        // The handler keeps its own copy of run, because defs is gone once the constructor returns
        // and a reference into it would dangle.
        b->SetOnExecute([run = d.run](TFlatButton2*) { run(); });
        auto* l = columnLabel(column, y + 18);
        l->move(80, y + 18);
        FCaptions.push_back({b, l, d.caption});
        *d.field = b;
        // Rows are 70 - 12 = 58 pixels apart, so the four buttons stand at y 180, 238, 296 and
        // 354.
        y += ButtonStep - 12;
    }

    // No design is set yet, so this fills in the button captions and hints and leaves the design's
    // labels empty.
    TextsSet();

    Viewer = new TImageViewer(this);
    Viewer->setGeometry(0, 0, w - ColumnW, h);
    Viewer->SetShowBackground(true);
    SetAnchors(Viewer, Qt::LeftEdge | Qt::TopEdge | Qt::RightEdge | Qt::BottomEdge);
    // Keeps the picture at the same share of the height when the viewer is resized. Before a
    // design is set the bitmap may have no height, and the check avoids dividing by zero.
    Viewer->SetOnResize([this] {
        const QImage& bmp = Viewer->Bitmap();
        if (bmp.height() > 0)
            Viewer->SetBitmapScale(double(Viewer->height()) / bmp.height() * ViewerFill);
    });
}

void TDesignViewScreen::SetDesign(const TDesignRead& design, const QString& name)
{
    // The design and FShown must be set before TextsSet, which reads both.
    FDesign = design;
    FName = name;
    FShown = true;
    TextsSet();
    const QImage picture = DesignPicture(design.record, design.size, LargeScale);
    Viewer->SetBitmap(picture);
    if (picture.height() > 0)
        Viewer->SetBitmapScale(double(Viewer->height()) / picture.height() * ViewerFill);
}

void TDesignViewScreen::TextsSet()
{
    for (const TCaption& c : FCaptions) {
        c.button->setToolTip(tr(c.source));
        c.label->setText(tr(c.source));
    }
    if (!FShown)
        return;
    // The design's own texts are the game's and are shown as they are.
    const auto [player, village] = MoriGetNames(FDesign.record);
    LabelTitle->setText(
        tr("タイトル : %1").arg(QString::fromStdU16String(MoriGetText(FDesign.record, MoriTitleOffset, MoriTitleUnits))));
    LabelAuthor->setText(tr("作者 : %1").arg(QString::fromStdU16String(player)));
    LabelVillage->setText(tr("村 : %1").arg(QString::fromStdU16String(village)));
    LabelKind->setText(tr("種類 : %1").arg(DesignKindName(FDesign.dsnType())));
    // Set for every design, so that a warning from the one shown before does not stay.
    LabelNote->setText(FDesign.notes.isEmpty() ? QString()
                                               : tr("ゲームにない色が含まれています (透明で表示しています)。"));
}

void TDesignViewScreen::SavePicture(int scale)
{
    QByteArray png;
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    // Encoded before the dialog opens, so a failure is told before the player is asked for a path.
    if (!DesignPicture(FDesign.record, FDesign.size, scale).save(&buffer, "PNG")) {
        FDialogs.ShowError(this, tr("画像を作れませんでした。"));
        return;
    }
    // A name "flower" stays "flower" at scale 1 and becomes "flower_x10" at scale 10, so the two
    // pictures are offered under different names.
    const QString name = scale == 1 ? FName : FName + QStringLiteral("_x%1").arg(scale);
    Save(tr("デザインの画像を保存します"), tr("PNGファイル (*.png)"), QStringLiteral("png"), name, png);
}

void TDesignViewScreen::SaveRecord()
{
    // Takes FDesign.size bytes from the start of the record; QByteArray copies them.
    Save(tr("デザインのファイルを保存します"), tr("デザインファイル (*.acnl)"),
         QStringLiteral("acnl"), FName,
         QByteArray(reinterpret_cast<const char*>(FDesign.record.data()), FDesign.size));
}

void TDesignViewScreen::Save(const QString& title, const QString& filter, const QString& suffix, const QString& name,
                             const QByteArray& bytes)
{
    const QString folder =
        FFolder.isEmpty() ? QStandardPaths::writableLocation(QStandardPaths::PicturesLocation) : FFolder;
    const QString path =
        FDialogs.SaveFileName(this, {title, filter, folder, name + QLatin1Char('.') + suffix, suffix});
    if (path.isEmpty())
        return;
    // Remembered as soon as a path is chosen, before the write and whatever its outcome; the next
    // save of either sort starts in this folder.
    FFolder = QFileInfo(path).absolutePath();
    if (OnWrite)
        OnWrite(path, bytes);
}
