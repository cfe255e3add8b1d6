// Outline stroke, offset path and die line commands.
#include "TreeFixtures.h"

#include "model/Stroke.h"
#include "pathops/ArtFixtures.h"
#include "pathops/Geometry.h"
#include "platform/Feedback.h"

#include <cmath>
#include <functional>
#include <numbers>

using namespace kestrova;
using namespace kestrova::testing;

namespace {

Item box(const QString& name, double x, double y, double w, double h) {
    Item item = leaf(name, AffineTransform::translation(x, y));
    item.kind = Kind::rect(w, h);
    item.fill = RGBA{0.2, 0.4, 0.6, 1};
    item.strokeWidth = 1;
    return item;
}

const QList<SubPath>& subsOf(const Item& item) {
    static const QList<SubPath> none;
    const QList<SubPath>* subs = item.kind.asPath();
    return subs ? *subs : none;
}

qsizetype indexOf(const QList<Item>& list, const Uuid& id) {
    for (qsizetype i = 0; i < list.size(); ++i)
        if (list[i].id == id) return i;
    return -1;
}

// A selection with nothing to work on: the command beeps once, changes
// nothing and leaves no undo step.
struct NothingCase {
    const char* what;
    QList<Item> items;
    QStringList selection;
};

void expectBeepAndNoChange(const QList<NothingCase>& cases,
                           const std::function<void(Document&)>& command) {
    for (const NothingCase& c : cases) {
        SCOPED_TRACE(c.what);
        TreeDoc t(c.items);
        t.select(c.selection);
        const Drawing before = t.doc.drawing;
        RecordingFeedback feedback;
        command(t.doc);
        EXPECT_EQ(feedback.beeps, 1);
        EXPECT_EQ(t.steps(), 0);
        EXPECT_TRUE(t.doc.drawing == before);
    }
}

} // namespace

// ---- outline stroke -------------------------------------------------------

TEST(OutlineStroke, StrokeBecomesAFilledRingAndTheFillGoes) {
    Item a = box("A", 10, 10, 100, 50);
    a.stroke = RGBA{1, 0, 0, 1};
    a.strokeWidth = 4;
    a.opacity = 0.5;
    TreeDoc t({a, leaf("X")});
    t.select({"A"});
    t.doc.outlineStroke();
    EXPECT_EQ(t.undoName(), "Outline Stroke");
    EXPECT_EQ(t.selected(), "A");
    const Item out = t.item("A");
    EXPECT_EQ(out.id, a.id);
    EXPECT_TRUE(out.kind.isPath());
    EXPECT_EQ(out.fill, a.stroke);
    EXPECT_FALSE(out.stroke);
    EXPECT_TRUE(out.evenOdd);
    EXPECT_EQ(out.transform, AffineTransform::identity());
    EXPECT_EQ(out.opacity, 0.5);
    EXPECT_EQ(out.strokeWidth, 4);
    // A ring 2 points either side of the outline.
    EXPECT_EQ(subsOf(out).size(), 2);
    EXPECT_NEAR(artfixtures::areaOf(subsOf(out)), 104 * 54 - 96 * 46, 1);
    EXPECT_TRUE(artfixtures::near(artfixtures::boundsOf(subsOf(out)), {8, 8, 104, 54}, 0.05));

    t.undo();
    EXPECT_EQ(t.item("A"), a);
}

