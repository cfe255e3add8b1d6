#pragma once
// A 16 × 16 colour well. A press on it opens a colour picker beside it
// (ColorPicker::openFor), or calls onClick instead when an owner set one;
// the picker reports back through pick() for every colour chosen and
// endPicking() when it closes, which reach the owner's onChange and onEnd.

#include "model/Color.h"
#include "ui/InputEvents.h"

#include <QWidget>

#include <functional>

namespace kestrova {

class Swatch : public QWidget, public InputHandler {
    Q_OBJECT
public:
    Swatch();

    // The colour shown; initially opaque black. Setting it repaints.
    RGBA color() const { return color_; }
    void setColor(const RGBA& color);

    // Called on a press with the swatch in place of opening the picker.
    std::function<void(Swatch&)> onClick;
    // Called with every colour picked.
    std::function<void(const RGBA&)> onChange;
    // Called once when the picker closes.
    std::function<void()> onEnd;

    // A colour picked: shows it, then reports it to onChange.
    void pick(const RGBA& color);
    // The picker closed: calls onEnd.
    void endPicking();

    bool pointerEvent(const PointerEvent& e) override;

protected:
    void paintEvent(QPaintEvent*) override;

private:
    RGBA color_;
    InputAdapter input_;
};

} // namespace kestrova
