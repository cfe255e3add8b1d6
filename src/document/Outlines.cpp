// Create Outlines: live shapes and text become plain paths that depend on
// no font, corner radius or shape parameter.

#include "document/Document.h"
#include "document/TreeWalk.h"

#include "model/PathGeometry.h"
#include "pathops/Geometry.h"
#include "pathops/PathOps.h"

namespace kestrova {

namespace {

// The item with its world sub-paths (corners rounded) as a path.
Item bakedShape(const Item& item) {
    Item out = item;
    out.kind = Kind::path(Geometry::shared().worldSubPaths(item, /*rounded*/ true));
    out.transform = AffineTransform::identity();
    out.cornerRadius.reset();
    return out;
}

QString firstLine(const QString& string) {
    const qsizetype feed = string.indexOf(QLatin1Char('\n'));
    return feed < 0 ? string : string.first(feed);
}

// One path per glyph, in layout order, styled like the text: a single
// letter keeps the text's id, more become a group with the text's id.
// A text without any visible glyph stays as it is.
Item outlinedText(const Item& item, const TextSpec& textSpec) {
    const TextLayoutPtr layout = Geometry::shared().layout(textSpec);
    QList<Item> letters;
    for (const TextLayout::GlyphOutline& glyph : layout->glyphs()) {
        Item letter = item;
        letter.id = Uuid::create();
        letter.name = glyph.text.isEmpty() ? QStringLiteral("Letter") : glyph.text;
        letter.kind = Kind::path(applying(subPaths(glyph.path), item.transform));
        letter.transform = AffineTransform::identity();
        letter.cornerRadius.reset();
        letters.append(std::move(letter));
    }
    if (letters.isEmpty()) return item;
    if (letters.size() == 1) {
        Item single = std::move(letters.first());
        single.id = item.id;
        single.name = textSpec.string;
        return single;
    }
    Item group = item;
    group.name = firstLine(textSpec.string);
    group.kind = Kind::group(std::move(letters));
    group.transform = AffineTransform::identity();
    group.cornerRadius.reset();
    group.fill.reset();
    group.stroke.reset();
    group.opacity = 1;
    return group;
}

Item outlined(const Item& item) {
    switch (item.kind.kindCase()) {
    case Kind::Case::rect:
    case Kind::Case::ellipse:
        return bakedShape(item);
    case Kind::Case::path:
        return item.cornerRadius && *item.cornerRadius > 0 ? bakedShape(item) : item;
    case Kind::Case::image:
        return item;
    case Kind::Case::text:
        return outlinedText(item, *item.kind.asText());
    case Kind::Case::group: {
        QList<Item> children;
        for (const Item& child : *item.kind.asGroup())
            children.append(outlined(child));
        Item out = item;
        out.kind = Kind::group(std::move(children));
        return out;
    }
    }
    return item;
}

} // namespace

void Document::outline() {
    const QList<Item> items = orderedSelection();
    if (items.isEmpty()) return;
    // Outlines made with a stand-in font would keep the wrong letters for
    // good: wait until every visible text's own font has arrived.
    if (refuseStandInText(items, QStringLiteral("Create Outlines"))) return;
    QHash<Uuid, Item> converted;
    converted.reserve(items.size());
    for (const Item& item : items)
        converted.insert(item.id, outlined(item));
    change(QStringLiteral("Create Outlines"),
           [&](Drawing& d) { TreeWalk::writeEach(d.items, converted); });
}

} // namespace kestrova
