/*
 * Turns a drawing's nested items into a one-column tree that Qt views can show, and hands renames
 * and drops back out through callbacks. rebuild walks the items and fills nodes_, which owns one
 * node per id, and roots_, which lists the top level; index, parent, rowCount and data then answer
 * from those nodes alone. Model indexes carry a raw LayerNode pointer, which stays good because
 * nodes_ never drops an entry. setData and dropMimeData change nothing in the tree themselves: it
 * changes through rebuild or updateName.
 */
#include "ui/LayersPanelModel.h"

#include <QMimeData>

#include <algorithm>

namespace kestrova {

namespace {

QLatin1StringView kindWord(Kind::Case c) {
    switch (c) {
    case Kind::Case::rect:
        return QLatin1StringView("Rectangle");
    case Kind::Case::ellipse:
        return QLatin1StringView("Ellipse");
    case Kind::Case::path:
        return QLatin1StringView("Path");
    case Kind::Case::text:
        return QLatin1StringView("Text");
    case Kind::Case::image:
        return QLatin1StringView("Image");
    case Kind::Case::group:
        return QLatin1StringView("Group");
    }
    // Reached only by a value outside the listed cases, which would otherwise run off the end of
    // the function.
    return QLatin1StringView("Rectangle");
}

// The first 8 characters of the id's text form: its first four bytes in
// upper-case hexadecimal (without building the whole text).
void appendIdPrefix(const Uuid& id, QString& out) {
    static constexpr char16_t digits[] = u"0123456789ABCDEF";
    for (int i = 0; i < 4; ++i) {
        const std::uint8_t b = id.bytes()[i];
        // High half of the byte first: 0xA7 gives digits[10] and digits[7], so "A7".
        out += QChar(digits[b >> 4]);
        out += QChar(digits[b & 15]);
    }
}

// A visible, unlocked rectangle named Box at the top level adds its id prefix and then
// "Box00Rectangle0;". A group writes its own entry before its children's, and the depth makes the
// text differ when an item moves into a group without changing its place in the order.
void appendSignature(const QList<Item>& items, int depth, QString& out) {
    for (const Item& item : items) {
        appendIdPrefix(item.id, out);
        out += item.name;
        out += item.hidden ? u'1' : u'0';
        out += item.locked ? u'1' : u'0';
        out += kindWord(item.kind.kindCase());
        out += QString::number(depth);
        out += u';';
        if (const QList<Item>* children = item.kind.asGroup())
            appendSignature(*children, depth + 1, out);
    }
}

} // namespace

QString layersSignature(const Drawing& drawing) {
    QString out;
    appendSignature(drawing.items, 0, out);
    return out;
}

LayersPanelModel::LayersPanelModel(QObject* parent) : QAbstractItemModel(parent) {}

LayersPanelModel::~LayersPanelModel() = default;

// An unknown id gets its node at once, so no empty pointer stays in the map for the loops over
// nodes_. A node made outside add has present false until a rebuild lists it, and indexOf gives no
// index for it.
LayerNode* LayersPanelModel::node(const Uuid& id) {
    auto& slot = nodes_[id];
    if (!slot) {
        slot = std::make_unique<LayerNode>();
        slot->id = id;
    }
    return slot.get();
}

// Fills `into`, which is the parent's child list, or roots_ when parent is null. Items stored as
// A, B, C come out as C, B, A in rows 0, 1, 2. The present flags must all have been cleared
// beforehand, as rebuild does.
void LayersPanelModel::add(const QList<Item>& items, LayerNode* parent, QList<LayerNode*>& into) {
    into.reserve(items.size());
    // Stored back to front; listed front-most first.
    for (qsizetype i = items.size() - 1; i >= 0; --i) {
        const Item& item = items[i];
        LayerNode* n = node(item.id);
        // An id repeated in a broken drawing is listed once, where it first
        // comes in the list.
        if (n->present) continue;
        // Set before the children are walked, so a group found again somewhere beneath itself is
        // skipped too.
        n->present = true;
        n->parent = parent;
        // Taken from the list's length and not from i, so a skipped duplicate leaves no gap and
        // row stays the node's position in `into`.
        n->row = int(into.size());
        n->name = item.name;
        n->kind = item.kind.kindCase();
        n->hidden = item.hidden;
        n->locked = item.locked;
        n->children.clear();
        into.append(n);
        // The recursion may grow the map, but each node sits behind its own unique_ptr and does
        // not move, so n and the reference to its children stay valid.
        if (const QList<Item>* children = item.kind.asGroup()) add(*children, n, n->children);
    }
}

void LayersPanelModel::rebuild(const Drawing& drawing) {
    beginResetModel();
    // Every known node is unlisted first, and add marks those it meets again. Without this, add
    // would take the nodes of the last rebuild for duplicates and skip them.
    for (auto& [id, n] : nodes_) {
        n->present = false;
        n->parent = nullptr;
        n->children.clear();
    }
    roots_.clear();
    add(drawing.items, nullptr, roots_);
    endResetModel();
}

// An unknown or unlisted id gives an invalid index, which nodeAt turns into null, so one test
// covers both.
void LayersPanelModel::updateName(const Uuid& id, const QString& name) {
    const QModelIndex index = indexOf(id);
    LayerNode* n = nodeAt(index);
    if (!n || n->name == name) return;
    n->name = name;
    emit dataChanged(index, index, {Qt::DisplayRole});
}

// The model check keeps a pointer stored by another model from being read as a LayerNode.
LayerNode* LayersPanelModel::nodeAt(const QModelIndex& index) const {
    if (!index.isValid() || index.model() != this) return nullptr;
    return static_cast<LayerNode*>(index.internalPointer());
}

QModelIndex LayersPanelModel::indexOf(const LayerNode* n) const {
    if (!n || !n->present) return {};
    return createIndex(n->row, 0, const_cast<LayerNode*>(n));
}

// Looks up with find and not with node(), so asking about an unknown id adds nothing to the map.
QModelIndex LayersPanelModel::indexOf(const Uuid& id) const {
    auto it = nodes_.find(id);
    return it == nodes_.end() ? QModelIndex() : indexOf(it->second.get());
}

QList<LayerNode*> LayersPanelModel::presentNodes() const {
    QList<LayerNode*> out;
    // An upper bound, since nodes_ also holds items that are no longer listed.
    out.reserve(qsizetype(nodes_.size()));
    // A std::function, because the lambda calls itself by name, which it could not do through an
    // auto variable.
    std::function<void(const QList<LayerNode*>&)> walk = [&](const QList<LayerNode*>& list) {
        for (LayerNode* n : list) {
            out.append(n);
            walk(n->children);
        }
    };
    walk(roots_);
    return out;
}

// Climbs with parent() and prepends, so the second child of the fourth root gives {3, 1}. Compared
// as lists, {3} comes before {3, 1}, which puts a group ahead of its children.
QList<int> LayersPanelModel::rowPath(const QModelIndex& index) {
    QList<int> path;
    for (QModelIndex i = index; i.isValid(); i = i.parent())
        path.prepend(i.row());
    return path;
}

QModelIndex LayersPanelModel::index(int row, int column, const QModelIndex& parent) const {
    if (column != 0 || row < 0) return {};
    const QList<LayerNode*>* list = &roots_;
    if (parent.isValid()) {
        LayerNode* p = nodeAt(parent);
        if (!p) return {};
        list = &p->children;
    }
    if (row >= list->size()) return {};
    // The node pointer travels inside the index, and nodeAt reads it back.
    return createIndex(row, 0, (*list)[row]);
}

QModelIndex LayersPanelModel::parent(const QModelIndex& child) const {
    LayerNode* n = nodeAt(child);
    return n && n->parent ? indexOf(n->parent) : QModelIndex();
}

int LayersPanelModel::rowCount(const QModelIndex& parent) const {
    if (!parent.isValid()) return int(roots_.size());
    if (parent.column() != 0) return 0;
    LayerNode* n = nodeAt(parent);
    return n ? int(n->children.size()) : 0;
}

int LayersPanelModel::columnCount(const QModelIndex&) const {
    return 1;
}

bool LayersPanelModel::hasChildren(const QModelIndex& parent) const {
    if (!parent.isValid()) return !roots_.isEmpty();
    // A group shows its disclosure triangle even when it is empty.
    LayerNode* n = nodeAt(parent);
    return n && n->isGroup();
}

QVariant LayersPanelModel::data(const QModelIndex& index, int role) const {
    LayerNode* n = nodeAt(index);
    if (!n) return {};
    // Only the name goes through roles; LayerRowDelegate reads kind, hidden and locked from the
    // node itself.
    if (role == Qt::DisplayRole || role == Qt::EditRole) return n->name;
    return {};
}

bool LayersPanelModel::setData(const QModelIndex& index, const QVariant& value, int role) {
    LayerNode* n = nodeAt(index);
    if (!n || role != Qt::EditRole || !rename) return false;
    // The name is passed on without being stored or signalled here; the row shows the new one
    // after updateName or a rebuild. The returned true means only that the callback was called.
    rename(n->id, value.toString());
    return true;
}

Qt::ItemFlags LayersPanelModel::flags(const QModelIndex& index) const {
    LayerNode* n = nodeAt(index);
    if (!n) return Qt::ItemIsDropEnabled; // the root takes drops
    Qt::ItemFlags f =
        Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemIsEditable | Qt::ItemIsDragEnabled;
    // Other rows take no drop onto themselves; a drop between rows depends on the flags of their
    // parent.
    if (n->isGroup()) f |= Qt::ItemIsDropEnabled;
    return f;
}

QStringList LayersPanelModel::mimeTypes() const {
    return {dragType};
}

QMimeData* LayersPanelModel::mimeData(const QModelIndexList& indexes) const {
    // Views may pass indexes in any order, so rows are gathered without repeats first and sorted
    // afterwards.
    QList<QModelIndex> rows;
    for (const QModelIndex& i : indexes)
        if (nodeAt(i) && i.column() == 0 && !rows.contains(i)) rows.append(i);
    // The drag lists its rows from the top of the list down.
    std::sort(rows.begin(), rows.end(),
              [](const QModelIndex& a, const QModelIndex& b) { return rowPath(a) < rowPath(b); });
    QStringList lines;
    for (const QModelIndex& i : rows)
        lines.append(nodeAt(i)->id.toString());
    auto* data = new QMimeData;
    data->setData(dragType, lines.join(u'\n').toUtf8());
    return data;
}

QList<Uuid> LayersPanelModel::draggedIDs(const QMimeData* data) {
    QList<Uuid> ids;
    if (!data || !data->hasFormat(dragType)) return ids;
    // Kept in a variable because the split pieces are views into it and need it alive through the
    // loop.
    const QString text = QString::fromUtf8(data->data(dragType));
    for (QStringView line : QStringView(text).split(u'\n'))
        if (auto id = Uuid::fromString(line.trimmed())) ids.append(*id);
    return ids;
}

// nullopt stands for the top level. Both drop methods first refuse a valid parent that nodeAt does
// not know, which would otherwise pass for the top level here.
std::optional<Uuid> LayersPanelModel::targetOf(const QModelIndex& parent) const {
    LayerNode* n = nodeAt(parent);
    if (!n) return std::nullopt;
    return n->id;
}

// Qt gives row -1 for a drop onto something instead of between rows. With five top-level rows, a
// drop on the empty area becomes 5, while a drop onto a group keeps -1 for the callback to
// interpret.
int LayersPanelModel::dropRow(int row, const QModelIndex& parent) const {
    // The top level has no row of its own to drop onto: a drop there is one
    // on the empty area below the last row, so it lands at the bottom.
    return !parent.isValid() && row < 0 ? rowCount() : row;
}

// Makes the same tests and passes the same target and row as dropMimeData, so both callbacks see a
// drop in the same terms. The row counts in displayed order, which runs opposite to the drawing's
// stored order. Judging the data's format is left to the callback.
bool LayersPanelModel::canDropMimeData(const QMimeData* data, Qt::DropAction action, int row, int,
                                       const QModelIndex& parent) const {
    if (action != Qt::MoveAction || !canDrop) return false;
    if (parent.isValid() && !nodeAt(parent)) return false;
    return canDrop(data, targetOf(parent), dropRow(row, parent));
}

bool LayersPanelModel::dropMimeData(const QMimeData* data, Qt::DropAction action, int row, int,
                                    const QModelIndex& parent) {
    if (action != Qt::MoveAction || !drop) return false;
    if (parent.isValid() && !nodeAt(parent)) return false;
    return drop(data, targetOf(parent), dropRow(row, parent));
}

} // namespace kestrova
