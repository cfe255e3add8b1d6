#pragma once
// Real document windows in tests: a document controller whose files live in
// a temporary folder and whose documents open WindowControllers.

#include "app/WindowController.h"
#include "document/Document.h"
#include "document/OpenChange.h"
#include "platform/DocumentController.h"

#include <QCoreApplication>
#include <QTemporaryDir>

#include <memory>

namespace kestrova::testing {

// The controller, with the window factory installed for its documents.
// Undo the factory with Document::setWindowControllerFactory({}) after
// destroying the controller.
inline std::unique_ptr<DocumentController> windowedDocuments(const QTemporaryDir& dir) {
    DocumentController::Options options;
    options.dataFolder = dir.filePath("data");
    options.settingsFile = dir.filePath("recent.ini");
    options.autosaveIntervalMs = 0;
    options.openChange = hasOpenChange;
    auto controller =
        std::make_unique<DocumentController>([] { return std::make_unique<Document>(); }, options);
    DocumentController* documents = controller.get();
    Document::setWindowControllerFactory([documents](Document& document) {
        return std::make_unique<WindowController>(document, *documents, nullptr);
    });
    return controller;
}

// A new untitled document and its window, shown.
struct OpenWindow {
    Document* doc = nullptr;
    WindowController* win = nullptr;
};

inline OpenWindow openWindow(DocumentController& documents) {
    auto* doc = static_cast<Document*>(documents.newDocument());
    auto* win = static_cast<WindowController*>(doc->windowControllers().front().get());
    win->window()->show();
    QCoreApplication::processEvents();
    return {doc, win};
}

} // namespace kestrova::testing
