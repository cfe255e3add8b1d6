// Boolean and flatten commands.
#include "TreeFixtures.h"

#include "pathops/ArtFixtures.h"
#include "pathops/Geometry.h"
#include "platform/Feedback.h"

#include <random>

using namespace kestrova;
using namespace kestrova::testing;

namespace {

// A filled square of side s at (x, y), named.
Item square(const QString& name, double x, double y, double s, RGBA fill = {0, 0, 1, 1}) {
    // The position goes into the transform while the shape starts at its own origin. Commands that
    // combine squares must therefore apply the transforms first.
    Item item = leaf(name, AffineTransform::translation(x, y));
    item.kind = Kind::rect(s, s);
    item.fill = fill;
    // Without a stroke colour the width paints nothing; tests that want a stroke set one.
    item.strokeWidth = 1;
    return item;
}

Item picture(const QString& name) {
    QImage image(10, 10, QImage::Format_RGB32);
    // A new QImage has undefined pixels until it is filled.
    image.fill(Qt::red);
    Item item = artfixtures::picture(image, 10, 10);
    item.name = name;
    return item;
}

const QList<SubPath>& subsOf(const Item& item) {
    // Static, because the function returns a reference and an item that is not a path has no list
    // of its own to refer to. Such an item then measures as empty.
    static const QList<SubPath> none;
    const QList<SubPath>* subs = item.kind.asPath();
    return subs ? *subs : none;
}

double areaOf(const Item& item) {
    return artfixtures::areaOf(subsOf(item));
}

Rect boundsOf(const Item& item) {
    return artfixtures::boundsOf(subsOf(item));
}

} // namespace

// ---- boolean --------------------------------------------------------------

