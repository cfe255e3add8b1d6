// Restyling the selection's leaves, and Copy Style and Paste Style through
// the style shared by every document of the process.
#include "EditFixtures.h"

using namespace kestrova;
using namespace kestrova::testing;

namespace {

// The bodies read feedback.beeps and expect it to start at zero. The copied style belongs to the
// process and not to a document, so a test that expects none must also start without one left
// over.
class StyleTest : public EditTest {};

const RGBA red{1, 0, 0, 1};
const RGBA blue{0, 0, 1, 1};
const RGBA green{0, 1, 0, 1};

// Takes the item by value, so the caller's own item keeps its style. All four fields are set at
// once, and std::nullopt means no fill or no stroke.
Item styled(Item item, std::optional<RGBA> fill, std::optional<RGBA> stroke, double width,
            double opacity) {
    item.fill = fill;
    item.stroke = stroke;
    item.strokeWidth = width;
    item.opacity = opacity;
    return item;
}

} // namespace

// Source and target differ in all four style fields, so none of the checks can pass by chance. The
// fill goes from none to red and the stroke from blue to none, which covers both directions of an
// optional colour.
TEST_F(StyleTest, PasteGivesTheCopiedColoursWidthAndOpacityAndKeepsTheShape) {
    Item ellipse = styled(shapeItem("E", Kind::ellipse(30, 20), AffineTransform::rotation(0.3)),
                          std::nullopt, blue, 1, 1);
    // Not a style field. It is set away from the source's value so that the whole-item comparison
    // below would notice a paste that overwrote it.
    ellipse.evenOdd = true;
    TreeDoc t({styled(rectItem("R", 10, 10), red, std::nullopt, 3, 0.5), ellipse});
    t.select({"R"});
    t.doc.copyStyle();
    // Copying reads the drawing without editing it, so there is nothing to undo.
    EXPECT_EQ(t.steps(), 0);
    t.select({"E"});
    // Created after the selection is made, so that it records the paste alone. Four fields change,
    // yet a single D is expected.
    Recorder rec(t.doc);
    t.doc.pasteStyle();
    EXPECT_EQ(rec.take(), "D");
    EXPECT_EQ(t.undoName(), "Paste Style");
    EXPECT_EQ(t.selected(), "E");

    const Item pasted = t.item("E");
    EXPECT_EQ(pasted.fill, red);
    EXPECT_FALSE(pasted.stroke);
    EXPECT_EQ(pasted.strokeWidth, 3);
    EXPECT_EQ(pasted.opacity, 0.5);
    // Built from the original ellipse with just the four style fields replaced, so the comparison
    // also fails if the paste touches the kind, the transform or another compared field.
    Item expected = ellipse;
    expected.fill = red;
    expected.stroke.reset();
    expected.strokeWidth = 3;
    expected.opacity = 0.5;
    EXPECT_EQ(pasted, expected);

    t.undo();
    EXPECT_EQ(t.item("E"), ellipse);
    EXPECT_EQ(t.selected(), "E");
}

// A text passes on its font settings but not its words: the target keeps its string and its
// kerning, whose keys go with that string.
TEST_F(StyleTest, TextSettingsGoOnlyFromTextToText) {
    TextSpec source = textSpec("Source", 40);
    source.family = "Lobster";
    source.variant = "700i";
    source.tracking = 12;
    source.lineHeight = 1.5;
    source.align = TextAlign::center;
    TextSpec target = textSpec("Kerned", 10);
    target.kerning = std::map<std::int64_t, double>{{1, -40}, {3, 25}};
    TreeDoc t({styled(textItem("S", source), green, red, 2, 0.8), textItem("T", target),
               rectItem("R", 5, 5)});

    t.select({"S"});
    t.doc.copyStyle();
    ASSERT_TRUE(Document::copiedStyle());
    // The copied style holds the source's whole spec, its string included. Leaving out string and
    // kerning is therefore the work of the paste, not of the copy.
    EXPECT_EQ(Document::copiedStyle()->text, source);
    t.select({"T", "R"});
    t.doc.pasteStyle();
    const TextSpec pasted = *t.item("T").kind.asText();
    TextSpec expected = source;
    expected.string = "Kerned";
    expected.kerning = target.kerning;
    EXPECT_EQ(pasted, expected);
    EXPECT_EQ(t.item("T").fill, green);
    // The rectangle takes the colours, width and opacity only.
    EXPECT_EQ(t.item("R").kind, Kind::rect(5, 5));
    EXPECT_EQ(t.item("R").stroke, red);
    EXPECT_EQ(t.item("R").opacity, 0.8);

    // From a rectangle onto a text: the font settings stay.
    t.select({"R"});
    // A style copied from a leaf that is not a text has an empty text part, which is how the later
    // paste knows to leave the font settings alone.
    t.doc.copyStyle();
    EXPECT_FALSE(Document::copiedStyle()->text);
    // The rectangle took green from the paste above, and T is green too. Turning it blue and
    // copying again is what makes the next paste visible on T.
    t.doc.styleSelection("Fill", [](Item& i) { i.fill = blue; });
    t.doc.copyStyle();
    t.select({"T"});
    t.doc.pasteStyle();
    EXPECT_EQ(*t.item("T").kind.asText(), expected);
    EXPECT_EQ(t.item("T").fill, blue);
}

