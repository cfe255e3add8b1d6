// Items moved by an arrow key keep their bitmaps when the move is whole
// device pixels: the bitmaps move with them instead of being drawn again.
// Every redraw after a nudge looks as a canvas that never drew before
// draws it, at 1× and 2×; a move by part of a pixel, or an item changed in
// another way as it moves, is drawn again.

#include "CanvasSupport.h"

#include "canvas/ImageMemory.h"
#include "support/CanvasRedraw.h"
#include "support/PixelDifference.h"

#include <QTest>

#include <functional>

namespace kestrova::test {
namespace {

class NudgeReuseTest : public DensityCanvasTest {
protected:
    QList<Item> texts;
    Item group;
    // Four texts and a group of two texts, the first two texts and the
    // group selected; nudges are 1 point.
    void setUpDrawing(double zoom) {
        doc->change("Unit", [](Drawing& d) { d.unit = Unit::pt; });
        for (int i = 0; i < 4; ++i)
            texts.append(text("Roboto", "Wrelk " + QString::number(i), 40,
                              Point(60 + 150 * (i % 2), 80 + 90 * (i / 2))));
        group.kind = Kind::group(
            {text("Roboto", "Gx", 30, Point(40, 195)), text("Roboto", "Hy", 30, Point(120, 200))});
        QList<Item> items = texts;
        items.append(group);
        add(items);
        doc->setSelection({texts[0].id, texts[1].id, group.id});
        canvas->setZoom(zoom, {0, 0});
        canvas->setOrigin({10, 10});
    }
    // Items across the canvas, some reaching past its left, right and
    // bottom edges, of costly kinds (texts) and cheap ones drawn straight,
    // over an artboard whose edges run under them, and a small rectangle
    // apart from them at the top right; all but that rectangle selected.
    Item apart;
    void setUpSpread() {
        doc->change("Unit", [](Drawing& d) {
            d.unit = Unit::pt;
            d.boards[0].rect = Rect(120, 100, 300, 250);
        });
        QList<Item> items = {
            text("Roboto", "Wrelk 0", 40, Point(60, 80)),
            rect(150, 120, 200, 90, red),
            text("Roboto", "Gx", 36, Point(300, 200)),
            shape(Kind::ellipse(80, 60), AffineTransform::translation(650, 300), blue),
            text("Roboto", "Hy", 40, Point(400, 470)),
            rect(-30, 200, 60, 40, blue),
        };
        apart = rect(640, 0, 20, 15, red);
        items.append(apart);
        add(items);
        QList<Uuid> selected;
        for (const Item& item : items)
            if (item.id != apart.id) selected.append(item.id);
        doc->setSelection(selected);
        canvas->setZoom(1, {0, 0});
        canvas->setOrigin({10, 10});
    }
    void nudge(Qt::Key key, Qt::KeyboardModifiers modifiers = {}) {
        QTest::keyClick(canvas.get(), key, modifiers);
    }
    // The selected items (3 bitmaps) moved; the other texts stay.
    static constexpr int moved = 3;
};

// Zoom 2: a point is 2 device pixels at 1×, 4 at 2×.
TEST_P(NudgeReuseTest, AWholePixelNudgeMovesTheBitmaps) {
    setUpDrawing(2);
    frameOf(*canvas);
    const int renders = canvas->itemBitmapRenders();
    ASSERT_EQ(renders, int(texts.size()) + 1);
    const int outlines = canvas->overlayRenders().selection;
    for (Qt::Key key : {Qt::Key_Right, Qt::Key_Down, Qt::Key_Left, Qt::Key_Left}) {
        const int moves = canvas->itemBitmapMoves();
        nudge(key);
        EXPECT_EQ(differingPixels(frameOf(*canvas), freshFrame()), 0);
        EXPECT_EQ(canvas->itemBitmapMoves(), moves + moved);
    }
    EXPECT_EQ(canvas->itemBitmapRenders(), renders);
    // The selection outlines moved with the items.
    EXPECT_EQ(canvas->overlayRenders().selection, outlines);
}

// When every item that shows moves by the same whole pixels, the scene
// and the picture composed with the sheet move their pixels: only what
// comes in from past the canvas, and the sheet's edges under the items,
// are drawn. An item that stays put under them, or the grid, draws them
// as before. Zoom 1: a point is 1 device pixel at 1×, 2 at 2×.
TEST_P(NudgeReuseTest, ANudgeOfEverythingShownMovesTheScenesPixels) {
    setUpSpread();
    frameOf(*canvas);
    struct Step {
        const char* name;
        Qt::Key key;
        Qt::KeyboardModifiers modifiers;
        std::function<void()> before; // what changes first
        bool sceneMoves, composedMoves;
    };
    const std::vector<Step> steps = {
        {"right", Qt::Key_Right, {}, nullptr, true, true},
        {"down", Qt::Key_Down, {}, nullptr, true, true},
        // Eight points: what lay past the right edge comes in.
        {"far left", Qt::Key_Left, Qt::ShiftModifier, nullptr, true, true},
        {"far up", Qt::Key_Up, Qt::ShiftModifier, nullptr, true, true},
        {"far right", Qt::Key_Right, Qt::ShiftModifier, nullptr, true, true},
        {"with the grid",
         Qt::Key_Left,
         {},
         [&] { doc->change("Grid", [](Drawing& d) { d.showGrid = true; }); },
         true,
         false},
        {"with an item staying under them",
         Qt::Key_Down,
         {},
         [&] {
             doc->change("Grid", [](Drawing& d) { d.showGrid = false; });
             QList<Uuid> selection = doc->selection();
             selection.removeAt(1); // the red rectangle under the texts
             doc->setSelection(selection);
         },
         false,
         false},
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(step.name);
        if (step.before) step.before();
        frameOf(*canvas);
        const int scenes = canvas->scenesMoved();
        const int composed = canvas->composedMoves();
        const int renders = canvas->itemBitmapRenders();
        nudge(step.key, step.modifiers);
        // To the last bit.
        EXPECT_EQ(differingPixels(frameOf(*canvas), freshFrame(), 0), 0);
        EXPECT_EQ(canvas->scenesMoved(), scenes + int(step.sceneMoves));
        EXPECT_EQ(canvas->composedMoves(), composed + int(step.composedMoves));
        if (step.sceneMoves) {
            EXPECT_EQ(canvas->itemBitmapRenders(), renders);
        }
    }
}

// Zoom 1.3: a point is 1.3 device pixels at 1×, 2.6 at 2×.
TEST_P(NudgeReuseTest, ANudgeByPartOfAPixelDrawsTheMovedItemsAgain) {
    setUpDrawing(1.3);
    frameOf(*canvas);
    for (Qt::Key key : {Qt::Key_Right, Qt::Key_Up}) {
        const int renders = canvas->itemBitmapRenders();
        const int outlines = canvas->overlayRenders().selection;
        nudge(key);
        EXPECT_EQ(differingPixels(frameOf(*canvas), freshFrame()), 0);
        EXPECT_EQ(canvas->itemBitmapRenders(), renders + moved);
        EXPECT_EQ(canvas->overlayRenders().selection, outlines + 1);
    }
    EXPECT_EQ(canvas->itemBitmapMoves(), 0);
}

// A nudge by part of a pixel shows the moved items, their outlines and the
// die line that follows them from their last bitmaps, shifted, while the
// items are drawn again in pieces; once settled, the canvas looks as one
// that never drew before.
TEST_P(NudgeReuseTest, APartPixelNudgeSettlesToAFreshRender) {
    setUpDrawing(1.3);
    Path die;
    die.addRect(Rect(50, 60, 300, 190));
    die.addRect(Rect(80, 90, 40, 30));
    canvas->dieLinePreview = die;
    frameOf(*canvas);
    // One item per piece, so that the pieces outlast the first redraw.
    canvas->settlePieceMs = 1e-6;
    auto drawOnce = [&] { return redrawOf(*canvas, backing()); };
    const std::vector<std::pair<Qt::Key, Point>> nudges = {
        {Qt::Key_Right, {1, 0}}, {Qt::Key_Up, {0, -1}}, {Qt::Key_Right, {1, 0}}};
    for (const auto& [key, step] : nudges) {
        const int renders = canvas->itemBitmapRenders();
        const CanvasView::OverlayRenders before = canvas->overlayRenders();
        nudge(key);
        drawOnce();
        EXPECT_TRUE(canvas->settling());
        EXPECT_EQ(canvas->overlayRenders().selectionShifts, before.selectionShifts + 1);
        // The die line of the moved items arrives later, moved as they are.
        canvas->dieLinePreview =
            canvas->dieLinePreview->applying(AffineTransform::translation(step.x, step.y));
        canvas->update();
        drawOnce();
        EXPECT_EQ(canvas->overlayRenders().dieLineShifts, before.dieLineShifts + 1);
        EXPECT_EQ(differingPixels(frameOf(*canvas), freshFrame()), 0);
        EXPECT_EQ(canvas->itemBitmapRenders(), renders + moved);
        const CanvasView::OverlayRenders after = canvas->overlayRenders();
        EXPECT_EQ(after.selection, before.selection + 1);
        EXPECT_EQ(after.dieLine, before.dieLine + 1);
    }
}

// The bitmaps of a nudge (the interim picture, the pieces, the overlays)
// take memory that other bitmaps left, whatever it holds: none of it shows.
TEST_P(NudgeReuseTest, MemoryKeptFromOtherBitmapsNeverShowsAfterANudge) {
    setUpDrawing(1.3);
    Path die;
    die.addRect(Rect(50, 60, 300, 190));
    canvas->dieLinePreview = die;
    frameOf(*canvas);
    const QSize pixels(int(canvas->width() * backing()), int(canvas->height() * backing()));
    for (const Qt::Key key : {Qt::Key_Right, Qt::Key_Down}) {
        // Blocks of the canvas's size and a little larger, opaque magenta.
        dropKeptImageMemory();
        {
            std::vector<QImage> images;
            for (const QSize size : {pixels, pixels, pixels * 1.1}) {
                images.push_back(reusedImage(size));
                images.back().fill(Qt::magenta);
            }
        }
        nudge(key);
        canvas->dieLinePreview = canvas->dieLinePreview->applying(AffineTransform::translation(
            key == Qt::Key_Right ? 1 : 0, key == Qt::Key_Down ? 1 : 0));
        EXPECT_EQ(differingPixels(frameOf(*canvas), freshFrame()), 0);
    }
    dropKeptImageMemory();
}

// The interim picture and the pieces of a nudge by part of a pixel take
// the memory of the scene and of the composed picture they replace, not
// fresh memory, whose first touch costs more than drawing into it; what
// they show once settled is what a fresh canvas shows.
TEST_P(NudgeReuseTest, APartPixelNudgeTakesTheMemoryOfThePicturesItReplaces) {
    setUpDrawing(1.3);
    frameOf(*canvas);
    canvas->settlePieceMs = 1e-6; // one item per piece
    for (const Qt::Key key : {Qt::Key_Right, Qt::Key_Down}) {
        dropKeptImageMemory();
        nudge(key);
        redrawOf(*canvas, backing());
        ASSERT_TRUE(canvas->settling());
        // Nothing was given back unused: each picture that went was taken.
        EXPECT_EQ(keptImageBytes(), 0u);
        EXPECT_EQ(differingPixels(frameOf(*canvas), freshFrame()), 0);
    }
    dropKeptImageMemory();
}

// A whole-pixel move that also changes the item otherwise is no plain move
// of its bitmap.
TEST_P(NudgeReuseTest, AnItemChangedAsItMovesIsDrawnAgain) {
    setUpDrawing(2);
    frameOf(*canvas);
    const std::vector<std::pair<const char*, std::function<void(Item&)>>> edits = {
        {"another fill",
         [](Item& item) {
             item.fill = RGBA{0.8, 0.1, 0.1, 1};
         }},
        {"scaled", [](Item& item) { item.transform.a *= 1.25; }},
        {"another string",
         [](Item& item) {
             TextSpec text = *item.kind.asText();
             text.string += "!";
             item.kind = Kind::text(text);
         }},
        {"one child of a group moved alone",
         [](Item& item) {
             if (const QList<Item>* kids = item.kind.asGroup()) {
                 QList<Item> children = *kids;
                 children[0].transform.tx += 3;
                 item.kind = Kind::group(children);
             }
         }},
    };
    for (const auto& [name, edit] : edits) {
        SCOPED_TRACE(name);
        const Uuid id = std::string_view(name).starts_with("one child") ? group.id : texts[0].id;
        const int renders = canvas->itemBitmapRenders();
        doc->change("Edit", [&](Drawing& d) {
            d.update(id, [&](Item& item) {
                // Moved as a nudge moves: the leaves, by one point.
                if (const QList<Item>* kids = item.kind.asGroup()) {
                    QList<Item> children = *kids;
                    for (Item& child : children)
                        child.transform.tx += 1;
                    item.kind = Kind::group(children);
                } else {
                    item.transform.tx += 1;
                }
                edit(item);
            });
        });
        EXPECT_EQ(differingPixels(frameOf(*canvas), freshFrame()), 0);
        EXPECT_EQ(canvas->itemBitmapRenders(), renders + 1);
    }
}

// The die line of items moved by one shift is the last one moved by it:
// by whole pixels its bitmap moves too; by part of a pixel, or reshaped,
// it is drawn again.
TEST_P(NudgeReuseTest, TheDieLineBitmapFollowsAWholePixelMove) {
    setUpDrawing(2);
    Path die;
    die.addRect(Rect(50, 60, 300, 190));
    die.addRect(Rect(80, 90, 40, 30));
    canvas->dieLinePreview = die;
    frameOf(*canvas);
    struct Step {
        const char* name;
        AffineTransform move;
        bool reshaped;
        bool bitmapMoves;
    };
    const std::vector<Step> steps = {
        {"whole pixels", AffineTransform::translation(1, 0), false, true},
        {"whole pixels again", AffineTransform::translation(2.5, -1.5), false, true},
        {"part of a pixel", AffineTransform::translation(0.3, 0), false, false},
        {"reshaped", AffineTransform::translation(1, 0), true, false},
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(step.name);
        const CanvasView::OverlayRenders before = canvas->overlayRenders();
        Path next = canvas->dieLinePreview->applying(step.move);
        if (step.reshaped) next.addRect(Rect(200, 100, 20, 20));
        canvas->dieLinePreview = next;
        canvas->update();
        const QImage drawn = frameOf(*canvas);
        EXPECT_EQ(differingPixels(drawn, freshFrame()), 0);
        const CanvasView::OverlayRenders after = canvas->overlayRenders();
        EXPECT_EQ(after.dieLineMoves, before.dieLineMoves + int(step.bitmapMoves));
        EXPECT_EQ(after.dieLine, before.dieLine + int(!step.bitmapMoves));
    }
}

// A die line shown shifted after a nudge by part of a pixel is drawn again
// once the items are, on the memory of the shifted bitmap, which goes
// first: no other memory is taken for it while that one is held. The line
// drawn is the one a canvas that never drew before draws.
TEST_P(NudgeReuseTest, TheDieLineDrawnAgainTakesTheMemoryOfTheShiftedOne) {
    setUpDrawing(1.3);
    // Across most of the canvas: its bitmap's memory is of the kept size.
    Path die;
    die.addRect(Rect(-4, -4, 520, 370));
    canvas->dieLinePreview = die;
    frameOf(*canvas);
    const Viewport view = canvas->viewport(backing());
    const uchar* memory = nullptr;
    {
        const auto placed = canvas->renderCache().overlays.dieLine.placed(view);
        ASSERT_TRUE(placed);
        memory = placed->image.constBits();
    }
    canvas->settlePieceMs = 1e-6; // the items come in several pieces
    const int shifts = canvas->overlayRenders().dieLineShifts;
    nudge(Qt::Key_Right);
    redrawOf(*canvas, backing());
    ASSERT_TRUE(canvas->settling());
    canvas->dieLinePreview = die.applying(AffineTransform::translation(1, 0));
    canvas->update();
    redrawOf(*canvas, backing());
    EXPECT_EQ(canvas->overlayRenders().dieLineShifts, shifts + 1);
    const QImage drawn = frameOf(*canvas);
    {
        const auto placed = canvas->renderCache().overlays.dieLine.placed(view);
        ASSERT_TRUE(placed);
        EXPECT_EQ(placed->image.constBits(), memory);
    }
    EXPECT_EQ(differingPixels(drawn, freshFrame()), 0);
}

INSTANTIATE_TEST_SUITE_P(Densities, NudgeReuseTest, ::testing::Values(1.0, 2.0));

} // namespace
} // namespace kestrova::test
