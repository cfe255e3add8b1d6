/*
 * Handles the numbers of drawing items in two ways that share the same limits. The isAcceptable
 * overloads compare a value before and after an edit and answer yes or no without altering either.
 * bringIntoRange has no earlier state to compare with, so it clamps an item in place, recursing
 * through groups, and reports whether the result can be kept. The repair side asks the checks
 * areNodes and isText first, so that payloads needing no repair are not rebuilt.
 */
#include "document/EditChecks.h"

#include "pathops/Geometry.h"

#include <algorithm>
#include <cmath>

namespace kestrova::EditChecks {

namespace {

bool inRange(double v, double lo, double hi) {
    return std::isfinite(v) && v >= lo && v <= hi;
}

// Lengths may be negative, so a rectangle of width -50 passes.
bool isLength(double v) {
    return inRange(v, -maxCoordinate, maxCoordinate);
}

bool isOptionalColour(const std::optional<RGBA>& c) {
    return !c || isColour(*c);
}

bool isPoint(Point p) {
    return isCoordinate(p.x) && isCoordinate(p.y);
}

bool areNodes(const QList<SubPath>& subs) {
    for (const SubPath& sub : subs)
        for (const PathNode& n : sub.nodes)
            if (!isPoint(n.p) || !isPoint(n.i) || !isPoint(n.o)) return false;
    return true;
}

bool isTextSize(double v) {
    return inRange(v, 0, maxTextSize);
}
bool isTracking(double v) {
    return inRange(v, -maxTracking, maxTracking);
}
bool isLineHeight(double v) {
    return inRange(v, 0, maxLineHeight);
}
// No kerning at all is fine, but one negative gap or out-of-range value refuses the whole map.
bool isKerning(const std::optional<std::map<std::int64_t, double>>& kerning) {
    if (!kerning) return true;
    for (const auto& [gap, kern] : *kerning)
        if (gap < 0 || !inRange(kern, -maxKern, maxKern)) return false;
    return true;
}

// An untouched payload passes even with odd numbers: the sharing test also covers NaN, which never
// equals itself. Once a rectangle, ellipse, path or picture differs, all its numbers listed here
// are checked, so changing only the radius of a rectangle 2e7 wide is refused.
bool isKind(const Kind& before, const Kind& edited) {
    if (edited.sharesPayload(before) || edited == before) return true;
    if (const Kind::Rect* r = edited.asRect())
        return isLength(r->w) && isLength(r->h) && isLength(r->radius);
    if (const Kind::Ellipse* e = edited.asEllipse()) return isLength(e->w) && isLength(e->h);
    if (const QList<SubPath>* subs = edited.asPath()) return areNodes(*subs);
    if (const TextSpec* t = edited.asText()) {
        const TextSpec* old = before.asText();
        // Text is compared field by field with the old text; a leaf that was no text before has
        // nothing to compare with, so all its numbers must be in range.
        return old ? isAcceptable(*old, *t) : isText(*t);
    }
    if (const ImageSpec* i = edited.asImage())
        return inRange(i->width, 0, maxCoordinate) && inRange(i->height, 0, maxCoordinate);
    return false; // a leaf does not become a group here
}

// v within lo…hi; NaN becomes 0 brought into the range.
double clamped(double v, double lo, double hi) {
    // NaN has to be replaced first because std::clamp would hand it back unchanged. Infinities
    // need no such step and land on the nearer end.
    return std::clamp(std::isnan(v) ? 0.0 : v, lo, hi);
}

double clampedLength(double v) {
    return clamped(v, -maxCoordinate, maxCoordinate);
}

Point clampedPoint(Point p) {
    return {clampedLength(p.x), clampedLength(p.y)};
}

RGBA clampedColour(RGBA c) {
    return {clamped(c.r, 0, 1), clamped(c.g, 0, 1), clamped(c.b, 0, 1), clamped(c.a, 0, 1)};
}

// Returns a new payload only when a number had to move; nullopt tells the caller to keep the
// present one, and with it any sharing.
std::optional<Kind> kindInRange(const Kind& kind) {
    if (const Kind::Rect* r = kind.asRect()) {
        const Kind::Rect in{clampedLength(r->w), clampedLength(r->h), clampedLength(r->radius)};
        // NaN also ends up rebuilt, since the clamped 0 never compares equal to it.
        if (in == *r) return std::nullopt;
        return Kind::rect(in.w, in.h, in.radius);
    }
    if (const Kind::Ellipse* e = kind.asEllipse()) {
        const Kind::Ellipse in{clampedLength(e->w), clampedLength(e->h)};
        if (in == *e) return std::nullopt;
        return Kind::ellipse(in.w, in.h);
    }
    if (const QList<SubPath>* subs = kind.asPath()) {
        if (areNodes(*subs)) return std::nullopt;
        QList<SubPath> in = *subs;
        for (SubPath& sub : in)
            for (PathNode& n : sub.nodes)
                n = PathNode(clampedPoint(n.p), clampedPoint(n.i), clampedPoint(n.o));
        return Kind::path(std::move(in));
    }
    if (const TextSpec* t = kind.asText()) {
        if (isText(*t)) return std::nullopt;
        TextSpec in = *t;
        in.size = clamped(in.size, 0, maxTextSize);
        in.tracking = clamped(in.tracking, -maxTracking, maxTracking);
        in.lineHeight = clamped(in.lineHeight, 0, maxLineHeight);
        if (in.kerning) {
            std::map<std::int64_t, double> kerning;
            // With maxKern 100000, {-1: 5, 2: 200000} becomes {2: 100000}. If every gap is
            // negative, an empty map remains, not an absent one.
            for (const auto& [gap, kern] : *in.kerning)
                if (gap >= 0) kerning[gap] = clamped(kern, -maxKern, maxKern);
            in.kerning = std::move(kerning);
        }
        return Kind::text(std::move(in));
    }
    if (const ImageSpec* i = kind.asImage()) {
        ImageSpec in = *i;
        in.width = clamped(in.width, 0, maxCoordinate);
        in.height = clamped(in.height, 0, maxCoordinate);
        if (in.width == i->width && in.height == i->height) return std::nullopt;
        return Kind::image(std::move(in));
    }
    return std::nullopt;
}

} // namespace

bool bringIntoRange(Item& item, qsizetype* leftOut) {
    item.transform.tx = clampedLength(item.transform.tx);
    item.transform.ty = clampedLength(item.transform.ty);
    if (item.fill) item.fill = clampedColour(*item.fill);
    if (item.stroke) item.stroke = clampedColour(*item.stroke);
    item.strokeWidth = clamped(item.strokeWidth, 0, maxCoordinate);
    item.opacity = clamped(item.opacity, 0, 1);
    if (item.cornerRadius) item.cornerRadius = clamped(*item.cornerRadius, 0, maxCoordinate);
    // Members are repaired as copies and collected, so the original list is replaced only if
    // something changed.
    if (const QList<Item>* kids = item.kind.asGroup()) {
        QList<Item> in;
        in.reserve(kids->size());
        for (Item kid : *kids)
            if (bringIntoRange(kid, leftOut)) in.append(std::move(kid));
        // A group that was empty from the start is kept; only one that lost all its members is
        // refused. leftOut counts the leaves alone: a group of two bad leaves adds 2, not 3.
        if (in.isEmpty() && !kids->isEmpty()) return false;
        if (in != *kids) item.kind = Kind::group(std::move(in));
        return true;
    }
    // Must come before the bounds are measured below, so that they are those of the clamped shape.
    if (std::optional<Kind> in = kindInRange(item.kind)) item.kind = std::move(*in);
    // The offset is clamped above; the rest of the transform must not
    // stretch the item beyond the range by itself.
    AffineTransform stretch = item.transform;
    stretch.tx = stretch.ty = 0;
    // Bounds reaching 100 from the origin, scaled by 200000, would reach 2e7 and are refused. Null
    // or non-finite bounds are refused too, as their extent is infinite.
    const bool fits =
        isUsable(item.transform) &&
        extent(Geometry::shared().localBounds(item).applying(stretch)) <= maxCoordinate;
    if (!fits && leftOut) ++*leftOut;
    return fits;
}

bool isCoordinate(double v) {
    return isLength(v);
}

double extent(const Rect& r) {
    // Infinity makes every `<= maxCoordinate` test on the result fail, so callers need no separate
    // check.
    if (r.isNull() || !r.isFinite()) return INFINITY;
    return std::max(
        {std::abs(r.minX()), std::abs(r.maxX()), std::abs(r.minY()), std::abs(r.maxY())});
}

bool isUsable(const AffineTransform& t) {
    // Finite entries are not enough: a scale of 1e200 on both axes overflows the determinant to
    // infinity, and 1e-170 underflows it to zero.
    return t.isFinite() && std::isnormal(t.determinant());
}

bool isColour(const RGBA& c) {
    return inRange(c.r, 0, 1) && inRange(c.g, 0, 1) && inRange(c.b, 0, 1) && inRange(c.a, 0, 1);
}

bool isBoardRect(const Rect& r) {
    return r.isFinite() && !r.isNull() && r.size.width > 0 && r.size.height > 0 &&
           extent(r) <= maxCoordinate;
}

bool isAcceptable(const TextSpec& before, const TextSpec& edited) {
    // An old size of 150000 survives a change of tracking, but altering it to 150001 is refused.
    return (edited.size == before.size || isTextSize(edited.size)) &&
           (edited.tracking == before.tracking || isTracking(edited.tracking)) &&
           (edited.lineHeight == before.lineHeight || isLineHeight(edited.lineHeight)) &&
           (edited.kerning == before.kerning || isKerning(edited.kerning));
}

bool isText(const TextSpec& t) {
    return isTextSize(t.size) && isTracking(t.tracking) && isLineHeight(t.lineHeight) &&
           isKerning(t.kerning);
}

bool isAcceptable(const Item& before, const Item& edited) {
    // A change to any part of the transform has the whole of it checked: an item at tx 2e7 cannot
    // move to 2e7 + 1, yet can move back to 5.
    if (edited.transform != before.transform) {
        if (!isUsable(edited.transform) || !isCoordinate(edited.transform.tx) ||
            !isCoordinate(edited.transform.ty))
            return false;
    }
    if (edited.fill != before.fill && !isOptionalColour(edited.fill)) return false;
    if (edited.stroke != before.stroke && !isOptionalColour(edited.stroke)) return false;
    if (edited.strokeWidth != before.strokeWidth && !inRange(edited.strokeWidth, 0, maxCoordinate))
        return false;
    if (edited.opacity != before.opacity && !inRange(edited.opacity, 0, 1)) return false;
    // Removing the corner radius is always allowed.
    if (edited.cornerRadius != before.cornerRadius && edited.cornerRadius &&
        !inRange(*edited.cornerRadius, 0, maxCoordinate))
        return false;
    return isKind(before.kind, edited.kind);
}

bool isAcceptable(const Board& before, const Board& edited) {
    if (!(edited.rect == before.rect) && !isBoardRect(edited.rect)) return false;
    if (!(edited.color == before.color) && !isColour(edited.color)) return false;
    return true;
}

} // namespace kestrova::EditChecks
