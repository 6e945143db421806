/*
 * Shows designs in a viewer beside a column of labels and save tiles, and turns them into files on
 * request. SetDesigns stores the designs, their grid and the name first and then refreshes texts
 * and picture, because TextsSet and Picture read those fields. Picture composes the image anew at
 * each call, for the viewer and for saving alike. A save runs from a tile through AskPath to
 * OnWrite, which gets finished bytes and a path; nothing here writes to disk itself.
 */
#include "app/uDesignViewScreen.h"

#include <QtCore/QBuffer>
#include <QtCore/QDir>
#include <QtCore/QFileInfo>
#include <QtCore/QStandardPaths>
#include <QtGui/QImage>
#include <QtGui/QPainter>
#include <QtWidgets/QLabel>

#include <algorithm>

#include "app/uDialogs.h"
#include "app/uSaving.h"
#include "design/uDesignPicture.h"
#include "ui/uViewFit.h"
#include "ui/uAnchors.h"
#include "ui/uFlatButton2.h"
#include "ui/uImageViewer.h"

namespace {

constexpr int ColumnW = 290;  // the settings column of the making screen
// The four tiles under the labels, apart from each other and all in view at
// the smallest window.
constexpr int ButtonTop = 150, ButtonStep = 66;
// Used twice: as the scale of the enlarged save and as the upper limit of the viewer's picture.
constexpr int LargeScale = 10;
constexpr int ViewMaxSide = 4096;  // the longest side of the picture the screen shows
// Leaves a margin around the picture: a fitting scale of 5 is set as 4.5.
constexpr double ViewerFill = 0.9;

// The label is one line high, px + 8: 20 pixels for the usual text of 12. Labels that wrap are
// resized by the caller.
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

// The order matters. The tiles fill FCaptions before TextsSet reads it, and the edit button is
// made after the viewer it lies over.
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
    // The kinds of several designs may take a second line.
    LabelKind = columnLabel(column, 84);
    LabelKind->setWordWrap(true);
    LabelKind->resize(ColumnW - 16, 30);
    LabelKind->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    LabelNote = columnLabel(column, 114);
    LabelNote->setWordWrap(true);
    // Ends two pixels above the first tile: 150 - 114 - 2 gives 34 pixels of height.
    LabelNote->resize(ColumnW - 16, ButtonTop - 114 - 2);
    LabelNote->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    QPalette red = LabelNote->palette();
    red.setColor(QPalette::WindowText, Qt::red);
    LabelNote->setPalette(red);

    struct Def {
        // The address of the member, so that the loop can store the button it makes there.
        TFlatButton2** field;
        const char* glyph;
        const char* caption;
        TAlphaColor colour;
        std::function<void()> run;
    };
    const Def defs[] = {
        {&FlatPicture, "SAVE", QT_TR_NOOP("画像を保存 (実寸)"), 0xFF3498DB, [this] { SavePicture(1); }},
        {&FlatPicture10, "SAVE", QT_TR_NOOP("画像を保存 (10倍)"), 0xFF3498DB, [this] { SavePicture(LargeScale); }},
        {&FlatRecord, "SAVE", QT_TR_NOOP("デザインのファイルを保存"), 0xFFE67E22, [this] { SaveRecord(); }},
        {&FlatQR, "QRCODE", QT_TR_NOOP("QRコードを作り直す"), 0xFF1ABC9C, [this] {
             if (OnMakeSheet)
                 OnMakeSheet();
         }},
    };
    int y = ButtonTop;
    // The four tiles land at 150, 216, 282 and 348.
    for (const Def& d : defs) {
        auto* b = new TFlatButton2(column, TFlatButtonType::mtSmallSingle);
        b->move(10, y);
        b->SetColor(d.colour);
        (void)b->BitmapResSet(QString::fromLatin1(d.glyph));
        // The handler keeps its own copy of run, because defs is gone when the constructor ends.
        b->SetOnExecute([run = d.run](TFlatButton2*) { run(); });
        auto* l = columnLabel(column, y + 18);
        l->move(80, y + 18);
        // The untranslated source text is kept, so that TextsSet can translate it again after a
        // change of language.
        FCaptions.push_back({b, l, d.caption});
        *d.field = b;
        y += ButtonStep;
    }

    // FlatEdit is still null and no design is shown yet, so this call sets the tiles' texts alone.
    TextsSet();

    Viewer = new TImageViewer(this);
    Viewer->setGeometry(0, 0, w - ColumnW, h);
    Viewer->SetShowBackground(true);
    SetAnchors(Viewer, Qt::LeftEdge | Qt::TopEdge | Qt::RightEdge | Qt::BottomEdge);
    // A resize fits the picture again and replaces the scale set before.
    Viewer->SetOnResize([this] { FitView(); });
    // A later sibling is stacked above an earlier one, so the button stays visible over the
    // viewer.
    FlatEdit = new TFlatButton2(this, TFlatButtonType::mtSmallSingle);
    FlatEdit->move(10, h - 70);
    FlatEdit->SetColor(0xFF3498DB);
    (void)FlatEdit->BitmapResSet(QStringLiteral("EDIT"));
    FlatEdit->SetOnExecute([this](TFlatButton2*) {
        if (OnEdit)
            OnEdit();
    });
    SetAnchors(FlatEdit, Qt::LeftEdge | Qt::BottomEdge);
    FlatEdit->setToolTip(tr("デザインを1ドットずつ編集します"));
}

