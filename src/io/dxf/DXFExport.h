#pragma once
// The DXF writer: items as an ASCII DXF file of release 12 that CAD programs
// import as sketch geometry at real size. Every contour of every visible
// leaf is one POLYLINE of VERTEX entities; straight segments stay straight
// and every cubic curve is replaced by circular arcs (DXF bulges) within
// 0.03 points of the curve. Text is written as its glyph outlines on the
// layer "TEXT", everything else on layer "0".
//
// Millimetre documents are written in millimetres, inch and point documents
// in inches, with x to the right and y up, the bottom-left corner of the
// exported bounds at the origin. Lines end in LF only and numbers are
// written independently of the user's locale.
//
// Main thread only: item geometry comes from Geometry::shared().

#include "model/Item.h"
#include "model/Unit.h"
#include "platform/Point.h"
#include "platform/Rect.h"

#include <QList>
#include <QString>

#include <optional>

namespace kestrova::Export {

// One polyline vertex: where it lies (output units, y up) and the bulge of
// the edge to the next vertex, the tangent of a quarter of the arc's
// included angle; 0 is a straight edge, a positive bulge turns
// counter-clockwise.
struct DXFVertex {
    Point p;
    double bulge = 0;
    friend bool operator==(const DXFVertex&, const DXFVertex&) = default;
};

// The DXF text of the visible top-level items, their drawn bounds (or
// `frame` when given, in points) mapped to the origin. Nothing to write
// gives the two lines "0" and "EOF". Never fails; contours that draw
// nothing or whose coordinates do not stay finite are left out.
QString dxf(const QList<Item>& items, Unit unit, std::optional<Rect> frame = std::nullopt);

// The cubic p0, c1, c2, p3 as arcs within `tol` of it: the vertices from
// p0 up to (not including) p3, each with the bulge of the arc that leaves
// it. The curve is first cut at its inflections and cusps and where it runs
// horizontally or vertically, so that loops and hooks keep their shape;
// each piece becomes two arcs when they stay within `tol` of all of it,
// ends included, or else is halved, at most 11 times along any branch; a
// piece that is flat within tol / 2 or split to the last level becomes a
// straight edge. `depth` is 0 for a whole curve.
QList<DXFVertex> biarcs(Point p0, Point c1, Point c2, Point p3, double tol, int depth = 0);

// The circle through a and b of the arc with the given bulge: centre and
// radius, none for a bulge below 1e-9 in magnitude (a straight edge) or
// when a and b coincide.
struct ArcCircle {
    Point centre;
    double radius = 0;
};
std::optional<ArcCircle> bulgeCircle(Point a, Point b, double bulge);

} // namespace kestrova::Export
