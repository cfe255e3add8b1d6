#pragma once
// Items and pictures for geometry tests: shapes from path data with the
// default grey fill, pictures drawn in memory, Roboto text with a font store
// of the test's own, and measures of sub-path
// lists (bounds, area, distance to a region).

#include "model/Item.h"
#include "model/PathGeometry.h"
#include "model/SVGPath.h"
#include "pathops/Geometry.h"
#include "pathops/PathOps.h"
#include "support/FilledItems.h"
#include "text/FontStoreSupport.h"

#include <QBuffer>
#include <QImage>
#include <QPainter>
#include <QTemporaryDir>

#include <algorithm>
#include <cmath>
#include <limits>

namespace kestrova::artfixtures {

inline const RGBA grey = test::shapeGrey;

inline Item shape(Kind kind, AffineTransform t = {}) {
    return test::filledItem(std::move(kind), t, grey);
}

inline Item pathItem(const char* d, AffineTransform t = {}) {
    return shape(Kind::path(SVGPath::parse(std::string_view(d))), t);
}

inline Item picture(const QImage& image, double w, double h, AffineTransform t = {}) {
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    Item item;
    item.kind = Kind::image(ImageSpec{bytes, w, h});
    item.transform = t;
    item.strokeWidth = 1;
    return item;
}

// 1000 × 1000 px, transparent, with an opaque disc filling the circle
// inscribed in (200, 200, 600, 600).
inline QImage seeThroughImage() {
    QImage image(1000, 1000, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(QColor::fromRgbF(0.9f, 0.2f, 0.1f, 1));
    painter.drawEllipse(QRectF(200, 200, 600, 600));
    return image;
}

// 100 × 100 px grey without alpha, white with a black 20 × 20 square at (10, 10).
inline QImage opaqueImage() {
    QImage image(100, 100, QImage::Format_Grayscale8);
    image.fill(255);
    QPainter painter(&image);
    painter.fillRect(QRectF(10, 10, 20, 20), Qt::black);
    return image;
}

// Installs a font store holding Roboto 400 for the fixture's lifetime.
class RobotoStore {
public:
    RobotoStore() {
        FontStore::setShared(test::robotoStore(dir_));
        Geometry::resetShared();
    }
    ~RobotoStore() {
        Geometry::resetShared();
        FontStore::setShared(nullptr);
    }
    RobotoStore(const RobotoStore&) = delete;
    RobotoStore& operator=(const RobotoStore&) = delete;

private:
    QTemporaryDir dir_;
};

inline Item text(const QString& string, double size = 100, AffineTransform t = {}) {
    return shape(Kind::text(test::robotoText(string, size)), t);
}

inline Rect boundsOf(const QList<SubPath>& subs) {
    return toPath(subs).pathBoundingBox();
}

inline bool near(const Rect& a, const Rect& b, double tol) {
    return std::abs(a.minX() - b.minX()) < tol && std::abs(a.minY() - b.minY()) < tol &&
           std::abs(a.width() - b.width()) < tol && std::abs(a.height() - b.height()) < tol;
}

// Area of a normalised region (holes subtract).
inline double regionArea(const PolygonList& region) {
    double sum = 0;
    for (const Polygon& p : region)
        sum += PathOps::signedArea(p);
    return std::abs(sum);
}

inline double areaOf(const QList<SubPath>& subs) {
    return regionArea(PathOps::unite(PathOps::flattenedPolygons(subs), PathOps::FillRule::evenOdd));
}

// Distance from p to the boundary of a region.
inline double distanceToBoundary(Point p, const PolygonList& region) {
    double best = std::numeric_limits<double>::infinity();
    for (const Polygon& poly : region)
        for (std::size_t i = 0; i < poly.size(); ++i)
            best = std::min(best, distanceToSegment(p, poly[i], poly[(i + 1) % poly.size()]));
    return best;
}

// Whether p lies inside a normalised region (even-odd over all rings).
inline bool regionContains(const PolygonList& region, Point p) {
    bool inside = false;
    for (const Polygon& poly : region) {
        const std::size_t n = poly.size();
        for (std::size_t i = 0, j = n - 1; i < n; j = i++) {
            const Point a = poly[i], b = poly[j];
            if ((a.y > p.y) != (b.y > p.y) && p.x < (b.x - a.x) * (p.y - a.y) / (b.y - a.y) + a.x)
                inside = !inside;
        }
    }
    return inside;
}

// Points along every segment of the sub-paths, `per` per segment.
inline Polygon samples(const QList<SubPath>& subs, int per = 16) {
    Polygon out;
    for (const SubPath& sub : subs)
        for (const PathSegment& seg : segments(sub))
            for (int j = 0; j < per; ++j)
                out.push_back(seg.pointAt(double(j) / per));
    return out;
}

} // namespace kestrova::artfixtures
