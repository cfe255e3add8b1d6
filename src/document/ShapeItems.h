#pragma once
// New items made by the shape commands of Document.

#include "model/Item.h"

namespace kestrova::ShapeItems {

// A new path item of the sub-paths (in drawing coordinates): a fresh id,
// identity transform, even-odd, no fill, no stroke, stroke width 1, opacity
// 1, no corner radius, visible and unlocked.
inline Item path(const QString& name, QList<SubPath> subs) {
    Item item;
    item.id = Uuid::create();
    item.name = name;
    item.kind = Kind::path(std::move(subs));
    item.transform = AffineTransform::identity();
    item.fill.reset();
    item.stroke.reset();
    item.strokeWidth = 1;
    item.evenOdd = true;
    item.opacity = 1;
    item.cornerRadius.reset();
    item.hidden = false;
    item.locked = false;
    return item;
}

} // namespace kestrova::ShapeItems