// Pasting on a picture moves the opacity from 0.25 to 1 and drops the red fill, the blue stroke
// and the width of 2.
TEST_F(StyleTest, PictureTakesOnlyTheOpacityAndGivesItsOwnStyle) {
    Item picture = styled(pictureItem("P", 50, 50), std::nullopt, std::nullopt, 0, 0.25);
    TreeDoc t({picture, styled(rectItem("R", 10, 10), red, blue, 2, 1)});
    t.select({"R"});
    t.doc.copyStyle();
    t.select({"P"});
    t.doc.pasteStyle();
    Item expected = picture;
    expected.opacity = 1;
    EXPECT_EQ(t.item("P"), expected);

    // Copying the picture (no fill) and pasting removes the shape's fill.
    t.doc.copyStyle();
    // A picture that is selected itself does give a style, unlike one met while searching a group.
    // The opacity is 1 and not 0.25 because the paste above has just changed it.
    EXPECT_EQ(*Document::copiedStyle(), (Document::Style{std::nullopt, std::nullopt, 0, 1, {}}));
    t.select({"R"});
    t.doc.pasteStyle();
    EXPECT_FALSE(t.item("R").fill);
    EXPECT_FALSE(t.item("R").stroke);
}

// Hidden and locked leaves are restyled along with the others, and keep their flags. This differs
// from text edits, which pass over hidden texts inside a selected group.
TEST_F(StyleTest, PasteOntoAGroupRestylesEveryLeafAtAnyDepthButNotTheGroups) {
    Item hidden = rectItem("h", 4, 4);
    hidden.hidden = true;
    Item locked = rectItem("l", 4, 4);
    locked.locked = true;
    Item inner = group("I", {hidden, pictureItem("p", 3, 3)});
    inner.opacity = 0.7;
    TreeDoc t({group("G", {inner, locked, rectItem("a", 4, 4)}),
               styled(rectItem("S", 1, 1), red, std::nullopt, 5, 0.5)});
    t.select({"S"});
    t.doc.copyStyle();
    t.select({"G"});
    t.doc.pasteStyle();
    for (const QString name : {"h", "l", "a"}) {
        SCOPED_TRACE(name.toStdString());
        EXPECT_EQ(t.item(name).fill, red);
        EXPECT_EQ(t.item(name).strokeWidth, 5);
        EXPECT_EQ(t.item(name).opacity, 0.5);
    }
    EXPECT_EQ(t.item("p").opacity, 0.5);
    EXPECT_TRUE(t.item("h").hidden);
    EXPECT_TRUE(t.item("l").locked);
    EXPECT_EQ(t.item("I").opacity, 0.7);
    EXPECT_FALSE(t.item("I").fill);
    EXPECT_EQ(t.tree(), "G[I[h p] l a] S");
}

