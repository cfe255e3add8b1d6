#include "pathops/RegionOps.h"

#include "model/PathGeometry.h"
#include "pathops/PathOps.h"
#include "platform/Rect.h"

#include <algorithm>
#include <cmath>
#include <numeric>

namespace kestrova::PathOps {

namespace {

// Points handed to one library call at the leaves of the tree: small
// enough that few edges cross each scan line, large enough that the pairwise
// unions above them stay few.
constexpr std::size_t leafPoints = 1000;

struct Part {
    PolygonList polygons;
    Point centre;
    std::size_t points = 0;
};

std::size_t pointCount(const PolygonList& polygons) {
    std::size_t n = 0;
    for (const Polygon& p : polygons)
        n += p.size();
    return n;
}

Part makePart(PolygonList polygons) {
    Rect box = Rect::null();
    for (const Polygon& p : polygons)
        box = box.united(Rect::bounding(p));
    Part part;
    part.centre = box.isNull() ? Point() : box.center();
    part.points = pointCount(polygons);
    part.polygons = std::move(polygons);
    return part;
}

template <typename Leaf>
PolygonList reduce(std::vector<Part>& parts, std::size_t first, std::size_t last,
                   const Leaf& leaf) {
    std::size_t points = 0;
    for (std::size_t i = first; i < last; ++i)
        points += parts[i].points;
    if (last - first == 1 || points <= leafPoints) {
        PolygonList all;
        for (std::size_t i = first; i < last; ++i)
            all.insert(all.end(), std::make_move_iterator(parts[i].polygons.begin()),
                       std::make_move_iterator(parts[i].polygons.end()));
        return leaf(all);
    }
    // Split at the median along the longer side of the centres' extent.
    Rect extent = Rect::null();
    for (std::size_t i = first; i < last; ++i)
        extent = extent.united(parts[i].centre);
    const bool alongX = extent.width() >= extent.height();
    const std::size_t mid = first + (last - first) / 2;
    std::nth_element(parts.begin() + std::ptrdiff_t(first), parts.begin() + std::ptrdiff_t(mid),
                     parts.begin() + std::ptrdiff_t(last), [&](const Part& a, const Part& b) {
                         return alongX ? a.centre.x < b.centre.x : a.centre.y < b.centre.y;
                     });
    PolygonList merged = reduce(parts, first, mid, leaf);
    PolygonList right = reduce(parts, mid, last, leaf);
    merged.insert(merged.end(), std::make_move_iterator(right.begin()),
                  std::make_move_iterator(right.end()));
    return unite(merged, FillRule::nonZero);
}

// Even-odd crossing test.
bool contains(const Polygon& poly, Point p) {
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

// Marks the points of poly[first..last] (indexes modulo n) to keep.
void douglasPeucker(const Polygon& poly, std::size_t first, std::size_t last, double tol2,
                    std::vector<char>& keep) {
    const std::size_t n = poly.size();
    std::vector<std::pair<std::size_t, std::size_t>> stack{{first, last}};
    while (!stack.empty()) {
        const auto [a, b] = stack.back();
        stack.pop_back();
        const Point pa = poly[a % n];
        const Point pb = poly[b % n];
        double worst = -1;
        std::size_t at = a;
        for (std::size_t k = a + 1; k < b; ++k) {
            const double d = distanceToSegment(poly[k % n], pa, pb);
            if (d * d > worst) {
                worst = d * d;
                at = k;
            }
        }
        if (worst > tol2) {
            keep[at % n] = 1;
            stack.push_back({a, at});
            stack.push_back({at, b});
        }
    }
}

} // namespace

PolygonList simplified(const PolygonList& region, double tolerance) {
    PolygonList out;
    out.reserve(region.size());
    const double tol2 = tolerance * tolerance;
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
        douglasPeucker(poly, 0, far, tol2, keep);
        douglasPeucker(poly, far, n, tol2, keep);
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
    std::vector<std::size_t> slot(region.size(), 0);
    for (std::size_t k = 0; k < outers.size(); ++k) {
        slot[outers[k]] = k;
        out.push_back({region[outers[k]]});
    }
    for (std::size_t h : holes) {
        // The smallest outer ring around the hole holds it directly.
        std::size_t best = region.size();
        for (std::size_t o : outers) {
            if (!boxes[o].contains(boxes[h]) || !contains(region[o], region[h].front())) continue;
            if (best == region.size() || std::abs(areas[o]) < std::abs(areas[best])) best = o;
        }
        if (best != region.size()) out[slot[best]].push_back(region[h]);
    }
    return out;
}

PolygonList offsetRound(const PolygonList& region, double delta) {
    if (region.empty() || !std::isfinite(delta)) return {};
    if (pointCount(region) <= leafPoints) return offset(region, Join::round, End::polygon, delta);
    std::vector<Part> parts;
    for (PolygonList& c : components(region))
        parts.push_back(makePart(std::move(c)));
    if (parts.empty()) return {};
    return reduce(parts, 0, parts.size(), [delta](const PolygonList& all) {
        return offset(all, Join::round, End::polygon, delta);
    });
}

} // namespace kestrova::PathOps
