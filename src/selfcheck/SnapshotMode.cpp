/*
 * Stages one scene in an open document window, renders it to a PNG and turns the outcome into the
 * process's exit status. start() finds the window, sizes it, lets stageScene() build the scene and
 * leaves the rest to a timer, so control goes back to the event loop in which the scene's own
 * delayed steps run. Across those delays the window is held through WeakWindow, which is asked
 * again before it is used. The clean-up function from stageScene() travels with the capture timer
 * and runs before quit().
 */
#include "selfcheck/SnapshotMode.h"

#include "app/CommandRouter.h"
#include "app/WindowController.h"
#include "document/Document.h"
#include "selfcheck/SelfTest.h"
#include "selfcheck/SnapshotScenes.h"
#include "ui/Theme.h"

#include <QApplication>
#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLayout>
#include <QPixmap>
#include <QTimer>
#include <QWindow>

namespace kestrova::snapshot {

// controller_ is a plain pointer with no guard of its own: the document's lifetime token and the
// QPointer tell whether it may still be used, so it must be read only behind alive().
WeakWindow::WeakWindow(WindowController& controller)
    : lifetime_(controller.document().lifetime()), controller_(&controller),
      window_(controller.window()) {}

bool WeakWindow::alive() const {
    return !lifetime_.expired() && window_;
}

WindowController* WeakWindow::controller() const {
    return alive() ? controller_ : nullptr;
}

Document* WeakWindow::document() const {
    return alive() ? &controller_->document() : nullptr;
}

void after(int delayMs, std::function<void()> step) {
    QTimer::singleShot(delayMs, QCoreApplication::instance(), std::move(step));
}

void quit(int status) {
    // QCoreApplication::exit() does nothing before the event loop runs. Queued, the call also
    // works when start() gives up before exec() was entered.
    QMetaObject::invokeMethod(
        QCoreApplication::instance(), [status] { QCoreApplication::exit(status); },
        Qt::QueuedConnection);
}

WindowController* firstWindowController() {
    // Windows in the order they were made: the launch's window comes first.
    const QWidgetList widgets = QApplication::topLevelWidgets();
    for (QWindow* window : QGuiApplication::topLevelWindows())
        for (QWidget* widget : widgets)
            if (widget->windowHandle() == window)
                if (auto* controller = dynamic_cast<WindowController*>(
                        CommandRouter::shared().windowResponder(widget)))
                    return controller;
    // Windows not shown yet have no handle; take any document window.
    for (QWidget* widget : widgets)
        if (auto* controller =
                dynamic_cast<WindowController*>(CommandRouter::shared().windowResponder(widget)))
            return controller;
    return nullptr;
}

QWidget* contentView(const WindowController& controller) {
    QMainWindow* window = controller.window();
    return window ? window->centralWidget() : nullptr;
}

void resizeContent(WindowController& controller, QSize size) {
    QMainWindow* window = controller.window();
    QWidget* content = contentView(controller);
    if (!window || !content) return;
    // The menu bar and frame keep their size; a second pass settles
    // layouts whose chrome depends on the width.
    for (int pass = 0; pass < 2 && content->size() != size; ++pass) {
        // Adds what the content lacks to the window: with a window of 1300 × 860 around a content
        // of 1300 × 820, a wanted 1280 × 800 gives 1280 × 840. The layout is then activated at
        // once, so that the next pass measures the new content size.
        window->resize(window->size() + (size - content->size()));
        if (QLayout* layout = window->layout()) layout->activate();
    }
}

QString popoverPath(const QString& outputPath) {
    // Without a slash the index is -1, so the folder is empty and the name is the whole path.
    // "out.png/shot" becomes "out.png/shot-popover.png", and "shot.png" becomes
    // "shot-popover.png".
    const qsizetype slash = outputPath.lastIndexOf(QLatin1Char('/'));
    const QString folder = outputPath.left(slash + 1);
    QString name = outputPath.mid(slash + 1);
    if (name.endsWith(QLatin1String(".png"))) name.chop(4);
    return folder + name + QStringLiteral("-popover.png");
}

QImage render(QWidget* view) {
    if (!view || view->width() <= 0 || view->height() <= 0) return {};
    // grab() draws at the pixel density of the view's screen.
    const QPixmap pixmap = view->grab();
    if (pixmap.isNull()) return {};
    return pixmap.toImage();
}

namespace {

// Whether the whole file was written.
bool writePNG(const QImage& image, const QString& path) {
    QByteArray data;
    QBuffer buffer(&data);
    buffer.open(QIODevice::WriteOnly);
    // The picture is encoded in memory first, because opening the file empties it: a failed
    // encoding leaves an earlier file as it was.
    if (!image.save(&buffer, "PNG") || data.isEmpty()) return false;
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(data) == data.size() && file.flush();
}

} // namespace

bool capture(const WindowController& controller, const QString& outputPath) {
    QWidget* content = contentView(controller);
    const QImage image = render(content);
    if (image.isNull()) return false;
    const bool written = writePNG(image, outputPath);
    const QString popover = popoverPath(outputPath);
    for (QWidget* widget : QApplication::topLevelWidgets()) {
        if (widget == controller.window() || !widget->isVisible()) continue;
        // The top-level widget itself, so a popover's own outline is in it.
        const QImage other = render(widget);
        // A popover that cannot be written is skipped.
        if (!other.isNull()) writePNG(other, popover);
    }
    return written;
}

void start(const QString& outputPath, const QProcessEnvironment& env) {
    if (env.contains(QStringLiteral("KESTROVA_DARK")))
        Theme::setAppearanceOverride(Appearance::dark);
    WindowController* controller = firstWindowController();
    if (!controller) {
        // Nobody is at the keyboard to close a program left waiting.
        quit(1);
        return;
    }
    const WeakWindow weak(*controller);
    const QString scene = env.value(QStringLiteral("KESTROVA_SCENE"), QStringLiteral("demo"));

    if (scene == QLatin1String("perf") || scene == QLatin1String("test")) {
        const QString outDir = QFileInfo(outputPath).path();
        const bool perf = scene == QLatin1String("perf");
        // One alive() test covers both dereferences below, since document() and controller()
        // depend on the same condition.
        after(developerRunDelayMs, [weak, outDir, perf] {
            if (!weak.alive()) return quit(1);
            if (perf)
                SelfTest::perf(*weak.document(), *weak.controller());
            else
                SelfTest::run(*weak.document(), outDir);
        });
        return;
    }

    // The size comes before the staging, because the scenes fit the view to the canvas as it is at
    // that moment.
    resizeContent(*controller, scene == QLatin1String("narrow") ? narrowContentSize : contentSize);
    const std::function<void()> restore = stageScene(scene, *controller);
    // The latest scene steps run 3000 ms after staging (the die lines, and the outline scenes with
    // 2500 + 500), which leaves a second for them to be laid out and painted.
    after(captureDelayMs, [weak, outputPath, restore] {
        const WindowController* controller = weak.controller();
        const bool captured = controller && capture(*controller, outputPath);
        // Runs even when the window is gone or the capture failed, and before quit(), so that a
        // changed user setting is put back in every outcome of this step.
        if (restore) restore();
        quit(captured ? 0 : 1);
    });
}

} // namespace kestrova::snapshot