// The search goes through G in order: p is a picture and is skipped, H is hidden and is skipped
// with its content, and K is entered, which gives k.
TEST_F(StyleTest, CopyFromAGroupTakesItsFirstVisibleLeafThatIsNoPicture) {
    // The leaf x is not hidden itself, only its group is. If the search looked at the leaf's flag
    // alone, it would copy blue and a width of 9.
    Item hiddenGroup = group("H", {styled(rectItem("x", 1, 1), blue, std::nullopt, 9, 1)});
    hiddenGroup.hidden = true;
    TreeDoc t({group("G", {pictureItem("p", 5, 5), hiddenGroup,
                           group("K", {styled(rectItem("k", 1, 1), red, green, 4, 0.3)})}),
               group("Q", {pictureItem("q", 5, 5)})});
    t.select({"G"});
    t.doc.copyStyle();
    EXPECT_EQ(*Document::copiedStyle(), (Document::Style{red, green, 4, 0.3, {}}));
    EXPECT_EQ(feedback.beeps, 0);

    // A group of pictures only has nothing to copy: the old style stays.
    t.select({"Q"});
    t.doc.copyStyle();
    EXPECT_EQ(feedback.beeps, 1);
    EXPECT_EQ(Document::copiedStyle()->fill, red);
}

TEST_F(StyleTest, CopyTakesTheFirstItemInSelectionOrder) {
    TreeDoc t({styled(rectItem("A", 1, 1), red, std::nullopt, 1, 1),
               styled(rectItem("B", 1, 1), blue, std::nullopt, 1, 1)});
    // The order here is the reverse of the drawing's, so blue proves that the selection decides.
    // The leading id names no item and is passed over instead of making the copy fail.
    t.doc.setSelection({Uuid::create(), t.id("B"), t.id("A")});
    t.doc.copyStyle();
    EXPECT_EQ(Document::copiedStyle()->fill, blue);
}

TEST_F(StyleTest, NothingToCopyOrPasteBeepsAndChangesNothing) {
    TreeDoc t({rectItem("A", 1, 1)});
    Recorder rec(t.doc);
    // Beeps only while the process holds no copied style, so this has to come before the first
    // successful copy.
    t.doc.pasteStyle(); // nothing copied
    EXPECT_EQ(feedback.beeps, 1);
    t.doc.copyStyle(); // nothing selected
    EXPECT_EQ(feedback.beeps, 2);
    t.doc.setSelection({Uuid::create()});
    // Discards what the selection change recorded, so that the final check covers the paste alone.
    rec.take();
    t.doc.copyStyle(); // the selected id names nothing
    EXPECT_EQ(feedback.beeps, 3);
    EXPECT_FALSE(Document::copiedStyle());

    t.select({"A"});
    t.doc.copyStyle();
    // A style has been copied by now, so the empty selection is the one reason left for the paste
    // to beep.
    t.doc.setSelection({});
    rec.take();
    t.doc.pasteStyle(); // empty selection
    EXPECT_EQ(feedback.beeps, 4);
    EXPECT_EQ(rec.take(), "");
    EXPECT_EQ(t.steps(), 0);
}

// A paste with no effect is not a failure: it makes no step and sends no notice, but it does not
// beep either, unlike a paste onto an empty selection.
TEST_F(StyleTest, PastingTheStyleLeavesAlreadyHaveMakesNoStep) {
    TreeDoc t({styled(rectItem("A", 1, 1), red, blue, 2, 1),
               styled(rectItem("B", 9, 9), red, blue, 2, 1)});
    t.select({"A"});
    t.doc.copyStyle();
    t.select({"B"});
    Recorder rec(t.doc);
    t.doc.pasteStyle();
    EXPECT_EQ(rec.take(), "");
    EXPECT_EQ(t.steps(), 0);
    EXPECT_EQ(feedback.beeps, 0);
}

TEST_F(StyleTest, TheCopiedStyleIsSharedByEveryDocument) {
    TreeDoc first({styled(rectItem("A", 1, 1), red, std::nullopt, 7, 1)});
    auto second = std::make_unique<TreeDoc>(QList<Item>{rectItem("B", 1, 1)});
    first.select({"A"});
    first.doc.copyStyle();
    second->select({"B"});
    second->doc.pasteStyle();
    // A plain rectItem has a stroke width of 1, so 7 can only have come from the first document.
    EXPECT_EQ(second->item("B").strokeWidth, 7);
    // It outlives the document it came from.
    second.reset();
    TreeDoc third({rectItem("C", 1, 1)});
    third.select({"C"});
    third.doc.pasteStyle();
    EXPECT_EQ(third.item("C").fill, red);
}

