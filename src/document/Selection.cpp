// The selection queries of Document: the selected items in selection order
// and in document order, and the tidying of the stored selection.
//
// Each query walks the tree once for all selected ids (instead of one search
// per id), taking for each id its first occurrence in walk order, as a
// search by id would.

#include "document/Document.h"
#include "document/TreeEdits.h"

#include <algorithm>

namespace kestrova {

namespace {

// An item of the drawing searched, not a copy: a Select All of thousands
// copies each item once, into the answer.
struct Found {
    const Item* item = nullptr;
    qsizetype order = 0; // position in walk order
};

void findAll(const QList<Item>& items, const QSet<Uuid>& wanted, qsizetype& position,
             QHash<Uuid, Found>& found) {
    for (const Item& item : items) {
        if (found.size() == wanted.size()) return;
        if (wanted.contains(item.id) && !found.contains(item.id))
            found.insert(item.id, Found{&item, position});
        ++position;
        if (const QList<Item>* kids = item.kind.asGroup()) findAll(*kids, wanted, position, found);
    }
}

// The selected items with their document order, in selection order, once
// each.
QList<Found> selectedWithOrder(const Drawing& drawing, const QList<Uuid>& selection) {
    if (selection.isEmpty()) return {};
    const QSet<Uuid> wanted(selection.begin(), selection.end());
    QHash<Uuid, Found> found;
    found.reserve(wanted.size());
    qsizetype position = 0;
    findAll(drawing.items, wanted, position, found);
    QList<Found> result;
    result.reserve(found.size());
    for (const Uuid& id : selection) {
        auto it = found.find(id);
        if (it == found.end()) continue;
        result.append(it.value());
        found.erase(it); // a repeated id is taken once
    }
    return result;
}

} // namespace

QList<Item> Document::selectedItems() const {
    const auto same = [](const auto& held, const auto& now) {
        return held.constData() == now.constData() && held.size() == now.size();
    };
    if (selectedItems_ && same(selectedItems_->items, drawing.items) &&
        same(selectedItems_->selection, selection_))
        return selectedItems_->found;
    // Every top-level item in document order (a Select All): the answer is
    // the drawing's own list, shared instead of copied item by item, and
    // found without searching the tree.
    if (!selection_.isEmpty() && selection_.size() == drawing.items.size() &&
        std::equal(selection_.begin(), selection_.end(), drawing.items.begin(),
                   [](const Uuid& id, const Item& item) { return id == item.id; })) {
        selectedItems_ = SelectedItems{drawing.items, selection_, drawing.items};
        return drawing.items;
    }
    QList<Found> found = selectedWithOrder(drawing, selection_);
    QList<Item> items;
    items.reserve(found.size());
    for (const Found& f : found)
        items.append(*f.item);
    selectedItems_ = SelectedItems{drawing.items, selection_, items};
    return items;
}

QList<Item> Document::orderedSelection() const {
    QList<Found> found = selectedWithOrder(drawing, selection_);
    std::stable_sort(found.begin(), found.end(),
                     [](const Found& l, const Found& r) { return l.order < r.order; });
    QList<Item> items;
    items.reserve(found.size());
    for (const Found& f : found)
        items.append(*f.item);
    return items;
}

void Document::cleanSelection() {
    const QSet<Uuid> wanted(selection_.begin(), selection_.end());
    QSet<Uuid> existing;
    if (!wanted.isEmpty()) TreeEdits::collectIds(drawing.items, existing);
    const QSet<Uuid> inside = TreeEdits::insideWanted(drawing.items, wanted);
    QList<Uuid> kept;
    QSet<Uuid> taken;
    for (const Uuid& id : selection_)
        if (existing.contains(id) && !inside.contains(id) && !taken.contains(id)) {
            taken.insert(id);
            kept.append(id);
        }
    setSelection(std::move(kept));
}

} // namespace kestrova
