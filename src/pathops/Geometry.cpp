/*
 * Turns items into world outlines, bounding boxes and hit answers, and remembers the costly parts.
 * An item's shape goes through localPath or worldSubPaths into pathEntry, whose stored path serves
 * worldPath, worldBounds and hit; hit flattens it further through hitOutline. Text layouts are
 * looked up by their spec, the other caches by item id, with a check that the stored result still
 * fits. A flush empties all four caches and takes a new generation number, by which caches
 * elsewhere notice the change. Nothing here locks, so calls must not overlap across threads.
 */
#include "pathops/Geometry.h"

#include "model/CornerRounding.h"
#include "model/PathGeometry.h"
#include "text/TextLayout.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace kestrova {

// An outline flattened for hit testing: containment under either fill rule
// and distance to the outline, both on the same polylines.
struct Geometry::HitOutline {
    // Holds at least one point, since hitOutline drops empty rings. The closed flag matters to the
    // outline test alone; filling treats an open ring as closed.
    struct Ring {
        Polygon points;
        bool closed = false;
        Rect bounds;
    };
    std::vector<Ring> rings;
};

namespace {

// Chords stay this close to the curves they replace.
constexpr double flatness = 0.01;

// One counter serves all instances, so a Geometry made by resetShared differs in number from the
// one before it. Numbers start at 1, which keeps a fresh die-line cache, starting at 0, from
// matching by chance.
std::uint64_t nextGeneration() {
    static std::uint64_t counter = 0;
    return ++counter;
}

std::unique_ptr<Geometry>& sharedSlot() {
    static std::unique_ptr<Geometry> instance;
    return instance;
}

// The corner radius a path item's corners are rounded with; rectangles keep
// theirs in the kind.
double effectiveRadius(const Item& item) {
    if (item.kind.isPath() && item.cornerRadius && *item.cornerRadius > 0)
        return *item.cornerRadius;
    return 0;
}

// The standardised box of a w × h shape anchored at the origin.
Rect shapeBox(double w, double h) {
    // Negative sizes reach back from the origin: w = -30 and h = 20 give a box at (-30, 0), 30
    // wide and 20 high.
    return {std::min(w, 0.0), std::min(h, 0.0), std::abs(w), std::abs(h)};
}

// The length of the transformed x unit vector: 5 for a = 3, b = 4. The c and d parts do not enter.
double axisScale(const AffineTransform& t) {
    return std::hypot(t.a, t.b);
}

// Winding number of p around the implicitly closed polygon.
int winding(const Polygon& poly, Point p) {
    int w = 0;
    const std::size_t n = poly.size();
    for (std::size_t i = 0; i < n; ++i) {
        const Point a = poly[i];
        const Point b = poly[(i + 1) % n];
        // The comparisons are half-open, so a vertex level with p is not counted twice: an edge
        // rising from y = 0 to 10 counts at p.y = 0 but not at 10. Level edges are skipped, and
        // the cross product's sign keeps the crossings on one side of p.
        if (a.y <= p.y) {
            if (b.y > p.y && cross(b - a, p - a) > 0) ++w;
        } else if (b.y <= p.y && cross(b - a, p - a) < 0) {
            --w;
        }
    }
    return w;
}

} // namespace

Geometry& Geometry::shared() {
    auto& slot = sharedSlot();
    if (!slot) slot = std::make_unique<Geometry>();
    return *slot;
}

void Geometry::resetShared() {
    // The new instance is complete before the old one is destroyed. References from an earlier
    // shared() are dead afterwards.
    sharedSlot() = std::make_unique<Geometry>();
}

Geometry::Geometry(NotificationCenter& center)
    : generation_(nextGeneration()),
      fontsObserver_(
          Notifications::fontsChanged, nullptr, [this](const Notification&) { flush(); }, center) {}

