#include "pathops/CurveFit.h"

namespace kestrova::PathOps {

std::optional<SubPath> fitClosed(const Polygon&, double) {
    return std::nullopt;
}
std::optional<SubPath> fitOpen(const Polygon&) {
    return std::nullopt;
}
std::optional<SubPath> fitLoop(const Polygon&, const std::vector<int>&, double, int,
                               const std::map<int, Point>&) {
    return std::nullopt;
}
std::vector<Cubic> fitCubic(const Polygon&, int, int, int, Point, Point, double) {
    return {};
}
bool isStraight(const Cubic&) {
    return false;
}

} // namespace kestrova::PathOps
