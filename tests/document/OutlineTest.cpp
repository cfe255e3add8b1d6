// Create Outlines, with Roboto loaded by file into a font store of the
// test's own (the bold face is in the catalogue but arrives only when a test
// puts it on disk).
#include "TreeFixtures.h"

#include "model/PathGeometry.h"
#include "pathops/ArtFixtures.h"
#include "pathops/Geometry.h"
#include "pathops/PathOps.h"
#include "platform/Feedback.h"
#include "text/FontStoreSupport.h"

using namespace kestrova;
using namespace kestrova::testing;

namespace {

// The tests that wait for the font copy this file into the store, so they need it installed at
// this path.
const QString robotoBold =
    QStringLiteral("/usr/share/fonts/truetype/roboto/unhinted/RobotoTTF/Roboto-Bold.ttf");

// Gives each test a private font store in a temporary directory, with Roboto 400 and 700 in the
// catalogue but just the 400 file on disk. The store is installed as the shared one, because the
// document commands take no store as an argument.
class OutlineTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(dir.isValid());
        FontStore::Config config = test::emptyConfig(dir);
        config.shippedCatalog = dir.filePath("fonts.json");
        ASSERT_TRUE(
            test::writeAll(config.shippedCatalog,
                           test::compactCatalog({{"Roboto", "Sans Serif", {"400", "700"}}})));
        // Ownership moves to the shared slot below, so the plain pointer is taken first for later
        // use by the tests.
        auto owned = std::make_unique<FontStore>(config);
        store = owned.get();
        // The file has to be in place before text is laid out, or the regular face would count as
        // missing too.
        ASSERT_TRUE(test::writeAll(store->fontFilePath("Roboto", "400"),
                                   test::readAll(test::robotoRegular)));
        FontStore::setShared(std::move(owned));
        // Dropped after the store is swapped, so that no geometry worked out with an earlier store
        // is reused.
        Geometry::resetShared();
    }
    // Runs while dir still exists, since members are destroyed after TearDown. The store pointer
    // must not be used from here on.
    void TearDown() override {
        Geometry::resetShared();
        FontStore::setShared(nullptr);
    }

    // Roboto 400 at 72 pt, like new text.
    static Item text(const QString& name, const QString& string, AffineTransform t = {}) {
        Item item = leaf(name, t);
        item.kind = Kind::text(test::robotoText(string, 72));
        item.fill = RGBA{0.9, 0.3, 0.35, 1};
        item.strokeWidth = 1;
        return item;
    }

    // The inked area: the union of the leaves' areas, holes subtracted.
    static double ink(const QList<Item>& items) {
        return artfixtures::regionArea(PathOps::area(items));
    }

    QTemporaryDir dir;
    // Not owned; meant for use between SetUp and TearDown.
    FontStore* store = nullptr;
};

// Gives 0 for an item that is not a path, such as a group or a text, so a failed conversion shows
// up as a wrong count.
qsizetype subPathCount(const Item& item) {
    const QList<SubPath>* subs = item.kind.asPath();
    return subs ? subs->size() : 0;
}

} // namespace

