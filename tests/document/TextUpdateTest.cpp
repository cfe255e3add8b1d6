// The texts a selection stands for, one edit of their settings, the text
// defaults that follow the first of them, and the property panel's named
// edits.
#include "EditFixtures.h"

#include "document/PanelEdits.h"

using namespace kestrova;
using namespace kestrova::testing;

namespace {

class TextUpdateTest : public EditTest {
protected:
    // Dereferences the text without a check, so the name must belong to a text item.
    static TextSpec textItemSpec(const TreeDoc& t, const QString& name) {
        return *t.item(name).kind.asText();
    }
    // Hands the two halves of a named edit to updateText: the name becomes the undo name and the
    // function changes the spec.
    static void run(Document& doc, const TextEdit& e) { doc.updateText(e.name, e.edit); }
};

QStringList names(const QList<Item>& items) {
    QStringList list;
    for (const Item& item : items)
        list.append(item.name);
    return list;
}

} // namespace

// The order is that of the selection, c before G, although c is last in the drawing; inside G it
// is the order of the walk. The hidden h is left out, while s is hidden too but counts because it
// is selected itself.
TEST_F(TextUpdateTest, TextsOfTheSelectionInSelectionAndWalkOrder) {
    Item hiddenText = textItem("h", textSpec("h"));
    hiddenText.hidden = true;
    Item selectedHidden = textItem("s", textSpec("s"));
    selectedHidden.hidden = true;
    TreeDoc t({group("G", {textItem("a", textSpec("a")), rectItem("r", 1, 1), hiddenText,
                           group("K", {textItem("b", textSpec("b"))})}),
               selectedHidden, textItem("c", textSpec("c"))});
    t.select({"c", "G", "s"});
    EXPECT_EQ(names(t.doc.textItemsInSelection()), (QStringList{"c", "a", "b", "s"}));
}

// The step is relative to each text, 20 + 4 = 24 and 30 + 4 = 34. The defaults take the size and
// family of a, the first one, so they show 24 and Roboto and not Lobster.
TEST_F(TextUpdateTest, EditsEveryTextOfAGroupAndTheDefaultsFollowTheFirst) {
    TextSpec second = textSpec("two", 30);
    second.family = "Lobster";
    TreeDoc t({group(
        "G", {textItem("a", textSpec("one", 20)), rectItem("r", 1, 1), textItem("b", second)})});
    // Kept to show that a leaf that is not a text passes through the edit unchanged.
    const Item rect = t.item("r");
    t.select({"G"});
    Recorder rec(t.doc);
    run(t.doc, TextEdits::fontSizeStep(4));
    EXPECT_EQ(rec.take(), "D");
    EXPECT_EQ(t.undoName(), "Font Size");
    EXPECT_EQ(t.selected(), "G");
    EXPECT_EQ(textItemSpec(t, "a").size, 24);
    EXPECT_EQ(textItemSpec(t, "b").size, 34);
    EXPECT_EQ(t.item("r"), rect);
    EXPECT_EQ(t.doc.textDefaults.size, 24);
    EXPECT_EQ(t.doc.textDefaults.family, "Roboto");

    // Undo restores the texts but not the defaults.
    t.undo();
    EXPECT_EQ(textItemSpec(t, "a").size, 20);
    // The defaults are no part of the undo step, so they stay at the edited size.
    EXPECT_EQ(t.doc.textDefaults.size, 24);
}

TEST_F(TextUpdateTest, DefaultsFollowTheFirstTextInSelectionOrder) {
    TextSpec one = textSpec("one", 10);
    one.tracking = 5;
    TextSpec two = textSpec("two", 50);
    two.variant = "700";
    two.lineHeight = 2;
    TreeDoc t({textItem("T1", one), textItem("T2", two)});
    t.select({"T2", "T1"});
    // Only the spacing is edited, yet the defaults take the variant, size and line height of T2 as
    // well, along with the new spacing of 8. They do not take its string.
    run(t.doc, TextEdits::letterSpacing(8));
    EXPECT_EQ(t.doc.textDefaults.variant, "700");
    EXPECT_EQ(t.doc.textDefaults.size, 50);
    EXPECT_EQ(t.doc.textDefaults.tracking, 8);
    EXPECT_EQ(t.doc.textDefaults.lineHeight, 2);
    EXPECT_EQ(t.doc.textDefaults.string, "");
}

