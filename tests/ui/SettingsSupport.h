#pragma once
// Keeps a test's settings in a temporary folder of its own, empty at the
// start, so tests neither read nor change the user's settings.

#include <QSettings>
#include <QTemporaryDir>

namespace kestrova::testing {

struct IsolatedSettings {
    QTemporaryDir dir;
    IsolatedSettings() {
        QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, dir.path());
        QSettings::setPath(QSettings::IniFormat, QSettings::UserScope, dir.path());
        QSettings().clear();
    }
};

} // namespace kestrova::testing
