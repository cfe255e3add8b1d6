// Random trees, random selections (with ids of gone items, repeats and items
// together with their ancestors) and random sequences of the structural
// commands: every step keeps the tree sound, leaves untouched items as they
// were, and the history undoes everything back to the start and redoes it.
#include "RandomTrees.h"

using namespace kestrova;
using namespace kestrova::testing;

namespace {

enum Command { groupC, ungroupC, deleteC, duplicateC, replaceC, arrangeC, insertC, cleanC, count };

// Runs one command; `g` chooses its arguments.
void run(Document& doc, Command c, Generator& g) {
    switch (c) {
    case groupC:
        doc.groupSelection();
        break;
    case ungroupC:
        doc.ungroupSelection();
        break;
    case deleteC:
        doc.deleteSelection();
        break;
    case duplicateC:
        doc.duplicateSelection({10, 10});
        break;
    case replaceC: {
        // New items, nothing, or copies of the selected items with their
        // ids (and so the ids of the items they replace).
        QList<Item> items;
        const int how = g.below(3);
        if (how == 0) items = {g.item(1), g.item(1)};
        if (how == 2) items = doc.selectedItems();
        doc.replaceSelection(items, "Replace");
        break;
    }
    case arrangeC:
        doc.arrange(Document::Arrange(g.below(4)));
        break;
    case insertC: {
        // New items, or copies of existing ones that keep their ids.
        QList<Item> items{g.item(0)};
        const QList<Item> all = doc.drawing.allItems();
        if (!all.isEmpty() && g.chance(0.5)) items.append(all[g.below(int(all.size()))]);
        doc.insert(items, "Paste", g.chance(0.7));
        break;
    }
    case cleanC:
        doc.cleanSelection();
        break;
    case count:
        break;
    }
}

struct Step {
    Drawing before, after;
    QList<Uuid> selection;
};

} // namespace

TEST(StructureProperty, RandomCommandsKeepTheTreeSoundAndUndoToTheStart) {
    int changedBy[count] = {};
    for (unsigned seed = 1; seed <= 40; ++seed) {
        SCOPED_TRACE("seed " + std::to_string(seed));
        Generator g(seed);
        TreeDoc t(g.tree());
        const Drawing start = t.doc.drawing;
        ASSERT_TRUE(isSound(start));
        std::vector<Step> steps;

        for (int n = 0; n < 40; ++n) {
            if (g.chance(0.6)) t.doc.setSelection(g.selection(t.doc.drawing));
            const Command c = Command(g.below(int(count)));
            SCOPED_TRACE("command " + std::to_string(int(c)) + " at " + std::to_string(n));
            const Drawing before = t.doc.drawing;
            const QList<Uuid> selection = t.doc.selection();
            const int stepsBefore = t.steps();
            const bool inGesture = g.chance(0.15);
            if (inGesture) t.doc.beginGesture();
            run(t.doc, c, g);
            if (inGesture) t.doc.endGesture("Gesture");
            t.endEvent();

            const Drawing& after = t.doc.drawing;
            ASSERT_TRUE(isSound(after));
            // No command rewrites an item that is not a group.
            const QHash<Uuid, Item> oldLeaves = leavesById(before);
            const QHash<Uuid, Item> newLeaves = leavesById(after);
            for (auto it = newLeaves.begin(); it != newLeaves.end(); ++it) {
                if (oldLeaves.contains(it.key())) {
                    ASSERT_EQ(it.value(), oldLeaves[it.key()]);
                }
            }
            // Restructuring keeps every leaf.
            if (c == groupC || c == ungroupC || c == arrangeC) {
                ASSERT_EQ(QSet<Uuid>(newLeaves.keyBegin(), newLeaves.keyEnd()),
                          QSet<Uuid>(oldLeaves.keyBegin(), oldLeaves.keyEnd()));
            }
            // What a command selects exists.
            const bool made = !(after == before);
            if (c == cleanC || (made && (c == groupC || c == duplicateC || c == replaceC))) {
                ASSERT_EQ(heldBy(after, t.doc.selection()), t.doc.selection());
            }
            if (c == arrangeC) {
                ASSERT_EQ(t.doc.selection(), selection);
            }
            if (made) ++changedBy[c];

            if (t.steps() == stepsBefore) {
                ASSERT_EQ(after, before);
            } else {
                ASSERT_EQ(t.steps(), stepsBefore + 1);
                steps.push_back({before, after, selection});
            }
        }

        for (auto it = steps.rbegin(); it != steps.rend(); ++it) {
            ASSERT_TRUE(t.undo());
            ASSERT_EQ(t.doc.drawing, it->before);
            ASSERT_EQ(t.doc.selection(), heldBy(it->before, it->selection));
        }
        EXPECT_FALSE(t.doc.undoManager()->canUndo());
        EXPECT_EQ(t.doc.drawing, start);
        for (const Step& s : steps) {
            ASSERT_TRUE(t.redo());
            ASSERT_EQ(t.doc.drawing, s.after);
        }
    }
    // Every command really changed drawings along the way.
    for (int c = 0; c < count; ++c) {
        if (c == cleanC) continue;
        EXPECT_GT(changedBy[c], 20) << "command " << c;
    }
}