// Alignment, string and kerning belong to the single text and are not passed on to the defaults,
// even when the alignment is the very thing being edited.
TEST_F(TextUpdateTest, AlignmentAndStringAndKerningOfTheDefaultsStay) {
    TextSpec kerned = textSpec("Kerned");
    kerned.kerning = std::map<std::int64_t, double>{{2, -30}};
    TreeDoc t({textItem("T", kerned)});
    t.select({"T"});
    run(t.doc, TextEdits::alignText(TextAlign::right));
    EXPECT_EQ(textItemSpec(t, "T").align, TextAlign::right);
    EXPECT_EQ(t.undoName(), "Align Text");
    // T is aligned right by now, and this second edit makes the defaults follow it again. They
    // take the size of 36 but stay aligned left.
    run(t.doc, TextEdits::fontSize(36, 1));
    EXPECT_EQ(t.doc.textDefaults.align, TextAlign::left);
    EXPECT_FALSE(t.doc.textDefaults.kerning);
    EXPECT_EQ(t.doc.textDefaults.size, 36);
    // The text keeps its own string and kerning keys through every edit.
    run(t.doc, TextEdits::font("Lobster", std::nullopt));
    EXPECT_EQ(textItemSpec(t, "T").string, "Kerned");
    EXPECT_EQ(textItemSpec(t, "T").kerning, kerned.kerning);
}

// The text is centred already, so the edit makes no step and no notice. The defaults still follow
// the text, which is seen in the size of 90.
TEST_F(TextUpdateTest, AnEditThatChangesNothingStillSetsTheDefaults) {
    TextSpec big = textSpec("x", 90);
    big.align = TextAlign::center;
    TreeDoc t({textItem("T", big)});
    t.select({"T"});
    Recorder rec(t.doc);
    run(t.doc, TextEdits::alignText(TextAlign::center));
    EXPECT_EQ(rec.take(), "");
    EXPECT_EQ(t.steps(), 0);
    EXPECT_EQ(t.doc.textDefaults.size, 90);
}

// With no text to follow, the defaults stay as they were. Both an empty selection and one holding
// only rectangles, direct and inside a group, are tried.
TEST_F(TextUpdateTest, WithoutTextsNothingChanges) {
    TreeDoc t({rectItem("r", 1, 1), group("G", {rectItem("a", 1, 1)})});
    const TextSpec defaults = t.doc.textDefaults;
    for (const QStringList& selection : {QStringList{}, QStringList{"r", "G"}}) {
        t.select(selection);
        Recorder rec(t.doc);
        run(t.doc, TextEdits::fontSize(10, 1));
        EXPECT_EQ(rec.take(), "");
        EXPECT_EQ(t.steps(), 0);
        EXPECT_EQ(t.doc.textDefaults, defaults);
    }
}

// The same rule as for textItemsInSelection: h is hidden inside the selected group and stays at
// 10, while s is hidden but selected itself and goes to 11.
TEST_F(TextUpdateTest, HiddenTextsInsideSelectedGroupsAreNotEdited) {
    Item hidden = textItem("h", textSpec("h", 10));
    hidden.hidden = true;
    Item hiddenAlone = textItem("s", textSpec("s", 10));
    hiddenAlone.hidden = true;
    TreeDoc t({group("G", {hidden, textItem("v", textSpec("v", 10))}), hiddenAlone});
    t.select({"G", "s"});
    run(t.doc, TextEdits::fontSizeStep(1));
    EXPECT_EQ(textItemSpec(t, "h").size, 10);
    EXPECT_EQ(textItemSpec(t, "v").size, 11);
    EXPECT_EQ(textItemSpec(t, "s").size, 11);
}

