// The Qt string forms of the number text, kept apart from the plain ones so
// that code using only those needs nothing of Qt.
#include "platform/Numbers.h"

#include <string>

namespace kestrova {

QString formatFixed(double value, int decimals) {
    return QString::fromStdString(formatFixedStd(value, decimals));
}

std::optional<double> parseDouble(QStringView text) {
    // Only ASCII can form a number; anything else fails the parse.
    std::string ascii;
    ascii.reserve(text.size());
    for (QChar c : text) {
        if (c.unicode() > 127) return std::nullopt;
        ascii.push_back(char(c.unicode()));
    }
    return parseDouble(std::string_view(ascii));
}

} // namespace kestrova
