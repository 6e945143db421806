#pragma once
// What the window's test files share: the process-wide settings every test
// starts from, and the sewing-machine fixture's registration.

#include <QtCore/QByteArray>
#include <QtCore/QFile>
#include <QtCore/QString>

#include <gtest/gtest.h>

#include <algorithm>

#include "app/uReg.h"
#include "design/uTobiMoriQR.h"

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
