#pragma once
// Names the application as a test of its own and keeps its settings in a
// temporary folder, emptied, so tests neither read nor change the user's.

#include <QCoreApplication>
#include <QSettings>
#include <QTemporaryDir>

namespace kestrova::testing {

inline void isolateApplicationSettings(const QTemporaryDir& dir, const char* applicationName) {
    QCoreApplication::setOrganizationName(QStringLiteral("KestrovaTest"));
    QCoreApplication::setApplicationName(QString::fromUtf8(applicationName));
    QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, dir.filePath("settings"));
    QSettings().clear();
}

} // namespace kestrova::testing
