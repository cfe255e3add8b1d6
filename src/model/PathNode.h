#pragma once
// Bézier nodes and sub-paths in an item's local coordinates.

#include "platform/Point.h"

#include <QList>

#include <cstddef>
#include <cstdint>
#include <functional>

namespace kestrova {

// Anchor p with in-handle i (control point of the segment ending here) and
// out-handle o (of the segment starting here). A corner has i == o == p.
struct PathNode {
    Point p, i, o;

    PathNode() = default;
    PathNode(Point p_, Point i_, Point o_) : p(p_), i(i_), o(o_) {}
    // A corner node: both handles on the anchor.
    static PathNode corner(Point p) { return {p, p, p}; }

    friend bool operator==(const PathNode&, const PathNode&) = default;
};

struct SubPath {
    QList<PathNode> nodes;
    bool closed = false;

    // Lists sharing storage are equal without looking at the nodes.
    friend bool operator==(const SubPath& l, const SubPath& r) {
        return l.nodes == r.nodes && l.closed == r.closed;
    }
};

// The address of one node of a path item.
struct NodeRef {
    std::int64_t sub = 0;
    std::int64_t idx = 0;
    friend bool operator==(const NodeRef&, const NodeRef&) = default;
    friend auto operator<=>(const NodeRef&, const NodeRef&) = default;
};

std::size_t qHash(const NodeRef& n, std::size_t seed = 0);

} // namespace kestrova

template <> struct std::hash<kestrova::NodeRef> {
    std::size_t operator()(const kestrova::NodeRef& n) const noexcept { return kestrova::qHash(n); }
};
