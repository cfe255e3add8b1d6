// The refresh of the panel: which sections show, and what every control
// reads from the document. Placeholders: "Mixed" when the selected items
// disagree, "–" when there is nothing to show.
#include "inspector/Inspector.h"

#include "inspector/SegmentedControl.h"

#include "canvas/CanvasView.h"
#include "document/Document.h"
#include "pathops/Geometry.h"
#include "pathops/PathOps.h"
#include "text/FontStore.h"
#include "ui/Buttons.h"
#include "ui/Field.h"
#include "ui/ScrollAnchor.h"
#include "ui/Swatch.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGraphicsOpacityEffect>
#include <QLineEdit>
#include <QSettings>
#include <QTimer>

#include <algorithm>
#include <cmath>

namespace kestrova {

namespace {

const QString mixed = QStringLiteral("Mixed");
const QString none = QStringLiteral("–");

// "%g" of a value: the shortest form, at most six significant digits.
QString g(double value) {
    return QString::asprintf("%g", value);
}

double roundTo(double value, double step) {
    return std::round(value / step) * step;
}

void setAvailable(Field* field, bool available) {
    field->input()->setEnabled(available);
    // Unavailable fields are drawn at half strength.
    const double alpha = available ? 1.0 : 0.5;
    auto* effect = qobject_cast<QGraphicsOpacityEffect*>(field->graphicsEffect());
    if (!effect) {
        if (available) return;
        effect = new QGraphicsOpacityEffect(field);
        field->setGraphicsEffect(effect);
    }
    if (effect->opacity() != alpha) effect->setOpacity(alpha);
}

QString defaultOffset(Unit unit) {
    switch (unit) {
    case Unit::mm:
        return QStringLiteral("3");
    case Unit::inch:
        return QStringLiteral("0.125");
    case Unit::pt:
        break;
    }
    return QStringLiteral("9");
}

int unitSegment(Unit unit) {
    switch (unit) {
    case Unit::mm:
        return 0;
    case Unit::inch:
        return 1;
    case Unit::pt:
        break;
    }
    return 2;
}

// Calls `visit` with each leaf PathOps::leaves lists (the visible shapes
// and texts inside groups, the item itself otherwise), in its order and
// without copying them: a Select All of thousands of items asks for all.
template <typename Visit> void forEachLeaf(const Item& item, Visit&& visit) {
    if (const QList<Item>* children = item.kind.asGroup()) {
        for (const Item& child : *children)
            if (!child.hidden) forEachLeaf(child, visit);
        return;
    }
    if (item.kind.isImage()) return;
    visit(item);
}

} // namespace

void Inspector::refresh() {
    Document* d = doc();
    if (!d) return;
    const QStringList shownBefore = sectionKeys(true);

    ratioButton->setOn(QSettings().value(QLatin1String(constrainProportionsKey)).toBool());

    const QList<Item> items = d->selectedItems();
    const qsizetype count = items.size();
    const Unit unit = d->drawing.unit;

    for (const char* key : {"header", "align", "layout", "fill", "stroke", "path"})
        setSectionHidden(QLatin1String(key), count == 0);
    const bool boardSelected = d->board() != nullptr;
    setSectionHidden(QStringLiteral("document"), count != 0 || boardSelected);
    setSectionHidden(QStringLiteral("board"), !boardSelected);

    refreshBoards();

    if (count >= 1) {
        refreshLayout();

        QList<double> radii;
        QList<RGBA> fills, strokes;
        const Item* firstLeaf = nullptr;
        const Item* firstStroked = nullptr;
        for (const Item& item : items)
            forEachLeaf(item, [&](const Item& leaf) {
                if (!firstLeaf) firstLeaf = &leaf;
                if (const Kind::Rect* r = leaf.kind.asRect())
                    radii.append(r->radius);
                else if (leaf.kind.isPath())
                    radii.append(leaf.cornerRadius.value_or(0));
                if (leaf.fill) fills.append(*leaf.fill);
                if (leaf.stroke) {
                    strokes.append(*leaf.stroke);
                    if (!firstStroked) firstStroked = &leaf;
                }
            });

        setAvailable(radiusField, !radii.isEmpty());
        if (radii.isEmpty()) {
            radiusField->setText(none);
        } else {
            const double first = radii.front();
            const bool same = std::all_of(radii.begin(), radii.end(), [first](double r) {
                return std::abs(r - first) <= 0.001;
            });
            radiusField->setText(same ? unitFormat(first, unit) : mixed);
        }

        fillRow->setHidden(fills.isEmpty());
        fillAdd->setHidden(!fills.isEmpty());
        if (!fills.isEmpty()) {
            const RGBA& first = fills.front();
            fillSwatch->setColor(first);
            const bool same = std::all_of(fills.begin(), fills.end(),
                                          [&first](const RGBA& c) { return c == first; });
            fillHex->setText(same ? first.hex().mid(1) : mixed);
        }
        const double opacity = firstLeaf ? firstLeaf->opacity : 1.0;
        fillOpacity->setText(QString::number(std::lround(opacity * 100)) + QLatin1Char('%'));

        strokeRow->setHidden(strokes.isEmpty());
        strokeAdd->setHidden(!strokes.isEmpty());
        if (!strokes.isEmpty()) {
            strokeSwatch->setColor(strokes.front());
            strokeHex->setText(strokes.front().hex().mid(1));
            strokeWidthField->setText(g(roundTo(firstStroked->strokeWidth, 0.01)));
        }
    }

    const QList<Item> texts = d->textItemsInSelection();
    setSectionHidden(QStringLiteral("text"), texts.isEmpty());

    refreshTrace(items);
    refreshDieLine(items);

    if (!texts.isEmpty()) refreshText(texts.front());

    unitControl->setSelectedSegment(unitSegment(unit));
    gridField->setText(unitFormat(d->drawing.gridSize, unit));
    gridCheck->setChecked(d->drawing.showGrid);
    snapCheck->setChecked(d->drawing.snapToGrid);
    guidesCheck->setChecked(d->drawing.smartGuides);

    // The offset default follows the unit; a typed offset stays otherwise.
    if (!offsetField->isEditing() && offsetUnit != unit) {
        offsetField->setText(defaultOffset(unit));
        offsetUnit = unit;
    }

    // Another set of sections: the one the user was in returns to the top
    // of the view as the column is laid out again.
    if (sectionKeys(true) != shownBefore) scrollAnchor_->rowsChanged();
}

void Inspector::refreshLayout() {
    Document* d = doc();
    if (!d) return;
    const QList<Item> items = d->selectedItems();
    if (items.isEmpty()) return;
    const Unit unit = d->drawing.unit;

    // The bounds of a large selection are found once for X, Y, W and H:
    // during a drag every step moves every item. A step of a move or of a
    // resize of several items tells them from its frame; the refresh at
    // the gesture's end finds them from the items.
    const bool united = items.size() > 1 || items.front().kind.isGroup();
    const std::optional<Rect> stepped =
        united && canvas_ && d->isGestureOpen() ? canvas_->stepBounds() : std::nullopt;
    const Rect bounds = stepped ? *stepped : Geometry::shared().bounds(items);
    xField->setText(bounds.isNull() ? QString() : unitFormat(bounds.minX(), unit));
    yField->setText(bounds.isNull() ? QString() : unitFormat(bounds.minY(), unit));

    const QSizeF size = sizeOf(items, bounds);
    wField->setText(unitFormat(size.width(), unit));
    hField->setText(unitFormat(size.height(), unit));

    const bool rotatable = items.size() == 1 && !items.front().kind.isGroup();
    setAvailable(rotField, rotatable);
    if (rotatable) {
        // A rounded zero shows as 0°, never -0°.
        const double angle = roundTo(currentRotation(), 0.1) + 0.0;
        rotField->setText(g(angle == 0 ? 0.0 : angle) + QStringLiteral("°"));
    } else {
        rotField->setText(none);
    }
}

void Inspector::refreshDieLine(const QList<Item>& items) {
    setSectionHidden(QStringLiteral("dieline"), items.isEmpty());
    dieLineTimer->stop();
    // An outline of the art before the change is no longer wanted.
    dieLineRunner->invalidate();
    // A burst of changes computes the preview once, after the last.
    if (diePreviewCheck->isChecked() && !items.isEmpty())
        dieLineTimer->start();
    else
        updateDiePreview();
}

void Inspector::refreshText(const Item& item) {
    const TextSpec* text = item.kind.asText();
    if (!text) return;
    FontStore& store = FontStore::shared();
    const auto found = store.byName().constFind(text->family.toLower());
    const FontFamily* family = found != store.byName().constEnd() ? &*found : nullptr;
    const QString shown = family ? family->closest(text->variant) : text->variant;
    // A font that is not loaded is on its way, unless its download failed.
    QString note;
    if (!store.isLoaded(text->family, shown))
        note = store.hasFailed(text->family, shown) ? QStringLiteral("  (not available offline)")
                                                    : QStringLiteral("  (downloading…)");
    familyButton->setTitle(QStringLiteral("  ") + text->family + note);

    if (popupFamily != text->family) {
        popupFamily = text->family;
        stylePopup->clear();
        const QStringList variants = family ? family->variants : QStringList{text->variant};
        for (const QString& v : variants)
            stylePopup->addItem(FontFamily::variantLabel(v), v);
    }
    if (const int index = stylePopup->findData(shown); index >= 0)
        stylePopup->setCurrentIndex(index);

    const AffineTransform& t = item.transform;
    sizeField->setText(g(roundTo(text->size * std::hypot(t.c, t.d), 0.1)));
    trackingField->setText(g(text->tracking) + QLatin1Char('%'));
    leadingField->setText(g(std::round(text->lineHeight * 1000) / 10) + QLatin1Char('%'));
    const int align = int(text->align);
    for (int i = 0; i < alignButtons.size(); ++i)
        alignButtons[i]->setOn(i == align);
}

} // namespace kestrova
