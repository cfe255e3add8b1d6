#pragma once
// SVG documents: the reader accepts or refuses them (with a reason) and what
// it made is usable drawing content: finite geometry, colours and opacities
// within range, only paths, texts and groups of two or more items, texts
// with something to show. The SVG writer writes those items as a document
// that the reader reads again without error and into usable items, and
// without a number that is not finite.

#include "ItemChecks.h"
#include "Require.h"

#include "io/svg/SVGImport.h"
#include "io/svg/SVGWriter.h"

#include <QByteArray>
#include <QRegularExpression>

#include <cstddef>
#include <cstdint>

namespace kestrova::fuzz {

inline void requireSVGItems(const QList<Item>& items) {
    requireUsable(items);
    for (const Item& item : items) {
        if (const QList<Item>* kids = item.kind.asGroup()) {
            require(kids->size() >= 2, "a group of fewer than two items");
            requireSVGItems(*kids);
        } else if (const TextSpec* text = item.kind.asText()) {
            require(!text->string.trimmed().isEmpty(), "a text without anything to show");
        } else {
            require(item.kind.isPath(), "an SVG element read as neither path, text nor group");
        }
    }
}

inline void svgItemsRoundTrip(const QList<Item>& items) {
    const QString written = Export::svg(items, Unit::pt);
    // Numbers only: ids are made from item names, which may hold any word.
    QString numbers = written;
    numbers.remove(QRegularExpression(QStringLiteral(" id=\"[^\"]*\"")));
    require(!numbers.contains(QRegularExpression(QStringLiteral("(?<![A-Za-z])(nan|inf)"),
                                                 QRegularExpression::CaseInsensitiveOption)),
            "the written SVG holds a number that is not finite");
    SVGImport again;
    require(again.run(written.toUtf8()),
            "the written SVG does not read: " + again.errorString().toStdString());
    requireSVGItems(again.items());
}

inline void svgImport(const std::uint8_t* data, std::size_t size) {
    const QByteArray bytes(reinterpret_cast<const char*>(data), qsizetype(size));
    SVGImport reader;
    if (!reader.run(bytes))
        require(!reader.errorString().isEmpty(), "a refused document without a reason");
    requireSVGItems(reader.items());
    svgItemsRoundTrip(reader.items());
}

} // namespace kestrova::fuzz
