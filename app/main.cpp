#include <QtGui/QScreen>
#include <QtWidgets/QApplication>
#include <QtWidgets/QMessageBox>

#include <exception>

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
        try {
            return QApplication::notify(receiver, event);
        } catch (const std::exception& e) {
            QMessageBox::critical(activeWindow(), QStringLiteral("ZEMBRIK"), QString::fromUtf8(e.what()));
        } catch (...) {
            QMessageBox::critical(activeWindow(), QStringLiteral("ZEMBRIK"),
                                  QStringLiteral("予期しないエラーが発生しました。"));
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
