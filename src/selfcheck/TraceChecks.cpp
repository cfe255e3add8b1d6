// The trace checks: three grey pictures drawn in memory are traced with
// fixed options and the curves measured against what was drawn; then the
// frame picture is placed in the document, traced into layers through the
// trace command and flattened.
#include "selfcheck/SelfTest.h"

#include "document/Document.h"
#include "model/PathGeometry.h"
#include "pathops/Geometry.h"
#include "pathops/PathOps.h"
#include "pathops/Tracer.h"
#include "selfcheck/GeometryCheckSupport.h"

#include <QElapsedTimer>
#include <QImage>
#include <QPainter>
#include <QPainterPath>
#include <QStringList>
#include <QTransform>

#include <algorithm>
#include <array>
#include <cmath>
#include <limits>

namespace kestrova {
namespace {

using selfcheck::summedArea;

// A grey picture 1200 pixels wide: white, with what `paint` draws in black
// (y down from the top edge), smoothed at the edges.
template <typename Paint> QImage greyPicture(int height, Paint&& paint) {
    QImage rgb(1200, height, QImage::Format_RGB32);
    rgb.fill(Qt::white);
    QPainter painter(&rgb);
    painter.setRenderHint(QPainter::Antialiasing, true);
    painter.setPen(Qt::NoPen);
    painter.setBrush(Qt::black);
    paint(painter);
    painter.end();
    return rgb.convertToFormat(QImage::Format_Grayscale8);
}

// A disc of radius 300 around (600, 600).
QImage circlePicture() {
    return greyPicture(1200, [](QPainter& p) { p.drawEllipse(QRectF(300, 300, 600, 600)); });
}

// An 800 × 600 frame with a 300 × 250 hole and a 3 × 3 speck that the
// noise setting drops.
QImage framePicture() {
    return greyPicture(900, [](QPainter& p) {
        p.fillRect(QRectF(100, 100, 800, 600), Qt::black);
        p.fillRect(QRectF(300, 250, 300, 250), Qt::white);
        p.fillRect(QRectF(1000, 800, 3, 3), Qt::black);
    });
}

// Two lines 800 pixels long at 0.2 radians, 1.5 and 3 pixels thick. The
// rectangles are carried through their placement before they are filled,
// so that the edges are rasterised exactly where they lie.
QImage linesPicture() {
    return greyPicture(600, [](QPainter& p) {
        const auto line = [&](double y, double thickness) {
            QTransform place;
            place.translate(200, y);
            place.rotateRadians(0.2);
            QPainterPath rectangle;
            rectangle.addRect(QRectF(0, -thickness / 2, 800, thickness));
            p.drawPath(place.map(rectangle));
        };
        line(150, 1.5);
        line(400, 3);
    });
}

// The picture traced (never cancelled) and carried back to its pixels.
QList<SubPath> traced(const QImage& picture, const Tracer::Options& options) {
    const std::optional<Tracer::Bitmap> bitmap = Tracer::bitmap(picture);
    if (!bitmap) return {};
    return applying(Tracer::trace(*bitmap, options),
                    AffineTransform::scale(double(picture.width()) / bitmap->w,
                                           double(picture.height()) / bitmap->h));
}

// Largest distance from the circle of radius 300 around (600, 600) of the
// first sub-path's curve at every quarter of every segment; 99 without one.
double circleError(const QList<SubPath>& paths) {
    if (paths.isEmpty()) return 99;
    double worst = -1;
    for (const PathSegment& segment : segments(paths.first()))
        for (const double t : {0.0, 0.25, 0.5, 0.75})
            worst = std::max(worst, std::abs(distance(segment.pointAt(t), {600, 600}) - 300));
    return worst < 0 ? 99 : worst;
}

// Largest distance from a drawn corner of the frame to its nearest anchor.
double cornerError(const QList<SubPath>& paths) {
    static constexpr std::array<Point, 8> corners{Point{100, 100}, Point{900, 100}, Point{900, 700},
                                                  Point{100, 700}, Point{300, 250}, Point{600, 250},
                                                  Point{600, 500}, Point{300, 500}};
    double worst = 0;
    for (const Point corner : corners) {
        double best = 99;
        for (const SubPath& sub : paths)
            for (const PathNode& node : sub.nodes)
                best = std::min(best, distance(node.p, corner));
        worst = std::max(worst, best);
    }
    return worst;
}

// The area of one traced sub-path filled as a shape, divided by the drawn
// length of the lines: the traced thickness.
double lineWidth(const SubPath& sub) {
    Item item;
    item.kind = Kind::path({sub});
    item.fill = RGBA{0.78, 0.78, 0.78, 1};
    item.strokeWidth = 1;
    return summedArea(PathOps::area(item)) / 800;
}

QString nodeCounts(const QList<SubPath>& paths) {
    QStringList counts;
    for (const SubPath& sub : paths)
        counts << QString::number(sub.nodes.size());
    return counts.join(QLatin1Char(','));
}

} // namespace

void SelfTest::traceChecks(Document& document, const selfcheck::Check& check,
                           const selfcheck::UndoGroup& undoGroup) {
    const Tracer::Options standard{128, 50, 50, 25, false};
    const Tracer::Options lightAreas{128, 50, 50, 25, true};
    const Tracer::Options thresholdZero{0, 50, 50, 25, false};

    const QImage circleImage = circlePicture();
    QElapsedTimer clock;
    clock.start();
    const QList<SubPath> circle = traced(circleImage, standard);
    const double circleMs = double(clock.nsecsElapsed()) / 1e6;
    const int circleNodes = circle.isEmpty() ? 0 : int(circle.first().nodes.size());
    check(QStringLiteral("trace circle: one shape"), circle.size() == 1,
          QString::number(circle.size()));
    const double circleOff = circleError(circle);
    check(QStringLiteral("trace circle within 0.5 px"), circleOff < 0.5,
          QString::asprintf("%.2f px off, %d points, %.0f ms", circleOff, circleNodes, circleMs));
    check(QStringLiteral("trace circle: few points"), !circle.isEmpty() && circleNodes < 17,
          QString::number(circleNodes));

    const QImage frame = framePicture();
    const QList<SubPath> frameTrace = traced(frame, standard);
    check(QStringLiteral("trace frame: outside and hole"), frameTrace.size() == 2,
          QString::number(frameTrace.size()) + QStringLiteral(" shapes"));
    check(QStringLiteral("trace frame: 4 corners each"),
          std::all_of(frameTrace.begin(), frameTrace.end(),
                      [](const SubPath& sub) { return sub.nodes.size() == 4; }),
          nodeCounts(frameTrace));
    const double cornerOff = cornerError(frameTrace);
    check(QStringLiteral("trace frame: corners within 0.5 px"), cornerOff < 0.5,
          QString::asprintf("%.2f px", cornerOff));

    std::vector<double> widths;
    for (const SubPath& sub : traced(linesPicture(), standard))
        widths.push_back(lineWidth(sub));
    std::sort(widths.begin(), widths.end());
    QStringList widthTexts;
    for (const double w : widths)
        widthTexts << QString::asprintf("%.2f", w);
    check(QStringLiteral("trace thin lines keep width"),
          widths.size() == 2 && std::abs(widths[0] - 1.5) < 0.25 && std::abs(widths[1] - 3) < 0.25,
          widthTexts.join(QStringLiteral(", ")));

    const qsizetype light = traced(frame, lightAreas).size();
    check(QStringLiteral("trace light areas"), light == 3,
          QString::number(light) + QStringLiteral(" shapes"));
    check(QStringLiteral("threshold 0 traces nothing"), traced(frame, thresholdZero).isEmpty(),
          QString());

    // The frame placed as a picture at 0.36 point per pixel.
    Item picture = selfcheck::pictureItem(selfcheck::pngData(frame), 432, 324,
                                          AffineTransform::translation(36, 36));
    picture.name = QStringLiteral("Image");
    picture.opacity = 0.6;
    undoGroup([&] { document.insert({picture}, QStringLiteral("Place Image"), true); });
    const QList<Item> placed = document.selectedItems();
    if (placed.isEmpty() || !placed.first().kind.isImage()) {
        check(QStringLiteral("place picture"), false, QString());
        return;
    }
    const Uuid pictureID = placed.first().id;
    undoGroup([&] {
        document.applyTrace(pictureID, applying(frameTrace, AffineTransform::scale(0.36, 0.36)));
    });

    QList<Item> selected = document.selectedItems();
    const Rect bounds =
        selected.isEmpty() ? Rect::null() : Geometry::shared().worldBounds(selected.first());
    const Rect expected(72, 72, 288, 216);
    check(QStringLiteral("trace sits on the picture"),
          std::abs(bounds.minX() - expected.minX()) < 0.2 &&
              std::abs(bounds.minY() - expected.minY()) < 0.2 &&
              std::abs(bounds.width() - expected.width()) < 0.2 &&
              std::abs(bounds.height() - expected.height()) < 0.2,
          selfcheck::rectText(bounds) + QStringLiteral(" vs ") + selfcheck::rectText(expected));

    const std::optional<Item> hiddenPicture = document.drawing.find(pictureID);
    check(QStringLiteral("traced picture hidden"), hiddenPicture && hiddenPicture->hidden,
          QString());

    const QList<Item>* layers = selected.isEmpty() ? nullptr : selected.first().kind.asGroup();
    QStringList layerNames;
    if (layers)
        for (const Item& layer : *layers)
            layerNames << layer.name;
    check(QStringLiteral("trace: shape and hole as separate layers"),
          layers && layers->size() == 2 && layers->at(0).name == QStringLiteral("Shape 1") &&
              layers->at(0).fill == RGBA{0, 0, 0, 1} &&
              layers->at(1).name == QStringLiteral("Hole 1") &&
              layers->at(1).fill == RGBA{1, 1, 1, 1},
          layerNames.join(QStringLiteral(", ")));

    undoGroup([&] { document.flatten(); });
    selected = document.selectedItems();
    const QList<SubPath>* flat = selected.isEmpty() ? nullptr : selected.first().kind.asPath();
    const int parts = flat ? int(flat->size()) : 0;
    const double area = selected.isEmpty() ? 0 : summedArea(PathOps::area(selected.first()));
    check(QStringLiteral("flatten trace: one shape with a real hole"),
          selected.size() == 1 && parts == 2 && std::abs(area - 52488) < 524.88,
          QString::asprintf("%d parts, %.0f vs %.0f pt²", parts, area, 52488.0));
}

} // namespace kestrova
