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

// How far the art may be widened before growing (see widened): the grown
// outline moves out by at most this, well within the round joins' own
// tolerance of the construction's decisions on what to bridge.
constexpr double widening = 0.02;

// The live preview asks again for the same items with other settings after
// every change; their ink area (outer rings only unless holes are kept),
// split into parts and widened for the last growth, is remembered for the
// last item list while the geometry cache, which it is derived from, is
// unchanged.
struct LastInk {
    QList<Item> items;
    bool keepHoles = false;
    std::uint64_t generation = 0;
    PolygonList region;
    double reach = -1;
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
        // Growing costs with the points of the art's finely flattened
        // outline and with the pockets that the growth fills; widened, the
        // art only ever moves outward, so no ink comes nearer the die line
        // than the distance.
        if (ink.reach != grow) {
            ink.parts = splitForOffset(ink.region, widening, grow);
            ink.reach = grow;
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