TEST(Boolean, EachOperationCombinesFromTheBottomItemAndTakesItsPlace) {
    // Two squares of 100 overlapping by half, under a third item X on top.
    struct Case {
        BoolOp op;
        const char* name;
        double area;
        Rect bounds;
    };
    // A covers x 0 to 100 and B 50 to 150. The union is 10000 + 10000 - 5000 = 15000, and exclude
    // removes the shared 5000 once more, leaving 10000 within the same bounds.
    const Case cases[] = {
        {BoolOp::union_, "Union", 15000, {0, 0, 150, 100}},
        {BoolOp::subtract, "Subtract", 5000, {0, 0, 50, 100}},
        {BoolOp::intersect, "Intersect", 5000, {50, 0, 50, 100}},
        {BoolOp::exclude, "Exclude", 10000, {0, 0, 150, 100}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A is red and B has the default blue, so the fill of the result shows which item gave the
        // style.
        TreeDoc t({square("A", 0, 0, 100, {1, 0, 0, 1}), square("B", 50, 0, 100), leaf("X")});
        // Selection order does not matter: A is at the bottom.
        t.select({"B", "A"});
        // Has to exist before the command runs, to count the beeps it causes.
        RecordingFeedback feedback;
        t.doc.boolean(c.op);
        // The result stays below X, in the place of the bottom item.
        EXPECT_EQ(t.tree(), std::string(c.name) + " X");
        EXPECT_EQ(t.selected(), c.name);
        EXPECT_EQ(t.undoName(), c.name);
        EXPECT_EQ(t.steps(), 1);
        EXPECT_EQ(feedback.beeps, 0);
        const Item result = t.doc.drawing.items[0];
        EXPECT_NEAR(areaOf(result), c.area, c.area * 0.002);
        EXPECT_TRUE(artfixtures::near(boundsOf(result), c.bounds, 0.1));
        EXPECT_EQ(result.fill, (RGBA{1, 0, 0, 1}));
        EXPECT_TRUE(result.evenOdd);
        // The positions are worked into the path itself, so nothing is left for the transform to
        // do.
        EXPECT_EQ(result.transform, AffineTransform::identity());

        t.undo();
        EXPECT_EQ(t.tree(), "A B X");
        // The selection returns in the order it was made, not in drawing order.
        EXPECT_EQ(t.selected(), "B A");
    }
}

TEST(Boolean, UnionOfOneItemCoversItsShapeWithItsStyleAndOpacityOne) {
    Item a = square("A", 10, 20, 50);
    a.stroke = RGBA{0, 1, 0, 1};
    // Counting the stroke would widen the bounds by 3 on each side, to (7, 17, 56, 56).
    a.strokeWidth = 6;
    a.opacity = 0.4;
    TreeDoc t({a});
    t.select({"A"});
    t.doc.boolean(BoolOp::union_);
    const Item result = t.doc.drawing.items[0];
    EXPECT_EQ(result.name, "Union");
    EXPECT_EQ(result.fill, a.fill);
    EXPECT_EQ(result.stroke, a.stroke);
    EXPECT_EQ(result.strokeWidth, 6);
    // The 0.4 is not carried over, while fill, stroke and stroke width are.
    EXPECT_EQ(result.opacity, 1);
    // The stroke adds nothing to the shape.
    EXPECT_TRUE(artfixtures::near(boundsOf(result), {10, 20, 50, 50}, 0.05));

    // An unfilled item gives the default grey.
    Item hollow = square("H", 0, 0, 10);
    hollow.fill.reset();
    TreeDoc u({hollow});
    u.select({"H"});
    u.doc.boolean(BoolOp::union_);
    EXPECT_EQ(u.doc.drawing.items[0].fill, (RGBA{0.78, 0.78, 0.78, 1}));
    // The outline counts as area even though the item has no fill.
    EXPECT_NEAR(areaOf(u.doc.drawing.items[0]), 100, 0.5);
}

TEST(Boolean, OperationsOtherThanUnionNeedTwoItems) {
    // With a single item these do nothing at all: no notice, no step and no beep, unlike an
    // operation that runs and comes out empty.
    for (BoolOp op : {BoolOp::subtract, BoolOp::intersect, BoolOp::exclude}) {
        TreeDoc t({square("A", 0, 0, 10)});
        t.select({"A"});
        RecordingFeedback feedback;
        Recorder rec(t.doc);
        t.doc.boolean(op);
        EXPECT_EQ(rec.take(), "");
        EXPECT_EQ(feedback.beeps, 0);
        EXPECT_EQ(t.steps(), 0);
    }
    // Nothing is selected here, so even a union has no item to work on.
    TreeDoc empty({square("A", 0, 0, 10)});
    empty.doc.boolean(BoolOp::union_);
    EXPECT_EQ(empty.steps(), 0);
}

// Shapes that do not overlap, or lines whose only ink is their stroke, give
// no area to combine: the selection stays as it is and the beep says why.
TEST(Boolean, EmptyResultChangesNothingAndBeeps) {
    // An open line with its fill removed encloses no area. Its stroke of width 4 is visible but
    // must not be turned into a shape.
    auto line = [](const QString& name, const char* d) {
        Item item = artfixtures::pathItem(d);
        item.name = name;
        item.fill.reset();
        item.stroke = RGBA{0, 0, 0, 1};
        item.strokeWidth = 4;
        return item;
    };
    struct Case {
        const char* what;
        QList<Item> items;
        BoolOp op;
    };
    const Case cases[] = {
        {"intersection of shapes apart",
         {square("A", 0, 0, 10), square("B", 50, 0, 10), leaf("X")},
         BoolOp::intersect},
        {"union of stroked lines",
         {line("A", "M0 0 L100 0"), line("B", "M0 20 L100 40"), leaf("X")},
         BoolOp::union_},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TreeDoc t(c.items);
        t.select({"A", "B"});
        // A copy of the whole drawing, so the check below also covers the unselected X and the
        // order of items.
        const Drawing before = t.doc.drawing;
        RecordingFeedback feedback;
        t.doc.boolean(c.op);
        EXPECT_EQ(feedback.beeps, 1);
        EXPECT_EQ(t.steps(), 0);
        EXPECT_TRUE(t.doc.drawing == before);
        EXPECT_EQ(t.selected(), "A B");
    }
}

TEST(Boolean, PicturesAloneAreLeftAlone) {
    // Pictures offer no shape to combine, and boolean passes over them without a beep, whereas
    // flatten beeps for the same selection.
    TreeDoc t({picture("P"), picture("Q")});
    t.select({"P", "Q"});
    RecordingFeedback feedback;
    t.doc.boolean(BoolOp::union_);
    EXPECT_EQ(t.tree(), "P Q");
    EXPECT_EQ(t.steps(), 0);
    EXPECT_EQ(feedback.beeps, 0);
}

TEST(Boolean, BottomGroupGivesTheStyleOfItsFirstVisibleLeaf) {
    // The green child comes first in the group. A magenta result shows that the search for a style
    // skips hidden leaves.
    Item hiddenChild = square("h", 0, 0, 10, {0, 1, 0, 1});
    hiddenChild.hidden = true;
    TreeDoc t(
        {group("G", {hiddenChild, square("v", 0, 0, 40, {1, 0, 1, 1})}), square("B", 20, 0, 40)});
    t.select({"G", "B"});
    // G is at the bottom, so B is cut from it: x 0 to 40 loses 20 to 40.
    t.doc.boolean(BoolOp::subtract);
    ASSERT_EQ(t.tree(), "Subtract");
    EXPECT_EQ(t.doc.drawing.items[0].fill, (RGBA{1, 0, 1, 1}));
    // The hidden child takes no part: 40 × 40 less the overlap of 20 × 40.
    EXPECT_NEAR(areaOf(t.doc.drawing.items[0]), 800, 2);
}

// ---- flatten --------------------------------------------------------------

TEST(Flatten, NearWhiteUnstrokedShapesCutHolesAndShapesAboveRefillThem) {
    // All parts are 0.99 and there is no stroke, so this 40 × 40 square cuts instead of adding.
    Item knock = square("K", 30, 30, 40, {0.99, 0.99, 0.99, 1});
    Item base = square("A", 0, 0, 100, {0, 0, 0, 1});
    base.opacity = 0.7;
    base.stroke = RGBA{1, 0, 0, 1};
    base.strokeWidth = 2;
    TreeDoc t({base, knock, leaf("X")});
    // K is named first but lies above A. The order in the drawing decides what cuts what.
    t.select({"K", "A"});
    t.doc.flatten();
    ASSERT_EQ(t.tree(), "Flattened X");
    EXPECT_EQ(t.selected(), "Flattened");
    EXPECT_EQ(t.undoName(), "Flatten");
    const Item result = t.doc.drawing.items[0];
    // The outer square and the hole, as two closed outlines in one path.
    EXPECT_EQ(subsOf(result).size(), 2);
    EXPECT_NEAR(areaOf(result), 10000 - 1600, 5);
    EXPECT_EQ(result.fill, base.fill);
    EXPECT_EQ(result.stroke, base.stroke);
    EXPECT_EQ(result.strokeWidth, 2);
    // Flatten keeps the opacity of the item that gives the style, where boolean resets it to 1.
    EXPECT_EQ(result.opacity, 0.7);
    EXPECT_TRUE(result.evenOdd);

    // A shape above the knockout fills part of the hole again.
    TreeDoc u({base, knock, square("C", 30, 30, 20, {0, 0, 0, 1})});
    u.select({"A", "K", "C"});
    u.doc.flatten();
    EXPECT_NEAR(areaOf(u.doc.drawing.items[0]), 10000 - 1600 + 400, 5);
}

TEST(Flatten, OnlyUnstrokedFillsAboveTheThresholdAreKnockouts) {
    struct Case {
        const char* what;
        RGBA fill;
        bool stroked;
        double area;
    };
    // The colour parts and the alpha must lie above 0.98, since exactly 0.98 in one of them is not
    // enough. An item that fails the test is added like any other shape, and as it lies inside A
    // the area stays 10000.
    const Case cases[] = {
        {"white", {1, 1, 1, 1}, false, 10000 - 1600},
        {"0.99", {0.99, 0.99, 0.99, 1}, false, 10000 - 1600},
        {"stroked", {0.99, 0.99, 0.99, 1}, true, 10000},
        {"alpha 0.98", {0.99, 0.99, 0.99, 0.98}, false, 10000},
        {"red 0.98", {0.98, 1, 1, 1}, false, 10000},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Item top = square("K", 30, 30, 40, c.fill);
        if (c.stroked) top.stroke = RGBA{0, 0, 0, 1};
        TreeDoc t({square("A", 0, 0, 100, {0, 0, 0, 1}), top});
        t.select({"A", "K"});
        t.doc.flatten();
        ASSERT_EQ(t.doc.drawing.items.size(), 1);
        EXPECT_NEAR(areaOf(t.doc.drawing.items[0]), c.area, 5);
    }
}

TEST(Flatten, KnockoutAtTheBottomCutsNothingAndGivesNoStyle) {
    // When K is reached there is nothing below it to cut. Were it added instead, the union would
    // be 10000 + 10000 - 2500 = 17500, and its white fill would be the style.
    TreeDoc t({square("K", 0, 0, 100, {1, 1, 1, 1}), square("A", 50, 50, 100, {0, 0, 0, 1})});
    t.select({"K", "A"});
    t.doc.flatten();
    ASSERT_EQ(t.doc.drawing.items.size(), 1);
    EXPECT_NEAR(areaOf(t.doc.drawing.items[0]), 10000, 5);
    EXPECT_EQ(t.doc.drawing.items[0].fill, (RGBA{0, 0, 0, 1}));
}

TEST(Flatten, OneItemKeepsItsNameAndGroupsLeaveHiddenChildrenOut) {
    // Placed far to the right, where counting it would add 100 to the area.
    Item hiddenChild = square("h", 200, 0, 10);
    hiddenChild.hidden = true;
    Item unfilled = square("u", 0, 0, 10);
    unfilled.fill.reset();
    // The unfilled leaf covers 0 to 10 and b covers 5 to 15, together 15 × 10 = 150: a leaf adds
    // its shape even without a fill.
    TreeDoc t({group("G", {unfilled, square("b", 5, 0, 10), hiddenChild})});
    t.select({"G"});
    t.doc.flatten();
    // A single selected item passes its name on; two or more give Flattened.
    ASSERT_EQ(t.tree(), "G");
    const Item result = t.doc.drawing.items[0];
    // The group itself is replaced by a single path.
    EXPECT_TRUE(result.kind.isPath());
    EXPECT_NEAR(areaOf(result), 150, 0.5);
    // The first leaf has no fill: black.
    EXPECT_EQ(result.fill, (RGBA{0, 0, 0, 1}));
}

TEST(Flatten, NothingToFlattenBeeps) {
    struct Case {
        const char* what;
        QList<Item> items;
    };
    // Each selection ends with no area, for a different reason: nothing to cut from, no shapes at
    // all, or squares of side 0.
    const Case cases[] = {
        {"only knockouts",
         {square("A", 0, 0, 10, {1, 1, 1, 1}), square("B", 5, 5, 10, {1, 1, 1, 1})}},
        {"only pictures", {picture("A"), picture("B")}},
        {"a shape without area", {square("A", 0, 0, 0), square("B", 0, 0, 0)}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TreeDoc t(c.items);
        t.select({"A", "B"});
        RecordingFeedback feedback;
        Recorder rec(t.doc);
        t.doc.flatten();
        // Unlike a boolean on too few items, a flatten that cannot produce anything beeps, and it
        // leaves tree and history untouched.
        EXPECT_EQ(feedback.beeps, 1);
        EXPECT_EQ(rec.take(), "");
        EXPECT_EQ(t.steps(), 0);
        EXPECT_EQ(t.tree(), "A B");
    }
    // An empty selection beeps as well.
    TreeDoc empty({square("A", 0, 0, 10)});
    RecordingFeedback feedback;
    empty.doc.flatten();
    EXPECT_EQ(feedback.beeps, 1);
}

TEST(Flatten, ManyLeavesGiveTheRegionOfAddingAndCuttingOneAtATime) {
    // The fixed seed repeats the same numbers on every run. The order in which the arguments below
    // draw them does not matter, because the reference is built from the finished items.
    std::mt19937 rng(5);
    std::uniform_real_distribution<double> pos(0, 300), side(10, 60), unit(0, 1);
    QList<Item> items;
    for (int i = 0; i < 120; ++i) {
        // About three in ten items are white knockouts, scattered through the stack so that adding
        // and cutting alternate.
        const bool knockout = unit(rng) < 0.3;
        Item item = square(QString::number(i), pos(rng), pos(rng), side(rng),
                           knockout ? RGBA{1, 1, 1, 1} : RGBA{0, 0, 0, 1});
        // Swaps the shape for an ellipse with sizes of its own; position and fill stay.
        if (unit(rng) < 0.3) item.kind = Kind::ellipse(side(rng), side(rng));
        items.append(item);
    }
    PolygonList reference;
    for (const Item& item : items) {
        // Red alone tells the two fills apart, as the items are either pure white or black.
        const bool knockout = item.fill->r == 1;
        // Applies one item at a time from the bottom up, starting from an empty region. This is
        // the plain meaning of flatten, against which its result for all 120 items is measured.
        reference = PathOps::boolean(knockout ? BoolOp::subtract : BoolOp::union_,
                                     PathOps::FillRule::nonZero, reference, PathOps::area(item));
    }
    TreeDoc t(items);
    // Selects by id, in drawing order, through a lambda called on the spot.
    t.doc.setSelection([&] {
        QList<Uuid> ids;
        for (const Item& item : items)
            ids.append(item.id);
        return ids;
    }());
    t.doc.flatten();
    ASSERT_EQ(t.doc.drawing.items.size(), 1);
    const double expected = artfixtures::regionArea(reference);
    // The tolerance is 0.2 percent of the expected area.
    EXPECT_NEAR(areaOf(t.doc.drawing.items[0]), expected, expected * 0.002);
    // Equal areas could still hide a lost hole or an extra sliver, so the number of outlines has
    // to match too.
    EXPECT_EQ(qsizetype(subsOf(t.doc.drawing.items[0]).size()), qsizetype(reference.size()));
}
