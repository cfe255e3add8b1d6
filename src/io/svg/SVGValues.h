#pragma once
// Small text helpers shared by the parts of the SVG reader.

#include <QList>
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

// Appends the numbers of one piece of a number list to `out`; tabs and line
// breaks inside it separate numbers like spaces. A sign or a second decimal
// point starts a new number ("0-1036.36" is 0 and −1036.36, "1.5.5" is 1.5
// and 0.5). A piece that is not wholly numbers ("10px", "nan") adds nothing
// and gives false.
bool appendSvgNumbers(QStringView piece, QList<double>& out);

} // namespace kestrova
