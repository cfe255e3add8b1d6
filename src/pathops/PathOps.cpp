/*
 * Turns items into flat polygon regions, combines them and fits curves to what is handed back as
 * sub-paths. Outlines come from the shared geometry cache, are flattened, and go through boolean
 * or offset, which pack them for the polygon bridge and unpack its answer. Ink takes a path of its
 * own: leafInkSource captures what an item needs, addInk makes its fill, stroke or picture
 * regions, and inkArea unites them all at the end. Regions marked as normalised must really come
 * from a union, because uniteRegions is told so by a flag.
 */
#include "pathops/PathOps.h"

#include "model/CornerRounding.h"
#include "model/PathGeometry.h"
#include "model/Stroke.h"
#include "pathops/CurveFit.h"
#include "pathops/Geometry.h"
#include "pathops/ImageArea.h"
#include "pathops/PolygonBridge.h"
#include "pathops/RegionOps.h"

#include <algorithm>
#include <cmath>
#include <numeric>

namespace kestrova::PathOps {

namespace {

// The bridge receives the enumerators' bare numbers, so renumbering an enum changes which
// operation runs.
std::int32_t code(auto e) {
    return static_cast<std::int32_t>(e);
}

void append(PolygonList& to, PolygonList&& from) {
    to.insert(to.end(), std::make_move_iterator(from.begin()), std::make_move_iterator(from.end()));
}

// The union of normalised regions.
PolygonList uniteFlat(std::vector<PolygonList> regions) {
    const std::vector<char> normalised(regions.size(), 1);
    return uniteRegions(std::move(regions), normalised);
}

} // namespace

PolygonList boolean(BoolOp op, FillRule rule, const PolygonList& subject, const PolygonList& clip) {
    const PackedPolygons s = pack(subject);
    const PackedPolygons c = pack(clip);
    // An empty clip alone does not stop here: unite passes one and still needs its subject
    // resolved by the bridge.
    if (s.number() == 0 && c.number() == 0) return {};
    // The bridge gets raw pointers into s and c, so both must outlive this call.
    return unpack(cc_boolean(code(op), code(rule), s.coords.data(), s.counts.data(), s.number(),
                             c.coords.data(), c.counts.data(), c.number()));
}

PolygonList unite(const PolygonList& polygons, FillRule rule) {
    return boolean(BoolOp::union_, rule, polygons, {});
}

PolygonList offset(const PolygonList& polygons, Join join, End end, double delta,
                   double miterLimit) {
    const PackedPolygons p = pack(polygons);
    if (p.number() == 0 || !std::isfinite(delta)) return {};
    return unpack(cc_offset(code(join), code(end), p.coords.data(), p.counts.data(), p.number(),
                            delta, miterLimit));
}

PolygonList flattenedPolygons(const QList<SubPath>& subs) {
    PolygonList out;
    out.reserve(std::size_t(subs.size()));
    for (const SubPath& sub : subs) {
        Polygon poly = flattened(sub, flatness);
        if (poly.size() >= 3) out.push_back(std::move(poly));
    }
    return out;
}

double signedArea(const Polygon& polygon) {
    double sum = 0;
    const std::size_t n = polygon.size();
    for (std::size_t i = 0; i < n; ++i) {
        const Point a = polygon[i];
        // The modulo joins the last point to the first. For (0,0), (2,0), (2,1), (0,1) the terms
        // are 0, 2, 2 and 0, giving an area of 2; the reverse order gives −2.
        const Point b = polygon[(i + 1) % n];
        sum += a.x * b.y - b.x * a.y;
    }
    return sum / 2;
}

QList<Item> leaves(const Item& item) {
    if (const QList<Item>* children = item.kind.asGroup()) {
        QList<Item> out;
        // The flag is checked before descending, so a hidden group drops its whole subtree.
        for (const Item& child : *children)
            if (!child.hidden) out.append(leaves(child));
        return out;
    }
    if (item.kind.isImage()) return {};
    return {item};
}

PolygonList area(const Item& item) {
    const PolygonList polygons =
        flattenedPolygons(Geometry::shared().worldSubPaths(item, /*rounded*/ true));
    if (polygons.empty()) return {};
    return unite(polygons, item.evenOdd ? FillRule::evenOdd : FillRule::nonZero);
}

PolygonList area(const QList<Item>& items) {
    std::vector<PolygonList> regions;
    for (const Item& item : items)
        for (const Item& leaf : leaves(item))
            regions.push_back(area(leaf));
    // Each leaf was already resolved under its own fill rule, so even-odd and non-zero items can
    // be mixed in this one union.
    return uniteFlat(std::move(regions));
}

QList<SubPath> combine(BoolOp op, const QList<Item>& items) {
    if (items.isEmpty()) return {};
    PolygonList r = area(QList<Item>{items.front()});
    const QList<Item> rest = items.mid(1);
    switch (op) {
    case BoolOp::union_:
        r = area(items);
        break;
    case BoolOp::subtract:
        if (!rest.isEmpty()) r = boolean(BoolOp::subtract, FillRule::nonZero, r, area(rest));
        break;
    case BoolOp::intersect:
    case BoolOp::exclude:
        // One item at a time, since uniting the rest first would give another answer: a point
        // inside all three items is out after the first exclude and in again after the second.
        for (const Item& item : rest)
            r = boolean(op, FillRule::nonZero, r, area(QList<Item>{item}));
        break;
    }
    return fit(r);
}

QList<SubPath> fit(const PolygonList& region) {
    QList<SubPath> out;
    for (const Polygon& poly : region)
        if (std::optional<SubPath> sub = fitClosed(poly, fitTolerance)) out.append(std::move(*sub));
    return out;
}

namespace {

// Half an item's stroke width in world units: the width scaled by the
// transform's mean axis scale.
double strokeHalfWidth(const Item& item) {
    const AffineTransform& t = item.transform;
    // The lengths of the two mapped unit axes are averaged: scaling by 2 and 4 gives 3, so a
    // stroke 3 wide has a half width of 4.5. Rotation does not change it.
    const double meanScale = (std::hypot(t.a, t.b) + std::hypot(t.c, t.d)) / 2;
    return item.strokeWidth * meanScale / 2;
}

// The stroke band of world sub-paths as polygons, before fitting.
PolygonList strokeRegion(const QList<SubPath>& subPaths, double half) {
    if (!std::isfinite(half) || half <= 0) return {};
    PolygonList closed, open;
    for (const SubPath& sub : subPaths) {
        Polygon poly = flattened(sub, flatness);
        // Two points are enough here, unlike for fills, because a straight open line still has a
        // band.
        if (poly.size() < 2) continue;
        (sub.closed ? closed : open).push_back(std::move(poly));
    }
    // One offset call takes a single end type, so closed and open outlines are offset apart. The
    // union afterwards merges bands that overlap.
    PolygonList bands;
    if (!closed.empty())
        append(bands, offset(closed, Join::miter, End::joined, half, strokeMiterLimit));
    if (!open.empty()) append(bands, offset(open, Join::miter, End::butt, half, strokeMiterLimit));
    if (bands.empty()) return {};
    return unite(bands, FillRule::nonZero);
}

} // namespace

QList<SubPath> outlineStroke(const Item& item) {
    return fit(strokeRegion(Geometry::shared().worldSubPaths(item, /*rounded*/ true),
                            strokeHalfWidth(item)));
}

QList<SubPath> offsetArea(const QList<Item>& items, double d, bool round) {
    // The items are united before the offset, so overlapping ones grow or shrink as one shape.
    const PolygonList r = area(items);
    if (r.empty()) return {};
    return fit(offset(r, round ? Join::round : Join::miter, End::polygon, d));
}

void InkParts::add(PolygonList region, bool isNormalised) {
    // Both lists grow together: the flag at a position describes the region at the same position
    // when uniteRegions reads them.
    regions.push_back(std::move(region));
    normalised.push_back(isNormalised ? 1 : 0);
}

LeafInkSource leafInkSource(const Item& item) {
    LeafInkSource source;
    // The default source has no outline, no fill, no stroke and no picture, so addInk adds nothing
    // for it.
    if (item.hidden || item.kind.isGroup()) return source;
    if (item.kind.isImage()) {
        source.picture = item;
        return source;
    }
    // A stroke colour with zero width is not usable, so such an item without a fill still counts
    // with its filled shape.
    const bool usableStroke = item.stroke && item.strokeWidth > 0;
    source.fillArea = item.fill || !usableStroke;
    source.evenOdd = item.evenOdd;
    if (usableStroke) source.strokeHalf = strokeHalfWidth(item);
    // As Geometry::worldSubPaths(item, rounded): its parts that read the
    // geometry cache (a text's layout) here, the rest where the ink is made.
    if (!item.transform.isFinite()) return source;
    // A transform that is not finite has returned already with an empty outline, from which addInk
    // can only make empty regions.
    source.transform = item.transform;
    if (const Kind::Rect* r = item.kind.asRect()) {
        // A rectangle's radius is applied before the transform and scales with it, whereas a
        // path's corner radius is kept aside for worldSubPaths to apply afterwards.
        source.localSubPaths = rectSubPaths(r->w, r->h, r->radius);
    } else if (const Kind::Ellipse* e = item.kind.asEllipse()) {
        source.localSubPaths = ellipseSubPaths(e->w, e->h);
    } else if (const QList<SubPath>* subs = item.kind.asPath()) {
        source.localSubPaths = *subs;
        if (item.cornerRadius && *item.cornerRadius > 0) source.cornerRadius = *item.cornerRadius;
    } else if (const TextSpec* text = item.kind.asText()) {
        source.textPath = Geometry::shared().layout(*text)->path();
    }
    return source;
}

QList<SubPath> worldSubPaths(const LeafInkSource& source) {
    const QList<SubPath> local =
        source.textPath ? subPaths(*source.textPath) : source.localSubPaths;
    QList<SubPath> world =
        source.transform.isIdentity() ? local : applying(local, source.transform);
    if (source.cornerRadius > 0)
        for (SubPath& sub : world)
            sub = roundingCorners(sub, source.cornerRadius);
    return world;
}

void addInk(const LeafInkSource& source, InkParts& out) {
    if (source.picture) {
        out.add(imageArea(*source.picture), true);
        return;
    }
    const QList<SubPath> subs = worldSubPaths(source);
    if (source.fillArea) {
        // Fill and stroke share the same world sub-paths, so the outline is mapped and rounded
        // once for both.
        const PolygonList polygons = flattenedPolygons(subs);
        out.add(polygons.empty()
                    ? PolygonList()
                    : unite(polygons, source.evenOdd ? FillRule::evenOdd : FillRule::nonZero),
                true);
    }
    // The stroke band as its outline gives it: fitted to curves and
    // flattened again.
    if (source.strokeHalf > 0)
        out.add(flattenedPolygons(fit(strokeRegion(subs, source.strokeHalf))), false);
}

void addLeafInk(const Item& item, InkParts& out) {
    if (item.hidden || item.kind.isGroup()) return;
    addInk(leafInkSource(item), out);
}

namespace {

void walkInk(const Item& item, InkParts& out) {
    // The flag counts at every level here, the top one included, whereas leaves() ignores it on
    // the item it is given.
    if (item.hidden) return;
    if (const QList<Item>* children = item.kind.asGroup()) {
        for (const Item& child : *children)
            walkInk(child, out);
        return;
    }
    addLeafInk(item, out);
}

} // namespace

PolygonList inkArea(const QList<Item>& items) {
    InkParts ink;
    for (const Item& item : items)
        walkInk(item, ink);
    return uniteRegions(std::move(ink.regions), ink.normalised);
}

PolygonList outsides(const PolygonList& region) {
    if (region.empty()) return region;
    std::vector<double> areas;
    areas.reserve(region.size());
    double largest = 0;
    for (const Polygon& poly : region) {
        const double a = signedArea(poly);
        areas.push_back(a);
        // Keeps the sign as well as the size. The largest ring must be an outer one, since a hole
        // lies inside a bigger ring, so its sign tells outer rings from holes.
        if (std::abs(a) > std::abs(largest)) largest = a;
    }
    if (largest == 0 || !std::isfinite(largest)) return region;
    // Outer rings of a normalised region run the same way round, so each
    // is a region of its own.
    std::vector<PolygonList> kept;
    // With areas 100, −30 and 5, the products with 100 keep the first and third rings and drop the
    // hole.
    for (std::size_t i = 0; i < region.size(); ++i)
        if (areas[i] * largest > 0) kept.push_back({region[i]});
    // An island that lay in a dropped hole now overlaps the ring around it, and the union merges
    // the two.
    return uniteFlat(std::move(kept));
}

std::vector<NestingEntry> nesting(const QList<SubPath>& subs) {
    struct Ring {
        qsizetype index;
        Polygon points;
        double area;
    };
    std::vector<Ring> rings;
    for (qsizetype i = 0; i < subs.size(); ++i) {
        Polygon poly = flattened(subs[i], flatness);
        if (poly.size() < 3) continue;
        // The absolute value lets outlines drawn in either direction be compared by size.
        const double a = std::abs(signedArea(poly));
        rings.push_back({i, std::move(poly), a});
    }
    std::vector<NestingEntry> out;
    out.reserve(rings.size());
    for (const Ring& ring : rings) {
        const std::size_t n = ring.points.size();
        // With at least 3 points the indices differ: 0, 1, 2 for a triangle and 0, 3, 6 for nine
        // points.
        const Point samples[3] = {ring.points[0], ring.points[n / 3], ring.points[2 * n / 3]};
        int depth = 0;
        for (const Ring& other : rings) {
            // Strictly larger, so two identical outlines never count as inside each other and get
            // the same depth.
            if (&other == &ring || !(other.area > ring.area)) continue;
            int inside = 0;
            for (Point s : samples)
                inside += containsEvenOdd(other.points, s) ? 1 : 0;
            // Two of three tolerates one sample that falls on or just over the other outline.
            // Three concentric squares get depths 0, 1 and 2 from the outside in.
            if (inside >= 2) ++depth;
        }
        // The original sub-path is returned with its curves; the flattened points served only for
        // the test.
        out.push_back({subs[ring.index], depth});
    }
    std::stable_sort(out.begin(), out.end(), [](const NestingEntry& a, const NestingEntry& b) {
        return a.depth < b.depth;
    });
    return out;
}

} // namespace kestrova::PathOps
