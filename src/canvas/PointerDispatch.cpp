// The canvas's pointer input: which tool or mode takes a press, the select
// tool's press (selection, move, resize, rotate, corner radius, marquee),
// the drag threshold, the gesture steps (run again when a modifier key
// changes) and the release that closes the document's gesture under its
// undo name.
//
// Every gesture that edits the drawing opens one document gesture at the
// press and closes it at the release, so the whole drag is one undo step,
// or none when the drawing ends as it began.

#include "canvas/CanvasView.h"

#include "document/Document.h"
#include "pathops/Geometry.h"

#include <cmath>
#include <type_traits>
#include <variant>

namespace kestrova {

namespace {

Point toPoint(QPointF p) {
    return {p.x(), p.y()};
}

} // namespace

// ---- Input handler ----------------------------------------------------------

bool CanvasView::pointerEvent(const PointerEvent& event) {
    if (!doc()) return false;
    using Kind = PointerEvent::Kind;
    switch (event.kind) {
    case Kind::press:
        if (event.button != MouseButton::left) return false;
        mouseDown(event);
        return true;
    case Kind::drag:
        if (event.button != MouseButton::left) return false;
        mouseDragged(event);
        return true;
    case Kind::release:
        if (event.button != MouseButton::left) return false;
        mouseUp(event);
        return true;
    case Kind::hover:
    case Kind::enter:
        hover(event);
        return true;
    case Kind::leave:
        mouseWorld.reset();
        mouseView.reset();
        if (hoverID) {
            hoverID.reset();
            update();
        }
        return true;
    }
    return false;
}

bool CanvasView::keyEvent(const KeyEvent& event) {
    if (!doc()) return false;
    // The Space bar's release ends panning in every mode: it may have gone
    // down before a text edit began, and its release would otherwise be
    // typed into the text and leave every later press panning.
    if (event.kind == KeyEvent::Kind::release && event.key == Qt::Key_Space && !event.isRepeat &&
        spaceHeld) {
        spaceHeld = false;
        updateCursor();
    }
    // Escape ends a gesture early; while a text is edited its keys come
    // first; the other keys belong to the tools and commands.
    if (mode.isText() && textKeyDown(event)) return true;
    if (pathKeyDown(event)) return true;
    if (!mode.isText() &&
        (event.kind == KeyEvent::Kind::press ? canvasKeyDown(event) : canvasKeyUp(event)))
        return true;
    if (event.kind == KeyEvent::Kind::press && event.key == Qt::Key_Escape) return cancelDrag();
    return false;
}

void CanvasView::modifiersChanged(const Modifiers& modifiers) {
    if (doc()) flagsChanged(modifiers);
}

bool CanvasView::scrollEvent(const ScrollEvent& event) {
    if (!doc()) return false;
    scrollWheel(toPoint(event.pos), toPoint(event.delta), event.precise,
                event.modifiers.command || event.modifiers.control, event.modifiers.shift);
    return true;
}

bool CanvasView::magnifyEvent(const MagnifyEvent& event) {
    if (!doc()) return false;
    magnify(toPoint(event.pos), event.magnification);
    return true;
}

// ---- Press, drag, release ---------------------------------------------------

void CanvasView::mouseDown(const PointerEvent& event) {
    if (isVisible()) setFocus(Qt::MouseFocusReason);
    const Point v = toPoint(event.pos);
    const Point w = toWorld(v);
    mouseDownView = v;
    mouseView = v;
    mouseWorld = w;
    dragStarted = false;
    guides.clear();

    if (spaceHeld || tool_ == Tool::hand) {
        drag = DragCase::Pan{v, origin()};
        setCursor(Qt::ClosedHandCursor);
        return;
    }
    switch (tool_) {
    case Tool::select:
        if (mode.isPoints())
            pointsMouseDown(w, event);
        else if (!mode.isText() || !textMouseDown(w, event))
            // A press outside the edited text has ended the edit: it is an
            // ordinary press of the select tool.
            selectMouseDown(w, event);
        break;
    case Tool::pen:
        penMouseDown(w, event);
        break;
    case Tool::text:
        textToolMouseDown(w, event);
        break;
    case Tool::board:
        boardToolMouseDown(w);
        break;
    case Tool::rect:
    case Tool::ellipse:
    case Tool::line:
        createMouseDown(w, event);
        break;
    case Tool::hand:
        break;
    }
    update();
}

void CanvasView::selectMouseDown(Point w, const PointerEvent& event) {
    Document* d = doc();
    if (!d) return;
    const Modifiers& mods = event.modifiers;
    const Point p = toView(w);

    if (boardMouseDown(w, event)) return;

    if (event.clickCount == 2) {
        const std::optional<Uuid> id = hitTest(w, false);
        if (!id) return;
        const std::optional<Item> item = d->drawing.find(*id);
        if (!item) return;
        if (item->kind.isText()) {
            beginTextEdit(*id, w, false);
        } else if (const QList<Item>* children = item->kind.asGroup()) {
            // The topmost child under the pointer, locked ones included.
            const double tol = hitTolerance / zoom();
            for (auto it = children->crbegin(); it != children->crend(); ++it) {
                if (!Geometry::shared().hit(*it, w, tol)) continue;
                d->setSelection({it->id});
                if (it->kind.isText()) beginTextEdit(it->id, w, false);
                break;
            }
        } else if (!item->kind.isImage()) {
            enterPointEdit(*id);
        }
        return;
    }

    if (const std::optional<int> k = radiusHandleAt(p)) {
        const QList<Item> items = selectedItemsFound();
        if (!items.isEmpty()) {
            d->beginGesture();
            drag = DragCase::Radius{*k, items.first()};
            return;
        }
    }

    if (const std::optional<HandleHit> handle = handleAt(p)) {
        const QList<Item> items = selectedItemsFound();
        QHash<Uuid, Item> byID;
        for (const Item& item : items)
            byID.insert(item.id, item);
        const SelFrame f = frame(items);
        d->beginGesture();
        if (handle->rotate) {
            const Point c = f.transform.map(f.local.center());
            const double base =
                f.single ? std::atan2(f.single->transform.b, f.single->transform.a) : 0;
            const double a0 = std::atan2(w.y - c.y, w.x - c.x);
            // The steps find the frame of several items from those at their
            // rim.
            drag = DragCase::Rotate{c, a0, byID, base,
                                    items.size() > 1 ? rimItems(items) : QList<Item>()};
        } else {
            drag = DragCase::Resize{handle->index, byID, f, false};
        }
        return;
    }

    const std::optional<Uuid> id = hitTest(w, mods.command);
    if (id) {
        QList<Uuid> selection = d->selection();
        if (mods.shift) {
            if (selection.contains(*id))
                selection.removeAll(*id);
            else
                selection.append(*id);
            d->setSelection(selection);
            d->cleanSelection();
            if (!d->selection().contains(*id)) return;
        } else if (!selection.contains(*id)) {
            d->setSelection({*id});
        }
        QHash<Uuid, Item> items;
        Rect bounds = Rect::null();
        for (const Item& item : selectedItemsFound()) {
            if (item.locked) continue;
            items.insert(item.id, item);
            bounds = bounds.united(Geometry::shared().worldBounds(item));
        }
        if (items.isEmpty()) return;
        drag = DragCase::Move{w, items, bounds, false};
        d->beginGesture();
        // The pictures of the items that stay put, made before the drag
        // starts when they are not made yet.
        dragPrepTimer_.start();
        return;
    }

    QList<Uuid> base;
    if (mods.shift) {
        base = d->selection();
    } else {
        d->setSelection({});
        d->setSelectedBoard(std::nullopt);
    }
    drag = DragCase::Marquee{w, w, base};
}

void CanvasView::mouseDragged(const PointerEvent& event) {
    const Point v = toPoint(event.pos);
    mouseView = v;
    mouseWorld = toWorld(v);
    if (!dragStarted && distance(v, mouseDownView) < dragThreshold) return;
    dragStarted = true;
    continueDrag(*mouseWorld, event.modifiers);
}

void CanvasView::flagsChanged(const Modifiers& modifiers) {
    updateCursor();
    if (tool_ == Tool::pen) update();
    if (drag && mouseWorld) continueDrag(*mouseWorld, modifiers);
}

void CanvasView::continueDrag(Point w, const Modifiers& modifiers) {
    if (!drag) return;
    gestureStep(w, modifiers);
    update();
}

void CanvasView::gestureStep(Point w, const Modifiers& modifiers) {
    std::visit(
        [&](auto& g) {
            using G = std::decay_t<decltype(g)>;
            if constexpr (std::is_same_v<G, DragCase::Pan>) {
                // The pointer's view position, not the view point of w: a
                // step run for a modifier change gets the world point of the
                // last event, which the previous step's pan has moved.
                const Point v = mouseView ? *mouseView : toView(w);
                setOrigin(g.originStart + (v - g.viewStart));
                mouseWorld = toWorld(v);
                scheduleSettle();
            } else if constexpr (std::is_same_v<G, DragCase::Marquee>) {
                g.current = w;
                const DragCase::Marquee m = g; // the selection change may re-enter
                marqueeSelect(m.start, m.current, m.selectionBefore);
            } else if constexpr (std::is_same_v<G, DragCase::Move>) {
                dragMove(w, modifiers);
            } else if constexpr (std::is_same_v<G, DragCase::Resize>) {
                dragResize(w, modifiers);
            } else if constexpr (std::is_same_v<G, DragCase::Rotate>) {
                dragRotate(w, modifiers);
            } else if constexpr (std::is_same_v<G, DragCase::Radius>) {
                dragRadius(w);
            } else if constexpr (std::is_same_v<G, DragCase::BoardMove>) {
                dragBoardMove(w, modifiers);
            } else if constexpr (std::is_same_v<G, DragCase::BoardResize>) {
                dragBoardResize(w, modifiers);
            } else if constexpr (std::is_same_v<G, DragCase::BoardCreate>) {
                dragBoardCreate(w, modifiers);
            } else if constexpr (std::is_same_v<G, DragCase::Create>) {
                const DragCase::Create c = g;
                dragCreate(c.tool, c.start, c.id, w, modifiers);
            } else if constexpr (std::is_same_v<G, DragCase::PenHandle>) {
                penDrag(w, modifiers);
            } else if constexpr (std::is_same_v<G, DragCase::Nodes> ||
                                 std::is_same_v<G, DragCase::Handle>) {
                pointsDrag(w, modifiers);
            } else if constexpr (std::is_same_v<G, DragCase::NodeMarquee>) {
                g.current = w;
                const DragCase::NodeMarquee m = g;
                nodeMarqueeSelect(m.start, m.current, m.selectionBefore);
            } else if constexpr (std::is_same_v<G, DragCase::TextSelect>) {
                textDrag(w);
            }
        },
        *drag);
}

void CanvasView::mouseUp(const PointerEvent&) {
    endDrag();
}

void CanvasView::endDrag() {
    if (!drag) return;
    const Drag gesture = std::move(*drag);
    drag.reset();
    guides.clear();
    moveReleased_ = std::holds_alternative<DragCase::Move>(gesture) && dragStarted;
    liveReleased_ = std::holds_alternative<DragCase::Resize>(gesture) ||
                    std::holds_alternative<DragCase::Rotate>(gesture);
    finishGesture(gesture);
    update();
    updateCursor();
}

void CanvasView::finishGesture(const Drag& gesture) {
    Document* d = doc();
    if (!d) return;
    std::visit(
        [&](const auto& g) {
            using G = std::decay_t<decltype(g)>;
            if constexpr (std::is_same_v<G, DragCase::Move>) {
                d->endGesture(g.copied ? QStringLiteral("Duplicate") : QStringLiteral("Move"));
            } else if constexpr (std::is_same_v<G, DragCase::Resize>) {
                d->endGesture(QStringLiteral("Resize"));
            } else if constexpr (std::is_same_v<G, DragCase::Rotate>) {
                d->endGesture(QStringLiteral("Rotate"));
            } else if constexpr (std::is_same_v<G, DragCase::Radius>) {
                d->endGesture(QStringLiteral("Corner Radius"));
                if (onStatus) onStatus(QString());
            } else if constexpr (std::is_same_v<G, DragCase::BoardMove>) {
                d->endGesture(QStringLiteral("Move Artboard"));
            } else if constexpr (std::is_same_v<G, DragCase::BoardResize>) {
                d->endGesture(QStringLiteral("Resize Artboard"));
            } else if constexpr (std::is_same_v<G, DragCase::BoardCreate>) {
                endBoardCreate(g.id);
            } else if constexpr (std::is_same_v<G, DragCase::Create>) {
                endCreate(g.tool, g.start, g.id);
            } else if constexpr (std::is_same_v<G, DragCase::PenHandle>) {
                d->endGesture(QStringLiteral("Add Point"));
            } else if constexpr (std::is_same_v<G, DragCase::Nodes> ||
                                 std::is_same_v<G, DragCase::Handle>) {
                d->endGesture(QStringLiteral("Edit Points"));
            }
            // Pan, marquees and text selection open no document gesture.
        },
        gesture);
}

bool CanvasView::cancelDrag() {
    if (!drag) return false;
    drag.reset();
    guides.clear();
    if (Document* d = doc()) d->cancelGesture();
    update();
    updateCursor();
    return true;
}

void CanvasView::hover(const PointerEvent& event) {
    const Point w = toWorld(toPoint(event.pos));
    mouseView = toPoint(event.pos);
    mouseWorld = w;
    // A move with no button held while a gesture runs: its release went
    // elsewhere (a popup or a dialog took it), so the gesture ends here.
    if (drag) endDrag();
    std::optional<Uuid> hovered;
    if (tool_ == Tool::select && mode.isNormal() && !spaceHeld)
        hovered = hitTest(w, event.modifiers.command);
    if (hovered != hoverID) {
        hoverID = hovered;
        update();
    }
    // The pen's rubber band follows the pointer.
    if (tool_ == Tool::pen) update();
    updateCursor(w);
}

// ---- Steps other parts of the canvas provide --------------------------------

} // namespace kestrova
