#include "pathops/DieLine.h"

#include "pathops/CurveFit.h"
#include "pathops/Geometry.h"
#include "pathops/PathOps.h"

#include <QHash>
#include <QMutex>
#include <QMutexLocker>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdint>
#include <optional>

namespace kestrova::PathOps {

namespace {

double nonNegative(double v) {
    return std::isfinite(v) && v > 0 ? v : 0;
}

// How far the art may be widened before growing (see widened): the grown
// outline moves out by at most this, well within the round joins' own
// tolerance of the construction's decisions on what to bridge.
constexpr double widening = 0.02;

// What an item's ink depends on apart from where it is: a contribution
// made under an equal key is the item's, moved by the translation between.
struct InkKey {
    Kind kind;
    double a = 1, b = 0, c = 0, d = 1;
    bool fill = false;
    bool stroke = false;
    double strokeWidth = 0;
    bool evenOdd = false;
    std::optional<double> cornerRadius;

    explicit InkKey(const Item& item)
        : kind(item.kind), a(item.transform.a), b(item.transform.b), c(item.transform.c),
          d(item.transform.d), fill(item.fill.has_value()), stroke(item.stroke.has_value()),
          strokeWidth(item.strokeWidth), evenOdd(item.evenOdd), cornerRadius(item.cornerRadius) {}
    friend bool operator==(const InkKey&, const InkKey&) = default;
};

struct CachedInk {
    InkKey key;
    Point at; // the item's translation when its ink was made
    std::shared_ptr<const LeafInk> ink;
};

std::size_t pointCount(const SplitRegion& split) {
    std::size_t n = 0;
    for (const PolygonList& part : split.parts)
        for (const Polygon& ring : part)
            n += ring.size();
    return n;
}

void gather(const Item& item, const QHash<Uuid, CachedInk>& before, QHash<Uuid, CachedInk>& now,
            DieLineInk& out) {
    if (item.hidden) return;
    if (const QList<Item>* children = item.kind.asGroup()) {
        for (const Item& child : *children)
            gather(child, before, now, out);
        return;
    }
    const Point at(item.transform.tx, item.transform.ty);
    InkKey key(item);
    std::shared_ptr<const LeafInk> ink;
    Point shift;
    // A transform that is not finite has no ink, and no move to carry.
    const bool finite = item.transform.isFinite();
    if (const auto it = before.constFind(item.id);
        finite && it != before.constEnd() && it->key == key) {
        ink = it->ink;
        shift = at - it->at;
        now.insert(item.id, *it);
    } else {
        ink = std::make_shared<const LeafInk>(leafInkSource(item));
        if (finite) now.insert(item.id, CachedInk{std::move(key), at, ink});
    }
    out.pieces.push_back({std::move(ink), shift});
}

// How far apart two items' shifts may be and still count as one move. A
// move by d takes an item at x to x + d, which in floating point differs
// from x by d only to within a rounding error of x (a few 1e-14 pt on a mat,
// 1e-11 at the edge of the largest drawing); shifts this close are the
// same move, far below anything a cut or a screen can show.
constexpr double sameMove = 1e-6;

// The one move that takes every piece of `before` to the same piece of
// `now` (the same ink, shifted alike), if there is one: the first piece's.
std::optional<Point> commonMove(const std::vector<DieLineInk::Piece>& before,
                                const std::vector<DieLineInk::Piece>& now) {
    if (before.size() != now.size() || now.empty()) return std::nullopt;
    const Point d = now.front().shift - before.front().shift;
    if (!std::isfinite(d.x) || !std::isfinite(d.y)) return std::nullopt;
    for (std::size_t k = 0; k < now.size(); ++k) {
        if (now[k].ink != before[k].ink) return std::nullopt;
        const Point e = now[k].shift - before[k].shift - d;
        if (!(std::abs(e.x) <= sameMove && std::abs(e.y) <= sameMove)) return std::nullopt;
    }
    return d;
}

std::uint64_t nextShape() {
    static std::atomic<std::uint64_t> next{0};
    return ++next;
}

QList<SubPath> moved(QList<SubPath> line, Point d) {
    for (SubPath& sub : line)
        for (PathNode& node : sub.nodes) {
            node.p += d;
            node.i += d;
            node.o += d;
        }
    return line;
}

struct LastLine {
    std::uint64_t shape = 0;
    Point at;
    double distance = 0;
    double smooth = 0;
    QList<SubPath> line;
};

struct LastArt {
    std::vector<DieLineInk::Piece> pieces;
    bool keepHoles = false;
    std::shared_ptr<const DieLineArt> art;
};

} // namespace

struct DieLineCache::Memory {
    // The contributions of the items of the last gathering. Main thread only.
    std::uint64_t generation = 0;
    QHash<Uuid, CachedInk> items;
    // The art of the last ink; any thread.
    QMutex artLock;
    LastArt lastArt;
    // The last line; any thread.
    QMutex lineLock;
    LastLine lastLine;
};

DieLineCache::DieLineCache() : memory_(std::make_unique<Memory>()) {}

DieLineCache::~DieLineCache() = default;

LeafInk::LeafInk(LeafInkSource source) : source_(std::move(source)) {}

const InkParts& LeafInk::parts() const {
    std::call_once(made_, [this] {
        addInk(source_, parts_);
        source_ = {};
    });
    return parts_;
}

DieLineInk dieLineInk(DieLineCache& cache, const QList<Item>& items, bool keepHoles) {
    DieLineCache::Memory& memory = cache.memory();
    const std::uint64_t generation = Geometry::shared().generation();
    if (memory.generation != generation) {
        memory.generation = generation;
        memory.items.clear();
    }
    DieLineInk out;
    out.keepHoles = keepHoles;
    QHash<Uuid, CachedInk> now;
    for (const Item& item : items)
        gather(item, memory.items, now, out);
    memory.items = std::move(now);
    return out;
}

std::shared_ptr<const DieLineArt> dieLineArt(DieLineCache& cache, const DieLineInk& ink) {
    QMutex& lock = cache.memory().artLock;
    LastArt& last = cache.memory().lastArt;
    std::shared_ptr<const DieLineArt> before;
    Point move;
    {
        QMutexLocker locker(&lock);
        if (last.art && last.keepHoles == ink.keepHoles && last.pieces == ink.pieces)
            return last.art;
        if (last.art && last.keepHoles == ink.keepHoles) {
            if (const std::optional<Point> d = commonMove(last.pieces, ink.pieces)) {
                before = last.art;
                move = *d;
            }
        }
    }
    auto art = std::make_shared<DieLineArt>();
    art->keepHoles = ink.keepHoles;
    if (before) {
        art->parts = before->parts;
        for (PolygonList& part : art->parts.parts)
            for (Polygon& ring : part)
                for (Point& p : ring)
                    p += move;
        art->points = before->points;
        art->shape = before->shape;
        art->at = before->at + move;
    } else {
        InkParts parts;
        for (const DieLineInk::Piece& piece : ink.pieces) {
            const InkParts& made = piece.ink->parts();
            for (std::size_t k = 0; k < made.regions.size(); ++k) {
                PolygonList region = made.regions[k];
                if (piece.shift != Point())
                    for (Polygon& ring : region)
                        for (Point& p : ring)
                            p += piece.shift;
                parts.add(std::move(region), made.normalised[k]);
            }
        }
        PolygonList r = uniteRegions(std::move(parts.regions), parts.normalised);
        if (!ink.keepHoles) r = outsides(r);
        art->parts = splitForOffset(r);
        art->points = pointCount(art->parts);
        art->shape = nextShape();
    }
    QMutexLocker locker(&lock);
    last = LastArt{ink.pieces, ink.keepHoles, art};
    return art;
}

std::shared_ptr<const DieLineArt> dieLineArt(DieLineCache& cache, const QList<Item>& items,
                                             bool keepHoles) {
    return dieLineArt(cache, dieLineInk(cache, items, keepHoles));
}

double dieLineTolerance(double smooth) {
    const double s = nonNegative(smooth);
    return std::max(std::min(0.02 * s, 0.3), fitTolerance);
}

PolygonList dieLineRegion(const DieLineArt& art, double distance, double smooth) {
    if (art.parts.parts.empty()) return {};
    const double s = nonNegative(smooth);
    const double grow = nonNegative(distance) + s;
    PolygonList r;
    if (grow > 0) {
        // Growing costs with the points of the art's finely flattened
        // outline and with the pockets that the growth fills; widened, the
        // art only ever moves outward, so no ink comes nearer the die line
        // than the distance.
        r = offsetRound(widened(art.parts, widening, grow), grow);
    } else {
        for (const PolygonList& part : art.parts.parts)
            r.insert(r.end(), part.begin(), part.end());
    }
    if (s > 0) r = offsetRound(r, -s);
    if (!art.keepHoles) r = outsides(r);
    return r;
}

QList<SubPath> dieLine(DieLineCache& cache, const DieLineArt& art, double distance, double smooth) {
    QMutex& lock = cache.memory().lineLock;
    LastLine& last = cache.memory().lastLine;
    if (art.shape != 0) {
        QMutexLocker locker(&lock);
        if (last.shape == art.shape && last.distance == distance && last.smooth == smooth)
            return moved(last.line, art.at - last.at);
    }
    const double tolerance = dieLineTolerance(smooth);
    QList<SubPath> out;
    for (const Polygon& poly : dieLineRegion(art, distance, smooth))
        if (std::optional<SubPath> sub = fitClosed(poly, tolerance)) out.append(std::move(*sub));
    if (art.shape != 0) {
        QMutexLocker locker(&lock);
        last = LastLine{art.shape, art.at, distance, smooth, out};
    }
    return out;
}

PolygonList dieLineRegion(const QList<Item>& items, double distance, double smooth,
                          bool keepHoles) {
    DieLineCache cache;
    return dieLineRegion(*dieLineArt(cache, items, keepHoles), distance, smooth);
}

QList<SubPath> dieLine(DieLineCache& cache, const QList<Item>& items, double distance,
                       double smooth, bool keepHoles) {
    return dieLine(cache, *dieLineArt(cache, items, keepHoles), distance, smooth);
}

QList<SubPath> dieLine(const QList<Item>& items, double distance, double smooth, bool keepHoles) {
    DieLineCache cache;
    return dieLine(cache, items, distance, smooth, keepHoles);
}

} // namespace kestrova::PathOps