// The outline is made from the path with its corners rounded, so it keeps
// no corner radius of its own: rounding it again would cover more than the
// stroke did at the inner corners and round the butt ends of open paths.
TEST(OutlineStroke, RoundedPathIsRoundedOnce) {
    struct Case {
        const char* what;
        const char* d;
        double radius;
        double width;
    };
    const Case cases[] = {
        {"closed square", "M0 0 H100 V100 H0 Z", 7, 16},
        {"open zigzag", "M0 0 L30 40 L60 0 L90 40", 10, 6},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Item item = artfixtures::pathItem(c.d);
        item.name = "P";
        item.cornerRadius = c.radius;
        item.stroke = RGBA{0, 0, 0, 1};
        item.strokeWidth = c.width;
        // What the stroke covers: the band around the rounded path.
        const PolygonList rounded =
            PathOps::flattenedPolygons(Geometry::shared().worldSubPaths(item, true));
        const PolygonList band = PathOps::unite(
            PathOps::offset(rounded, PathOps::Join::miter,
                            subsOf(item).front().closed ? PathOps::End::joined : PathOps::End::butt,
                            c.width / 2, strokeMiterLimit),
            PathOps::FillRule::nonZero);
        TreeDoc t({item});
        t.select({"P"});
        t.doc.outlineStroke();
        const Item out = t.item("P");
        EXPECT_FALSE(out.cornerRadius);
        // The area the outlined item fills as it is drawn.
        EXPECT_NEAR(artfixtures::regionArea(PathOps::area(out)), artfixtures::regionArea(band), 2);
    }
    // The square's band worked out: outside, the square grown by 8 with
    // corners of radius 7 + 8; inside, the square shrunk by 8, sharp.
    const double square = 116 * 116 - (4 - std::numbers::pi) * 15 * 15 - 84 * 84;
    Item item = artfixtures::pathItem(cases[0].d);
    item.cornerRadius = 7;
    item.strokeWidth = 16;
    EXPECT_NEAR(artfixtures::regionArea(PathOps::flattenedPolygons(PathOps::outlineStroke(item))),
                square, 2);
}

TEST(OutlineStroke, OnlyStrokedLeavesOfAGroupChange) {
    Item stroked = box("s", 0, 0, 10, 10);
    stroked.stroke = RGBA{0, 0, 0, 1};
    stroked.strokeWidth = 2;
    const Item plain = box("p", 20, 0, 10, 10);
    TreeDoc t({group("G", {stroked, plain})});
    t.select({"G"});
    t.doc.outlineStroke();
    EXPECT_EQ(t.tree(), "G[s p]");
    EXPECT_TRUE(t.item("s").kind.isPath());
    EXPECT_EQ(t.item("p"), plain);
    EXPECT_EQ(t.item("G").name, "G");
    EXPECT_EQ(t.selected(), "G");
}

TEST(OutlineStroke, NothingStrokedBeeps) {
    Item hairline = box("H", 0, 0, 10, 10);
    hairline.stroke = RGBA{0, 0, 0, 1};
    hairline.strokeWidth = 0; // draws no stroke: kept as it is
    expectBeepAndNoChange(
        {
            {"nothing selected", {box("A", 0, 0, 10, 10)}, {}},
            {"no stroke", {box("A", 0, 0, 10, 10)}, {"A"}},
            {"stroke without width", {hairline}, {"H"}},
        },
        [](Document& doc) { doc.outlineStroke(); });
}

// ---- offset path ----------------------------------------------------------

TEST(OffsetPath, GrowsTheAreaBelowTheSelectionAndSelectsIt) {
    const double d = 5;
    for (bool round : {true, false}) {
        SCOPED_TRACE(round ? "round" : "sharp");
        Item a = box("A", 0, 0, 100, 50);
        a.stroke = RGBA{0, 0, 0, 1};
        a.strokeWidth = 10; // strokes add nothing
        TreeDoc t({leaf("X"), a, box("B", 10, 10, 20, 20)});
        t.select({"B", "A"});
        t.doc.offsetSelection(d, round);
        ASSERT_EQ(t.tree(), "X Offset A B");
        EXPECT_EQ(t.selected(), "Offset");
        EXPECT_EQ(t.undoName(), "Offset Path");
        const Item o = t.item("Offset");
        EXPECT_FALSE(o.fill);
        EXPECT_EQ(o.stroke, (RGBA{0.05, 0.6, 1, 1}));
        EXPECT_EQ(o.strokeWidth, 1);
        EXPECT_TRUE(o.evenOdd);
        ASSERT_EQ(subsOf(o).size(), 1);
        EXPECT_TRUE(subsOf(o)[0].closed);
        EXPECT_TRUE(artfixtures::near(artfixtures::boundsOf(subsOf(o)), {-5, -5, 110, 60}, 0.1));
        // Round corners take a quarter circle off each corner square.
        const double square = 110 * 60;
        const double expected = round ? square - (4 - std::numbers::pi) * d * d : square;
        EXPECT_NEAR(artfixtures::areaOf(subsOf(o)), expected, 2);

        t.undo();
        EXPECT_EQ(t.tree(), "X A B");
        EXPECT_EQ(t.selected(), "B A");
    }
}

