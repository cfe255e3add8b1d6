#pragma once
// Grey test pictures for the tracer, drawn in memory, together with the true
// outlines of what was drawn, so that traced curves can be measured against
// them. Shared by the tracer tests and the tracer benchmark.

#include "model/PathNode.h"
#include "platform/Point.h"

#include <QImage>
#include <QList>
#include <QPainter>
#include <QPainterPath>

#include <algorithm>
#include <cmath>
#include <limits>
#include <numbers>
#include <random>
#include <string>
#include <vector>

namespace kestrova::tracefixtures {

// One true boundary: a circle or a closed polygon.
struct TrueBoundary {
    bool isCircle = false;
    Point centre;
    double radius = 0;
    std::vector<Point> polygon;

    static TrueBoundary circle(Point c, double r) { return {true, c, r, {}}; }
    static TrueBoundary ring(std::vector<Point> pts) { return {false, {}, 0, std::move(pts)}; }

    double distanceTo(Point p) const {
        if (isCircle) return std::abs(distance(p, centre) - radius);
        double best = std::numeric_limits<double>::infinity();
        for (std::size_t i = 0; i < polygon.size(); ++i) {
            const Point a = polygon[i];
            const Point b = polygon[(i + 1) % polygon.size()];
            const Point ab = b - a;
            const double l2 = dot(ab, ab);
            const double t = l2 > 0 ? std::clamp(dot(p - a, ab) / l2, 0.0, 1.0) : 0;
            best = std::min(best, distance(p, a + t * ab));
        }
        return best;
    }
};

struct Fixture {
    std::string name;
    QImage image; // Format_Grayscale8
    std::vector<TrueBoundary> boundaries;
};

inline std::vector<Point> rectangle(double x, double y, double w, double h) {
    return {{x, y}, {x + w, y}, {x + w, y + h}, {x, y + h}};
}

inline std::vector<Point> transformed(const std::vector<Point>& pts, const QTransform& t) {
    std::vector<Point> out;
    for (Point p : pts) {
        const QPointF q = t.map(QPointF(p.x, p.y));
        out.emplace_back(q.x(), q.y());
    }
    return out;
}

inline QPainterPath polygonPath(const std::vector<Point>& pts) {
    QPainterPath path;
    path.moveTo(pts[0].x, pts[0].y);
    for (std::size_t i = 1; i < pts.size(); ++i)
        path.lineTo(pts[i].x, pts[i].y);
    path.closeSubpath();
    return path;
}

// Paints on white with antialiasing and hands back the grey picture.
template <typename Paint> QImage draw(int w, int h, Paint&& paint) {
    QImage rgb(w, h, QImage::Format_RGB32);
    rgb.fill(Qt::white);
    QPainter painter(&rgb);
    painter.setRenderHint(QPainter::Antialiasing, true);
    painter.setPen(Qt::NoPen);
    painter.setBrush(Qt::black);
    paint(painter);
    painter.end();
    return rgb.convertToFormat(QImage::Format_Grayscale8);
}

// A disc of radius 300 in the middle of a 1200 × 1200 picture.
inline Fixture circle() {
    Fixture f{"circle", {}, {TrueBoundary::circle({600, 600}, 300)}};
    f.image = draw(1200, 1200, [](QPainter& p) { p.drawEllipse(QRectF(300, 300, 600, 600)); });
    return f;
}

// An 800 × 600 frame with a 300 × 250 hole and a 3 × 3 speck meant to be
// dropped as noise.
inline Fixture frame() {
    Fixture f{"frame",
              {},
              {TrueBoundary::ring(rectangle(100, 100, 800, 600)),
               TrueBoundary::ring(rectangle(300, 250, 300, 250))}};
    f.image = draw(1200, 900, [](QPainter& p) {
        p.fillRect(QRectF(100, 100, 800, 600), Qt::black);
        p.fillRect(QRectF(300, 250, 300, 250), Qt::white);
        p.fillRect(QRectF(1000, 800, 3, 3), Qt::black);
    });
    return f;
}

// Two straight lines 800 pixels long at 0.2 radians, 1.5 and 3 pixels thick.
inline Fixture lines() {
    Fixture f{"lines", {}, {}};
    const auto lineTransform = [](double y) {
        QTransform t;
        t.translate(200, y);
        t.rotateRadians(0.2);
        return t;
    };
    const std::vector<std::vector<Point>> shapes{
        transformed(rectangle(0, -0.75, 800, 1.5), lineTransform(150)),
        transformed(rectangle(0, -1.5, 800, 3), lineTransform(400))};
    for (const auto& s : shapes)
        f.boundaries.push_back(TrueBoundary::ring(s));
    f.image = draw(1200, 600, [&](QPainter& p) {
        for (const auto& s : shapes)
            p.drawPath(polygonPath(s));
    });
    return f;
}

// A 2400 × 2400 sheet of 324 stickers: discs, rings, rotated rectangles,
// triangles and stars, one per cell of an 18 × 18 grid, from a fixed seed.
inline Fixture stickerSheet() {
    Fixture f{"sticker sheet", {}, {}};
    std::mt19937 rng(20240611);
    const auto uniform = [&](double lo, double hi) {
        return std::uniform_real_distribution<double>(lo, hi)(rng);
    };
    constexpr int cells = 18;
    constexpr double cell = 2400.0 / cells;
    QPainterPath ink;
    ink.setFillRule(Qt::OddEvenFill);
    for (int row = 0; row < cells; ++row) {
        for (int col = 0; col < cells; ++col) {
            const Point c{(col + 0.5) * cell + uniform(-6, 6), (row + 0.5) * cell + uniform(-6, 6)};
            const double angle = uniform(0, std::numbers::pi);
            QTransform place;
            place.translate(c.x, c.y);
            place.rotateRadians(angle);
            switch ((row * cells + col) % 5) {
            case 0: {
                const double r = uniform(18, 52);
                f.boundaries.push_back(TrueBoundary::circle(c, r));
                ink.addEllipse(QPointF(c.x, c.y), r, r);
                break;
            }
            case 1: {
                const double r = uniform(35, 52);
                const double inner = r * uniform(0.35, 0.6);
                f.boundaries.push_back(TrueBoundary::circle(c, r));
                f.boundaries.push_back(TrueBoundary::circle(c, inner));
                ink.addEllipse(QPointF(c.x, c.y), r, r);
                ink.addEllipse(QPointF(c.x, c.y), inner, inner);
                break;
            }
            case 2: {
                const double w = uniform(30, 90);
                const double h = uniform(14, 60);
                const auto pts = transformed(rectangle(-w / 2, -h / 2, w, h), place);
                f.boundaries.push_back(TrueBoundary::ring(pts));
                ink.addPath(polygonPath(pts));
                break;
            }
            case 3:
            case 4: {
                const bool star = (row * cells + col) % 5 == 4;
                const int tips = star ? 5 : 3;
                const double outer = uniform(30, 55);
                std::vector<Point> pts;
                for (int i = 0; i < tips * (star ? 2 : 1); ++i) {
                    const double a = i * std::numbers::pi / (star ? tips : 1.5);
                    const double r = star && i % 2 ? outer * 0.45 : outer;
                    pts.emplace_back(r * std::cos(a), r * std::sin(a));
                }
                pts = transformed(pts, place);
                f.boundaries.push_back(TrueBoundary::ring(pts));
                ink.addPath(polygonPath(pts));
                break;
            }
            }
        }
    }
    f.image = draw(2400, 2400, [&](QPainter& p) { p.drawPath(ink); });
    return f;
}

// Point of a cubic at t.
inline Point cubicPoint(Point p0, Point c1, Point c2, Point p3, double t) {
    const double u = 1 - t;
    return u * u * u * p0 + 3 * u * u * t * c1 + 3 * u * t * t * c2 + t * t * t * p3;
}

// Calls `visit` with every segment (p0, c1, c2, p3) of a closed sub-path.
template <typename Visit> void forEachSegment(const SubPath& sub, Visit&& visit) {
    const auto n = sub.nodes.size();
    for (qsizetype i = 0; i < n; ++i) {
        const PathNode& a = sub.nodes[i];
        const PathNode& b = sub.nodes[(i + 1) % n];
        visit(a.p, a.o, b.i, b.p);
    }
}

// Largest distance from the curves to the nearest true boundary, sampling
// every segment at `steps` parameters.
inline double maxError(const QList<SubPath>& paths, const std::vector<TrueBoundary>& truth,
                       int steps = 16) {
    double worst = 0;
    for (const SubPath& sub : paths) {
        forEachSegment(sub, [&](Point p0, Point c1, Point c2, Point p3) {
            for (int s = 0; s < steps; ++s) {
                const Point q = cubicPoint(p0, c1, c2, p3, double(s) / steps);
                double best = std::numeric_limits<double>::infinity();
                for (const TrueBoundary& b : truth)
                    best = std::min(best, b.distanceTo(q));
                worst = std::max(worst, best);
            }
        });
    }
    return worst;
}

// Signed area enclosed by a closed sub-path, from its flattened curves;
// positive for a clockwise run on screen (y down).
inline double signedArea(const SubPath& sub, int steps = 32) {
    std::vector<Point> pts;
    forEachSegment(sub, [&](Point p0, Point c1, Point c2, Point p3) {
        for (int s = 0; s < steps; ++s)
            pts.push_back(cubicPoint(p0, c1, c2, p3, double(s) / steps));
    });
    double sum = 0;
    for (std::size_t i = 0; i < pts.size(); ++i) {
        const Point a = pts[i];
        const Point b = pts[(i + 1) % pts.size()];
        sum += a.x * b.y - b.x * a.y;
    }
    return sum / 2;
}

inline int nodeCount(const QList<SubPath>& paths) {
    int n = 0;
    for (const SubPath& s : paths)
        n += static_cast<int>(s.nodes.size());
    return n;
}

// Sub-paths scaled by (sx, sy): from raster units back to picture pixels.
inline QList<SubPath> scaledPaths(QList<SubPath> paths, double sx, double sy) {
    for (SubPath& sub : paths)
        for (PathNode& n : sub.nodes)
            n = PathNode({n.p.x * sx, n.p.y * sy}, {n.i.x * sx, n.i.y * sy},
                         {n.o.x * sx, n.o.y * sy});
    return paths;
}

} // namespace kestrova::tracefixtures
