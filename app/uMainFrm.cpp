#include "app/uMainFrm.h"

TMainFrm::TMainFrm(QWidget* parent) : QWidget(parent)
{
    setWindowTitle(QStringLiteral("ZEMBRIK"));
    resize(640, 480);
}
