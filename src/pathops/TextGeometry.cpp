/*
 * Every text spec yields a null layout, and any layout yields a default-constructed outline and
 * box size.
 */
#include "pathops/TextGeometry.h"

namespace kestrova::TextGeometry {

std::shared_ptr<const TextLayout> makeLayout(const TextSpec&) {
    return nullptr;
}

Path path(const std::shared_ptr<const TextLayout>&) {
    return {};
}

Size size(const std::shared_ptr<const TextLayout>&) {
    return {};
}

} // namespace kestrova::TextGeometry
