// The rectangle, ellipse and line tools driven through pointer input:
// default sizes per unit for a click, drags in every direction, the
// minimum side, Shift and Option, the line's status text and Escape.

#include "PointerSupport.h"

#include <numbers>

namespace kestrova::test {
namespace {

class ShapeCreationTest : public PointerTest {
protected:
    void SetUp() override {
        PointerTest::SetUp();
        // The one prepared rectangle sits at (600, 400), away from every press in these tests.
        // With both kinds of snapping off, pointer coordinates can be compared exactly.
        prepare({rect(600, 400, 20, 20, red)}, [](Drawing& d) {
            d.smartGuides = false;
            d.snapToGrid = false;
        });
        canvas->onStatus = [this](const QString& s) { statuses.append(s); };
    }
    // Returns a copy of the topmost root item, so it has to be called again after each drag.
    // Before a shape exists it gives the prepared rectangle.
    Item created() const { return doc->drawing.items.last(); }
    void setUnit(Unit unit) {
        doc->change("Unit", [&](Drawing& d) { d.unit = unit; });
        settle();
    }
    QStringList statuses;
};

TEST_F(ShapeCreationTest, AClickMakesADefaultShapePerUnit) {
    // The metric default is 25 mm, converted at 72 points per 25.4 mm, about 70.87 points. Inches
    // and points both give 72.
    const std::tuple<Unit, Tool, double> table[] = {
        {Unit::inch, Tool::rect, 72},
        {Unit::pt, Tool::ellipse, 72},
        {Unit::mm, Tool::rect, 25 * 72 / 25.4},
        {Unit::mm, Tool::line, 25 * 72 / 25.4},
    };
    for (const auto& [unit, tool, size] : table) {
        setUnit(unit);
        // Set again for each row, because a finished shape switches back to the select tool.
        canvas->setTool(tool);
        // Counted after the unit change, so that the difference covers the click alone.
        const int steps = undoCount();
        click(50, 60);
        const Item item = created();
        EXPECT_EQ(origin(item.id), (Point{50, 60}));
        EXPECT_EQ(doc->selection(), QList<Uuid>{item.id});
        EXPECT_EQ(undoCount(), steps + 1);
        EXPECT_EQ(canvas->tool(), Tool::select);
        if (tool == Tool::rect) {
            EXPECT_EQ(item.name, "Rectangle");
            EXPECT_EQ(undoName(), "Rectangle");
            EXPECT_EQ(*item.kind.asRect(), (Kind::Rect{size, size, 0}));
            EXPECT_EQ(item.fill, (RGBA{0.78, 0.78, 0.78, 1}));
            EXPECT_FALSE(item.stroke.has_value());
        } else if (tool == Tool::ellipse) {
            EXPECT_EQ(undoName(), "Ellipse");
            EXPECT_EQ(*item.kind.asEllipse(), (Kind::Ellipse{size, size}));
        } else {
            EXPECT_EQ(item.name, "Line");
            EXPECT_EQ(undoName(), "Line");
            const QList<SubPath>& path = *item.kind.asPath();
            ASSERT_EQ(path.size(), 1);
            EXPECT_FALSE(path[0].closed);
            // Nodes are relative to the item's origin, which is the clicked point, so a default
            // line runs horizontally to the right from there.
            EXPECT_EQ(path[0].nodes,
                      (QList<PathNode>{PathNode::corner({0, 0}), PathNode::corner({size, 0})}));
            EXPECT_FALSE(item.fill.has_value());
            EXPECT_EQ(item.stroke, (RGBA{0, 0, 0, 1}));
        }
    }
}

TEST_F(ShapeCreationTest, DragsGivePositiveSizesAndNeverZero) {
    canvas->setTool(Tool::rect);
    press(200, 200);
    // Dragging up and left moves the origin to the pointer: 200 - 150 = 50 wide and 200 - 170 = 30
    // high.
    dragTo(150, 170);
    EXPECT_EQ(origin(created().id), (Point{150, 170}));
    EXPECT_EQ(*created().kind.asRect(), (Kind::Rect{50, 30, 0}));
    // Back at the press point both sides would be 0, so each is held at 0.01.
    dragTo(200, 200);
    EXPECT_EQ(*created().kind.asRect(), (Kind::Rect{0.01, 0.01, 0}));
    release();
    EXPECT_EQ(undoName(), "Rectangle");
    EXPECT_EQ(*created().kind.asRect(), (Kind::Rect{0.01, 0.01, 0})); // not resized to default
}

TEST_F(ShapeCreationTest, OptionDrawsFromTheCentreAndShiftSquares) {
    canvas->setTool(Tool::ellipse);
    press(100, 100);
    // The press is the centre, and the offsets 30 and 20 count on both sides: the origin is (100 -
    // 30, 100 - 20) and the size 60 by 40.
    dragTo(130, 120, optionKey);
    EXPECT_EQ(origin(created().id), (Point{70, 80}));
    EXPECT_EQ(*created().kind.asEllipse(), (Kind::Ellipse{60, 40}));
    // Shift takes the larger offset, 30, for both axes, still around the centre.
    dragTo(130, 120, Modifiers{true, true, false, false});
    EXPECT_EQ(origin(created().id), (Point{70, 70}));
    EXPECT_EQ(*created().kind.asEllipse(), (Kind::Ellipse{60, 60}));
    release();
    // An ellipse shows no length: either nothing was reported or a single empty string.
    EXPECT_TRUE(statuses.isEmpty() || statuses == QStringList{QString()});
}

TEST_F(ShapeCreationTest, ShiftSnapsLinesTo45DegreesKeepingLength) {
    setUnit(Unit::mm);
    canvas->setTool(Tool::line);
    press(100, 100);
    // 72 points are one inch, hence the status "25.4 mm" below.
    const double r = 72;
    const double a30 = std::numbers::pi / 6, a20 = std::numbers::pi / 9;
    // 30 degrees is nearer to 45 than to 0, so the end turns there with its length kept: 72 /
    // sqrt(2), about 50.9, on each axis.
    dragTo(100 + r * std::cos(a30), 100 + r * std::sin(a30), shiftKey);
    Point end = created().kind.asPath()->first().nodes[1].p;
    EXPECT_NEAR(end.x, r / std::sqrt(2), 1e-9);
    EXPECT_NEAR(end.y, r / std::sqrt(2), 1e-9);
    EXPECT_EQ(statuses.last(), "25.4 mm");
    // 20 degrees is nearer to 0 than to 45, so the line becomes horizontal.
    dragTo(100 + r * std::cos(a20), 100 + r * std::sin(a20), Modifiers{true, true, false, false});
    end = created().kind.asPath()->first().nodes[1].p;
    EXPECT_NEAR(end.x, r, 1e-9);
    EXPECT_NEAR(end.y, 0, 1e-9);
    EXPECT_EQ(origin(created().id), (Point{100, 100})); // Option does nothing
    release();
    EXPECT_EQ(statuses.last(), QString());
}

TEST_F(ShapeCreationTest, EscapeRemovesTheShapeAndKeepsTheTool) {
    const Uuid before = doc->drawing.items.first().id;
    doc->setSelection({before});
    settle();
    const int steps = undoCount();
    canvas->setTool(Tool::rect);
    press(100, 100);
    dragTo(150, 150);
    canvas->keyEvent(KeyEvent::press(Qt::Key_Escape));
    // The button is still down after Escape, and letting go must not bring the shape back or add a
    // step.
    release();
    EXPECT_EQ(doc->drawing.items.size(), 1);
    EXPECT_EQ(doc->selection(), QList<Uuid>{before});
    EXPECT_EQ(canvas->tool(), Tool::rect);
    EXPECT_EQ(undoCount(), steps);
}

TEST_F(ShapeCreationTest, NewShapesGoOnTopOfTheRootList) {
    Item g;
    g.kind = Kind::group({rect(10, 10, 5, 5, red)});
    add({g});
    // The selected item is inside the group, yet the new rectangle must not join it.
    doc->setSelection({g.kind.asGroup()->first().id});
    settle();
    canvas->setTool(Tool::rect);
    click(300, 300);
    // The prepared rectangle, the group and the new shape.
    EXPECT_EQ(doc->drawing.items.size(), 3);
    EXPECT_EQ(doc->drawing.items.last().name, "Rectangle");
    EXPECT_EQ(doc->drawing.parent(doc->drawing.items.last().id), std::nullopt);
}

} // namespace
} // namespace kestrova::test