// The selection is b, b, G, a. The repeated b is edited once, 1 + 1 = 2, but a is reached through
// G and again as itself, 1 + 1 + 1 = 3. Relative edits can therefore add up on such a child, still
// within one step.
TEST_F(StyleTest, StyleSelectionEditsRepeatedIdsOnceAndChildrenOfSelectedGroupsAgain) {
    TreeDoc t({group("G", {rectItem("a", 1, 1)}), rectItem("b", 1, 1)});
    t.doc.setSelection({t.id("b"), t.id("b"), t.id("G"), t.id("a")});
    t.doc.styleSelection("Stroke Width", [](Item& i) { i.strokeWidth += 1; });
    EXPECT_EQ(t.item("b").strokeWidth, 2);
    EXPECT_EQ(t.item("a").strokeWidth, 3);
    EXPECT_EQ(t.undoName(), "Stroke Width");
    EXPECT_EQ(t.steps(), 1);
}

// An edit whose result is out of range is refused whole and not clamped: an opacity of 3 does not
// become 1. A leaf may not be turned into a group either.
TEST_F(StyleTest, EditsLeavingBadNumbersChangeNothing) {
    const std::vector<std::pair<const char*, std::function<void(Item&)>>> cases = {
        {"opacity NaN", [](Item& i) { i.opacity = notANumber; }},
        {"opacity above 1", [](Item& i) { i.opacity = 3; }},
        {"negative width", [](Item& i) { i.strokeWidth = -1; }},
        {"huge width", [](Item& i) { i.strokeWidth = 1e300; }},
        {"infinite width", [](Item& i) { i.strokeWidth = infinity; }},
        {"NaN fill",
         [](Item& i) {
             i.fill = RGBA{notANumber, 0, 0, 1};
         }},
        {"stroke out of range",
         [](Item& i) {
             i.stroke = RGBA{0, 0, 1e300, 1};
         }},
        {"corner radius NaN", [](Item& i) { i.cornerRadius = notANumber; }},
        {"rectangle of infinite size", [](Item& i) { i.kind = Kind::rect(infinity, 2); }},
        {"singular transform", [](Item& i) { i.transform = AffineTransform::scale(0, 1); }},
        {"leaf made a group", [](Item& i) { i.kind = Kind::group({rectItem("x", 1, 1)}); }},
    };
    for (const auto& [label, edit] : cases) {
        SCOPED_TRACE(label);
        // The edit runs on a rectangle and a text below one group. Comparing the whole drawing
        // shows that neither keeps part of a refused edit.
        TreeDoc t({group("G", {rectItem("a", 1, 1), textItem("t", textSpec("x"))})});
        const Drawing before = t.doc.drawing;
        t.select({"G"});
        Recorder rec(t.doc);
        t.doc.styleSelection("Edit", edit);
        EXPECT_EQ(t.doc.drawing, before);
        EXPECT_EQ(rec.take(), "");
        EXPECT_EQ(t.steps(), 0);
    }
}

TEST_F(StyleTest, AnEditCannotChangeALeafsId) {
    TreeDoc t({rectItem("a", 1, 1)});
    // Read before the edit, because a lookup by name afterwards would find the leaf even if its id
    // had changed.
    const Uuid id = t.id("a");
    t.select({"a"});
    // The edit gets the item by reference and can write to its id. The old id survives while the
    // fill set in the same edit is kept.
    t.doc.styleSelection("Fill", [](Item& i) {
        i.id = Uuid::create();
        i.fill = red;
    });
    ASSERT_TRUE(t.doc.drawing.find(id));
    EXPECT_EQ(t.doc.drawing.find(id)->fill, red);
}

// Each edit changes the drawing at once and is reported, hence three D's, but the undo step waits
// for endGesture. Undo then goes from 0.3 straight back to 1, without stopping at 0.6 or 0.9.
TEST_F(StyleTest, InsideAGestureEditsInPlaceAndTheGestureMakesTheStep) {
    TreeDoc t({rectItem("a", 1, 1)});
    t.select({"a"});
    Recorder rec(t.doc);
    t.doc.beginGesture();
    for (double o : {0.9, 0.6, 0.3})
        t.doc.styleSelection("Opacity", [o](Item& i) { i.opacity = o; });
    EXPECT_EQ(rec.take(), "DDD");
    EXPECT_EQ(t.steps(), 0);
    t.doc.endGesture("Opacity");
    EXPECT_EQ(t.steps(), 1);
    EXPECT_EQ(t.item("a").opacity, 0.3);
    t.undo();
    EXPECT_EQ(t.item("a").opacity, 1);
}
