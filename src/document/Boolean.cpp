// The boolean and flatten commands of Document.

#include "document/Document.h"
#include "document/ShapeItems.h"

#include "pathops/PathOps.h"
#include "pathops/RegionOps.h"
#include "platform/Feedback.h"

#include <vector>

namespace kestrova {

namespace {

QString booleanName(BoolOp op) {
    switch (op) {
    case BoolOp::union_:
        return QStringLiteral("Union");
    case BoolOp::subtract:
        return QStringLiteral("Subtract");
    case BoolOp::intersect:
        return QStringLiteral("Intersect");
    case BoolOp::exclude:
        return QStringLiteral("Exclude");
    }
    return QStringLiteral("Union");
}

// A white (every component above 0.98) filled shape without stroke: in a
// flatten it cuts away what lies below it instead of adding to it.
bool isKnockout(const Item& leaf) {
    if (!leaf.fill || leaf.stroke) return false;
    const RGBA& c = *leaf.fill;
    return c.r > 0.98 && c.g > 0.98 && c.b > 0.98 && c.a > 0.98;
}

QList<Item> leavesOf(const QList<Item>& items) {
    QList<Item> out;
    for (const Item& item : items)
        out.append(PathOps::leaves(item));
    return out;
}

// The silhouette of the leaves taken bottom to top: each leaf's area is
// added, or cut away for a knockout leaf. A run of leaves of one kind is
// applied at once (uniting before adding or cutting gives the same region
// as one leaf at a time), so a large selection costs few whole-region
// operations.
PolygonList silhouette(const QList<Item>& leaves) {
    PolygonList acc;
    qsizetype i = 0;
    while (i < leaves.size()) {
        const bool knockout = isKnockout(leaves[i]);
        std::vector<PolygonList> run;
        if (!knockout) run.push_back(std::move(acc));
        for (; i < leaves.size() && isKnockout(leaves[i]) == knockout; ++i)
            run.push_back(PathOps::area(leaves[i]));
        // Every region here comes from the polygon bridge, so normalised.
        const std::vector<char> normalised(run.size(), 1);
        PolygonList region = PathOps::uniteRegions(std::move(run), normalised);
        if (!knockout)
            acc = std::move(region);
        else if (!acc.empty() && !region.empty())
            acc = PathOps::boolean(BoolOp::subtract, PathOps::FillRule::nonZero, acc, region);
    }
    return acc;
}

} // namespace

void Document::boolean(BoolOp op) {
    const QList<Item> items = orderedSelection();
    if (items.isEmpty() || (op != BoolOp::union_ && items.size() < 2)) return;
    // Pictures have no shape to combine; a selection of nothing else is left
    // alone rather than deleted.
    if (leavesOf(items).isEmpty()) return;
    if (refuseStandInText(items, booleanName(op))) return;
    const QList<SubPath> paths = PathOps::combine(op, items);
    // Nothing to show for it (shapes apart, lines that are only stroke):
    // the selection stays rather than vanishing.
    if (paths.isEmpty()) {
        Feedback::shared().refuse(booleanName(op) + QStringLiteral(": the result would be empty."),
                                  this);
        return;
    }
    const QList<Item> bottomLeaves = PathOps::leaves(items.first());
    const Item& source = bottomLeaves.isEmpty() ? items.first() : bottomLeaves.first();
    const QString name = booleanName(op);
    Item result = ShapeItems::path(name, paths);
    result.fill = source.fill.value_or(RGBA{0.78, 0.78, 0.78, 1});
    result.stroke = source.stroke;
    result.strokeWidth = source.strokeWidth;
    replaceSelection({std::move(result)}, name);
}

void Document::flatten() {
    const QList<Item> items = orderedSelection();
    const QList<Item> leaves = leavesOf(items);
    if (leaves.isEmpty()) {
        Feedback::shared().refuse(QStringLiteral("Flatten: the selection holds no shapes."), this);
        return;
    }
    if (refuseStandInText(items, QStringLiteral("Flatten"))) return;
    const QList<SubPath> paths = PathOps::fit(silhouette(leaves));
    if (paths.isEmpty()) {
        Feedback::shared().refuse(
            QStringLiteral("Flatten: nothing is left once the white shapes cut away."), this);
        return;
    }
    const Item* source = &leaves.first();
    for (const Item& leaf : leaves)
        if (!isKnockout(leaf)) {
            source = &leaf;
            break;
        }
    Item result = ShapeItems::path(
        items.size() == 1 ? items.first().name : QStringLiteral("Flattened"), paths);
    result.fill = source->fill.value_or(RGBA{0, 0, 0, 1});
    result.stroke = source->stroke;
    result.strokeWidth = source->strokeWidth;
    result.opacity = source->opacity;
    replaceSelection({std::move(result)}, QStringLiteral("Flatten"));
}

} // namespace kestrova
