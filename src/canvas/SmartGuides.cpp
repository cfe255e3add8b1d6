/*
 * Works out how far a dragged rectangle or point is pulled onto nearby boxes or onto the grid. The
 * boxes are gathered from the drawing and split into three x and three y values apiece; the moving
 * geometry is compared with these one axis at a time, and the grid then takes an axis that stayed
 * free. Nothing is cached, so a call sees the drawing as it is at that moment; the drawing is held
 * by reference and must outlive the object. snapMove() empties the guide list first, while
 * snapPoint() and addGuides() add to what is there.
 */
#include "canvas/SmartGuides.h"

#include "pathops/Geometry.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <optional>

namespace kestrova {

namespace {

std::array<double, 3> xsOf(const Rect& r) {
    return {r.minX(), r.midX(), r.maxX()};
}
std::array<double, 3> ysOf(const Rect& r) {
    return {r.minY(), r.midY(), r.maxY()};
}

// Halves away from zero, as std::round does.
double toGrid(double v, double g) {
    // g must be above zero, which the callers check through gridSize(). With g = 10, 14 gives 10
    // and -15 gives -20.
    return std::round(v / g) * g;
}

// The correction d = line − edge of smallest |d| under the tolerance; the
// first found wins ties.
std::optional<double> nearestCorrection(const std::array<double, 3>& edges,
                                        const QList<double>& lines, double tol) {
    std::optional<double> best;
    for (double e : edges)
        for (double line : lines) {
            // With edges 0, 50 and 100 and a line at 103, the differences are 103, 53 and 3; under
            // a tolerance of 5 just the 3 counts, and it moves the right edge onto the line.
            const double d = line - e;
            if (std::abs(d) < tol && (!best || std::abs(d) < std::abs(*best))) best = d;
        }
    return best;
}

} // namespace

// Returns 0 both when grid snapping is off and when the stored size is not positive, so callers
// need one test before they divide by it.
double SmartGuides::gridSize() const {
    return drawing_.snapToGrid && drawing_.gridSize > 0 ? drawing_.gridSize : 0;
}

QList<Rect> SmartGuides::boxes(const QSet<Uuid>& exclude) const {
    QList<Rect> result;
    // Artboards are taken wherever they lie; the test against the visible area below applies to
    // items alone.
    for (const Board& board : drawing_.boards)
        if (!exclude.contains(board.id)) result.append(board.rect);
    Geometry& geometry = Geometry::shared();
    for (const Item& item : drawing_.items) {
        if (item.hidden || exclude.contains(item.id)) continue;
        const Rect b = bounds_ ? bounds_(item) : geometry.worldBounds(item);
        if (b.isNull()) continue;
        // A negative inset grows the visible area by the item's own size. With 0 to 100 visible
        // across, an item 20 wide at 110 still gives lines, as the area reaches to 120; one at 130
        // does not.
        if (!visible_.insetBy(-b.width(), -b.height()).intersects(b)) continue;
        result.append(b);
    }
    return result;
}

SmartGuides::Lines SmartGuides::snapLines(const QSet<Uuid>& exclude) const {
    Lines lines;
    lines.boxes = boxes(exclude);
    for (const Rect& box : lines.boxes) {
        for (double x : xsOf(box))
            lines.xs.append(x);
        for (double y : ysOf(box))
            lines.ys.append(y);
    }
    return lines;
}

Point SmartGuides::snapMove(Point delta, const Rect& start, const QSet<Uuid>& exclude,
                            QList<Segment>& guides) const {
    guides.clear();
    if (start.isNull()) return delta;
    const Rect moved = start.offsetBy(delta.x, delta.y);
    // The tolerance is in view points, so it is divided by the zoom to compare world distances: at
    // zoom 2 the pull reaches 2.5 units and feels the same on the display.
    const double tol = tolerance / zoom_;
    bool guidedX = false;
    bool guidedY = false;
    if (drawing_.smartGuides) {
        const Lines lines = snapLines(exclude);
        if (std::optional<double> d = nearestCorrection(xsOf(moved), lines.xs, tol)) {
            delta.x += *d;
            guidedX = true;
        }
        if (std::optional<double> d = nearestCorrection(ysOf(moved), lines.ys, tol)) {
            delta.y += *d;
            guidedY = true;
        }
        // The guides are built from the corrected offset. The grid step below leaves a guided axis
        // alone, so its guides stay true for the returned offset.
        addGuides(start.offsetBy(delta.x, delta.y), exclude, guides);
    }
    if (const double g = gridSize(); g > 0) {
        // The grid applies to the resulting left edge, not to the offset, so an item that began
        // off the grid lands on it: start 3 and offset 9 give 12, which rounds to 10, and the
        // offset becomes 7.
        if (!guidedX) delta.x = toGrid(start.minX() + delta.x, g) - start.minX();
        if (!guidedY) delta.y = toGrid(start.minY() + delta.y, g) - start.minY();
    }
    return delta;
}

void SmartGuides::addGuides(const Rect& r, const QSet<Uuid>& exclude,
                            QList<Segment>& guides) const {
    // Corrected edges can miss a line by a rounding error, so equality is tested with this small
    // allowance.
    constexpr double near = 0.01;
    const QList<Rect> all = boxes(exclude);
    auto linesUp = [](const std::array<double, 3>& values, double v) {
        for (double value : values)
            if (std::abs(value - v) < near) return true;
        return false;
    };
    // Along one axis: the values of `r` that line up with boxes give a
    // segment across, spanning `r` and those boxes.
    auto along = [&](auto values, auto spanOf, auto segment) {
        // If `r` covers y 0 to 10 and a box covers y 50 to 80 with an edge at the same x = 100,
        // the segment runs from (100, 0) to (100, 80). Further boxes on that line lengthen it
        // instead of adding another.
        for (double v : values(r)) {
            auto [lo, hi] = spanOf(r);
            bool any = false;
            for (const Rect& box : all)
                if (linesUp(values(box), v)) {
                    any = true;
                    lo = std::min(lo, spanOf(box).first);
                    hi = std::max(hi, spanOf(box).second);
                }
            if (any) guides.append(segment(v, lo, hi));
        }
    };
    along(
        xsOf, [](const Rect& b) { return std::pair(b.minY(), b.maxY()); },
        [](double v, double lo, double hi) {
            return Segment{{v, lo}, {v, hi}};
        });
    along(
        ysOf, [](const Rect& b) { return std::pair(b.minX(), b.maxX()); },
        [](double v, double lo, double hi) {
            return Segment{{lo, v}, {hi, v}};
        });
}

Point SmartGuides::snapPoint(Point p, const QSet<Uuid>& exclude, QList<Segment>& guides) const {
    const double tol = tolerance / zoom_;
    bool guidedX = false;
    bool guidedY = false;
    if (drawing_.smartGuides) {
        const Lines lines = snapLines(exclude);
        auto nearest = [](const QList<double>& values, double v) {
            // first() needs a list that is not empty, which both uses below check beforehand. On a
            // tie the earlier line wins.
            double best = values.first();
            for (double value : values)
                if (std::abs(value - v) < std::abs(best - v)) best = value;
            return best;
        };
        if (!lines.xs.isEmpty()) {
            const double x = nearest(lines.xs, p.x);
            if (std::abs(x - p.x) < tol) {
                p.x = x;
                guidedX = true;
            }
        }
        if (!lines.ys.isEmpty()) {
            const double y = nearest(lines.ys, p.y);
            if (std::abs(y - p.y) < tol) {
                p.y = y;
                guidedY = true;
            }
        }
        constexpr double reach = 2000;
        // Both axes are settled against the lines before the guides are built, so when both snap,
        // the two guides cross at the snapped point. If the grid then moves the free axis, the
        // point slides along its guide and stays on it.
        if (guidedX) guides.append({Point{p.x, p.y - reach}, Point{p.x, p.y + reach}});
        if (guidedY) guides.append({Point{p.x - reach, p.y}, Point{p.x + reach, p.y}});
    }
    if (const double g = gridSize(); g > 0) {
        if (!guidedX) p.x = toGrid(p.x, g);
        if (!guidedY) p.y = toGrid(p.y, g);
    }
    return p;
}

} // namespace kestrova
