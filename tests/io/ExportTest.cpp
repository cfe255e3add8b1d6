// Which items an export writes: the die-name test, the walks that collect
// dies and art, drawable leaves and bounds.

#include "io/Export.h"

#include "ExportFixtures.h"

#include "model/PathGeometry.h"

#include <gtest/gtest.h>

namespace kestrova {
namespace {

using namespace exportfixtures;

QStringList names(const QList<Item>& items) {
    QStringList out;
    for (const Item& item : items)
        out.append(item.name);
    return out;
}

class ExportTest : public ::testing::Test {
protected:
    void SetUp() override { Geometry::resetShared(); }
    void TearDown() override { Geometry::resetShared(); }
};

TEST_F(ExportTest, DieNamesAreTrimmedAndCaseless) {
    struct Case {
        const char16_t* name;
        bool die;
    };
    const Case cases[] = {
        {u"die", true},
        {u"Die Line", true},
        {u"  Die Line ", true},
        {u"\tDIELINE\t", true},
        {u"die-line", true},
        {u"Cut line", true},
        {u"cutline", true},
        {u"CUT-LINE", true},
        {u"\u00A0cut line\u2003", true}, // other horizontal spaces count as blanks
        {u"Die line 2", false},
        {u"die_line", false},
        {u"Cut", false},
        {u"Die  Line", false},  // inner white space is compared unchanged
        {u"die line\n", false}, // line breaks are not blanks
        {u"", false},
    };
    for (const Case& c : cases) {
        Item item = rect(0, 0, 10, 10);
        item.name = QString::fromUtf16(c.name);
        EXPECT_EQ(Export::isDie(item), c.die) << item.name.toStdString();
    }
    EXPECT_EQ(Export::dieNames().size(), 7);
}

TEST_F(ExportTest, WalksSkipHiddenSubtreesAndTakeDiesWhole) {
    Item hiddenDie = named(rect(0, 0, 5, 5), "die");
    hiddenDie.hidden = true;
    Item hiddenGroup = group({named(rect(0, 0, 5, 5), "cut line"), named(rect(0, 0, 5, 5), "a")});
    hiddenGroup.hidden = true;
    const Item nestedDie = named(rect(0, 0, 5, 5), "Die line");
    const Item dieGroup =
        group({named(rect(0, 0, 5, 5), "inner die"), named(rect(0, 0, 5, 5), "die")}, "Cut line");
    const Item picture = named(solidPicture(Qt::red, 10, 10), "pic");
    const QList<Item> top{
        hiddenDie,
        hiddenGroup,
        group({named(rect(0, 0, 5, 5), "b"), nestedDie, group({named(rect(0, 0, 5, 5), "c")})},
              "art group"),
        dieGroup,
        picture,
    };

    QList<Item> dies, art;
    for (const Item& item : top) {
        Export::findDies(item, dies);
        Export::findArt(item, art);
    }
    EXPECT_EQ(names(dies), QStringList({"Die line", "Cut line"}));
    EXPECT_EQ(dies[1], dieGroup); // a die group is appended unchanged
    EXPECT_EQ(names(art), QStringList({"b", "c", "pic"}));
}

TEST_F(ExportTest, LeavesOpenGroupsSkipHiddenChildrenAndDropPictures) {
    Item hiddenChild = named(rect(0, 0, 5, 5), "hidden");
    hiddenChild.hidden = true;
    Item hiddenTop = named(rect(0, 0, 5, 5), "hidden top");
    hiddenTop.hidden = true;
    const QList<Item> items{
        named(rect(0, 0, 5, 5), "a"),
        group({hiddenChild, named(rect(0, 0, 5, 5), "b"), solidPicture(Qt::red, 4, 4),
               group({named(rect(0, 0, 5, 5), "c")})}),
        hiddenTop, // callers pass visible items; the flag of a given item is not looked at
    };
    EXPECT_EQ(names(Export::leaves(items)), QStringList({"a", "b", "c", "hidden top"}));
}

TEST_F(ExportTest, BoundsUniteWorldBoundsAndIgnoreNonFiniteItems) {
    EXPECT_TRUE(Export::bounds({}).isNull());
    Item broken = rect(0, 0, 10, 10);
    broken.transform = AffineTransform::translation(std::nan(""), 0);
    const QList<Item> items{rect(10, 20, 30, 40), rect(-5, 0, 5, 5), broken,
                            solidPicture(Qt::red, 10, 10, AffineTransform::translation(100, 100))};
    EXPECT_EQ(Export::bounds(items), Rect(-5, 0, 115, 110));
    EXPECT_TRUE(Export::bounds({broken}).isNull());
    EXPECT_EQ(Export::visibleItems(items).size(), 4);
}

// A lone node (an arc read with no radius, a pen click) or a line of no
// length draws nothing, so it must not stretch what a writer covers: far
// away, it would move the art by kilometres.
TEST_F(ExportTest, BoundsLeaveOutContoursThatDrawNothing) {
    Item far = pathItem("M0 0 L10 0 L10 10 Z M 8500000 -3000000");
    Item dot = pathItem("M 5e6 5e6");
    Item zeroLine = pathItem("M -4e6 0 L -4e6 0");
    Item zeroCircle =
        shape(Kind::path(applying(ellipseSubPaths(0, 0), AffineTransform::translation(0, 9e6))));
    EXPECT_EQ(Export::bounds({far, dot, zeroLine, zeroCircle}), Rect(0, 0, 10, 10));
    EXPECT_EQ(Export::bounds({group({rect(1, 2, 3, 4), dot}), zeroLine}), Rect(1, 2, 3, 4));
    EXPECT_TRUE(Export::bounds({dot, zeroLine}).isNull());
    // A curve that starts and ends on one point still draws its loop.
    Item loop = pathItem("M0 0 C 10 0 10 10 0 0");
    EXPECT_EQ(Export::bounds({loop}), Geometry::shared().worldBounds(loop));
}

} // namespace
} // namespace kestrova
