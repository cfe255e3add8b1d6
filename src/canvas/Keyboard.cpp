// The canvas's keyboard outside text editing: tool keys, zoom and fit keys,
// flips, arrow-key nudging, the Space bar that pans while held, and the
// Return, Delete and Escape chains that walk into and back out of groups,
// point editing and gestures one step per press.

#include "canvas/CanvasView.h"

#include "document/Document.h"

namespace kestrova {

namespace {

// Letter keys choose tools; read from the key, not the typed text, so that
// a non-Latin layout still reaches them.
std::optional<Tool> toolForKey(int key) {
    // Asked only when no modifier is held and before the other plain keys, so a letter added here
    // would hide a case for the same key in canvasKeyDown.
    switch (key) {
    case Qt::Key_V:
        return Tool::select;
    case Qt::Key_P:
        return Tool::pen;
    case Qt::Key_R:
        return Tool::rect;
    case Qt::Key_O:
    case Qt::Key_E:
        return Tool::ellipse;
    case Qt::Key_L:
        return Tool::line;
    case Qt::Key_T:
        return Tool::text;
    case Qt::Key_H:
        return Tool::hand;
    case Qt::Key_F:
        return Tool::board;
    default:
        return std::nullopt;
    }
}

} // namespace

// The step is in points, 72 to the inch. Millimetre documents move by 0.5 mm (72 * 0.5 / 25.4,
// about 1.417), inch documents by 1/32 inch (2.25), the rest by 1. Shift takes eight steps at
// once: 4 mm, 1/4 inch or 8 points.
double CanvasView::nudgeStep(Unit unit, bool shift) {
    double step = 1;
    switch (unit) {
    case Unit::mm:
        step = 72 * 0.5 / 25.4;
        break;
    case Unit::inch:
        step = 72.0 / 32;
        break;
    case Unit::pt:
        step = 1;
        break;
    }
    return shift ? step * 8 : step;
}

// True means the key is used up, even where it changed nothing; false leaves it to the caller, as
// for every key during text editing. Keys that ignore modifiers come first, then those that need
// none, then those with Shift alone.
bool CanvasView::canvasKeyDown(const KeyEvent& event) {
    Document* d = doc();
    if (!d || mode.isText()) return false;
    const Modifiers& m = event.modifiers;
    const double step = nudgeStep(d->drawing.unit, m.shift);
    const Point centre{width() / 2.0, height() / 2.0};

    // Keys that act whatever modifiers are held.
    switch (event.key) {
    case Qt::Key_Return:
    case Qt::Key_Enter: {
        // An unfinished pen path goes first, so Return ends it before it can act on the selection.
        if (tool_ == Tool::pen && penID) {
            finishPen();
            return true;
        }
        // The selected nodes go with the mode: they are indices into the path being edited and
        // mean nothing for another item.
        if (mode.isPoints()) {
            mode = Mode::normal();
            selectedNodes.clear();
            update();
            return true;
        }
        const QList<Uuid> sel = d->selection();
        if (sel.size() != 1) return true;
        const std::optional<Item> item = d->drawing.find(sel.first());
        if (!item) return true;
        if (item->kind.isText()) {
            beginTextEdit(item->id, std::nullopt, true);
        } else if (const QList<Item>* children = item->kind.asGroup()) {
            // Selecting the children also opens the group for plain clicks, since hitTest reaches
            // into groups that hold a selected item.
            QList<Uuid> ids;
            for (const Item& child : *children)
                ids.append(child.id);
            d->setSelection(ids);
        } else {
            enterPointEdit(item->id);
        }
        return true;
    }
    case Qt::Key_Space:
        if (spaceHeld) return true; // auto-repeat
        // Set before updateCursor, which reads it to choose the hand.
        spaceHeld = true;
        updateCursor();
        return true;
    case Qt::Key_Backspace:
    case Qt::Key_Delete:
        // Deleting nodes and the last pen node belongs to point editing and
        // the pen; here they leave the items alone.
        if (mode.isPoints() || (tool_ == Tool::pen && penID)) return true;
        // A selected board takes precedence; the selected items stay until a later press.
        if (d->selectedBoard())
            d->deleteBoard();
        else if (!d->selection().isEmpty())
            d->deleteSelection();
        return true;
    case Qt::Key_Escape:
        // Each press undoes the innermost state only: a drag or open gesture, the pen path, point
        // editing, the tool, the board, then the selection. When cancelDrag reports that it did
        // nothing, the document's gesture is cancelled here and the guides are cleared.
        if (drag || d->isGestureOpen()) {
            if (!cancelDrag()) {
                d->cancelGesture();
                guides.clear();
                update();
            }
        } else if (tool_ == Tool::pen && penID) {
            finishPen();
        } else if (mode.isPoints()) {
            mode = Mode::normal();
            selectedNodes.clear();
            update();
        } else if (tool_ != Tool::select) {
            setTool(Tool::select);
        } else if (d->selectedBoard()) {
            d->setSelectedBoard(std::nullopt);
        } else {
            const QList<Uuid> sel = d->selection();
            // A single item inside a group gives way to that group, so repeated presses climb one
            // level at a time. A top-level item, or several items, leave nothing selected.
            std::optional<Uuid> parent;
            if (sel.size() == 1) parent = d->drawing.parent(sel.first());
            d->setSelection(parent ? QList<Uuid>{*parent} : QList<Uuid>{});
        }
        return true;
    case Qt::Key_Left:
        arrow(-step, 0);
        return true;
    case Qt::Key_Right:
        arrow(step, 0);
        return true;
    case Qt::Key_Down:
        arrow(0, step);
        return true;
    case Qt::Key_Up:
        arrow(0, -step);
        return true;
    default:
        break;
    }

    // Combinations with Command, Control or Option match neither test and end in false, so a
    // letter held with them never switches tools.
    const bool plain = !m.shift && !m.option && !m.command && !m.control;
    const bool shiftOnly = m.shift && !m.option && !m.command && !m.control;
    if (plain) {
        if (const std::optional<Tool> t = toolForKey(event.key)) {
            setTool(*t);
            return true;
        }
        switch (event.key) {
        case Qt::Key_A:
            // Only the first selected item that still exists counts: the loop stops there even if
            // it is a text or a group, which this key leaves alone.
            for (const Uuid& id : d->selection()) {
                const std::optional<Item> item = d->drawing.find(id);
                if (!item) continue;
                if (item->kind.isRect() || item->kind.isEllipse() || item->kind.isPath())
                    enterPointEdit(id);
                break;
            }
            return true;
        case Qt::Key_Minus:
            setZoom(zoom() / 1.5, centre);
            return true;
        case Qt::Key_Equal:
        case Qt::Key_Plus:
            setZoom(zoom() * 1.5, centre);
            return true;
        default:
            return false;
        }
    }
    if (shiftOnly) {
        // Digits by their unshifted key, whatever the layout types with
        // Shift; the keypad's digits are other keys.
        if (!event.keypad) {
            switch (event.unshiftedKey) {
            case Qt::Key_0:
                setZoom(realScale(), centre);
                return true;
            case Qt::Key_1:
                fitAll();
                return true;
            case Qt::Key_2:
                fitSelection();
                return true;
            case Qt::Key_3:
                fitSheet();
                return true;
            default:
                break;
            }
        }
        // With Shift these letters flip; alone they choose the hand and select tools above.
        if (event.key == Qt::Key_H) {
            d->flip(true);
            return true;
        }
        if (event.key == Qt::Key_V) {
            d->flip(false);
            return true;
        }
    }
    return false;
}

// The mode is not checked, so Space let go after text editing began still ends panning.
bool CanvasView::canvasKeyUp(const KeyEvent& event) {
    // An auto-repeated Space arrives as release and press pairs; only the
    // real release ends panning.
    if (event.key == Qt::Key_Space && !event.isRepeat) {
        spaceHeld = false;
        updateCursor();
    }
    return true;
}

// Moves the selected nodes in point editing; with no node selected, the arrows nudge through the
// document instead.
void CanvasView::arrow(double dx, double dy) {
    Document* d = doc();
    if (!d) return;
    if (mode.isPoints() && !selectedNodes.isEmpty()) {
        const Uuid id = mode.id;
        const QSet<NodeRef> nodes = selectedNodes;
        const Point offset{dx, dy};
        d->change(QStringLiteral("Move Points"), [&](Drawing& drawing) {
            drawing.update(id, [&](Item& item) {
                const QList<SubPath>* path = item.kind.asPath();
                if (!path) return;
                // The path is edited as a copy and put back whole; an item that is no longer a
                // path is left untouched.
                QList<SubPath> subpaths = *path;
                for (const NodeRef& ref : nodes) {
                    // References that no longer fit the path are skipped, not clamped, so no other
                    // node moves in their place.
                    if (ref.sub < 0 || ref.sub >= subpaths.size()) continue;
                    QList<PathNode>& list = subpaths[ref.sub].nodes;
                    if (ref.idx < 0 || ref.idx >= list.size()) continue;
                    PathNode& n = list[ref.idx];
                    // All three points take the same offset, which keeps the curve's shape around
                    // the node.
                    n.p = n.p + offset;
                    n.i = n.i + offset;
                    n.o = n.o + offset;
                }
                item.kind = Kind::path(subpaths);
            });
        });
        return;
    }
    d->nudge(dx, dy);
}

} // namespace kestrova
