#include "io/dxf/DXFChain.h"

#include <algorithm>
#include <array>
#include <climits>
#include <cmath>
#include <cstring>
#include <deque>
#include <unordered_map>
#include <utility>
#include <vector>

namespace kestrova::DXFImport {

namespace {

constexpr int noPiece = INT_MAX;

PathNode reversedNode(const PathNode& n) {
    return PathNode(n.p, n.o, n.i);
}

// The end anchors of the open pieces. Ends on one exact spot share it (a
// spot holds its pieces in ascending order, those before `head` taken), and
// the spots are the leaves of a k-d tree whose every node knows its box and
// the earliest piece not yet taken under it. A look for the earliest piece
// near a point skips a node whose earliest piece is no earlier than the best
// found so far, or whose box lies beyond the tolerance, and takes a node's
// earliest piece at once when all of its box lies within the tolerance;
// crowded ends therefore cost a few nodes per look instead of a scan of the
// crowd. Taking a piece updates the earliest piece along the paths from its
// spots up to the root.
class EndIndex {
public:
    // ends: each end anchor with its piece, pieces in ascending order, all
    // below `pieces`. Ends that are not finite are never near anything and
    // are left out.
    EndIndex(const std::vector<std::pair<Point, int>>& ends, int pieces,
             const std::vector<char>& taken)
        : taken_(taken), pieceSpots_(std::size_t(pieces), {-1, -1}) {
        std::unordered_map<SpotKey, int, SpotHash> spotOf;
        spotOf.reserve(ends.size());
        std::vector<int> endSpot(ends.size(), -1);
        for (std::size_t k = 0; k < ends.size(); ++k) {
            const Point p = ends[k].first;
            if (!p.isFinite()) continue;
            const auto [at, fresh] =
                spotOf.try_emplace(SpotKey{bits(p.x), bits(p.y)}, int(spots_.size()));
            if (fresh) spots_.push_back({p, 0, 0});
            endSpot[k] = at->second;
            ++spots_[std::size_t(at->second)].end;
        }
        std::size_t from = 0;
        for (Spot& spot : spots_) {
            const std::size_t n = spot.end;
            spot.head = spot.end = from;
            from += n;
        }
        ids_.resize(from);
        for (std::size_t k = 0; k < ends.size(); ++k) {
            if (endSpot[k] < 0) continue;
            const int piece = ends[k].second;
            ids_[spots_[std::size_t(endSpot[k])].end++] = piece;
            std::array<int, 2>& own = pieceSpots_[std::size_t(piece)];
            own[own[0] < 0 ? 0 : 1] = endSpot[k];
        }
        order_.resize(spots_.size());
        for (std::size_t k = 0; k < order_.size(); ++k)
            order_[k] = int(k);
        leafOf_.resize(spots_.size());
        nodes_.reserve(2 * spots_.size() / leafSize + 2);
        if (!spots_.empty()) build(0, int(spots_.size()), -1);
    }

    // Marks the piece taken (the caller has set its flag already).
    void take(int piece) {
        for (const int s : pieceSpots_[std::size_t(piece)]) {
            if (s < 0) continue;
            Spot& spot = spots_[std::size_t(s)];
            while (spot.head < spot.end && taken_[std::size_t(ids_[spot.head])])
                ++spot.head;
            refresh(leafOf_[std::size_t(s)]);
        }
    }

