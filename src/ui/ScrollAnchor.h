#pragma once
// Keeps a scrolling column's place across changes the program makes to it.
//
// The row at the top of the view when the user last scrolled, and how far
// into it the view began, are the anchor; there is none while the view is at
// the top. When the set of shown rows changes, the owner says so with
// rowsChanged(): the anchored row then goes back to where it was in the view
// (as far as the column allows) once the column is laid out again, and stays
// there through later layouts until the user scrolls. Without that call the
// scroll position is left as it is.

#include <QList>
#include <QObject>
#include <QPointer>
#include <QWidget>

#include <functional>

class QEvent;
class QScrollArea;

namespace kestrova {

class ScrollAnchor : public QObject {
public:
    // The column's shown rows, top to bottom: widgets whose geometry is in
    // the coordinates of the area's widget (its children).
    using ShownRows = std::function<QList<QWidget*>()>;

    // Watches `area`, whose widget (the column) must be set already; the
    // anchor is a child of `area`.
    ScrollAnchor(QScrollArea* area, ShownRows shownRows);

    // The set of shown rows changed: the anchored row, if it is still shown,
    // returns to its place in the view as the column is laid out again.
    void rowsChanged();

    // The anchored row and how far above the view's top it begins; null
    // while the view is at the top.
    QWidget* anchor() const { return anchor_; }
    int offset() const { return offset_; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void scrolled(int value);
    void returnToAnchor();

    QScrollArea* area_;
    QWidget* column_;
    ShownRows shownRows_;
    QPointer<QWidget> anchor_;
    int offset_ = 0;
    bool pending_ = false;
    bool returning_ = false;
    int lastValue_ = 0;
};

} // namespace kestrova
