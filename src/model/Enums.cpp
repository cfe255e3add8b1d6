/*
 * Converts tools to and from their text names by scanning one shared table, so both directions
 * agree.
 */
#include "model/Enums.h"

namespace kestrova {

namespace {

struct ToolName {
    Tool tool;
    const char* raw;
};
constexpr ToolName toolNames[] = {
    {Tool::select, "select"},   {Tool::pen, "pen"},     {Tool::rect, "rect"},
    {Tool::ellipse, "ellipse"}, {Tool::line, "line"},   {Tool::text, "text"},
    {Tool::hand, "hand"},       {Tool::board, "board"},
};

} // namespace

QString toolRawValue(Tool t) {
    for (const ToolName& name : toolNames)
        if (name.tool == t) return QLatin1String(name.raw);
    // Reached only by a tool without a table row; its name would then read back as select.
    return QStringLiteral("select");
}

std::optional<Tool> toolFromRawValue(const QString& raw) {
    // The comparison is exact and case-sensitive: "Pen" gives nothing.
    for (const ToolName& name : toolNames)
        if (raw == QLatin1String(name.raw)) return name.tool;
    return std::nullopt;
}

} // namespace kestrova
