/*
 * Turns clipboard or drop data into items by trying one form after another, and leaves inserting
 * them to the caller. A form that is missing, too large or unreadable gives way to the next: own
 * items, then SVG, then a picture. svgText picks the text and svgDocument cuts the SVG out of it;
 * once such a span is found the search ends there, even if it yields no items.
 */
#include "io/PastedContent.h"

#include "document/EditChecks.h"
#include "io/Importer.h"
#include "io/svg/SVGImport.h"
#include "model/DocumentFormat.h"
#include "pathops/PictureDecoder.h"

#include <QImage>
#include <QMimeData>
#include <QStringDecoder>

#include <algorithm>

namespace kestrova::clipboard {

namespace {

// The text of the clipboard's SVG, or its plain text when it has none.
std::optional<QString> svgText(const QMimeData& data) {
    // SVG data that is too large or not valid UTF-8 is passed over, and the plain text gets its
    // turn.
    if (data.hasFormat(svgMimeType)) {
        const QByteArray bytes = data.data(svgMimeType);
        if (bytes.size() <= maxDataBytes) {
            QStringDecoder decoder(QStringDecoder::Utf8);
            QString text = decoder.decode(bytes);
            if (!decoder.hasError()) return text;
        }
    }
    if (data.hasText()) {
        QString text = data.text();
        // size() counts 16-bit units here, not bytes, so plain text may take up twice the memory
        // of the limit.
        if (text.size() <= maxDataBytes) return text;
    }
    return std::nullopt;
}

} // namespace

std::optional<Item> pictureItem(const QMimeData& data, Point corner) {
    QImage image;
    // Encoded bytes go through the picture decoder and its size limits.
    for (const char* type : {"image/png", "image/tiff"}) {
        // The first type that decodes wins: TIFF is tried only when PNG is absent, too large or
        // unreadable.
        const QString format = QString::fromLatin1(type);
        if (image.isNull() && data.hasFormat(format)) {
            const QByteArray bytes = data.data(format);
            if (bytes.size() <= maxDataBytes) image = PictureDecoder::decode(bytes);
        }
    }
    if (image.isNull() && data.hasImage()) {
        // This image arrives already decoded, so the decoder's limits are applied by hand. The
        // product is taken in 64 bits because 50000 x 50000 would overflow an int.
        image = qvariant_cast<QImage>(data.imageData());
        if (image.width() > PictureDecoder::maxSide || image.height() > PictureDecoder::maxSide ||
            qint64(image.width()) * image.height() > PictureDecoder::maxPixels)
            return std::nullopt;
    }
    if (image.isNull() || image.width() <= 0 || image.height() <= 0) return std::nullopt;
    // The decoded image is encoded afresh whatever form it came in, so the item always holds PNG
    // bytes.
    const QByteArray png = Importer::encodePNG(image);
    if (png.isEmpty()) return std::nullopt;

    // Pixels are divided by the device pixel ratio before the limit applies: 1200 x 600 at ratio 2
    // is 600 x 300, then scaled to 432 x 216.
    const double ratio = image.devicePixelRatio() > 0 ? image.devicePixelRatio() : 1;
    double w = image.width() / ratio, h = image.height() / ratio;
    const double longer = std::max(w, h);
    if (longer > Importer::longestPictureSide) {
        w *= Importer::longestPictureSide / longer;
        h *= Importer::longestPictureSide / longer;
    }
    Item item;
    item.name = QStringLiteral("Image");
    item.kind = Kind::image(ImageSpec{png, w, h});
    item.transform = AffineTransform::translation(corner.x, corner.y);
    item.strokeWidth = 1;
    item.opacity = Importer::pictureOpacity;
    return item;
}

std::optional<QString> svgDocument(const QString& text) {
    const qsizetype start = text.indexOf(u"<svg");
    const qsizetype end = text.lastIndexOf(u"</svg>");
    // Also covers a missing end tag, where `end` is -1, and an end tag that stands before the
    // first "<svg".
    if (start < 0 || end <= start) return std::nullopt;
    // The 6 is the length of "</svg>". In "a <svg></svg> b" start is 2 and end is 7, so 11
    // characters are taken.
    return text.mid(start, end + 6 - start);
}

std::optional<Pasted> read(const QMimeData& data, Point pictureCorner) {
    if (data.hasFormat(itemsMimeType)) {
        const QByteArray json = data.data(itemsMimeType);
        if (json.size() <= maxDataBytes) {
            try {
                Pasted pasted{Pasted::Form::items, DocumentFormat::readItems(json)};
                // Our own form from another program or an older copy may hold
                // numbers an edit could not set; they come in clamped, and
                // items with a transform no edit could set are left out.
                QList<Item> kept;
                kept.reserve(pasted.items.size());
                for (Item& item : pasted.items) {
                    item.renewIDs();
                    if (EditChecks::bringIntoRange(item, &pasted.leftOut))
                        kept.append(std::move(item));
                }
                pasted.items = std::move(kept);
                // Returned even when no item was kept, so the other forms are not tried and
                // leftOut tells the caller why.
                return pasted;
            } catch (const FormatError&) {
                // Passed over: the SVG and picture forms are tried next.
            }
        }
    }
    if (const std::optional<QString> text = svgText(data))
        if (const std::optional<QString> svg = svgDocument(*text)) {
            SVGImport reader;
            // The result of run() is not looked at: whatever items the reader holds afterwards are
            // the paste, possibly none.
            reader.run(svg->toUtf8());
            return Pasted{Pasted::Form::svg, reader.items(), reader.itemsLeftOut()};
        }
    if (std::optional<Item> picture = pictureItem(data, pictureCorner))
        return Pasted{Pasted::Form::picture, {*picture}};
    return std::nullopt;
}

} // namespace kestrova::clipboard
