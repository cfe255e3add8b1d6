#include "render/ItemPainter.h"

#include "model/Stroke.h"
#include "pathops/Geometry.h"
#include "pathops/PictureDecoder.h"
#include "render/Srgb.h"

#include <QPaintDevice>
#include <QPainter>
#include <QPainterPath>
#include <QRect>
#include <QTransform>

#include <algorithm>
#include <cmath>
#include <optional>

namespace kestrova {

namespace {

// Whether every point of the path is a finite number.
bool allFinite(const Path& path) {
    const std::vector<PathElement>& elements = path.elements();
    return std::all_of(elements.begin(), elements.end(), [](const auto& e) {
        for (int i = 0; i < e.pointCount(); ++i)
            if (!e.pts[i].isFinite()) return false;
        return true;
    });
}

// Paths of fewer elements are filled and stroked whole: cutting them costs
// more than it saves.
constexpr int cutElements = 256;

// The world rectangle the painter can still paint in (its clip, within its
// device), out to two device pixels for the smoothing of edges; none when
// it is not known.
std::optional<QRectF> paintableArea(QPainter& painter) {
    const QPaintDevice* device = painter.device();
    if (!device) return std::nullopt;
    const QTransform& toDevice = painter.transform();
    bool invertible = false;
    const QTransform toWorld = toDevice.inverted(&invertible);
    if (!invertible) return std::nullopt;
    const double ratio = device->devicePixelRatioF();
    QRectF area(0, 0, device->width() / ratio, device->height() / ratio);
    if (painter.hasClipping()) area &= toDevice.mapRect(painter.clipBoundingRect());
    if (area.isEmpty()) return QRectF();
    return toWorld.mapRect(area.adjusted(-2, -2, 2, 2));
}

// `path` without the subpaths whose control points, widened by `reach`, stay
// outside `area`. Such a subpath adds nothing inside the area: to a fill, as
// its winding is zero outside it, nor to a stroke, whose pen stays within
// `reach` of it. What is kept is drawn as before, point for point; the path
// itself when every subpath stays.
QPainterPath reaching(const QPainterPath& path, const QRectF& area, double reach) {
    const int n = path.elementCount();
    if (n < cutElements) return path;
    const double left = area.left() - reach, right = area.right() + reach;
    const double top = area.top() - reach, bottom = area.bottom() + reach;
    const QRectF all = path.controlPointRect();
    if (all.left() >= left && all.right() <= right && all.top() >= top && all.bottom() <= bottom)
        return path;
    QPainterPath kept;
    kept.setFillRule(path.fillRule());
    bool dropped = false;
    for (int start = 0; start < n;) {
        const QPainterPath::Element first = path.elementAt(start);
        double x0 = first.x, x1 = first.x, y0 = first.y, y1 = first.y;
        int end = start + 1;
        for (; end < n; ++end) {
            const QPainterPath::Element e = path.elementAt(end);
            if (e.isMoveTo()) break;
            x0 = std::min(x0, e.x);
            x1 = std::max(x1, e.x);
            y0 = std::min(y0, e.y);
            y1 = std::max(y1, e.y);
        }
        if (x1 < left || x0 > right || y1 < top || y0 > bottom) {
            dropped = true;
        } else {
            for (int i = start; i < end; ++i) {
                const QPainterPath::Element e = path.elementAt(i);
                if (e.isMoveTo()) {
                    kept.moveTo(e.x, e.y);
                } else if (e.isLineTo()) {
                    kept.lineTo(e.x, e.y);
                } else if (e.isCurveTo() && i + 2 < end) {
                    const QPainterPath::Element c2 = path.elementAt(i + 1);
                    const QPainterPath::Element to = path.elementAt(i + 2);
                    kept.cubicTo(e.x, e.y, c2.x, c2.y, to.x, to.y);
                    i += 2;
                }
            }
        }
        start = end;
    }
    return dropped ? kept : path;
}

double strokeWidthOf(const Item& item) {
    return item.strokeWidth * strokeScale(item.transform);
}

// How far an item's paint reaches past its outline: the mitre points of
// its stroke (a mitre of strokeMiterLimit widths reaches half of that from
// the outline) and one point for the smoothing of edges.
double paintMargin(const Item& item) {
    if (const QList<Item>* children = item.kind.asGroup()) {
        double m = 1;
        for (const Item& child : *children)
            if (!child.hidden) m = std::max(m, paintMargin(child));
        return m;
    }
    if (!item.stroke || !(item.strokeWidth > 0)) return 1;
    const AffineTransform& t = item.transform;
    const double reach = strokeMiterLimit / 2 * item.strokeWidth *
                         std::max(std::hypot(t.a, t.b), std::hypot(t.c, t.d));
    return std::isfinite(reach) ? reach + 1 : 1;
}

// The world rectangle an item's outline covers: its bounds, and for texts
// also the glyphs, which may reach past the text's box.
Rect inkBounds(const Item& item) {
    Geometry& geometry = Geometry::shared();
    if (const QList<Item>* children = item.kind.asGroup()) {
        Rect box = Rect::null();
        for (const Item& child : *children)
            if (!child.hidden) box = box.united(inkBounds(child));
        return box;
    }
    Rect box = geometry.worldBounds(item);
    if (item.kind.isText())
        if (const std::optional<Path> path = geometry.worldPath(item))
            box = box.united(path->pathBoundingBox());
    return box;
}

// The device's pixels, in the coordinates of the painter's transform
// scaled by the device's pixel ratio.
QRect devicePixels(const QPaintDevice& device) {
    if (const auto* image = dynamic_cast<const QImage*>(&device)) return image->rect();
    const double ratio = device.devicePixelRatioF();
    return QRect(0, 0, int(std::ceil(device.width() * ratio)),
                 int(std::ceil(device.height() * ratio)));
}

} // namespace

ItemPainter::ItemPainter()
    : ItemPainter([](const Item&, const ImageSpec& picture) {
          return PictureDecoder::decode(picture.data);
      }) {}

ItemPainter::ItemPainter(Pictures pictures) : pictures_(std::move(pictures)) {}

QPen ItemPainter::strokePen(const QColor& color, double width) {
    // Qt's plain mitre join clips the point instead of bevelling it; its
    // SVG form counts the limit as drawings do.
    QPen pen(color, width);
    pen.setCapStyle(Qt::FlatCap);
    pen.setJoinStyle(Qt::SvgMiterJoin);
    pen.setMiterLimit(strokeMiterLimit);
    return pen;
}

Rect ItemPainter::paintBounds(const Item& item) {
    const Rect box = inkBounds(item);
    if (box.isNull()) return box;
    const double m = paintMargin(item);
    return box.insetBy(-m, -m);
}

void ItemPainter::draw(QPainter& painter, const Item& item) {
    if (item.hidden) return;
    if (const QList<Item>* children = item.kind.asGroup()) {
        if (item.opacity < 1) {
            drawGroup(painter, item, *children);
            return;
        }
        for (const Item& child : *children)
            draw(painter, child);
        return;
    }
    // A leaf is left out only when nothing it paints can reach the visible
    // rectangle: its mitre points reach far past its outline.
    if (visible) {
        const Rect bounds = paintBounds(item);
        if (!bounds.isNull() && !bounds.intersects(*visible)) return;
    }
    if (const ImageSpec* picture = item.kind.asImage()) {
        drawPicture(painter, item, *picture);
        return;
    }
    if (const std::optional<Shape> shape = shapeOf(item)) paint(painter, *shape, false);
}

ItemPainter::Outline& ItemPainter::outline(const Item& item, const Path& world) {
    Outline& entry = outlines_[item.id];
    if (!entry.source.sharesStorage(world) || entry.evenOdd != item.evenOdd ||
        (entry.path.isEmpty() && !world.isEmpty())) {
        const bool finite = allFinite(world);
        entry = Outline{world,
                        item.evenOdd,
                        finite,
                        finite ? world.toQPainterPath(item.evenOdd) : QPainterPath(),
                        {}};
    }
    return entry;
}

std::optional<ItemPainter::Shape> ItemPainter::shapeOf(const Item& item, bool pathsLater) {
    Geometry& geometry = Geometry::shared();
    const std::optional<Path> world = geometry.worldPath(item);
    if (!world || world->isEmpty()) return std::nullopt;
    const TextSpec* textSpec = item.kind.asText();
    Shape shape;
    Outline* kept = nullptr; // texts keep theirs, with their glyphs
    if (pathsLater && !textSpec) {
        shape.source = *world;
        shape.evenOdd = item.evenOdd;
    } else {
        kept = &outline(item, *world);
        if (!kept->finite) return std::nullopt;
        shape.path = kept->path;
    }
    shape.opacity = item.opacity;
    const TextLayoutPtr layout = textSpec ? geometry.layout(*textSpec) : nullptr;
    const bool faded = fadePendingText && layout && !layout->loaded();
    if (item.fill) {
        const QColor color = srgb(*item.fill, faded ? 0.35 : 1);
        shape.fill = color;
        if (kept && layout && color.alpha() == 255 && item.opacity >= 1) {
            Outline& entry = *kept;
            if (!entry.glyphs) {
                entry.glyphs.emplace();
                for (const TextLayout::GlyphOutline& glyph : layout->glyphs()) {
                    QPainterPath p = glyph.path.applying(item.transform).toQPainterPath();
                    p.setFillRule(item.evenOdd ? Qt::OddEvenFill : Qt::WindingFill);
                    entry.glyphs->append(p);
                }
            }
            shape.glyphs = entry.glyphs;
        }
    }
    const double width = strokeWidthOf(item);
    if (item.stroke && item.strokeWidth > 0 && std::isfinite(width)) {
        shape.stroke = srgb(*item.stroke);
        shape.strokeWidth = width;
    }
    return shape;
}

void ItemPainter::makePaths(Recording& shapes) {
    for (Shape& shape : shapes)
        if (shape.source && allFinite(*shape.source))
            shape.path = shape.source->toQPainterPath(shape.evenOdd);
}

QPainterPath ItemPainter::ownCopy(const QPainterPath& path) {
    // Moving a point to where it is detaches the copy.
    if (path.isEmpty()) return path;
    QPainterPath copy = path;
    const QPainterPath::Element first = copy.elementAt(0);
    copy.setElementPositionAt(0, first.x, first.y);
    return copy;
}

void ItemPainter::paint(QPainter& painter, const Shape& shape, bool ownPaths) {
    // A long path of many subpaths (an outlined text) of which the painter
    // can reach a part only (a band, a strip a pan shows, the edge of the
    // canvas) is cut to the subpaths that reach it: Qt turns every curve of
    // a path it strokes into lines, also those it then clips away.
    std::optional<QRectF> area;
    if (shape.path.elementCount() >= cutElements) area = paintableArea(painter);
    const double penReach =
        shape.stroke ? shape.strokeWidth / 2 * std::max(strokeMiterLimit, 1.5) : 0;
    auto own = [&](const QPainterPath& path, double reach) {
        if (area) {
            QPainterPath cut = reaching(path, *area, reach);
            // A new path is this painter's own already.
            if (cut.elementCount() != path.elementCount()) return cut;
        }
        return ownPaths ? ownCopy(path) : path;
    };
    // Only the opacity is set here (fillPath and strokePath leave the pen
    // and brush as they were): the painter's state is saved only for it,
    // as thousands of small shapes pay for every save.
    const bool translucent = shape.opacity < 1;
    if (translucent) {
        painter.save();
        painter.setOpacity(shape.opacity);
    }
    if (shape.fill) {
        if (shape.glyphs) {
            for (const QPainterPath& glyph : *shape.glyphs)
                painter.fillPath(own(glyph, 0), *shape.fill);
        } else {
            painter.fillPath(own(shape.path, 0), *shape.fill);
        }
    }
    if (shape.stroke)
        painter.strokePath(own(shape.path, penReach), strokePen(*shape.stroke, shape.strokeWidth));
    if (translucent) painter.restore();
}

void ItemPainter::paintRows(QPainter& painter, const Recording& shapes, const QTransform& toDevice,
                            const QRect& clip) {
    for (const Shape& shape : shapes) {
        // Past the smoothing of edges, which the bounds hold only at one
        // device pixel per point or more.
        if (!shape.bounds.isNull() && shape.bounds.isFinite()) {
            const QRectF device = toDevice.mapRect(shape.bounds.toQRectF()).adjusted(-2, -2, 2, 2);
            if (device.bottom() < clip.top() || device.top() > clip.bottom() + 1) continue;
        }
        paint(painter, shape, true);
    }
}

bool ItemPainter::record(const Item& item, Recording& into, bool pathsLater) {
    if (item.hidden) return true;
    if (const QList<Item>* children = item.kind.asGroup()) {
        if (item.opacity < 1) return false;
        for (const Item& child : *children)
            if (!record(child, into, pathsLater)) return false;
        return true;
    }
    const Rect bounds = paintBounds(item);
    if (visible && !bounds.isNull() && !bounds.intersects(*visible)) return true;
    if (item.kind.isImage()) return false;
    if (std::optional<Shape> shape = shapeOf(item, pathsLater)) {
        shape->bounds = bounds;
        into.push_back(std::move(*shape));
    }
    return true;
}

void ItemPainter::drawPicture(QPainter& painter, const Item& item, const ImageSpec& picture) {
    if (!item.transform.isFinite()) return;
    const QImage image = pictures_(item, picture);
    if (image.isNull()) return;
    painter.save();
    painter.setTransform(item.transform.toQTransform(), true);
    painter.setOpacity(item.opacity);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    painter.drawImage(QRectF(0, 0, picture.width, picture.height), image);
    painter.restore();
}

// The children are drawn into a layer of the device's pixels that covers
// their paint, which is then blended at the group's opacity: overlapping
// children do not show through one another.
void ItemPainter::drawGroup(QPainter& painter, const Item& group, const QList<Item>& children) {
    const QPaintDevice* device = painter.device();
    if (!device) return;
    Rect region = paintBounds(group);
    if (region.isNull() || !region.isFinite()) return;
    if (visible) region = region.intersected(*visible);
    if (region.isNull()) return;

    const double ratio = device->devicePixelRatioF();
    const QTransform toDevice = painter.transform() * QTransform::fromScale(ratio, ratio);
    const QRect pixels =
        toDevice.mapRect(region.toQRectF()).toAlignedRect().intersected(devicePixels(*device));
    if (pixels.isEmpty()) return;
    QImage layer(pixels.size(), QImage::Format_ARGB32_Premultiplied);
    if (layer.isNull()) return;
    layer.fill(Qt::transparent);
    {
        QPainter inner(&layer);
        inner.setRenderHints(painter.renderHints());
        inner.setTransform(toDevice * QTransform::fromTranslate(-pixels.left(), -pixels.top()));
        for (const Item& child : children)
            draw(inner, child);
    }
    painter.save();
    painter.resetTransform();
    painter.scale(1 / ratio, 1 / ratio);
    painter.setOpacity(group.opacity);
    painter.drawImage(pixels.topLeft(), layer);
    painter.restore();
}

} // namespace kestrova
