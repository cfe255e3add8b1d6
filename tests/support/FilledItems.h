#pragma once
// Plain items for tests and benchmarks: a shape of any kind where the test
// puts it, filled or not, with the stroke width new items have.

#include "model/Item.h"

#include <optional>

namespace kestrova::test {

// The grey that new shapes are filled with.
inline const RGBA shapeGrey{0.78, 0.78, 0.78, 1};

// An item of the kind placed by `t`, filled with `fill` (none: unfilled),
// without stroke, stroke width 1.
inline Item filledItem(Kind kind, AffineTransform t, std::optional<RGBA> fill,
                       const QString& name = {}) {
    Item item;
    item.name = name;
    item.kind = std::move(kind);
    item.transform = t;
    item.fill = fill;
    item.strokeWidth = 1;
    return item;
}

} // namespace kestrova::test
