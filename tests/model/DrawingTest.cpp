/*
 * Pins what a default-constructed Drawing starts with; the board count is asserted rather than
 * expected because the checks after it index boards[0], which needs a list that is not empty.
 */
#include "model/Drawing.h"

#include <gtest/gtest.h>

using namespace kestrova;

TEST(Drawing, DefaultDrawingHasOneWhiteLetterBoard) {
    Drawing d;
    EXPECT_EQ(d.version, 2);
    EXPECT_TRUE(d.items.isEmpty());
    EXPECT_EQ(d.unit, Unit::inch);
    ASSERT_EQ(d.boards.size(), 1);
    EXPECT_EQ(d.boards[0].name, QStringLiteral("Letter"));
    EXPECT_EQ(d.boards[0].rect, Rect(0, 0, 612, 792));
    EXPECT_EQ(d.boards[0].color, (RGBA{1, 1, 1, 1}));
    EXPECT_FALSE(d.canvasColor.has_value());
    EXPECT_EQ(d.gridSize, 9);
    EXPECT_FALSE(d.showGrid);
    EXPECT_FALSE(d.snapToGrid);
    EXPECT_TRUE(d.smartGuides);
}
