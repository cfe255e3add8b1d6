#pragma once
// The cursors the canvas draws itself: a double arrow for resizing at any
// angle, a rotate arrow and the pen nib with and without a closing ring.
// They are drawn from lines and polygons at twice the point size, so they
// stay sharp on high-density screens, and made once per process.

#include <QCursor>

namespace kestrova {

// Which cursor the canvas shows; the drawn ones come from Cursors.
enum class CursorChoice {
    arrow,
    iBeam,
    crosshair,
    openHand,
    closedHand,
    pen,
    penClose,
    rotate,
    resize,
};

namespace Cursors {

// The step 0-11 of a resize arrow pointing at `angle` (radians): the
// nearest multiple of 15 degrees, halves away from zero, modulo a half turn.
int resizeStep(double angle);
// The double arrow of that step; the same object each time for a step.
const QCursor& resize(double angle);
const QCursor& rotate();
const QCursor& pen();
const QCursor& penClose();
QCursor penCursor(bool closing);

} // namespace Cursors
} // namespace kestrova
