// The rectangle, ellipse and line tools: the shape is inserted at the press
// as a tiny item on top of the drawing, reshaped live by the drag inside one
// document gesture, and committed at the release as one step named after
// the shape. A click without a drag makes a shape of the default size.
// Afterwards the select tool returns with the new shape selected.

#include "canvas/CanvasView.h"

#include "document/Document.h"
#include "model/Unit.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace kestrova {

namespace {

// The least width and height the press and the drag give a rectangle or ellipse, so that a drag
// back to its start still leaves a shape with some area.
constexpr double minSide = 0.01;

QString shapeName(Tool tool) {
    switch (tool) {
    case Tool::rect:
        return QStringLiteral("Rectangle");
    case Tool::ellipse:
        return QStringLiteral("Ellipse");
    default:
        return QStringLiteral("Line");
    }
}

// The path runs from the item's own origin to `end` and stays open. The item's translation places
// the start, so a drag has to rewrite just the end.
Kind lineKind(Point end) {
    return Kind::path({SubPath{{PathNode::corner({0, 0}), PathNode::corner(end)}, false}});
}

} // namespace

// For millimetres the size is 25 mm in points, 25 * 72 / 25.4 ≈ 70.87; for other units it is 72
// points, one inch.
double CanvasView::defaultShapeSize(Unit unit) {
    return unit == Unit::mm ? 25 * 72 / 25.4 : 72;
}

void CanvasView::createMouseDown(Point world, const PointerEvent&) {
    Document* d = doc();
    if (!d) return;
    const Point p = snapPoint(world, {});
    const Tool shape = tool_ == Tool::rect || tool_ == Tool::ellipse ? tool_ : Tool::line;

    Item item;
    item.name = shapeName(shape);
    item.transform = AffineTransform::translation(p.x, p.y);
    item.strokeWidth = 1;
    if (shape == Tool::line) {
        item.kind = lineKind({0, 0});
        item.stroke = RGBA{0, 0, 0, 1};
    } else {
        item.kind =
            shape == Tool::rect ? Kind::rect(minSide, minSide, 0) : Kind::ellipse(minSide, minSide);
        item.fill = RGBA{0.78, 0.78, 0.78, 1};
    }

    // This gesture stays open through the drag and is closed by endCreate(), which joins the
    // insertion and the reshaping into one step.
    d->beginGesture();
    d->change(item.name,
              [&](Drawing& drawing) { drawing.insert(item, std::nullopt, drawing.items.size()); });
    d->setSelection({item.id});
    // The drag keeps the snapped press point, not the raw one, as its fixed start.
    drag = DragCase::Create{shape, p, item.id};
}

void CanvasView::dragCreate(Tool shape, Point s, const Uuid& id, Point world,
                            const Modifiers& modifiers) {
    Document* d = doc();
    if (!d) return;
    guides.clear();
    // The new shape is excluded, since it would otherwise snap to its own edges.
    Point q = snapPoint(world, {id});

    if (shape != Tool::rect && shape != Tool::ellipse) {
        // Shift turns the line to the nearest multiple of 45° and keeps its length. An offset of
        // (10, 3) lies at about 16.7°, which rounds to 0°, so the end goes to (10.44, 0) from the
        // start.
        if (modifiers.shift) {
            const Point v = q - s;
            const double length = std::hypot(v.x, v.y);
            const double quarter = std::numbers::pi / 4;
            const double a = std::round(std::atan2(v.y, v.x) / quarter) * quarter;
            q = s + Point{length * std::cos(a), length * std::sin(a)};
        }
        const Point e = q - s;
        d->beginGesture();
        d->change(shapeName(shape), [&](Drawing& drawing) {
            drawing.update(id, [&](Item& item) { item.kind = lineKind(e); });
        });
        if (onStatus) {
            const Unit unit = d->drawing.unit;
            onStatus(unitFormat(std::hypot(e.x, e.y), unit) + QLatin1Char(' ') +
                     unitRawValue(unit));
        }
        return;
    }

    // Shift makes the sides equal by the longer one and keeps the direction of the drag on both
    // axes: from (0, 0), a pointer at (30, -10) gives m = 30 and the corner (30, -30).
    if (modifiers.shift) {
        const double m = std::max(std::abs(q.x - s.x), std::abs(q.y - s.y));
        q = {q.x < s.x ? s.x - m : s.x + m, q.y < s.y ? s.y - m : s.y + m};
    }
    // Option grows the shape around the start by mirroring the pointer through it: with s = (10,
    // 10) and q = (14, 13), c is (6, 7) and the size 8 × 6. As this follows the Shift step, both
    // keys together give a square centred on the start.
    const Point c = modifiers.option ? Point{2 * s.x - q.x, 2 * s.y - q.y} : s;
    const double w = std::max(minSide, std::abs(q.x - c.x));
    const double h = std::max(minSide, std::abs(q.y - c.y));
    // Kinds hold a size but no position, so a drag to the left or upwards has to move the item's
    // origin as well.
    const Point o{std::min(q.x, c.x), std::min(q.y, c.y)};
    d->beginGesture();
    d->change(shapeName(shape), [&](Drawing& drawing) {
        drawing.update(id, [&](Item& item) {
            item.transform = AffineTransform::translation(o.x, o.y);
            item.kind = shape == Tool::rect ? Kind::rect(w, h, 0) : Kind::ellipse(w, h);
        });
    });
}

void CanvasView::endCreate(Tool shape, Point, const Uuid& id) {
    Document* d = doc();
    if (!d) return;
    // Without a drag the item still has its tiny size from the press. The transform is left alone,
    // so the default shape starts at the snapped press point, and a line runs along x.
    if (!dragStarted) {
        const double size = defaultShapeSize(d->drawing.unit);
        d->beginGesture();
        d->change(shapeName(shape), [&](Drawing& drawing) {
            drawing.update(id, [&](Item& item) {
                if (shape == Tool::rect)
                    item.kind = Kind::rect(size, size, 0);
                else if (shape == Tool::ellipse)
                    item.kind = Kind::ellipse(size, size);
                else
                    item.kind = lineKind({size, 0});
            });
        });
    }
    // The gesture ends before the tool changes, so the step is complete by the time the select
    // tool is back.
    d->endGesture(shapeName(shape));
    if (onStatus) onStatus(QString());
    setTool(Tool::select);
}

} // namespace kestrova
