/*
 * Paints the saturation-brightness plane and the hue and opacity strips, and turns the pointer's
 * position into values. A left press or drag goes through valueAt to onPick; the owner is expected
 * to answer with the setters, which store the value and schedule a repaint. Painting places the
 * knob with the inverse of valueAt, so the two formulas must change together. SBSquare keeps its
 * gradient in an image that depends on the hue alone, while Bar draws its ramp anew at each paint.
 */
#include "ui/ColorControls.h"

#include <QApplication>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>

#include <algorithm>
#include <cmath>

namespace kestrova {

namespace {

double clamp01(double v) {
    // std::clamp would hand a NaN through, since its comparisons are false, so NaN is turned into
    // 0 first.
    return std::isnan(v) ? 0.0 : std::clamp(v, 0.0, 1.0);
}

// The opacity comes from the second argument; c.a is ignored, which lets callers draw a
// translucent colour as opaque.
QColor qcolor(const RGBA& c, double alpha) {
    return QColor::fromRgbF(float(clamp01(c.r)), float(clamp01(c.g)), float(clamp01(c.b)),
                            float(clamp01(alpha)));
}

// Ends any editing in the picker's fields (which commits typed text) before
// a pick is applied.
void endEditing(QWidget* view) {
    QWidget* focused = QApplication::focusWidget();
    // Only a focused widget in the same window is touched; editing in other windows goes on.
    if (focused && view->window() == focused->window()) focused->clearFocus();
}

// The white knob of 14 points with a soft shadow and an inner dot of 8.
void drawKnob(QPainter& p, QPointF centre, const QColor& inner) {
    p.save();
    p.setPen(Qt::NoPen);
    // A shadow of blur 2: a few widening rings of falling opacity.
    for (int i = 3; i >= 1; --i) {
        QColor shade(0, 0, 0);
        shade.setAlphaF(0.4f / float(i + 1));
        p.setBrush(shade);
        p.drawEllipse(centre, 7.0 + i * 0.7, 7.0 + i * 0.7);
    }
    p.setBrush(Qt::white);
    p.drawEllipse(centre, 7.0, 7.0);
    p.setBrush(inner);
    p.drawEllipse(centre, 4.0, 4.0);
    p.restore();
}

bool picks(const PointerEvent& e) {
    return (e.kind == PointerEvent::Kind::press || e.kind == PointerEvent::Kind::drag) &&
           e.button == MouseButton::left;
}

} // namespace

// ---- SBSquare

SBSquare::SBSquare() : input_(this, this) {
    setFocusPolicy(Qt::NoFocus);
    setMinimumHeight(200);
    setMaximumHeight(200);
}

void SBSquare::setHue(double hue) {
    if (hue == hue_) return;
    hue_ = hue;
    // A null image marks the plane as stale; the next plane() call makes it again. Saturation and
    // brightness only move the knob, so setSB leaves the image alone.
    image_ = QImage();
    update();
}

void SBSquare::setSB(double saturation, double brightness) {
    s_ = saturation;
    b_ = brightness;
    update();
}

// Brightness grows upwards while y grows downwards. In a view of 216 by 200 the point (54, 50)
// gives saturation 0.25 and brightness 0.75. An empty side yields 0 rather than a division by
// zero.
std::pair<double, double> SBSquare::valueAt(QPointF p) const {
    const double w = width(), h = height();
    return {w > 0 ? clamp01(p.x() / w) : 0.0, h > 0 ? clamp01(1 - p.y() / h) : 0.0};
}

// Builds the plane from three layers: the pure hue, white fading out to the right for saturation,
// then black fading in downwards for brightness. The white must come before the black, or the
// bottom row would not be black throughout.
const QImage& SBSquare::plane() {
    if (!image_.isNull()) return image_;
    QImage image(64, 64, QImage::Format_ARGB32_Premultiplied);
    // Without memory for the image the cache stays null; paintEvent then draws just the knob, and
    // the next paint tries again.
    if (image.isNull()) return image_;
    image.fill(qcolor(HSB{hue_, 1, 1, 1}.rgba(), 1));
    QPainter p(&image);
    QLinearGradient across(0, 0, 64, 0);
    across.setColorAt(0, QColor(255, 255, 255, 255));
    across.setColorAt(1, QColor(255, 255, 255, 0));
    p.fillRect(image.rect(), across);
    // Image rows run downwards: opaque black at the bottom row.
    QLinearGradient down(0, 0, 0, 64);
    down.setColorAt(0, QColor(0, 0, 0, 0));
    down.setColorAt(1, QColor(0, 0, 0, 255));
    p.fillRect(image.rect(), down);
    // Painting ends before the image is shared with the cache.
    p.end();
    image_ = image;
    ++planesMade_;
    return image_;
}

bool SBSquare::pointerEvent(const PointerEvent& e) {
    if (!picks(e)) return false;
    // Runs before onPick so that text committed by the loss of focus is applied first and the pick
    // builds on it.
    if (e.kind == PointerEvent::Kind::press) endEditing(this);
    const auto [s, b] = valueAt(e.pos);
    if (onPick) onPick(s, b);
    return true;
}

void SBSquare::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setRenderHint(QPainter::SmoothPixmapTransform);
    const QRectF bounds = rect();
    const QImage& image = plane();
    if (!image.isNull()) {
        p.save();
        QPainterPath clip;
        clip.addRoundedRect(bounds, 4, 4);
        p.setClipPath(clip);
        p.drawImage(bounds, image);
        p.restore();
    }
    const QPointF centre(s_ * bounds.width(), (1 - b_) * bounds.height());
    drawKnob(p, centre, qcolor(HSB{hue_, s_, b_, 1}.rgba(), 1));
}

