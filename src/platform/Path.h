#pragma once
// A path as an element list (move, line, quad, cubic, close) with shared
// storage: copies are cheap, and "the same path" (shared storage) can be told
// apart from "an equal path". PathSink is the one way every producer and
// consumer of path elements walks them.

#include "platform/AffineTransform.h"
#include "platform/Rect.h"

#include <QPainterPath>

#include <memory>
#include <vector>

namespace kestrova {

struct PathElement {
    enum class Type { moveTo, lineTo, quadTo, cubicTo, close };
    Type type = Type::moveTo;
    // moveTo/lineTo use pts[0]; quadTo pts[0] (control) and pts[1] (end);
    // cubicTo pts[0], pts[1] (controls) and pts[2] (end); close none.
    Point pts[3];

    int pointCount() const;
    friend bool operator==(const PathElement& l, const PathElement& r);
};

// Receiver of path elements.
class PathSink {
public:
    virtual ~PathSink() = default;
    virtual void moveTo(Point p) = 0;
    virtual void lineTo(Point p) = 0;
    virtual void quadTo(Point c, Point p) = 0;
    virtual void cubicTo(Point c1, Point c2, Point p) = 0;
    virtual void close() = 0;
};

class Path {
public:
    Path() = default;

    bool isEmpty() const { return !elements_ || elements_->empty(); }
    int elementCount() const { return elements_ ? int(elements_->size()) : 0; }
    const std::vector<PathElement>& elements() const;

    void moveTo(Point p);
    void lineTo(Point p);
    void quadTo(Point c, Point p);
    void cubicTo(Point c1, Point c2, Point p);
    void close();
    void addRect(const Rect& r);
    // Appends another path's elements, mapped through t.
    void addPath(const Path& other, const AffineTransform& t = {});

    // The point the next element starts from (the last end point).
    Point currentPoint() const;

    void walk(PathSink& sink) const;
    Path applying(const AffineTransform& t) const;

    // Bounding box of every point, control points included; null if empty.
    Rect boundingBox() const;
    // Tight bounds of the curves themselves; null if empty.
    Rect pathBoundingBox() const;

    // Containment of a point by the filled path.
    bool contains(Point p, bool evenOdd = false) const;

    QPainterPath toQPainterPath(bool evenOdd = false) const;
    static Path fromQPainterPath(const QPainterPath& qp);

    bool sharesStorage(const Path& other) const { return elements_ == other.elements_; }
    friend bool operator==(const Path& l, const Path& r);

private:
    std::vector<PathElement>& mutableElements();
    std::shared_ptr<std::vector<PathElement>> elements_;
};

// Collects elements into a Path.
class PathBuilder final : public PathSink {
public:
    void moveTo(Point p) override { path.moveTo(p); }
    void lineTo(Point p) override { path.lineTo(p); }
    void quadTo(Point c, Point p) override { path.quadTo(c, p); }
    void cubicTo(Point c1, Point c2, Point p) override { path.cubicTo(c1, c2, p); }
    void close() override { path.close(); }
    Path path;
};

} // namespace kestrova