void Geometry::flush() {
    layouts_ = {};
    paths_ = {};
    groups_ = {};
    hitOutlines_ = {};
    generation_ = nextGeneration();
}

TextLayoutPtr Geometry::layout(const TextSpec& textSpec) {
    if (auto it = layouts_.constFind(textSpec); it != layouts_.constEnd()) return it.value();
    auto made = std::make_shared<const TextLayout>(textSpec);
    // The whole cache is dropped rather than one entry; it holds at most maxLayouts + 1 layouts.
    if (layouts_.size() > maxLayouts) layouts_ = {};
    layouts_.insert(textSpec, made);
    return made;
}

std::optional<Path> Geometry::localPath(const Item& item) {
    if (const Kind::Rect* r = item.kind.asRect())
        return toPath(rectSubPaths(r->w, r->h, r->radius));
    if (const Kind::Ellipse* e = item.kind.asEllipse()) return toPath(ellipseSubPaths(e->w, e->h));
    if (const QList<SubPath>* subs = item.kind.asPath()) return toPath(*subs);
    if (const TextSpec* textSpec = item.kind.asText()) return layout(*textSpec)->path();
    return std::nullopt;
}

// Finds or remakes the item's one entry, matched by kind, transform and effective radius. Null for
// images, groups and transforms that are not finite. The pointer is into paths_, so use it before
// another item is looked up or the caches are flushed.
Geometry::PathEntry* Geometry::pathEntry(const Item& item) {
    if (item.kind.isImage() || item.kind.isGroup()) return nullptr;
    if (!item.transform.isFinite()) return nullptr;
    const double radius = effectiveRadius(item);
    auto it = paths_.find(item.id);
    if (it != paths_.end()) {
        PathEntry& e = it.value();
        if (e.transform == item.transform && e.radius == radius && e.kind == item.kind) return &e;
    }
    Path path;
    std::optional<Path> local;
    if (radius > 0) {
        // Corners are rounded after the transform, so the radius is in world units: 5 stays 5 on
        // an item scaled by 2. No local outline is kept in this case, and a new transform means
        // rounding again.
        path = toPath(worldSubPaths(item, true));
    } else {
        // A resize or rotate step changes only the transforms: the local
        // outline made for the same kind is the one made again.
        if (it != paths_.end() && it->local && it->kind == item.kind)
            local = it->local;
        else
            local = localPath(item);
        if (!local) return nullptr;
        path = item.transform.isIdentity() ? *local : local->applying(item.transform);
    }
    PathEntry entry{item.kind, item.transform, radius, path, {}, std::move(local)};
    if (it != paths_.end()) {
        // A move (a nudge, a drag step) changes only the translation: the
        // bounds found for the outline before it move with it, instead of
        // the curves' extremes being found again.
        const PathEntry& was = it.value();
        // This must come before the assignment below, which overwrites the entry that `was` refers
        // to. With tx going from 5 to 8, a box at x = 10 moves to x = 13. Bounds not yet asked for
        // stay unset until worldBounds needs them.
        const AffineTransform& t = item.transform;
        if (was.bounds && !was.bounds->isNull() && was.kind == item.kind && was.radius == radius &&
            was.transform.a == t.a && was.transform.b == t.b && was.transform.c == t.c &&
            was.transform.d == t.d)
            entry.bounds = was.bounds->offsetBy(t.tx - was.transform.tx, t.ty - was.transform.ty);
        it.value() = std::move(entry);
        return &it.value();
    }
    return &paths_.insert(item.id, std::move(entry)).value();
}

std::optional<Path> Geometry::worldPath(const Item& item) {
    const PathEntry* e = pathEntry(item);
    if (!e) return std::nullopt;
    return e->path;
}

