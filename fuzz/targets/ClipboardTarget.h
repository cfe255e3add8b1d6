#pragma once
// Pasted transfer data: the first byte chooses which formats carry the rest
// (0 our items, 1 SVG, 2 plain text, 3 PNG, 4 TIFF, 5 our items and the same
// bytes as plain text, so that broken items fall through to the text). What
// the paste brings comes from a format that was offered and is usable: our
// items (finite; their values as written) with new ids that no two share and that write and read
// back equal, SVG items as the SVG reader's, or one picture item within the placement size whose
// stored PNG decodes.

#include "ItemChecks.h"
#include "Require.h"
#include "SVGImportTarget.h"

#include "io/Importer.h"
#include "io/PastedContent.h"
#include "model/DocumentFormat.h"

#include <QByteArray>
#include <QImage>
#include <QMimeData>

#include <cstddef>
#include <cstdint>

namespace kestrova::fuzz {

inline void clipboardPaste(const std::uint8_t* data, std::size_t size) {
    if (size < 1) return;
    const int mode = data[0] % 6;
    const QByteArray bytes(reinterpret_cast<const char*>(data + 1), qsizetype(size - 1));
    QMimeData mime;
    switch (mode) {
    case 0:
        mime.setData(clipboard::itemsMimeType, bytes);
        break;
    case 1:
        mime.setData(clipboard::svgMimeType, bytes);
        break;
    case 2:
        mime.setText(QString::fromUtf8(bytes));
        break;
    case 3:
        mime.setData(QStringLiteral("image/png"), bytes);
        break;
    case 4:
        mime.setData(QStringLiteral("image/tiff"), bytes);
        break;
    case 5:
        mime.setData(clipboard::itemsMimeType, bytes);
        mime.setText(QString::fromUtf8(bytes));
        break;
    }
    const Point corner{40, 40};
    const std::optional<clipboard::Pasted> pasted = clipboard::read(mime, corner);
    if (!pasted) return;
    const QList<Item>& items = pasted->items;
    switch (pasted->form) {
    case clipboard::Pasted::Form::items: {
        require(mode == 0 || mode == 5, "items pasted from data that offered none");
        requireUsable(items);
        requireUniqueIds(items);
        // The ids are new: none is one the copied data held.
        const QList<Item> copied = DocumentFormat::readItems(bytes);
        QSet<Uuid> old;
        int count = 0;
        collectIds(copied, old, count);
        QSet<Uuid> renewed;
        count = 0;
        collectIds(items, renewed, count);
        require(!old.intersects(renewed), "a pasted item kept the id it was copied with");
        require(DocumentFormat::readItems(DocumentFormat::writeItems(items)) == items,
                "pasted items do not write and read back equal");
        break;
    }
    case clipboard::Pasted::Form::svg:
        require(mode == 1 || mode == 2 || mode == 5, "SVG pasted from data that offered no text");
        requireSVGItems(items);
        break;
    case clipboard::Pasted::Form::picture: {
        require(mode == 3 || mode == 4, "a picture pasted from data that offered none");
        require(items.size() == 1, "a picture paste of other than one item");
        requireUsable(items);
        const ImageSpec* image = items.first().kind.asImage();
        require(image != nullptr, "a picture paste that is not a picture");
        require(image->width > 0 && image->height > 0 &&
                    std::max(image->width, image->height) <= Importer::longestPictureSide + 1e-9,
                "a pasted picture outside the placement size");
        require(!QImage::fromData(image->data, "PNG").isNull(),
                "a pasted picture whose stored PNG does not decode");
        break;
    }
    }
}

} // namespace kestrova::fuzz
