// The text commands of Document: the texts the selection stands for, and
// one edit of their settings with the text defaults following the first.
//
// Text geometry is not stored: the geometry cache lays a text out again
// from its new settings when asked. A text whose font has not arrived keeps
// its new settings and is laid out with the fallback metrics until the font
// store posts fontsChanged, which empties the cache.

#include "document/Document.h"
#include "document/EditChecks.h"
#include "document/TreeWalk.h"

#include "pathops/PathOps.h"

namespace kestrova {

QList<Item> Document::textItemsInSelection() const {
    QList<Item> texts;
    // A shape or picture is passed over without being copied: a Select All
    // of thousands of shapes asks too. The answer is read through a const
    // list: iterating the shared answer directly would copy every item.
    const QList<Item> selected = selectedItems();
    for (const Item& item : selected) {
        if (!item.kind.isGroup()) {
            if (item.kind.isText()) texts.append(item);
            continue;
        }
        for (Item& leaf : PathOps::leaves(item))
            if (leaf.kind.isText()) texts.append(std::move(leaf));
    }
    return texts;
}

void Document::updateText(const QString& name, const std::function<void(TextSpec&)>& edit) {
    QList<Uuid> ids;
    for (const Item& text : textItemsInSelection())
        ids.append(text.id);
    if (ids.isEmpty()) return;
    change(name, [&](Drawing& d) {
        // A text reached twice (directly and through its group) is edited
        // twice.
        QHash<Uuid, int> pending = TreeWalk::counted(ids);
        TreeWalk::editEach(d.items, pending, [&](Item& item) {
            const TextSpec* own = item.kind.asText();
            if (!own) return;
            TextSpec edited = *own;
            edit(edited);
            if (edited == *own || !EditChecks::isAcceptable(*own, edited)) return;
            item.kind = Kind::text(std::move(edited));
        });
    });
    // The next new text looks like the first one edited.
    const std::optional<Item> first = drawing.find(ids.first());
    if (const TextSpec* text = first ? first->kind.asText() : nullptr) {
        textDefaults.family = text->family;
        textDefaults.variant = text->variant;
        textDefaults.size = text->size;
        textDefaults.tracking = text->tracking;
        textDefaults.lineHeight = text->lineHeight;
    }
}

} // namespace kestrova
