#pragma once
// New items made by the shape and structure commands of Document.

#include "model/Item.h"

namespace kestrova::ShapeItems {

// A new item of the kind: a fresh id, identity transform, the fill rule
// given, no fill, no stroke, stroke width 1, opacity 1, no corner radius,
// visible and unlocked.
inline Item fresh(const QString& name, Kind kind, bool evenOdd) {
    Item item;
    item.id = Uuid::create();
    item.name = name;
    item.kind = std::move(kind);
    item.transform = AffineTransform::identity();
    item.fill.reset();
    item.stroke.reset();
    item.strokeWidth = 1;
    item.evenOdd = evenOdd;
    item.opacity = 1;
    item.cornerRadius.reset();
    item.hidden = false;
    item.locked = false;
    return item;
}

// A new even-odd path item of the sub-paths (in drawing coordinates).
inline Item path(const QString& name, QList<SubPath> subs) {
    return fresh(name, Kind::path(std::move(subs)), true);
}

// A new non-zero group named "Group" of the children.
inline Item group(QList<Item> children) {
    return fresh(QStringLiteral("Group"), Kind::group(std::move(children)), false);
}

} // namespace kestrova::ShapeItems
