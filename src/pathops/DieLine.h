#pragma once
// The die line: the smooth closed cut outline a cutting machine follows
// around printed art, at a distance outside everything that puts ink on the
// page, with narrow notches and gaps bridged so that the blade does not dive
// into them.

#include "model/Item.h"
#include "pathops/RegionOps.h"

#include <QList>

#include <memory>

namespace kestrova::PathOps {

// The ink area of the items (holes dropped unless keepHoles) grown by
// distance + smooth with round joins, shrunk back by smooth, outer rings kept
// again unless keepHoles, and each ring fitted to a closed sub-path. Convex
// corners come out as arcs of radius distance, concave corners as arcs of
// radius smooth, and gaps narrower than 2·(distance + smooth) are bridged.
// Negative and non-numeric distance and smooth count as 0. Empty when the
// items have no ink. World coordinates; main thread only.
QList<SubPath> dieLine(const QList<Item>& items, double distance, double smooth, bool keepHoles);

// The die line's rings before they are fitted to curves, normalised. They
// hold the construction above and lie within 0.02 outside it: for speed the
// art is widened, never thinned, before growing.
PolygonList dieLineRegion(const QList<Item>& items, double distance, double smooth, bool keepHoles);

// The first steps of the die line, which read the items: their ink area
// (outer rings only unless holes are kept), split into parts for growing.
// Made on the main thread; read-only afterwards, so that the remaining steps
// can run on any thread.
struct DieLineArt {
    SplitRegion parts;
    bool keepHoles = false;
    std::size_t points = 0; // in the ink area, a measure of the work left
};

// The art of the items. The live preview asks again for the same items with
// other settings after every change: the art of the last item list is
// remembered while the geometry cache, which it is derived from, is
// unchanged. Main thread only.
std::shared_ptr<const DieLineArt> dieLineArt(const QList<Item>& items, bool keepHoles);

// The remaining steps, on any thread.
PolygonList dieLineRegion(const DieLineArt& art, double distance, double smooth);
QList<SubPath> dieLine(const DieLineArt& art, double distance, double smooth);

// The curve-fitting tolerance of a die line: 0.06 up to smooth 3, rising
// linearly to 0.3 at smooth 15 and staying there.
double dieLineTolerance(double smooth);

} // namespace kestrova::PathOps
