#include "pathops/DieLine.h"

#include "pathops/CurveFit.h"
#include "pathops/Geometry.h"
#include "pathops/PathOps.h"
#include "platform/VectorState.h"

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

struct LastArt {
    QList<Item> items;
    bool keepHoles = false;
    std::uint64_t generation = 0;
    std::shared_ptr<const DieLineArt> art;
};

std::size_t pointCount(const SplitRegion& split) {
    std::size_t n = 0;
    for (const PolygonList& part : split.parts)
        for (const Polygon& ring : part)
            n += ring.size();
    return n;
}

} // namespace

double dieLineTolerance(double smooth) {
    const double s = nonNegative(smooth);
    return std::max(std::min(0.02 * s, 0.3), fitTolerance);
}

std::shared_ptr<const DieLineArt> dieLineArt(const QList<Item>& items, bool keepHoles) {
    static LastArt last;
    const std::uint64_t generation = Geometry::shared().generation();
    if (last.art && last.generation == generation && last.keepHoles == keepHoles &&
        last.items == items)
        return last.art;
    PolygonList r = inkArea(items);
    if (!keepHoles) r = outsides(r);
    auto art = std::make_shared<DieLineArt>();
    art->parts = splitForOffset(r);
    art->keepHoles = keepHoles;
    art->points = pointCount(art->parts);
    last = LastArt{items, keepHoles, generation, art};
    return art;
}

PolygonList dieLineRegion(const DieLineArt& art, double distance, double smooth) {
    VectorState::clearUpperHalves();
    if (art.parts.parts.empty()) return {};
    const double s = nonNegative(smooth);
    const double grow = nonNegative(distance) + s;
    PolygonList r;
    if (grow > 0) {
        // Growing costs with the points of the art's finely flattened
        // outline and with the pockets that the growth fills; widened, the
        // art only ever moves outward, so no ink comes nearer the die line
        // than the distance.
        r = offsetRound(widened(art.parts, widening, grow), grow);
    } else {
        for (const PolygonList& part : art.parts.parts)
            r.insert(r.end(), part.begin(), part.end());
    }
    if (s > 0) r = offsetRound(r, -s);
    if (!art.keepHoles) r = outsides(r);
    return r;
}

QList<SubPath> dieLine(const DieLineArt& art, double distance, double smooth) {
    const double tolerance = dieLineTolerance(smooth);
    QList<SubPath> out;
    for (const Polygon& poly : dieLineRegion(art, distance, smooth))
        if (std::optional<SubPath> sub = fitClosed(poly, tolerance)) out.append(std::move(*sub));
    return out;
}

PolygonList dieLineRegion(const QList<Item>& items, double distance, double smooth,
                          bool keepHoles) {
    return dieLineRegion(*dieLineArt(items, keepHoles), distance, smooth);
}

QList<SubPath> dieLine(const QList<Item>& items, double distance, double smooth, bool keepHoles) {
    return dieLine(*dieLineArt(items, keepHoles), distance, smooth);
}

} // namespace kestrova::PathOps
