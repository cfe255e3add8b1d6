#pragma once
// The unit in which lengths are shown and typed. Stored as "mm", "in", "pt".
// Lengths themselves are always kept in points (1/72 inch).

#include <QString>

#include <array>
#include <optional>

namespace kestrova {

enum class Unit { mm, inch, pt };

inline constexpr std::array<Unit, 3> allUnits = {Unit::mm, Unit::inch, Unit::pt};

QString unitRawValue(Unit u);
std::optional<Unit> unitFromRawValue(const QString& raw);

// 72 / 25.4 for mm, 72 for inch, 1 for pt: divide to show, multiply to read.
double pointsPerUnit(Unit u);
// Decimals shown for the unit: 2 for mm, 3 for inch, 1 for pt.
int unitDecimals(Unit u);

// A length in points as text in `unit`, without a suffix: the value with the
// unit's decimals, trailing zeros and point removed, never "-0".
QString unitFormat(double points, Unit unit);

// A typed length in points. Spaces and tabs around the text are ignored and
// case does not matter; a suffix "mm", "in", the inch mark or "pt" overrides
// `unit`; a decimal comma is read as a point; the rest goes through
// evaluate(). Unreadable text, or a length too large for a double, gives
// nothing.
std::optional<double> unitParse(const QString& text, Unit unit);

} // namespace kestrova
