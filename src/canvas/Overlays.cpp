// What is drawn over the items, in view coordinates so that lines and
// handles keep their size at every zoom. The previews, hover, selection
// frame, marquee and guides join here, in that order, with the pointer
// tools that show them.

#include "canvas/CanvasView.h"

#include <QPainter>

namespace kestrova {

void CanvasView::drawOverlays(QPainter& painter) {
    if (const std::optional<Item> edited = editedItem()) drawTextEdit(painter, *edited);
}

} // namespace kestrova
