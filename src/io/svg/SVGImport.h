#pragma once
// Stand-in for the SVG reader until it lands: reads nothing.

#include "model/Item.h"

#include <QByteArray>
#include <QList>

namespace kestrova::SVGImport {

// The items of an SVG document (whatever was read before malformed XML).
QList<Item> read(const QByteArray& bytes);

} // namespace kestrova::SVGImport
