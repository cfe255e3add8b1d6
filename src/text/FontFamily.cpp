/*
 * Reads variant strings such as "700i", and orders, matches and labels variants by what they say.
 * Weight and italic flag are the two readings that the rest builds on, so a string without a
 * readable weight counts as 400 throughout. No state is kept between calls.
 */
#include "text/FontFamily.h"

#include <algorithm>
#include <charconv>
#include <string>

namespace kestrova {

namespace FontVariant {

bool isItalic(const QString& variant) {
    return variant.endsWith(QLatin1Char('i'));
}

std::int64_t weight(const QString& variant) {
    QString rest = variant;
    rest.remove(QLatin1Char('i'));
    // A bare "i" ends up here and means italic at 400.
    if (rest.isEmpty()) return 400;
    // Only ASCII sign and digits read; anything else (other digits, spaces,
    // letters) makes the whole string unreadable.
    std::string text;
    text.reserve(size_t(rest.size()));
    for (QChar c : rest) {
        const char16_t u = c.unicode();
        if (u > 0x7F) return 400;
        text.push_back(char(u));
    }
    const char* first = text.data();
    const char* last = text.data() + text.size();
    const char* digits = first;
    if (*digits == '+' || *digits == '-') ++digits;
    if (digits == last) return 400;
    for (const char* p = digits; p != last; ++p)
        if (*p < '0' || *p > '9') return 400;
    // from_chars reads a minus sign but no plus sign.
    const char* start = *first == '-' ? first : digits;
    std::int64_t value = 0;
    const auto [end, error] = std::from_chars(start, last, value);
    // A number too large for 64 bits reports an error and counts as 400 too.
    if (error != std::errc() || end != last) return 400;
    return value;
}

bool precedes(const QString& a, const QString& b) {
    const std::int64_t wa = weight(a);
    const std::int64_t wb = weight(b);
    if (wa != wb) return wa < wb;
    // False when both flags agree, which gives the strict order that stable_sort requires.
    return !isItalic(a) && isItalic(b);
}

void sort(QStringList& variants) {
    std::stable_sort(variants.begin(), variants.end(), precedes);
}

} // namespace FontVariant

QString FontFamily::closest(const QString& wanted) const {
    if (variants.contains(wanted)) return wanted;
    if (variants.isEmpty()) return QStringLiteral("400");
    const bool italic = FontVariant::isItalic(wanted);
    const std::int64_t weight = FontVariant::weight(wanted);
    // Weights span the whole 64-bit range, so their difference needs more.
    __int128 bestCost = 0;
    qsizetype best = -1;
    for (qsizetype i = 0; i < variants.size(); ++i) {
        // Wanting "600i" from "400", "700" and "400i" costs 1200, 1100 and 200, so "400i" wins
        // although "700" is nearer in weight.
        const __int128 difference = __int128(FontVariant::weight(variants[i])) - weight;
        __int128 cost = difference < 0 ? -difference : difference;
        if (FontVariant::isItalic(variants[i]) != italic) cost += 1000;
        // Only a strictly lower cost replaces the best, so the earlier variant wins a tie.
        if (best < 0 || cost < bestCost) {
            best = i;
            bestCost = cost;
        }
    }
    return variants[best];
}

QString FontFamily::variantLabel(const QString& variant) {
    static const struct {
        int weight;
        const char* name;
    } names[] = {{100, "Thin"},    {200, "ExtraLight"}, {300, "Light"},
                 {400, "Regular"}, {500, "Medium"},     {600, "SemiBold"},
                 {700, "Bold"},    {800, "ExtraBold"},  {900, "Black"}};
    const std::int64_t weight = FontVariant::weight(variant);
    // The number itself stays as the name when the table has no entry for it: "450i" becomes "450
    // Italic".
    QString name = QString::number(weight);
    for (const auto& entry : names)
        if (entry.weight == weight) name = QString::fromLatin1(entry.name);
    if (!FontVariant::isItalic(variant)) return name;
    if (name == QLatin1String("Regular")) return QStringLiteral("Italic");
    return name + QStringLiteral(" Italic");
}

} // namespace kestrova
