// The column's scroll position across selection changes: the section the
// user scrolled to stays at the top of the view when the set of shown
// sections changes, instead of the position being cut down to whatever a
// shorter column allowed in between.
#include "inspector/Inspector.h"

#include <QEvent>
#include <QScrollArea>
#include <QScrollBar>

namespace kestrova {

void Inspector::watchScrolling() {
    QScrollBar* bar = scroll_->verticalScrollBar();
    connect(bar, &QScrollBar::valueChanged, this, &Inspector::scrolled);
    // A new range comes with the column's new height, once its sections
    // have their places.
    connect(bar, &QScrollBar::rangeChanged, this, [this] { returnToAnchor(); });
    // A relayout that keeps the column's height moves sections too.
    column_->installEventFilter(this);
}

bool Inspector::eventFilter(QObject* watched, QEvent* event) {
    // The column's layout has handled these before its filters see them.
    if (watched == column_ &&
        (event->type() == QEvent::LayoutRequest || event->type() == QEvent::Resize))
        returnToAnchor();
    return QWidget::eventFilter(watched, event);
}

void Inspector::scrolled(int value) {
    const int before = lastScroll_;
    lastScroll_ = value;
    if (scrollingToAnchor_) return;
    // A range that shrank below the position cuts it down to the new end:
    // that is no choice of the user's, who is still in the same section.
    if (value == scroll_->verticalScrollBar()->maximum() && before > value) return;

    anchorPending_ = false;
    anchorKey_.clear();
    anchorOffset_ = 0;
    if (value <= 0) return;
    // The first section that begins in the view, else the one the view
    // begins in (a section taller than the view).
    const QStringList shown = sectionKeys(true);
    for (const QString& key : shown) {
        const QWidget* s = sections.value(key);
        if (s->y() < value) {
            if (s->geometry().bottom() >= value) anchorKey_ = key;
            continue;
        }
        if (s->y() < value + scroll_->viewport()->height()) anchorKey_ = key;
        break;
    }
    if (const QWidget* s = sections.value(anchorKey_)) anchorOffset_ = value - s->y();
}

void Inspector::returnToAnchor() {
    if (!anchorPending_) return;
    const QWidget* s = sections.value(anchorKey_);
    if (!s || s->isHidden()) return;
    scrollingToAnchor_ = true;
    scroll_->verticalScrollBar()->setValue(s->y() + anchorOffset_);
    scrollingToAnchor_ = false;
}

} // namespace kestrova
