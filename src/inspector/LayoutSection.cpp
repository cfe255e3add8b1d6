// The "layout" section: position, size, proportion lock, rotation and
// corner radius of the selection.
#include "inspector/Inspector.h"

#include "document/Document.h"
#include "pathops/Geometry.h"
#include "ui/Buttons.h"
#include "ui/Field.h"

#include <QGridLayout>
#include <QHBoxLayout>

#include <cmath>
#include <numbers>

namespace kestrova {

namespace {

// The selection frame: one item that is not a group gives its local box and
// its transform; anything else the union of the world bounds, unrotated.
struct Frame {
    Rect local;
    AffineTransform transform;
    const Item* single = nullptr;
};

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
    layout->addWidget(ratioButton, 1, 2, Qt::AlignVCenter);
    layout->addWidget(rotField, 2, 0);
    layout->addWidget(radiusField, 2, 1);
    layout->setColumnStretch(0, 1);
    layout->setColumnStretch(1, 1);
    addSection(QStringLiteral("layout"), QStringLiteral("Layout"), {grid});
}

QSizeF Inspector::currentSize() const {
    const Document* d = doc();
    if (!d) return {};
    const QList<Item> items = d->selectedItems();
    const Frame frame = selectionFrame(items);
    double sx = 1, sy = 1;
    if (frame.single) {
        const AffineTransform& t = frame.transform;
        sx = std::hypot(t.a, t.b);
        sy = std::hypot(t.c, t.d);
    }
    return {frame.local.width() * sx, frame.local.height() * sy};
}

double Inspector::currentRotation() const {
    const Document* d = doc();
    if (!d) return 0;
    const QList<Item> items = d->selectedItems();
    if (items.isEmpty() || d->selection().size() != 1 || items.front().kind.isGroup()) return 0;
    const AffineTransform& t = items.front().transform;
    return -std::atan2(t.b, t.a) * 180 / std::numbers::pi;
}

} // namespace kestrova
