#pragma once
// Shared pieces of the DXF tests: the items of the application's own
// round-trip checks (text in Roboto from a font store of the test's own), a
// small reader of DXF pairs that does not share code with the importer, and
// the arcs of written polylines sampled as points.

#include "io/dxf/DXFExport.h"
#include "model/PathGeometry.h"
#include "model/SVGPath.h"
#include "pathops/Geometry.h"
#include "support/FilledItems.h"
#include "text/FontStoreSupport.h"

#include <QStringList>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <cmath>
#include <memory>

namespace kestrova::dxftest {

inline const RGBA grey = test::shapeGrey;

inline Item shape(Kind kind, AffineTransform t, const QString& name = {}) {
    return test::filledItem(std::move(kind), t, grey, name);
}

inline Item pathItem(const char* d, AffineTransform t = {}, const QString& name = {}) {
    return shape(Kind::path(SVGPath::parse(std::string_view(d))), t, name);
}

inline Item wave() {
    Item item = pathItem("M0 0 C 40 -60 80 60 120 0 S 200 -40 240 20",
                         AffineTransform::translation(50, 400), "Wave");
    item.fill.reset();
    item.stroke = RGBA{0, 0, 0, 1};
    return item;
}

inline Item text(const QString& string, double size, AffineTransform t, const QString& name = {}) {
    return shape(Kind::text(test::robotoText(string, size)), t, name);
}

// The items at the time of the application's round-trip checks: "Hello"
// welded into a path of its glyph outlines, a rounded rectangle, a circle
// and an open wave. (A text item's bounds are its layout box, not its ink,
// so the text itself would not come back at the same size.)
inline QList<Item> roundTripItems() {
    const Item hello = text("Hello", 72, AffineTransform::translation(50, 50));
    return {shape(Kind::path(Geometry::shared().worldSubPaths(hello, true)), {}, "Union"),
            shape(Kind::rect(144, 72, 10), AffineTransform::translation(50, 200), "R"),
            shape(Kind::ellipse(72, 72), AffineTransform::translation(160, 200), "C"), wave()};
}

// A font store holding Roboto Regular from its file, and a fresh geometry
// cache, for the lifetime of the test.
class WithRoboto : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(fontDir.isValid());
        auto store = test::robotoStore(fontDir);
        ASSERT_TRUE(store);
        FontStore::setShared(std::move(store));
        Geometry::resetShared();
    }
    void TearDown() override {
        Geometry::resetShared();
        FontStore::setShared(nullptr);
    }
    QTemporaryDir fontDir;
};

// One polyline as written: layer, closed flag and vertices.
struct Polyline {
    QString layer;
    bool closed = false;
    QList<Export::DXFVertex> vertices;
};

struct Written {
    QStringList lines;
    QList<Polyline> polylines;
    QString insunits;
};

// Reads the writer's output by its documented layout, strictly: pairs of a
// group code line and a value line.
inline Written readWritten(const QString& text) {
    Written w;
    w.lines = text.split(u'\n');
    if (!w.lines.isEmpty() && w.lines.last().isEmpty()) w.lines.removeLast();
    for (qsizetype k = 0; k + 1 < w.lines.size(); k += 2) {
        const QString code = w.lines[k], value = w.lines[k + 1];
        if (code == "9" && value == "$INSUNITS" && k + 3 < w.lines.size())
            w.insunits = w.lines[k + 3];
        if (code == "0" && value == "POLYLINE") w.polylines.append(Polyline{});
        if (w.polylines.isEmpty()) continue;
        Polyline& p = w.polylines.last();
        if (code == "0" && value == "VERTEX") p.vertices.append(Export::DXFVertex{});
        if (code == "8") p.layer = value;
        if (code == "70" && p.vertices.isEmpty()) p.closed = value == "1";
        if (p.vertices.isEmpty()) continue;
        if (code == "10") p.vertices.last().p.x = value.toDouble();
        if (code == "20") p.vertices.last().p.y = value.toDouble();
        if (code == "42") p.vertices.last().bulge = value.toDouble();
    }
    return w;
}

// Points along the arc from a to b with a bulge (y up, a positive bulge
// turning counter-clockwise), computed by rotation about the arc's centre.
inline Polygon arcPoints(Point a, Point b, double bulge, int steps = 64) {
    Polygon out;
    const auto circle = Export::bulgeCircle(a, b, bulge);
    if (!circle) {
        for (int s = 0; s <= steps; ++s)
            out.push_back(lerp(a, b, double(s) / steps));
        return out;
    }
    const double theta = 4 * std::atan(bulge);
    const Point r = a - circle->centre;
    for (int s = 0; s <= steps; ++s) {
        const double phi = theta * s / steps;
        out.push_back(circle->centre + Point(r.x * std::cos(phi) - r.y * std::sin(phi),
                                             r.x * std::sin(phi) + r.y * std::cos(phi)));
    }
    return out;
}

// The written polyline as dense points.
inline Polygon polylinePoints(const Polyline& p) {
    Polygon out;
    const qsizetype n = p.vertices.size();
    const qsizetype edges = p.closed ? n : n - 1;
    for (qsizetype k = 0; k < edges; ++k) {
        const Polygon arc =
            arcPoints(p.vertices[k].p, p.vertices[(k + 1) % n].p, p.vertices[k].bulge);
        out.insert(out.end(), arc.begin(), arc.end());
    }
    return out;
}

inline bool closeSize(const Rect& a, const Rect& b, double tol) {
    return std::abs(a.width() - b.width()) < tol && std::abs(a.height() - b.height()) < tol;
}

inline Rect boundsOf(const QList<Item>& items) {
    Rect r = Rect::null();
    for (const Item& item : items)
        r = r.united(Geometry::shared().worldBounds(item));
    return r;
}

} // namespace kestrova::dxftest
