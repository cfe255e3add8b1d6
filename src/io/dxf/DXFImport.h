#pragma once
// The DXF reader: the text of an ASCII DXF file to path items. Lines,
// polylines with bulges, circles, arcs, ellipses and splines of the
// ENTITIES section become sub-paths in points with y down; open pieces that
// meet end to end are joined, and closed where they come round; each contour
// becomes one unfilled item with a thin black stroke ("Shape n" when closed,
// "Line n" when open).
//
// The scale comes from the file's $INSUNITS (inches, millimetres,
// centimetres, metres), else from the default unit. Circles, arcs,
// polylines and ellipses of a mirrored plane (extrusion (0, 0, −1)) are
// mirrored into place; those of a tilted plane are skipped. Splines given
// only by fit points are interpolated through them (DXFFitPoints.h).
// Entities that draw nothing (an arc of equal angles or no radius, a line
// of no length) are left out. Block definitions, inserts, text, hatches and
// points are not read. A file's text comes from DXFEncoding::decode; the
// pieces are joined by chain (DXFChain.h).
//
// Never fails: what cannot be read is left out. Entities whose numbers are
// not finite (or become infinite in points) are skipped, and the work per
// entity is bounded (see maxSplineDegree), so hostile files cannot hang the
// reader. Main thread only (the curve fitter is called on the main thread).

#include "io/dxf/DXFChain.h"
#include "model/Item.h"
#include "model/Unit.h"
#include "platform/Point.h"

#include <QList>
#include <QString>

#include <cstdint>
#include <optional>
#include <vector>

namespace kestrova::DXFImport {

// Splines of a higher degree are skipped: sampling costs the square of the
// degree per point, and real files stay far below this.
inline constexpr int maxSplineDegree = 64;
// A spline is sampled at no more points than this, however many control
// points it has.
inline constexpr std::int64_t maxSplineSamples = 1'000'000;

// Where the lines of a text end: at every line break (a text given as
// text), or at line feeds only (a file's text as DXFEncoding::decode gives
// it, where any other break belongs to a value).
enum class LineEnds { anyBreak, lineFeeds };

// The items of the file, in the order of the joined contours.
QList<Item> parse(const QString& text, Unit defaultUnit, LineEnds ends = LineEnds::anyBreak);

// A polyline vertex in points (y down) with the bulge of the edge to the
// next vertex: 0 is straight, otherwise the arc's included angle is
// 4·atan(|bulge|), turning counter-clockwise as seen for a positive bulge.
struct Vertex {
    Point p;
    double bulge = 0;
};

// The vertices as straight edges and arcs of cubic pieces; none for fewer
// than two vertices or a vertex that is not finite. The last vertex's bulge
// of an open path is not used; a closed path whose last node lands on its
// first merges the two.
std::optional<SubPath> bulgePath(const QList<Vertex>& vertices, bool closed);

// Samples a (rational) B-spline of degree p with knots U, control points P
// and weights W (used only when there is one per control point): N + 1
// points at even parameter steps over the valid range, N = max(32, 16·n)
// but at most maxSplineSamples.
// Needs p ≥ 0, p < n and U of n + p + 1 values, else gives nothing; samples
// that are not finite are dropped.
std::vector<Point> sampleSpline(int degree, const std::vector<double>& knots,
                                const std::vector<Point>& ctrl, const std::vector<double>& weights);

} // namespace kestrova::DXFImport
