// Point editing: the nodes and handles of one path item edited on the
// canvas. Rectangles, ellipses and transformed paths first become plain
// paths in world coordinates, so node coordinates are world coordinates
// while the mode lasts. Also the sub-path routines the pen shares and the
// drawing of nodes and handles.

#include "canvas/CanvasView.h"

#include "document/Document.h"
#include "model/PathGeometry.h"
#include "ui/Theme.h"

#include <QPainter>

#include <algorithm>
#include <cmath>
#include <limits>
#include <numbers>

namespace kestrova {

namespace {

// Smaller than the node radius, but handles are tested first, so a handle wins where the two areas
// overlap.
constexpr double handleRadius = 5; // view points to grab a handle
constexpr double nodeRadius = 6;   // view points to grab a node
// Also in view points: the hit distance is in world units and is multiplied by the zoom before the
// comparison.
constexpr double segmentRadius = 5;

// Selections and drags hold indices that can outlast the nodes they were taken from, so this check
// comes before nodeAt, which does no range check of its own.
bool exists(const QList<SubPath>& subs, NodeRef r) {
    return r.sub >= 0 && r.sub < subs.size() && r.idx >= 0 && r.idx < subs[r.sub].nodes.size();
}

const PathNode& nodeAt(const QList<SubPath>& subs, NodeRef r) {
    return subs[r.sub].nodes[r.idx];
}

PathNode& nodeAt(QList<SubPath>& subs, NodeRef r) {
    return subs[r.sub].nodes[r.idx];
}

// d with its direction snapped to the nearest multiple of 45 degrees, its
// length kept.
Point snap45(Point d) {
    // A zero vector stays zero: atan2(0, 0) gives 0 and the length is 0.
    const double quarter = std::numbers::pi / 4;
    const double theta = std::round(std::atan2(d.y, d.x) / quarter) * quarter;
    const double r = d.length();
    return {r * std::cos(theta), r * std::sin(theta)};
}

// Both handles off the anchor, on one line through it, on opposite sides.
bool isSmooth(const PathNode& n) {
    // Also keeps the division below from having a zero length in it.
    if (n.i == n.p || n.o == n.p) return false;
    const Point in = n.p - n.i;
    const Point out = n.o - n.p;
    const double lengths = in.length() * out.length();
    // The quotient is the sine of the angle between the handles, so 0.02 allows a little over one
    // degree. In (10, 0) with out (20, 0.2) gives about 0.01 and passes; out (20, 1) gives about
    // 0.05 and fails. The positive dot product rejects handles folded back onto the same side.
    return std::abs(cross(in, out)) / lengths < 0.02 && dot(in, out) > 0;
}

// Replaces the item's whole kind with a path made of subs, so callers pass the full list of
// sub-paths, not just the changed one.
void writeKind(Document* d, const QString& name, const Uuid& id, const QList<SubPath>& subs) {
    const Kind kind = Kind::path(subs);
    d->change(name,
              [&](Drawing& drawing) { drawing.update(id, [&](Item& item) { item.kind = kind; }); });
}

} // namespace

QString CanvasView::pointEditHelp() {
    return QStringLiteral("Editing points: drag points or handles, double-click a point for "
                          "smooth/corner, double-click a line to add a point. Return when done.");
}

// Returns a copy, or nothing if there is no document, no such item or the item is not a path.
// Callers change the copy and must write it back through setSubPaths or writeKind.
std::optional<QList<SubPath>> CanvasView::subPaths(const Uuid& id) const {
    Document* d = doc();
    if (!d) return std::nullopt;
    const std::optional<Item> item = d->drawing.find(id);
    if (!item) return std::nullopt;
    const QList<SubPath>* subs = item->kind.asPath();
    if (!subs) return std::nullopt;
    return *subs;
}

// The write used while dragging and for pen clicks: it calls beginGesture and passes an empty
// name. Single edits such as adding a point go through writeKind with a name instead.
void CanvasView::setSubPaths(const Uuid& id, const QList<SubPath>& subs) {
    Document* d = doc();
    if (!d) return;
    d->beginGesture();
    writeKind(d, QString(), id, subs);
}

// Locked items and kinds other than rectangle, ellipse and path are refused, with the mode and
// selection left as they were.
void CanvasView::enterPointEdit(const Uuid& id) {
    Document* d = doc();
    if (!d) return;
    const std::optional<Item> item = d->drawing.find(id);
    if (!item || item->locked) return;
    QList<SubPath> local;
    if (const auto* r = item->kind.asRect())
        local = rectSubPaths(r->w, r->h, r->radius);
    else if (const auto* e = item->kind.asEllipse())
        local = ellipseSubPaths(e->w, e->h);
    else if (const auto* subs = item->kind.asPath())
        local = *subs;
    else
        return;
    // A path without a transform is already in world coordinates, so entering the mode makes no
    // change to the document.
    if (!item->kind.isPath() || !item->transform.isIdentity()) {
        const QList<SubPath> world = applying(local, item->transform);
        d->change(QStringLiteral("Edit Points"), [&](Drawing& drawing) {
            drawing.update(id, [&](Item& it) {
                it.kind = Kind::path(world);
                // Reset in the same update that stores the transformed nodes; otherwise the
                // transform would apply twice. A node at (0, 0) under a move by (10, 5) is stored
                // as (10, 5).
                it.transform = AffineTransform();
            });
        });
    }
    d->setSelection({id});
    mode = Mode::points(id);
    // References are plain indices and would point at unrelated nodes of the newly entered path.
    selectedNodes.clear();
    if (onStatus) onStatus(pointEditHelp());
    update();
}

// Tries handles, then nodes, then segments, then what lies off the path, and stops at the first
// that takes the click. If the edited item is gone or is no longer a path, the mode ends and the
// click does nothing more.
void CanvasView::pointsMouseDown(Point w, const PointerEvent& event) {
    Document* d = doc();
    const std::optional<QList<SubPath>> found = mode.isPoints() ? subPaths(mode.id) : std::nullopt;
    if (!d || !found) {
        mode = Mode::normal();
        return;
    }
    const Uuid id = mode.id;
    const QList<SubPath>& subs = *found;
    const Point v = toView(w);
    auto near = [&](Point world, double radius) { return (toView(world) - v).length() <= radius; };

    // Handles of the visible nodes first, the out-handle before the in-handle.
    for (const NodeRef& r : handleVisibleNodes(subs)) {
        // handleVisibleNodes passes selected references on without checking their node index.
        if (!exists(subs, r)) continue;
        const PathNode& n = nodeAt(subs, r);
        for (const bool out : {true, false}) {
            const Point h = out ? n.o : n.i;
            // A handle lying on its anchor is retracted, so the click is left for the node loop.
            if (h == n.p || !near(h, handleRadius)) continue;
            d->beginGesture();
            // The drag keeps the sub-paths as they were at mouse down, and pointsDrag works from
            // that copy.
            drag = DragCase::Handle{r, out, subs};
            return;
        }
    }

    // Nodes: the first within reach.
    for (qsizetype s = 0; s < subs.size(); ++s) {
        for (qsizetype k = 0; k < subs[s].nodes.size(); ++k) {
            if (!near(subs[s].nodes[k].p, nodeRadius)) continue;
            const NodeRef r{s, k};
            // Handled before any selection change, and no drag begins.
            if (event.clickCount == 2) {
                toggleSmooth(id, r);
                return;
            }
            if (event.modifiers.shift) {
                // remove returns false when the node was not selected, so Shift toggles it.
                if (!selectedNodes.remove(r)) selectedNodes.insert(r);
            } else if (!selectedNodes.contains(r)) {
                // Reached only for an unselected node. Pressing one that is already selected keeps
                // the whole selection, so the group can be dragged together.
                selectedNodes = {r};
            }
            d->beginGesture();
            drag = DragCase::Nodes{w, subs};
            return;
        }
    }

    // Segments.
    if (const std::optional<PathHit> hit = nearestOnPath(subs, w);
        hit && hit->distance * zoom() <= segmentRadius) {
        // Double-click or Option adds a node at the hit position. A plain press selects both ends
        // of the segment and drags them.
        if (event.clickCount == 2 || event.modifiers.option) {
            QList<SubPath> changed = subs;
            const int index = insertNode(changed[hit->subPath], hit->segment, hit->t);
            // A negative index means no node was inserted, so nothing is written.
            if (index < 0) return;
            writeKind(d, QStringLiteral("Add Point"), id, changed);
            selectedNodes = {NodeRef{hit->subPath, index}};
            return;
        }
        const qsizetype n = subs[hit->subPath].nodes.size();
        const NodeRef a{hit->subPath, hit->segment};
        // Wraps for the closing segment: in a closed sub-path of 4 nodes, segment 3 runs from node
        // 3 to node 0.
        const NodeRef b{hit->subPath, (hit->segment + 1) % n};
        if (!event.modifiers.shift) selectedNodes.clear();
        selectedNodes.insert(a);
        selectedNodes.insert(b);
        d->beginGesture();
        drag = DragCase::Nodes{w, subs};
        return;
    }

    // Off the path.
    const std::optional<Uuid> other = hitTest(w, false);
    if (other && *other != id) {
        // Pressing another item leaves the mode and hands the same press to selectMouseDown, so
        // one click is enough to pick that item.
        mode = Mode::normal();
        selectedNodes.clear();
        selectMouseDown(w, event);
        return;
    }
    if (event.clickCount == 2) {
        mode = Mode::normal();
        selectedNodes.clear();
        return;
    }
    // With Shift the present selection becomes the base that the marquee adds to; without it the
    // base is empty.
    drag = DragCase::NodeMarquee{w, w, event.modifiers.shift ? selectedNodes : QSet<NodeRef>()};
    if (!event.modifiers.shift) selectedNodes.clear();
}

// Each move is computed from the snapshot in the drag and the total offset since mouse down, so
// rounding and snapping do not build up from one event to the next.
void CanvasView::pointsDrag(Point w, const Modifiers& modifiers) {
    if (!mode.isPoints() || !drag) return;
    const Uuid id = mode.id;
    if (const auto* nodes = std::get_if<DragCase::Nodes>(&*drag)) {
        const QList<SubPath>& start = nodes->subpaths;
        Point delta = w - nodes->start;
        if (modifiers.shift) delta = snap45(delta);
        if (selectedNodes.size() == 1 && exists(start, *selectedNodes.begin())) {
            guides.clear();
            const Point p = nodeAt(start, *selectedNodes.begin()).p;
            // With one node selected, the node's own target position is snapped, not the pointer.
            // If p is (10, 10) and the target (14, 10) snaps to (15, 10), delta becomes (5, 0).
            delta = snapPoint(p + delta, {id}) - p;
        }
        QList<SubPath> moved = start;
        for (const NodeRef& r : std::as_const(selectedNodes)) {
            if (!exists(moved, r)) continue;
            PathNode& n = nodeAt(moved, r);
            // Handles are stored as positions, not offsets, so they must move with the anchor to
            // keep their shape.
            n.p = n.p + delta;
            n.i = n.i + delta;
            n.o = n.o + delta;
        }
        setSubPaths(id, moved);
    } else if (const auto* handle = std::get_if<DragCase::Handle>(&*drag)) {
        if (!exists(handle->subpaths, handle->node)) return;
        QList<SubPath> changed = handle->subpaths;
        PathNode& n = nodeAt(changed, handle->node);
        const Point a = n.p;
        const Point q = modifiers.shift ? a + snap45(w - a) : w;
        // Judged on the snapshot before either handle is changed, so the answer stays the same for
        // the whole drag.
        const bool smooth = isSmooth(n);
        Point& dragged = handle->out ? n.o : n.i;
        Point& other = handle->out ? n.i : n.o;
        // Holding Option moves one handle alone, which can turn a smooth node into a corner.
        if (smooth && !modifiers.option) {
            const double m = (other - a).length();
            const Point away = a - q;
            const double len = away.length();
            // The opposite handle turns to stay in line but keeps its own length. With a at (0,
            // 0), that length 5 and q at (6, 8), it goes to (-3, -4). If q lies on the anchor
            // there is no direction to follow, and the handle collapses onto it.
            other = len > 0 ? a + away * (m / len) : a;
        }
        dragged = q;
        setSubPaths(id, changed);
    }
}

// a and c may be any two opposite corners. The result is rebuilt from base on each call, so nodes
// the marquee no longer covers drop out again unless they are in base.
void CanvasView::nodeMarqueeSelect(Point a, Point c, const QSet<NodeRef>& base) {
    if (!mode.isPoints()) return;
    const std::optional<QList<SubPath>> subs = subPaths(mode.id);
    if (!subs) return;
    const double x0 = std::min(a.x, c.x), x1 = std::max(a.x, c.x);
    const double y0 = std::min(a.y, c.y), y1 = std::max(a.y, c.y);
    QSet<NodeRef> result = base;
    for (qsizetype s = 0; s < subs->size(); ++s)
        for (qsizetype k = 0; k < (*subs)[s].nodes.size(); ++k) {
            const Point p = (*subs)[s].nodes[k].p;
            // The left and top edges count as inside, the right and bottom ones do not, so a
            // marquee of zero width or height adds nothing.
            if (p.x >= x0 && p.x < x1 && p.y >= y0 && p.y < y1) result.insert(NodeRef{s, k});
        }
    selectedNodes = result;
    update();
}

// A node with both handles retracted becomes smooth. One with either handle pulled out becomes a
// corner and loses both.
void CanvasView::toggleSmooth(const Uuid& id, NodeRef ref) {
    Document* d = doc();
    std::optional<QList<SubPath>> subs = subPaths(id);
    if (!d || !subs || !exists(*subs, ref)) return;
    SubPath& sub = (*subs)[ref.sub];
    const qsizetype n = sub.nodes.size();
    PathNode& node = sub.nodes[ref.idx];
    const Point p = node.p;
    if (node.i == p && node.o == p) {
        std::optional<Point> prev, next;
        // The ends of an open sub-path have one neighbour; in a closed one the first and last
        // nodes are neighbours.
        if (ref.idx > 0)
            prev = sub.nodes[ref.idx - 1].p;
        else if (sub.closed)
            prev = sub.nodes[n - 1].p;
        if (ref.idx < n - 1)
            next = sub.nodes[ref.idx + 1].p;
        else if (sub.closed)
            next = sub.nodes[0].p;
        if (!prev && !next) return;
        // Handles run parallel to the line between the neighbours, or along the only segment at an
        // open end. For neighbours (0, 0) and (30, 40) around p (30, 0), the direction is (0.6,
        // 0.8) and the shorter distance 30 gives length 10, so the handles are (24, -8) and (36,
        // 8).
        Point dir = prev && next ? *next - *prev : next ? *next - p : p - *prev;
        if (dir.length() > 0) dir = dir * (1 / dir.length());
        double nearest = std::numeric_limits<double>::infinity();
        if (prev) nearest = std::min(nearest, (p - *prev).length());
        if (next) nearest = std::min(nearest, (*next - p).length());
        const double length = nearest / 3;
        // A neighbour on the same spot gives length 0, and the node is left unchanged with nothing
        // written.
        if (!(length > 0)) return;
        node.i = p - dir * length;
        node.o = p + dir * length;
    } else {
        node.i = p;
        node.o = p;
    }
    writeKind(d, node.i == p ? QStringLiteral("Corner Point") : QStringLiteral("Smooth Point"), id,
              *subs);
    selectedNodes = {ref};
    update();
}

void CanvasView::deleteSelectedNodes() {
    Document* d = doc();
    if (!d || !mode.isPoints() || selectedNodes.isEmpty()) return;
    const Uuid id = mode.id;
    std::optional<QList<SubPath>> subs = subPaths(id);
    if (!subs) return;
    QList<NodeRef> refs(selectedNodes.begin(), selectedNodes.end());
    // Highest index first, because removing a node shifts those after it. Removing nodes 1 and 3
    // in rising order would take out 1 and then the node that was 4.
    std::sort(refs.begin(), refs.end(), [](NodeRef l, NodeRef r) { return l > r; });
    for (const NodeRef& r : refs)
        if (exists(*subs, r)) (*subs)[r.sub].nodes.removeAt(r.idx);
    // Done after the loop, since dropping a sub-path earlier would shift the sub-path indices
    // still waiting in refs. One left with a single node has no segment and goes as well.
    subs->removeIf([](const SubPath& s) { return s.nodes.size() < 2; });
    selectedNodes.clear();
    if (!subs->isEmpty()) {
        writeKind(d, QStringLiteral("Delete Points"), id, *subs);
    } else {
        // No sub-path is left, so the item itself is removed, and the mode ends because it has
        // nothing to edit.
        d->change(QStringLiteral("Delete"), [&](Drawing& drawing) { drawing.remove(id); });
        mode = Mode::normal();
        d->setSelection({});
    }
    update();
}

// Includes the neighbours of each selected node, because their handles shape the segments that
// meet at it.
QSet<NodeRef> CanvasView::handleVisibleNodes(const QList<SubPath>& subs) const {
    QSet<NodeRef> result;
    for (const NodeRef& r : selectedNodes) {
        if (r.sub < 0 || r.sub >= subs.size()) continue;
        const SubPath& sub = subs[r.sub];
        const qsizetype n = sub.nodes.size();
        result.insert(r);
        if (n == 0) continue;
        // Adding n keeps the left side of % from going negative: index 0 of 4 nodes gives 3. An
        // open sub-path does not wrap at its ends.
        if (r.idx > 0 || sub.closed) result.insert(NodeRef{r.sub, (r.idx - 1 + n) % n});
        if (r.idx < n - 1 || sub.closed) result.insert(NodeRef{r.sub, (r.idx + 1) % n});
    }
    return result;
}

// Returns true when the key was used. During a drag both branches are skipped, so a key cannot
// delete nodes that the drag still refers to.
bool CanvasView::pathKeyDown(const KeyEvent& event) {
    if (event.kind != KeyEvent::Kind::press) return false;
    const int key = event.key;
    const bool finish = key == Qt::Key_Return || key == Qt::Key_Enter || key == Qt::Key_Escape;
    const bool erase = key == Qt::Key_Delete || key == Qt::Key_Backspace;
    if (tool_ == Tool::pen && penID && !drag) {
        if (finish) {
            finishPen();
            return true;
        }
        if (erase) {
            deleteLastPenNode();
            return true;
        }
    }
    if (mode.isPoints() && !drag) {
        if (finish) {
            mode = Mode::normal();
            selectedNodes.clear();
            update();
            return true;
        }
        if (erase) {
            deleteSelectedNodes();
            return true;
        }
    }
    return false;
}

// Looks the items up afresh on each paint, so one that has been removed is simply not drawn.
void CanvasView::drawPathEditing(QPainter& painter) {
    Document* d = doc();
    if (!d) return;
    if (mode.isPoints())
        if (const std::optional<Item> item = d->drawing.find(mode.id))
            drawPointEdit(painter, *item);
    if (tool_ == Tool::pen && penID)
        if (const std::optional<Item> item = d->drawing.find(*penID)) drawPen(painter, *item);
}

void CanvasView::drawPointEdit(QPainter& painter, const Item& item) {
    const QList<SubPath>* subs = item.kind.asPath();
    if (!subs) return;
    bool outline = true;
    if (item.cornerRadius && *item.cornerRadius > 0) {
        if (const std::optional<QPainterPath> rounded = outlinePath(item)) {
            painter.save();
            painter.setBrush(Qt::NoBrush);
            painter.setPen(QPen(Theme::accent().resolve(), 1));
            painter.drawPath(*rounded);
            painter.restore();
        }
        // The plain outline is turned off for an item with a corner radius even if outlinePath
        // gives nothing; its nodes and handles are still drawn.
        outline = false;
    }
    drawNodes(painter, *subs, selectedNodes, handleVisibleNodes(*subs), outline);
}

// Shared by the pen and point editing. Nodes are painted last, so they lie on top of the outline
// and the handle lines.
void CanvasView::drawNodes(QPainter& painter, const QList<SubPath>& subs,
                           const QSet<NodeRef>& selected, const QSet<NodeRef>& showHandles,
                           bool outline) {
    const QColor accent = Theme::accent().resolve();
    auto view = [&](Point w) {
        const Point v = toView(w);
        return QPointF(v.x, v.y);
    };
    painter.save();
    painter.setPen(QPen(accent, 1));
    painter.setBrush(Qt::NoBrush);
    if (outline) painter.drawPath(toPath(subs).applying(worldToView()).toQPainterPath());
    for (const NodeRef& r : showHandles) {
        // showHandles may hold references past the end of a sub-path, so each one is checked
        // before nodeAt.
        if (!exists(subs, r)) continue;
        const PathNode& n = nodeAt(subs, r);
        for (const Point h : {n.i, n.o}) {
            if (h == n.p) continue;
            const QPointF c = view(h);
            painter.setBrush(Qt::NoBrush);
            painter.drawLine(view(n.p), c);
            painter.setBrush(Qt::white);
            painter.drawEllipse(QRectF(c.x() - 3, c.y() - 3, 6, 6));
        }
    }
    for (qsizetype s = 0; s < subs.size(); ++s)
        for (qsizetype k = 0; k < subs[s].nodes.size(); ++k) {
            const QPointF c = view(subs[s].nodes[k].p);
            // Selected nodes are filled with the accent colour. The pen passes an empty selection,
            // so its nodes are all white.
            painter.setBrush(selected.contains(NodeRef{s, k}) ? QBrush(accent) : QBrush(Qt::white));
            // A dot 7 points across, stroked inside its square.
            painter.drawEllipse(
                QRectF(c.x() - 3.5, c.y() - 3.5, 7, 7).adjusted(0.5, 0.5, -0.5, -0.5));
        }
    painter.restore();
}

} // namespace kestrova
