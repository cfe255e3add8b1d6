#include "pathops/DieLine.h"

#include "pathops/CurveFit.h"
#include "pathops/Geometry.h"
#include "pathops/PathOps.h"
#include "pathops/RegionOps.h"

#include <algorithm>
#include <cmath>

namespace kestrova::PathOps {

namespace {

double nonNegative(double v) {
    return std::isfinite(v) && v > 0 ? v : 0;
}

// The live preview asks again for the same items with other settings after
// every change; their ink area (outer rings only unless holes are kept),
// split into parts and thinned for the last smoothing's tolerance, is
// remembered for the last item list while the geometry cache, which it is
// derived from, is unchanged.
struct LastInk {
    QList<Item> items;
    bool keepHoles = false;
    std::uint64_t generation = 0;
    PolygonList region;
    double thinning = -1;
    SplitRegion parts;
};

LastInk& artRegion(const QList<Item>& items, bool keepHoles) {
    static LastInk last;
    const std::uint64_t generation = Geometry::shared().generation();
    if (last.generation == generation && last.keepHoles == keepHoles && last.items == items)
        return last;
    PolygonList r = inkArea(items);
    if (!keepHoles) r = outsides(r);
    last = LastInk{items, keepHoles, generation, std::move(r), -1, {}};
    return last;
}

} // namespace

double dieLineTolerance(double smooth) {
    const double s = nonNegative(smooth);
    return std::max(std::min(0.02 * s, 0.3), fitTolerance);
}

PolygonList dieLineRegion(const QList<Item>& items, double distance, double smooth,
                          bool keepHoles) {
    LastInk& ink = artRegion(items, keepHoles);
    if (ink.region.empty()) return {};
    const double s = nonNegative(smooth);
    const double grow = nonNegative(distance) + s;
    PolygonList r;
    if (grow > 0) {
        // The art's outline, flattened finely, moves by at most half the
        // fitting tolerance when thinned before growing; growing costs in
        // proportion to its points.
        const double thinning = dieLineTolerance(s) / 2;
        if (ink.thinning != thinning) {
            ink.parts = splitForOffset(ink.region, thinning);
            ink.thinning = thinning;
        }
        r = offsetRound(ink.parts, grow);
    } else {
        r = ink.region;
    }
    if (s > 0) r = offsetRound(r, -s);
    if (!keepHoles) r = outsides(r);
    return r;
}

QList<SubPath> dieLine(const QList<Item>& items, double distance, double smooth, bool keepHoles) {
    const double tolerance = dieLineTolerance(smooth);
    QList<SubPath> out;
    for (const Polygon& poly : dieLineRegion(items, distance, smooth, keepHoles))
        if (std::optional<SubPath> sub = fitClosed(poly, tolerance)) out.append(std::move(*sub));
    return out;
}

} // namespace kestrova::PathOps
