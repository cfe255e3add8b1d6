#pragma once
// Locale-free number text. Every number written to or read from files,
// fields, SVG, DXF and JSON goes through these helpers, so a comma-decimal
// locale never changes what is written or understood.

#include <QString>
#include <QStringView>

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace kestrova {

// The fixed-decimals rule: "%.Nf", then trailing zeros and a trailing
// point removed, and "-0" written as "0". Non-finite values give "0".
QString formatFixed(double value, int decimals);
std::string formatFixedStd(double value, int decimals);

// The shortest text that reads back as the same double ("0.1", "1e+300"
// spelled as "1e+300"); integral values within 2^53 have no fraction.
std::string formatShortest(double value);

// Parses a whole string as a decimal number ("1.5", "-2", ".5", "1e3").
// Leading and trailing white space is skipped; anything else left over,
// an empty string, "nan", "inf" or an out-of-range value give nothing.
std::optional<double> parseDouble(std::string_view text);
std::optional<double> parseDouble(QStringView text);

// Converts to an integer, clamping to the range and mapping NaN to
// `fallback`, so that outside numbers can never cause undefined behaviour.
std::int64_t clampToInt64(double value, std::int64_t fallback = 0);
int clampToInt(double value, int fallback = 0);

} // namespace kestrova