// "Hoi" becomes a group of H, o and i with the o's hole and the i's dot,
// coloured and inked like the text; flattened, one shape of the same ink.
TEST_F(OutlineTest, TextBecomesALetterPerShapeKeepingColourAndInk) {
    Item hoi = text("Hoi", "Hoi", AffineTransform::translation(600, 600));
    hoi.opacity = 0.8;
    TreeDoc t;
    // No select call follows: the inserted text is already the selection that outline works on.
    t.doc.insert({hoi}, "Test", true);
    t.endEvent();
    const double reference = ink({hoi});
    // The tolerances below are fractions of this area. If the text drew nothing they would be
    // zero, and the comparisons would say little.
    ASSERT_GT(reference, 1000);

    t.doc.outline();
    t.endEvent();
    EXPECT_EQ(t.undoName(), "Create Outlines");
    EXPECT_EQ(t.doc.selection(), QList<Uuid>{hoi.id});
    const Item outlined = *t.doc.drawing.find(hoi.id);
    ASSERT_TRUE(outlined.kind.isGroup());
    EXPECT_EQ(outlined.name, "Hoi");
    EXPECT_EQ(t.tree(), "Hoi[H o i]");
    EXPECT_FALSE(outlined.fill);
    // The opacity moves to the letters. If the group kept 0.8 as well, the letters would be drawn
    // at 0.64.
    EXPECT_EQ(outlined.opacity, 1);
    // The translation by 600, 600 is now part of the nodes, in the group as in its letters.
    EXPECT_EQ(outlined.transform, AffineTransform::identity());
    const QList<Item> letters = *outlined.kind.asGroup();
    EXPECT_EQ(subPathCount(letters[0]), 1);
    EXPECT_EQ(subPathCount(letters[1]), 2);
    EXPECT_EQ(subPathCount(letters[2]), 2);
    for (const Item& letter : letters) {
        EXPECT_EQ(letter.fill, hoi.fill);
        EXPECT_EQ(letter.opacity, 0.8);
        EXPECT_EQ(letter.transform, AffineTransform::identity());
        // The text's id passes to the group, which keeps the selection valid, so the letters need
        // ids of their own.
        EXPECT_NE(letter.id, hoi.id);
    }
    EXPECT_NEAR(ink({outlined}), reference, reference * 0.005);
    // The letters lie where the text drew them.
    EXPECT_TRUE(artfixtures::near(
        Geometry::shared().worldBounds(outlined),
        artfixtures::boundsOf(Geometry::shared().worldSubPaths(hoi, true)), 0.01));

    t.doc.flatten();
    t.endEvent();
    ASSERT_EQ(t.doc.selection().size(), 1);
    const Item flat = *t.doc.drawing.find(t.doc.selection()[0]);
    ASSERT_TRUE(flat.kind.isPath());
    EXPECT_GE(subPathCount(flat), 4);
    EXPECT_NEAR(ink({flat}), reference, reference * 0.01);
    EXPECT_EQ(flat.fill, hoi.fill);

    // The first undo takes back the flatten and the second the outlines. The insert was closed as
    // its own step, so the text remains.
    t.undo();
    t.undo();
    EXPECT_EQ(t.doc.drawing.items, QList<Item>{hoi});
}

TEST_F(OutlineTest, GroupNamesAndSingleLetters) {
    struct Case {
        const char* string;
        const char* tree;
    };
    // The group is named after the first line of the text, though letters of both lines go into
    // it. A text with one visible letter becomes a path without a group around it, and its name
    // keeps the spaces.
    const Case cases[] = {
        {"ab\ncd", "ab[a b c d]"},
        {"x", "x"},
        {"  y ", "  y "},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.string);
        const Item item = text("T", c.string, AffineTransform::translation(5, 5));
        TreeDoc t({item});
        t.select({"T"});
        t.doc.outline();
        EXPECT_EQ(t.tree(), c.tree);
        const Item out = *t.doc.drawing.find(item.id);
        if (out.kind.isPath()) {
            EXPECT_EQ(out.fill, item.fill);
            EXPECT_NEAR(ink({out}), ink({item}), ink({item}) * 0.005);
        }
    }
}

// Spaces and line breaks have no outlines. The text is kept rather than replaced by an empty
// group, and no undo step is made.
TEST_F(OutlineTest, TextWithoutVisibleGlyphsStays) {
    const Item blank = text("T", " \n ");
    TreeDoc t({blank});
    t.select({"T"});
    t.doc.outline();
    EXPECT_EQ(t.steps(), 0);
    EXPECT_EQ(t.doc.drawing.items, QList<Item>{blank});
}

