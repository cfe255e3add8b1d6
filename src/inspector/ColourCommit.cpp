// Live edits of document-level colours (canvas and artboard): the picker
// reports many colours while the user drags, and all of them become one undo
// step, registered 0.6 s after the last. The pending end is the panel's
// shared colour timer, so a second live edit within the pause replaces it
// and the whole gesture ends under the later edit's name.
#include "inspector/Inspector.h"

#include "document/Document.h"
#include "platform/NotificationCenter.h"

#include <QTimer>
#include <QVariant>

namespace kestrova {

namespace {

const char* const pendingName = "kestrovaColourGesture";
const char* const wired = "kestrovaColourGestureWired";

} // namespace

void Inspector::liveDoc(const QString& name, const std::function<void(Drawing&)>& edit) {
    Document* d = doc();
    if (!d) return;
    d->beginGesture();
    // Inside an open gesture change() edits in place, without undo, and
    // posts the change so the canvas redraws.
    d->change(name, edit);

    colorTimer->stop();
    colorTimer->setProperty(pendingName, name);
    if (!colorTimer->property(wired).toBool()) {
        colorTimer->setProperty(wired, true);
        QPointer<Inspector> self(this);
        connect(colorTimer, &QTimer::timeout, this, [self] {
            if (!self) return;
            const QString gesture = self->colorTimer->property(pendingName).toString();
            if (gesture.isEmpty()) return;
            self->colorTimer->setProperty(pendingName, QString());
            if (Document* doc = self->doc()) doc->endGesture(gesture);
        });
    }
    colorTimer->start();
}

} // namespace kestrova
