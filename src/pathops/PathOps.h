#pragma once
// Items as filled regions, and what is done with them: boolean combination,
// stroke outlines, offsets, ink areas, outer rings and nesting depth.
//
// Regions travel as polygon lists in world coordinates (points, y down),
// each polygon implicitly closed. Every operation that builds a region from
// items ends with a union through the polygon bridge, so its result is
// normalised: rings do not cross, and outer rings and holes run in opposite
// directions (it reads the same under the even-odd and the non-zero rule).
// Curves become polygons with a flatness of 0.01 and come back as cubics
// fitted within 0.06.
//
// Degenerate input (no area, empty lists, non-finite or out-of-range
// coordinates, vanished offsets) gives empty results; nothing here reports
// errors. Main thread only: item geometry comes from Geometry::shared().

#include "model/Enums.h"
#include "model/Item.h"
#include "platform/Path.h"
#include "platform/Point.h"

#include <QList>

#include <optional>
#include <vector>

namespace kestrova::PathOps {

// Flatness of every conversion of sub-paths to polygons here.
inline constexpr double flatness = 0.01;

// Polygon-bridge codes.
enum class FillRule { evenOdd = 0, nonZero = 1 };
enum class Join { square = 0, bevel = 1, round = 2, miter = 3 };
enum class End { polygon = 0, joined = 1, butt = 2, square = 3, round = 4 };

// The union of the polygons under a fill rule.
PolygonList unite(const PolygonList& polygons, FillRule rule);
// subject op clip under a fill rule.
PolygonList boolean(BoolOp op, FillRule rule, const PolygonList& subject, const PolygonList& clip);
// The polygons offset by delta (miter limit a multiple of delta).
PolygonList offset(const PolygonList& polygons, Join join, End end, double delta,
                   double miterLimit = 4);

// Every sub-path flattened (open ones too), polygons of fewer than 3 points
// dropped.
PolygonList flattenedPolygons(const QList<SubPath>& subs);

// The items that take part in boolean and style operations: a group gives
// the leaves of its visible children in order, a picture nothing, anything
// else itself (its own hidden flag is not looked at).
QList<Item> leaves(const Item& item);

// The filled region of one item: its world sub-paths with rounded corners,
// flattened and united under its fill rule. Pictures and groups have none.
PolygonList area(const Item& item);
// The union (non-zero) of the areas of every leaf of every item.
PolygonList area(const QList<Item>& items);

// The boolean commands. The first item's area is combined with the others:
// union of all; subtract the union of the others; intersect or exclude with
// each of the others in turn. Fitted to curves; empty for no items.
QList<SubPath> combine(BoolOp op, const QList<Item>& items);

// Each polygon fitted to a closed sub-path within 0.06; polygons too small
// to fit are dropped.
QList<SubPath> fit(const PolygonList& region);

// The item's stroke as a filled region, fitted to curves: closed outlines
// become rings, open ones bands with butt ends; miter joins up to the
// stroke mitre limit (strokeMiterLimit), as strokes are drawn; half
// the stroke width scaled by the transform's mean axis scale on either side.
// Whether the item has a stroke colour is not looked at.
QList<SubPath> outlineStroke(const Item& item);

// The area of the items grown (d > 0) or shrunk (d < 0) by |d|, with round
// or miter joins, fitted to curves.
QList<SubPath> offsetArea(const QList<Item>& items, double d, bool round);

// Ink contribution by contribution: each a region of its own, and whether
// it is normalised already (areas and picture outlines are; stroke bands,
// flattened from fitted curves, are not). Their union is the ink area.
struct InkParts {
    std::vector<PolygonList> regions;
    std::vector<char> normalised;

    void add(PolygonList region, bool isNormalised);
};

// Adds the contributions of one visible item that is not a group (see
// inkArea); hidden items and groups add nothing.
void addLeafInk(const Item& item, InkParts& out);

// What the ink of a visible leaf is made from: taken from the geometry cache
// on the main thread (leafInkSource), turned into contributions on any thread
// (addInk). addLeafInk of an item is addInk(leafInkSource(item)). A picture
// keeps the item itself (its bytes are shared, not copied): its outline is
// traced by addInk.
struct LeafInkSource {
    // The outline in the item's own space (a text's as its layout's path)
    // and what takes it into world coordinates: the transform, then the
    // rounding of corners. Taken there where the ink is made (see
    // worldSubPaths), as for thousands of nodes that costs milliseconds.
    QList<SubPath> localSubPaths;
    std::optional<Path> textPath;
    AffineTransform transform;
    double cornerRadius = 0;
    bool fillArea = false; // the filled shape counts
    bool evenOdd = false;
    double strokeHalf = 0;       // > 0: the stroke band of this half width counts
    std::optional<Item> picture; // a picture item: its opaque area counts
};
LeafInkSource leafInkSource(const Item& item);
// The source's outline in world coordinates, corners rounded; any thread.
QList<SubPath> worldSubPaths(const LeafInkSource& source);
void addInk(const LeafInkSource& source, InkParts& out);

// Everything that puts ink on the page, as one region: visible fills, stroke
// bands and the opaque parts of pictures. An item with neither fill nor a
// usable stroke counts with its filled shape; a stroked item without fill
// only with its stroke band.
PolygonList inkArea(const QList<Item>& items);

// The outer rings of a normalised region, holes dropped, united. Returned
// unchanged when empty or when every polygon has zero area.
PolygonList outsides(const PolygonList& region);

struct NestingEntry {
    SubPath path;
    int depth = 0;
};
// How deeply each closed outline lies inside the larger others (containing
// at least 2 of 3 sample points), sorted by depth, stable. Outlines of fewer
// than 3 points are dropped.
std::vector<NestingEntry> nesting(const QList<SubPath>& subs);

// Signed area by the shoelace formula: ½ Σ xᵢ·yᵢ₊₁ − xᵢ₊₁·yᵢ.
double signedArea(const Polygon& polygon);

} // namespace kestrova::PathOps
