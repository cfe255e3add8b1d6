// The bitmaps of costly items outlive a pan by whole pixels: an edit right
// after a pan draws again only the item it changed, and every settled
// redraw looks as a canvas that never drew before draws it, at 1× and 2×.
// A zoom or a pan by part of a pixel puts the items on another pixel grid:
// their bitmaps are made again.

#include "CanvasSupport.h"
#include "support/PixelDifference.h"

#include <functional>

namespace kestrova::test {
namespace {

class PanReuseTest : public DensityCanvasTest {
protected:
    QList<Item> texts;
    void setUpDrawing() {
        for (int i = 0; i < 4; ++i)
            texts.append(text("Roboto", "Wrelk " + QString::number(i), 40,
                              Point(60 + 150 * (i % 2), 80 + 90 * (i / 2))));
        add(texts);
        doc->setSelection({});
        canvas->setZoom(1.5, {0, 0});
        canvas->setOrigin({10, 10});
    }
};

TEST_P(PanReuseTest, AnEditAfterAPanDrawsOnlyTheChangedItem) {
    setUpDrawing();
    frameOf(*canvas);
    const int first = canvas->itemBitmapRenders();
    ASSERT_EQ(first, int(texts.size()));

    // 7 and 5 points are whole pixels at both densities.
    canvas->setOrigin(canvas->origin() + Point(7, -5));
    canvas->update();
    EXPECT_EQ(differingPixels(frameOf(*canvas), freshFrame()), 0);

    doc->change("Colour", [&](Drawing& d) {
        d.update(texts[1].id, [](Item& item) { item.fill = RGBA{0.8, 0.1, 0.1, 1}; });
    });
    EXPECT_EQ(differingPixels(frameOf(*canvas), freshFrame()), 0);
    EXPECT_EQ(canvas->itemBitmapRenders(), first + 1);
}

TEST_P(PanReuseTest, AnotherPixelGridMakesTheBitmapsAgain) {
    setUpDrawing();
    frameOf(*canvas);
    const std::vector<std::pair<const char*, std::function<void()>>> changes = {
        {"a pan by part of a pixel", [&] { canvas->setOrigin(canvas->origin() + Point(0.3, 0)); }},
        {"a zoom",
         [&] {
             canvas->setZoom(1.7, {100, 100});
         }},
    };
    for (const auto& [name, change] : changes) {
        SCOPED_TRACE(name);
        const int before = canvas->itemBitmapRenders();
        change();
        // An edit, so the scene is rendered from the items' bitmaps.
        doc->change("Colour", [&](Drawing& d) {
            d.update(texts[0].id, [](Item& item) { item.fill = RGBA{0, 0, 0.7, 1}; });
        });
        EXPECT_EQ(differingPixels(frameOf(*canvas), freshFrame()), 0);
        EXPECT_EQ(canvas->itemBitmapRenders(), before + int(texts.size()));
    }
}

INSTANTIATE_TEST_SUITE_P(Densities, PanReuseTest, ::testing::Values(1.0, 2.0));

} // namespace
} // namespace kestrova::test
