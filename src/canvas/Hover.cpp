// The cursor choice: what the pointer shows for the tool, the mode and the
// position, so that it always matches what a press there would do.

#include "canvas/CanvasView.h"

#include "document/Document.h"
#include "pathops/Geometry.h"

#include <cmath>

namespace kestrova {

std::optional<double> CanvasView::handleAngle(int k) const {
    const QList<Item> items = selectedItemsFound();
    if (items.isEmpty()) return std::nullopt;
    const SelFrame f = frame(items);
    const Point h = toView(f.transform.map(f.handleLocal(k)));
    const Point c = toView(f.transform.map({f.local.midX(), f.local.midY()}));
    return std::atan2(h.y - c.y, h.x - c.x);
}

void CanvasView::updateCursor(std::optional<Point> world) {
    const std::optional<Point> p = world ? world : mouseWorld;
    CursorChoice choice = CursorChoice::arrow;
    QCursor cursor(Qt::ArrowCursor);
    const Document* d = doc();
    if (spaceHeld || tool_ == Tool::hand) {
        choice = drag ? CursorChoice::closedHand : CursorChoice::openHand;
        cursor = QCursor(drag ? Qt::ClosedHandCursor : Qt::OpenHandCursor);
    } else if (tool_ == Tool::pen) {
        // The ring shows where a click closes the path.
        // With no position known at all, the origin stands in.
        const bool closing = penWouldClose(p ? *p : Point{0, 0});
        choice = closing ? CursorChoice::penClose : CursorChoice::pen;
        cursor = closing ? Cursors::penClose() : Cursors::pen();
    } else if (tool_ == Tool::rect || tool_ == Tool::ellipse || tool_ == Tool::line ||
               tool_ == Tool::board) {
        choice = CursorChoice::crosshair;
        cursor = QCursor(Qt::CrossCursor);
    } else if (tool_ == Tool::text) {
        choice = CursorChoice::iBeam;
        cursor = QCursor(Qt::IBeamCursor);
    } else if (tool_ == Tool::select && mode.isText() && p && d) {
        const std::optional<Item> item = d->drawing.find(mode.id);
        if (item && Geometry::shared().hit(*item, *p, 2 / zoom())) {
            choice = CursorChoice::iBeam;
            cursor = QCursor(Qt::IBeamCursor);
        }
    } else if (tool_ == Tool::select && mode.isNormal() && p && d) {
        if (const std::optional<HandleHit> hit = handleAt(toView(*p))) {
            if (hit->rotate) {
                choice = CursorChoice::rotate;
                cursor = Cursors::rotate();
            } else if (const std::optional<double> angle = handleAngle(hit->index)) {
                choice = CursorChoice::resize;
                cursor = Cursors::resize(*angle);
            }
        }
    }
    cursorChoice = choice;
    setCursor(cursor);
}

} // namespace kestrova
