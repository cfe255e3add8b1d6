#pragma once
// Small text helpers shared by the parts of the SVG reader.

#include <QStringView>

#include <optional>

namespace kestrova {

// The text without spaces and tabs (and line feeds and carriage returns
// when `lineBreaksToo`) at both ends.
QStringView svgTrimmed(QStringView s, bool lineBreaksToo);

// The whole text read as one decimal number (sign, digits, optional
// fraction and exponent); surrounding white space, units or other text make
// it unreadable, as do values beyond the range of a double.
std::optional<double> svgNumber(QStringView s);

} // namespace kestrova
