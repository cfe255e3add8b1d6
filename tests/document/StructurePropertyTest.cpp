// Random trees, random selections (with ids of gone items, repeats and items
// together with their ancestors) and random sequences of the structural
// commands: every step keeps the tree sound, leaves untouched items as they
// were, and the history undoes everything back to the start and redoes it.
#include "RandomTrees.h"

using namespace kestrova;
using namespace kestrova::testing;

TEST(StructureProperty, RandomCommandsKeepTheTreeSoundAndUndoToTheStart) {
    int changedBy[structuralCount] = {};
    for (unsigned seed = 1; seed <= 40; ++seed) {
        SCOPED_TRACE("seed " + std::to_string(seed));
        Generator g(seed);
        TreeDoc t(g.tree());
        ASSERT_TRUE(isSound(t.doc.drawing));
        History history(t);

        for (int n = 0; n < 40; ++n) {
            if (g.chance(0.6)) t.doc.setSelection(g.selection(t.doc.drawing));
            const int c = g.below(structuralCount);
            SCOPED_TRACE("command " + std::to_string(c) + " at " + std::to_string(n));
            const Drawing before = t.doc.drawing;
            const QList<Uuid> selection = t.doc.selection();
            ASSERT_NO_FATAL_FAILURE(
                history.run(g.chance(0.15), [&] { runStructural(t.doc, c, g); }));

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
        }
        ASSERT_NO_FATAL_FAILURE(history.undoAndRedoAll());
    }
    // Every command really changed drawings along the way.
    for (int c = 0; c < structuralCount; ++c) {
        if (c == cleanC) continue;
        EXPECT_GT(changedBy[c], 20) << "command " << c;
    }
}
