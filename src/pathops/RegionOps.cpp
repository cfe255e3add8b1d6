#include "pathops/RegionOps.h"

#include "model/PathGeometry.h"
#include "pathops/BandUnion.h"
#include "pathops/PathOps.h"
#include "platform/Rect.h"
#include "platform/SharedWork.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>
#include <numeric>

namespace kestrova::PathOps {

namespace {

// Points handed to one library call at the leaves of the tree: small
// enough that few edges cross each scan line, large enough that the pairwise
// unions above them stay few.
constexpr std::size_t leafPoints = 1000;
// Below this many points in all, the calling thread offsets the leaves alone.
constexpr std::size_t pointsPerHelper = 4000;

// Axis-aligned bounds, cheaper to build point by point than Rect.
struct Box {
    double minX = std::numeric_limits<double>::infinity();
    double minY = std::numeric_limits<double>::infinity();
    double maxX = -std::numeric_limits<double>::infinity();
    double maxY = -std::numeric_limits<double>::infinity();

    void add(Point p) {
        minX = std::min(minX, p.x);
        minY = std::min(minY, p.y);
        maxX = std::max(maxX, p.x);
        maxY = std::max(maxY, p.y);
    }
    void add(const Box& b) {
        minX = std::min(minX, b.minX);
        minY = std::min(minY, b.minY);
        maxX = std::max(maxX, b.maxX);
        maxY = std::max(maxY, b.maxY);
    }
    bool isEmpty() const { return !(minX <= maxX && minY <= maxY); }
};

// Boxes filed in a grid of square cells, about one box to a cell, so that
// the boxes that meet a box are found among the few sharing its cells
// rather than among all. A box is filed under every cell it covers; boxes
// that are empty or not finite are filed nowhere (they meet nothing).
class BoxGrid {
public:
    explicit BoxGrid(const std::vector<Box>& boxes) {
        Box all;
        std::vector<double> sides;
        sides.reserve(boxes.size());
        for (const Box& b : boxes)
            if (usable(b)) {
                all.add(b);
                sides.push_back(std::max(b.maxX - b.minX, b.maxY - b.minY));
            }
        if (sides.empty()) return;
        // Cells about the size of the middle box, and no more of them than
        // four per box.
        const std::size_t n = sides.size();
        std::nth_element(sides.begin(), sides.begin() + n / 2, sides.end());
        const double w = all.maxX - all.minX, h = all.maxY - all.minY;
        cell_ = std::max({sides[n / 2], std::sqrt(w * h / (4.0 * n)), 1e-3});
        while ((w / cell_ + 1) * (h / cell_ + 1) > 4.0 * n + 16)
            cell_ *= 2;
        x0_ = all.minX;
        y0_ = all.minY;
        columns_ = std::size_t(w / cell_) + 1;
        rows_ = std::size_t(h / cell_) + 1;
        cells_.resize(columns_ * rows_);
        for (std::size_t i = 0; i < boxes.size(); ++i)
            if (usable(boxes[i]))
                forCells(boxes[i], [&](std::size_t c) { cells_[c].push_back(i); });
    }

    // Calls f(j) for every box j filed under a cell that b covers: every
    // box that meets b, some more than once, and some that do not meet it.
    template <class F> void near(const Box& b, F&& f) const {
        if (cells_.empty() || !usable(b)) return;
        forCells(b, [&](std::size_t c) {
            for (std::size_t j : cells_[c])
                f(j);
        });
    }

    static bool meet(const Box& a, const Box& b) {
        return a.minX <= b.maxX && b.minX <= a.maxX && a.minY <= b.maxY && b.minY <= a.maxY;
    }

private:
    static bool usable(const Box& b) {
        return !b.isEmpty() && std::isfinite(b.minX) && std::isfinite(b.maxX) &&
               std::isfinite(b.minY) && std::isfinite(b.maxY);
    }

    std::size_t index(double v, double origin, std::size_t count) const {
        const double k = std::floor((v - origin) / cell_);
        return k <= 0 ? 0 : std::min(std::size_t(k), count - 1);
    }

