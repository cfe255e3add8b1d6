#include "pathops/DieLine.h"

#include "pathops/CurveFit.h"
#include "pathops/PathOps.h"

#include <algorithm>
#include <cmath>

namespace kestrova::PathOps {

namespace {

double nonNegative(double v) {
    return std::isfinite(v) && v > 0 ? v : 0;
}

} // namespace

double dieLineTolerance(double smooth) {
    const double s = nonNegative(smooth);
    return std::max(std::min(0.02 * s, 0.3), fitTolerance);
}

QList<SubPath> dieLine(const QList<Item>& items, double distance, double smooth, bool keepHoles) {
    PolygonList r = inkArea(items);
    if (!keepHoles) r = outsides(r);
    if (r.empty()) return {};
    const double s = nonNegative(smooth);
    const double grow = nonNegative(distance) + s;
    if (grow > 0) r = offset(r, Join::round, End::polygon, grow);
    if (s > 0) r = offset(r, Join::round, End::polygon, -s);
    if (!keepHoles) r = outsides(r);
    const double tolerance = dieLineTolerance(s);
    QList<SubPath> out;
    for (const Polygon& poly : r)
        if (std::optional<SubPath> sub = fitClosed(poly, tolerance)) out.append(std::move(*sub));
    return out;
}

} // namespace kestrova::PathOps
