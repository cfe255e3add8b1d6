// The style commands of Document: restyling every leaf of the selection,
// and copying and pasting a style through the process-wide copied style.

#include "document/Document.h"
#include "document/EditChecks.h"
#include "document/TreeWalk.h"

#include "pathops/PathOps.h"
#include "platform/Feedback.h"

namespace kestrova {

namespace {

// Runs the edit on the item when it is a leaf, or on every leaf inside it
// (hidden and locked ones included). A leaf whose edit leaves numbers it may
// not store keeps what it had. Returns whether the item changed.
bool styleLeaves(Item& item, const std::function<void(Item&)>& edit) {
    if (const QList<Item>* kids = item.kind.asGroup()) {
        QList<Item> children = *kids;
        bool changed = false;
        for (Item& child : children)
            changed = styleLeaves(child, edit) || changed;
        if (changed) item.kind = Kind::group(std::move(children));
        return changed;
    }
    Item edited = item;
    edit(edited);
    // The edit restyles; the leaf stays the same leaf in the same place.
    edited.id = item.id;
    if (edited.kind.isGroup() || !EditChecks::isAcceptable(item, edited) || edited == item)
        return false;
    item = std::move(edited);
    return true;
}

Document::Style styleOf(const Item& source) {
    Document::Style style;
    style.fill = source.fill;
    style.stroke = source.stroke;
    style.strokeWidth = source.strokeWidth;
    style.opacity = source.opacity;
    if (const TextSpec* text = source.kind.asText()) style.text = *text;
    return style;
}

void pasteOnto(Item& leaf, const Document::Style& style) {
    leaf.opacity = style.opacity;
    if (leaf.kind.isImage()) return;
    leaf.fill = style.fill;
    leaf.stroke = style.stroke;
    leaf.strokeWidth = style.strokeWidth;
    const TextSpec* own = leaf.kind.asText();
    if (!style.text || !own) return;
    TextSpec text = *own; // keeps its string and kerning
    text.family = style.text->family;
    text.variant = style.text->variant;
    text.size = style.text->size;
    text.tracking = style.text->tracking;
    text.lineHeight = style.text->lineHeight;
    text.align = style.text->align;
    leaf.kind = Kind::text(std::move(text));
}

} // namespace

void Document::styleSelection(const QString& name, const std::function<void(Item&)>& edit) {
    if (selection_.isEmpty()) return;
    // A repeated id counts once, as in every command; a leaf reached both
    // directly and through its selected group is edited twice.
    const QList<Uuid> ids = selection_;
    change(name, [&](Drawing& d) {
        QHash<Uuid, int> pending;
        pending.reserve(ids.size());
        for (const Uuid& id : ids)
            pending.insert(id, 1);
        TreeWalk::editEach(d.items, pending, [&](Item& item) { styleLeaves(item, edit); });
    });
}

void Document::copyStyle() {
    const QList<Item> items = selectedItems();
    if (items.isEmpty()) {
        Feedback::shared().refuse(QStringLiteral("Copy Style: nothing is selected."), this);
        return;
    }
    const Item& first = items.first();
    const QList<Item> leaves = PathOps::leaves(first);
    if (leaves.isEmpty() && first.kind.isGroup()) {
        Feedback::shared().refuse(QStringLiteral("Copy Style: the group shows no item."), this);
        return;
    }
    copiedStyle() = styleOf(leaves.isEmpty() ? first : leaves.first());
}

void Document::pasteStyle() {
    const std::optional<Style> style = copiedStyle();
    if (!style || selection_.isEmpty()) {
        Feedback::shared().refuse(!style ? QStringLiteral("Paste Style: no style has been copied.")
                                         : QStringLiteral("Paste Style: nothing is selected."),
                                  this);
        return;
    }
    styleSelection(QStringLiteral("Paste Style"), [&](Item& leaf) { pasteOnto(leaf, *style); });
}

} // namespace kestrova