    template <class F> void forCells(const Box& b, F&& f) const {
        const std::size_t c0 = index(b.minX, x0_, columns_), c1 = index(b.maxX, x0_, columns_);
        const std::size_t r0 = index(b.minY, y0_, rows_), r1 = index(b.maxY, y0_, rows_);
        for (std::size_t r = r0; r <= r1; ++r)
            for (std::size_t c = c0; c <= c1; ++c)
                f(r * columns_ + c);
    }

    double x0_ = 0, y0_ = 0, cell_ = 1;
    std::size_t columns_ = 0, rows_ = 0;
    std::vector<std::vector<std::size_t>> cells_;
};

struct Part {
    PolygonList polygons;
    Point centre;
    Box box;
    std::size_t points = 0;
    bool changed = false; // by widening: its rings may cross
};

std::size_t pointCount(const PolygonList& polygons) {
    std::size_t n = 0;
    for (const Polygon& p : polygons)
        n += p.size();
    return n;
}

Part makePart(PolygonList polygons) {
    Part part;
    for (const Polygon& p : polygons)
        for (Point q : p)
            part.box.add(q);
    part.centre = part.box.isEmpty() ? Point()
                                     : Point((part.box.minX + part.box.maxX) / 2,
                                             (part.box.minY + part.box.maxY) / 2);
    part.points = pointCount(polygons);
    part.polygons = std::move(polygons);
    return part;
}

// A leaf of nearby parts, offset in one call.
struct Leaf {
    PolygonList rings;
    std::size_t points = 0;
    bool changed = false; // widening changed one of its parts
};

// Sorts the parts into leaves of nearby parts, appended to `out` in the
// order of the tree: the parts are split at the median along the longer
// side of their centres' extent until a leaf holds few points.
void collectLeaves(std::vector<Part>& parts, std::size_t first, std::size_t last,
                   std::vector<Leaf>& out) {
    std::size_t points = 0;
    for (std::size_t i = first; i < last; ++i)
        points += parts[i].points;
    if (last - first == 1 || points <= leafPoints) {
        Leaf leaf;
        leaf.points = points;
        for (std::size_t i = first; i < last; ++i) {
            leaf.rings.insert(leaf.rings.end(), std::make_move_iterator(parts[i].polygons.begin()),
                              std::make_move_iterator(parts[i].polygons.end()));
            leaf.changed = leaf.changed || parts[i].changed;
        }
        out.push_back(std::move(leaf));
        return;
    }
    Rect extent = Rect::null();
    for (std::size_t i = first; i < last; ++i)
        extent = extent.united(parts[i].centre);
    const bool alongX = extent.width() >= extent.height();
    const std::size_t mid = first + (last - first) / 2;
    std::nth_element(
        parts.begin() + std::ptrdiff_t(first), parts.begin() + std::ptrdiff_t(mid),
        parts.begin() + std::ptrdiff_t(last), [&](const Part& a, const Part& b) {
            // Ties (rows of equal glyphs) go by the other axis.
            return alongX ? std::pair(a.centre.x, a.centre.y) < std::pair(b.centre.x, b.centre.y)
                          : std::pair(a.centre.y, a.centre.x) < std::pair(b.centre.y, b.centre.x);
        });
    collectLeaves(parts, first, mid, out);
    collectLeaves(parts, mid, last, out);
}

// Marks the points of poly[first..last] (indexes modulo n) to keep. A run of
// points is replaced by its chord only when the outline moves outward, to
// the side given by `side` (+1: the left of the direction of travel, −1:
// the right): none of the points lies beyond the chord on the other side.
// The chord then closes a pocket of the region; the region grown by `reach`
// grows by at most the pocket's depth, and by at most the depth of the cap
// that a disc of radius `reach` can reach into the pocket through the chord
// when the pocket is shallower than `reach`. A run is replaced when one of
// these stays within `tolerance`.
void outwardPeucker(const Polygon& poly, std::size_t first, std::size_t last, double side,
                    double tolerance, double reach, std::vector<char>& keep) {
    const std::size_t n = poly.size();
    const double tol2 = tolerance * tolerance;
    std::vector<std::pair<std::size_t, std::size_t>> stack{{first, last}};
    while (!stack.empty()) {
        const auto [a, b] = stack.back();
        stack.pop_back();
        if (b - a < 2) continue;
        const Point pa = poly[a % n];
        const Point d = poly[b % n] - pa;
        const double len2 = dot(d, d);
        // The point farthest behind the chord, and the point farthest from it.
        double behind = 0, deepest = 0;
        std::size_t atBehind = a, atDeepest = a;
        for (std::size_t k = a + 1; k < b; ++k) {
            const Point v = poly[k % n] - pa;
            const double cross = side * (d.x * v.y - d.y * v.x);
            const double d2 = len2 > 0 ? cross * cross / len2 : dot(v, v);
            if ((cross < 0 || len2 == 0) && d2 > behind) {
                behind = d2;
                atBehind = k;
            }
            if (d2 > deepest) {
                deepest = d2;
                atDeepest = k;
            }
        }
        // Points behind the chord by less than the coordinates' rounding
        // count as on it.
        constexpr double onChord2 = 1e-12;
        std::size_t at = a;
        if (behind > onChord2) {
            at = atBehind;
        } else if (deepest > tol2) {
            const double cap = reach * reach > len2 / 4 && deepest < reach * reach
                                   ? reach - std::sqrt(reach * reach - len2 / 4)
                                   : std::numeric_limits<double>::infinity();
            if (cap > tolerance) at = atDeepest;
        }
        if (at == a) continue;
        keep[at % n] = 1;
        stack.push_back({a, at});
        stack.push_back({at, b});
    }
}

// ---- Buried parts -----------------------------------------------------------
// Grown by delta, the region is the union of its parts grown by delta, and
// where parts crowd (glyphs of lines of text, shapes scattered densely) most
// grown parts lie wholly inside the others: they add nothing to the result
// but cost the library most of its work. A grid of square cells finds them
// conservatively. Points are sampled along every outline; a cell is known to
// lie inside the grown region when all of it lies within delta of one
// sample. A part is dropped when every cell that comes within delta of its
// outline is known. The grown region is then exactly the kept parts grown by
// delta together with the known cells, of which only those that no kept
// part vouches for need to be added.

// Cells per delta: finer cells know more of the grown region but cost more.
constexpr double cellsPerDelta = 8;
// At most this many cells; coarser cells beyond.
constexpr double maxCells = 4.0e6;
// The library's round joins lie up to 0.01 inside their true arcs, and
// coordinates are rounded to 0.0001: a cell is known, or vouched for by the
// kept parts, only when it lies this much inside their true growth.
constexpr double coverMargin = 0.025;
// Few parts (a picture's outline) are seldom buried in each other.
constexpr std::size_t minPartsToDrop = 64;
// Below this many cells per delta too little can be known.
constexpr double minCellsPerDelta = 3;
// Rows of cells worth a thread of their own when marking.
constexpr std::size_t rowsPerBand = 64;

class CellGrid {
public:
    CellGrid(const Box& extent, double cell) : h_(cell), x0_(extent.minX), y0_(extent.minY) {
        nx_ = static_cast<int>(std::ceil((extent.maxX - extent.minX) / cell)) + 1;
        ny_ = static_cast<int>(std::ceil((extent.maxY - extent.minY) / cell)) + 1;
        diff_.assign(std::size_t(nx_ + 1) * std::size_t(ny_), 0);
    }

