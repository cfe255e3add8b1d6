#pragma once
// Shared set-up of the application shell's tests: settings in a temporary
// folder, an offline font store, and an update presenter that says nothing.

#include "app/AppDelegate.h"
#include "app/UpdateController.h"
#include "support/ApplicationSettings.h"
#include "text/FontStore.h"

#include <QTemporaryDir>

namespace kestrova::testing {

// Points the application's settings into `dir` (emptied) and installs a
// font store that keeps its files there and never fetches the catalogue;
// like the program's, it has the web fonts shipped in Resources.
inline void isolateSettingsAndFonts(const QTemporaryDir& dir, const char* applicationName) {
    isolateApplicationSettings(dir, applicationName);
    FontStore::Config config;
    config.supportDir = dir.filePath("Support");
    config.previewDir = dir.filePath("Previews");
    config.refreshCatalog = false;
    config.shippedFontDir = QStringLiteral(KESTROVA_SOURCE_DIR "/Resources/WebFonts");
    FontStore::setShared(std::make_unique<FontStore>(config));
}

struct SilentPresenter : UpdatePresenter {
    void showUpToDate(const QString&) override {}
    bool offerUpdate(const UpdateItem&, const QString&) override { return false; }
    void showError(const QString&) override {}
    bool askAutomaticChecks() override { return false; }
};

// A delegate's options for a test: documents in the folder's "data", no
// autosave timer, the presenter given, console lines dropped.
inline AppDelegate::Options quietDelegateOptions(const QTemporaryDir& dir,
                                                 UpdatePresenter* presenter) {
    AppDelegate::Options options;
    options.dataFolder = dir.filePath("data");
    options.autosaveIntervalMs = 0;
    options.updatePresenter = presenter;
    options.consoleWriter = [](const QByteArray&) {};
    return options;
}

} // namespace kestrova::testing
