// Outline stroke, offset path and die line: new outlines derived from the
// selection.

#include "document/Document.h"
#include "document/ShapeItems.h"
#include "document/TreeWalk.h"

#include "pathops/DieLine.h"
#include "pathops/PathOps.h"
#include "platform/Feedback.h"

#include <QHash>

namespace kestrova {

void Document::outlineStroke() {
    if (refuseStandInText(orderedSelection(), QStringLiteral("Outline Stroke"), true)) return;
    QHash<Uuid, Item> outlinedLeaves;
    for (const Item& item : orderedSelection())
        for (const Item& leaf : PathOps::leaves(item)) {
            if (!leaf.stroke || outlinedLeaves.contains(leaf.id)) continue;
            // A stroke too thin to have an outline leaves its item alone
            // rather than emptying it.
            QList<SubPath> band = PathOps::outlineStroke(leaf);
            if (band.isEmpty()) continue;
            Item out = leaf;
            out.kind = Kind::path(std::move(band));
            out.transform = AffineTransform::identity();
            out.fill = leaf.stroke;
            out.stroke.reset();
            out.evenOdd = true;
            // The outline was made from the path with its corners rounded;
            // rounding it again would cover more than the stroke did and
            // round the butt ends of open paths.
            out.cornerRadius.reset();
            outlinedLeaves.insert(leaf.id, std::move(out));
        }
    if (outlinedLeaves.isEmpty()) {
        Feedback::shared().refuse(QStringLiteral("Outline Stroke: nothing selected has a stroke."),
                                  this);
        return;
    }
    change(QStringLiteral("Outline Stroke"),
           [&](Drawing& d) { TreeWalk::writeEach(d.items, outlinedLeaves); });
}

// Inserts the item directly below `below` (at its index, in its parent) and
// selects it. Returns false when `below` is not in the drawing.
bool Document::insertBelow(const Uuid& below, Item item, const QString& name) {
    const std::optional<Drawing::Location> place = drawing.location(below);
    if (!place) return false;
    const Uuid id = item.id;
    change(name, [&](Drawing& d) { d.insert(item, place->parent, place->index); });
    setSelection({id});
    return true;
}

void Document::offsetSelection(double distance, bool round) {
    const QList<Item> items = orderedSelection();
    if (items.isEmpty()) return;
    if (refuseStandInText(items, QStringLiteral("Offset Path"))) return;
    QList<SubPath> paths = PathOps::offsetArea(items, distance, round);
    if (paths.isEmpty()) return;
    Item offset = ShapeItems::path(QStringLiteral("Offset"), std::move(paths));
    offset.stroke = RGBA{0.05, 0.6, 1, 1};
    offset.strokeWidth = 1;
    insertBelow(items.first().id, std::move(offset), QStringLiteral("Offset Path"));
}

void Document::dieLineSelection(double distance, double smooth, bool keepHoles,
                                PathOps::DieLineCache* cache) {
    const QList<Item> items = orderedSelection();
    if (items.isEmpty()) {
        Feedback::shared().refuse(QStringLiteral("Die Line: nothing is selected."), this);
        return;
    }
    if (refuseStandInText(items, QStringLiteral("Die Line"))) return;
    QList<SubPath> paths = cache ? PathOps::dieLine(*cache, items, distance, smooth, keepHoles)
                                 : PathOps::dieLine(items, distance, smooth, keepHoles);
    if (paths.isEmpty()) {
        Feedback::shared().refuse(
            QStringLiteral("Die Line: the selection puts no ink on the page."), this);
        return;
    }
    Item line = ShapeItems::path(QStringLiteral("Die line"), std::move(paths));
    line.fill = RGBA{1, 1, 1, 1};
    line.stroke = RGBA{0.93, 0, 0.55, 1};
    line.strokeWidth = 0.5;
    if (!insertBelow(items.first().id, std::move(line), QStringLiteral("Die Line")))
        Feedback::shared().refuse(
            QStringLiteral("Die Line: the selected item is no longer in the drawing."), this);
}

} // namespace kestrova
