#pragma once
// What an export writes: the visible items, which of them are die lines (the
// cut outlines a cutting machine follows, recognised by their name), the art
// around them, the drawable leaves of items and their bounds. Shared by the
// SVG writer, the print PNG renderer and the DXF writer; nothing here keeps
// state.
//
// Main thread only: bounds and outlines come from Geometry::shared().

#include "model/Item.h"
#include "platform/Rect.h"

#include <QList>
#include <QSet>
#include <QString>

namespace kestrova::Export {

// "die", "die line", "dieline", "die-line", "cut line", "cutline",
// "cut-line".
const QSet<QString>& dieNames();

// Whether the item is a die line: its name without blanks at either end
// (spaces, tabs and other horizontal spaces, not line breaks), lower-cased,
// is one of dieNames(). A group can be a die as a whole.
bool isDie(const Item& item);

// The items whose hidden flag is false, in order.
QList<Item> visibleItems(const QList<Item>& items);

// Appends the dies in the item's tree, depth first, children back to front:
// hidden items are skipped with their subtree, a die is taken whole (its
// children are not searched), other groups are searched.
void findDies(const Item& item, QList<Item>& dies);

// Appends the art in the item's tree: every visible item that is neither a
// group nor a die nor inside a die (pictures included).
void findArt(const Item& item, QList<Item>& art);

// The drawable leaves of each item in order: a group gives the leaves of its
// visible children, a picture nothing, anything else itself. The hidden flag
// of the given items is not looked at.
QList<Item> leaves(const QList<Item>& items);

// The world bounds of what the item draws: those of a group's visible
// children, and of a path without its sub-paths that draw nothing (a
// lone node shows nothing, yet would stretch the page to wherever it
// lies); null when nothing is left.
Rect drawnBounds(const Item& item);

// The union of the items' drawn bounds; null for an empty list. Items whose
// bounds are not finite take no part.
Rect bounds(const QList<Item>& items);

// The world rectangle the items cover as they are drawn: bounds() united
// with each leaf's text glyphs (which may reach past the text's box) and
// its stroke as drawn, centred on the outline, as wide as the transform
// scales it and with its mitre points. Parts that are not finite take no
// part. The page of an exported document, so that no stroke is cut at its
// edge.
Rect paintBounds(const QList<Item>& items);

} // namespace kestrova::Export
