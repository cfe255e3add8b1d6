// Kerning single gaps while a text is edited, and keeping the kerning map
// in step with typing and deleting.

#include "TextEditSupport.h"

#include "platform/Feedback.h"

namespace kestrova::test {
namespace {

// Presses kerning keys in a text being edited and reads back the kerning map, the status line and
// the laid-out width; the remapping and the status text are also tested as plain functions. A key
// of the map is the offset of a gap, so 1 lies between the first and second characters, and its
// value adds up over key presses. Alt with an arrow changes it by 20, Control and Alt by 100.
// edit() takes the caret before the anchor, and an edit is ended before the next one starts in the
// same test.
TEST_F(TextEditTest, TwoTightenStepsKernThePairAndNarrowTheText) {
    const Uuid id = edit("AV", 1);
    const double plain = Geometry::shared().layout(specOf(id))->width();
    EXPECT_TRUE(key(Qt::Key_Left, alt()));
    EXPECT_TRUE(key(Qt::Key_Left, alt()));
    EXPECT_EQ(kerning(), (KerningMap{{1, -40}}));
    EXPECT_EQ(statuses.last(), "Kerning -40");
    EXPECT_EQ(canvas->caret, 1) << "kerning does not move the caret";
    EXPECT_NEAR(Geometry::shared().layout(specOf(id))->width(), plain - 4, 1e-6);

    key(Qt::Key_Right, alt());
    EXPECT_EQ(kerning(), (KerningMap{{1, -20}}));
    EXPECT_EQ(statuses.last(), "Kerning -20");
    key(Qt::Key_Right, alt());
    EXPECT_FALSE(kerning()) << "a gap back at 0 is removed, an empty map is none";
    EXPECT_EQ(statuses.last(), "Kerning 0");
    key(Qt::Key_Right, ctrlAlt());
    EXPECT_EQ(kerning(), (KerningMap{{1, 100}}));
    EXPECT_EQ(statuses.last(), "Kerning +100");
    // From +100 two steps of −100 pass through 0, where the entry disappears, and the second step
    // starts anew from no entry.
    key(Qt::Key_Left, ctrlAlt());
    key(Qt::Key_Left, ctrlAlt());
    EXPECT_EQ(kerning(), (KerningMap{{1, -100}}));
}

TEST_F(TextEditTest, ASelectionKernsTheGapsBetweenItsCharacters) {
    // The selection covers offsets 0 to 4; the gaps strictly inside are 1, 2 and 3.
    edit("ABCD", 4, 0);
    key(Qt::Key_Right, alt());
    EXPECT_EQ(kerning(), (KerningMap{{1, 20}, {2, 20}, {3, 20}}));
    EXPECT_EQ(statuses.last(), "Kerning +20 (3 gaps)");
    canvas->endTextEdit();

    // The first three characters: the gaps 1 and 2, not the edges.
    edit("ABCD", 0, 3);
    // Here the caret stands before the anchor, so the selection runs backwards, which must not
    // matter.
    key(Qt::Key_Left, alt());
    EXPECT_EQ(kerning(), (KerningMap{{1, -20}, {2, -20}}));
    EXPECT_EQ(statuses.last(), "Kerning -20 (2 gaps)");
    canvas->endTextEdit();

    // Whole characters: the gap inside "e" + accent is never a candidate.
    edit(QString("ae\u0301b"), 0, 4);
    // The offsets are a = 0, e = 1, accent = 2, b = 3: gap 2 would part the accent from its
    // letter, leaving 1 and 3.
    key(Qt::Key_Right, alt());
    EXPECT_EQ(kerning(), (KerningMap{{1, 20}, {3, 20}}));
}

TEST_F(TextEditTest, GapsAtTheEdgesAndBesideLineBreaksBeep) {
    RecordingFeedback feedback;
    struct Case {
        const char* label;
        QString string;
        int caret, anchor;
    };
    // The break in "AB\nCD" is character 2, so gaps 2 and 3 both touch it. A single selected
    // character has no gap strictly inside.
    const QList<Case> cases = {
        {"start", "AB", 0, 0},
        {"end", "AB", 2, 2},
        {"before a line break", "AB\nCD", 2, 2},
        {"after a line break", "AB\nCD", 3, 3},
        {"one character selected", "ABC", 1, 2},
        {"empty text", "", 0, 0},
    };
    for (const Case& c : cases) {
        edit(c.string, c.caret, c.anchor);
        // The counter runs on through all cases, so each one compares with its own starting value.
        const int before = feedback.beeps;
        key(Qt::Key_Left, alt());
        EXPECT_EQ(feedback.beeps, before + 1) << c.label;
        EXPECT_FALSE(kerning()) << c.label;
        EXPECT_TRUE(statuses.isEmpty()) << c.label;
        canvas->endTextEdit();
    }
    // Only the kernable gaps of a selection across a line break.
    edit("AB\nCD", 0, 5);
    // Of the inner gaps 1 to 4, the two beside the break are skipped without spoiling the rest.
    key(Qt::Key_Left, alt());
    EXPECT_EQ(kerning(), (KerningMap{{1, -20}, {4, -20}}));
}

TEST_F(TextEditTest, KernsMoveWithTheCharactersWhileTyping) {
    // "AVA" with the gap between V and A kerned.
    edit("AVA", 0);
    // Plain arrows only move the caret, here to the gap at 2 that the next key kerns.
    key(Qt::Key_Right);
    key(Qt::Key_Right);
    key(Qt::Key_Left, alt());
    ASSERT_EQ(kerning(), (KerningMap{{2, -20}}));

    // Caret and anchor are set together; set apart they would form a selection, which typing
    // replaces.
    canvas->caret = canvas->anchor = 0;
    type("x");
    EXPECT_EQ(string(), "xAVA");
    EXPECT_EQ(kerning(), (KerningMap{{3, -20}})) << "still between V and A";

    // Typed at the kerned gap itself: the kern stays before the new text.
    canvas->caret = canvas->anchor = 3;
    type("yz");
    EXPECT_EQ(string(), "xAVyzA");
    EXPECT_EQ(kerning(), (KerningMap{{3, -20}}));

    // Deleting characters before it moves it back.
    canvas->caret = canvas->anchor = 1;
    key(Qt::Key_Backspace);
    EXPECT_EQ(kerning(), (KerningMap{{2, -20}}));

    // Deleting a range with the gap inside drops it.
    canvas->anchor = 1;
    canvas->caret = 3;
    key(Qt::Key_Delete);
    EXPECT_EQ(string(), "AzA");
    EXPECT_FALSE(kerning());
}

TEST(KerningRemap, ReplacementsMoveKeepAndDropKeys) {
    using TextEditing::remapKerning;
    const KerningMap map{{1, 10}, {3, 30}, {5, 50}};
    struct Case {
        const char* label;
        // At lo, len characters give way to m new ones. Keys up to lo stay, keys strictly inside
        // the range go, and keys from its end on shift by m − len: replacing 2 at offset 2 by 3
        // turns key 5 into 6.
        qsizetype lo, len, m;
        std::optional<KerningMap> expected;
    };
    // Deleting 2 at offset 3 brings key 5 down to 3 as well; the kern already there, 30, wins over
    // the 50.
    const QList<Case> cases = {
        {"insert before all", 0, 0, 2, KerningMap{{3, 10}, {5, 30}, {7, 50}}},
        {"insert after the first", 2, 0, 2, KerningMap{{1, 10}, {5, 30}, {7, 50}}},
        {"insert at a kerned gap", 3, 0, 1, KerningMap{{1, 10}, {3, 30}, {6, 50}}},
        {"delete around a gap", 2, 2, 0, KerningMap{{1, 10}, {3, 50}}},
        {"replace around a gap", 2, 2, 3, KerningMap{{1, 10}, {6, 50}}},
        {"delete between two gaps", 3, 2, 0, KerningMap{{1, 10}, {3, 30}}},
        {"delete everything", 0, 6, 0, std::nullopt},
        {"delete up to a gap", 0, 1, 0, KerningMap{{0, 10}, {2, 30}, {4, 50}}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(remapKerning(map, c.lo, c.len, c.m), c.expected) << c.label;
    EXPECT_EQ(remapKerning(std::nullopt, 0, 0, 3), std::nullopt);
}

TEST_F(TextEditTest, KerningIsUndoneTogetherWithTheTyping) {
    const Uuid id = edit("To", 1);
    key(Qt::Key_Left, alt());
    // Moves the caret past the "o", so the new letter goes in at 2 and leaves the kern at 1 alone.
    key(Qt::Key_Right);
    type("p");
    key(Qt::Key_Escape);
    EXPECT_EQ(specOf(id).string, "Top");
    EXPECT_EQ(specOf(id).kerning, (KerningMap{{1, -20}}));
    EXPECT_EQ(doc->undoManager()->undoActionName(), "Typing");
    // A single undo has to take back both the letter and the kern.
    doc->undoManager()->undo();
    EXPECT_EQ(specOf(id).string, "To");
    EXPECT_FALSE(specOf(id).kerning);
}

TEST(KerningStatus, TextsShowTheWholeValueAndTheGapCount) {
    using TextEditing::kerningStatus;
    EXPECT_EQ(kerningStatus(-40, 1), "Kerning -40");
    EXPECT_EQ(kerningStatus(20, 3), "Kerning +20 (3 gaps)");
    EXPECT_EQ(kerningStatus(0, 1), "Kerning 0");
    // The fraction is cut off towards zero: −12.7 shows as −12, not −13. Only positive values get
    // a sign added, and the count appears from two gaps on.
    EXPECT_EQ(kerningStatus(-12.7, 2), "Kerning -12 (2 gaps)");
}

} // namespace
} // namespace kestrova::test
