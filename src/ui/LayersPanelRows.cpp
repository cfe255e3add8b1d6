/*
 * Lays out, paints and edits one row of the layers list. LayerCell chooses icons and colours from
 * a LayerNode and the hover state, and computes each rectangle from the cell's rectangle alone.
 * LayerRowDelegate fetches the node through the model at every paint, so a repaint after a rebuild
 * shows the new state. For a rename, the view has the delegate create a field, fill it and place
 * it over the name; the text then goes to the model's setData, which passes it on.
 */
#include "ui/LayersPanelRows.h"

#include "ui/Theme.h"

#include <QFontMetricsF>
#include <QLineEdit>
#include <QPainter>

namespace kestrova {

LayerCell LayerCell::configure(const LayerNode& node, bool hovering) {
    LayerCell c;
    c.itemID = node.id;
    c.name = node.name;
    c.icon = kindIcon(node.kind);
    c.isItemHidden = node.hidden;
    c.locked = node.locked;
    c.hovering = hovering;
    return c;
}

Icon LayerCell::kindIcon(Kind::Case kind) {
    switch (kind) {
    case Kind::Case::rect:
        return Icon::layerRect;
    case Kind::Case::ellipse:
        return Icon::layerEllipse;
    case Kind::Case::path:
        return Icon::layerPath;
    case Kind::Case::text:
        return Icon::layerText;
    case Kind::Case::image:
        return Icon::layerImage;
    case Kind::Case::group:
        return Icon::layerGroup;
    }
    // For a value outside the listed cases; the same icon is LayerCell's default.
    return Icon::layerRect;
}

// Name and icon both drop to the tertiary colour for a hidden item, so the row looks dimmed as a
// whole; locking changes neither.
const ThemeColor& LayerCell::nameColor() const {
    return isItemHidden ? Theme::tertiary() : Theme::text();
}

const ThemeColor& LayerCell::iconTint() const {
    return isItemHidden ? Theme::tertiary() : Theme::secondary();
}

QRectF LayerCell::iconRect(const QRectF& cell) {
    return {cell.left() + 4, cell.center().y() - iconSize / 2, iconSize, iconSize};
}

// In a cell 200 wide starting at x 0, the eye spans 170 to 192, the padlock 148 to 170, and the
// name 26 to 146.
QRectF LayerCell::eyeRect(const QRectF& cell) {
    return {cell.right() - 8 - buttonSide, cell.center().y() - buttonSide / 2, buttonSide,
            buttonSide};
}

// Derived from the eye's place, so the two buttons touch and move together if the right margin
// changes.
QRectF LayerCell::lockRect(const QRectF& cell) {
    const QRectF eye = eyeRect(cell);
    return eye.translated(-buttonSide, 0);
}

QRectF LayerCell::nameRect(const QRectF& cell) {
    const double left = iconRect(cell).right() + 8;
    // The name ends before the padlock's place whether or not it shows, so
    // a long name never runs under the buttons.
    const double right = lockRect(cell).left() - 2;
    // Below a cell width of 80 the difference turns negative, so the width is held at 0.
    return {left, cell.top(), std::max(0.0, right - left), cell.height()};
}

// The model is borrowed, not owned, and must outlive the delegate's use of it.
LayerRowDelegate::LayerRowDelegate(LayersPanelModel* model, QObject* parent)
    : QStyledItemDelegate(parent), model_(model) {}

// Draws everything itself without calling the base class, so the style's selection and hover
// backgrounds do not come from here.
void LayerRowDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option,
                             const QModelIndex& index) const {
    const LayerNode* node = model_->nodeAt(index);
    if (!node) return;
    // False when no callback is set, and also when it returns no id, since an empty optional never
    // equals an id.
    const bool hovering = hoveredID && hoveredID() == node->id;
    const LayerCell cell = LayerCell::configure(*node, hovering);
    const QRectF r(option.rect);

    // Paired with the restore at the end, so font, pen and antialiasing do not carry over to the
    // next row.
    painter->save();
    painter->setRenderHint(QPainter::Antialiasing);
    Icon(cell.icon)
        .image(LayerCell::iconSize)
        ->paint(*painter, LayerCell::iconRect(r), cell.iconTint().resolve());

    painter->setFont(Theme::font());
    painter->setPen(cell.nameColor().resolve());
    const QRectF nameRect = LayerCell::nameRect(r);
    // Measured with the same font the painter draws with; otherwise the shortened name could miss
    // the available width.
    const QString shown =
        QFontMetricsF(Theme::font()).elidedText(cell.name, Qt::ElideRight, nameRect.width());
    painter->drawText(nameRect, Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine, shown);

    // Without a callback the pair holds no id, so the test in the lambda matches no row.
    const auto pressed =
        pressedButton ? pressedButton() : std::pair<std::optional<Uuid>, LayerButton>{};
    const auto button = [&](bool visible, Icon icon, const QRectF& rect, LayerButton which) {
        if (!visible) return;
        // Both id and button must match, or holding one row's eye would light up the eyes of other
        // rows.
        if (pressed.first == node->id && pressed.second == which) {
            QPainterPath shape;
            shape.addRoundedRect(rect, 5, 5);
            painter->fillPath(shape, Theme::rowHover().resolve());
        }
        // Centres the 14-wide icon in the 22-wide button, which leaves 4 on each side.
        const QRectF iconTarget(rect.center().x() - LayerCell::iconSize / 2,
                                rect.center().y() - LayerCell::iconSize / 2, LayerCell::iconSize,
                                LayerCell::iconSize);
        icon.image(LayerCell::iconSize)->paint(*painter, iconTarget, Theme::secondary().resolve());
    };
    button(cell.eyeVisible(), cell.eyeIcon(), LayerCell::eyeRect(r), LayerButton::eye);
    button(cell.lockVisible(), cell.lockIcon(), LayerCell::lockRect(r), LayerButton::lock);
    painter->restore();
}

