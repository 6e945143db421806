#include "app/DesignViewScreen.h"

#include <QtCore/QBuffer>
#include <QtCore/QDir>
#include <QtCore/QFileInfo>
#include <QtCore/QStandardPaths>
#include <QtGui/QImage>
#include <QtWidgets/QLabel>

#include "app/uDialogs.h"
#include "imaging/DesignPicture.h"
#include "ui/uAnchors.h"
#include "ui/uFlatButton2.h"
#include "ui/uImageViewer.h"

namespace {

constexpr int ColumnW = 290;  // the settings column of the making screen
constexpr int ButtonStep = 70;
constexpr int LargeScale = 10;
constexpr double ViewerFill = 0.9;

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
    const Def defs[] = {
        {&FlatPicture, "SAVE", "画像を保存 (実寸)", 0xFF3498DB, [this] { SavePicture(1); }},
        {&FlatPicture10, "SAVE", "画像を保存 (10倍)", 0xFF3498DB, [this] { SavePicture(LargeScale); }},
        {&FlatRecord, "SAVE", "デザインのファイルを保存", 0xFFE67E22, [this] { SaveRecord(); }},
        {&FlatQR, "QRCODE", "QRコードを作り直す", 0xFF1ABC9C, [this] {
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
        b->setToolTip(QString::fromUtf8(d.caption));
        b->SetOnExecute([run = d.run](TFlatButton2*) { run(); });
        auto* l = columnLabel(column, y + 18);
        l->move(80, y + 18);
        l->setText(QString::fromUtf8(d.caption));
        *d.field = b;
        y += ButtonStep - 12;
    }

    Viewer = new TImageViewer(this);
    Viewer->setGeometry(0, 0, w - ColumnW, h);
    Viewer->SetShowBackground(true);
    SetAnchors(Viewer, Qt::LeftEdge | Qt::TopEdge | Qt::RightEdge | Qt::BottomEdge);
    Viewer->SetOnResize([this] {
        const QImage& bmp = Viewer->Bitmap();
        if (bmp.height() > 0)
            Viewer->SetBitmapScale(double(Viewer->height()) / bmp.height() * ViewerFill);
    });
}

void TDesignViewScreen::SetDesign(const TDesignRead& design, const QString& name)
{
    FDesign = design;
    FName = name;
    const auto [player, village] = MoriGetNames(design.record);
    LabelTitle->setText(QStringLiteral("タイトル : ") +
                        QString::fromStdU16String(MoriGetText(design.record, MoriTitleOffset, MoriTitleUnits)));
    LabelAuthor->setText(QStringLiteral("作者 : ") + QString::fromStdU16String(player));
    LabelVillage->setText(QStringLiteral("村 : ") + QString::fromStdU16String(village));
    LabelKind->setText(QStringLiteral("種類 : ") + DesignKindName(design.dsnType()));
    LabelNote->setText(design.notes.isEmpty()
                           ? QString()
                           : QStringLiteral("ゲームにない色が含まれています (透明で表示しています)。"));
    const QImage picture = DesignPicture(design.record, design.size, LargeScale);
    Viewer->SetBitmap(picture);
    if (picture.height() > 0)
        Viewer->SetBitmapScale(double(Viewer->height()) / picture.height() * ViewerFill);
}

void TDesignViewScreen::SavePicture(int scale)
{
    QByteArray png;
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    if (!DesignPicture(FDesign.record, FDesign.size, scale).save(&buffer, "PNG")) {
        FDialogs.ShowError(this, QStringLiteral("画像を作れませんでした。"));
        return;
    }
    const QString name = scale == 1 ? FName : FName + QStringLiteral("_x%1").arg(scale);
    Save(QStringLiteral("デザインの画像を保存します"), QStringLiteral("PNGファイル (*.png)"), QStringLiteral("png"), name,
         png);
}

void TDesignViewScreen::SaveRecord()
{
    Save(QStringLiteral("デザインのファイルを保存します"), QStringLiteral("デザインファイル (*.acnl)"),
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
    FFolder = QFileInfo(path).absolutePath();
    if (OnWrite)
        OnWrite(path, bytes);
}
