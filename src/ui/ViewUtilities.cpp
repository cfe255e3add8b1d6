/*
 * Builds separators, ties one widget's geometry to another's and lists a widget's children in a
 * stable walking order. pin() leaves a Pin object behind that filters the other widget's events
 * and recomputes the geometry on each move or resize. orderedChildren() is the single step that
 * the header's recursive searches repeat at each level.
 */
#include "ui/ViewUtilities.h"

#include "ui/Theme.h"

#include <QEvent>
#include <QLayout>
#include <QPainter>
#include <QPointer>

#include <cmath>

namespace kestrova {

namespace {

class Hairline : public QWidget {
public:
    Hairline() {
        setFixedHeight(1);
        setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.fillRect(rect(), Theme::hairline().resolve());
    }
};

// Follows the geometry of the pinned-to widget.
class Pin : public QObject {
public:
    // The view owns the Pin, so pinning ends with the view. `other` may be destroyed first, which
    // the QPointers turn into null and update() then ignores.
    Pin(QWidget* view, QWidget* other, EdgeInsets insets)
        : QObject(view), view_(view), other_(other), insets_(insets) {
        other->installEventFilter(this);
        update();
    }

    void update() {
        if (!view_ || !other_) return;
        QRectF r(QPointF(0, 0), QSizeF(other_->size()));
        // A child's coordinates start at its parent's corner, so only a sibling's position has to
        // be added.
        if (other_ != view_->parentWidget()) r.translate(QPointF(other_->pos()));
        r.adjust(insets_.left, insets_.top, -insets_.right, -insets_.bottom);
        // Insets wider than the widget would give a negative size: 100 wide with 60 on both sides
        // is -20, which becomes 0.
        view_->setGeometry(QRect(int(std::lround(r.x())), int(std::lround(r.y())),
                                 std::max(0, int(std::lround(r.width()))),
                                 std::max(0, int(std::lround(r.height())))));
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (watched == other_ && (event->type() == QEvent::Resize || event->type() == QEvent::Move))
            update();
        return false;
    }

private:
    QPointer<QWidget> view_;
    QPointer<QWidget> other_;
    EdgeInsets insets_;
};

void collect(const QLayout* layout, QList<QWidget*>& out) {
    for (int i = 0; i < layout->count(); ++i) {
        QLayoutItem* item = layout->itemAt(i);
        if (!item) continue;
        if (QWidget* w = item->widget())
            out.append(w);
        else if (const QLayout* inner = item->layout())
            collect(inner, out);
    }
}

} // namespace

QWidget* hairline() {
    return new Hairline;
}

void pin(QWidget* view, QWidget* other, EdgeInsets insets) {
    if (!view || !other) return;
    new Pin(view, other, insets);
}

namespace detail {

QList<QWidget*> orderedChildren(const QWidget* w) {
    QList<QWidget*> ordered;
    if (const QLayout* layout = w->layout()) collect(layout, ordered);
    // Layouts may hold widgets of other parents; keep only true children.
    ordered.removeIf([w](QWidget* c) { return c->parentWidget() != w; });
    for (QObject* o : w->children()) {
        auto* c = qobject_cast<QWidget*>(o);
        // Dialogs and other windows are left out although they are children, and widgets already
        // found through the layout are not listed twice.
        if (c && !c->isWindow() && !ordered.contains(c)) ordered.append(c);
    }
    return ordered;
}

} // namespace detail

} // namespace kestrova
