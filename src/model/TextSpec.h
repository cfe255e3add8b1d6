#pragma once
// The content and style of a text item.

#include "model/Enums.h"

#include <QString>

#include <cstddef>
#include <cstdint>
#include <functional>
#include <map>
#include <optional>

namespace kestrova {

struct TextSpec {
    QString string;        // "\n" separates lines
    QString family;        // font family name
    QString variant;       // weight digits, "i" suffix for italic: "400", "700i"
    double size = 0;       // points
    double tracking = 0;   // hundredths of the size
    double lineHeight = 0; // multiple of the size
    TextAlign align = TextAlign::left;
    // Gap index (UTF-16 offset) → kern in thousandths of an em.
    std::optional<std::map<std::int64_t, double>> kerning;

    friend bool operator==(const TextSpec& l, const TextSpec& r);
};

std::size_t qHash(const TextSpec& t, std::size_t seed = 0);

} // namespace kestrova

template <> struct std::hash<kestrova::TextSpec> {
    std::size_t operator()(const kestrova::TextSpec& t) const noexcept {
        return kestrova::qHash(t);
    }
};