    // The earliest piece not yet taken, earlier than `below`, with an end
    // within tol of p; noPiece when there is none, or when the look would
    // take `looks` past `budget` (exhausted() then says so).
    int earliest(Point p, double tol, int below, std::int64_t& looks, std::int64_t budget) {
        if (nodes_.empty() || !(tol >= 0) || !p.isFinite() || exhausted_) return noPiece;
        // Boxes within a hair of the tolerance are looked into spot by spot,
        // so that rounding in the box distances never decides a join.
        const double inner = tol * (1 - 1e-12), outer = tol * (1 + 1e-12);
        int best = below;
        stack_.clear();
        stack_.push_back(0);
        while (!stack_.empty()) {
            if (++looks > budget) {
                exhausted_ = true;
                return noPiece;
            }
            const Node& node = nodes_[std::size_t(stack_.back())];
            stack_.pop_back();
            if (node.earliest >= best) continue;
            const double nx = std::max({node.x0 - p.x, 0.0, p.x - node.x1});
            const double ny = std::max({node.y0 - p.y, 0.0, p.y - node.y1});
            if (std::hypot(nx, ny) > outer) continue;
            const double fx = std::max(std::abs(p.x - node.x0), std::abs(node.x1 - p.x));
            const double fy = std::max(std::abs(p.y - node.y0), std::abs(node.y1 - p.y));
            if (std::hypot(fx, fy) < inner) {
                best = node.earliest;
                continue;
            }
            if (node.left < 0) {
                for (int k = node.lo; k < node.hi; ++k) {
                    const Spot& spot = spots_[std::size_t(order_[std::size_t(k)])];
                    const int first = earliestOf(spot);
                    if (first < best && distance(spot.at, p) <= tol) best = first;
                }
                continue;
            }
            // The child holding the earlier piece is looked into first.
            const int left = node.left, right = node.right;
            const bool leftFirst =
                nodes_[std::size_t(left)].earliest <= nodes_[std::size_t(right)].earliest;
            stack_.push_back(leftFirst ? right : left);
            stack_.push_back(leftFirst ? left : right);
        }
        return best < below ? best : noPiece;
    }

    bool exhausted() const { return exhausted_; }

private:
    static constexpr int leafSize = 8;

    struct Spot {
        Point at;
        std::size_t head, end;
    };
    struct Node {
        double x0, y0, x1, y1;
        int earliest;
        int parent;
        int left = -1, right = -1; // none for a leaf
        int lo = 0, hi = 0;        // a leaf's spots: order_[lo, hi)
    };
    struct SpotKey {
        std::uint64_t x, y;
        friend bool operator==(const SpotKey&, const SpotKey&) = default;
    };
    struct SpotHash {
        std::size_t operator()(const SpotKey& k) const {
            return std::size_t(k.x * 0x9E3779B97F4A7C15ull ^ (k.y + (k.x >> 29)));
        }
    };

    static std::uint64_t bits(double v) {
        std::uint64_t b;
        std::memcpy(&b, &v, sizeof b);
        return b;
    }

    int earliestOf(const Spot& spot) const {
        return spot.head < spot.end ? ids_[spot.head] : noPiece;
    }

    int leafEarliest(const Node& leaf) const {
        int first = noPiece;
        for (int k = leaf.lo; k < leaf.hi; ++k)
            first = std::min(first, earliestOf(spots_[std::size_t(order_[std::size_t(k)])]));
        return first;
    }

    // The node of the spots order_[lo, hi), split at the median of the
    // longer side of their box; its index.
    int build(int lo, int hi, int parent) {
        const int index = int(nodes_.size());
        nodes_.push_back({});
        Node node;
        node.parent = parent;
        node.x0 = node.y0 = INFINITY;
        node.x1 = node.y1 = -INFINITY;
        for (int k = lo; k < hi; ++k) {
            const Point p = spots_[std::size_t(order_[std::size_t(k)])].at;
            node.x0 = std::min(node.x0, p.x);
            node.y0 = std::min(node.y0, p.y);
            node.x1 = std::max(node.x1, p.x);
            node.y1 = std::max(node.y1, p.y);
        }
        if (hi - lo <= leafSize) {
            node.lo = lo;
            node.hi = hi;
            for (int k = lo; k < hi; ++k)
                leafOf_[std::size_t(order_[std::size_t(k)])] = index;
            node.earliest = leafEarliest(node);
        } else {
            const bool alongX = node.x1 - node.x0 >= node.y1 - node.y0;
            const int mid = lo + (hi - lo) / 2;
            std::nth_element(order_.begin() + lo, order_.begin() + mid, order_.begin() + hi,
                             [&](int a, int b) {
                                 const Point pa = spots_[std::size_t(a)].at;
                                 const Point pb = spots_[std::size_t(b)].at;
                                 return alongX ? pa.x < pb.x : pa.y < pb.y;
                             });
            node.left = build(lo, mid, index);
            node.right = build(mid, hi, index);
            node.earliest = std::min(nodes_[std::size_t(node.left)].earliest,
                                     nodes_[std::size_t(node.right)].earliest);
        }
        nodes_[std::size_t(index)] = node;
        return index;
    }