    int nx() const { return nx_; }
    int ny() const { return ny_; }
    std::size_t size() const { return std::size_t(nx_) * std::size_t(ny_); }
    Point corner(int x, int y) const { return {x0_ + x * h_, y0_ + y * h_}; }

    // Marks, for every sample, the cells that lie wholly within r of it.
    // Bands of rows are marked side by side, each by one thread.
    std::vector<char> within(const std::vector<Point>& samples, double r) {
        std::vector<char> marked(size(), 0);
        const std::size_t bands =
            std::min<std::size_t>(spareCores() + 1, std::size_t(ny_) / rowsPerBand + 1);
        shareWork(bands, bands, {}, [&](std::size_t band) {
            const int first = int(std::size_t(ny_) * band / bands);
            const int last = int(std::size_t(ny_) * (band + 1) / bands);
            markRows(samples, r, first, last, marked);
        });
        return marked;
    }

    // Prepares allWithin and boxWithin for the given marks.
    void count(const std::vector<char>& marked) {
        const std::size_t stride = std::size_t(nx_ + 1);
        unmarkedBefore_.assign(stride * std::size_t(ny_), 0);
        unmarkedAbove_.assign(stride * std::size_t(ny_ + 1), 0);
        for (int y = 0; y < ny_; ++y) {
            const std::size_t row = std::size_t(y) * stride;
            for (int x = 0; x < nx_; ++x) {
                unmarkedBefore_[row + std::size_t(x) + 1] =
                    unmarkedBefore_[row + std::size_t(x)] +
                    (marked[std::size_t(y) * std::size_t(nx_) + std::size_t(x)] ? 0 : 1);
                unmarkedAbove_[row + stride + std::size_t(x) + 1] =
                    unmarkedAbove_[row + std::size_t(x) + 1] +
                    unmarkedBefore_[row + std::size_t(x) + 1];
            }
        }
    }

