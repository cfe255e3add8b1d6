/*
 * Translates Qt's mouse, wheel, zoom gesture and key events into the program's own event
 * structures and hands them to one handler. The adapter filters the events of a view and of the
 * child widgets it watches, maps positions into the view's coordinates, and passes the handler's
 * answer back to Qt, where true stops the event. Between events it remembers the modifiers, the
 * last position and the first button held, from which it derives drags, deltas and click counts.
 * The factory functions build the same structures without a Qt event.
 */
#include "ui/InputEvents.h"

#include <QApplication>
#include <QEnterEvent>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QNativeGestureEvent>
#include <QStyleHints>
#include <QWheelEvent>
#include <QWidget>

#include <cmath>

namespace kestrova {

// Qt's ControlModifier is the Command key on macOS and Ctrl elsewhere, and MetaModifier is the
// Control key on macOS, hence the crossed names. Other flags, such as the keypad's, are dropped.
Modifiers Modifiers::fromQt(Qt::KeyboardModifiers m) {
    Modifiers r;
    r.shift = m.testFlag(Qt::ShiftModifier);
    r.option = m.testFlag(Qt::AltModifier);
    r.command = m.testFlag(Qt::ControlModifier);
    r.control = m.testFlag(Qt::MetaModifier);
    return r;
}

Qt::KeyboardModifiers Modifiers::toQt() const {
    Qt::KeyboardModifiers m;
    m.setFlag(Qt::ShiftModifier, shift);
    m.setFlag(Qt::AltModifier, option);
    m.setFlag(Qt::ControlModifier, command);
    m.setFlag(Qt::MetaModifier, control);
    return m;
}

// The braces fill the members in their declared order, so reordering the structure's members would
// break these factories.
PointerEvent PointerEvent::press(QPointF pos, int clickCount, Modifiers m, MouseButton b) {
    return {Kind::press, pos, {}, b, m, clickCount};
}

PointerEvent PointerEvent::drag(QPointF pos, QPointF delta, Modifiers m, MouseButton b) {
    return {Kind::drag, pos, delta, b, m, 0};
}

PointerEvent PointerEvent::release(QPointF pos, int clickCount, Modifiers m, MouseButton b) {
    return {Kind::release, pos, {}, b, m, clickCount};
}

PointerEvent PointerEvent::hover(QPointF pos, QPointF delta, Modifiers m) {
    return {Kind::hover, pos, delta, MouseButton::none, m, 0};
}

// Gives the key that makes the character without Shift on a US layout: Shift and = arrives as
// Key_Plus and becomes Key_Equal. Letters, and keys without a case here, come back unchanged.
int KeyEvent::unshifted(int key) {
    switch (key) {
    case Qt::Key_ParenRight:
        return Qt::Key_0;
    case Qt::Key_Exclam:
        return Qt::Key_1;
    case Qt::Key_At:
        return Qt::Key_2;
    case Qt::Key_NumberSign:
        return Qt::Key_3;
    case Qt::Key_Dollar:
        return Qt::Key_4;
    case Qt::Key_Percent:
        return Qt::Key_5;
    case Qt::Key_AsciiCircum:
        return Qt::Key_6;
    case Qt::Key_Ampersand:
        return Qt::Key_7;
    case Qt::Key_Asterisk:
        return Qt::Key_8;
    case Qt::Key_ParenLeft:
        return Qt::Key_9;
    case Qt::Key_Underscore:
        return Qt::Key_Minus;
    case Qt::Key_Plus:
        return Qt::Key_Equal;
    case Qt::Key_BraceLeft:
        return Qt::Key_BracketLeft;
    case Qt::Key_BraceRight:
        return Qt::Key_BracketRight;
    case Qt::Key_Bar:
        return Qt::Key_Backslash;
    case Qt::Key_Colon:
        return Qt::Key_Semicolon;
    case Qt::Key_QuoteDbl:
        return Qt::Key_Apostrophe;
    case Qt::Key_Less:
        return Qt::Key_Comma;
    case Qt::Key_Greater:
        return Qt::Key_Period;
    case Qt::Key_Question:
        return Qt::Key_Slash;
    case Qt::Key_AsciiTilde:
        return Qt::Key_QuoteLeft;
    default:
        return key;
    }
}

// The modifiers are taken as given, so a press of Shift itself should be passed with shift already
// set, as the adapter reports it.
KeyEvent KeyEvent::press(int key, Modifiers m, QString text) {
    KeyEvent e;
    e.kind = Kind::press;
    e.key = key;
    e.unshiftedKey = m.shift ? unshifted(key) : key;
    e.text = std::move(text);
    e.modifiers = m;
    return e;
}

KeyEvent KeyEvent::release(int key, Modifiers m) {
    KeyEvent e;
    e.kind = Kind::release;
    e.key = key;
    e.unshiftedKey = m.shift ? unshifted(key) : key;
    e.modifiers = m;
    return e;
}

bool KeyEvent::isModifierKey() const {
    return key == Qt::Key_Shift || key == Qt::Key_Alt || key == Qt::Key_Control ||
           key == Qt::Key_Meta || key == Qt::Key_AltGr;
}

ClickCounter::ClickCounter()
    : intervalMs_(QGuiApplication::styleHints()->mouseDoubleClickInterval()),
      distance_(QGuiApplication::styleHints()->mouseDoubleClickDistance()) {}

// Each press is compared with the one before it, not with the first of the series. With an
// interval of 400 ms, presses at 0, 300 and 650 on one spot count 1, 2, 3, and one at 1100 starts
// again at 1. The distance is checked on each axis separately, and the count has no upper limit.
int ClickCounter::press(MouseButton button, QPointF pos, std::int64_t timeMs) {
    const bool continues =
        count_ > 0 && button == button_ && timeMs >= time_ && timeMs - time_ <= intervalMs_ &&
        std::abs(pos.x() - pos_.x()) <= distance_ && std::abs(pos.y() - pos_.y()) <= distance_;
    count_ = continues ? count_ + 1 : 1;
    button_ = button;
    pos_ = pos;
    time_ = timeMs;
    return count_;
}

namespace {

// Other buttons become none, so pressing one alone leaves pressed_ unset and moves with it held
// are reported as hovers.
MouseButton buttonOf(Qt::MouseButton b) {
    switch (b) {
    case Qt::LeftButton:
        return MouseButton::left;
    case Qt::RightButton:
        return MouseButton::right;
    case Qt::MiddleButton:
        return MouseButton::middle;
    default:
        return MouseButton::none;
    }
}

// Key events of modifier keys carry the state from before the key on some
// platforms; the state after the key is what handlers need.
Modifiers afterKey(const QKeyEvent* e) {
    Modifiers m = Modifiers::fromQt(e->modifiers());
    const bool down = e->type() == QEvent::KeyPress;
    switch (e->key()) {
    case Qt::Key_Shift:
        m.shift = down;
        break;
    case Qt::Key_Alt:
        m.option = down;
        break;
    case Qt::Key_Control:
        m.command = down;
        break;
    case Qt::Key_Meta:
        m.control = down;
        break;
    default:
        break;
    }
    return m;
}

} // namespace

// The adapter is a child of the view and is deleted with it. Without mouse tracking Qt sends moves
// only while a button is held, and there would be no hovers.
InputAdapter::InputAdapter(QWidget* view, InputHandler* handler)
    : QObject(view), view_(view), handler_(handler) {
    clock_.start();
    view->setMouseTracking(true);
    view->installEventFilter(this);
}

// The child must be a descendant of the view, since its positions are mapped up to the view with
// mapTo.
void InputAdapter::watch(QWidget* child) {
    watched_.emplace_back(child);
    child->setMouseTracking(true);
    // What the handler leaves to the child stops there instead of reaching
    // the view (and the handler) a second time.
    child->setAttribute(Qt::WA_NoMousePropagation);
    child->installEventFilter(this);
}

// The walk stops at the view itself, which does not count as watched; a null widget gives false.
bool InputAdapter::insideWatched(const QWidget* w) const {
    for (; w && w != view_; w = w->parentWidget())
        for (const auto& c : watched_)
            if (c == w) return true;
    return false;
}

// Takes the modifiers from modifiers_, so a caller with newer ones must store them first.
PointerEvent InputAdapter::makePointer(PointerEvent::Kind kind, QPointF pos, MouseButton button) {
    PointerEvent e;
    e.kind = kind;
    e.pos = pos;
    e.button = button;
    e.modifiers = modifiers_;
    return e;
}

bool InputAdapter::eventFilter(QObject* watched, QEvent* event) {
    if (!view_ || !handler_) return false;
    QWidget* from = qobject_cast<QWidget*>(watched);
    if (!from) return false;
    switch (event->type()) {
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonDblClick:
    case QEvent::MouseMove:
    case QEvent::MouseButtonRelease:
    case QEvent::Wheel:
    case QEvent::NativeGesture:
        return pointer(from, event);
    case QEvent::Enter:
    case QEvent::Leave:
        // Moving into a child does not leave the view, so only the view's
        // own crossings count.
        return from == view_ ? pointer(from, event) : false;
    case QEvent::KeyPress:
    case QEvent::KeyRelease:
        // Keys go to the focused widget first; one reaching the view while a
        // watched child has the focus was left by that child and has been
        // seen already.
        if (from == view_ && insideWatched(view_->window()->focusWidget())) return false;
        return key(static_cast<QKeyEvent*>(event));
    default:
        return false;
    }
}

bool InputAdapter::pointer(QWidget* from, QEvent* event) {
    using Kind = PointerEvent::Kind;
    const auto toView = [&](QPointF p) { return from == view_ ? p : from->mapTo(view_, p); };

    switch (event->type()) {
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonDblClick: {
        // Qt sends the second press of a double click as a double-click
        // event only; both are presses here and the count is our own.
        auto* m = static_cast<QMouseEvent*>(event);
        modifiers_ = Modifiers::fromQt(m->modifiers());
        const QPointF pos = toView(m->position());
        const MouseButton button = buttonOf(m->button());
        PointerEvent e = makePointer(Kind::press, pos, button);
        e.clickCount = clicks_.press(button, pos, clock_.elapsed());
        // Only the first button held is recorded. If the right button goes down during a left
        // drag, the drags go on as left.
        if (pressed_ == MouseButton::none) {
            pressed_ = button;
            pressCount_ = e.clickCount;
        }
        last_ = pos;
        return handler_->pointerEvent(e);
    }
    case QEvent::MouseMove: {
        auto* m = static_cast<QMouseEvent*>(event);
        modifiers_ = Modifiers::fromQt(m->modifiers());
        const QPointF pos = toView(m->position());
        // A move with no button held after a press whose release never came
        // (a popup or a dialog took it) ends that press here.
        if (m->buttons() == Qt::NoButton) pressed_ = MouseButton::none;
        // Buttons held without a recorded press, as when it went to another widget, make a hover
        // and not a drag.
        const bool held = m->buttons() != Qt::NoButton && pressed_ != MouseButton::none;
        PointerEvent e =
            makePointer(held ? Kind::drag : Kind::hover, pos, held ? pressed_ : MouseButton::none);
        e.delta = pos - last_;
        last_ = pos;
        return handler_->pointerEvent(e);
    }
    case QEvent::MouseButtonRelease: {
        auto* m = static_cast<QMouseEvent*>(event);
        modifiers_ = Modifiers::fromQt(m->modifiers());
        const QPointF pos = toView(m->position());
        const MouseButton button = buttonOf(m->button());
        PointerEvent e = makePointer(Kind::release, pos, button);
        // The release of the recorded button repeats its press's count, so a double click ends
        // with 2; another button's release gets 1. The comparison must come before pressed_ is
        // cleared.
        e.clickCount = button == pressed_ ? pressCount_ : 1;
        if (button == pressed_) pressed_ = MouseButton::none;
        last_ = pos;
        return handler_->pointerEvent(e);
    }
    case QEvent::Enter: {
        auto* m = static_cast<QEnterEvent*>(event);
        // Keys may have changed while the pointer was elsewhere, so the keyboard is asked for its
        // present state.
        modifiers_ = Modifiers::fromQt(QGuiApplication::queryKeyboardModifiers());
        // Needs no mapping, as only the view's own crossings get here. Resetting last_ keeps the
        // next delta from spanning the jump from where the pointer left.
        last_ = m->position();
        return handler_->pointerEvent(makePointer(Kind::enter, last_, MouseButton::none));
    }
    case QEvent::Leave:
        // A leave event carries no position, so the last known one is used.
        return handler_->pointerEvent(makePointer(Kind::leave, last_, MouseButton::none));
    case QEvent::Wheel: {
        auto* w = static_cast<QWheelEvent*>(event);
        ScrollEvent e;
        e.pos = toView(w->position());
        e.modifiers = Modifiers::fromQt(w->modifiers());
        modifiers_ = e.modifiers;
        // A precise delta is in pixels and the other in lines, so the handler must look at precise
        // before using it.
        if (!w->pixelDelta().isNull()) {
            e.precise = true;
            e.delta = QPointF(w->pixelDelta());
        } else {
            // 120 eighths of a degree make one notch of a wheel, which
            // scrolls the desktop's number of lines.
            const double lines = QApplication::wheelScrollLines();
            // At 3 lines a notch, an angle of 120 gives 3 and a finer step of 40 gives 1;
            // fractions are kept.
            e.delta = QPointF(w->angleDelta()) / 120.0 * lines;
        }
        return handler_->scrollEvent(e);
    }
    case QEvent::NativeGesture: {
        auto* g = static_cast<QNativeGestureEvent*>(event);
        if (g->gestureType() != Qt::ZoomNativeGesture) return false;
        MagnifyEvent e;
        e.pos = toView(g->position());
        e.magnification = g->value();
        e.modifiers = Modifiers::fromQt(g->modifiers());
        return handler_->magnifyEvent(e);
    }
    default:
        return false;
    }
}

bool InputAdapter::key(QKeyEvent* event) {
    KeyEvent e;
    e.kind = event->type() == QEvent::KeyPress ? KeyEvent::Kind::press : KeyEvent::Kind::release;
    e.key = event->key();
    e.text = event->text();
    e.modifiers = afterKey(event);
    e.keypad = event->modifiers().testFlag(Qt::KeypadModifier);
    // The keypad's + and * are keys of their own, so with Shift they keep their codes instead of
    // turning into = and 8.
    e.unshiftedKey = e.modifiers.shift && !e.keypad ? KeyEvent::unshifted(e.key) : e.key;
    e.isRepeat = event->isAutoRepeat();
    const Modifiers before = modifiers_;
    modifiers_ = e.modifiers;
    const bool used = handler_->keyEvent(e);
    // Sent after the key event, and only on a real change: a modifier's auto-repeat, or a state
    // already learned from a mouse event, sends nothing. It has no effect on the returned answer.
    if (e.isModifierKey() && !(before == e.modifiers)) handler_->modifiersChanged(e.modifiers);
    return used;
}

} // namespace kestrova
