#pragma once
// What the canvas's clipboard and drops share: the formats our items travel
// in and the reading of a picture out of untrusted transfer data.

#include "model/Item.h"
#include "platform/Point.h"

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

} // namespace kestrova::clipboard
