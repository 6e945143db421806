#include "app/uDesignReading.h"

#include <QtCore/QMimeData>
#include <QtCore/QUrl>

#include <QtCore/QDir>
#include <QtCore/QFileInfo>
#include <QtGui/QImageReader>

#include "app/uDesignViewScreen.h"
#include "app/uDesignModel.h"
#include "design/uDesignFiles.h"
#include "app/uMainFrm.h"
#include "app/uPictureText.h"
#include "settings/uReg.h"
#include "app/uSaving.h"
#include "app/uWindowKit.h"
#include "imaging/uPictureFile.h"

namespace {

// Largest dropped picture read for a design's codes while it is dragged: a
// sheet of codes, a mural's page or a screenshot has far fewer pixels.
constexpr qint64 DropReadMaxPixels = 16'000'000;

constexpr TText DesignFilterText{QT_TRANSLATE_NOOP("TMainFrm", "QRコードの画像・デザインファイル (%1)")};
const QString DesignPatterns = QStringLiteral("*.png *.jpg *.jpeg *.bmp *.acnl *.bin *.PNG *.JPG *.JPEG *.BMP *.ACNL *.BIN");

// What a drag that read nothing keeps.
TDesignsRead noDesignRead()
{
    TDesignsRead none;
    none.failure.failure = TDesignReadFailure::NoSymbol;
    return none;
}

}  // namespace

TDesignReading::TDesignReading(TMainFrm& frm, TDesignViewScreen& screen)
    : FFrm(frm), FScreen(screen), FDropRead(noDesignRead())
{
}

void TDesignReading::Ask(const QString& startFolder)
{
    const QStringList paths = FFrm.Dialogs().OpenFileNames(
        &FFrm, {tr("QRコードの画像またはデザインのファイルを選択"), T(DesignFilterText).arg(DesignPatterns), startFolder,
                QString(), QStringLiteral("png")});
    if (paths.isEmpty())
        return;
    OpenFolder = QFileInfo(paths.constFirst()).absolutePath();
    Open(paths);
}

void TDesignReading::Open(const QStringList& paths)
{
    TDesignFiles read;
    {
        TBusyCursor busy;
        TDesignFilesOptions options;
        options.All = true;
        read = ReadDesignFiles(paths, options);
    }
    if (read.RecordUnopened) {
        FFrm.ShowError(tr("ファイルを開けませんでした。\n%1").arg(QDir::toNativeSeparators(paths.constFirst())));
        return;
    }
    if (!read.Load.Ok()) {
        FFrm.ShowError(T(OpenPictureFailText).arg(PictureFaultWindowText(read.Load)));
        return;
    }
    if (!read.IsValid()) {
        FFrm.ShowError(DesignReadErrorText(read.Failure, true));
        return;
    }
    ShowDesigns(read.Designs, paths.constFirst());
    FPaths = paths;
}

void TDesignReading::ShowDesigns(const std::vector<TDesignRead>& designs, const QString& firstPath)
{
    FScreen.SetDesigns(designs, QFileInfo(firstPath).completeBaseName());
    FPaths = {firstPath};
    FFrm.MenuMode = MenuModeRead;
    FFrm.MenuSet();
}

void TDesignReading::MakeSheet()
{
    // The record as it was read: its own identity, never the registered one.
    const TDesignRead& design = FScreen.Design();
    const QString title = QString::fromStdU16String(MoriGetText(design.record, MoriTitleOffset, MoriTitleUnits));
    TCheckedSheet sheet;
    {
        TBusyCursor busy;
        sheet = MakeCheckedSheet(design.record, design.dsnType(), title, QRSheetFooter());
    }
    if (!sheet.IsValid()) {
        FFrm.ShowError(sheet.Fault == TSheetFault::ReadsBackWrong ? sheet.FaultDetail(true) : T(MakeFailText));
        return;
    }
    FFrm.ShowSheet(sheet, title, FPaths, MenuModeRead);
}

QString TDesignReading::DroppedFile(const QMimeData* mime)
{
    if (!mime || !mime->hasUrls() || mime->urls().size() != 1 || !mime->urls().constFirst().isLocalFile())
        return {};
    return mime->urls().constFirst().toLocalFile();
}

void TDesignReading::Edit()
{
    const TDesignRead& design = FScreen.Design();
    if (FScreen.Designs().size() != 1 || !design.ok())
        return;
    const QString title = QString::fromStdU16String(MoriGetText(design.record, MoriTitleOffset, MoriTitleUnits));
    FFrm.OpenEditor(design.record, design.size, title, FPaths, MenuModeRead);
}

void TDesignReading::Write(const std::vector<TOutputBytes>& files)
{
    if (files.empty())
        return;
    TSaving& saving = FFrm.Saving();
    saving.SetFolder(QFileInfo(files.front().path).absolutePath());
    QStringList paths;
    for (const TOutputBytes& f : files)
        paths << f.path;
    if (!saving.SourcesSpared(paths, FPaths))
        return;
    for (const TOutputBytes& f : files)
        if (!saving.SaveFile(f.bytes, f.path))
            return;
    const QString first = QDir::toNativeSeparators(paths.front());
    FFrm.ErrorSet(files.size() > 1 ? tr("保存しました: %1 ほか %2 件").arg(first).arg(files.size() - 1)
                                   : T(SavedText).arg(first),
                  Look::Black);
}

TDesignReading::TDrop TDesignReading::DropTarget(const QString& path)
{
    const QString name = QFileInfo(path).fileName();
    if (IsDesignRecordFile(path))
        return TDrop::Read;
    const bool screenshot = name.startsWith(QStringLiteral("HNI_"), Qt::CaseInsensitive) &&
                            name.endsWith(QStringLiteral(".jpg"), Qt::CaseInsensitive);
    if (FFrm.MenuMode == MenuModeMenu && screenshot)
        return TDrop::Register;
    // A picture of a design's QR codes opens that design; what was read is
    // kept for the drop that follows the drag, which shows it as it is.
    // That read holds the window, so it is only tried on pictures of the size
    // a sheet of codes comes in: a phone's photo of many megapixels is a
    // picture to make a design from, and it loads beside the window.
    if (path != FDropPath) {
        FDropPath = path;
        FDropRead = noDesignRead();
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
        return TDrop::Read;
    if (FFrm.FlatCloth->isEnabled())
        return TDrop::Open;
    return TDrop::None;
}

void TDesignReading::Drop(const QString& path, TDrop target)
{
    if (path.isEmpty() || target == TDrop::None)
        return;
    const TDesignsRead kept = path == FDropPath ? FDropRead : noDesignRead();
    FDropPath.clear();
    FDropRead = noDesignRead();
    FFrm.Guard([this, target, path, &kept] {
        if (target == TDrop::Register)
            FFrm.RegisterFromFile(path, true);
        else if (target == TDrop::Read && kept.ok())
            ShowDesigns(kept.designs, path);
        else if (target == TDrop::Read)
            Open({path});
        else
            FFrm.OpenPictureFile(path);
    });
}
