/*
 * Drives icon buttons, text buttons and colour swatches with hand-made pointer events, then checks
 * the colours they report, the callbacks they make and the pixels of a grabbed image. The widgets
 * stand alone, outside a window, and the events go straight to their handlers. Callbacks write to
 * locals of the test, so a missing or doubled call shows as a wrong count. The fixture pins the
 * light appearance because the expected colours are exact values of that palette.
 */
#include "ui/Buttons.h"
#include "ui/Swatch.h"
#include "ui/UiSupport.h"

#include <gtest/gtest.h>

using namespace kestrova;

namespace {

class ButtonsTest : public ::testing::Test {
protected:
    void SetUp() override { Theme::setAppearanceOverride(Appearance::light); }
    void TearDown() override { Theme::setAppearanceOverride(std::nullopt); }
};

// Takes separate points so that a test can press inside a button and release outside it; no move
// is sent in between.
void click(InputHandler& h, QPointF at, QPointF releaseAt) {
    h.pointerEvent(PointerEvent::press(at));
    h.pointerEvent(PointerEvent::release(releaseAt));
}

PointerEvent crossing(PointerEvent::Kind kind) {
    PointerEvent e;
    e.kind = kind;
    return e;
}

} // namespace

TEST_F(ButtonsTest, IconButtonStatesPaintTheirBackgroundAndTint) {
    struct Case {
        bool on, enabled, hovering;
        std::optional<QColor> background;
        QColor icon;
    };
    const QColor accent(13, 153, 255), hover(242, 242, 242), text(30, 30, 30),
        tertiary(179, 179, 179);
    const Case cases[] = {
        {false, true, false, std::nullopt, text},
        {false, true, true, hover, text},
        {true, true, true, accent, Qt::white},
        {true, false, false, accent, Qt::white},      // on and disabled still shows on
        {false, false, true, std::nullopt, tertiary}, // hovered disabled: nothing
    };
    for (const Case& c : cases) {
        // A fresh button per case keeps the hover of one case out of the next, as no leave is
        // sent.
        IconButton b(Icon::eye, 22, 14);
        b.setOn(c.on);
        b.setEnabled(c.enabled);
        if (c.hovering) b.pointerEvent(crossing(PointerEvent::Kind::enter));
        EXPECT_EQ(b.background(), c.background) << c.on << c.enabled << c.hovering;
        EXPECT_EQ(b.iconColor(), c.icon) << c.on << c.enabled << c.hovering;
        // The button is 22 square, so row 11 is half-way down, where the left edge is straight,
        // and x 2 is left of a centred 14 wide icon, which would begin at x 4.
        const QImage shot = b.grab().toImage();
        // A corner pixel inside the rounded box shows the background.
        const QColor inside(shot.pixel(2, 11));
        // Without a background the backdrop of the widget shows, whose colour is not fixed here,
        // so only the accent is ruled out.
        if (c.background)
            EXPECT_EQ(inside, *c.background);
        else
            EXPECT_NE(inside, accent);
    }
    IconButton tinted(Icon::lock, 22, 14);
    tinted.setTint(Theme::secondary());
    EXPECT_EQ(tinted.iconColor(), QColor(140, 140, 140));
    EXPECT_EQ(tinted.size(), QSize(22, 22));
}

TEST_F(ButtonsTest, IconButtonClicksOnAPressAndReleaseInside) {
    int clicks = 0;
    IconButton b(Icon::plus, 28, 18, "Add", [&] { ++clicks; });
    EXPECT_EQ(b.toolTip(), "Add");
    click(b, {5, 5}, {20, 20});
    EXPECT_EQ(clicks, 1);
    click(b, {5, 5}, {40, 5}); // released outside
    EXPECT_EQ(clicks, 1);
    b.pointerEvent(PointerEvent::release({5, 5})); // a release without a press
    EXPECT_EQ(clicks, 1);
    b.pointerEvent(PointerEvent::press({5, 5}, 1, {}, MouseButton::right));
    b.pointerEvent(PointerEvent::release({5, 5}, 1, {}, MouseButton::right));
    EXPECT_EQ(clicks, 1);
    b.setEnabled(false);
    click(b, {5, 5}, {5, 5});
    EXPECT_EQ(clicks, 1);
    // The button never switches itself on.
    b.setEnabled(true);
    click(b, {5, 5}, {5, 5});
    EXPECT_EQ(clicks, 2);
    EXPECT_FALSE(b.isOn());
}

