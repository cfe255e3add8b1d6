// The drawn cursors' quantisation and cache, the cursor choice for tool,
// mode and position, and hover following the pointer.

#include "PointerSupport.h"

#include "canvas/Cursors.h"
#include "document/Document.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace kestrova;
using namespace kestrova::test;

namespace {

double deg(double d) {
    return d * M_PI / 180;
}

TEST(CursorsTest, ResizeArrowsAreQuantisedTo12Steps) {
    const struct {
        double degrees;
        int step;
    } cases[] = {{0, 0},   {180, 0}, {-180, 0}, {90, 6},   {-90, 6},    {8, 1},
                 {-8, 11}, {0.1, 0}, {22.4, 1}, {22.6, 2}, {-22.6, 10}, {270, 6}};
    for (const auto& c : cases)
        EXPECT_EQ(Cursors::resizeStep(deg(c.degrees)), c.step) << c.degrees;
}

TEST(CursorsTest, EachStepIsMadeOnceAndTheImagesDiffer) {
    const QCursor& first = Cursors::resize(deg(8));
    // 8 and 16 degrees both round to step 1, so the same object must come back: addresses are
    // compared, not looks. The reference is read again after other steps are requested, so cached
    // cursors have to stay where they are.
    EXPECT_EQ(&first, &Cursors::resize(deg(16)));
    EXPECT_NE(&first, &Cursors::resize(0));
    EXPECT_EQ(first.hotSpot(), QPoint(12, 12));
    EXPECT_NE(first.pixmap().toImage(), Cursors::resize(0).pixmap().toImage());
    EXPECT_EQ(&Cursors::rotate(), &Cursors::rotate());
    EXPECT_EQ(Cursors::pen().hotSpot(), QPoint(2, 2));
    EXPECT_NE(Cursors::pen().pixmap().toImage(), Cursors::penClose().pixmap().toImage());
}

class CursorChoiceTest : public PointerTest {
protected:
    // The item covers x 100 to 160 and y 100 to 140; the positions hovered in the tests below are
    // worked out from that.
    void SetUp() override {
        PointerTest::SetUp();
        a = rect(100, 100, 60, 40, red);
        prepare({a}, [](Drawing& d) { d.smartGuides = false; });
    }
    // The choice is read after a hover event has gone through the canvas, so tool, selection and
    // held space have to be set before the call.
    CursorChoice at(double x, double y) {
        canvas->pointerEvent(PointerEvent::hover({x, y}));
        return canvas->cursorChoice;
    }
    void leave() {
        PointerEvent e = PointerEvent::hover({0, 0});
        e.kind = PointerEvent::Kind::leave;
        canvas->pointerEvent(e);
    }
    Item a;
};

TEST_F(CursorChoiceTest, ToolsChooseTheirCursors) {
    const struct {
        Tool tool;
        CursorChoice cursor;
    } cases[] = {{Tool::hand, CursorChoice::openHand},  {Tool::pen, CursorChoice::pen},
                 {Tool::rect, CursorChoice::crosshair}, {Tool::ellipse, CursorChoice::crosshair},
                 {Tool::line, CursorChoice::crosshair}, {Tool::board, CursorChoice::crosshair},
                 {Tool::text, CursorChoice::iBeam},     {Tool::select, CursorChoice::arrow}};
    for (const auto& c : cases) {
        canvas->setTool(c.tool);
        // (400, 400) is clear of the item, so the select tool gives its plain arrow here.
        EXPECT_EQ(at(400, 400), c.cursor) << toolRawValue(c.tool).toStdString();
    }
    canvas->setTool(Tool::rect);
    canvas->spaceHeld = true;
    EXPECT_EQ(at(400, 400), CursorChoice::openHand);
    canvas->spaceHeld = false;
}

TEST_F(CursorChoiceTest, HandlesShowResizeAndTheRingShowsRotate) {
    doc->setSelection({a.id});
    // The middle of the right edge, where handle 3 sits.
    EXPECT_EQ(at(160, 120), CursorChoice::resize);
    EXPECT_EQ(Cursors::resizeStep(*canvas->handleAngle(3)), 0);
    EXPECT_EQ(Cursors::resizeStep(*canvas->handleAngle(5)), 6);
    // 12 points right of and below the corner at (160, 140): past the resize handle, within the
    // ring that rotates.
    EXPECT_EQ(at(172, 152), CursorChoice::rotate);
    EXPECT_EQ(at(130, 120), CursorChoice::arrow);
}

TEST_F(CursorChoiceTest, ARotatedFramesArrowFollowsItsTilt) {
    doc->change("Tilt", [&](Drawing& d) {
        d.update(a.id, [&](Item& i) {
            // A square has its diagonal at 45 degrees, which keeps the corner's expected step
            // simple: (45 + 30) / 15 = 5.
            i.kind = Kind::rect(60, 60);
            i.transform =
                AffineTransform::rotation(deg(30)) * AffineTransform::translation(100, 100);
        });
    });
    doc->setSelection({a.id});
    // The right edge handle points 30 degrees below the horizontal.
    EXPECT_EQ(Cursors::resizeStep(*canvas->handleAngle(3)), 2);
    // The bottom-right corner: 45 + 30 degrees.
    EXPECT_EQ(Cursors::resizeStep(*canvas->handleAngle(4)), 5);
}

TEST_F(CursorChoiceTest, LeavingTheViewLeavesTheArrow) {
    doc->setSelection({a.id});
    EXPECT_EQ(at(160, 120), CursorChoice::resize);
    leave();
    // The selection still stands, so a cursor worked out from the last position would be the
    // resize arrow again; neither call may bring it back.
    canvas->modifiersChanged(shiftKey);
    canvas->updateCursor();
    EXPECT_EQ(canvas->cursorChoice, CursorChoice::arrow);
}

TEST_F(CursorChoiceTest, HoverFollowsThePointerAndNotWhileSpaceIsHeld) {
    at(120, 120);
    EXPECT_EQ(canvas->hoverID, a.id);
    at(400, 400);
    EXPECT_FALSE(canvas->hoverID.has_value());
    canvas->spaceHeld = true;
    at(120, 120);
    EXPECT_FALSE(canvas->hoverID.has_value());
    canvas->spaceHeld = false;
    // Hovers the item once more with space released, so that leaving has a hover to clear.
    at(120, 120);
    leave();
    EXPECT_FALSE(canvas->hoverID.has_value());
    EXPECT_FALSE(canvas->mouseWorld.has_value());
}

} // namespace