QSize LayerRowDelegate::sizeHint(const QStyleOptionViewItem&, const QModelIndex&) const {
    return {100, int(LayerCell::rowHeight)};
}

QWidget* LayerRowDelegate::createEditor(QWidget* parent, const QStyleOptionViewItem&,
                                        const QModelIndex&) const {
    auto* field = new QLineEdit(parent);
    field->setFrame(false);
    field->setFont(Theme::font());
    // Matters on macOS only, where a focus ring would otherwise be drawn around the field.
    field->setAttribute(Qt::WA_MacShowFocusRect, false);
    QPalette palette = field->palette();
    palette.setColor(QPalette::Base, Theme::panel().resolve());
    palette.setColor(QPalette::Text, Theme::text().resolve());
    // The list hides the style's highlight behind its own row painting; the
    // field's selected text shows in the accent colour as in any field.
    palette.setColor(QPalette::Highlight, Theme::accent().resolve());
    palette.setColor(QPalette::HighlightedText, QColor(Qt::white));
    field->setPalette(palette);
    return field;
}

void LayerRowDelegate::setEditorData(QWidget* editor, const QModelIndex& index) const {
    auto* field = qobject_cast<QLineEdit*>(editor);
    const LayerNode* node = model_->nodeAt(index);
    if (!field || !node) return;
    field->setText(node->name);
    // With the whole name selected, the first key typed replaces it.
    field->selectAll();
}

// The text is passed on as typed, even when empty or unchanged; accepting it is up to whoever
// handles the model's rename.
void LayerRowDelegate::setModelData(QWidget* editor, QAbstractItemModel* model,
                                    const QModelIndex& index) const {
    if (auto* field = qobject_cast<QLineEdit*>(editor))
        model->setData(index, field->text(), Qt::EditRole);
}

// The field starts 2 left of the name and ends at the name's right edge. A font 16 high gives a
// field 20 high, centred in the row, and toAlignedRect rounds outwards so that nothing is cut off.
void LayerRowDelegate::updateEditorGeometry(QWidget* editor, const QStyleOptionViewItem& option,
                                            const QModelIndex&) const {
    const QRectF name = LayerCell::nameRect(QRectF(option.rect));
    const double h = QFontMetricsF(Theme::font()).height() + 4;
    editor->setGeometry(
        QRectF(name.left() - 2, name.center().y() - h / 2, name.width() + 2, h).toAlignedRect());
}

} // namespace kestrova
