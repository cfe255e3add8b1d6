#pragma once
// One walk over the item tree that edits many items by id, for the commands
// that restyle or move the whole selection: looking each id up on its own
// would walk (and rebuild) the top-level list once per selected item.

#include "model/Drawing.h"

#include <QHash>

#include <functional>

namespace kestrova::TreeWalk {

// Walks the tree in pre-order. At the first occurrence of each id of
// `pending`, runs `body` on that item as many times as the id's count and
// takes the id out of `pending`; then goes on into the children the body
// left, so that a selected item inside a selected group is reached after
// its group's edit. Only the lists holding an edited item are rebuilt.
// Gives the same result as one Drawing::update() per id and per count
// whenever the edits of different items do not depend on their order.
void editEach(QList<Item>& items, QHash<Uuid, int>& pending,
              const std::function<void(Item&)>& body);

// Writes each replacement over the first occurrence of its id, in one walk
// that goes on into the children of what it wrote. The same as writing
// them one by one with Drawing::update() in drawing order, for the
// commands that replace many items at once.
void writeEach(QList<Item>& items, const QHash<Uuid, Item>& replacements);

// Sets each item of `starts` (at the first occurrence of its id) back to
// its state there and lets `edit` change that, in one walk that goes on
// into the children of what it wrote: every step of a drag redoes its edit
// from the items as they were at the press. The same as one
// Drawing::update() per id in drawing order.
void editFrom(QList<Item>& items, const QHash<Uuid, Item>& starts,
              const std::function<void(Item&)>& edit);

// The counts of the ids: how often each one is listed.
QHash<Uuid, int> counted(const QList<Uuid>& ids);

} // namespace kestrova::TreeWalk
