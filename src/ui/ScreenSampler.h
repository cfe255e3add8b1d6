#pragma once
// The eyedropper's sampling: a picture of the screen shown full-screen under
// a crosshair; a click takes the colour of the pixel under the pointer,
// Escape (or another button) cancels.
//
// The picture is a grab of the whole desktop where the desktop allows one
// (X11). Where it refuses (Wayland, the offscreen platform) the picture is
// made of the application's own visible windows, drawn where they are on a
// neutral background, so only they can be sampled. Tests inject the grab.

#include "model/Color.h"
#include "ui/InputEvents.h"

#include <QImage>
#include <QRect>
#include <QWidget>

#include <functional>
#include <optional>

namespace kestrova {

class ScreenSampler : public QWidget, public InputHandler {
    Q_OBJECT
public:
    // A picture of the desktop area `area` (global coordinates): its pixels
    // cover the area evenly (a high-density screen gives more pixels than
    // points). A null image means the grab was refused.
    using Grab = std::function<QImage(QRect area)>;
    // Replaces the platform's grab (tests); an empty function restores it.
    static void setGrab(Grab grab);
    // Whether the desktop lets the application grab the screen (or a grab
    // is injected).
    static bool canGrabScreen();

    // `done` gets the picked colour, or none when sampling was cancelled;
    // it runs once, after which the sampler hides.
    explicit ScreenSampler(std::function<void(std::optional<RGBA>)> done);

    // Takes the picture and shows it over the desktop.
    void start();
    // What start() took: the area and its picture, and whether it came from
    // the screen (false: the application's windows).
    QRect area() const { return area_; }
    const QImage& picture() const { return picture_; }
    bool fromScreen() const { return fromScreen_; }

    // The colour of the picture at a global point; none outside the area.
    std::optional<RGBA> colorAt(QPoint global) const;
    // Ends sampling with the colour at a global point (none outside), or
    // with nothing.
    void pickAt(QPoint global);
    void cancel();

    bool pointerEvent(const PointerEvent& e) override;
    bool keyEvent(const KeyEvent& e) override;

    // The application's visible top-level windows drawn into a picture of
    // `area` (the fallback where grabs are refused).
    static QImage applicationWindows(QRect area);

protected:
    void paintEvent(QPaintEvent*) override;
    void hideEvent(QHideEvent* e) override;

private:
    void finish(std::optional<RGBA> color);

    std::function<void(std::optional<RGBA>)> done_;
    QRect area_;
    QImage picture_;
    bool fromScreen_ = false;
    bool finished_ = false;
    InputAdapter input_;
};

} // namespace kestrova