TEST_F(OutlineTest, ShapesBakeTheirCornersAndGroupsConvertEveryChild) {
    Item rounded = leaf("R", AffineTransform::rotation(0.3) * AffineTransform::translation(40, 20));
    rounded.kind = Kind::rect(100, 60, 10);
    Item ellipse = leaf("E", AffineTransform::scale(2, 1));
    ellipse.kind = Kind::ellipse(30, 20);
    Item roundedPath = artfixtures::pathItem("M0 0 H50 V50 H0 Z");
    roundedPath.name = "P";
    roundedPath.cornerRadius = 8;
    Item plainPath = artfixtures::pathItem("M0 0 H50 V50 H0 Z", AffineTransform::translation(3, 3));
    plainPath.name = "Q";
    // A radius of 0 rounds nothing, so Q counts as a plain path and must come back unchanged,
    // transform included.
    plainPath.cornerRadius = 0;
    // Being hidden does not exempt a text inside a selected group: it is expected to become hi[h
    // i].
    Item hiddenText = text("h", "hi");
    hiddenText.hidden = true;
    Item g = group("G", {text("t", "ok"), rounded, hiddenText});
    g.opacity = 0.5;
    TreeDoc t({g, ellipse, roundedPath, plainPath});
    t.select({"G", "E", "P", "Q"});
    const Item before = t.item("R");
    t.doc.outline();
    EXPECT_EQ(t.tree(), "G[ok[o k] R hi[h i]] E P Q");
    EXPECT_EQ(t.item("G").opacity, 0.5);
    EXPECT_EQ(t.item("Q"), plainPath);
    for (const char* name : {"R", "E", "P"}) {
        SCOPED_TRACE(name);
        const Item after = t.item(name);
        EXPECT_TRUE(after.kind.isPath());
        EXPECT_EQ(after.transform, AffineTransform::identity());
        EXPECT_FALSE(after.cornerRadius);
    }
    const Item after = t.item("R");
    EXPECT_EQ(after.id, before.id);
    EXPECT_EQ(after.fill, before.fill);
    EXPECT_TRUE(artfixtures::near(Geometry::shared().worldBounds(after),
                                  Geometry::shared().worldBounds(before), 1e-6));
    // The corners are curves: 8 nodes, half of them with handles.
    ASSERT_EQ(after.kind.asPath()->size(), 1);
    // Each of the four corners is replaced by the two ends of its arc, which makes 8 nodes.
    EXPECT_EQ(after.kind.asPath()->at(0).nodes.size(), 8);
    // Four corners of radius 10 lose (4 - pi) * 100, about 86, from 6000. The rotation does not
    // change the area.
    EXPECT_NEAR(ink({after}), 100 * 60 - (4 - 3.14159265) * 100, 1);
    // The sizes 30 and 20 are full width and height, so the half axes are 15 and 10. Scaling x by
    // 2 makes them 30 and 10, an area of about 942.
    EXPECT_NEAR(ink({t.item("E")}), 3.14159265 * 30 * 10, 1);
    EXPECT_EQ(t.item("P").kind.asPath()->at(0).nodes.size(), 8);
}

TEST_F(OutlineTest, WaitsForTheFontWithABeep) {
    Item bold = text("B", "Hi");
    TextSpec boldText = *bold.kind.asText();
    // Weight 700 is in the catalogue but has no file yet, so the text is known to need a font that
    // is still missing.
    boldText.variant = "700";
    bold.kind = Kind::text(boldText);
    TreeDoc t({bold});
    t.select({"B"});
    RecordingFeedback feedback;
    Recorder rec(t.doc);
    t.doc.outline();
    EXPECT_EQ(feedback.beeps, 1);
    EXPECT_EQ(rec.take(), "");
    EXPECT_EQ(t.doc.drawing.items, QList<Item>{bold});

    // A hidden text inside a selected group is not waited for.
    Item hidden = bold;
    hidden.id = Uuid::create();
    hidden.hidden = true;
    TreeDoc u({group("G", {hidden, leaf("r")})});
    u.select({"G"});
    u.doc.outline();
    // The count is still 1 from the first document, so this command ran without a beep, and it
    // left a step.
    EXPECT_EQ(feedback.beeps, 1);
    EXPECT_EQ(u.steps(), 1);

    // Once the font has arrived (its arrival empties the layout caches),
    // the same command converts the text.
    ASSERT_TRUE(test::writeAll(store->fontFilePath("Roboto", "700"), test::readAll(robotoBold)));
    // The test copied the file itself, so it also posts the news that the fonts changed.
    NotificationCenter::shared().post(Notifications::fontsChanged, nullptr);
    t.doc.outline();
    EXPECT_EQ(feedback.beeps, 1);
    EXPECT_EQ(t.tree(), "Hi[H i]");
}

