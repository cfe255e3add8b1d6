/*
 * Turns values into fixed texts, so that results can be compared and reported as strings. The
 * size, rectangle and kerning texts all pass their numbers through num(), so a change there shows
 * in each of them. It also holds a sample chat answer with an SVG inside.
 */
#include "selfcheck/InterfaceCheckText.h"

#include "platform/Numbers.h"

#include <cmath>

namespace kestrova::selfcheck::iface {

QString num(double value) {
    // NaN and infinity are handled first, as they would otherwise get the ".0" ending below.
    if (std::isnan(value)) return QStringLiteral("nan");
    if (std::isinf(value)) return value > 0 ? QStringLiteral("inf") : QStringLiteral("-inf");
    QString text = QString::fromStdString(formatShortest(value));
    // A whole number such as 3 becomes "3.0", while texts with a point or an exponent stay as they
    // are.
    if (!text.contains(QLatin1Char('.')) && !text.contains(QLatin1Char('e')))
        text += QStringLiteral(".0");
    return text;
}

QString boolText(bool value) {
    return value ? QStringLiteral("true") : QStringLiteral("false");
}

QString sizeText(double width, double height) {
    return QStringLiteral("(") + num(width) + QStringLiteral(", ") + num(height) + QLatin1Char(')');
}

QString rectText(const Rect& rect) {
    return QStringLiteral("(") + num(rect.origin.x) + QStringLiteral(", ") + num(rect.origin.y) +
           QStringLiteral(", ") + num(rect.size.width) + QStringLiteral(", ") +
           num(rect.size.height) + QLatin1Char(')');
}

QString listText(const QStringList& items) {
    QStringList quoted;
    // Quotes inside an item are not escaped.
    for (const QString& item : items)
        quoted.append(QLatin1Char('"') + item + QLatin1Char('"'));
    return QLatin1Char('[') + quoted.join(QStringLiteral(", ")) + QLatin1Char(']');
}

QString kerningText(const std::optional<Kerning>& kerning) {
    // No kerning and an empty table give the same text.
    if (!kerning || kerning->empty()) return QStringLiteral("[:]");
    QStringList pairs;
    for (const auto& [gap, value] : *kerning)
        pairs.append(QString::number(gap) + QStringLiteral(": ") + num(value));
    return QLatin1Char('[') + pairs.join(QStringLiteral(", ")) + QLatin1Char(']');
}

// The text is built once and returned by reference. The SVG sits in a code fence between two lines
// of prose, and its 2 × 1 inches match a view box of 144 × 72, or 72 units per inch.
const QString& chatReply() {
    static const QString reply = QString::fromUtf8(
        "Here's your badge:\n"
        "```svg\n"
        "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"2in\" height=\"1in\" "
        "viewBox=\"0 0 144 72\">\n"
        "  <rect x=\"0\" y=\"0\" width=\"144\" height=\"72\" rx=\"8\" fill=\"#E8505B\"/>\n"
        "  <text x=\"72\" y=\"44\" font-family=\"'Bebas Neue', sans-serif\" font-size=\"28\" "
        "font-weight=\"bold\" fill=\"#FFFFFF\" text-anchor=\"middle\">Hi "
        "<tspan>there</tspan></text>\n"
        "</svg>\n"
        "```\n"
        "Enjoy!");
    return reply;
}

} // namespace kestrova::selfcheck::iface
