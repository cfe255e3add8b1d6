#include "io/Export.h"

#include "model/PathGeometry.h"
#include "model/Stroke.h"
#include "pathops/Geometry.h"
#include "pathops/PathOps.h"
#include "platform/Strings.h"
#include "render/ItemPainter.h"

#include <QPainterPathStroker>

#include <algorithm>
#include <cmath>

namespace kestrova::Export {

const QSet<QString>& dieNames() {
    static const QSet<QString> names{
        QStringLiteral("die"),      QStringLiteral("die line"), QStringLiteral("dieline"),
        QStringLiteral("die-line"), QStringLiteral("cut line"), QStringLiteral("cutline"),
        QStringLiteral("cut-line"),
    };
    return names;
}

bool isDie(const Item& item) {
    if (item.name.isEmpty()) return false;
    return dieNames().contains(trimmedBlanks(item.name).toLower());
}

QList<Item> visibleItems(const QList<Item>& items) {
    QList<Item> out;
    out.reserve(items.size());
    for (const Item& item : items)
        if (!item.hidden) out.append(item);
    return out;
}

void findDies(const Item& item, QList<Item>& dies) {
    if (item.hidden) return;
    if (isDie(item)) {
        dies.append(item);
        return;
    }
    if (const QList<Item>* children = item.kind.asGroup())
        for (const Item& child : *children)
            findDies(child, dies);
}

void findArt(const Item& item, QList<Item>& art) {
    if (item.hidden || isDie(item)) return;
    if (const QList<Item>* children = item.kind.asGroup()) {
        for (const Item& child : *children)
            findArt(child, art);
        return;
    }
    art.append(item);
}

QList<Item> leaves(const QList<Item>& items) {
    QList<Item> out;
    for (const Item& item : items)
        out.append(PathOps::leaves(item));
    return out;
}

Rect drawnBounds(const Item& item) {
    Geometry& geometry = Geometry::shared();
    if (const QList<Item>* children = item.kind.asGroup()) {
        Rect box = Rect::null();
        for (const Item& child : *children)
            if (!child.hidden) box = box.united(drawnBounds(child));
        return box;
    }
    const QList<SubPath>* subs = item.kind.asPath();
    if (!subs || std::none_of(subs->begin(), subs->end(), drawsNothing))
        return geometry.worldBounds(item);
    QList<SubPath> drawn;
    for (const SubPath& sub : *subs)
        if (!drawsNothing(sub)) drawn.append(sub);
    if (drawn.isEmpty()) return Rect::null();
    Item shown = item;
    shown.kind = Kind::path(std::move(drawn));
    return geometry.worldBounds(shown);
}

Rect bounds(const QList<Item>& items) {
    Rect box = Rect::null();
    for (const Item& item : items) {
        const Rect r = drawnBounds(item);
        if (r.isFinite()) box = box.united(r);
    }
    return box;
}

namespace {

// The box of the outline's points, control points included, in world
// space: a text's glyphs are placed point by point rather than as a path.
Rect controlBox(const Path& local, const AffineTransform& t) {
    double minX = INFINITY, minY = INFINITY, maxX = -INFINITY, maxY = -INFINITY;
    for (const PathElement& e : local.elements()) {
        for (int i = 0; i < e.pointCount(); ++i) {
            const Point p = t.map(e.pts[i]);
            minX = std::min(minX, p.x);
            maxX = std::max(maxX, p.x);
            minY = std::min(minY, p.y);
            maxY = std::max(maxY, p.y);
        }
    }
    if (!(minX <= maxX) || !(minY <= maxY)) return Rect::null();
    return Rect(minX, minY, maxX - minX, maxY - minY);
}

} // namespace

Rect paintBounds(const QList<Item>& items) {
    Geometry& geometry = Geometry::shared();
    Rect box = bounds(items);
    for (const Item& leaf : leaves(items)) {
        const bool text = leaf.kind.isText();
        const double width = leaf.strokeWidth * strokeScale(leaf.transform);
        const bool stroked = leaf.stroke && leaf.strokeWidth > 0 && std::isfinite(width);
        if ((!text && !stroked) || !leaf.transform.isFinite()) continue;
        // A text's glyphs are taken in its own space: the geometry cache
        // would keep a placed copy of them per item (the canvas keeps the
        // ones it draws anyway). Other outlines are cached by bounds().
        const std::optional<Path> outline =
            text ? geometry.localPath(leaf) : geometry.worldPath(leaf);
        if (!outline || outline->isEmpty()) continue;
        const AffineTransform place = text ? leaf.transform : AffineTransform();
        const Rect controls = controlBox(*outline, place);
        if (!controls.isFinite()) continue;
        std::optional<Path> world;
        const auto placed = [&]() -> const Path& {
            if (!world) world = place.isIdentity() ? *outline : outline->applying(place);
            return *world;
        };
        // Glyphs mostly lie inside the text's box: their control points
        // show it without measuring every curve.
        if (text && !box.contains(controls)) {
            const Rect glyphs = placed().pathBoundingBox();
            if (glyphs.isFinite()) box = box.united(glyphs);
        }
        // No part of a stroke lies further from the outline than a mitre
        // point at the limit; strokes well inside need no outline.
        const double reach = strokeMiterLimit / 2 * width;
        if (stroked && !box.contains(controls.insetBy(-reach, -reach))) {
            // Drawn with the pen that draws it everywhere, so the joins
            // reach as far as they do on screen.
            QPainterPathStroker stroker(ItemPainter::strokePen(Qt::black, width));
            const QPainterPath band = stroker.createStroke(placed().toQPainterPath());
            const Rect drawn = Rect::fromQRectF(band.boundingRect());
            if (!band.isEmpty() && drawn.isFinite()) box = box.united(drawn);
        }
    }
    return box;
}

} // namespace kestrova::Export