// Every command that would keep the outlines of a text refuses while that
// text is drawn with a stand-in face: the beep, a reason naming the font,
// no change. Once the font is there each one runs.
TEST_F(OutlineTest, CommandsThatKeepLetterOutlinesWaitForTheFontAndSayWhy) {
    Item bold = text("B", "Hi", AffineTransform::translation(10, 10));
    TextSpec boldText = *bold.kind.asText();
    boldText.variant = "700";
    bold.kind = Kind::text(boldText);
    // Without a stroke, Outline Stroke would have nothing to work on and would beep for that
    // reason instead of the font.
    bold.stroke = RGBA{0, 0, 1, 1};
    bold.strokeWidth = 2;
    Item square = artfixtures::pathItem("M0 0 H50 V50 H0 Z");
    square.name = "R";
    square.fill = RGBA{0, 0.5, 0, 1};
    const struct {
        const char* command;
        std::function<void(Document&)> run;
    } cases[] = {
        {"Create Outlines", [](Document& d) { d.outline(); }},
        {"Union", [](Document& d) { d.boolean(BoolOp::union_); }},
        {"Subtract", [](Document& d) { d.boolean(BoolOp::subtract); }},
        {"Intersect", [](Document& d) { d.boolean(BoolOp::intersect); }},
        {"Exclude", [](Document& d) { d.boolean(BoolOp::exclude); }},
        {"Flatten", [](Document& d) { d.flatten(); }},
        {"Offset Path", [](Document& d) { d.offsetSelection(4, true); }},
        {"Outline Stroke", [](Document& d) { d.outlineStroke(); }},
        {"Die Line", [](Document& d) { d.dieLineSelection(6, 3, false); }},
    };
    RecordingFeedback feedback;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.command);
        TreeDoc t({square, bold});
        t.select({"R", "B"});
        Recorder rec(t.doc);
        QStringList posted;
        // Listens to this document alone. The list is declared before the token, so it outlives
        // the observer that writes to it.
        ObserverToken status(Notifications::statusMessage, &t.doc,
                             [&](const Notification& n) { posted.append(n.value.toString()); });
        // The feedback object counts through the whole loop, so each command is measured from the
        // count just before it.
        const int beeps = feedback.beeps;
        c.run(t.doc);
        EXPECT_EQ(feedback.beeps, beeps + 1);
        // The message opens with the command's name, so the label of the case is also part of the
        // expected text.
        EXPECT_EQ(posted, QStringList{QString::fromUtf8(c.command) +
                                      " needs the font Roboto Bold, which is not loaded."});
        EXPECT_EQ(rec.take(), "");
        EXPECT_EQ(t.steps(), 0);
        EXPECT_EQ(t.doc.drawing.items, (QList<Item>{square, bold}));
    }

    ASSERT_TRUE(test::writeAll(store->fontFilePath("Roboto", "700"), test::readAll(robotoBold)));
    NotificationCenter::shared().post(Notifications::fontsChanged, nullptr);
    const int beeps = feedback.beeps;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.command);
        // A fresh document for each command, since a command that runs changes the items the next
        // one would need.
        TreeDoc t({square, bold});
        t.select({"R", "B"});
        c.run(t.doc);
        t.endEvent();
        EXPECT_EQ(t.steps(), 1);
    }
    EXPECT_EQ(feedback.beeps, beeps);
}

// Neither an empty selection nor a path without rounded corners is an error. Unlike a missing
// font, both pass without a beep.
TEST_F(OutlineTest, NothingToConvertLeavesNoStep) {
    Item plain = artfixtures::pathItem("M0 0 H50 V50 H0 Z");
    plain.name = "A";
    TreeDoc t({plain});
    RecordingFeedback feedback;
    t.doc.outline();
    t.select({"A"});
    t.doc.outline();
    EXPECT_EQ(t.steps(), 0);
    EXPECT_EQ(feedback.beeps, 0);
}

TEST_F(OutlineTest, StrokedTextBecomesThePathOfItsLettersStrokes) {
    Item stroked = text("T", "Ho", AffineTransform::translation(10, 10));
    stroked.stroke = RGBA{0, 0, 1, 1};
    stroked.strokeWidth = 2;
    TreeDoc t({stroked});
    t.select({"T"});
    t.doc.outlineStroke();
    const Item out = *t.doc.drawing.find(stroked.id);
    EXPECT_EQ(out.name, "T");
    ASSERT_TRUE(out.kind.isPath());
    EXPECT_EQ(out.fill, stroked.stroke);
    // A band 2 points wide along every contour of H and o: ring pairs.
    EXPECT_EQ(out.kind.asPath()->size(), 6);
}
