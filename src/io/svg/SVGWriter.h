#pragma once
// Items as the text of an SVG document at the art's real size, so that a
// cutting machine's design software imports it at scale.
//
// Plain form: every visible item with its own paint. Print-and-cut form,
// chosen when some die line (Export::isDie) overlaps some art: a group "Print"
// holding the die shapes filled white, then the art with every stroke turned
// into a filled outline and without the dies, followed by a group "Cut"
// holding only the die lines as thin magenta strokes without fill.
//
// Sizes are in millimetres for mm documents and in inches otherwise; the
// view box is in points with the drawn art's top-left corner at the origin. Text
// becomes its glyph outlines and pictures are not written. Lines end in LF
// alone and numbers never depend on the user's locale.
//
// Main thread only: outlines come from Geometry::shared().

#include "model/Item.h"
#include "model/Unit.h"
#include "platform/Rect.h"

#include <QList>
#include <QString>

#include <optional>

namespace kestrova::Export {

// The colour of the die lines in the "Cut" group.
inline constexpr RGBA cutColor{0.93, 0, 0.55, 1};

// The SVG text of the items (top-level, back to front). The bounds are the
// frame when given, else the area the visible items cover as drawn, their
// strokes included (Export::paintBounds); nothing is clipped to them. An
// item's opacity is written into its fill's and stroke's own. Nothing to show (null bounds) gives a
// lone empty svg element.
QString svg(const QList<Item>& items, Unit unit, std::optional<Rect> frame = std::nullopt);

// svg() written to a file as UTF-8, atomically: on failure the file is left
// as it was, false is returned and `why` says what went wrong.
bool writeSVG(const QString& path, const QList<Item>& items, Unit unit, std::optional<Rect> frame,
              QString& why);

} // namespace kestrova::Export
