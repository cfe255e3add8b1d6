#pragma once
// The arithmetic that numeric fields accept: "12", ".5", "5.", "2*(3+4)".

#include <QStringView>

#include <optional>

namespace kestrova {

// Evaluates + - * / with parentheses and any number of leading signs on a
// factor ("--2" is 2); "*" and "/" bind tighter, all operators are left
// associative. Space characters are ignored. Division by zero leaves the
// left value unchanged ("1/0" is 1). Numbers are digits and "." only (no
// exponent). Text that is not read in full, nesting deeper than 1000
// levels and results that are not finite give nothing.
std::optional<double> evaluate(QStringView text);

} // namespace kestrova
