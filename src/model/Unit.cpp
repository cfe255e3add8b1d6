#include "model/Unit.h"
#include "platform/Strings.h"

#include "model/Expression.h"
#include "platform/Numbers.h"

#include <cmath>

namespace kestrova {

double pointsPerUnit(Unit u) {
    switch (u) {
    case Unit::mm:
        return 2.834645669291339;
    case Unit::inch:
        return 72;
    case Unit::pt:
        return 1;
    }
    return 1;
}

int unitDecimals(Unit u) {
    switch (u) {
    case Unit::mm:
        return 2;
    case Unit::inch:
        return 3;
    case Unit::pt:
        return 1;
    }
    return 1;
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
            unit = suffix.unit;
            s = trimmedBlanks(s.chopped(sv.size()));
            break;
        }
    }
    s.replace(u',', u'.');
    const std::optional<double> value = evaluate(s);
    if (!value) return std::nullopt;
    const double points = *value * pointsPerUnit(unit);
    if (!std::isfinite(points)) return std::nullopt;
    return points;
}

} // namespace kestrova
