#pragma once
// Helpers for building panels in code and for finding views in a window.

#include <QList>
#include <QWidget>

namespace kestrova {

// Edge insets in the order top, left, bottom, right.
struct EdgeInsets {
    double top = 0, left = 0, bottom = 0, right = 0;
};

// A 1-point-high separator filled with Theme::hairline; its width comes from
// its owner's layout.
QWidget* hairline();

// Keeps `view`'s edges on `other`'s edges, inset by `insets`, whenever
// `other` changes size or place. `other` is `view`'s parent or a widget
// sharing its parent.
void pin(QWidget* view, QWidget* other, EdgeInsets insets = {});

namespace detail {
// The child widgets of `w` in walking order: first the widgets of its layout
// in layout order (nested layouts included), then the other children in
// their stacking order.
QList<QWidget*> orderedChildren(const QWidget* w);
} // namespace detail

// Every widget of type T below `root`, depth first, each before its
// children; `root` itself excluded; hidden widgets included.
template <typename T> QList<T*> descendants(const QWidget* root) {
    QList<T*> found;
    for (QWidget* child : detail::orderedChildren(root)) {
        if (T* t = qobject_cast<T*>(child)) found.append(t);
        found.append(descendants<T>(child));
    }
    return found;
}

// The first widget of type T below `root` in the same walk, skipping
// widgets that were hidden explicitly (with everything inside them); null
// when there is none.
template <typename T> T* firstDescendant(const QWidget* root) {
    for (QWidget* child : detail::orderedChildren(root)) {
        if (child->isHidden()) continue;
        if (T* t = qobject_cast<T*>(child)) return t;
        if (T* t = firstDescendant<T>(child)) return t;
    }
    return nullptr;
}

} // namespace kestrova