TEST_F(ButtonsTest, TextButtonHoversAndClicks) {
    int clicks = 0;
    TextButton b("Liberation Sans", [&] { ++clicks; });
    EXPECT_EQ(b.height(), 24);
    EXPECT_EQ(b.background(), QColor(245, 245, 245));
    b.pointerEvent(crossing(PointerEvent::Kind::enter));
    EXPECT_EQ(b.background(), QColor(237, 237, 237));
    b.pointerEvent(crossing(PointerEvent::Kind::leave));
    EXPECT_EQ(b.background(), QColor(245, 245, 245));
    // Nothing lays the button out, so it takes its preferred size first to have both click points
    // inside.
    b.resize(b.sizeHint());
    click(b, {4, 4}, {6, 6});
    EXPECT_EQ(clicks, 1);
    b.click();
    EXPECT_EQ(clicks, 2);
    // It gives way before its neighbours.
    EXPECT_LT(b.minimumSizeHint().width(), b.sizeHint().width());
}

TEST_F(ButtonsTest, SwatchDrawsCheckerboardOnlyUnderTranslucentColours) {
    Swatch s;
    EXPECT_EQ(s.size(), QSize(16, 16));
    EXPECT_EQ(s.color(), (RGBA{0, 0, 0, 1}));

    s.setColor({1, 0, 0, 1});
    QImage shot = s.grab().toImage();
    EXPECT_EQ(QColor(shot.pixel(4, 4)), QColor(255, 0, 0));
    EXPECT_EQ(QColor(shot.pixel(8, 8)), QColor(255, 0, 0));

    // Opacity 0 lets none of the red through, so the pixels read below are the bare checkerboard.
    s.setColor({1, 0, 0, 0});
    shot = s.grab().toImage();
    // White and grey squares alternate; the grey ones reach the corners'
    // cut-offs (the top-right square is grey).
    const QColor grey(204, 204, 204), white(255, 255, 255);
    // The samples fit squares 4 wide: (6, 2) is in column 1, row 0, an odd sum and grey; (6, 6) is
    // in column 1, row 1, an even sum and white; (15, 0) is in column 3, row 0, grey.
    EXPECT_EQ(QColor(shot.pixel(6, 2)), grey);
    EXPECT_EQ(QColor(shot.pixel(2, 2)), white);
    EXPECT_EQ(QColor(shot.pixel(2, 6)), grey);
    EXPECT_EQ(QColor(shot.pixel(6, 6)), white);
    EXPECT_EQ(QColor(shot.pixel(15, 0)), grey);
}

TEST_F(ButtonsTest, SwatchReportsItsClickAndPickedColours) {
    Swatch s;
    int opened = 0, ended = 0;
    std::vector<RGBA> changes;
    s.onClick = [&](Swatch& which) {
        EXPECT_EQ(&which, &s);
        ++opened;
    };
    s.onChange = [&](const RGBA& c) { changes.push_back(c); };
    s.onEnd = [&] { ++ended; };
    // The press alone opens it; no release is sent.
    s.pointerEvent(PointerEvent::press({8, 8}));
    EXPECT_EQ(opened, 1);
    s.pick({0, 0.5, 1, 1});
    s.pick({0, 0.5, 1, 0.5});
    s.endPicking();
    EXPECT_EQ(s.color(), (RGBA{0, 0.5, 1, 0.5}));
    ASSERT_EQ(changes.size(), 2u);
    EXPECT_EQ(changes[0], (RGBA{0, 0.5, 1, 1}));
    EXPECT_EQ(ended, 1);
}
