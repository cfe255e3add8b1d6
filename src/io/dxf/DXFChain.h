#pragma once
// Joining the loose pieces of a DXF file (lines and arcs drawn end to end)
// into longer contours, closing those that come back to their start.
//
// The result is that of looking through the pool of pieces, in order, for
// the first one with an end near either end of the growing contour; the
// pieces' ends are kept in a k-d tree that knows the earliest piece not yet
// taken under each of its nodes, so a look reads only the few nodes that
// can still hold an earlier piece, however the ends crowd together. The
// work is bounded: past a number of nodes looked at, the remaining pieces
// are passed through unjoined.

#include "model/Item.h"

#include <QList>

#include <cstdint>

namespace kestrova::DXFImport {

// Nodes of the end index the joining of one file may look at: far beyond
// what a real file needs (a few per join), and about a second of work.
inline constexpr std::int64_t chainBudget = 50'000'000;

// Joins open pieces whose ends lie within tol (points) into longer contours,
// reversing pieces as needed, and closes contours that come back to their
// start. Closed pieces pass through unchanged; contours come out in the
// order of the pieces that seeded them. Once `budget` nodes of the end
// index have been looked at, the contour being grown and every piece not
// yet taken pass through as they are. `work`, when given, receives the
// number of nodes looked at.
QList<SubPath> chain(const QList<SubPath>& paths, double tol, std::int64_t budget = chainBudget,
                     std::int64_t* work = nullptr);

} // namespace kestrova::DXFImport
