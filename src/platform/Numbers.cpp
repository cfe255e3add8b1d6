#include "platform/Numbers.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <iterator>
#include <limits>

namespace kestrova {

namespace {

// Powers of ten that doubles hold exactly, for the decimals the fast form
// writes.
constexpr double powersOfTen[] = {1, 10, 100, 1e3, 1e4, 1e5, 1e6, 1e7, 1e8, 1e9};

// The fixed-decimals text of a finite value from its value in units of the
// last decimal rounded to a whole number, when that number is certain:
// value · 10^decimals is taken in floating point, which is off from the
// exact product by at most half a unit in its last place, so when its
// fraction lies further than that from a half it rounds to the same whole
// number as the exact product, as the exact decimal text rounds. 0 when the
// value is too large or too near a half for this; else the text's length.
std::size_t fastFixed(char* out, double value, int decimals) {
    if (decimals >= static_cast<int>(std::size(powersOfTen))) return 0;
    const double scaled = std::abs(value) * powersOfTen[decimals];
    // Whole numbers below 2^40 leave room for the error bound and fit a
    // 64-bit integer.
    if (!(scaled < 0x1p40)) return 0;
    const double whole = std::floor(scaled);
    const double fraction = scaled - whole; // exact
    if (std::abs(fraction - 0.5) <= scaled * 0x1p-50 + 0x1p-1000) return 0;
    auto units = static_cast<std::uint64_t>(whole) + (fraction > 0.5 ? 1 : 0);
    if (units == 0) {
        out[0] = '0';
        return 1;
    }
    char digits[24];
    int count = 0;
    // The decimals, dropping trailing zeros, then the whole part.
    int kept = decimals;
    while (kept > 0 && units % 10 == 0) {
        units /= 10;
        --kept;
    }
    for (int i = 0; i < kept; ++i) {
        digits[count++] = static_cast<char>('0' + units % 10);
        units /= 10;
    }
    if (kept > 0) digits[count++] = '.';
    do {
        digits[count++] = static_cast<char>('0' + units % 10);
        units /= 10;
    } while (units != 0);
    std::size_t n = 0;
    if (value < 0) out[n++] = '-';
    while (count > 0)
        out[n++] = digits[--count];
    return n;
}

} // namespace

std::string formatFixedStd(double value, int decimals) {
    if (!std::isfinite(value)) return "0";
    decimals = std::clamp(decimals, 0, 17);
    char buf[400];
    if (const std::size_t n = fastFixed(buf, value, decimals)) return std::string(buf, n);
    auto res = std::to_chars(buf, buf + sizeof buf, value, std::chars_format::fixed, decimals);
    if (res.ec != std::errc()) return "0";
    std::string s(buf, res.ptr);
    if (s.find('.') != std::string::npos) {
        while (!s.empty() && s.back() == '0')
            s.pop_back();
        if (!s.empty() && s.back() == '.') s.pop_back();
    }
    if (s == "-0") s = "0";
    return s;
}

std::string formatShortest(double value) {
    if (!std::isfinite(value)) return "0";
    if (value == 0) return "0";
    if (std::abs(value) < 9007199254740992.0 && value == std::trunc(value)) {
        char buf[32];
        auto res = std::to_chars(buf, buf + sizeof buf, static_cast<std::int64_t>(value));
        return std::string(buf, res.ptr);
    }
    char buf[64];
    auto res = std::to_chars(buf, buf + sizeof buf, value);
    return std::string(buf, res.ptr);
}

std::optional<double> parseDouble(std::string_view text) {
    auto isSpace = [](char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; };
    while (!text.empty() && isSpace(text.front()))
        text.remove_prefix(1);
    while (!text.empty() && isSpace(text.back()))
        text.remove_suffix(1);
    if (text.empty()) return std::nullopt;
    // from_chars rejects a leading '+'; accept it as other readers do.
    if (text.front() == '+') {
        text.remove_prefix(1);
        if (text.empty() || text.front() == '-' || text.front() == '+') return std::nullopt;
    }
    double value = 0;
    auto res =
        std::from_chars(text.data(), text.data() + text.size(), value, std::chars_format::general);
    if (res.ec != std::errc() || res.ptr != text.data() + text.size()) return std::nullopt;
    if (!std::isfinite(value)) return std::nullopt;
    return value;
}

std::int64_t clampToInt64(double value, std::int64_t fallback) {
    if (std::isnan(value)) return fallback;
    constexpr double lo = -9223372036854775808.0; // -2^63, exact
    constexpr double hi = 9223372036854775808.0;  // 2^63, exact
    if (value <= lo) return std::numeric_limits<std::int64_t>::min();
    if (value >= hi) return std::numeric_limits<std::int64_t>::max();
    return static_cast<std::int64_t>(value);
}

int clampToInt(double value, int fallback) {
    if (std::isnan(value)) return fallback;
    if (value <= double(std::numeric_limits<int>::min())) return std::numeric_limits<int>::min();
    if (value >= double(std::numeric_limits<int>::max())) return std::numeric_limits<int>::max();
    return static_cast<int>(value);
}

} // namespace kestrova