// Bad input ends in one of two ways. Steps that go too low stop at a bound, so size 4 - 5 gives 1,
// while a typed size of zero, NaN or 1e300 leaves the text at 4. A NaN line height lands on the
// bound of 0.1, but a NaN spacing is ignored.
TEST_F(TextUpdateTest, NamedEditsKeepTheirBounds) {
    struct Case {
        const char* label;
        TextEdit edit;
        // Values after the edit. A typed size is divided by the scale, 36 / 2 = 18, and two line
        // height steps lead from 1.2 to 1.3, which is 0.05 a step.
        double size, lineHeight, tracking; // expected
    };
    // Start: size 4, line height 1.2, tracking 10.
    const std::vector<Case> cases = {
        {"size step below 1", TextEdits::fontSizeStep(-5), 1, 1.2, 10},
        {"size step NaN", TextEdits::fontSizeStep(notANumber), 1, 1.2, 10},
        {"size typed on a text scaled by 2", TextEdits::fontSize(36, 2), 18, 1.2, 10},
        {"size typed with no scale (36 ÷ 0.0001 is out of range)", TextEdits::fontSize(36, 0), 4,
         1.2, 10},
        {"size typed zero", TextEdits::fontSize(0, 1), 4, 1.2, 10},
        {"size typed NaN", TextEdits::fontSize(notANumber, 1), 4, 1.2, 10},
        {"size typed huge", TextEdits::fontSize(1e300, 1), 4, 1.2, 10},
        {"line height step far down", TextEdits::lineHeightStep(-100), 4, 0.1, 10},
        {"line height step", TextEdits::lineHeightStep(2), 4, 1.3, 10},
        {"line height typed as percent", TextEdits::lineHeight(120), 4, 1.2, 10},
        {"line height typed 1.5", TextEdits::lineHeight(1.5), 4, 1.5, 10},
        {"line height typed 0", TextEdits::lineHeight(0), 4, 0.1, 10},
        {"line height typed NaN", TextEdits::lineHeight(notANumber), 4, 0.1, 10},
        {"line height typed huge", TextEdits::lineHeight(1e300), 4, 1.2, 10},
        {"spacing typed", TextEdits::letterSpacing(-25), 4, 1.2, -25},
        {"spacing step", TextEdits::letterSpacingStep(3), 4, 1.2, 13},
        {"spacing typed infinite", TextEdits::letterSpacing(infinity), 4, 1.2, 10},
        {"spacing step NaN", TextEdits::letterSpacingStep(notANumber), 4, 1.2, 10},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        TextSpec start = textSpec("x", 4);
        start.tracking = 10;
        // A new document for each case, so that the start values hold and the step count begins at
        // zero.
        TreeDoc t({textItem("T", start)});
        t.select({"T"});
        run(t.doc, c.edit);
        const TextSpec after = textItemSpec(t, "T");
        // Compared with a small tolerance, because sums and quotients such as the stepped line
        // height need not be exact in binary.
        EXPECT_DOUBLE_EQ(after.size, c.size);
        EXPECT_DOUBLE_EQ(after.lineHeight, c.lineHeight);
        EXPECT_DOUBLE_EQ(after.tracking, c.tracking);
        // Ties the undo step to a real change: a case that ends where it started must not leave a
        // step behind.
        EXPECT_EQ(t.steps(), after == start ? 0 : 1);
    }
}

TEST_F(TextUpdateTest, FontPicksTheClosestVariantOfTheNewFamily) {
    TextSpec boldItalic = textSpec("x");
    boldItalic.variant = "700i";
    TreeDoc t({textItem("T", boldItalic)});
    t.select({"T"});
    // The family has no italics, so 700i can match in weight only and becomes 700. The check
    // against closest ties the edit to that function, and the next one pins the value itself.
    const FontFamily family{"Arvo", "Serif", {"400", "700"}};
    run(t.doc, TextEdits::font("Arvo", family));
    EXPECT_EQ(textItemSpec(t, "T").family, "Arvo");
    EXPECT_EQ(textItemSpec(t, "T").variant, family.closest("700i"));
    EXPECT_EQ(textItemSpec(t, "T").variant, "700");
    EXPECT_EQ(t.undoName(), "Font");

    // Without a family there is no list of variants to choose from, so the variant falls back to
    // 400 even though the text was at 700.
    run(t.doc, TextEdits::font("Not In The Catalogue", std::nullopt));
    EXPECT_EQ(textItemSpec(t, "T").variant, "400");
    run(t.doc, TextEdits::fontStyle("400i"));
    EXPECT_EQ(textItemSpec(t, "T").variant, "400i");
    EXPECT_EQ(t.undoName(), "Font Style");
}

