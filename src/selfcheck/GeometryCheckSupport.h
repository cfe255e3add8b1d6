#pragma once
// Small pieces the trace, outline and die-line checks share: inked areas,
// test pictures as PNG data and rectangle texts.

#include "model/Item.h"
#include "platform/Point.h"
#include "platform/Rect.h"

#include <QByteArray>
#include <QList>
#include <QString>

class QImage;

namespace kestrova::selfcheck {

// The absolute value of the summed signed areas of the polygons: holes,
// which wind the other way, subtract.
double summedArea(const PolygonList& polygons);

// The picture as PNG data (no text chunks); empty when it cannot be encoded.
QByteArray pngData(const QImage& image);

// A picture item of width × height points holding the PNG data, without
// fill or stroke, stroke width 1, placed by the transform.
Item pictureItem(const QByteArray& png, double width, double height,
                 const AffineTransform& transform);

// "(x, y, width, height)" with two decimals each.
QString rectText(const Rect& r);

} // namespace kestrova::selfcheck
