/*
 * Converts lengths between points and the text shown or typed in a unit. One table holds each
 * unit's stored name, factor and decimals, and the lookups go through it. Formatting divides by
 * the factor; parsing settles the unit from a suffix, evaluates the rest and multiplies.
 */
#include "model/Unit.h"
#include "platform/Strings.h"

#include "model/Expression.h"
#include "platform/Numbers.h"

#include <cmath>
#include <iterator>

namespace kestrova {

namespace {

// What each unit is, in the order of the enumeration.
struct UnitFacts {
    Unit unit;
    const char* raw;
    double pointsPer;
    int decimals;
};
constexpr UnitFacts unitFacts[] = {
    {Unit::mm, "mm", 2.834645669291339, 2},
    {Unit::inch, "in", 72, 3},
    {Unit::pt, "pt", 1, 1},
};
static_assert(std::size(unitFacts) == allUnits.size());

// A value outside the enumeration reads as pt.
const UnitFacts& factsOf(Unit u) {
    const auto index = std::size_t(u);
    // The enumerator's value is the table index, so rows must keep the enumeration's order; the
    // assertion above checks only their number.
    return index < std::size(unitFacts) ? unitFacts[index] : unitFacts[std::size_t(Unit::pt)];
}

} // namespace

QString unitRawValue(Unit u) {
    return QLatin1String(factsOf(u).raw);
}

std::optional<Unit> unitFromRawValue(const QString& raw) {
    for (const UnitFacts& facts : unitFacts)
        if (raw == QLatin1String(facts.raw)) return facts.unit;
    return std::nullopt;
}

double pointsPerUnit(Unit u) {
    return factsOf(u).pointsPer;
}

int unitDecimals(Unit u) {
    return factsOf(u).decimals;
}

QString unitFormat(double points, Unit unit) {
    return formatFixed(points / pointsPerUnit(unit), unitDecimals(unit));
}

std::optional<double> unitParse(const QString& text, Unit unit) {
    QString s = trimmedBlanks(text).toLower();
    struct Suffix {
        const char16_t* text;
        Unit unit;
    };
    static constexpr Suffix suffixes[] = {
        {u"mm", Unit::mm}, {u"in", Unit::inch}, {u"\"", Unit::inch}, {u"pt", Unit::pt}};
    for (const Suffix& suffix : suffixes) {
        const QStringView sv(suffix.text);
        if (s.endsWith(sv)) {
            // The suffix governs the whole text: "2in" gives 2 × 72 = 144 points, whichever unit
            // was passed in.
            unit = suffix.unit;
            s = trimmedBlanks(s.chopped(sv.size()));
            break;
        }
    }
    // Every comma is replaced, so "1,000" becomes "1.000", not a thousand.
    s.replace(u',', u'.');
    const std::optional<double> value = evaluate(s);
    if (!value) return std::nullopt;
    const double points = *value * pointsPerUnit(unit);
    // A finite value can still overflow when multiplied by the factor.
    if (!std::isfinite(points)) return std::nullopt;
    return points;
}

} // namespace kestrova