    // Whether every cell that meets the box is marked (as last counted);
    // cells off the grid are not.
    bool boxWithin(const Box& b) const {
        const int x0 = static_cast<int>(std::floor((b.minX - x0_) / h_));
        const int x1 = static_cast<int>(std::floor((b.maxX - x0_) / h_));
        const int y0 = static_cast<int>(std::floor((b.minY - y0_) / h_));
        const int y1 = static_cast<int>(std::floor((b.maxY - y0_) / h_));
        if (x0 < 0 || y0 < 0 || x1 >= nx_ || y1 >= ny_) return false;
        const std::size_t stride = std::size_t(nx_ + 1);
        auto at = [&](int x, int y) {
            return unmarkedAbove_[std::size_t(y) * stride + std::size_t(x)];
        };
        return at(x1 + 1, y1 + 1) - at(x0, y1 + 1) - at(x1 + 1, y0) + at(x0, y0) == 0;
    }

    // Whether every cell that comes within r of a sample is marked (as last
    // counted); cells off the grid are not.
    bool allWithin(const std::vector<Point>& samples, double r) const {
        for (Point s : samples) {
            const double sx = (s.x - x0_) / h_, sy = (s.y - y0_) / h_, rr = r / h_;
            const int y0 = static_cast<int>(std::floor(sy - rr));
            const int y1 = static_cast<int>(std::floor(sy + rr));
            if (y0 < 0 || y1 >= ny_) return false;
            for (int y = y0; y <= y1; ++y) {
                const double gy = std::max({0.0, y - sy, sy - (y + 1)});
                const double gx = std::sqrt(std::max(0.0, rr * rr - gy * gy));
                const int x0 = static_cast<int>(std::floor(sx - gx));
                const int x1 = static_cast<int>(std::floor(sx + gx));
                if (x0 < 0 || x1 >= nx_) return false;
                const std::size_t row = std::size_t(y) * std::size_t(nx_ + 1);
                if (unmarkedBefore_[row + std::size_t(x1) + 1] !=
                    unmarkedBefore_[row + std::size_t(x0)])
                    return false;
            }
        }
        return true;
    }

private:
    // Rows [first, last) of within().
    void markRows(const std::vector<Point>& samples, double r, int first, int last,
                  std::vector<char>& marked) {
        const std::size_t stride = std::size_t(nx_ + 1);
        std::fill(diff_.begin() + std::ptrdiff_t(std::size_t(first) * stride),
                  diff_.begin() + std::ptrdiff_t(std::size_t(last) * stride), 0);
        const double rr = r / h_;
        for (Point s : samples) {
            const double sx = (s.x - x0_) / h_, sy = (s.y - y0_) / h_;
            const int y0 = std::max(first, static_cast<int>(std::ceil(sy - rr)));
            const int y1 = std::min(last - 1, static_cast<int>(std::floor(sy + rr)) - 1);
            for (int y = y0; y <= y1; ++y) {
                const double fy = std::max(std::abs(y - sy), std::abs(y + 1 - sy));
                if (fy > rr) continue;
                const double fx = std::sqrt(rr * rr - fy * fy);
                const int x0 = std::max(0, static_cast<int>(std::ceil(sx - fx)));
                const int x1 = std::min(nx_ - 1, static_cast<int>(std::floor(sx + fx)) - 1);
                if (x0 > x1) continue;
                const std::size_t row = std::size_t(y) * stride;
                ++diff_[row + std::size_t(x0)];
                --diff_[row + std::size_t(x1) + 1];
            }
        }
        for (int y = first; y < last; ++y) {
            std::int32_t run = 0;
            const std::size_t row = std::size_t(y) * stride;
            for (int x = 0; x < nx_; ++x) {
                run += diff_[row + std::size_t(x)];
                marked[std::size_t(y) * std::size_t(nx_) + std::size_t(x)] = run > 0;
            }
        }
    }

