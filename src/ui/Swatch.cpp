/*
 * Draws a small colour well and turns a left press into a colour choice. The press goes to the
 * owner's onClick or else to ColorPicker::openFor, and colours come back through pick(), which
 * stores the colour before onChange runs, so the callback already reads the new color().
 */
#include "ui/Swatch.h"

#include "ui/ColorPicker.h"

#include <QPainter>
#include <QPainterPath>

#include <algorithm>
#include <cmath>

namespace kestrova {

namespace {
// Comparisons with NaN are false, so std::clamp would let it through; it becomes 0 here. Other
// values stop at the ends: 1.7 gives 1.
float unit(double v) {
    return std::isnan(v) ? 0.f : float(std::clamp(v, 0.0, 1.0));
}
} // namespace

Swatch::Swatch() : input_(this, this) {
    setFixedSize(16, 16);
    setFocusPolicy(Qt::NoFocus);
}

void Swatch::setColor(const RGBA& color) {
    color_ = color;
    update();
}

void Swatch::pick(const RGBA& color) {
    setColor(color);
    if (onChange) onChange(color);
}

void Swatch::endPicking() {
    if (onEnd) onEnd();
}

bool Swatch::pointerEvent(const PointerEvent& e) {
    if (e.kind != PointerEvent::Kind::press || e.button != MouseButton::left) return false;
    if (onClick)
        onClick(*this);
    else
        ColorPicker::openFor(*this);
    return true;
}

void Swatch::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    QPainterPath shape;
    // The half-point inset keeps the 1-point border stroke inside the widget.
    shape.addRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 3, 3);
    // The negated test also sends a NaN alpha to the checkerboard.
    if (!(color_.a >= 1)) {
        // A checkerboard of 4-point squares shows through a translucent
        // colour; it covers the whole 16 × 16 area, corners included.
        p.fillPath(shape, Qt::white);
        const QColor grey = QColor::fromRgbF(0.8f, 0.8f, 0.8f);
        for (int x = 0; x < 16; x += 4)
            for (int y = (x / 4) % 2 == 0 ? 4 : 0; y < 16; y += 8)
                p.fillRect(x, y, 4, 4, grey);
    }
    const QColor fill =
        QColor::fromRgbF(unit(color_.r), unit(color_.g), unit(color_.b), unit(color_.a));
    p.fillPath(shape, fill);
    QColor line(Qt::black);
    line.setAlphaF(0.12f);
    const QPen border(line, 1);
    p.strokePath(shape, border);
}

} // namespace kestrova
