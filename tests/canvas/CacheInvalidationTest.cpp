// What the canvas keeps between redraws goes when what it was made from
// changes: an edited item is drawn again, a font change draws the texts
// again, an appearance change shows the new background, a zoom alone
// renders the scene again, and the pictures of a drag's items that stay
// put follow their changes and their order.

#include "CanvasSupport.h"

#include "ui/Theme.h"

#include <functional>

namespace kestrova::test {
namespace {

class CacheInvalidationTest : public UnitViewTest {
protected:
    void TearDown() override {
        Theme::setAppearanceOverride(std::nullopt);
        UnitViewTest::TearDown();
    }
    // How many pixels of `area` (view points) are near `colour`.
    static int count(const QImage& image, const QRect& area, const QColor& colour) {
        int n = 0;
        for (int y = area.top() * 2; y < (area.bottom() + 1) * 2; ++y)
            for (int x = area.left() * 2; x < (area.right() + 1) * 2; ++x) {
                const QColor c = image.pixelColor(x, y);
                n += std::abs(c.red() - colour.red()) < 40 &&
                     std::abs(c.green() - colour.green()) < 40 &&
                     std::abs(c.blue() - colour.blue()) < 40;
            }
        return n;
    }
};

TEST_F(CacheInvalidationTest, AnEditedItemIsDrawnAgain) {
    // A text: costly enough to be drawn through a bitmap of its own.
    const Item ink = text("Roboto", "Ink", 60, {100, 100});
    add({ink});
    const QRect box(100, 100, 120, 80);
    ASSERT_GT(count(frame(), box, Qt::black), 50);
    ASSERT_EQ(canvas->itemBitmapRenders(), 1);

    doc->change("Colour", [&](Drawing& d) { d.update(ink.id, [](Item& i) { i.fill = red; }); });
    // The stale bitmap goes with the change, not at the next render.
    EXPECT_FALSE(canvas->renderCache().itemBitmaps.contains(ink.id));
    const QImage edited = frame();
    EXPECT_GT(count(edited, box, Qt::red), 50);
    EXPECT_EQ(count(edited, box, Qt::black), 0);
    EXPECT_EQ(canvas->itemBitmapRenders(), 2);
}

TEST_F(CacheInvalidationTest, AFontChangeDrawsTheTextsAgain) {
    add({text("Roboto", "Ink", 60, {100, 100}), rect(300, 100, 50, 50, red)});
    frame();
    ASSERT_EQ(canvas->renderCount(), 1);
    ASSERT_EQ(canvas->itemBitmapRenders(), 1);
    frame();
    ASSERT_EQ(canvas->renderCount(), 1);

    NotificationCenter::shared().post(Notifications::fontsChanged);
    frame();
    EXPECT_EQ(canvas->renderCount(), 2);
    // The text's bitmap is made again, not copied.
    EXPECT_EQ(canvas->itemBitmapRenders(), 2);
}

TEST_F(CacheInvalidationTest, AnAppearanceChangeShowsTheNewBackground) {
    const Item a = rect(100, 100, 50, 50, red);
    add({a});
    doc->setSelection({a.id});
    const QColor light = Theme::canvas().light(), dark = Theme::canvas().dark();
    ASSERT_NE(light, dark);
    // A plain redraw copies the background composed with the items; a move
    // drag's frame the pictures of the items that stay put.
    for (const bool moving : {false, true}) {
        SCOPED_TRACE(moving ? "move drag" : "redraw");
        Theme::setAppearanceOverride(Appearance::light);
        if (moving) {
            canvas->drag = DragCase::Move{{0, 0}, {{a.id, a}}, Rect::null(), false};
            canvas->dragStarted = true;
        }
        EXPECT_EQ(at(frame(), 690, 490).rgb(), light.rgb());
        Theme::setAppearanceOverride(Appearance::dark);
        const QImage image = frame();
        EXPECT_EQ(at(image, 690, 490).rgb(), dark.rgb());
        EXPECT_EQ(at(image, 125, 125), QColor(Qt::red));
        canvas->drag.reset();
    }
}

TEST_F(CacheInvalidationTest, AZoomAloneRendersTheSceneAtTheNewZoom) {
    add({rect(100, 100, 50, 50, red)});
    frame();
    canvas->setViewport(2, canvas->origin()); // the square spans 200…300 now
    // The old bitmap scaled until the settle, then a render at the zoom.
    const QImage scaled = frame();
    EXPECT_TRUE(canvas->settlePending());
    EXPECT_EQ(at(scaled, 290, 290), QColor(Qt::red));
    canvas->settle();
    const QImage settled = frame();
    EXPECT_EQ(canvas->renderCount(), 2);
    EXPECT_EQ(at(settled, 290, 290), QColor(Qt::red));
    EXPECT_EQ(at(settled, 310, 290), QColor(Qt::white));
}

TEST_F(CacheInvalidationTest, DragLayersFollowTheItemsThatStayPut) {
    const Item a = rect(100, 100, 50, 50, red);
    const Item moving = rect(120, 120, 50, 50, blue);
    const Item c = rect(140, 140, 50, 50, {0, 1, 0, 1});
    const RGBA yellow{1, 1, 0, 1};
    const struct {
        const char* name;
        std::function<void(Drawing&)> change;
        Point at;     // a view point the change shows at
        QColor shown; // what shows there after it
    } cases[] = {
        {"an item above recoloured",
         [&](Drawing& d) { d.update(c.id, [&](Item& i) { i.fill = yellow; }); },
         {145, 145},
         Qt::yellow},
        {"an item above put below",
         [&](Drawing& d) {
             d.items = {a, c, moving};
         },
         {145, 145},
         Qt::blue},
        {"an item below put above",
         [&](Drawing& d) {
             d.items = {moving, a, c};
         },
         {125, 125},
         Qt::red},
    };
    for (const auto& step : cases) {
        SCOPED_TRACE(step.name);
        doc->change("Reset", [&](Drawing& d) { d.items = {a, moving, c}; });
        doc->setSelection({moving.id});
        // A drag that draws the moving items live between two pictures.
        canvas->drag = DragCase::Resize{};
        canvas->dragStarted = true;
        const QImage before = frame();
        ASSERT_EQ(at(before, 145, 145), QColor(Qt::green));
        ASSERT_EQ(at(before, 125, 125), QColor(Qt::blue));
        doc->change(step.name, step.change);
        EXPECT_EQ(at(frame(), step.at.x, step.at.y), step.shown);
        canvas->drag.reset();
        frame();
    }
}

} // namespace
} // namespace kestrova::test
