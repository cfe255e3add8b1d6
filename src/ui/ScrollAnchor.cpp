#include "ui/ScrollAnchor.h"

#include <QEvent>
#include <QScrollArea>
#include <QScrollBar>

#include <utility>

namespace kestrova {

ScrollAnchor::ScrollAnchor(QScrollArea* area, ShownRows shownRows)
    : QObject(area), area_(area), column_(area->widget()), shownRows_(std::move(shownRows)) {
    QScrollBar* bar = area_->verticalScrollBar();
    lastValue_ = bar->value();
    connect(bar, &QScrollBar::valueChanged, this, &ScrollAnchor::scrolled);
    // A new range comes with the column's new height, once its rows have
    // their places.
    connect(bar, &QScrollBar::rangeChanged, this, [this] { returnToAnchor(); });
    // A relayout that keeps the column's height moves rows too.
    if (column_) column_->installEventFilter(this);
}

void ScrollAnchor::rowsChanged() {
    pending_ = anchor_ && !anchor_->isHidden();
}

bool ScrollAnchor::eventFilter(QObject* watched, QEvent* event) {
    // The column's layout has handled these before its filters see them.
    if (watched == column_ &&
        (event->type() == QEvent::LayoutRequest || event->type() == QEvent::Resize))
        returnToAnchor();
    return QObject::eventFilter(watched, event);
}

void ScrollAnchor::scrolled(int value) {
    const int before = lastValue_;
    lastValue_ = value;
    if (returning_) return;
    // A range that shrank below the position cuts it down to the new end:
    // that is no choice of the user's, who is still in the same row.
    if (value == area_->verticalScrollBar()->maximum() && before > value) return;

    pending_ = false;
    anchor_ = nullptr;
    offset_ = 0;
    if (value <= 0) return;
    // The first row that begins in the view, else the one the view begins
    // in (a row taller than the view).
    for (QWidget* row : shownRows_()) {
        if (row->y() < value) {
            if (row->geometry().bottom() >= value) anchor_ = row;
            continue;
        }
        if (row->y() < value + area_->viewport()->height()) anchor_ = row;
        break;
    }
    if (anchor_) offset_ = value - anchor_->y();
}

void ScrollAnchor::returnToAnchor() {
    if (!pending_ || !anchor_ || anchor_->isHidden()) return;
    returning_ = true;
    area_->verticalScrollBar()->setValue(anchor_->y() + offset_);
    returning_ = false;
}

} // namespace kestrova
