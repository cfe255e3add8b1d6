#pragma once
// The numbers an editing command may store. Commands that take numbers from
// the panels, the keyboard or a caller's callback check what they are about
// to store against these bounds and change nothing where a number is not
// finite or out of range, so no such number reaches the drawing (and from
// there the file writer, the polygon bridge or the painter).
//
// Only what an edit changed is checked: an item read from an old file with
// odd values can still be restyled or moved.

#include "model/Drawing.h"

namespace kestrova::EditChecks {

// How far from the origin a coordinate may lie, in points (about 3.5 km):
// far beyond any cutting mat, well inside what the polygon bridge, the
// painter and the file formats handle exactly.
inline constexpr double maxCoordinate = 1e7;
// The largest text size (as text layout caps it).
inline constexpr double maxTextSize = 100000;
// Letter spacing in hundredths of the size, and the line-height multiple.
inline constexpr double maxTracking = 100000;
inline constexpr double maxLineHeight = 1000;
// Per-gap kerning in thousandths of an em.
inline constexpr double maxKern = 100000;

// Finite and within ±maxCoordinate.
bool isCoordinate(double v);
// The largest distance of the rectangle's edges from the axes; infinity for
// a null or non-finite rectangle.
double extent(const Rect& r);
// Finite, with a determinant that is a normal number (so it can be undone
// and does not flatten an item to a line or a point).
bool isUsable(const AffineTransform& t);

// Whether the fields of `edited` that differ from `before` hold numbers an
// item may store. Both are expected to be leaves (no groups).
bool isAcceptable(const Item& before, const Item& edited);
// The same for the fields of a text's settings.
bool isAcceptable(const TextSpec& before, const TextSpec& edited);
// Every number of the text's settings within range.
bool isText(const TextSpec& t);
// Finite components in 0…1.
bool isColour(const RGBA& c);
// An artboard's rectangle: finite, positive width and height, every edge
// within range.
bool isBoardRect(const Rect& r);
// The same for the fields of an artboard.
bool isAcceptable(const Board& before, const Board& edited);

// The item, and every member of a group, with each number brought into the
// range an edit may store, for items that come from outside (read or
// pasted): coordinates, lengths and the transform's offset within
// ±maxCoordinate, stroke widths, corner radii and picture sizes within
// 0…maxCoordinate, colour components and opacity within 0…1, text settings
// within their ranges (kerning of a negative gap dropped). A number that is
// not a number becomes 0, or the nearest end of its range. Items already in
// range come back unchanged, payloads still shared.
//
// A transform has no nearest usable one, so a leaf whose transform an edit
// could not set (not usable), or whose transform without its offset
// already stretches it beyond ±maxCoordinate (as resizing refuses to),
// cannot come in: the result is false. A group drops such members and is
// itself refused when none is left.
// `leftOut`, when given, grows by the number of leaves refused or dropped.
// Main thread only (the bounds of text come from its layout).
[[nodiscard]] bool bringIntoRange(Item& item, qsizetype* leftOut = nullptr);

} // namespace kestrova::EditChecks