TEST(OffsetPath, ShrinkingAwayOrNothingSelectedDoesNothingQuietly) {
    TreeDoc t({box("A", 0, 0, 100, 50)});
    RecordingFeedback feedback;
    t.doc.offsetSelection(5, true);
    t.select({"A"});
    t.doc.offsetSelection(-26, false);
    t.doc.offsetSelection(std::nan(""), true);
    EXPECT_EQ(t.steps(), 0);
    EXPECT_EQ(feedback.beeps, 0);
    EXPECT_EQ(t.tree(), "A");

    t.doc.offsetSelection(-10, false);
    EXPECT_TRUE(
        artfixtures::near(artfixtures::boundsOf(subsOf(t.item("Offset"))), {10, 10, 80, 30}, 0.1));
}

TEST(OffsetPath, GoesIntoTheGroupOfTheBottomItem) {
    TreeDoc t({group("G", {leaf("a"), box("b", 0, 0, 10, 10), leaf("c")}), leaf("X")});
    t.select({"X", "b"});
    t.doc.offsetSelection(2, true);
    EXPECT_EQ(t.tree(), "G[a Offset b c] X");
}

// ---- die line -------------------------------------------------------------

// The art of a sticker far to the right; the die line the command makes
// lies behind it, is the only selected item, and one undo takes it away.
TEST(DieLineCommand, SitsBehindTheArtAndUndoRemovesIt) {
    TreeDoc t({box("other", 0, 0, 10, 10)});
    Item art = artfixtures::pathItem("M0 0 H100 V50 H0 Z", AffineTransform::translation(3000, 0));
    t.doc.insert({art}, "Test", true);
    t.endEvent();
    t.doc.setSelection({art.id});
    t.doc.dieLineSelection(9, 2, false);
    t.endEvent();

    ASSERT_EQ(t.doc.selection().size(), 1);
    const std::optional<Item> line = t.doc.drawing.find(t.doc.selection()[0]);
    ASSERT_TRUE(line);
    EXPECT_EQ(line->name, "Die line");
    EXPECT_LT(indexOf(t.doc.drawing.items, line->id), indexOf(t.doc.drawing.items, art.id));
    EXPECT_EQ(t.undoName(), "Die Line");
    EXPECT_EQ(line->fill, (RGBA{1, 1, 1, 1}));
    EXPECT_EQ(line->stroke, (RGBA{0.93, 0, 0.55, 1}));
    EXPECT_EQ(line->strokeWidth, 0.5);
    EXPECT_TRUE(line->evenOdd);
    EXPECT_EQ(line->transform, AffineTransform::identity());
    EXPECT_TRUE(artfixtures::near(artfixtures::boundsOf(subsOf(*line)), {2991, -9, 118, 68}, 0.1));

    t.undo();
    EXPECT_FALSE(t.doc.drawing.find(line->id));
    EXPECT_TRUE(t.doc.drawing.find(art.id));
    EXPECT_EQ(t.doc.selection(), QList<Uuid>{art.id});
}

TEST(DieLineCommand, GoesIntoTheGroupOfTheBottomItem) {
    TreeDoc t({group("G", {leaf("a"), box("b", 0, 0, 10, 10)}), box("X", 50, 0, 10, 10)});
    t.select({"X", "b"});
    t.doc.dieLineSelection(3, 0, true);
    EXPECT_EQ(t.tree(), "G[a Die line b] X");
    EXPECT_EQ(t.selected(), "Die line");
}

TEST(DieLineCommand, NoInkBeeps) {
    Item hidden = box("H", 0, 0, 10, 10);
    hidden.hidden = true;
    Item hiddenChild = box("h", 0, 0, 10, 10);
    hiddenChild.hidden = true;
    expectBeepAndNoChange(
        {
            {"nothing selected", {box("A", 0, 0, 10, 10)}, {}},
            {"a hidden item", {hidden}, {"H"}},
            {"a group of hidden children", {group("G", {hiddenChild})}, {"G"}},
        },
        [](Document& doc) { doc.dieLineSelection(9, 2, false); });
    // A shape with neither fill nor stroke counts with its filled shape.
    Item bare = box("B", 0, 0, 10, 10);
    bare.fill.reset();
    TreeDoc t({bare});
    t.select({"B"});
    t.doc.dieLineSelection(1, 0, false);
    EXPECT_EQ(t.tree(), "Die line B");
}
