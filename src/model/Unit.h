#pragma once
// The unit in which lengths are shown and typed. Stored as "mm", "in", "pt".

#include <QString>

#include <array>
#include <optional>

namespace kestrova {

enum class Unit { mm, inch, pt };

inline constexpr std::array<Unit, 3> allUnits = {Unit::mm, Unit::inch, Unit::pt};

QString unitRawValue(Unit u);
std::optional<Unit> unitFromRawValue(const QString& raw);

} // namespace kestrova
