#pragma once
// A picture painted in horizontal bands of whole rows at once: each band
// on a painter of its own clipped to its rows, on the calling thread and
// idle threads of the global pool. What is painted over a band's rows is
// what painting it over the whole image in one go with the image as the
// clip lays on them: Qt works out every pixel's coverage of a path from
// the whole path, and the clip only leaves rows out. (Without any clip,
// Qt's raster engine lays wide strokes up to 2 of 255 apart from that.)

#include <QImage>
#include <QRect>

#include <functional>

class QPainter;

namespace kestrova {

// Calls `paint` once per band with a painter on `image` whose transform is
// the identity (device pixels, whatever the image's pixel ratio), clipped
// to the band's rows, and those rows. Bands are painted at the same time:
// `paint` may read shared data but writes only through its painter.
// `bands` is how many, at most; 0 for as many as the threads at hand pay.
void paintInBands(QImage& image, const std::function<void(QPainter&, const QRect&)>& paint,
                  int bands = 0);

// The same over memory whose pixels are not set yet (as reusedImage gives
// it): each band makes its rows transparent before it paints them, so that
// the clearing of a large bitmap is shared by the threads as well.
void paintClearedInBands(QImage& image, const std::function<void(QPainter&, const QRect&)>& paint);

} // namespace kestrova
