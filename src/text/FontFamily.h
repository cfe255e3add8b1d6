#pragma once
// One family of the font catalogue, and the vocabulary of variant strings: a
// weight in decimal digits followed by a lower-case "i" for italic ("400",
// "400i", "700", "700i"). A display family has exactly one variant.

#include <QString>
#include <QStringList>

#include <cstdint>

namespace kestrova {

namespace FontVariant {
// The variant ends with a lower-case "i".
bool isItalic(const QString& variant);
// Every lower-case "i" removed, the rest read as a whole signed decimal
// 64-bit integer (optional sign, digits only); 400 when that does not read.
std::int64_t weight(const QString& variant);
// Variant order: lighter first; at equal weight upright before italic.
bool precedes(const QString& a, const QString& b);
// Stable sort into variant order.
void sort(QStringList& variants);
} // namespace FontVariant

struct FontFamily {
    QString name;
    // The catalogue's category, "Vask Display" for the display families; may
    // be empty.
    QString category;
    // In variant order for families built by the catalogue.
    QStringList variants;

    // The variant nearest to `wanted`: the equal one when present, else the
    // least weight difference plus 1000 for a different italic flag, the
    // first in list order among equals; "400" when there are no variants.
    QString closest(const QString& wanted) const;

    // "Regular", "Italic", "Bold", "Bold Italic", "450 Italic"…
    static QString variantLabel(const QString& variant);

    friend bool operator==(const FontFamily&, const FontFamily&) = default;
};

inline const QString displayFamilyCategory = QStringLiteral("Vask Display");

} // namespace kestrova
