#pragma once
// Properties every item read from outside input must have, whatever the
// reader: finite geometry and numbers, within the editing range
// (coordinates within ±1e7 pt, stroke widths from 0, colours and opacities
// within 0…1, text settings within their ranges), and for groups the same
// of every child.

#include "Require.h"

#include "document/EditChecks.h"
#include "model/Item.h"
#include "pathops/Geometry.h"

#include <QSet>

#include <cmath>
#include <string>

namespace kestrova::fuzz {

inline void requireColor(const std::optional<RGBA>& c, const char* what) {
    if (!c) return;
    for (double v : {c->r, c->g, c->b, c->a})
        require(v >= 0 && v <= 1, std::string(what) + " has a component outside 0…1");
}

inline bool inEditingRange(Point p) {
    return EditChecks::isCoordinate(p.x) && EditChecks::isCoordinate(p.y);
}

inline void requireSubPaths(const QList<SubPath>& subs, bool inRange) {
    for (const SubPath& s : subs)
        for (const PathNode& n : s.nodes) {
            require(n.p.isFinite() && n.i.isFinite() && n.o.isFinite(),
                    "a path node is not finite");
            if (inRange)
                require(inEditingRange(n.p) && inEditingRange(n.i) && inEditingRange(n.o),
                        "a path node outside the editing range");
        }
}

// Finite through every group, and with `inRange`, within the editing range
// (what the readers and pastes promise; the document file carries values as
// they were written). Returns the number of items including group members.
inline int requireUsable(const QList<Item>& items, bool inRange = true) {
    int count = 0;
    for (const Item& item : items) {
        ++count;
        require(item.transform.isFinite(), "a transform is not finite");
        requireFinite(item.strokeWidth, "a stroke width");
        requireFinite(item.opacity, "an opacity");
        if (inRange) {
            require(item.opacity >= 0 && item.opacity <= 1, "an opacity outside 0…1");
            require(item.strokeWidth >= 0 && item.strokeWidth <= EditChecks::maxCoordinate,
                    "a stroke width outside the editing range");
            require(EditChecks::isCoordinate(item.transform.tx) &&
                        EditChecks::isCoordinate(item.transform.ty),
                    "a transform's offset outside the editing range");
            requireColor(item.fill, "a fill");
            requireColor(item.stroke, "a stroke");
        }
        if (const Kind::Rect* r = item.kind.asRect()) {
            requireFinite(r->w, "a rectangle's width");
            requireFinite(r->h, "a rectangle's height");
        } else if (const Kind::Ellipse* e = item.kind.asEllipse()) {
            requireFinite(e->w, "an ellipse's width");
            requireFinite(e->h, "an ellipse's height");
        } else if (const QList<SubPath>* subs = item.kind.asPath()) {
            requireSubPaths(*subs, inRange);
        } else if (const TextSpec* text = item.kind.asText()) {
            requireFinite(text->size, "a text size");
            requireFinite(text->tracking, "a text's tracking");
            if (inRange) require(EditChecks::isText(*text), "text settings outside their ranges");
        } else if (const ImageSpec* image = item.kind.asImage()) {
            requireFinite(image->width, "a picture's width");
            requireFinite(image->height, "a picture's height");
        } else if (const QList<Item>* kids = item.kind.asGroup()) {
            count += requireUsable(*kids, inRange);
        }
        const Rect bounds = Geometry::shared().worldBounds(item);
        require(bounds.isNull() || bounds.isFinite(), "world bounds are not finite");
    }
    return count;
}

inline void collectIds(const QList<Item>& items, QSet<Uuid>& ids, int& count) {
    for (const Item& item : items) {
        ids.insert(item.id);
        ++count;
        if (const QList<Item>* kids = item.kind.asGroup()) collectIds(*kids, ids, count);
    }
}

// No two items, at any depth, share an id.
inline void requireUniqueIds(const QList<Item>& items) {
    QSet<Uuid> ids;
    int count = 0;
    collectIds(items, ids, count);
    require(ids.size() == count, "two items share an id");
}

} // namespace kestrova::fuzz
