#pragma once
// Reading what was pasted or dropped: the formats our items travel in on the
// clipboard, and the turning of untrusted transfer data into drawing items,
// without any window. The canvas places what comes out.

#include "model/Item.h"
#include "platform/Point.h"

#include <QList>
#include <QString>

#include <optional>

class QMimeData;

namespace kestrova::clipboard {

// Our items as a JSON array in the document file's item form.
inline const QString itemsMimeType = QStringLiteral("application/x-kestrova-items+json");
// The same items as an SVG document, for other applications.
inline const QString svgMimeType = QStringLiteral("image/svg+xml");

// Transfer data larger than this is passed over unread.
inline constexpr qsizetype maxDataBytes = qsizetype(64) << 20;

// A picture item "Image" made from the image in `data` (PNG or TIFF bytes,
// or the platform's image), stored as PNG, its longer side at most 432
// points, opacity 0.6, its top-left corner at `corner`. None when there is
// no image or it cannot be decoded within the picture limits.
std::optional<Item> pictureItem(const QMimeData& data, Point corner);

// The SVG document inside pasted text: from the first "<svg" to the last
// "</svg>" (chat replies and notes wrap it in other text); none when the
// text holds no such span.
std::optional<QString> svgDocument(const QString& text);

// What a paste brings, tried in this order: our items (with new ids, as
// they were copied), else the items of an SVG document in the SVG or plain
// text (possibly none, when the document holds nothing readable), else a
// picture item with its top-left corner at `pictureCorner`.
// Items whose transform no edit could set are left out and counted
// (EditChecks::bringIntoRange).
struct Pasted {
    enum class Form { items, svg, picture };
    Form form = Form::items;
    QList<Item> items;
    qsizetype leftOut = 0;
};
std::optional<Pasted> read(const QMimeData& data, Point pictureCorner);

} // namespace kestrova::clipboard
