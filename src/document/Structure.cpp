// The structural commands of Document: insert, delete, replace, duplicate,
// group and ungroup.

#include "document/Document.h"
#include "document/ShapeItems.h"
#include "document/TreeEdits.h"

#include <algorithm>

namespace kestrova {

namespace {

QSet<Uuid> idsOf(const QList<Item>& items) {
    QSet<Uuid> ids;
    ids.reserve(items.size());
    for (const Item& item : items)
        ids.insert(item.id);
    return ids;
}

// Puts after each source item of the list (the first occurrence of each id
// of `pending`) a copy with fresh ids moved by `t`. A source group is copied
// as it stood before any of its own selected descendants were copied, so its
// copy holds one copy of each. Returns whether the list changed.
bool duplicateIn(QList<Item>& list, QSet<Uuid>& pending, const AffineTransform& t,
                 QList<Uuid>& copies) {
    if (pending.isEmpty()) return false;
    bool changed = false;
    QList<Item> out;
    for (qsizetype i = 0; i < list.size(); ++i) {
        const Item& item = std::as_const(list)[i];
        std::optional<Item> copy;
        if (pending.remove(item.id)) {
            copy = item;
            copy->renewIDs();
            copy->apply(t);
            copies.append(copy->id);
        }
        Item source = item;
        bool sourceChanged = false;
        if (const QList<Item>* kids = item.kind.asGroup()) {
            QList<Item> children = *kids;
            if (duplicateIn(children, pending, t, copies)) {
                source.kind = Kind::group(std::move(children));
                sourceChanged = true;
            }
        }
        if ((copy || sourceChanged) && !changed) {
            out.reserve(list.size() + pending.size() + 1);
            out.append(list.first(i));
            changed = true;
        }
        if (!changed) continue;
        out.append(std::move(source));
        if (copy) out.append(std::move(*copy));
    }
    if (changed) list = std::move(out);
    return changed;
}

} // namespace

void Document::insert(QList<Item> items, const QString& name, bool select) {
    QList<Uuid> ids;
    change(name, [&](Drawing& d) {
        ids.clear();
        QSet<Uuid> taken;
        TreeEdits::collectIds(d.items, taken);
        for (Item& item : items) {
            TreeEdits::renewTakenIDs(item, taken);
            ids.append(item.id);
            d.items.append(item);
        }
    });
    if (select) setSelection(std::move(ids));
}

void Document::deleteSelection() {
    if (selection_.isEmpty()) return;
    const QSet<Uuid> ids(selection_.begin(), selection_.end());
    change(QStringLiteral("Delete"), [&](Drawing& d) {
        QSet<Uuid> pending = ids;
        TreeEdits::removeItems(d.items, pending);
        d.pruneEmptyGroups();
    });
    setSelection({});
}

void Document::replaceSelection(QList<Item> items, const QString& name) {
    replaceItems(orderedSelection(), std::move(items), name);
}

// `ordered`: the items to take out, in document order.
void Document::replaceItems(const QList<Item>& ordered, QList<Item> items, const QString& name) {
    if (ordered.isEmpty()) return;
    const Uuid topmost = ordered.last().id;
    const QSet<Uuid> selected = idsOf(ordered);
    QList<Uuid> ids;
    change(name, [&](Drawing& d) {
        ids.clear();
        const std::optional<Drawing::Location> at = d.location(topmost);
        if (!at) return;
        // Selected siblings below the topmost item leave its list too.
        const QList<Item> siblings = d.children(at->parent);
        qsizetype below = 0;
        for (qsizetype i = 0; i < at->index; ++i)
            if (selected.contains(siblings[i].id)) ++below;

        QSet<Uuid> pending = selected;
        TreeEdits::removeItems(d.items, pending);

        std::optional<Uuid> parent = at->parent;
        qsizetype index = at->index - below;
        if (parent && !d.find(*parent)) {
            // The topmost item's group went with the selection: to the front.
            parent.reset();
            index = d.items.size();
        }
        QSet<Uuid> taken;
        TreeEdits::collectIds(d.items, taken);
        for (Item item : items) {
            TreeEdits::renewTakenIDs(item, taken);
            ids.append(item.id);
            TreeEdits::insertKeeping(d, std::move(item), parent, index++);
        }
        d.pruneEmptyGroups();
    });
    setSelection(std::move(ids));
}

void Document::duplicateSelection(Point offset) {
    const QList<Item> ordered = orderedSelection();
    if (ordered.isEmpty()) return;
    const QSet<Uuid> sources = idsOf(ordered);
    const AffineTransform t = AffineTransform::translation(offset.x, offset.y);
    QList<Uuid> copies;
    change(QStringLiteral("Duplicate"), [&](Drawing& d) {
        copies.clear();
        QSet<Uuid> pending = sources;
        duplicateIn(d.items, pending, t, copies);
    });
    setSelection(std::move(copies));
}

void Document::groupSelection() {
    const QList<Item> ordered = orderedSelection();
    if (ordered.isEmpty()) return;
    // An item inside another selected item already travels with it; taking
    // it again would put its id in the tree twice.
    const QSet<Uuid> inside = TreeEdits::insideWanted(drawing.items, idsOf(ordered));
    QList<Item> outer;
    for (const Item& item : ordered)
        if (!inside.contains(item.id)) outer.append(item);
    replaceItems(outer, {ShapeItems::group(outer)}, QStringLiteral("Group"));
}

void Document::ungroupSelection() {
    QList<Uuid> released;
    for (const Item& item : orderedSelection())
        if (item.kind.isGroup()) released.append(item.id);
    if (released.isEmpty()) return;
    const QSet<Uuid> releasedIds(released.begin(), released.end());

    QList<Uuid> newSelection;
    change(QStringLiteral("Ungroup"), [&](Drawing& d) {
        newSelection.clear();
        QSet<Uuid> listed;
        for (const Uuid& id : selection_)
            if (!releasedIds.contains(id) && !listed.contains(id)) {
                listed.insert(id);
                newSelection.append(id);
            }
        // Back to front, so that a released group inside another released
        // group is looked up where its parent's release put it.
        for (const Uuid& id : released) {
            const std::optional<Drawing::Location> at = d.location(id);
            if (!at) continue;
            const std::optional<Item> group = d.remove(id);
            const QList<Item> children =
                group && group->kind.asGroup() ? *group->kind.asGroup() : QList<Item>();
            // The children in a row at the group's place (child k at the
            // group's index + k); the parent held the group, so it is a group
            // or the top level.
            const QList<Item> siblings = d.children(at->parent);
            const qsizetype index = std::clamp<qsizetype>(at->index, 0, siblings.size());
            QList<Item> list;
            list.reserve(siblings.size() + children.size());
            list.append(siblings.first(index));
            list.append(children);
            list.append(siblings.sliced(index));
            d.setChildren(at->parent, std::move(list));
            for (const Item& child : children)
                if (!releasedIds.contains(child.id) && !listed.contains(child.id)) {
                    listed.insert(child.id);
                    newSelection.append(child.id);
                }
            // An empty group vanishes; so do the groups it leaves empty.
            std::optional<Uuid> up = children.isEmpty() ? at->parent : std::nullopt;
            while (up && d.children(up).isEmpty()) {
                const std::optional<Uuid> next = d.parent(*up);
                d.remove(*up);
                up = next;
            }
        }
    });
    setSelection(std::move(newSelection));
}

} // namespace kestrova
