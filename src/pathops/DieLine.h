#pragma once
// The die line: the smooth closed cut outline a cutting machine follows
// around printed art, at a distance outside everything that puts ink on the
// page, with narrow notches and gaps bridged so that the blade does not dive
// into them.

#include "model/Item.h"
#include "pathops/PathOps.h"
#include "pathops/RegionOps.h"

#include <QList>

#include <cstddef>
#include <cstdint>
#include <memory>
#include <mutex>
#include <vector>

namespace kestrova::PathOps {

// The ink area of the items (holes dropped unless keepHoles) grown by
// distance + smooth with round joins, shrunk back by smooth, outer rings kept
// again unless keepHoles, and each ring fitted to a closed sub-path. Convex
// corners come out as arcs of radius distance, concave corners as arcs of
// radius smooth, and gaps narrower than 2·(distance + smooth) are bridged.
// Negative and non-numeric distance and smooth count as 0. Empty when the
// items have no ink. World coordinates; main thread only. Made from
// scratch: see DieLineCache for asking again and again.
QList<SubPath> dieLine(const QList<Item>& items, double distance, double smooth, bool keepHoles);

// The die line's rings before they are fitted to curves, normalised. They
// hold the construction above and lie within 0.02 outside it: for speed the
// art is widened, never thinned, before growing. Made from scratch.
PolygonList dieLineRegion(const QList<Item>& items, double distance, double smooth, bool keepHoles);

// What the die line remembers between asks for whoever asks again and again
// (a window's live preview and the command that makes the line from it):
// each item's ink, the art of the last ink and the last line (see below).
// Its owner passes it to every ask. The ink is gathered on the main thread
// only; the art and the line may be asked for on any thread.
class DieLineCache {
public:
    DieLineCache();
    ~DieLineCache();
    DieLineCache(const DieLineCache&) = delete;
    DieLineCache& operator=(const DieLineCache&) = delete;

    struct Memory;
    Memory& memory() { return *memory_; }

private:
    std::unique_ptr<Memory> memory_;
};

// One item's contributions to the ink (see inkArea), made from its source
// when first asked for, once, on whichever thread asks first, so that
// gathering costs the main thread next to nothing: a picture's outline,
// traced the first time, is traced on the worker that makes the line.
class LeafInk {
public:
    explicit LeafInk(LeafInkSource source);
    LeafInk(const LeafInk&) = delete;
    LeafInk& operator=(const LeafInk&) = delete;

    const InkParts& parts() const;

private:
    mutable std::once_flag made_;
    mutable LeafInkSource source_;
    mutable InkParts parts_;
};

// The items' ink as the die line needs it, gathered on the main thread and
// read-only afterwards: each visible item's contributions, in world
// coordinates once `shift` is added to every point. A contribution is
// remembered per item (in the cache) while the item's shape, the linear part of its
// transform, fill, stroke and corner radius stay the same and the geometry
// cache (fonts) is unchanged, so moving items gathers nothing again: the
// shift carries the move.
struct DieLineInk {
    struct Piece {
        std::shared_ptr<const LeafInk> ink;
        Point shift;
        friend bool operator==(const Piece&, const Piece&) = default;
    };
    std::vector<Piece> pieces;
    bool keepHoles = false;
};
DieLineInk dieLineInk(DieLineCache& cache, const QList<Item>& items, bool keepHoles);

// The next steps, on any thread: the ink united (outer rings only unless
// holes are kept) and split into parts for growing. The preview asks again
// for the same ink with other settings after every change: the art of the
// last ink is remembered (in the cache).
//
// Ink whose items all moved alike since the last ink (the selection
// nudged or dragged) has the last art, moved: nothing is united again. Arts
// made so from one another share `shape`, and `at` is the move from the
// first of them, so that their die lines are one line, moved.
struct DieLineArt {
    SplitRegion parts;
    bool keepHoles = false;
    std::size_t points = 0; // in the ink area
    std::uint64_t shape = 0;
    Point at;
};
std::shared_ptr<const DieLineArt> dieLineArt(DieLineCache& cache, const DieLineInk& ink);

// dieLineArt(cache, dieLineInk(cache, items, keepHoles)); main thread only.
std::shared_ptr<const DieLineArt> dieLineArt(DieLineCache& cache, const QList<Item>& items,
                                             bool keepHoles);

// The remaining steps, on any thread. The last die line is remembered (in
// the cache): the line of a moved art with the same settings is that line,
// moved.
PolygonList dieLineRegion(const DieLineArt& art, double distance, double smooth);
QList<SubPath> dieLine(DieLineCache& cache, const DieLineArt& art, double distance, double smooth);

// dieLine(cache, *dieLineArt(cache, items, keepHoles), distance, smooth);
// main thread only.
QList<SubPath> dieLine(DieLineCache& cache, const QList<Item>& items, double distance,
                       double smooth, bool keepHoles);

// The curve-fitting tolerance of a die line: 0.06 up to smooth 3, rising
// linearly to 0.3 at smooth 15 and staying there.
double dieLineTolerance(double smooth);

} // namespace kestrova::PathOps