void TDesignViewScreen::FitView()
{
    // The whole design in view, however wide it is.
    const double s = FitScale(Viewer->Bitmap().size(), Viewer->size());
    // Without a positive scale to fit by, the viewer keeps the one it has.
    if (s > 0)
        Viewer->SetBitmapScale(s * ViewerFill);
}

void TDesignViewScreen::SetDesign(const TDesignRead& design, const QString& name)
{
    // One design takes the same path as several, as a list of one.
    SetDesigns({design}, name);
}

void TDesignViewScreen::SetDesigns(const std::vector<TDesignRead>& designs, const QString& name)
{
    // An empty list leaves the former design on the screen. It also keeps FDesigns from becoming
    // empty, which Design and TextsSet rely on when they call front().
    if (designs.empty())
        return;
    FDesigns = designs;
    // The grid must belong to the same list as FDesigns: Picture and SaveRecord use a design's
    // index to look up its cell.
    FGrid = DesignGridOf(designs);
    FName = name;
    FShown = true;
    // A mural's sheet is made again from the picture, not from its tiles.
    FlatQR->setEnabled(designs.size() == 1);
    FlatEdit->setEnabled(designs.size() == 1);
    TextsSet();
    // Enlarged to stay sharp on the screen, but never to a picture of
    // hundreds of megabytes when a scan holds many designs.
    const QSize real = Picture(1).size();
    // Whole-number division, then limits: a side of 128 gives 32 and is cut to 10, 1024 gives 4,
    // and 5000 gives 0 and is raised to 1. The 1 in the list prevents a division by zero when the
    // picture is empty.
    const int scale = std::clamp(ViewMaxSide / std::max({real.width(), real.height(), 1}), 1, LargeScale);
    Viewer->SetBitmap(Picture(scale));
    FitView();
}

QImage TDesignViewScreen::Picture(int scale) const
{
    // A single design needs no grid and keeps exactly the size of its own picture.
    if (FDesigns.size() == 1)
        return DesignPicture(FDesigns.front().record, FDesigns.front().size, scale);
    std::vector<QImage> pictures;
    QSize cell;
    for (const TDesignRead& d : FDesigns) {
        pictures.push_back(DesignPicture(d.record, d.size, scale));
        // The cell grows to the widest and highest picture, so designs of mixed sizes cannot
        // overlap. A smaller one sits at the top left of its cell.
        cell = cell.expandedTo(pictures.back().size());
    }
    // Side by side as in the game, without a gap: a mural reads as one picture.
    QImage out(cell.width() * FGrid.columns, cell.height() * FGrid.rows, QImage::Format_ARGB32);
    // QImage is null when the size is invalid or the memory can't be had. Saving a null image
    // fails, which SavePicture reports.
    if (out.isNull())
        return out;
    // A new QImage holds undefined pixels, and cells that get no picture would show them.
    out.fill(Qt::transparent);
    QPainter p(&out);
    // A cell is (row, column), so second gives x and first gives y: cell (1, 2) with pictures of
    // 320 by 320 is drawn at (640, 320).
    for (std::size_t i = 0; i < pictures.size(); ++i)
        p.drawImage(FGrid.cells[i].second * cell.width(), FGrid.cells[i].first * cell.height(), pictures[i]);
    return out;
}

