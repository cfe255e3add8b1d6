// Grid lines per unit, grid size and zoom: anchored at the document origin,
// only inside the visible part of each artboard, never closer than 6 view
// points.

#include "CanvasSupport.h"

#include <cmath>

namespace kestrova::test {
namespace {

// Checks the minor and major line lists that CanvasView::gridLines computes from a drawing, a
// visible rectangle and a zoom, and then one painted frame. The computed cases build a bare
// drawing here and need no canvas; their line lists are reduced to distinct x positions, from
// which spacing and extent are read. The last test sets the fixture's own document and reads
// pixels back.
Drawing gridDrawing(Unit unit, double gridSize, QList<Rect> boards) {
    Drawing d;
    d.unit = unit;
    d.gridSize = gridSize;
    d.showGrid = true;
    d.boards.clear();
    for (const Rect& r : boards)
        d.boards.append(Board{Uuid::create(), "B", r, {1, 1, 1, 1}});
    return d;
}

// The distinct x positions of the vertical lines.
QList<double> verticals(const QList<QLineF>& lines) {
    QList<double> xs;
    // Exact comparison is enough, as a vertical line carries the same x at both ends. Positions
    // stay in the order met, so the first and last checks below rely on lines running left to
    // right.
    for (const QLineF& l : lines)
        if (l.x1() == l.x2() && !xs.contains(l.x1())) xs.append(l.x1());
    return xs;
}

double spacing(const QList<QLineF>& lines) {
    // Fewer than two positions give 0, so a lone line fails a spacing check instead of reading
    // past the list.
    const QList<double> xs = verticals(lines);
    return xs.size() < 2 ? 0 : xs[1] - xs[0];
}

TEST(GridTest, SpacingsPerUnitSizeAndZoom) {
    const double mm = 72 / 25.4;
    struct Case {
        Unit unit;
        double gridSize;
        double zoom;
        double minor; // expected spacing, 0 for none
        double major;
    };
    // Spacing times zoom decides: 9 at zoom 0.5 is 4.5 view points and drops out, while 6 at zoom
    // 1 is exactly 6 and stays. Minor lines also need a size above 0 and below the major spacing.
    const Case cases[] = {
        {Unit::mm, 5 * mm, 1, 5 * mm, 10 * mm}, // 14.17 view points apart
        {Unit::mm, 5 * mm, 0.3, 0, 10 * mm},    // minor 4.25 apart: gone
        {Unit::mm, 5 * mm, 0.2, 0, 0},          // major 5.67 apart: gone
        {Unit::inch, 9, 1, 9, 72},              //
        {Unit::inch, 9, 0.5, 0, 72},            // 4.5 apart
        {Unit::pt, 9, 1, 9, 72},                //
        {Unit::inch, 72, 1, 0, 72},             // not below the major spacing
        {Unit::inch, 100, 4, 0, 72},            //
        {Unit::inch, 0, 4, 0, 72},              //
        {Unit::mm, 20 * mm, 1, 0, 10 * mm},     //
        {Unit::inch, 6, 1, 6, 72},              // exactly 6 view points apart
        {Unit::inch, 1, 5.99, 0, 72},           //
    };
    for (const Case& c : cases) {
        const Drawing d = gridDrawing(c.unit, c.gridSize, {Rect(0, 0, 1000, 1000)});
        const CanvasView::GridLines grid = CanvasView::gridLines(d, Rect(0, 0, 2000, 2000), c.zoom);
        SCOPED_TRACE(testing::Message() << unitRawValue(c.unit).toStdString() << " " << c.gridSize
                                        << " at " << c.zoom);
        EXPECT_EQ(grid.minor.isEmpty(), c.minor == 0);
        EXPECT_EQ(grid.major.isEmpty(), c.major == 0);
        if (c.minor > 0) {
            EXPECT_NEAR(spacing(grid.minor), c.minor, 1e-9);
        }
        if (c.major > 0) {
            EXPECT_NEAR(spacing(grid.major), c.major, 1e-9);
            // The added one is the line at 0: with 72, floor(13.9) + 1 gives 14 lines, from 0 to
            // 936.
            EXPECT_EQ(verticals(grid.major).size(), int(std::floor(1000 / c.major)) + 1);
        }
    }
}

TEST(GridTest, LinesLieOnMultiplesFromTheOriginInsideTheVisiblePartOfEachArtboard) {
    const Drawing d = gridDrawing(Unit::inch, 9, {Rect(5, 5, 100, 100), Rect(500, 0, 50, 50)});
    // Cuts the first artboard, which spans 5 to 105, down to x 50 to 105 and y 40 to 105. The
    // multiples of 9 left in x run from 54 to 99, and 72 is the only major one.
    const Rect visible(50, 40, 300, 300); // the second artboard is not visible
    const CanvasView::GridLines grid = CanvasView::gridLines(d, visible, 1);
    const QList<double> xs = verticals(grid.minor);
    ASSERT_FALSE(xs.isEmpty());
    EXPECT_EQ(xs.first(), 54); // not 55, the artboard's corner plus 50
    EXPECT_EQ(xs.last(), 99);
    for (const QLineF& l : grid.minor) {
        EXPECT_GE(std::min(l.y1(), l.y2()), 40);
        EXPECT_LE(std::max(l.y1(), l.y2()), 105);
        EXPECT_GE(std::min(l.x1(), l.x2()), 50);
        EXPECT_LE(std::max(l.x1(), l.x2()), 105);
    }
    EXPECT_EQ(verticals(grid.major), QList<double>{72});
}

TEST(GridTest, WithoutArtboardsTheGridCoversTheVisiblePart) {
    const Drawing d = gridDrawing(Unit::pt, 10, {});
    // Spans x from -95 to 105, so the first multiple of 10 inside is -90; rounding down to -100
    // would leave the visible part.
    const CanvasView::GridLines grid = CanvasView::gridLines(d, Rect(-95, -20, 200, 100), 1);
    const QList<double> xs = verticals(grid.minor);
    EXPECT_EQ(xs.first(), -90);
    EXPECT_EQ(xs.last(), 100);
    Drawing hidden = d;
    hidden.showGrid = false;
    const CanvasView::GridLines none = CanvasView::gridLines(hidden, Rect(0, 0, 100, 100), 1);
    EXPECT_TRUE(none.minor.isEmpty() && none.major.isEmpty());
}

class GridDrawingTest : public CanvasTest {};

TEST_F(GridDrawingTest, MinorLinesWithoutArtboardsAreBlackAtHalfAlpha) {
    // Without artboards the lines lie straight on the white canvas colour, where half-alpha black
    // gives about 127.
    doc->drawing.boards.clear();
    doc->drawing.showGrid = true;
    doc->drawing.gridSize = 36;
    doc->drawing.canvasColor = RGBA{1, 1, 1, 1};
    canvas->setViewport(1, {0, 0}); // lines fill whole pixels
    const QImage image = frame();
    const QColor line = at(image, 36, 10.5);
    EXPECT_NEAR(line.red(), 127, 2);
    // Between the lines at 36 and 72, and between those at 0 and 36 in y, so the canvas colour
    // must be untouched.
    EXPECT_EQ(at(image, 50.5, 10.5), QColor(Qt::white));
}

} // namespace
} // namespace kestrova::test