// For scale(2, 5) the first column is (2, 0), so the result is 2 and the vertical factor of 5
// plays no part. A rotation keeps lengths, so the second case still gives 3.
TEST_F(TextUpdateTest, DisplayScaleIsTheLengthOfTheFirstColumn) {
    EXPECT_DOUBLE_EQ(TextEdits::displayScale(AffineTransform::scale(2, 5)), 2);
    EXPECT_DOUBLE_EQ(
        TextEdits::displayScale(AffineTransform::rotation(0.7) * AffineTransform::scale(3, 3)), 3);
}

// These edits bypass the bounds that TextEdits applies, so updateText has to check the result
// itself. A size of -3 is refused here, where fontSizeStep would stop at 1.
TEST_F(TextUpdateTest, ACallersEditLeavingBadNumbersChangesNothing) {
    TreeDoc t({textItem("T", textSpec("x", 10)), textItem("U", textSpec("y", 10))});
    const Drawing before = t.doc.drawing;
    t.select({"T", "U"});
    const std::vector<std::function<void(TextSpec&)>> edits = {
        [](TextSpec& s) { s.size = infinity; },
        [](TextSpec& s) { s.size = -3; },
        [](TextSpec& s) { s.lineHeight = notANumber; },
        [](TextSpec& s) { s.tracking = 1e300; },
        [](TextSpec& s) {
            // A bad number inside the kerning map counts as well, not just the plain fields.
            s.kerning = std::map<std::int64_t, double>{{1, notANumber}};
        },
    };
    // The document is shared by all the edits, which works because each must leave it, and its
    // step count, as it was.
    for (const auto& edit : edits) {
        t.doc.updateText("Edit", edit);
        EXPECT_EQ(t.doc.drawing, before);
        EXPECT_EQ(t.steps(), 0);
    }
}

TEST_F(TextUpdateTest, ANewSettingIsKeptAndLaidOutAgainWhenItsFontArrives) {
    TreeDoc t({textItem("T", textSpec("Wide words", 40))});
    t.select({"T"});
    // Measured before the variant changes, to have the regular width to compare with at the end.
    const Rect regular = bounds(t.item("T"));
    EXPECT_TRUE(Geometry::shared().layout(textItemSpec(t, "T"))->loaded());

    // Bold is in the catalogue but not at hand: the setting is stored and
    // laid out without the font for now.
    run(t.doc, TextEdits::fontStyle("700"));
    ASSERT_EQ(textItemSpec(t, "T").variant, "700");
    EXPECT_FALSE(Geometry::shared().layout(textItemSpec(t, "T"))->loaded());

    // The font arrives; the store announces it and the text is laid out
    // with it, bolder and wider than the regular.
    ASSERT_TRUE(test::writeAll(FontStore::shared().fontFilePath("Roboto", "700"),
                               test::readAll("/usr/share/fonts/truetype/roboto/unhinted/"
                                             "RobotoTTF/Roboto-Bold.ttf")));
    // Posted by hand in the store's place, since the file was written directly. The item is not
    // edited again, so the wider bounds come from a new layout of the same setting.
    NotificationCenter::shared().post(Notifications::fontsChanged, nullptr);
    EXPECT_TRUE(Geometry::shared().layout(textItemSpec(t, "T"))->loaded());
    EXPECT_EQ(textItemSpec(t, "T").variant, "700");
    EXPECT_GT(bounds(t.item("T")).width(), regular.width());
}

// Both steps build on the live value, 10 + 2 + 2 = 14, and the defaults follow during the gesture
// without waiting for its end. One undo then takes the text back to 10.
TEST_F(TextUpdateTest, InsideAGestureEditsInPlaceAndStillSetsTheDefaults) {
    TreeDoc t({textItem("T", textSpec("x", 10))});
    t.select({"T"});
    Recorder rec(t.doc);
    t.doc.beginGesture();
    run(t.doc, TextEdits::fontSizeStep(2));
    run(t.doc, TextEdits::fontSizeStep(2));
    EXPECT_EQ(rec.take(), "DD");
    EXPECT_EQ(t.doc.textDefaults.size, 14);
    t.doc.endGesture("Font Size");
    EXPECT_EQ(t.steps(), 1);
    t.undo();
    EXPECT_EQ(textItemSpec(t, "T").size, 10);
}