    // Brings the earliest piece of the leaf and of the nodes above it up to
    // date, stopping where it no longer changes.
    void refresh(int leaf) {
        Node* node = &nodes_[std::size_t(leaf)];
        int first = leafEarliest(*node);
        while (first != node->earliest) {
            node->earliest = first;
            if (node->parent < 0) return;
            node = &nodes_[std::size_t(node->parent)];
            first = std::min(nodes_[std::size_t(node->left)].earliest,
                             nodes_[std::size_t(node->right)].earliest);
        }
    }

    const std::vector<char>& taken_;
    std::vector<Spot> spots_;
    std::vector<int> ids_;
    std::vector<std::array<int, 2>> pieceSpots_;
    std::vector<int> order_;
    std::vector<int> leafOf_;
    std::vector<Node> nodes_;
    std::vector<int> stack_;
    bool exhausted_ = false;
};

} // namespace

QList<SubPath> chain(const QList<SubPath>& paths, double tol, std::int64_t budget,
                     std::int64_t* work) {
    std::vector<SubPath> pool;
    for (const SubPath& sub : paths)
        if (!sub.nodes.isEmpty()) pool.push_back(sub);
    const int count = int(pool.size());
    std::vector<char> taken(std::size_t(count), 0);

    std::vector<std::pair<Point, int>> ends;
    ends.reserve(std::size_t(count) * 2);
    for (int k = 0; k < count; ++k) {
        if (pool[std::size_t(k)].closed) continue;
        ends.emplace_back(pool[std::size_t(k)].nodes.first().p, k);
        ends.emplace_back(pool[std::size_t(k)].nodes.last().p, k);
    }
    EndIndex index(ends, count, taken);
    const auto take = [&](int k) {
        taken[std::size_t(k)] = 1;
        index.take(k);
    };
    const auto within = [tol](Point a, Point b) { return distance(a, b) <= tol; };
    std::int64_t looks = 0;

    QList<SubPath> result;
    for (int seed = 0; seed < count; ++seed) {
        if (taken[std::size_t(seed)]) continue;
        take(seed);
        const SubPath& first = pool[std::size_t(seed)];
        if (first.closed) {
            result.append(first);
            continue;
        }
        std::deque<PathNode> cur(first.nodes.begin(), first.nodes.end());
        for (;;) {
            if (cur.size() > 2 && within(cur.back().p, cur.front().p)) break;
            const Point last = cur.back().p, head = cur.front().p;
            // The earliest piece with an end near either end of the
            // contour; which of its ends joins is then tried in order.
            const int atLast = index.earliest(last, tol, noPiece, looks, budget);
            const int atHead = index.earliest(head, tol, atLast, looks, budget);
            const int best = std::min(atLast, atHead);
            if (best == noPiece || index.exhausted()) break;
            const SubPath& c = pool[std::size_t(best)];
            const Point a = c.nodes.first().p, b = c.nodes.last().p;
            const int bestTest = within(a, last)   ? 1
                                 : within(b, last) ? 2
                                 : within(b, head) ? 3
                                                   : 4;
            take(best);
            QList<PathNode> w = c.nodes;
            if (bestTest == 2 || bestTest == 4) {
                std::reverse(w.begin(), w.end());
                for (PathNode& n : w)
                    n = reversedNode(n);
            }
            if (bestTest <= 2) {
                cur.back().o = w.first().o;
                cur.insert(cur.end(), w.begin() + 1, w.end());
            } else {
                const Point out = cur.front().o;
                cur.pop_front();
                w.last().o = out;
                cur.insert(cur.begin(), w.begin(), w.end());
            }
        }
        SubPath sub;
        if (cur.size() > 2 && within(cur.back().p, cur.front().p)) {
            cur.front().i = cur.back().i;
            cur.pop_back();
            sub.closed = true;
        }
        sub.nodes = QList<PathNode>(cur.begin(), cur.end());
        result.append(std::move(sub));
    }
    if (work) *work = looks;
    return result;
}

} // namespace kestrova::DXFImport
