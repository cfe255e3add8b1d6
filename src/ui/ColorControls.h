#pragma once
// The drawn controls of the colour picker: SBSquare, the saturation (x) and
// brightness (y) plane of one hue, and Bar, the hue or the opacity strip.
//
// Each draws a round knob at its value and, on a press and while dragging,
// reports the value under the pointer through onPick (clamped to the
// control's range, also when the pointer is outside). They never change
// their own value: the picker applies the pick and sets the values back.

#include "model/Color.h"
#include "ui/InputEvents.h"

#include <QImage>
#include <QWidget>

#include <functional>

namespace kestrova {

class SBSquare : public QWidget, public InputHandler {
    Q_OBJECT
public:
    SBSquare();

    double hue() const { return hue_; }
    // A different hue drops the cached plane.
    void setHue(double hue);
    double saturation() const { return s_; }
    double brightness() const { return b_; }
    void setSB(double saturation, double brightness);

    // (saturation, brightness) under the pointer.
    std::function<void(double, double)> onPick;

    // The value at a point of the view: x / width, 1 − y / height, clamped.
    std::pair<double, double> valueAt(QPointF p) const;

    // The cached 64 × 64 plane of the hue (null until drawn once after a
    // hue change), made anew by plane().
    const QImage& cachedPlane() const { return image_; }
    const QImage& plane();
    // Times the plane was made, for checking the cache.
    int planesMade() const { return planesMade_; }

    bool pointerEvent(const PointerEvent& e) override;

protected:
    void paintEvent(QPaintEvent*) override;

private:
    double hue_ = 0, s_ = 0, b_ = 0;
    QImage image_;
    int planesMade_ = 0;
    InputAdapter input_;
};

class Bar : public QWidget, public InputHandler {
    Q_OBJECT
public:
    enum class Kind { hue, alpha };
    explicit Bar(Kind kind);

    Kind kind() const { return kind_; }
    double value() const { return value_; }
    void setValue(double value);
    double hue() const { return hue_; }
    void setHue(double hue);
    const RGBA& rgb() const { return rgb_; }
    void setRgb(const RGBA& rgb);

    // The position under the pointer, 0…1.
    std::function<void(double)> onPick;

    // (x − r) / (w − 2r) clamped, r half the bar's height: the knob's centre
    // stays on the straight part of the strip.
    double valueAt(QPointF p) const;

    // The pure hue of h degrees as the strip draws it (360 is red again).
    static RGBA pureHue(double h);

    bool pointerEvent(const PointerEvent& e) override;

protected:
    void paintEvent(QPaintEvent*) override;

private:
    Kind kind_;
    double value_ = 0, hue_ = 0;
    RGBA rgb_;
    InputAdapter input_;
};

} // namespace kestrova