    double h_;
    double x0_, y0_;
    int nx_ = 0, ny_ = 0;
    std::vector<std::int32_t> diff_;
    std::vector<std::int32_t> unmarkedBefore_;
    std::vector<std::int32_t> unmarkedAbove_; // unmarked cells above and before
};

// Points along the rings' edges at most `step` apart, so that every point
// of an edge lies within step / 2 of one.
std::vector<Point> outlineSamples(const PolygonList& rings, double step) {
    std::vector<Point> out;
    for (const Polygon& ring : rings) {
        const std::size_t n = ring.size();
        for (std::size_t i = 0; i < n; ++i) {
            const Point a = ring[i];
            const Point d = ring[(i + 1) % n] - a;
            const int steps = std::max(1, static_cast<int>(std::ceil(std::sqrt(dot(d, d)) / step)));
            for (int k = 0; k < steps; ++k)
                out.push_back(a + d * (double(k) / steps));
        }
    }
    return out;
}

// Cell-aligned rectangles covering the marked cells, rows of equal runs
// merged.
PolygonList rectangles(const CellGrid& grid, const std::vector<char>& marked) {
    struct Open {
        int x0, x1, y0;
    };
    PolygonList out;
    auto close = [&](const Open& o, int y1) {
        const Point a = grid.corner(o.x0, o.y0);
        const Point b = grid.corner(o.x1 + 1, y1);
        out.push_back({a, {b.x, a.y}, b, {a.x, b.y}});
    };
    std::vector<Open> open, next;
    for (int y = 0; y <= grid.ny(); ++y) {
        next.clear();
        std::size_t k = 0;
        int x = 0;
        const std::size_t row = std::size_t(y) * std::size_t(grid.nx());
        while (y < grid.ny() && x < grid.nx()) {
            if (!marked[row + std::size_t(x)]) {
                ++x;
                continue;
            }
            int x1 = x;
            while (x1 + 1 < grid.nx() && marked[row + std::size_t(x1) + 1])
                ++x1;
            // Runs of the row above that start before this one end here.
            while (k < open.size() && open[k].x0 < x) {
                close(open[k], y);
                ++k;
            }
            if (k < open.size() && open[k].x0 == x && open[k].x1 == x1) {
                next.push_back(open[k]);
                ++k;
            } else {
                next.push_back({x, x1, y});
            }
            x = x1 + 1;
        }
        for (; k < open.size(); ++k)
            close(open[k], y);
        std::swap(open, next);
    }
    return out;
}

// Any points of the outlines mark cells that lie inside the growth. Every
// other sample, two cells apart, marks nearly as many as all of them (the
// envelope of their discs dips by about a sixteenth of a cell between two)
// at half the cost.
void addEveryOther(const std::vector<Point>& samples, std::vector<Point>& out) {
    for (std::size_t k = 0; k < samples.size(); k += 2)
        out.push_back(samples[k]);
}

// Drops the parts whose growth by delta adds nothing to the growth of the
// whole (see above) and returns the cells to add instead, as rectangles.
PolygonList dropBuried(std::vector<Part>& parts, double delta) {
    Box extent;
    for (const Part& p : parts)
        extent.add(p.box);
    if (extent.isEmpty() || !(delta > 0)) return {};
    double cell = delta / cellsPerDelta;
    const double margin = delta + 2 * cell;
    extent.add(Point(extent.minX - margin, extent.minY - margin));
    extent.add(Point(extent.maxX + margin, extent.maxY + margin));
    const double area = (extent.maxX - extent.minX) * (extent.maxY - extent.minY);
    cell = std::max(cell, std::sqrt(area / maxCells));
    if (!std::isfinite(cell) || delta / cell < minCellsPerDelta) return {};
    CellGrid grid(extent, cell);

    const double step = cell;
    std::vector<std::vector<Point>> samples;
    samples.reserve(parts.size());
    std::vector<Point> all;
    for (const Part& p : parts) {
        samples.push_back(outlineSamples(p.polygons, step));
        addEveryOther(samples.back(), all);
    }
    std::vector<char> known = grid.within(all, delta - coverMargin);
    grid.count(known);

    // Everything within delta of a part's outline lies within delta + step / 2
    // of its samples; the part itself does too when no point of it is farther
    // than delta from its outline, which half its shorter side guarantees.
    std::vector<char> drop(parts.size(), 0);
    std::size_t dropped = 0;
    for (std::size_t i = 0; i < parts.size(); ++i) {
        const Box& b = parts[i].box;
        if (std::min(b.maxX - b.minX, b.maxY - b.minY) / 2 > delta) continue;
        // The box grown by the reach holds all of it: a quick answer first.
        const double reach = delta + step / 2;
        const Box around{b.minX - reach, b.minY - reach, b.maxX + reach, b.maxY + reach};
        if (grid.boxWithin(around) || grid.allWithin(samples[i], reach)) {
            drop[i] = 1;
            ++dropped;
        }
    }
    if (dropped == 0) return {};
    std::vector<Part> kept;
    all.clear();
    for (std::size_t i = 0; i < parts.size(); ++i) {
        if (drop[i]) continue;
        addEveryOther(samples[i], all);
        kept.push_back(std::move(parts[i]));
    }
    parts = std::move(kept);

    // The known cells that the kept parts do not vouch for themselves.
    const std::vector<char> vouched = grid.within(all, delta - coverMargin);
    for (std::size_t k = 0; k < known.size(); ++k)
        known[k] = known[k] && !vouched[k];
    return rectangles(grid, known);
}

} // namespace

PolygonList widened(const PolygonList& region, double tolerance, double reach) {
    // The region lies on the left of travel along every ring when its outer
    // rings, the largest among them, run with positive area.
    double largest = 0;
    for (const Polygon& poly : region) {
        const double a = signedArea(poly);
        if (std::abs(a) > std::abs(largest)) largest = a;
    }
    const double side = largest < 0 ? -1 : 1;
    PolygonList out;
    out.reserve(region.size());
    for (const Polygon& poly : region) {
        const std::size_t n = poly.size();
        if (n <= 4) {
            if (n >= 3) out.push_back(poly);
            continue;
        }
        // Split the ring at point 0 and the point farthest from it.
        std::size_t far = 0;
        double farthest = -1;
        for (std::size_t k = 1; k < n; ++k) {
            const Point d = poly[k] - poly[0];
            if (dot(d, d) > farthest) {
                farthest = dot(d, d);
                far = k;
            }
        }
        std::vector<char> keep(n, 0);
        keep[0] = keep[far] = 1;
        outwardPeucker(poly, 0, far, side, tolerance, reach, keep);
        outwardPeucker(poly, far, n, side, tolerance, reach, keep);
        Polygon kept;
        for (std::size_t k = 0; k < n; ++k)
            if (keep[k]) kept.push_back(poly[k]);
        if (kept.size() >= 3) out.push_back(std::move(kept));
    }
    return out;
}

std::vector<PolygonList> components(const PolygonList& region) {
    std::vector<double> areas;
    areas.reserve(region.size());
    double largest = 0;
    for (const Polygon& p : region) {
        areas.push_back(signedArea(p));
        if (std::abs(areas.back()) > std::abs(largest)) largest = areas.back();
    }
    std::vector<PolygonList> out;
    if (largest == 0 || !std::isfinite(largest)) return out;
    std::vector<std::size_t> outers, holes;
    for (std::size_t i = 0; i < region.size(); ++i) {
        if (areas[i] * largest > 0)
            outers.push_back(i);
        else if (areas[i] != 0)
            holes.push_back(i);
    }
    std::vector<Rect> boxes(region.size());
    for (std::size_t i = 0; i < region.size(); ++i)
        boxes[i] = Rect::bounding(region[i]);
    std::vector<Box> outerBoxes(outers.size());
    for (std::size_t k = 0; k < outers.size(); ++k) {
        out.push_back({region[outers[k]]});
        for (Point p : region[outers[k]])
            outerBoxes[k].add(p);
    }
    const BoxGrid grid(outerBoxes);
    for (std::size_t h : holes) {
        // The smallest outer ring around the hole holds it directly; it
        // covers the hole's bounds, and so their cells.
        Box holeBox;
        for (Point p : region[h])
            holeBox.add(p);
        std::size_t best = outers.size();
        grid.near(holeBox, [&](std::size_t k) {
            const std::size_t o = outers[k];
            if (k == best || !boxes[o].contains(boxes[h]) ||
                !containsEvenOdd(region[o], region[h].front()))
                return;
            if (best == outers.size() || std::abs(areas[o]) < std::abs(areas[outers[best]]) ||
                (std::abs(areas[o]) == std::abs(areas[outers[best]]) && k < best))
                best = k;
        });
        if (best != outers.size()) out[best].push_back(region[h]);
    }
    return out;
}

PolygonList uniteRegions(std::vector<PolygonList> regions, const std::vector<char>& normalised) {
    struct Ring {
        Box box;
        std::size_t region;
        Polygon* points;
    };
    std::vector<Ring> rings;
    for (std::size_t r = 0; r < regions.size(); ++r)
        for (Polygon& p : regions[r]) {
            Ring ring{Box(), r, &p};
            for (Point q : p)
                ring.box.add(q);
            rings.push_back(ring);
        }
    if (rings.empty()) return {};
    // Groups of rings whose bounds meet, directly or through others, found
    // through a grid of the bounds.
    std::vector<std::size_t> group(rings.size());
    std::iota(group.begin(), group.end(), std::size_t(0));
    auto root = [&](std::size_t i) {
        while (group[i] != i)
            i = group[i] = group[group[i]];
        return i;
    };
    std::vector<Box> boxes(rings.size());
    for (std::size_t i = 0; i < rings.size(); ++i)
        boxes[i] = rings[i].box;
    const BoxGrid grid(boxes);
    for (std::size_t i = 0; i < rings.size(); ++i)
        grid.near(boxes[i], [&](std::size_t j) {
            if (j < i && BoxGrid::meet(boxes[i], boxes[j])) group[root(i)] = root(j);
        });
    // A group of rings of one normalised region is already the union there.
    const std::size_t none = rings.size();
    std::vector<std::size_t> region(rings.size(), none);
    std::vector<char> mixed(rings.size(), 0);
    for (std::size_t i = 0; i < rings.size(); ++i) {
        const std::size_t g = root(i);
        const std::size_t r = rings[i].region;
        if (!(r < normalised.size() && normalised[r]) || rings[i].points->size() < 3) mixed[g] = 1;
        if (region[g] == none)
            region[g] = r;
        else if (region[g] != r)
            mixed[g] = 1;
    }
    std::vector<PolygonList> pending(rings.size());
    std::vector<std::size_t> groups;
    for (std::size_t i = 0; i < rings.size(); ++i) {
        const std::size_t g = root(i);
        if (pending[g].empty()) groups.push_back(g);
        pending[g].push_back(std::move(*rings[i].points));
    }
    PolygonList out;
    for (std::size_t g : groups) {
        PolygonList united = mixed[g] ? uniteInBands(pending[g]) : std::move(pending[g]);
        out.insert(out.end(), std::make_move_iterator(united.begin()),
                   std::make_move_iterator(united.end()));
    }
    return out;
}

SplitRegion splitForOffset(const PolygonList& region) {
    SplitRegion out;
    if (pointCount(region) <= leafPoints) {
        // Offset in one call: not worth splitting.
        if (!region.empty()) out.parts.push_back(region);
        return out;
    }
    out.parts = components(region);
    return out;
}

SplitRegion widened(const SplitRegion& region, double tolerance, double reach) {
    SplitRegion out;
    out.widened = true;
    const std::size_t n = region.parts.size();
    std::size_t points = 0;
    for (const PolygonList& part : region.parts)
        points += pointCount(part);
    out.parts.resize(n);
    out.changed.resize(n);
    shareWork(n, points / pointsPerHelper, {}, [&](std::size_t k) {
        const PolygonList& part = region.parts[k];
        out.parts[k] = widened(part, tolerance, reach);
        const PolygonList& made = out.parts[k];
        out.changed[k] = made.size() != part.size() || pointCount(made) != pointCount(part);
    });
    return out;
}

PolygonList offsetRound(const PolygonList& region, double delta) {
    return offsetRound(splitForOffset(region), delta);
}

PolygonList offsetRound(const SplitRegion& region, double delta) {
    if (region.parts.empty() || !std::isfinite(delta)) return {};
    const bool wide = region.widened;
    auto changed = [&](std::size_t k) {
        return wide && (k >= region.changed.size() || region.changed[k]);
    };
    // Rings that widening changed are normalised again first.
    auto offsetLeaf = [delta](const PolygonList& rings, bool normalise) {
        return offset(normalise ? unite(rings, FillRule::nonZero) : rings, Join::round,
                      End::polygon, delta);
    };
    if (region.parts.size() == 1) return offsetLeaf(region.parts.front(), changed(0));
    std::vector<Part> parts;
    parts.reserve(region.parts.size());
    for (std::size_t k = 0; k < region.parts.size(); ++k) {
        parts.push_back(makePart(region.parts[k]));
        parts.back().changed = changed(k);
    }
    PolygonList filler =
        delta > 0 && parts.size() >= minPartsToDrop ? dropBuried(parts, delta) : PolygonList();
    std::vector<Leaf> leaves;
    collectLeaves(parts, 0, parts.size(), leaves);
    // The leaves are offset side by side on the cores there are; the
    // results are taken in the tree's order, so the outcome does not depend
    // on which thread finished first.
    std::vector<PolygonList> done(leaves.size());
    std::size_t points = 0;
    for (const Leaf& leaf : leaves)
        points += leaf.points;
    shareWork(leaves.size(), points / pointsPerHelper, {},
              [&](std::size_t k) { done[k] = offsetLeaf(leaves[k].rings, leaves[k].changed); });
    PolygonList grown;
    for (PolygonList& rings : done)
        grown.insert(grown.end(), std::make_move_iterator(rings.begin()),
                     std::make_move_iterator(rings.end()));
    if (!filler.empty()) {
        // The cells run the way of the outer rings, which the largest ring
        // of the normalised leaf results is.
        double sign = 0;
        for (const Polygon& ring : grown) {
            const double a = signedArea(ring);
            if (std::abs(a) > std::abs(sign)) sign = a;
        }
        for (Polygon& cell : filler) {
            if (signedArea(cell) * sign < 0) std::reverse(cell.begin(), cell.end());
            grown.push_back(std::move(cell));
        }
    }
    // The parts lie apart, and so do what is left of them when shrunk
    // (widened, they may reach over each other).
    if (delta < 0 && !wide) return grown;
    // One sweep over the leaves' results costs less than uniting them
    // pairwise: each pairwise union sweeps again over what the one below
    // already merged; over a wide area, one sweep per band.
    return uniteInBands(grown);
}

bool containsEvenOdd(const Polygon& poly, Point p) {
    bool inside = false;
    const std::size_t n = poly.size();
    for (std::size_t i = 0, j = n - 1; i < n; j = i++) {
        const Point a = poly[i];
        const Point b = poly[j];
        if ((a.y > p.y) != (b.y > p.y) && p.x < (b.x - a.x) * (p.y - a.y) / (b.y - a.y) + a.x)
            inside = !inside;
    }
    return inside;
}

} // namespace kestrova::PathOps
