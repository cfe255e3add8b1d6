#pragma once
// The expression evaluator and typed lengths: results are finite, and a
// length formatted in a unit reads back as the formatted value (for lengths
// up to 10^9 points, where the unit's decimals are within a double's
// precision).

#include "Require.h"

#include "model/Expression.h"
#include "model/Unit.h"

#include <QString>

#include <cstddef>
#include <cstdint>

namespace kestrova::fuzz {

inline void evaluator(const std::uint8_t* data, std::size_t size) {
    const QString text = QString::fromUtf8(reinterpret_cast<const char*>(data), qsizetype(size));
    if (const std::optional<double> v = evaluate(text)) requireFinite(*v, "evaluate()");
    for (Unit unit : allUnits) {
        const std::optional<double> points = unitParse(text, unit);
        if (!points) continue;
        requireFinite(*points, "unitParse()");
        // The round trip through points keeps the shown decimals while they
        // are within a double's precision: for any length up to 10^9 points.
        if (std::abs(*points) > 1e9) continue;
        const QString shown = unitFormat(*points, unit);
        const std::optional<double> back = unitParse(shown, unit);
        require(back.has_value(), "a formatted length does not read back: " + shown.toStdString());
        require(unitFormat(*back, unit) == shown,
                "a formatted length reads back different: " + shown.toStdString());
    }
}

} // namespace kestrova::fuzz
