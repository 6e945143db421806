#include <QtWidgets/QApplication>

#include "app/uMainFrm.h"

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    TMainFrm frm;
    frm.show();
    return QApplication::exec();
}