// Empty for images, groups and transforms that are not finite. A rectangle's own radius is applied
// before the transform and scales with it, unlike the radius of a path item.
QList<SubPath> Geometry::worldSubPaths(const Item& item, bool rounded) {
    if (!item.transform.isFinite()) return {};
    QList<SubPath> local;
    if (const Kind::Rect* r = item.kind.asRect())
        local = rectSubPaths(r->w, r->h, r->radius);
    else if (const Kind::Ellipse* e = item.kind.asEllipse())
        local = ellipseSubPaths(e->w, e->h);
    else if (const QList<SubPath>* subs = item.kind.asPath())
        local = *subs;
    else if (const TextSpec* textSpec = item.kind.asText())
        local = subPaths(layout(*textSpec)->path());
    else
        return {};
    QList<SubPath> world = item.transform.isIdentity() ? local : applying(local, item.transform);
    const double radius = effectiveRadius(item);
    if (rounded && radius > 0) {
        for (SubPath& sub : world)
            sub = roundingCorners(sub, radius);
    }
    return world;
}

Rect Geometry::localBounds(const Item& item) {
    if (const Kind::Rect* r = item.kind.asRect()) return shapeBox(r->w, r->h);
    if (const Kind::Ellipse* e = item.kind.asEllipse()) return shapeBox(e->w, e->h);
    if (const QList<SubPath>* subs = item.kind.asPath()) {
        const Rect box = toPath(*subs).pathBoundingBox();
        // A path without extent gets an empty box at the origin, so callers need not handle a null
        // one.
        return box.isNull() ? Rect(0, 0, 0, 0) : box;
    }
    if (const TextSpec* textSpec = item.kind.asText()) {
        const TextLayoutPtr text = layout(*textSpec);
        // The minimum width of 1 leaves text without any advance something to hit.
        return {0, 0, std::max(text->width(), 1.0), text->height()};
    }
    if (const ImageSpec* image = item.kind.asImage()) return {0, 0, image->width, image->height};
    // Groups are answered by the box around their visible children, in world coordinates. Text and
    // images have to return above, because worldBounds asks this method for their box.
    return worldBounds(item);
}

Rect Geometry::worldBounds(const Item& item) {
    if (const QList<Item>* children = item.kind.asGroup()) {
        // Pointer moves and redraws ask for the bounds of a large group
        // (a traced picture) again and again: they are kept while the
        // group's kind, which holds every child, stays the very same.
        if (auto it = groups_.constFind(item.id);
            it != groups_.constEnd() && it->kind.sharesPayload(item.kind))
            return it->bounds;
        Rect box = Rect::null();
        for (const Item& child : *children)
            if (!child.hidden) box = box.united(worldBounds(child));
        if (groups_.size() >= maxGroupBounds) groups_.clear();
        groups_.insert(item.id, GroupEntry{item.kind, box});
        return box;
    }
    if (!item.transform.isFinite()) return Rect::null();
    if (item.kind.isText() || item.kind.isImage()) {
        const Rect box = localBounds(item).applying(item.transform);
        return box.isFinite() ? box : Rect::null();
    }
    PathEntry* entry = pathEntry(item);
    if (!entry) return Rect::null();
    if (!entry->bounds) {
        Rect box = entry->path.pathBoundingBox();
        if (box.isNull() || !box.isFinite()) {
            box = Rect::null();
        } else if (box.width() == 0 || box.height() == 0) {
            box = box.insetBy(box.width() == 0 ? -0.01 : 0, box.height() == 0 ? -0.01 : 0);
        }
        entry->bounds = box;
    }
    return *entry->bounds;
}

Rect Geometry::bounds(const QList<Item>& items) {
    Rect box = Rect::null();
    // Hidden items in the list itself count here; worldBounds leaves out hidden children of a
    // group.
    for (const Item& item : items)
        box = box.united(worldBounds(item));
    return box;
}

