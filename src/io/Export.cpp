#include "io/Export.h"

#include "model/PathGeometry.h"
#include "pathops/Geometry.h"
#include "pathops/PathOps.h"
#include "platform/Strings.h"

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

double strokeScale(const AffineTransform& t) {
    return (std::hypot(t.a, t.b) + std::hypot(t.c, t.d)) / 2;
}

} // namespace kestrova::Export
