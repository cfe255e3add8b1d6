// The overlays kept as bitmaps (selection outlines of several items, the
// hover outline, the trace and die-line previews) look as a canvas that
// never drew before draws them, after every change that must make them
// again, at one and two pixels per point; a pan by whole pixels copies them.

#include "CanvasSupport.h"

#include "ui/Theme.h"

#include <QTest>

#include <functional>

namespace kestrova::test {
namespace {

class OverlayBitmapTest : public DensityCanvasTest {
protected:
    void expectFresh(const char* step) {
        SCOPED_TRACE(step);
        const QImage drawn = frameOf(*canvas);
        EXPECT_TRUE(drawn == freshFrame());
    }

    Item a = rect(100, 100, 120, 80, RGBA{1, 0, 0, 1});
    Item b = rect(260, 140, 90, 90, RGBA{0, 0, 1, 1});
    Item c =
        shape(Kind::ellipse(80, 50), AffineTransform::translation(150, 260), RGBA{0, 0.6, 0, 1});

    void setUpDrawing() {
        doc->insert({a, b, c}, "Add", true);
        doc->setSelection({a.id, b.id});
    }
    void moveItem(const Uuid& id, double dx) {
        doc->change("Move", [&](Drawing& d) {
            d.update(id, [&](Item& item) { item.transform.tx += dx; });
        });
    }
};

// Each step changes one thing the bitmaps are made from; a canvas that kept
// one of them past such a change shows it where it no longer belongs.
TEST_P(OverlayBitmapTest, OutlinesAndPreviewsEqualAFreshRenderAfterEachChange) {
    setUpDrawing();
    canvas->hoverID = c.id;
    Path frame;
    frame.addRect(Rect(60, 60, 200, 120));
    Path art;
    art.addRect(Rect(80, 80, 60, 40));
    art.addRect(Rect(95, 90, 20, 15));
    canvas->tracePreview = TracePreview{frame, art};
    Path die;
    die.addRect(Rect(90, 90, 150, 110));
    canvas->dieLinePreview = die;

    const std::vector<std::pair<const char*, std::function<void()>>> steps = {
        {"first", [] {}},
        {"pan by whole pixels", [&] { canvas->setOrigin(canvas->origin() + Point(13, -7)); }},
        {"pan by part of a pixel", [&] { canvas->setOrigin(canvas->origin() + Point(0.3, 0.15)); }},
        {"zoom",
         [&] {
             canvas->setZoom(1.37, {200, 200});
         }},
        {"a selected item moved", [&] { moveItem(a.id, 9); }},
        {"the hovered item moved", [&] { moveItem(c.id, -11); }},
        {"the selection changed",
         [&] {
             doc->setSelection({b.id, c.id});
         }},
        {"another item hovered", [&] { canvas->hoverID = a.id; }},
        {"a new trace",
         [&] {
             Path more = art;
             more.addRect(Rect(160, 90, 30, 30));
             canvas->tracePreview = TracePreview{frame, more};
         }},
        {"a new die line",
         [&] {
             Path wider;
             wider.addRect(Rect(80, 80, 170, 130));
             canvas->dieLinePreview = wider;
         }},
        {"pan far", [&] { canvas->setOrigin(canvas->origin() + Point(-400, 0)); }},
        {"pan back", [&] { canvas->setOrigin(canvas->origin() + Point(400, 0)); }},
    };
    for (const auto& [name, change] : steps) {
        change();
        canvas->update();
        expectFresh(name);
    }
}

TEST_P(OverlayBitmapTest, APanByWholePixelsCopiesTheBitmaps) {
    setUpDrawing();
    canvas->hoverID = c.id;
    Path frame;
    frame.addRect(Rect(60, 60, 200, 120));
    canvas->tracePreview = TracePreview{frame, frame};
    canvas->dieLinePreview = frame;
    frameOf(*canvas);
    const CanvasView::OverlayRenders before = canvas->overlayRenders();
    EXPECT_EQ(before.selection, 1);
    EXPECT_EQ(before.hover, 1);
    EXPECT_EQ(before.trace, 1);
    EXPECT_EQ(before.dieLine, 1);
    canvas->setOrigin(canvas->origin() + Point(5, 3));
    frameOf(*canvas);
    const CanvasView::OverlayRenders after = canvas->overlayRenders();
    EXPECT_EQ(after.selection, 1);
    EXPECT_EQ(after.hover, 1);
    EXPECT_EQ(after.trace, 1);
    EXPECT_EQ(after.dieLine, 1);
}

// The outlines of several selected items are one view point wide: across
// an edge they lay the ink of a line one device pixel wide at 1× and two at
// 2×, all of it within a pixel of the line's two sides.
TEST_P(OverlayBitmapTest, SeveralItemsAreOutlinedOneViewPointWide) {
    doc->insert({a, b, c}, "Add", true);
    doc->setSelection({});
    canvas->setOrigin({0, 0});
    const QImage plain = frameOf(*canvas);
    doc->setSelection({a.id, b.id});
    canvas->update();
    const QImage selected = frameOf(*canvas);
    const QColor accent = Theme::accent().resolve();
    // How much of the accent a pixel shows over what is there without the
    // outline.
    auto ink = [&](int x, int y) {
        const QColor under = plain.pixelColor(x, y), now = selected.pixelColor(x, y);
        const double dr = accent.redF() - under.redF(), dg = accent.greenF() - under.greenF(),
                     db = accent.blueF() - under.blueF();
        const double length = dr * dr + dg * dg + db * db;
        if (length < 1e-6) return 0.0;
        return ((now.redF() - under.redF()) * dr + (now.greenF() - under.greenF()) * dg +
                (now.blueF() - under.blueF()) * db) /
               length;
    };
    const double s = backing();
    // Item b's top edge (y = 140 points) at x = 300 and its left edge
    // (x = 260 points) at y = 190, inside the selection frame.
    double across = 0, down = 0, outside = 0;
    for (int k = -6; k < 6; ++k) {
        const double row = ink(int(300 * s), int(140 * s) + k);
        const double column = ink(int(260 * s) + k, int(190 * s));
        across += row;
        down += column;
        if (k < -int(s) - 1 || k > int(s)) outside += std::abs(row) + std::abs(column);
    }
    // Within a quarter of the width: the device-pixel lines that make it at
    // 2× overlap a little along some directions.
    EXPECT_NEAR(across, s, 0.45);
    EXPECT_NEAR(down, s, 0.45);
    EXPECT_NEAR(outside, 0, 0.05);
}

// Outlines of a large selection are stroked in pieces over several
// redraws; pieces of any size, and a pan or another selection between
// them, leave the pixels one stroke of all of them lays.
TEST_P(OverlayBitmapTest, OutlinesStrokedInPiecesEqualAFreshRender) {
    QList<Item> items;
    for (int i = 0; i < 48; ++i) {
        const double x = 40 + (i % 8) * 70 + (i % 3) * 9, y = 40 + (i / 8) * 65 - (i % 5) * 7;
        const AffineTransform at = AffineTransform::translation(x, y);
        const RGBA colour{0.2 + (i % 4) * 0.2, 0.3, 0.5, 1};
        items.append(i % 2 ? shape(Kind::ellipse(60 + i % 7, 40), at, colour)
                           : shape(Kind::rect(50, 55 + i % 6), at, colour));
    }
    doc->insert(items, "Add", false);
    QList<Uuid> some;
    for (int i = 0; i < items.size(); i += 3)
        some.append(items[i].id);
    // A piece as small as it comes: a few outlines.
    canvas->outlinePieceMs = 0;
    // One redraw: the first pieces, not all.
    auto firstPieces = [&] {
        canvas->update();
        QImage image(int(canvas->width() * backing()), int(canvas->height() * backing()),
                     QImage::Format_ARGB32_Premultiplied);
        image.setDevicePixelRatio(backing());
        QPainter painter(&image);
        canvas->draw(painter, canvas->rect());
        EXPECT_TRUE(canvas->outlinesPending());
    };
    // Nothing selected and drawn, then all selected and the first pieces
    // stroked.
    auto selectAllAnew = [&] {
        doc->setSelection({});
        frameOf(*canvas);
        canvas->selectAll();
        firstPieces();
    };
    const std::vector<std::pair<const char*, std::function<void()>>> steps = {
        {"Select All", [&] { canvas->selectAll(); }},
        {"deselect", [&] { doc->setSelection({}); }},
        {"Select All again", [&] { canvas->selectAll(); }},
        {"a pan by whole pixels between pieces",
         [&] {
             selectAllAnew();
             canvas->setOrigin(canvas->origin() + Point(13, -7));
         }},
        {"a pan by part of a pixel between pieces",
         [&] {
             selectAllAnew();
             canvas->setOrigin(canvas->origin() + Point(0.25, 0.5));
         }},
        {"another selection between pieces",
         [&] {
             selectAllAnew();
             doc->setSelection(some);
         }},
    };
    for (const auto& [name, change] : steps) {
        SCOPED_TRACE(name);
        change();
        if (!doc->selection().isEmpty()) firstPieces();
        expectFresh(name);
        EXPECT_FALSE(canvas->outlinesPending());
    }
}

// A shown canvas asks for the redraws that stroke the rest of the pieces.
TEST_P(OverlayBitmapTest, AShownCanvasStrokesAllPiecesByItself) {
    QList<Item> items;
    for (int i = 0; i < 60; ++i)
        items.append(rect(20 + (i % 10) * 60, 20 + (i / 10) * 70, 40, 50, RGBA{0, 0, 1, 1}));
    doc->insert(items, "Add", false);
    canvas->outlinePieceMs = 0;
    canvas->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(canvas.get()));
    canvas->selectAll();
    canvas->repaint();
    EXPECT_TRUE(canvas->outlinesPending());
    EXPECT_TRUE(QTest::qWaitFor([&] { return !canvas->outlinesPending(); }, 10000));
    canvas->hide();
}

INSTANTIATE_TEST_SUITE_P(Densities, OverlayBitmapTest, ::testing::Values(1.0, 2.0));

} // namespace
} // namespace kestrova::test
