#pragma once
// Whole-tree edits behind the structural commands of Document. Each walks
// the tree once, in the walk order of the item tree operations (an item,
// then its children, then its next sibling), and rebuilds only the lists
// it changes, so that unchanged lists keep sharing storage with the undo
// history.

#include "model/Drawing.h"

#include <QSet>

namespace kestrova::TreeEdits {

// Adds the id of every item of the lists, at any depth.
void collectIds(const QList<Item>& items, QSet<Uuid>& ids);

// The ids of `wanted` whose first occurrence lies inside (at any depth) an
// item whose id is also in `wanted`.
QSet<Uuid> insideWanted(const QList<Item>& items, const QSet<Uuid>& wanted);

// Removes the first occurrence of every id of `pending`, with its subtree,
// and takes from `pending` the ids it removed, including those removed
// inside a removed group. Returns whether anything went.
bool removeItems(QList<Item>& items, QSet<Uuid>& pending);

// Gives a fresh id to the item and to each of its descendants whose id is
// in `taken`, and adds every id the item ends up holding to `taken`.
// Returns whether any id changed.
bool renewTakenIDs(Item& item, QSet<Uuid>& taken);

// Inserts into the parent's list at the clamped index; when the parent is
// no group (or gone), appends at the top level instead so that the item is
// never lost.
void insertKeeping(Drawing& drawing, Item item, const std::optional<Uuid>& parent, qsizetype index);

} // namespace kestrova::TreeEdits
