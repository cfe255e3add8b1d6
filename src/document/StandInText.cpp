/*
 * Finds the fonts that text leaves still lack and words them for messages: fonts() makes the list,
 * and refusal() and warning() pass it through spoken() for the joined names.
 */
#include "document/StandInText.h"

#include "pathops/Geometry.h"
#include "text/FontFamily.h"

namespace kestrova::StandInText {

QStringList fonts(const QList<Item>& leaves) {
    QStringList out;
    Geometry& geometry = Geometry::shared();
    for (const Item& leaf : leaves) {
        const TextSpec* text = leaf.kind.asText();
        // Asking for the layout is what tells whether the font is loaded; leaves that are not text
        // are passed over.
        if (!text || geometry.layout(*text)->loaded()) continue;
        const QString font = text->family + u' ' + FontFamily::variantLabel(text->variant);
        // Two texts in the same family and style add one entry, which also keeps the singular
        // wording in refusal() right.
        if (!out.contains(font)) out.append(font);
    }
    return out;
}

QString spoken(const QStringList& fonts) {
    // value(0) gives an empty string for an empty list, where last() needs at least one entry.
    if (fonts.size() < 2) return fonts.value(0);
    return fonts.mid(0, fonts.size() - 1).join(QStringLiteral(", ")) + QStringLiteral(" and ") +
           fonts.last();
}

QString refusal(const QString& command, const QStringList& fonts) {
    return command +
           (fonts.size() == 1 ? QStringLiteral(" needs the font ")
                              : QStringLiteral(" needs the fonts ")) +
           spoken(fonts) +
           (fonts.size() == 1 ? QStringLiteral(", which is not loaded.")
                              : QStringLiteral(", which are not loaded."));
}

QString warning(const QStringList& fonts) {
    return QStringLiteral("Not loaded, drawn with a stand-in font: ") + spoken(fonts) +
           QLatin1Char('.');
}

} // namespace kestrova::StandInText