void TDesignViewScreen::TextsSet()
{
    for (const TCaption& c : FCaptions) {
        c.button->setToolTip(tr(c.source));
        c.label->setText(tr(c.source));
    }
    // Null while the constructor makes its first call.
    if (FlatEdit)
        FlatEdit->setToolTip(tr("デザインを1ドットずつ編集します"));
    // Before the first SetDesigns, FDesigns holds one blank design, which must not be described in
    // the labels.
    if (!FShown)
        return;
    // The designs' own texts are the game's and are shown as they are.
    const std::vector<TDesignRead>& designs = FDesigns;
    const TDesignRead& first = designs.front();
    const bool several = designs.size() > 1;
    // Each kind found, with how many of it when there are several; each
    // player and village once.
    std::vector<std::pair<int, int>> kinds;  // (kind, designs of it) in the order found
    QStringList players, villages;
    bool notes = false;
    for (const TDesignRead& d : designs) {
        const auto at = std::find_if(kinds.begin(), kinds.end(), [&d](const auto& k) { return k.first == d.dsnType(); });
        if (at == kinds.end())
            kinds.emplace_back(d.dsnType(), 1);
        else
            ++at->second;
        // One design with notes is enough to show the warning for all of them.
        notes = notes || !d.notes.isEmpty();
        const auto [p, v] = MoriGetNames(d.record);
        if (!players.contains(QString::fromStdU16String(p)))
            players << QString::fromStdU16String(p);
        if (!villages.contains(QString::fromStdU16String(v)))
            villages << QString::fromStdU16String(v);
    }
    QStringList kindText;
    // Two designs of one kind and one of another read "A ×2、B ×1"; a single design shows its kind
    // without a count.
    for (const auto& [kind, count] : kinds)
        kindText << (several ? tr("%1 ×%2").arg(DesignKindName(kind)).arg(count) : DesignKindName(kind));
    const QString title = QString::fromStdU16String(MoriGetText(first.record, MoriTitleOffset, MoriTitleUnits));
    // Only a single design shows its own title. Several show the mural's columns by rows when the
    // grid came from the titles, and otherwise just their number.
    LabelTitle->setText(!several           ? tr("タイトル : %1").arg(title)
                        : FGrid.fromTitles ? tr("壁画 %1×%2 (%3 枚のデザイン)")
                                                 .arg(FGrid.columns)
                                                 .arg(FGrid.rows)
                                                 .arg(designs.size())
                                           : tr("%1 枚のデザイン").arg(designs.size()));
    const QString comma = tr("、");
    LabelAuthor->setText(tr("作者 : %1").arg(players.join(comma)));
    LabelVillage->setText(tr("村 : %1").arg(villages.join(comma)));
    LabelKind->setText(tr("種類 : %1").arg(kindText.join(comma)));
    // The empty text clears a warning left by the design shown before.
    LabelNote->setText(notes ? tr("ゲームにない色が含まれています (透明で表示しています)。") : QString());
}

void TDesignViewScreen::SavePicture(int scale)
{
    QByteArray png;
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    // The picture is encoded in memory before the path is asked for, so a failure is told before
    // the user has chosen a name.
    if (!Picture(scale).save(&buffer, "PNG")) {
        FDialogs.ShowError(this, tr("画像を作れませんでした。"));
        return;
    }
    // Scale 10 offers "name_x10", so the two sizes don't propose the same file.
    const QString name = scale == 1 ? FName : FName + QStringLiteral("_x%1").arg(scale);
    const QString path = AskPath(tr("デザインの画像を保存します"), tr("PNGファイル (*.png)"), QStringLiteral("png"), name);
    if (!path.isEmpty() && OnWrite)
        OnWrite({{path, png}});
}

void TDesignViewScreen::SaveRecord()
{
    const QString path =
        AskPath(tr("デザインのファイルを保存します"), tr("デザインファイル (*.acnl)"), QStringLiteral("acnl"), FName);
    if (path.isEmpty() || !OnWrite)
        return;
    const auto bytes = [](const TDesignRead& d) {
        // Takes the first d.size bytes of the record and copies them, so the result doesn't depend
        // on the design afterwards.
        return QByteArray(reinterpret_cast<const char*>(d.record.data()), d.size);
    };
    // The single file goes to the very path the save dialog returned, which has already asked
    // about overwriting.
    if (FDesigns.size() == 1) {
        OnWrite({{path, bytes(FDesigns.front())}});
        return;
    }
    // Each record beside the name chosen, by its place in the mural.
    const QFileInfo chosen(path);
    // Only the last suffix is dropped: "a.b.acnl" gives the base "a.b" in the same folder.
    const QString base = QDir(chosen.path()).filePath(chosen.completeBaseName());
    std::vector<TOutputBytes> files;
    QStringList existing;
    for (std::size_t i = 0; i < FDesigns.size(); ++i) {
        // Cells count from 0 and file names from 1, so cell (0, 1) becomes "1-2". Without a grid
        // from titles, the order in the list numbers the files.
        const QString tag = FGrid.fromTitles
                                ? QStringLiteral("%1-%2").arg(FGrid.cells[i].first + 1).arg(FGrid.cells[i].second + 1)
                                : QString::number(i + 1);
        files.push_back({base + QLatin1Char('-') + tag + QStringLiteral(".acnl"), bytes(FDesigns[i])});
        // The dialog asked about the chosen name, not about these derived ones, so those that
        // exist are collected here.
        if (QFileInfo::exists(files.back().path))
            existing << QDir::toNativeSeparators(files.back().path);
    }
    // One question covers the whole set, and a no writes none of the files.
    if (!existing.isEmpty() && !FDialogs.Confirm(this, tr("%1\nは既に存在します。\n上書きしますか?").arg(existing.join(QLatin1Char('\n')))))
        return;
    OnWrite(files);
}

QString TDesignViewScreen::AskPath(const QString& title, const QString& filter, const QString& suffix,
                                   const QString& name)
{
    // Without a SaveFolder callback the dialog opens in the user's pictures folder.
    const QString folder = SaveFolder ? SaveFolder() : QStandardPaths::writableLocation(QStandardPaths::PicturesLocation);
    // Never the name of a file the design was read from: Enter would
    // replace the player's sheet with a picture of its design.
    return FDialogs.SaveFileName(this, {title, filter, folder, NameBesideSources(folder, name, suffix, IsSource), suffix});
}
