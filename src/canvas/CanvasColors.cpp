/*
 * Chooses a dark or light grey background anew at each call, from an environment variable or else
 * the window palette; the grid lines are translucent black either way.
 */
#include "canvas/CanvasColors.h"

#include <QGuiApplication>
#include <QPalette>

namespace kestrova::CanvasColors {

namespace {

bool dark() {
    if (qEnvironmentVariableIsSet("KESTROVA_DARK")) return true;
    // Without an application object there is no palette to ask, and the answer is light.
    return qGuiApp && QGuiApplication::palette().color(QPalette::Window).lightnessF() < 0.5;
}

QColor black(double alpha) {
    QColor c(0, 0, 0);
    c.setAlphaF(float(alpha));
    return c;
}

} // namespace

QColor canvas() {
    return dark() ? QColor(30, 30, 30) : QColor(233, 233, 233);
}

QColor gridMinor() {
    return black(0.045);
}

QColor gridMajor() {
    return black(0.11);
}

} // namespace kestrova::CanvasColors
