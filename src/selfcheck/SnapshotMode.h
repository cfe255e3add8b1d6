#pragma once
// The snapshot mode: a developer run, started from the environment, that
// stages one scene in the first document window, writes the window (and
// any open popover) as PNG files and quits. The scene "test" hands the
// document to the self-check instead, "perf" to the performance run.
//
// Environment: KESTROVA_SNAPSHOT holds the output path of the window PNG;
// KESTROVA_SCENE names the scene ("demo" when absent); KESTROVA_DARK, when
// present with any value, switches to the dark appearance.
//
// Timeline, from the start: "test" and "perf" run 3 s later; every other
// scene resizes the window's content to 1280 × 800, is staged at once (its
// own delayed steps end by 3 s) and is captured 4 s after the start.
//
// The run always ends the process: when no document window exists, or the
// window is gone, cannot be drawn or its PNG cannot be written at capture
// time, it quits with status 1 instead of staying open with nobody at the
// keyboard or reporting success.

#include <QImage>
#include <QList>
#include <QMainWindow>
#include <QPointer>
#include <QProcessEnvironment>
#include <QSize>
#include <QString>

#include <functional>
#include <memory>

class QWidget;

namespace kestrova {

class Document;
class WindowController;

namespace snapshot {

// The delays of the timeline, in milliseconds from the start.
inline constexpr int developerRunDelayMs = 3000;
inline constexpr int captureDelayMs = 4000;
// The content size of a staged window, in points; the "narrow" scene has
// the window's minimum width.
inline constexpr QSize contentSize{1280, 800};
inline constexpr QSize narrowContentSize{900, 800};

// A window controller and its document, held without ownership: alive()
// is false once either has gone, and a delayed step then does nothing.
class WeakWindow {
public:
    WeakWindow() = default;
    explicit WeakWindow(WindowController& controller);
    bool alive() const;
    // Null once gone.
    WindowController* controller() const;
    Document* document() const;

private:
    std::weak_ptr<const void> lifetime_;
    WindowController* controller_ = nullptr;
    QPointer<QMainWindow> window_;
};

// Runs `step` on the main thread `delayMs` from now.
void after(int delayMs, std::function<void()> step);

// The entry: reads the environment and runs the timeline above.
void start(const QString& outputPath,
           const QProcessEnvironment& env = QProcessEnvironment::systemEnvironment());

// The first window, in the order the windows were made, whose controller
// is a document window's; null when there is none.
WindowController* firstWindowController();
// The view the scenes walk and the capture draws: the window's central
// widget (the menu bar is not part of the picture).
QWidget* contentView(const WindowController& controller);
// Resizes the window so that its content view is `size` points.
void resizeContent(WindowController& controller, QSize size);

// The popover file: the output path with the file name's ".png" suffix
// replaced by "-popover.png", or "-popover.png" appended when the name has
// no such suffix, so that it never replaces the window PNG and never
// touches a folder name.
QString popoverPath(const QString& outputPath);
// The view drawn at its window's pixel density; null when it cannot be.
QImage render(QWidget* view);
// Writes the window PNG and one popover PNG per other visible window.
// False when the window PNG could not be drawn or written.
bool capture(const WindowController& controller, const QString& outputPath);

// Quits the event loop with `status`, once control is back in the loop.
void quit(int status);

} // namespace snapshot
} // namespace kestrova
