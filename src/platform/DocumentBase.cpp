#include "platform/DocumentBase.h"

#include <QFileInfo>

namespace kestrova {

DocumentBase::DocumentBase(Undo undo) {
    if (undo == Undo::kept) undo_ = std::make_unique<UndoManager>();
    if (undo_)
        checkpointObserver_ = ObserverToken(UndoManager::checkpointNotification, undo_.get(),
                                            [this](const Notification&) {
                                                if (isEdited() != toldEdited_) stateChanged();
                                            });
}

// Window controllers go first: they may still look at the document.
DocumentBase::~DocumentBase() {
    // Whatever a derived destructor left: views see the document gone
    // before their windows go.
    lifetime_.reset();
    closeWindowControllers();
}

std::function<QByteArray()> DocumentBase::snapshot(const QString& typeName) const {
    return [bytes = data(typeName)] { return bytes; };
}

void DocumentBase::closeWindowControllers() {
    // Moved out first: a controller's teardown may ask the document for its
    // controllers.
    std::vector<std::unique_ptr<WindowControllerBase>> controllers;
    controllers.swap(windowControllers_);
    controllers.clear();
}

QString DocumentBase::displayName() const {
    if (filePath_.isEmpty()) return untitledName_;
    return QFileInfo(filePath_).completeBaseName();
}

void DocumentBase::addWindowController(std::unique_ptr<WindowControllerBase> controller) {
    if (controller) windowControllers_.push_back(std::move(controller));
}

void DocumentBase::showWindows() {
    for (auto& c : windowControllers_)
        c->showWindow();
}

void DocumentBase::stateChanged() {
    toldEdited_ = isEdited();
    for (auto& c : windowControllers_)
        c->documentStateChanged();
}

} // namespace kestrova
