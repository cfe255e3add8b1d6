/*
 * Keeps a path as a copy-on-write element list and answers questions about it: end point, bounds,
 * containment and conversion to and from QPainterPath. Appending goes through mutableElements,
 * which gives the path its own storage first, except where addPath can simply adopt the other
 * path's list. Reading goes through elements, which works for a path without storage too. Elements
 * hold no start point, so code that needs one carries it along from the element before. Tight
 * bounds come from solving each curve's derivative, while containment is left to Qt.
 */
#include "platform/Path.h"

#include <algorithm>
#include <cmath>

namespace kestrova {

// Gives the number of slots of pts in use, so for everything but a close, pts[pointCount() - 1] is
// the end point.
int PathElement::pointCount() const {
    switch (type) {
    case Type::moveTo:
    case Type::lineTo:
        return 1;
    case Type::quadTo:
        return 2;
    case Type::cubicTo:
        return 3;
    case Type::close:
        return 0;
    }
    return 0;
}

// Slots past pointCount are not compared, so leftovers there do not matter. Coordinates must match
// exactly, without tolerance.
bool operator==(const PathElement& l, const PathElement& r) {
    if (l.type != r.type) return false;
    for (int i = 0; i < l.pointCount(); ++i)
        if (!(l.pts[i] == r.pts[i])) return false;
    return true;
}

// The static list lets a path without storage return a reference too. Appending to the path may
// invalidate the reference and its iterators.
const std::vector<PathElement>& Path::elements() const {
    static const std::vector<PathElement> empty;
    return elements_ ? *elements_ : empty;
}

// A use count above one means another Path holds the same list, so it is copied before being
// changed: after b = a, b.lineTo(p) leaves a as it was. Fetch the reference anew for each change,
// since one kept while the path is copied would write into both.
std::vector<PathElement>& Path::mutableElements() {
    if (!elements_)
        elements_ = std::make_shared<std::vector<PathElement>>();
    else if (elements_.use_count() > 1)
        elements_ = std::make_shared<std::vector<PathElement>>(*elements_);
    return *elements_;
}

void Path::moveTo(Point p) {
    PathElement e;
    e.type = PathElement::Type::moveTo;
    e.pts[0] = p;
    mutableElements().push_back(e);
}

void Path::lineTo(Point p) {
    PathElement e;
    e.type = PathElement::Type::lineTo;
    e.pts[0] = p;
    mutableElements().push_back(e);
}

void Path::quadTo(Point c, Point p) {
    PathElement e;
    e.type = PathElement::Type::quadTo;
    e.pts[0] = c;
    e.pts[1] = p;
    mutableElements().push_back(e);
}

void Path::cubicTo(Point c1, Point c2, Point p) {
    PathElement e;
    e.type = PathElement::Type::cubicTo;
    e.pts[0] = c1;
    e.pts[1] = c2;
    e.pts[2] = p;
    mutableElements().push_back(e);
}

void Path::close() {
    PathElement e;
    e.type = PathElement::Type::close;
    mutableElements().push_back(e);
}

// A null rectangle has infinite corners and adds nothing, but a zero-size one still adds its five
// elements. Standardizing fixes the corner order: Rect(10, 0, -10, 5) starts at (0, 0) and goes on
// to (10, 0), (10, 5) and (0, 5).
void Path::addRect(const Rect& r) {
    if (r.isNull()) return;
    Rect s = r.standardized();
    moveTo({s.minX(), s.minY()});
    lineTo({s.maxX(), s.minY()});
    lineTo({s.maxX(), s.maxY()});
    lineTo({s.minX(), s.maxY()});
    close();
}

void Path::addPath(const Path& other, const AffineTransform& t) {
    if (other.isEmpty()) return;
    // Adopting the list copies no elements and keeps sharesStorage true between the two paths.
    if (isEmpty() && t.isIdentity()) {
        elements_ = other.elements_;
        return;
    }
    auto& out = mutableElements();
    // Sized once for a path made anew (a transformed copy); appending to a
    // path keeps the vector's own growth.
    if (out.empty()) out.reserve(other.elements().size());
    // Taken by value, since the points are mapped in place and other must keep its own.
    for (PathElement e : other.elements()) {
        for (int i = 0; i < e.pointCount(); ++i)
            e.pts[i] = t.map(e.pts[i]);
        out.push_back(e);
    }
}

Point Path::currentPoint() const {
    const auto& els = elements();
    // After a close the pen returns to the start of that sub-path.
    for (auto it = els.rbegin(); it != els.rend(); ++it) {
        // After moveTo (1, 2), lineTo (5, 2), close, this gives (1, 2). With no moveTo before the
        // close it gives (0, 0), as an empty path does.
        if (it->type == PathElement::Type::close) {
            for (auto jt = it + 1; jt != els.rend(); ++jt)
                if (jt->type == PathElement::Type::moveTo) return jt->pts[0];
            return {};
        }
        return it->pts[it->pointCount() - 1];
    }
    return {};
}

// Iterates the stored list directly, so a sink must not append to the path being walked.
void Path::walk(PathSink& sink) const {
    for (const PathElement& e : elements()) {
        switch (e.type) {
        case PathElement::Type::moveTo:
            sink.moveTo(e.pts[0]);
            break;
        case PathElement::Type::lineTo:
            sink.lineTo(e.pts[0]);
            break;
        case PathElement::Type::quadTo:
            sink.quadTo(e.pts[0], e.pts[1]);
            break;
        case PathElement::Type::cubicTo:
            sink.cubicTo(e.pts[0], e.pts[1], e.pts[2]);
            break;
        case PathElement::Type::close:
            sink.close();
            break;
        }
    }
}

// For the identity the result shares this path's storage; otherwise addPath builds a new list and
// this one stays unchanged.
Path Path::applying(const AffineTransform& t) const {
    if (t.isIdentity()) return *this;
    Path out;
    out.addPath(*this, t);
    return out;
}

// Control points can lie off the curve, so this box may be larger than pathBoundingBox: a cubic
// from (0, 0) to (4, 0) with controls (0, 4) and (4, 4) has height 4 here but rises only to 3.
Rect Path::boundingBox() const {
    Rect r = Rect::null();
    for (const PathElement& e : elements())
        for (int i = 0; i < e.pointCount(); ++i)
            r = r.united(e.pts[i]);
    return r;
}

namespace {

// The parameters of a cubic's interior extrema on both axes: at most two
// per axis, kept without allocating (bounds of long paths ask for them
// curve by curve).
struct Extrema {
    // Room for two axes of two roots each. push_back does not check the bound, so use a fresh
    // Extrema for each curve.
    double t[4];
    int count = 0;
    void push_back(double v) { t[count++] = v; }
    const double* begin() const { return t; }
    const double* end() const { return t + count; }
};

// Adds the interior extrema of a cubic on one axis to `out`.
void cubicExtrema(double p0, double p1, double p2, double p3, Extrema& out) {
    // Derivative coefficients: a t² + b t + c.
    const double a = -p0 + 3 * p1 - 3 * p2 + p3;
    // The derivative's common factor 3 is left out of a, b and c, which does not move its roots.
    // For 0, 4, 4, 0 they are 0, -8 and 4, giving the single root 0.5.
    const double b = 2 * (p0 - 2 * p1 + p2);
    const double c = p1 - p0;
    auto add = [&](double t) {
        // The ends are left out because the caller unites the end points itself.
        if (t > 0 && t < 1) out.push_back(t);
    };
    // Small against the other coefficients, a is rounding left over (the
    // handles of a curve lying far from its ends make a of a few units
    // beside b of millions): the derivative is then linear.
    const double scale = std::max({std::abs(a), std::abs(b), std::abs(c)});
    // A zero scale means that the coordinate is constant along the curve; the negated test also
    // stops on NaN.
    if (!(scale > 0)) return;
    if (std::abs(a) <= 1e-12 * scale) {
        if (std::abs(b) > 1e-12 * scale) add(-c / b);
        return;
    }
    const double disc = b * b - 4 * a * c;
    // Without real roots the coordinate has no turning point.
    if (disc < 0) return;
    // The roots in the form that does not subtract nearly equal numbers.
    const double q = -0.5 * (b + std::copysign(std::sqrt(disc), b));
    // Here a is not zero, having passed the test above. For 0, 3, -2, 1 the coefficients are 16,
    // -16 and 3, q is 12, and the roots are 0.75 and 0.25.
    add(q / a);
    if (q != 0) add(c / q);
}

Point cubicAt(Point p0, Point p1, Point p2, Point p3, double t) {
    double mt = 1 - t;
    double a = mt * mt * mt, b = 3 * mt * mt * t, c = 3 * mt * t * t, d = t * t * t;
    return {a * p0.x + b * p1.x + c * p2.x + d * p3.x, a * p0.y + b * p1.y + c * p2.y + d * p3.y};
}

} // namespace

// Unites each end point and each interior extremum. A curve's start needs no union of its own when
// an earlier element has already added it.
Rect Path::pathBoundingBox() const {
    Rect r = Rect::null();
    Point current, start;
    for (const PathElement& e : elements()) {
        switch (e.type) {
        case PathElement::Type::moveTo:
            current = start = e.pts[0];
            r = r.united(current);
            break;
        case PathElement::Type::lineTo:
            current = e.pts[0];
            r = r.united(current);
            break;
        case PathElement::Type::quadTo: {
            // Raise to a cubic: the same curve.
            Point c1 = current + (e.pts[0] - current) * (2.0 / 3.0);
            Point c2 = e.pts[1] + (e.pts[0] - e.pts[1]) * (2.0 / 3.0);
            // A quad's control at 6 between ends at 0 gives cubic controls at 4, and both forms
            // peak at 3 for t = 0.5.
            Extrema ts;
            cubicExtrema(current.x, c1.x, c2.x, e.pts[1].x, ts);
            cubicExtrema(current.y, c1.y, c2.y, e.pts[1].y, ts);
            for (double t : ts)
                r = r.united(cubicAt(current, c1, c2, e.pts[1], t));
            current = e.pts[1];
            r = r.united(current);
            break;
        }
        case PathElement::Type::cubicTo: {
            Extrema ts;
            cubicExtrema(current.x, e.pts[0].x, e.pts[1].x, e.pts[2].x, ts);
            cubicExtrema(current.y, e.pts[0].y, e.pts[1].y, e.pts[2].y, ts);
            // A parameter found on one axis is evaluated on both; the point lies on the curve, so
            // it cannot widen the box wrongly.
            for (double t : ts)
                r = r.united(cubicAt(current, e.pts[0], e.pts[1], e.pts[2], t));
            current = e.pts[2];
            r = r.united(current);
            break;
        }
        case PathElement::Type::close:
            current = start;
            break;
        }
    }
    return r;
}

// Converts the whole path on each call, so for many points convert once and ask that QPainterPath.
bool Path::contains(Point p, bool evenOdd) const {
    return toQPainterPath(evenOdd).contains(QPointF(p.x, p.y));
}

QPainterPath Path::toQPainterPath(bool evenOdd) const {
    QPainterPath qp;
    qp.setFillRule(evenOdd ? Qt::OddEvenFill : Qt::WindingFill);
    for (const PathElement& e : elements()) {
        switch (e.type) {
        case PathElement::Type::moveTo:
            qp.moveTo(e.pts[0].x, e.pts[0].y);
            break;
        case PathElement::Type::lineTo:
            qp.lineTo(e.pts[0].x, e.pts[0].y);
            break;
        case PathElement::Type::quadTo:
            qp.quadTo(e.pts[0].x, e.pts[0].y, e.pts[1].x, e.pts[1].y);
            break;
        case PathElement::Type::cubicTo:
            qp.cubicTo(e.pts[0].x, e.pts[0].y, e.pts[1].x, e.pts[1].y, e.pts[2].x, e.pts[2].y);
            break;
        case PathElement::Type::close:
            qp.closeSubpath();
            break;
        }
    }
    return qp;
}

// A round trip keeps the shape but not the elements: quads come back as cubics, and closing an
// open triangle's outline adds a lineTo before the close.
Path Path::fromQPainterPath(const QPainterPath& qp) {
    // QPainterPath has no close element: closing a sub-path adds a line back
    // to its start (when not already there). A sub-path that ends where it
    // started is therefore taken as closed.
    Path out;
    Point start, current;
    int elementsInSubPath = 0;
    auto finishSubPath = [&] {
        // A lone moveTo also has current equal to start; the count keeps it from being closed.
        if (elementsInSubPath > 1 && current == start) out.close();
        elementsInSubPath = 0;
    };
    const int n = qp.elementCount();
    for (int i = 0; i < n; ++i) {
        QPainterPath::Element e = qp.elementAt(i);
        switch (e.type) {
        case QPainterPath::MoveToElement:
            // Must run before start is overwritten, as it compares against the old sub-path's
            // start.
            finishSubPath();
            start = current = {e.x, e.y};
            out.moveTo(current);
            break;
        case QPainterPath::LineToElement:
            current = {e.x, e.y};
            out.lineTo(current);
            break;
        case QPainterPath::CurveToElement:
            // Qt stores a cubic as three elements in a row: first control, second control, end.
            // Skipping two here makes the curve count as one element.
            if (i + 2 < n) {
                QPainterPath::Element e1 = qp.elementAt(i + 1), e2 = qp.elementAt(i + 2);
                current = {e2.x, e2.y};
                out.cubicTo({e.x, e.y}, {e1.x, e1.y}, current);
                i += 2;
            }
            break;
        case QPainterPath::CurveToDataElement:
            break;
        }
        ++elementsInSubPath;
    }
    // No further moveTo follows the last sub-path, so it is finished here.
    finishSubPath();
    return out;
}

// Shared storage settles it without comparing elements. A path without storage also equals one
// whose list is empty.
bool operator==(const Path& l, const Path& r) {
    if (l.sharesStorage(r)) return true;
    return l.elements() == r.elements();
}

} // namespace kestrova
