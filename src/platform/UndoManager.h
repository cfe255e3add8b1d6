#pragma once
// The undo history of one document: named steps, each a group of actions
// run in reverse order of registration.
//
// Grouping: the first action registered outside undo and redo opens a
// group, which closes at the end of the current pass of the event loop, so
// everything one user event registers is one step. closeGroup() closes it at
// once (tests, or code that runs outside an event loop); undo() and redo()
// close an open group before they act.
//
// Actions registered while undoing form the redo step; actions registered
// while redoing form the undo step again; any other registration empties the
// redo stack. At most levelsOfUndo() steps are kept (0 keeps all); the
// oldest go first.
//
// The edited state is derived from the history: the document is edited
// whenever the current position differs from the one marked saved.
//
// Notifications (object: the undo manager) are posted on the shared
// notification centre: willUndo before an undo is attempted (observers may
// close their gestures then), didUndo after it, the redo twins, and
// checkpoint after every change of the history or of the saved mark.

#include <QObject>
#include <QString>

#include <cstdint>
#include <deque>
#include <functional>
#include <vector>

namespace kestrova {

class UndoManager {
public:
    using Action = std::function<void()>;

    static inline const QString willUndoNotification =
        QStringLiteral("KestrovaUndoManagerWillUndo");
    static inline const QString didUndoNotification = QStringLiteral("KestrovaUndoManagerDidUndo");
    static inline const QString willRedoNotification =
        QStringLiteral("KestrovaUndoManagerWillRedo");
    static inline const QString didRedoNotification = QStringLiteral("KestrovaUndoManagerDidRedo");
    static inline const QString checkpointNotification =
        QStringLiteral("KestrovaUndoManagerCheckpoint");

    UndoManager();
    ~UndoManager();
    UndoManager(const UndoManager&) = delete;
    UndoManager& operator=(const UndoManager&) = delete;

    int levelsOfUndo() const { return levels_; }
    void setLevelsOfUndo(int levels);

    // Adds an action to the open group (opening one when none is open).
    void registerUndo(Action action);
    // Names the step being built: the open group, or the step that the
    // running undo or redo is filing.
    void setActionName(const QString& name);

    // Closes the open group, if any, making it one undo step.
    void closeGroup();
    bool isGroupOpen() const { return open_ != nullptr; }

    bool canUndo() const;
    bool canRedo() const;
    QString undoActionName() const;
    QString redoActionName() const;
    int undoCount() const;
    int redoCount() const { return int(redo_.size()); }

    // Undoes or redoes the last step. Does nothing when there is none or
    // while blocked (see setBlocked). Returns whether a step ran.
    bool undo();
    bool redo();
    bool isUndoing() const { return mode_ == Mode::undoing; }
    bool isRedoing() const { return mode_ == Mode::redoing; }

    // While blocked, undo() and redo() post their will-notification (so
    // that observers can finish what blocks them) and then refuse with the
    // system beep if still blocked. Undo menu items stay enabled.
    void setBlocked(bool blocked) { blocked_ = blocked; }
    bool isBlocked() const { return blocked_; }

    // Forgets every step; the edited state stays what it was.
    void removeAllActions();

    // Edited state.
    bool isEdited() const { return position() != saved_; }
    void markSaved();
    // Marks the state at an earlier position() as the saved one (a write of
    // a snapshot taken then has finished).
    void markSaved(std::int64_t position);
    // Marks the document edited until the next markSaved, whatever undo and
    // redo do (e.g. for content restored from an autosave).
    void markUnsaved();
    // An opaque token of the current history position; equal tokens mean
    // equal content.
    std::int64_t position() const;

private:
    struct Group {
        std::int64_t id = 0;
        QString name;
        std::vector<Action> actions;
    };
    enum class Mode { normal, undoing, redoing };

    void openGroup();
    void trim();
    void runGroup(Group group, Mode mode);
    // Undo (undoing) or redo (redoing): the top step of its stack runs
    // between the will- and did-notifications.
    bool step(Mode mode);
    void checkpoint();

    std::deque<Group> undo_; // oldest first
    std::deque<Group> redo_; // oldest first; back is the next redo
    Group* open_ = nullptr;  // the group being built, inside undo_ (normal mode)
    Group filing_;           // the step a running undo or redo builds
    Mode mode_ = Mode::normal;
    int levels_ = 0;
    bool blocked_ = false;
    std::int64_t nextId_ = 1;
    std::int64_t base_ = 0; // position when the undo stack is empty
    std::int64_t saved_ = 0;
    QObject timerContext_; // cancels pending group closing on destruction
    bool closeScheduled_ = false;
};

} // namespace kestrova
