#pragma once
// The few interface colours the canvas paints with: the background where
// the drawing sets no canvas colour, and the grid lines. Resolved at every
// paint so that an appearance change is followed.

#include <QColor>
#include <QString>

namespace kestrova::CanvasColors {

// Posted when the interface's appearance changes; the canvas renders again.
inline const QString appearanceChanged = QStringLiteral("KestrovaThemeChanged");

QColor canvas();
QColor gridMinor();
QColor gridMajor();

} // namespace kestrova::CanvasColors
