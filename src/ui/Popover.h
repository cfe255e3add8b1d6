#pragma once
// A small frameless window that floats beside the control that opened it
// (a colour swatch, the font-family button) and holds one content widget.
//
// While transient it closes on a click outside it and on Escape; owners
// switch that off while a click elsewhere must not close it (the
// eyedropper samples the screen with the popover open). onClose runs once
// each time a shown popover closes, however it closed; then the keyboard
// goes back to the focus target of the anchor's window (the canvas), as it
// does when a field's editing ends.

#include "platform/NotificationCenter.h"

#include <QPointer>
#include <QWidget>

#include <functional>

namespace kestrova {

class Popover : public QWidget {
    Q_OBJECT
public:
    // Takes `content` as its only child, sized to the content's size.
    explicit Popover(QWidget* content);

    QWidget* content() const { return content_; }

    bool isTransient() const { return transient_; }
    void setTransient(bool transient) { transient_ = transient; }

    std::function<void()> onClose;

    // Shows the popover beside `anchor`: to its left when the screen has
    // room there, else to its right, vertically centred on it and kept on
    // the anchor's screen. A null anchor centres it on the primary screen.
    void showBeside(QWidget* anchor);
    // The top-left corner, in global coordinates, that showBeside uses for a
    // popover of `size` beside the global rectangle `anchor` on a screen
    // whose available area is `screen`.
    static QPoint placement(QSize size, QRect anchor, QRect screen);

protected:
    void mousePressEvent(QMouseEvent* e) override;
    void keyPressEvent(QKeyEvent* e) override;
    void hideEvent(QHideEvent* e) override;

private:
    QPointer<QWidget> content_;
    QPointer<QWidget> anchorWindow_;
    bool transient_ = true;
    bool open_ = false;
    ObserverToken themeObserver_;
};

} // namespace kestrova
