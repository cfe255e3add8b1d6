// The pen: each click appends a corner node to the last sub-path of the
// path being drawn, a drag after the click pulls out mirrored handles, a
// click near the first node closes the shape, and Return, Escape, Delete or
// a tool change finish or shorten the path. The preview shows the segment
// the next click would add.

#include "canvas/CanvasView.h"

#include "document/Document.h"
#include "model/PathGeometry.h"
#include "ui/Theme.h"

#include <QFont>
#include <QFontMetricsF>
#include <QGuiApplication>
#include <QPainter>

#include <cmath>
#include <numbers>

namespace kestrova {

namespace {

// Compared after both points are put through toView, so the reach on screen is the same at every
// zoom. A distance of exactly 8 still closes.
constexpr double closeRadius = 8; // view points around the first node

const QString closeHint =
    QStringLiteral("Click the first point to close the shape \u00b7 Return or Esc leaves it open");

// p turned about a to the nearest multiple of 45 degrees, its distance kept;
// half steps round away from zero.
Point constrain45(Point a, Point p) {
    // With a at (0, 0) and p at (10, 4) the angle is about 21.8 degrees, or 0.48 of a step. It
    // rounds to 0, giving about (10.77, 0). When p equals a the length is 0 and the result is a.
    const Point d = p - a;
    const double r = d.length();
    const double quarter = std::numbers::pi / 4;
    const double theta = std::round(std::atan2(d.y, d.x) / quarter) * quarter;
    return {a.x + r * std::cos(theta), a.y + r * std::sin(theta)};
}

} // namespace

// Three outcomes: close the path, append a node to it, or start a new item. If penID names an item
// that is gone, is not a path or has no sub-paths, the click falls through and starts a new one.
void CanvasView::penMouseDown(Point world, const PointerEvent& event) {
    Document* d = doc();
    if (!d) return;
    Point p = snapPoint(world, {});
    if (penID) {
        if (std::optional<QList<SubPath>> subs = subPaths(*penID); subs && !subs->isEmpty()) {
            SubPath& last = subs->last();
            if (last.nodes.isEmpty()) return;
            // Applied after snapping, so with Shift the 45 degree direction from the previous node
            // wins over the snapped position.
            if (event.modifiers.shift) p = constrain45(last.nodes.last().p, p);
            // Tests the raw pointer position, not p, so neither snapping nor Shift can move a
            // click into or out of the closing radius.
            if (penWouldClose(world)) {
                // last refers into *subs, so the flag has to be set before kind is built from that
                // list below.
                last.closed = true;
                const Uuid id = *penID;
                const Kind kind = Kind::path(*subs);
                d->change(QStringLiteral("Close Path"), [&](Drawing& drawing) {
                    drawing.update(id, [&](Item& item) { item.kind = kind; });
                });
                guides.clear();
                // Clears penID before the tool changes, so setTool runs with no pen path in
                // progress. Closing needs two nodes, so finishPen keeps the item here.
                finishPen();
                setTool(Tool::select);
                if (onStatus) onStatus(QStringLiteral("Shape closed"));
                return;
            }
            last.nodes.append(PathNode::corner(p));
            // Taken after the append, so the index is that of the new node, which penDrag will
            // then shape.
            const NodeRef ref{subs->size() - 1, last.nodes.size() - 1};
            // Shown exactly when the second node arrives, which is also the first moment
            // penWouldClose can return true.
            if (last.nodes.size() == 2 && onStatus) onStatus(closeHint);
            setSubPaths(*penID, *subs);
            drag = DragCase::PenHandle{ref};
            return;
        }
    }
    // No path is under way, so a new item is built with one open sub-path of one node, an opaque
    // black stroke and no fill.
    Item item;
    item.name = QStringLiteral("Path");
    item.kind = Kind::path({SubPath{{PathNode::corner(p)}, false}});
    item.fill = std::nullopt;
    item.stroke = RGBA{0, 0, 0, 1};
    item.strokeWidth = 1;
    d->beginGesture();
    d->change(QString(),
              [&](Drawing& drawing) { drawing.insert(item, std::nullopt, drawing.items.size()); });
    // Later clicks, drags and keys find the path in the document through this id. No copy of its
    // nodes is held between events.
    penID = item.id;
    d->setSelection({item.id});
    drag = DragCase::PenHandle{NodeRef{0, 0}};
}

// Does nothing unless the drag in progress is the PenHandle one set up by penMouseDown.
void CanvasView::penDrag(Point world, const Modifiers& modifiers) {
    if (!drag || !penID) return;
    const auto* handle = std::get_if<DragCase::PenHandle>(&*drag);
    if (!handle) return;
    std::optional<QList<SubPath>> subs = subPaths(*penID);
    const NodeRef ref = handle->node;
    // The reference was recorded at mouse down, so it is checked against the path as it stands now
    // before it is used as an index.
    if (!subs || ref.sub < 0 || ref.sub >= subs->size() || ref.idx < 0 ||
        ref.idx >= (*subs)[ref.sub].nodes.size())
        return;
    PathNode& node = (*subs)[ref.sub].nodes[ref.idx];
    const Point a = node.p;
    const Point q = modifiers.shift ? constrain45(a, world) : world;
    node.o = q;
    // Reflects q through the anchor. With a at (10, 10) and q at (14, 13), the in-handle lands on
    // (6, 7).
    node.i = a - (q - a);
    setSubPaths(*penID, *subs);
}

bool CanvasView::penWouldClose(Point world) const {
    if (tool_ != Tool::pen || !penID) return false;
    const std::optional<QList<SubPath>> subs = subPaths(*penID);
    if (!subs || subs->isEmpty()) return false;
    const SubPath& last = subs->last();
    // With a single node, a second click on the same spot adds a node instead of closing.
    if (last.closed || last.nodes.size() < 2) return false;
    return (toView(world) - toView(last.nodes.first().p)).length() <= closeRadius;
}

// Ends the path without closing it. A path with at most one node in total is removed, so one click
// followed by Escape leaves no item behind.
void CanvasView::finishPen() {
    if (!penID) return;
    const Uuid id = *penID;
    // The id is copied first because the rest of the method still needs it after penID is cleared.
    penID.reset();
    if (Document* d = doc()) {
        const std::optional<QList<SubPath>> subs = subPaths(id);
        if (subs && nodeCount(*subs) <= 1) {
            d->change(QStringLiteral("Delete"), [&](Drawing& drawing) { drawing.remove(id); });
            d->setSelection({});
        } else if (d->drawing.find(id)) {
            d->setSelection({id});
        }
    }
    update();
}

// Takes back the last node. Once the final node is gone the item goes too and penID is cleared, so
// the next click starts a new path.
void CanvasView::deleteLastPenNode() {
    Document* d = doc();
    if (!d || !penID) return;
    std::optional<QList<SubPath>> subs = subPaths(*penID);
    if (!subs || subs->isEmpty()) return;
    const Uuid id = *penID;
    if (!subs->last().nodes.isEmpty()) subs->last().nodes.removeLast();
    // An emptied sub-path is dropped because penMouseDown ignores clicks while the last sub-path
    // has no nodes.
    if (subs->last().nodes.isEmpty()) subs->removeLast();
    if (!subs->isEmpty()) {
        const Kind kind = Kind::path(*subs);
        d->change(QStringLiteral("Delete Point"), [&](Drawing& drawing) {
            drawing.update(id, [&](Item& item) { item.kind = kind; });
        });
    } else {
        d->change(QStringLiteral("Delete"), [&](Drawing& drawing) { drawing.remove(id); });
        penID.reset();
    }
    update();
}

void CanvasView::drawPen(QPainter& painter, const Item& item) {
    const QList<SubPath>* subsPtr = item.kind.asPath();
    if (!subsPtr) return;
    const QList<SubPath>& subs = *subsPtr;
    const QColor accent = Theme::accent().resolve();
    // False during a drag, when the pointer is shaping a handle and not choosing the next node.
    const bool closing = !drag && mouseWorld && penWouldClose(*mouseWorld);
    auto view = [&](Point w) {
        const Point v = toView(w);
        return QPointF(v.x, v.y);
    };

    painter.save();
    if (!drag && mouseWorld && !subs.isEmpty() && !subs.last().closed &&
        !subs.last().nodes.isEmpty()) {
        const SubPath& last = subs.last();
        const PathNode& l = last.nodes.last();
        const PathNode& f = last.nodes.first();
        Point e = closing ? f.p : *mouseWorld;
        // Painting has no event to read, so the Shift state is asked of the application. Snapping
        // comes before the constraint, as in penMouseDown.
        if (!closing && (QGuiApplication::keyboardModifiers() & Qt::ShiftModifier))
            e = constrain45(l.p, snapPoint(*mouseWorld, {}));
        QPainterPath band;
        band.moveTo(view(l.p));
        // When not closing, the second control point sits on the end point, so only the last
        // node's out-handle bends the preview. When closing, the first node's in-handle bends it
        // as well.
        band.cubicTo(view(l.o), view(closing ? f.i : e), view(e));
        painter.setBrush(Qt::NoBrush);
        painter.setPen(QPen(accent, closing ? 2 : 1));
        painter.drawPath(band);
        if (closing) {
            // Closes a copy, so the fill preview leaves the item as it is.
            SubPath shut = last;
            shut.closed = true;
            QPainterPath fill = toPath({shut}).applying(worldToView()).toQPainterPath();
            fill.setFillRule(Qt::WindingFill);
            painter.fillPath(fill, Theme::accentSoft().resolve());
        }
    }

    // Only the newest node shows its handles.
    QSet<NodeRef> handles;
    if (!subs.isEmpty() && !subs.last().nodes.isEmpty())
        handles.insert(NodeRef{subs.size() - 1, subs.last().nodes.size() - 1});
    drawNodes(painter, subs, {}, handles, true);

    if (closing && !subs.last().nodes.isEmpty()) {
        const QPointF c = view(subs.last().nodes.first().p);
        const QRectF circle(c.x() - 7, c.y() - 7, 14, 14);
        painter.setPen(Qt::NoPen);
        painter.setBrush(Qt::white);
        painter.drawEllipse(circle);
        painter.setBrush(Qt::NoBrush);
        painter.setPen(QPen(accent, 2));
        // Inset by 1 so that the 2 wide pen, centred on the line, stays within the 14 point white
        // disc.
        painter.drawEllipse(circle.adjusted(1, 1, -1, -1));
        painter.setPen(Qt::NoPen);
        painter.setBrush(accent);
        painter.drawEllipse(QRectF(c.x() - 3, c.y() - 3, 6, 6));

        QFont font = Theme::sized(painter.font(), 10.5);
        font.setWeight(QFont::Medium);
        const QFontMetricsF metrics(font);
        const QString text = QStringLiteral("Close shape");
        const double tw = metrics.horizontalAdvance(text);
        const double th = metrics.height();
        // Edges are rounded outwards to whole numbers. With c.x at 100 and a text width of 61.4,
        // the left edge 64.3 becomes 64 and the right edge 135.7 becomes 136.
        const double x0 = std::floor(c.x() - tw / 2 - 5);
        const double y0 = std::floor(c.y() + 12);
        const double x1 = std::ceil(c.x() - tw / 2 - 5 + tw + 10);
        const double y1 = std::ceil(c.y() + 12 + th + 3);
        const QRectF badge(x0, y0, x1 - x0, y1 - y0);
        painter.setBrush(accent);
        painter.drawRoundedRect(badge, 3, 3);
        painter.setFont(font);
        painter.setPen(Qt::white);
        // drawText takes the baseline, not the top of the text, hence the added ascent.
        painter.drawText(QPointF(badge.x() + 5, badge.y() + 1.5 + metrics.ascent()), text);
    }
    painter.restore();
}

} // namespace kestrova