// Text and images are tested by their box, groups by their children, and other shapes first by
// their fill and then by nearness to the outline.
bool Geometry::hit(const Item& item, Point p, double tol) {
    if (item.hidden || !p.isFinite() || !std::isfinite(tol)) return false;
    if (item.kind.isText() || item.kind.isImage()) {
        if (!item.transform.isFinite()) return false;
        const Point local = item.transform.inverted().map(p);
        // The tolerance is in world units and the test in local ones: 4 at a scale of 2 becomes 2.
        // The lower limit prevents a division by zero.
        const double s = std::max(axisScale(item.transform), 0.0001);
        const Rect box = localBounds(item).insetBy(-tol / s, -tol / s);
        return !box.isNull() && box.contains(local);
    }
    if (const QList<Item>* children = item.kind.asGroup()) {
        return std::any_of(children->begin(), children->end(),
                           [&](const Item& child) { return hit(child, p, tol); });
    }
    const std::optional<Path> path = worldPath(item);
    if (!path) return false;
    double width = item.stroke ? axisScale(item.transform) * item.strokeWidth : 0;
    // Takes the larger of the stroke's width and twice the tolerance: stroke 3 with tolerance 4
    // gives 8, a reach of 4 either side. Written as a negation, it also replaces a width that is
    // not a number.
    if (!(2 * tol <= width)) width = 2 * tol;
    const Rect box = path->boundingBox();
    if (box.isNull() || !box.isFinite()) return false;
    const bool filled = item.fill.has_value();
    if (!filled && !box.insetBy(-width, -width).contains(p)) return false;

    const std::shared_ptr<const HitOutline> outline = hitOutline(item, *path, width);
    if (filled && box.contains(p)) {
        int total = 0;
        for (const HitOutline::Ring& ring : outline->rings) {
            // Windings add up over the rings before the rule is applied. An inner ring running
            // against the outer one gives 1 - 1 = 0, a hole under both rules; running the same way
            // it gives 2, a hole under even-odd alone.
            total += winding(ring.points, p);
        }
        if (item.evenOdd ? (total & 1) != 0 : total != 0) return true;
    }
    if (!box.insetBy(-width, -width).contains(p)) return false;
    // The stroked outline with round caps and joins is exactly the set of
    // points within half the width of the outline.
    const double half = width / 2;
    for (const HitOutline::Ring& ring : outline->rings) {
        if (!ring.bounds.insetBy(-half, -half).contains(p)) continue;
        const std::size_t n = ring.points.size();
        if (n == 1 && distance(ring.points[0], p) <= half) return true;
        // A closed ring has one more edge, from the last point back to the first. An open ring of
        // one point has none, which is why the dot is tested above.
        const std::size_t edges = ring.closed ? n : n - 1;
        for (std::size_t i = 0; i < edges; ++i) {
            if (distanceToSegment(p, ring.points[i], ring.points[(i + 1) % n]) <= half) return true;
        }
    }
    return false;
}

std::shared_ptr<const Geometry::HitOutline> Geometry::hitOutline(const Item& item, const Path& path,
                                                                 double width) {
    if (auto it = hitOutlines_.constFind(item.id); it != hitOutlines_.constEnd()) {
        const HitEntry& e = it.value();
        // Shared storage shows that the path is the one flattened before, without comparing its
        // points. The width may differ by less than a quarter of the new one: for 8, an entry made
        // at 7 is reused, one made at 5 is not.
        if (e.source.sharesStorage(path) && 0.25 * width > std::abs(e.width - width))
            return e.outline;
    }
    auto outline = std::make_shared<HitOutline>();
    for (const SubPath& sub : subPaths(path)) {
        HitOutline::Ring ring;
        ring.points = flattened(sub, flatness);
        if (ring.points.empty()) continue;
        ring.closed = sub.closed;
        ring.bounds = Rect::bounding(ring.points);
        outline->rings.push_back(std::move(ring));
    }
    if (hitOutlines_.size() > maxHitOutlines) hitOutlines_ = {};
    hitOutlines_.insert(item.id, HitEntry{path, width, outline});
    return outline;
}

} // namespace kestrova
