#pragma once
// Text read by the fuzz targets lays out through the shared font store; a
// fuzz run uses one that never reaches the network, with its folders in
// memory where the system has such a folder.

#include "text/FontStore.h"

#include <QDir>
#include <QTemporaryDir>

#include <memory>

namespace kestrova::fuzz {

inline void useOfflineFonts() {
    static const bool ready = [] {
        static QTemporaryDir dir(QDir(QStringLiteral("/dev/shm")).exists()
                                     ? QStringLiteral("/dev/shm/kestrova-fuzz-fonts-XXXXXX")
                                     : QDir::tempPath() +
                                           QStringLiteral("/kestrova-fuzz-fonts-XXXXXX"));
        FontStore::setShared(std::make_unique<FontStore>(FontStore::Config::offline(dir.path())));
        return true;
    }();
    (void)ready;
}

} // namespace kestrova::fuzz
