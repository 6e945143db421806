#pragma once

#include <QtWidgets/QWidget>

// The program's one window. Placeholder until the window lands.
class TMainFrm : public QWidget
{
    Q_OBJECT
public:
    explicit TMainFrm(QWidget* parent = nullptr);
};
