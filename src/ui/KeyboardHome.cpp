#include "ui/KeyboardHome.h"

#include "ui/Field.h"

#include <QAbstractScrollArea>
#include <QAbstractSlider>
#include <QAbstractSpinBox>
#include <QApplication>
#include <QComboBox>
#include <QLineEdit>
#include <QMenuBar>
#include <QPlainTextEdit>
#include <QPointer>
#include <QScrollBar>
#include <QTextEdit>
#include <QWheelEvent>

namespace kestrova {

namespace {

// The viewport of the nearest scroll area holding the widget, if any.
QWidget* enclosingViewport(QWidget* widget) {
    for (QWidget* w = widget; w; w = w->parentWidget()) {
        auto* area = qobject_cast<QAbstractScrollArea*>(w->parentWidget());
        if (area && area->viewport() == w) return w;
    }
    return nullptr;
}

// The canvas that is the keyboard's home in the widget's window.
QWidget* homeOf(const QWidget* widget) {
    return widget ? Field::focusTargetIn(widget->window()) : nullptr;
}

} // namespace

void KeyboardHome::install() {
    static QPointer<KeyboardHome> installed;
    if (installed || !qApp) return;
    auto* home = new KeyboardHome;
    home->setParent(qApp);
    installed = home;
    qApp->installEventFilter(home);
    QObject::connect(qApp, &QApplication::focusChanged, home, [home](QWidget* old, QWidget* now) {
        if (qobject_cast<QMenuBar*>(now)) home->menuBarFocused(now, old);
    });
}

bool KeyboardHome::takesText(const QWidget* widget) {
    for (const QWidget* w = widget; w && !w->isWindow(); w = w->parentWidget())
        if (qobject_cast<const QLineEdit*>(w) || qobject_cast<const QAbstractSpinBox*>(w) ||
            qobject_cast<const QTextEdit*>(w) || qobject_cast<const QPlainTextEdit*>(w) ||
            qobject_cast<const Field*>(w))
            return true;
    return false;
}

bool KeyboardHome::turnsWheelIntoValue(const QWidget* widget) {
    for (const QWidget* w = widget; w && !w->isWindow(); w = w->parentWidget()) {
        if (qobject_cast<const QComboBox*>(w) || qobject_cast<const QAbstractSpinBox*>(w) ||
            (qobject_cast<const QAbstractSlider*>(w) && !qobject_cast<const QScrollBar*>(w)))
            return true;
        // Past a scroll area's viewport the wheel belongs to the scroll area.
        if (auto* area = qobject_cast<const QAbstractScrollArea*>(w->parentWidget()))
            if (area->viewport() == w) return false;
    }
    return false;
}

bool KeyboardHome::eventFilter(QObject* watched, QEvent* event) {
    switch (event->type()) {
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonDblClick:
        if (watched->isWidgetType()) pressed(static_cast<QWidget*>(watched));
        return false;
    case QEvent::Wheel:
        return watched->isWidgetType() &&
               wheel(static_cast<QWidget*>(watched), static_cast<QWheelEvent*>(event));
    default:
        return false;
    }
}

void KeyboardHome::pressed(QWidget* widget) {
    // Presses in popups (menus, popovers, pop-up lists) leave the keyboard
    // to them; their windows have no canvas.
    QWidget* canvas = homeOf(widget);
    if (!canvas || !canvas->isVisible() || canvas == widget || canvas->isAncestorOf(widget)) return;
    // A click into text types there; the menu bar opens its menus.
    if (takesText(widget) || qobject_cast<QMenuBar*>(widget)) return;
    // Buttons, check boxes and pop-up menus refuse the focus, which Qt then
    // gives to the nearest ancestor taking it (the scroll column, the
    // layers list): the keys go to the canvas instead, before the click's
    // action runs, so a value typed into a field is committed first.
    if (QApplication::focusWidget() != canvas) canvas->setFocus(Qt::MouseFocusReason);
}

void KeyboardHome::menuBarFocused(QWidget* menuBar, QWidget* before) {
    // While a menu is open the menu bar is its owner; only a menu bar that
    // kept the focus after its menu closed (Escape, or a click elsewhere)
    // hands it back. Its keyboard navigation would otherwise take the next
    // keys as menu choices.
    if (QApplication::activePopupWidget()) return;
    QPointer<QWidget> bar = menuBar;
    QPointer<QWidget> back = before;
    QMetaObject::invokeMethod(
        this,
        [bar, back] {
            if (!bar || !bar->hasFocus() || QApplication::activePopupWidget()) return;
            QWidget* target = nullptr;
            if (back && back->isVisible() && back->window() == bar->window() &&
                back->focusPolicy() != Qt::NoFocus)
                target = back;
            if (!target || !(takesText(target) || target == homeOf(bar))) target = homeOf(bar);
            if (target) target->setFocus(Qt::OtherFocusReason);
        },
        Qt::QueuedConnection);
}

bool KeyboardHome::wheel(QWidget* widget, QWheelEvent* event) {
    // Dialogs and popovers keep the standard behaviour of their controls.
    if (!homeOf(widget) || !turnsWheelIntoValue(widget)) return false;
    // The column around the control scrolls; a control outside any scroll
    // area takes the wheel and does nothing with it.
    QWidget* viewport = enclosingViewport(widget);
    if (viewport) {
        const QPointF global = event->globalPosition();
        QWheelEvent passed(viewport->mapFromGlobal(global), global, event->pixelDelta(),
                           event->angleDelta(), event->buttons(), event->modifiers(),
                           event->phase(), event->inverted(), event->source(),
                           event->pointingDevice());
        passed.setTimestamp(event->timestamp());
        QCoreApplication::sendEvent(viewport, &passed);
    }
    event->accept();
    return true;
}

} // namespace kestrova
