#include <QtGui/QScreen>
#include <QtWidgets/QApplication>
#include <QtWidgets/QMessageBox>

#include <new>

#include "app/uMainFrm.h"

namespace {

// The last resort for an exception that escapes an event handler outside the
// window's own guard: it is shown, and the program goes on with the window as
// it was.
class TZembrikApp : public QApplication
{
public:
    using QApplication::QApplication;

    bool notify(QObject* receiver, QEvent* event) override
    {
        // The technical text of an exception would put English into the
        // message; the user learns what happened in the window's language.
        try {
            return QApplication::notify(receiver, event);
        } catch (const std::bad_alloc&) {
            MessageBoxCreate(activeWindow(),
                             QCoreApplication::translate("TMainFrm", "メモリーが足りません。小さな画像で試して下さい。"), false)
                ->exec();
        } catch (...) {
            MessageBoxCreate(activeWindow(), QCoreApplication::translate("TMainFrm", "予期しないエラーが発生しました。"), false)
                ->exec();
        }
        return false;
    }
};

}  // namespace

int main(int argc, char** argv)
{
    TZembrikApp app(argc, argv);
    TZembrikApp::setApplicationName(QStringLiteral("ZEMBRIK"));
    TMainFrm frm;
    if (const QScreen* screen = TZembrikApp::primaryScreen())
        frm.move(screen->availableGeometry().center() - frm.rect().center());
    frm.show();
    return TZembrikApp::exec();
}
