// Apply trace: the traced outlines of a picture become filled items above
// it, black shapes and white holes, and the picture is hidden.

#include "document/Document.h"
#include "document/ShapeItems.h"

#include "model/PathGeometry.h"
#include "pathops/PathOps.h"
#include "platform/Feedback.h"

namespace kestrova {

namespace {

// One traced outline, filled under the non-zero rule.
Item layer(const QString& name, SubPath sub, const RGBA& fill) {
    Item item = ShapeItems::path(name, {std::move(sub)});
    item.fill = fill;
    item.evenOdd = false;
    return item;
}

} // namespace

void Document::applyTrace(const Uuid& imageID, const QList<SubPath>& paths) {
    const std::optional<Item> picture = drawing.find(imageID);
    if (!picture) return;
    const std::optional<Drawing::Location> place = drawing.location(imageID);
    if (!place) return;
    // Holes after every outer shape, so that each lies above what holds it;
    // outlines too small to enclose anything are dropped on the way.
    const std::vector<PathOps::NestingEntry> nested =
        PathOps::nesting(applying(paths, picture->transform));
    if (nested.empty()) {
        Feedback::shared().refuse(QStringLiteral("Image Trace: the picture gave no shapes."), this);
        return;
    }
    QList<Item> layers;
    layers.reserve(qsizetype(nested.size()));
    int shapes = 0, holes = 0;
    for (const PathOps::NestingEntry& entry : nested) {
        if (entry.depth % 2 == 0)
            layers.append(
                layer(QStringLiteral("Shape %1").arg(++shapes), entry.path, {0, 0, 0, 1}));
        else
            layers.append(layer(QStringLiteral("Hole %1").arg(++holes), entry.path, {1, 1, 1, 1}));
    }
    Item trace;
    if (layers.size() == 1) {
        trace = std::move(layers.first());
    } else {
        trace.id = Uuid::create();
        trace.kind = Kind::group(std::move(layers));
        trace.transform = AffineTransform::identity();
        trace.strokeWidth = 1;
    }
    trace.name = picture->name == QStringLiteral("Image")
                     ? QStringLiteral("Trace")
                     : picture->name + QStringLiteral(" trace");
    const Uuid traceID = trace.id;
    change(QStringLiteral("Image Trace"), [&](Drawing& d) {
        d.update(imageID, [](Item& item) { item.hidden = true; });
        d.insert(trace, place->parent, place->index + 1);
    });
    setSelection({traceID});
}

} // namespace kestrova
