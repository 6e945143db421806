// Drives the window through every screen and saves each as a PNG picture, for
// looking at the program's appearance (scripts/screenshots). Not a test: it
// asserts nothing and is built only on request.

#include <QtCore/QDir>
#include <QtCore/QFile>
#include <QtCore/QTemporaryDir>
#include <QtCore/QTimer>
#include <QtGui/QEnterEvent>
#include <QtGui/QMouseEvent>
#include <QtGui/QPainter>
#include <QtWidgets/QApplication>
#include <QtWidgets/QLineEdit>

#include <chrono>
#include <cstdio>
#include <memory>
#include <thread>
#include <tuple>

#include "app/uMainFrm.h"
#include "app/uEditCanvas.h"
#include "app/uEditScreen.h"
#include "settings/uReg.h"
#include "imaging/uPictureFile.h"
#include "ui/uCropView.h"
#include "ui/uScanView.h"
#include "scripted_dialogs.h"

namespace {

// A picture with the colours and shapes a user's photo might have.
QImage samplePicture()
{
    // The new image starts with undefined pixels, so the gradient must fill the whole rectangle
    // before any shape is drawn on it.
    QImage img(480, 640, QImage::Format_ARGB32);
    QPainter p(&img);
    QLinearGradient sky(0, 0, 0, 640);
    sky.setColorAt(0, QColor(0x2C, 0x3E, 0x90));
    sky.setColorAt(0.6, QColor(0xF3, 0x9C, 0x5A));
    sky.setColorAt(1, QColor(0x6A, 0x3D, 0x2A));
    p.fillRect(img.rect(), sky);
    p.setRenderHint(QPainter::Antialiasing);
    p.setBrush(QColor(0xFF, 0xE0, 0x66));
    p.setPen(Qt::NoPen);
    p.drawEllipse(QPointF(240, 300), 90, 90);
    p.setBrush(QColor(0x2E, 0x7D, 0x32));
    p.drawRect(0, 480, 480, 160);
    p.setBrush(QColor(0xE9, 0x1E, 0x63));
    // Centres run from x 40 to 440 in steps of 80, so with radius 22 the six flowers fit the
    // 480-pixel width and sit on the green band that starts at y 480.
    for (int i = 0; i < 6; ++i)
        p.drawEllipse(QPointF(40 + i * 80, 540), 22, 22);
    return img;
}

// Delivers a made-up enter event straight to the widget, so the hover look needs no real pointer.
// sendEvent returns after the widget has handled it, which lets the event live on the stack. No
// leave event follows from here.
void hover(QWidget* w)
{
    QEnterEvent e(QPointF(5, 5), QPointF(5, 5), w->mapToGlobal(QPointF(5, 5)));
    QApplication::sendEvent(w, &e);
}

// Sends a press without the matching release, so the widget is still held down when the next
// picture is taken and no click is completed.
void press(QWidget* w)
{
    const QPointF at(5, 5);
    QMouseEvent e(QEvent::MouseButtonPress, at, w->mapToGlobal(at), Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(w, &e);
}

}  // namespace

int main(int argc, char** argv)
{
    // The pictures show the window in Japanese, as a Japanese desktop has it.
    qputenv("LANGUAGE", "ja");
    // QApplication takes argc by reference and removes the options it knows itself, so the count
    // tested next covers what is left for this program.
    QApplication app(argc, argv);
    if (argc < 2) {
        std::fprintf(stderr, "usage: %s OUTPUT_FOLDER\n", argv[0]);
        return 2;
    }
    // The folder has to exist already, since nothing here creates it and saving a picture does not
    // either.
    const QDir out(QString::fromLocal8Bit(argv[1]));
    QTemporaryDir work;
    // Redirected before the window is built, to a file that does not exist yet: the run starts
    // unregistered, and the user's own Setup.ini stays out of it.
    SetSettingsFile(work.filePath(QStringLiteral("Setup.ini")));
    const QString photo = work.filePath(QStringLiteral("sunset_over_the_village.png"));
    samplePicture().save(photo);

    // The raw pointer is taken before the window receives the dialogs, because d is null after the
    // move. It is used to queue answers and read what was recorded for as long as frm lives.
    auto d = std::make_unique<TScriptedDialogs>();
    TScriptedDialogs* dlg = d.get();
    TMainFrm frm(std::move(d));
    frm.show();
    int n = 0;
    // Pending layout and paint events are processed first, so the picture shows the state the
    // preceding calls led to. The counter rises before use and is padded to two digits, giving
    // "01-menu-first-start.png" for the first; a shot added in the middle renumbers those after
    // it.
    auto shot = [&](const char* name) {
        QApplication::processEvents();
        const QString file = out.filePath(QStringLiteral("%1-%2.png").arg(++n, 2, 10, QLatin1Char('0')).arg(QLatin1String(name)));
        frm.grab().save(file);
        std::printf("%s\n", qPrintable(file));
    };

    shot("menu-first-start");
    // An answer must be queued before the call that asks for it: TScriptedDialogs takes the front
    // of the queue, and an empty queue counts as the user cancelling.
    dlg->openAnswers.push_back(QStringLiteral(ZEMBRIK_FIXTURES "/HNI_0002.jpg"));
    frm.FlatUserExecute();
    shot("menu-registration-failed");
    dlg->openAnswers.push_back(QStringLiteral(ZEMBRIK_FIXTURES "/HNI_0001.jpg"));
    frm.FlatUserExecute();
    shot("menu-registered");
    frm.ErrorSet(QString(), 0xFFFF0000);
    hover(frm.FlatCloth);
    shot("menu-hover");

    // A slow decoder for the first picture, so that the window is pictured
    // while it loads.
    frm.SetPictureDecoder([](const QString& path, QImage& picture, const TScaleChoice& scaleOf) {
        // The pause is spent on a loading thread, which leaves this one free to paint and grab
        // "menu-loading" within the 1.5 seconds.
        std::this_thread::sleep_for(std::chrono::milliseconds(1500));
        return LoadPicture(path, picture, scaleOf);
    });
    dlg->openAnswers.push_back(photo);
    frm.FlatClothExecute();
    shot("menu-loading");
    // The design screen needs the finished picture, so the load is waited for before the decoder
    // is swapped and the next shots are taken.
    frm.WaitForPictureLoad();
    frm.SetPictureDecoder([](const QString& path, QImage& picture, const TScaleChoice& scaleOf) { return LoadPicture(path, picture, scaleOf); });
    shot("design-plain");
    frm.FlatDsnExecute(frm.FlatDsn1);
    frm.FlatRdcExecute(frm.FlatRdc1);
    press(frm.FlatDsn1);
    shot("design-dress-long-type2-pressed");
    // A widget receives keyboard focus only in the active window, so activation comes first. The
    // tab reason tells the widget that the focus came from the keyboard and not from a click.
    frm.activateWindow();
    frm.FlatDsn2->setFocus(Qt::TabFocusReason);
    shot("design-keyboard-focus");
    frm.FlatDsnExecute(frm.FlatDsn6);
    frm.EditDsnName->clear();
    shot("design-shirt-no-sleeves-no-name");
    frm.EditDsnName->setText(QStringLiteral("夕焼け"));
    frm.FlatDsnExecute(frm.FlatDsn1);
    frm.FlatCropExecute();
    shot("design-dress-long-aspect-frame");
    frm.CropView->SetCrop(QRect(60, 120, 200, 300));
    frm.FlatRealExecute();
    frm.FlatDsnExecute(frm.FlatDsn4);
    shot("design-shirt-long-moved-frame-real-size");
    frm.FlatRealExecute();
    frm.CropView->SetKeepAspect(false);
    frm.EditDsnName->setText(QStringLiteral("夕焼けの村"));
    frm.FlatDsnExecute(frm.FlatDsn0);
    frm.FlatMakeExecute();
    shot("result-plain");
    dlg->saveAnswers.push_back(work.filePath(QStringLiteral("夕焼けの村.png")));
    frm.FlatSaveExecute();
    shot("result-saved");
    // The sheet itself, as the save button wrote it (the README shows one).
    QFile::copy(work.filePath(QStringLiteral("夕焼けの村.png")), out.filePath(QStringLiteral("qr-sheet.png")));
    frm.FlatBackExecute();
    frm.FlatDsnExecute(frm.FlatDsn5);
    frm.FlatMakeExecute();
    shot("result-pro");
    frm.FlatScanExecute();
    shot("result-pro-scan-1");
    // Two steps on from the first code bring up the third, hence the number in the shot's name.
    frm.ScanView->Next();
    frm.ScanView->Next();
    shot("result-pro-scan-3");
    frm.ScanSet(false);
    frm.FlatBackExecute();
    // The editor: a dress with a filled box drawn on its front, then a plain
    // design with the game's colours open for a palette slot.
    frm.FlatDsnExecute(frm.FlatDsn1);
    frm.FlatEditExecute();
    // This reference is used again for the second visit to the editor below, so it relies on the
    // window keeping one editor object throughout.
    TEditScreen& editor = frm.Editor();
    editor.ChooseSlot(3);
    editor.SetTool(TEditTool::Box);
    // One drag as three events, from 6, 20 to 25, 27 on the front. The last tuple value is the
    // buttons still held after the event, so it is the left button for the press and the move and
    // none for the release.
    for (const auto& [type, at, buttons] :
         {std::tuple{QEvent::MouseButtonPress, TEditPoint{TGarmentPart::Front, 6, 20}, Qt::LeftButton},
          std::tuple{QEvent::MouseMove, TEditPoint{TGarmentPart::Front, 25, 27}, Qt::LeftButton},
          std::tuple{QEvent::MouseButtonRelease, TEditPoint{TGarmentPart::Front, 25, 27}, Qt::NoButton}}) {
        // The canvas itself turns the design point into a widget position, so the drag does not
        // depend on the window's size or the canvas scale.
        const QPointF pos = editor.Canvas->PositionOf(at);
        QMouseEvent e(type, pos, editor.Canvas->mapToGlobal(pos), type == QEvent::MouseMove ? Qt::NoButton : Qt::LeftButton,
                      buttons, Qt::NoModifier);
        QApplication::sendEvent(editor.Canvas, &e);
    }
    shot("edit-dress");
    // The scripted answer is no by default; yes lets the drawn-on design be left. It stays yes for
    // the rest of the run.
    dlg->confirmAnswer = true;
    frm.FlatBackExecute();
    frm.FlatDsnExecute(frm.FlatDsn0);
    frm.FlatEditExecute();
    editor.AskSlotColor(2);
    shot("edit-plain-colors");
    // Three steps back: out of the slot's colours, out of the editor, and from the design screen
    // to the menu, where the template is opened.
    frm.FlatBackExecute();
    frm.FlatBackExecute();
    frm.FlatBackExecute();
    frm.FlatTmTpExecute();
    shot("template");

    frm.resize(1000, 720);
    shot("template-wide");
    frm.FlatBackExecute();
    shot("menu-wide");
    dlg->openAnswers.push_back(photo);
    frm.FlatClothExecute();
    frm.WaitForPictureLoad();
    shot("design-wide");
    frm.FlatDsnExecute(frm.FlatDsn2);
    frm.FlatCropExecute();
    shot("design-wide-dress-short-aspect");
    frm.FlatMakeExecute();
    shot("result-wide");
    frm.FlatScanExecute();
    shot("result-wide-scan");
    frm.ScanSet(false);

    // The same window in English, as the menu's choice (or an English
    // desktop) gives it.
    frm.resize(640, 480);
    frm.FlatBackExecute();
    frm.FlatBackExecute();
    frm.LanguageSet(QStringLiteral("en"));
    shot("en-menu-registered");
    dlg->openAnswers.push_back(photo);
    frm.FlatClothExecute();
    frm.WaitForPictureLoad();
    frm.FlatDsnExecute(frm.FlatDsn1);
    frm.FlatRdcExecute(frm.FlatRdc1);
    shot("en-design-dress-long-type2");
    frm.EditDsnName->setText(QStringLiteral("Sunset"));
    frm.FlatDsnExecute(frm.FlatDsn0);
    frm.FlatMakeExecute();
    shot("en-result-plain");
    frm.FlatBackExecute();
    frm.FlatBackExecute();
    frm.FlatTmTpExecute();
    shot("en-template");
    frm.FlatBackExecute();
    frm.LanguageSet(QStringLiteral("ja"));

    // The desktop's own dialogs, as the window configures them: each is
    // pictured once it is up and then cancelled.
    const std::unique_ptr<TDialogs> real = MakeStandardDialogs();
    // Must be called before the dialog is opened, because that call blocks until the dialog
    // closes. The timer fires after 800 ms inside the dialog's own event loop, and closing the
    // dialog lets the blocked call return. The name is captured by value since the parameter is
    // gone by then.
    auto shotModal = [&](const char* name) {
        QTimer::singleShot(800, [&, name] {
            // The counter is raised inside this test, so when no modal widget is up the numbering
            // has no gap.
            if (QWidget* modal = QApplication::activeModalWidget()) {
                const QString file = out.filePath(
                    QStringLiteral("%1-%2.png").arg(++n, 2, 10, QLatin1Char('0')).arg(QLatin1String(name)));
                modal->grab().save(file);
                std::printf("%s\n", qPrintable(file));
                modal->close();
            }
        });
    };
    shotModal("dialog-open-picture");
    (void)real->OpenFileName(&frm, {QStringLiteral("マイデザインの画像を選択"),
                                    QStringLiteral("マイデザイン画像ファイル (*.jpg *.png *.bmp)"), work.path(),
                                    QString(), QStringLiteral("jpg")});
    shotModal("dialog-save-qr");
    (void)real->SaveFileName(&frm, {QStringLiteral("QRコードを保存します"), QStringLiteral("PNGファイル (*.png)"),
                                    work.path(), QStringLiteral("QR_CODE.png"), QStringLiteral("png")});
    shotModal("message-box");
    real->ShowError(&frm, QStringLiteral("画像を開けませんでした。\nnotes.jpg is not a JPEG, PNG or BMP picture."));

    // Errors the window reported during the run were recorded rather than shown; they are printed
    // here and make the exit status 1. The box pictured just above went through the real dialogs
    // and is not among them.
    for (const QString& e : dlg->errors)
        std::fprintf(stderr, "message box: %s\n", qPrintable(e));
    // The window is closed while the settings still point at the temporary file, so anything
    // written on closing lands there and not in the standard place.
    frm.close();
    SetSettingsFile(QString());
    return dlg->errors.isEmpty() ? 0 : 1;
}
