// Live edits of document-level colours (canvas and artboard): the picker
// reports many colours while the user drags, and all of them become one undo
// step, registered 0.6 s after the last. They share the fill and stroke
// swatches' pending step, so overlapping live edits end as one step under
// the later edit's name.
#include "inspector/Inspector.h"

#include "document/Document.h"

namespace kestrova {

void Inspector::liveDoc(const QString& name, const std::function<void(Drawing&)>& edit) {
    Document* d = doc();
    if (!d) return;
    openColourEdit(name);
    // Inside an open gesture change() edits in place, without undo, and
    // posts the change so the canvas redraws.
    d->change(name, edit);
}

} // namespace kestrova
