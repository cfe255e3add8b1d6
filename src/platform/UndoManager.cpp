#include "platform/UndoManager.h"

#include "platform/Feedback.h"
#include "platform/NotificationCenter.h"

#include <QMetaObject>

namespace kestrova {

// Positions: every step carries the id of the history position it leads
// to. Undoing step X files a redo step with the same id X, and redoing it
// files an undo step with id X again, so returning to a position gives back
// its token and the edited state follows undo and redo.

UndoManager::UndoManager() = default;
UndoManager::~UndoManager() = default;

void UndoManager::setLevelsOfUndo(int levels) {
    levels_ = levels < 0 ? 0 : levels;
    trim();
}

std::int64_t UndoManager::position() const {
    return undo_.empty() ? base_ : undo_.back().id;
}

void UndoManager::checkpoint() {
    NotificationCenter::shared().post(checkpointNotification, this);
}

void UndoManager::openGroup() {
    redo_.clear();
    undo_.push_back(Group{nextId_++, {}, {}});
    open_ = &undo_.back();
    if (!closeScheduled_) {
        closeScheduled_ = true;
        QMetaObject::invokeMethod(
            &timerContext_,
            [this] {
                closeScheduled_ = false;
                closeGroup();
            },
            Qt::QueuedConnection);
    }
    trim();
    checkpoint();
}

void UndoManager::registerUndo(Action action) {
    if (mode_ != Mode::normal) {
        filing_.actions.push_back(std::move(action));
        return;
    }
    if (!open_) openGroup();
    open_->actions.push_back(std::move(action));
}

void UndoManager::setActionName(const QString& name) {
    if (mode_ != Mode::normal)
        filing_.name = name;
    else if (open_)
        open_->name = name;
}

void UndoManager::closeGroup() {
    open_ = nullptr;
}

void UndoManager::trim() {
    if (levels_ <= 0) return;
    while (int(undo_.size()) > levels_ && &undo_.front() != open_) {
        base_ = undo_.front().id;
        undo_.pop_front();
    }
}

bool UndoManager::canUndo() const {
    return !undo_.empty();
}
bool UndoManager::canRedo() const {
    return !redo_.empty();
}
int UndoManager::undoCount() const {
    return int(undo_.size());
}

QString UndoManager::undoActionName() const {
    return undo_.empty() ? QString() : undo_.back().name;
}
QString UndoManager::redoActionName() const {
    return redo_.empty() ? QString() : redo_.back().name;
}

void UndoManager::runGroup(Group group, Mode mode) {
    mode_ = mode;
    filing_ = Group{group.id, group.name, {}};
    for (auto it = group.actions.rbegin(); it != group.actions.rend(); ++it)
        (*it)();
    mode_ = Mode::normal;
    Group filed = std::move(filing_);
    filing_ = Group{};
    if (filed.actions.empty()) return;
    if (mode == Mode::undoing) {
        redo_.push_back(std::move(filed));
    } else {
        undo_.push_back(std::move(filed));
        trim();
    }
}

bool UndoManager::undo() {
    return step(Mode::undoing);
}

bool UndoManager::redo() {
    return step(Mode::redoing);
}

bool UndoManager::step(Mode mode) {
    if (mode_ != Mode::normal) return false;
    const bool undoing = mode == Mode::undoing;
    closeGroup();
    NotificationCenter::shared().post(undoing ? willUndoNotification : willRedoNotification, this);
    // Observers may have ended a gesture, registering a step of its own:
    // that step is the one to undo.
    closeGroup();
    std::deque<Group>& stack = undoing ? undo_ : redo_;
    if (stack.empty()) return false;
    if (blocked_) {
        Feedback::shared().refuse(
            undoing ? QStringLiteral("Undo waits until the edit in progress ends.")
                    : QStringLiteral("Redo waits until the edit in progress ends."),
            this);
        return false;
    }
    Group group = std::move(stack.back());
    stack.pop_back();
    runGroup(std::move(group), mode);
    NotificationCenter::shared().post(undoing ? didUndoNotification : didRedoNotification, this);
    checkpoint();
    return true;
}

void UndoManager::removeAllActions() {
    const bool edited = isEdited();
    closeGroup();
    undo_.clear();
    redo_.clear();
    base_ = nextId_++;
    if (!edited) saved_ = base_;
    checkpoint();
}

void UndoManager::markSaved() {
    // Later registrations must not join the step that was saved.
    closeGroup();
    saved_ = position();
    checkpoint();
}

void UndoManager::markSaved(std::int64_t position) {
    saved_ = position;
    checkpoint();
}

void UndoManager::markUnsaved() {
    saved_ = -1;
    checkpoint();
}

} // namespace kestrova
