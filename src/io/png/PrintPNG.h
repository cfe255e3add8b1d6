#pragma once
// Items rendered as a PNG for print-then-cut: the art in full colour on a
// transparent background, with every die line's area (Export::isDie) backed
// with opaque white so that the printed sheet is white exactly where the
// machine cuts. The image covers the dies when there are any, else the art,
// with their strokes as drawn (Export::paintBounds), and stores its pixel
// density so that design software places it at its real size.
//
// Main thread only: outlines come from Geometry::shared().

#include "model/Item.h"
#include "platform/Point.h"

#include <QByteArray>
#include <QList>
#include <QSize>
#include <QString>

#include <optional>

namespace kestrova::Export {

// The longest side of a print image, in pixels; larger art is rendered at
// a lower density, which the stored density then states.
inline constexpr int maxPrintPixels = 12000;

struct PrintImage {
    QByteArray png;
    // The covered area in points.
    Size size;
    // The image in pixels and its density in pixels per inch.
    QSize pixels;
    double dpi = 0;
};

// The print image of the items (top-level, back to front) at `dpi` pixels
// per inch, or none when nothing visible has an area, the dpi is not a
// positive number or the image cannot be made or encoded.
std::optional<PrintImage> printPNG(const QList<Item>& items, double dpi);

// printPNG() written to a file atomically: on failure the file is left as
// it was, none is returned and `why` says what went wrong.
std::optional<PrintImage> writePrintPNG(const QString& path, const QList<Item>& items, double dpi,
                                        QString& why);

} // namespace kestrova::Export
