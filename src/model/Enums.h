#pragma once
// Small enumerations of the drawing model.

#include <QString>

#include <optional>

namespace kestrova {

// Alignment of text lines; the stored form is the number.
enum class TextAlign : int { left = 0, center = 1, right = 2 };

// The edge or centre line on which items are aligned. No stored form.
enum class AlignEdge { left, centerH, right, top, centerV, bottom };

// Boolean operations; the raw values are also the polygon bridge's codes.
// ("union" is a C++ keyword, hence the trailing underscore.)
enum class BoolOp : int { intersect = 0, union_ = 1, subtract = 2, exclude = 3 };

enum class Tool { select, pen, rect, ellipse, line, text, hand, board };

QString toolRawValue(Tool t);
std::optional<Tool> toolFromRawValue(const QString& raw);

} // namespace kestrova
