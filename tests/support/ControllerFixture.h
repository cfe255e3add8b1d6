#pragma once
// A document controller for tests: its data and settings in a temporary
// folder of the test's own, autosaves only when the test asks, and the
// questions and alerts shown to the user recorded.

#include "platform/DocumentController.h"
#include "platform/Feedback.h"

#include <QTemporaryDir>

#include <memory>

namespace kestrova::testing {

// Options keeping a controller's data and settings in `dir`; autosaves run
// only when the test calls autosaveAll().
inline DocumentControllerOptions controllerOptions(const QTemporaryDir& dir) {
    DocumentControllerOptions o;
    o.dataFolder = dir.filePath("data");
    o.settingsFile = dir.filePath("settings.ini");
    o.autosaveIntervalMs = 0;
    return o;
}

// A controller of documents of type D in a fresh folder.
template <typename D> struct ControllerFixture {
    QTemporaryDir dir;
    RecordingFeedback feedback;
    DocumentControllerOptions options() const { return controllerOptions(dir); }
    DocumentController controller{[] { return std::make_unique<D>(); }, options()};
    QString path(const QString& name) const { return dir.filePath(name); }
};

} // namespace kestrova::testing
