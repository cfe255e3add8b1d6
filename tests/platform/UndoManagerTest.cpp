#include "platform/UndoManager.h"
#include "platform/Feedback.h"
#include "platform/NotificationCenter.h"

#include <QCoreApplication>
#include <QStringList>

#include <gtest/gtest.h>

using namespace kestrova;

namespace {

// A counter whose every change registers its own inverse, as a document
// registers the inverse restore while undoing.
struct Counter {
    UndoManager& um;
    int value = 0;
    QStringList log;

    void set(int v, const QString& name) {
        const int old = value;
        value = v;
        log.append(QStringLiteral("%1>%2").arg(old).arg(v));
        um.registerUndo([this, old, name] { set(old, name); });
        um.setActionName(name);
    }
};

} // namespace

TEST(UndoManager, OneGroupPerEventLoopPassUndoneInReverseOrder) {
    UndoManager um;
    Counter c{um, 0, {}};
    c.set(1, "A");
    c.set(2, "B");
    QCoreApplication::processEvents(); // the pass ends: one step
    c.set(3, "C");
    um.closeGroup();
    EXPECT_EQ(um.undoCount(), 2);
    EXPECT_EQ(um.undoActionName(), "C");

    ASSERT_TRUE(um.undo());
    EXPECT_EQ(c.value, 2);
    ASSERT_TRUE(um.undo());
    // The group's actions ran last-registered first: 2→1, then 1→0.
    EXPECT_EQ(c.value, 0);
    EXPECT_EQ(c.log.mid(3), (QStringList{"3>2", "2>1", "1>0"}));
    EXPECT_FALSE(um.canUndo());
    EXPECT_FALSE(um.undo());
}

TEST(UndoManager, RegistrationDuringUndoBecomesRedoUnderTheSameName) {
    UndoManager um;
    Counter c{um, 0, {}};
    c.set(1, "Move");
    um.closeGroup();
    c.set(5, "Resize");
    um.closeGroup();

    ASSERT_TRUE(um.undo());
    EXPECT_EQ(c.value, 1);
    EXPECT_TRUE(um.canRedo());
    EXPECT_EQ(um.redoActionName(), "Resize");
    EXPECT_EQ(um.undoActionName(), "Move");

    ASSERT_TRUE(um.redo());
    EXPECT_EQ(c.value, 5);
    EXPECT_EQ(um.undoActionName(), "Resize");
    EXPECT_FALSE(um.canRedo());

    // Undo, then a new edit: the redo step is gone.
    um.undo();
    c.set(7, "Nudge");
    EXPECT_FALSE(um.canRedo());
    EXPECT_FALSE(um.redo());
}

TEST(UndoManager, UndoClosesAnOpenGroupFirst) {
    UndoManager um;
    Counter c{um, 0, {}};
    c.set(1, "A");
    EXPECT_TRUE(um.isGroupOpen());
    ASSERT_TRUE(um.undo());
    EXPECT_EQ(c.value, 0);
    c.set(2, "B"); // a new group, not added to the undone one
    um.closeGroup();
    EXPECT_EQ(um.undoCount(), 1);
}

TEST(UndoManager, KeepsTheNewestLevels) {
    UndoManager um;
    um.setLevelsOfUndo(100);
    Counter c{um, 0, {}};
    for (int i = 1; i <= 130; ++i) {
        c.set(i, QString::number(i));
        um.closeGroup();
    }
    EXPECT_EQ(um.undoCount(), 100);
    while (um.undo()) {
    }
    EXPECT_EQ(c.value, 30);
    EXPECT_EQ(um.redoCount(), 100);
    // The oldest steps are gone, so the start is not reachable: still edited.
    EXPECT_TRUE(um.isEdited());
}

TEST(UndoManager, EditedStateFollowsTheHistory) {
    UndoManager um;
    Counter c{um, 0, {}};
    EXPECT_FALSE(um.isEdited());
    c.set(1, "A");
    um.closeGroup();
    EXPECT_TRUE(um.isEdited());
    um.undo();
    EXPECT_FALSE(um.isEdited());
    um.redo();
    EXPECT_TRUE(um.isEdited());

    um.markSaved();
    EXPECT_FALSE(um.isEdited());
    um.undo();
    EXPECT_TRUE(um.isEdited());
    um.redo();
    EXPECT_FALSE(um.isEdited());

    // Undo past the saved state, then branch off: the saved state is gone.
    um.undo();
    c.set(9, "B");
    um.closeGroup();
    EXPECT_TRUE(um.isEdited());
    um.undo();
    EXPECT_TRUE(um.isEdited()); // back at the start, which was never saved here

    // A save in the middle of an event: what follows is a step of its own.
    c.set(3, "C");
    um.markSaved();
    c.set(4, "D");
    EXPECT_TRUE(um.isEdited());
    um.undo();
    EXPECT_FALSE(um.isEdited());

    um.markSaved();
    um.removeAllActions();
    EXPECT_FALSE(um.isEdited());
    um.markUnsaved();
    EXPECT_TRUE(um.isEdited());
    um.removeAllActions();
    EXPECT_TRUE(um.isEdited());
}

TEST(UndoManager, WillUndoObserversRunFirstAndTheirStepIsUndone) {
    UndoManager um;
    Counter c{um, 0, {}};
    c.set(1, "Move");
    um.closeGroup();

    // An observer with unfinished work (say, text being typed) files it as a
    // step when told that an undo is coming.
    bool pending = true;
    int willUndo = 0;
    ObserverToken token(UndoManager::willUndoNotification, &um, [&](const Notification&) {
        ++willUndo;
        if (pending) {
            pending = false;
            c.set(2, "Typing");
        }
    });
    ASSERT_TRUE(um.undo());
    EXPECT_EQ(willUndo, 1);
    EXPECT_EQ(c.value, 1); // the typing was undone, not the move
    EXPECT_EQ(um.redoActionName(), "Typing");
    EXPECT_EQ(um.undoActionName(), "Move");
}

TEST(UndoManager, BlockedUndoRefusesWithABeepUnlessAWillUndoObserverUnblocks) {
    RecordingFeedback feedback;
    UndoManager um;
    Counter c{um, 0, {}};
    c.set(1, "A");
    um.closeGroup();

    um.setBlocked(true);
    EXPECT_TRUE(um.canUndo()); // the menu item stays enabled
    EXPECT_FALSE(um.undo());
    EXPECT_FALSE(um.redo());
    EXPECT_EQ(c.value, 1);
    EXPECT_EQ(feedback.beeps, 1); // redo had nothing to refuse

    ObserverToken token(UndoManager::willUndoNotification, &um,
                        [&](const Notification&) { um.setBlocked(false); });
    EXPECT_TRUE(um.undo());
    EXPECT_EQ(c.value, 0);
    EXPECT_EQ(feedback.beeps, 1);
}
