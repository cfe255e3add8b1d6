#include "model/Enums.h"
#include "model/Unit.h"

namespace kestrova {

QString unitRawValue(Unit u) {
    switch (u) {
    case Unit::mm:
        return QStringLiteral("mm");
    case Unit::inch:
        return QStringLiteral("in");
    case Unit::pt:
        return QStringLiteral("pt");
    }
    return QStringLiteral("pt");
}

std::optional<Unit> unitFromRawValue(const QString& raw) {
    for (Unit u : allUnits)
        if (unitRawValue(u) == raw) return u;
    return std::nullopt;
}

namespace {
constexpr Tool allTools[] = {Tool::select, Tool::pen,  Tool::rect, Tool::ellipse,
                             Tool::line,   Tool::text, Tool::hand, Tool::board};
}

QString toolRawValue(Tool t) {
    switch (t) {
    case Tool::select:
        return QStringLiteral("select");
    case Tool::pen:
        return QStringLiteral("pen");
    case Tool::rect:
        return QStringLiteral("rect");
    case Tool::ellipse:
        return QStringLiteral("ellipse");
    case Tool::line:
        return QStringLiteral("line");
    case Tool::text:
        return QStringLiteral("text");
    case Tool::hand:
        return QStringLiteral("hand");
    case Tool::board:
        return QStringLiteral("board");
    }
    return QStringLiteral("select");
}

std::optional<Tool> toolFromRawValue(const QString& raw) {
    for (Tool t : allTools)
        if (toolRawValue(t) == raw) return t;
    return std::nullopt;
}

} // namespace kestrova
