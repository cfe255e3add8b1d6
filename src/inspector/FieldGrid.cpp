/*
 * Arranges a list of widgets in two columns or one, depending on the width available. The
 * constructor adopts the widgets and starts with two columns; each resize works out how many fit
 * and places them again only when that number changes. The reported minimum width is that of a
 * single widest cell, which lets a parent shrink the grid far enough to reach one column.
 */
#include "inspector/FieldGrid.h"

#include <QGridLayout>
#include <QResizeEvent>

#include <algorithm>

namespace kestrova {

FieldGrid::FieldGrid(const QList<Cell>& cells, int spacing) : cells_(cells) {
    grid_ = new QGridLayout(this);
    grid_->setContentsMargins(0, 0, 0, 0);
    grid_->setSpacing(spacing);
    for (const Cell& c : cells_)
        c.widget->setParent(this);
    place(2);
}

int FieldGrid::widestCell() const {
    int widest = 0;
    for (const Cell& c : cells_)
        if (!c.widget->isHidden())
            widest = std::max(
                widest, c.widget->minimumSizeHint().expandedTo(c.widget->minimumSize()).width());
    return widest;
}

QSize FieldGrid::minimumSizeHint() const {
    // The height is that of the current arrangement; after a switch the
    // parent layout asks again.
    return {widestCell(), QWidget::minimumSizeHint().height()};
}

void FieldGrid::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    // With a widest cell of 100 and a spacing of 8, a width of 208 gives two columns and 207 gives
    // one.
    const int wanted =
        event->size().width() >= 2 * widestCell() + grid_->horizontalSpacing() ? 2 : 1;
    if (wanted != columns_) place(wanted);
}

void FieldGrid::place(int columns) {
    columns_ = columns;
    for (const Cell& c : cells_)
        grid_->removeWidget(c.widget);
    for (int i = 0; i < cells_.size(); ++i) {
        const Cell& c = cells_[i];
        grid_->addWidget(c.widget, i / columns, i % columns,
                         columns == 2 ? c.alignment : Qt::Alignment());
    }
    // An empty column keeps its stretch and would still take its share of the width, so the second
    // is set to 0 in the one-column arrangement.
    for (int col = 0; col < 2; ++col)
        grid_->setColumnStretch(col, col < columns ? 1 : 0);
    updateGeometry();
}

} // namespace kestrova
