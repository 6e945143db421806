#pragma once
// What the window's test files share: the process-wide settings every test
// starts from, the sewing-machine fixture's registration, and the player's
// ways in: the open dialog, a drop, a click.

#include <QtCore/QByteArray>
#include <QtCore/QFile>
#include <QtCore/QMimeData>
#include <QtCore/QString>
#include <QtCore/QUrl>
#include <QtGui/QDropEvent>
#include <QtGui/QMouseEvent>
#include <QtTest/QTest>
#include <QtWidgets/QApplication>

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>

#include "app/uMainFrm.h"
#include "settings/uReg.h"
#include "design/uTobiMoriQR.h"
#include "scripted_dialogs.h"

// The process-wide values as before any load.
inline void ForgetSettings()
{
    RegStr.clear();
    RdcType = 0;
    DsnType = 0;
    RdcDither = false;
    OpenFolder.clear();
    Language.clear();
}

// The record in a file of tests/fixtures; zero bytes past its end.
inline TMori FixtureRecord(const QString& name)
{
    QFile f(QStringLiteral(ZEMBRIK_FIXTURES "/") + name);
    TMori m{};
    if (f.open(QIODevice::ReadOnly)) {
        const QByteArray b = f.readAll();
        std::copy_n(b.constData(), std::min<qsizetype>(b.size(), MoriSize), m.begin());
    }
    return m;
}

// Writes the fixture player's registration into the settings file in use,
// then forgets it again, so that the next window start reads it.
inline void SaveFixtureRegistration()
{
    RegStrSet(FixtureRecord(QStringLiteral("HNI_0001.bin")));
    ASSERT_TRUE(SettingsSave().isEmpty());
    ForgetSettings();
}

// A window whose dialogs answer from a script (*dlg points at it), shown;
// active too when asked, for the tests of focus and keys.
inline std::unique_ptr<TMainFrm> StartWindow(TScriptedDialogs** dlg, bool active)
{
    auto d = std::make_unique<TScriptedDialogs>();
    *dlg = d.get();
    auto frm = std::make_unique<TMainFrm>(std::move(d));
    frm->show();
    if (active) {
        frm->activateWindow();
        EXPECT_TRUE(QTest::qWaitForWindowActive(frm.get()));
    }
    return frm;
}

// Opens path through the open button's dialog and waits for it to land.
inline void OpenThroughDialog(TMainFrm& f, TScriptedDialogs& dlg, const QString& path)
{
    dlg.openAnswers.push_back(path);
    f.FlatClothExecute();
    f.WaitForPictureLoad();
}

// Drags path over the window and drops it there, waiting for a picture it
// opens; true when the window took the drag.
inline bool DropOnWindow(TMainFrm& f, const QString& path)
{
    QMimeData mime;
    mime.setUrls({QUrl::fromLocalFile(path)});
    QDragEnterEvent enter(QPoint(300, 200), Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(&f, &enter);
    QDropEvent drop(QPointF(300, 200), Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(&f, &drop);
    f.WaitForPictureLoad();
    return enter.isAccepted();
}

// A left click in the middle of w.
inline void ClickMiddle(QWidget* w)
{
    const QPointF at(w->width() / 2.0, w->height() / 2.0);
    QMouseEvent press(QEvent::MouseButtonPress, at, w->mapToGlobal(at), Qt::LeftButton, Qt::LeftButton,
                      Qt::NoModifier);
    QMouseEvent release(QEvent::MouseButtonRelease, at, w->mapToGlobal(at), Qt::LeftButton, Qt::NoButton,
                        Qt::NoModifier);
    QApplication::sendEvent(w, &press);
    QApplication::sendEvent(w, &release);
}
