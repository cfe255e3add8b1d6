// The "layout" section: position, size, proportion lock, rotation and
// corner radius of the selection.
#include "inspector/Inspector.h"

#include "document/Document.h"
#include "model/Expression.h"
#include "pathops/Geometry.h"
#include "ui/Buttons.h"
#include "ui/Field.h"

#include <QSettings>

#include <QGridLayout>
#include <QHBoxLayout>

#include <cmath>
#include <numbers>

namespace kestrova {

namespace {

// The selection frame: one item that is not a group gives its local box and
// its transform; anything else the union of the world bounds, unrotated.
struct Frame {
    // Local coordinates for a single item, world coordinates for a group or several items;
    // `transform` maps it to the world in both cases.
    Rect local;
    AffineTransform transform;
    // Points into the list given to selectionFrame(), so that list must outlive the frame. Null
    // means a group or several items, which resize() scales in world space.
    const Item* single = nullptr;
};

// A null box is replaced by a default one, so callers can read its origin and centre without
// testing for null. Callers rule out an empty selection first.
Frame selectionFrame(const QList<Item>& items) {
    Geometry& geometry = Geometry::shared();
    if (items.size() == 1 && !items.front().kind.isGroup()) {
        Rect local = geometry.localBounds(items.front());
        if (local.isNull()) local = Rect();
        return {local, items.front().transform, &items.front()};
    }
    Rect bounds = geometry.bounds(items);
    if (bounds.isNull()) bounds = Rect();
    return {bounds, AffineTransform(), nullptr};
}

} // namespace

// The fields and the button must exist already: this only places them in the grid and then
// attaches their handlers.
void Inspector::buildLayout() {
    auto* grid = new QWidget;
    auto* layout = new QGridLayout(grid);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setHorizontalSpacing(8);
    layout->setVerticalSpacing(8);
    layout->addWidget(xField, 0, 0);
    layout->addWidget(yField, 0, 1);
    layout->addWidget(wField, 1, 0);
    layout->addWidget(hField, 1, 1);
    // The third column holds only this button and has no stretch, so the two field columns share
    // the remaining width equally and stay aligned in all three rows.
    layout->addWidget(ratioButton, 1, 2, Qt::AlignVCenter);
    layout->addWidget(rotField, 2, 0);
    layout->addWidget(radiusField, 2, 1);
    layout->setColumnStretch(0, 1);
    layout->setColumnStretch(1, 1);
    rotField->setToolTip(QStringLiteral("Rotation"));
    radiusField->setToolTip(
        QStringLiteral("Corner radius: rounds rectangles and the sharp corners of paths"));
    addSection(QStringLiteral("layout"), QStringLiteral("Layout"), {grid});
    wireLayout();
}

namespace {

// The union of the selected items' world bounds, null when nothing has any.
Rect unionBounds(const QList<Item>& items) {
    return items.isEmpty() ? Rect::null() : Geometry::shared().bounds(items);
}

// A typed rotation: degree signs and spaces dropped, the rest one whole
// arithmetic expression.
std::optional<double> parseDegrees(QString text) {
    text.remove(QChar(0x00B0));
    text.remove(QLatin1Char(' '));
    if (text.isEmpty()) return std::nullopt;
    return evaluate(text);
}

} // namespace

void Inspector::wireLayout() {
    // The handlers hold a guarded pointer that turns null when the panel is destroyed, so each one
    // tests it before use.
    QPointer<Inspector> self(this);
    // Read at every call rather than captured once, so a change of the document's unit applies to
    // the next edit without wiring the fields again.
    auto unit = [self]() { return self && self->doc() ? self->doc()->drawing.unit : Unit::pt; };
    auto move = [self, unit](Field* field, bool horizontal) {
        field->onCommit = [self, unit, horizontal](const QString& text) {
            Document* d = self ? self->doc() : nullptr;
            if (!d) return;
            const std::optional<double> value = unitParse(text, unit());
            if (!value) {
                // The controls hold no model value to fall back on, so a refresh is what puts the
                // current number back in place of the unreadable text.
                self->refresh();
                return;
            }
            const Rect bounds = unionBounds(d->selectedItems());
            if (bounds.isNull()) return;
            // The typed value is a target for the box's edge, turned into a shift: with the left
            // edge at 15, typing 40 moves the whole selection by 25 and leaves the other axis
            // alone.
            const double dx = horizontal ? *value - bounds.minX() : 0;
            const double dy = horizontal ? 0 : *value - bounds.minY();
            d->transformSelection(QStringLiteral("Move"), [dx, dy](const Rect&) {
                return AffineTransform::translation(dx, dy);
            });
        };
        field->onStep = [self, unit, horizontal](double n) {
            Document* d = self ? self->doc() : nullptr;
            if (!d) return;
            const double delta = n * unitStep(unit());
            d->nudge(horizontal ? delta : 0, horizontal ? 0 : delta);
        };
    };
    move(xField, true);
    move(yField, false);

    auto size = [self, unit](Field* field, bool width) {
        field->onCommit = [self, unit, width](const QString& text) {
            if (!self || !self->doc()) return;
            const std::optional<double> value = unitParse(text, unit());
            if (!value) {
                self->refresh();
                return;
            }
            // Zero or a negative size would give resize() a factor that flattens or mirrors the
            // selection, so it is ignored.
            if (*value <= 0) return;
            if (width)
                self->resize(*value, std::nullopt);
            else
                self->resize(std::nullopt, *value);
        };
        field->onStep = [self, unit, width](double n) {
            if (!self || !self->doc()) return;
            const QSizeF current = self->currentSize();
            const double value =
                (width ? current.width() : current.height()) + n * unitStep(unit());
            // A step never collapses or mirrors the selection: a side that
            // would reach 0 or less stays as it is.
            if (!(value > 0)) return;
            if (width)
                self->resize(value, std::nullopt);
            else
                self->resize(std::nullopt, value);
        };
    };
    size(wField, true);
    size(hField, false);

    // The lock lives in the settings, not in the panel: resize() reads the same key, and a key
    // never written counts as off.
    ratioButton->setOn(QSettings().value(QLatin1String(constrainProportionsKey)).toBool());
    ratioButton->onClick = [self] {
        if (!self) return;
        QSettings settings;
        const bool on = settings.value(QLatin1String(constrainProportionsKey)).toBool();
        settings.setValue(QLatin1String(constrainProportionsKey), !on);
        self->ratioButton->setOn(settings.value(QLatin1String(constrainProportionsKey)).toBool());
        self->ratioButton->update();
    };

    rotField->onCommit = [self](const QString& text) {
        if (!self || !self->doc()) return;
        const std::optional<double> value = parseDegrees(text);
        if (!value) {
            self->refresh();
            return;
        }
        self->setRotation(*value);
    };
    rotField->onStep = [self](double n) {
        if (!self || !self->doc()) return;
        self->setRotation(self->currentRotation() + n);
    };

    radiusField->onCommit = [self, unit](const QString& text) {
        if (!self || !self->doc()) return;
        const std::optional<double> value = unitParse(text, unit());
        if (!value) {
            self->refresh();
            return;
        }
        // A negative entry counts as 0, which makes the corners sharp.
        const double v = std::max(*value, 0.0);
        self->setRadius([v](double) { return v; });
    };
    radiusField->onStep = [self, unit](double n) {
        if (!self || !self->doc()) return;
        const double delta = n * unitStep(unit());
        // Each item steps from its own radius, so differing radii keep their difference until one
        // reaches 0: a delta of -5 turns 2 and 10 into 0 and 5.
        self->setRadius([delta](double old) { return std::max(old + delta, 0.0); });
    };
}

void Inspector::resize(std::optional<double> width, std::optional<double> height) {
    Document* d = doc();
    if (!d) return;
    const QList<Item> items = d->selectedItems();
    if (items.isEmpty()) return;
    const Frame frame = selectionFrame(items);
    const QSizeF current = currentSize();
    const double cw = current.width(), ch = current.height();
    const bool locked = QSettings().value(QLatin1String(constrainProportionsKey)).toBool();
    // With the lock on, a 100 by 50 selection given width 200 gets height 200 * 50 / 100 = 100. A
    // side of 0 has no usable ratio, so the lock is skipped then; when both sides are given, both
    // are used as they are.
    if (locked && cw > 0 && ch > 0) {
        if (width && !height)
            height = *width * ch / cw;
        else if (height && !width)
            width = *height * cw / ch;
    }
    // Factors are relative to the shown size. A side that is not given, or is currently 0 as the
    // height of a flat line, keeps factor 1, which also avoids a division by zero.
    const double sx = width && cw > 0 ? *width / cw : 1;
    const double sy = height && ch > 0 ? *height / ch : 1;
    const double x = frame.local.origin.x, y = frame.local.origin.y;
    // Products apply from left to right: the box's origin corner goes to zero, the scale acts, and
    // the corner goes back, so that corner stays fixed while the opposite one moves.
    const AffineTransform local = AffineTransform::translation(-x, -y) *
                                  AffineTransform::scale(sx, sy) *
                                  AffineTransform::translation(x, y);
    const AffineTransform world = frame.transform.inverted() * local * frame.transform;
    const bool single = frame.single != nullptr;
    // `items` is this method's own list, so the edit looks each item up by its id in the drawing
    // that is being changed.
    QList<Uuid> ids;
    for (const Item& item : items)
        ids.append(item.id);
    d->change(QStringLiteral("Resize"), [&](Drawing& drawing) {
        for (const Uuid& id : ids) {
            drawing.update(id, [&](Item& item) {
                if (!single) {
                    item.apply(world);
                } else if (const Kind::Rect* r = item.kind.asRect()) {
                    // Rectangles and ellipses change their stored size and keep their transform,
                    // so a rectangle's corner radius is not stretched. A width of 50 under a
                    // transform that doubles it shows as 100; typing 200 gives factor 2 and stores
                    // 100.
                    item.kind = Kind::rect(r->w * sx, r->h * sy, r->radius);
                } else if (const Kind::Ellipse* e = item.kind.asEllipse()) {
                    item.kind = Kind::ellipse(e->w * sx, e->h * sy);
                } else {
                    // The scale comes before the item's own transform, so a rotated item grows
                    // along its own axes and is not skewed.
                    item.transform = local * item.transform;
                }
            });
        }
    });
}

void Inspector::setRotation(double degrees) {
    Document* d = doc();
    if (!d) return;
    const QList<Item> items = d->selectedItems();
    if (items.isEmpty()) return;
    const Frame frame = selectionFrame(items);
    // All items turn about this one world point, so a multiple selection rotates as one body.
    const Point centre = frame.transform.map(frame.local.center());
    // Only the difference to the shown angle is applied, with the sign flipped as in
    // currentRotation(): from 30 to 90 the turn is -60 degrees in radians. For a group or several
    // items the shown angle is 0, so each entry turns them by the full typed amount again.
    const double turn = (degrees - currentRotation()) * (-std::numbers::pi / 180);
    const AffineTransform t = AffineTransform::translation(-centre.x, -centre.y) *
                              AffineTransform::rotation(turn) *
                              AffineTransform::translation(centre.x, centre.y);
    QList<Uuid> ids;
    for (const Item& item : items)
        ids.append(item.id);
    d->change(QStringLiteral("Rotate"), [&](Drawing& drawing) {
        for (const Uuid& id : ids)
            drawing.update(id, [&](Item& item) { item.apply(t); });
    });
}

void Inspector::setRadius(const std::function<double(double)>& f) {
    Document* d = doc();
    if (!d) return;
    d->styleSelection(QStringLiteral("Corner Radius"), [&f](Item& item) {
        if (const Kind::Rect* r = item.kind.asRect()) {
            item.kind = Kind::rect(r->w, r->h, std::max(f(r->radius), 0.0));
        } else if (item.kind.isPath()) {
            // A path without a radius counts as 0 for `f`, and a result of 0 or less clears the
            // value instead of storing 0.
            const double v = f(item.cornerRadius.value_or(0));
            if (v > 0)
                item.cornerRadius = v;
            else
                item.cornerRadius.reset();
        }
    });
}

QSizeF Inspector::currentSize() const {
    const Document* d = doc();
    if (!d) return {};
    return sizeOf(d->selectedItems());
}

QSizeF Inspector::sizeOf(const QList<Item>& items, const std::optional<Rect>& united) {
    if (items.size() == 1 && !items.front().kind.isGroup()) {
        const Rect local = Geometry::shared().localBounds(items.front());
        const AffineTransform& t = items.front().transform;
        if (local.isNull()) return {0, 0};
        // Each side is multiplied by the length of its transformed axis, which leaves rotation
        // out: a local width of 30 with a = 0 and b = 2, a quarter turn at double size, shows as
        // 60.
        return {local.width() * std::hypot(t.a, t.b), local.height() * std::hypot(t.c, t.d)};
    }
    const Rect bounds = united ? *united : unionBounds(items);
    if (bounds.isNull()) return {0, 0};
    return {bounds.width(), bounds.height()};
}

double Inspector::currentRotation() const {
    const Document* d = doc();
    if (!d) return 0;
    const QList<Item> items = d->selectedItems();
    if (items.isEmpty() || d->selection().size() != 1 || items.front().kind.isGroup()) return 0;
    const AffineTransform& t = items.front().transform;
    // The result lies between -180 and 180, so an item turned to 270 shows -90.
    return -std::atan2(t.b, t.a) * 180 / std::numbers::pi;
}

} // namespace kestrova