// ---- Bar

Bar::Bar(Kind kind) : kind_(kind), input_(this, this) {
    setFocusPolicy(Qt::NoFocus);
    setFixedHeight(12);
}

void Bar::setValue(double value) {
    value_ = value;
    update();
}

void Bar::setHue(double hue) {
    hue_ = hue;
    update();
}

void Bar::setRgb(const RGBA& rgb) {
    rgb_ = rgb;
    update();
}

double Bar::valueAt(QPointF p) const {
    const double r = height() / 2.0;
    const double span = width() - 2 * r;
    // Also catches a bar no wider than its height, which has no straight part. At height 12 and
    // width 180, r is 6 and the span 168, so x = 90 gives 84 / 168 = 0.5.
    if (!(span > 0)) return 0;
    return clamp01((p.x() - r) / span);
}

// Within each sector of 60 degrees one component is 1, one is 0 and x is the one that rises or
// falls. For 90, h / 60 is 1.5, x is 0.5 and the result is (0.5, 1, 0). NaN and negative values
// count as 0.
RGBA Bar::pureHue(double h) {
    if (h >= 360) h = 359.99;
    if (!(h >= 0)) h = 0;
    const double x = 1 - std::fabs(std::fmod(h / 60, 2) - 1);
    if (h < 60) return {1, x, 0, 1};
    if (h < 120) return {x, 1, 0, 1};
    if (h < 180) return {0, 1, x, 1};
    if (h < 240) return {0, x, 1, 1};
    if (h < 300) return {x, 0, 1, 1};
    return {1, 0, x, 1};
}

bool Bar::pointerEvent(const PointerEvent& e) {
    if (!picks(e)) return false;
    if (e.kind == PointerEvent::Kind::press) endEditing(this);
    const double v = valueAt(e.pos);
    if (onPick) onPick(v);
    return true;
}

void Bar::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QRectF bounds = rect();
    const double r = bounds.height() / 2;
    p.save();
    QPainterPath capsule;
    capsule.addRoundedRect(bounds, r, r);
    p.setClipPath(capsule);
    QLinearGradient ramp(0, 0, bounds.width(), 0);
    if (kind_ == Kind::alpha) {
        p.fillRect(bounds, Qt::white);
        const QColor grey = QColor::fromRgbF(0.8f, 0.8f, 0.8f);
        // A chequerboard of 4-point squares on white, visible through the translucent part of the
        // ramp.
        for (int x = 0; x < width(); x += 4)
            for (int y = 0; y < height(); y += 4)
                if ((x / 4 + y / 4) % 2 == 0) p.fillRect(x, y, 4, 4, grey);
        // Both ends use the same colour, so only the opacity changes along the strip.
        ramp.setColorAt(0, qcolor(rgb_, 0));
        ramp.setColorAt(1, qcolor(rgb_, 1));
    } else {
        // Thirteen stops, 30 degrees apart; the last, at 360, closes the circle at red.
        for (int i = 0; i <= 12; ++i)
            ramp.setColorAt(i / 12.0, qcolor(pureHue(i * 30.0), 1));
    }
    p.fillRect(bounds, ramp);
    p.restore();
    // The inverse of valueAt: value 0 puts the centre at r, value 1 at width - r.
    const QPointF centre((bounds.width() - 2 * r) * value_ + r, bounds.center().y());
    drawKnob(p, centre,
             kind_ == Kind::alpha ? qcolor(rgb_, 1) : qcolor(HSB{hue_, 1, 1, 1}.rgba(), 1));
}

} // namespace kestrova
