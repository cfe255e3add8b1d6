#pragma once
// Where the keyboard and the wheel go in a window with a canvas.
//
// The canvas is the keyboard's home: a press on anything of its window that
// is not a text input (buttons, check boxes, pop-up menus, the panels, the
// scroll column, the layers list) gives the keys to the canvas at once, so
// tool keys, arrows and Delete work right after such a click. A menu of the
// menu bar closed with Escape or by a click elsewhere leaves the menu bar's
// keyboard navigation and gives the keys back to where they were (the canvas
// or the field being typed in).
//
// The wheel over a control of such a window that would turn it into a
// change of value (pop-up menus, spin boxes, sliders) scrolls the column the
// control lies in and changes nothing.
//
// One filter serves the whole application; the canvas installs it.

#include <QObject>

class QWheelEvent;
class QWidget;

namespace kestrova {

class KeyboardHome final : public QObject {
public:
    // Installs the application's filter once; later calls do nothing.
    static void install();

    // The widget takes typed text, or lies inside a widget that does (a
    // line edit, a spin box, a text edit, one of our fields).
    static bool takesText(const QWidget* widget);
    // The widget would take a wheel turn as a change of its value.
    static bool turnsWheelIntoValue(const QWidget* widget);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    KeyboardHome() = default;
    void pressed(QWidget* widget);
    void menuBarFocused(QWidget* menuBar, QWidget* before);
    bool wheel(QWidget* widget, QWheelEvent* event);
};

} // namespace kestrova
