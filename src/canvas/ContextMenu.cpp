// The canvas's context menu: a right-click first leaves text and point
// editing, then makes the clicked item the selection (a selection that
// already holds it stays whole, so the commands apply to all of it) and
// shows the window's shared context menu.

#include "canvas/CanvasView.h"

#include "document/Document.h"

#include <QContextMenuEvent>
#include <QMenu>

namespace kestrova {

QMenu* CanvasView::contextMenuAt(Point view) {
    Document* d = doc();
    if (!d) return nullptr;
    // The menu takes the pointer: a drag running under it (the right button
    // pressed while the left is held) never sees its release, so it ends
    // now.
    endDrag();
    if (!mode.isNormal()) leaveModes();
    if (isVisible()) setFocus(Qt::MouseFocusReason);
    const std::optional<Uuid> hit = hitTest(toWorld(view), false);
    if (!hit)
        d->setSelection({});
    else if (!d->selection().contains(*hit))
        d->setSelection({*hit});
    return contextMenuProvider ? contextMenuProvider() : nullptr;
}

void CanvasView::contextMenuEvent(QContextMenuEvent* event) {
    QMenu* menu = contextMenuAt({double(event->pos().x()), double(event->pos().y())});
    if (!menu) return;
    menu->setAttribute(Qt::WA_DeleteOnClose);
    menu->popup(event->globalPos());
    event->accept();
}

} // namespace kestrova
