// Large selections in a real document window (canvas, layers panel,
// inspector and the window's own observers), driven by Qt key and mouse
// events. Each act is timed as the CPU time of the window's thread from
// the event to the end of the repaint it causes; every phase prints the
// median and the slowest of its runs in ms.
//   select all:    Ctrl+A on a mat of 3,000 shapes (a click on empty canvas
//                  clears the selection between runs, not timed);
//   hover:         a pointer move with no button over the 3,000 selected;
//   drag step:     one pointer move of a drag of the 3,000 selected;
//   resize step:   one pointer move dragging the frame's corner handle;
//   rotate step:   one pointer move on the rotate ring outside a corner;
//   select photo:  a click on a traced photo (one group of many paths),
//                  press and release;
//   hover photo:   a pointer move over the selected photo.
// The scale comes from QT_SCALE_FACTOR, the platform from QT_QPA_PLATFORM
// (offscreen unless set). `--runs N` sets the runs per phase (default 21);
// `--only NAME` runs the other phases once (for profiling one phase).

#include "app/WindowSupport.h"
#include "support/BenchSupport.h"
#include "support/Scenes.h"

#include "canvas/CanvasView.h"
#include "pathops/Geometry.h"

#include <QApplication>
#include <QMainWindow>
#include <QMouseEvent>
#include <QSettings>
#include <QTest>

#include <algorithm>
#include <cstdio>
#include <ctime>
#include <functional>
#include <vector>

using namespace kestrova;

namespace {

double threadCpuMs() {
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return double(t.tv_sec) * 1e3 + double(t.tv_nsec) / 1e6;
}

// Delivers what the event left queued: observers' posted work, timers due
// now and the repaint.
void finish() {
    for (int i = 0; i < 3; ++i)
        QCoreApplication::processEvents(QEventLoop::AllEvents);
}

struct Pointer {
    CanvasView* canvas;
    Qt::MouseButtons held = Qt::NoButton;

    void send(QEvent::Type type, QPointF at, Qt::MouseButton button) {
        QMouseEvent event(type, at, canvas->mapToGlobal(at), button, held, Qt::NoModifier);
        QApplication::sendEvent(canvas, &event);
    }
    void press(QPointF at) {
        held = Qt::LeftButton;
        send(QEvent::MouseButtonPress, at, Qt::LeftButton);
    }
    void move(QPointF at) { send(QEvent::MouseMove, at, Qt::NoButton); }
    void release(QPointF at) {
        held = Qt::NoButton;
        send(QEvent::MouseButtonRelease, at, Qt::LeftButton);
    }
};

struct Phase {
    const char* name;
    std::vector<double> ms;
    void report() {
        std::sort(ms.begin(), ms.end());
        std::printf("%-14s median %8.2f ms   slowest %8.2f ms   (%zu runs)\n", name,
                    ms[ms.size() / 2], ms.back(), ms.size());
        std::fflush(stdout);
    }
};

double timed(const std::function<void()>& act) {
    const double start = threadCpuMs();
    act();
    finish();
    return threadCpuMs() - start;
}

QPointF viewOf(CanvasView* canvas, Point world) {
    const Point v = canvas->toView(world);
    return {v.x, v.y};
}

} // namespace

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    int allRuns = 21;
    QByteArray only;
    for (int i = 1; i + 1 < argc; ++i) {
        if (QByteArray(argv[i]) == "--runs") allRuns = std::max(1, atoi(argv[i + 1]));
        if (QByteArray(argv[i]) == "--only") only = argv[i + 1];
    }
    int runs = allRuns;
    // The runs of a phase: one for the phases not asked for.
    const auto runsOf = [&](const char* name) {
        return only.isEmpty() || only == name ? allRuns : 1;
    };

    QTemporaryDir dir;
    QCoreApplication::setOrganizationName(QStringLiteral("KestrovaBench"));
    QCoreApplication::setApplicationName(QStringLiteral("WindowLargeSelection"));
    QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, dir.filePath("settings"));
    FontStore::setShared(bench::robotoStore(dir));
    Geometry::resetShared();
    {
        auto documents = testing::windowedDocuments(dir);
        const testing::OpenWindow open = testing::openWindow(*documents);
        Document* doc = open.doc;
        CanvasView* canvas = open.win->canvas();
        open.win->window()->resize(1280, 820);
        open.win->window()->show();
        if (!QTest::qWaitForWindowExposed(open.win->window()))
            std::printf("the window was not shown\n");
        canvas->setFocus();
        finish();

        // ---- 3,000 shapes on the mat ----
        const QList<Item> shapes = bench::randomShapes(3000);
        doc->insert(shapes, "Shapes", true);
        doc->change("Mat", [](Drawing& d) { d.boards[0].rect = Rect(0, 0, 864, 864); });
        doc->setSelection({});
        doc->undoManager()->closeGroup();
        canvas->fitSheet();
        finish();
        Pointer pointer{canvas};
        const QPointF empty(canvas->width() - 4.0, canvas->height() - 4.0);

        Phase selectAll{"select all", {}};
        runs = runsOf(selectAll.name);
        for (int r = 0; r < runs; ++r) {
            pointer.press(empty);
            pointer.release(empty);
            finish();
            selectAll.ms.push_back(timed(
                [&] { QTest::keyClick(open.win->window(), Qt::Key_A, Qt::ControlModifier); }));
        }
        selectAll.report();
        if (doc->selection().size() != shapes.size())
            std::printf("  (selected %lld of %lld)\n", qlonglong(doc->selection().size()),
                        qlonglong(shapes.size()));

        // A point on a selected shape: the centre of the first one.
        const QPointF grip =
            viewOf(canvas, Geometry::shared().worldBounds(doc->drawing.items.first()).center());

        Phase hover{"hover", {}};
        runs = runsOf(hover.name);
        for (int r = 0; r < runs; ++r) {
            const QPointF at(canvas->width() * (0.3 + 0.02 * (r % 20)), canvas->height() * 0.45);
            hover.ms.push_back(timed([&] { pointer.move(at); }));
        }
        hover.report();

        Phase dragStep{"drag step", {}};
        runs = runsOf(dragStep.name);
        pointer.move(grip);
        finish();
        pointer.press(grip);
        pointer.move(grip + QPointF(6, 3));
        finish();
        for (int r = 0; r < runs; ++r) {
            const QPointF to = grip + QPointF(8 + r, 4 + r / 2);
            dragStep.ms.push_back(timed([&] { pointer.move(to); }));
        }
        pointer.release(grip + QPointF(8 + runs, 4));
        finish();
        dragStep.report();

        // The frame's bottom-right corner handle, and a point on the rotate
        // ring outside it.
        const auto cornerOf = [&] {
            const SelFrame f = CanvasView::frame(doc->drawing.findAll(doc->selection()));
            return viewOf(canvas, f.transform.map(f.handleLocal(4)));
        };
        Phase resizeStep{"resize step", {}};
        runs = runsOf(resizeStep.name);
        {
            const QPointF corner = cornerOf();
            pointer.move(corner);
            finish();
            pointer.press(corner);
            pointer.move(corner + QPointF(-6, -6));
            finish();
            for (int r = 0; r < runs; ++r) {
                const QPointF to = corner + QPointF(-8 - r % 10, -8 - r % 7);
                resizeStep.ms.push_back(timed([&] { pointer.move(to); }));
            }
            pointer.release(corner);
            finish();
            doc->undoManager()->closeGroup();
            if (doc->undoManager()->undoActionName() == "Resize") doc->undoManager()->undo();
            finish();
        }
        resizeStep.report();

        Phase rotateStep{"rotate step", {}};
        runs = runsOf(rotateStep.name);
        {
            const QPointF ring = cornerOf() + QPointF(10, 10);
            pointer.move(ring);
            finish();
            pointer.press(ring);
            pointer.move(ring + QPointF(0, 8));
            finish();
            for (int r = 0; r < runs; ++r) {
                const QPointF to = ring + QPointF(-r % 9, 10 + r);
                rotateStep.ms.push_back(timed([&] { pointer.move(to); }));
            }
            pointer.release(ring);
            finish();
            doc->undoManager()->closeGroup();
            if (doc->undoManager()->undoActionName() == "Rotate") doc->undoManager()->undo();
            finish();
        }
        rotateStep.report();

        // ---- a traced photo ----
        doc->change("Clear", [](Drawing& d) { d.items.clear(); });
        doc->setSelection({});
        const Item photo = bench::tracedPhoto();
        doc->insert({photo}, "Trace", true);
        doc->setSelection({});
        doc->undoManager()->closeGroup();
        canvas->fitSheet();
        finish();
        // A point that hits the photo.
        const Rect box = Geometry::shared().worldBounds(doc->drawing.items.first());
        std::optional<QPointF> onPhoto;
        for (double y = box.minY(); y < box.maxY() && !onPhoto; y += 2)
            for (double x = box.minX(); x < box.maxX() && !onPhoto; x += 2)
                if (canvas->hitTest({x, y}, false)) onPhoto = viewOf(canvas, {x, y});
        if (onPhoto) {
            Phase selectPhoto{"select photo", {}};
            runs = runsOf(selectPhoto.name);
            for (int r = 0; r < runs; ++r) {
                pointer.press(empty);
                pointer.release(empty);
                finish();
                selectPhoto.ms.push_back(timed([&] {
                    pointer.press(*onPhoto);
                    pointer.release(*onPhoto);
                }));
            }
            selectPhoto.report();
            Phase hoverPhoto{"hover photo", {}};
            runs = runsOf(hoverPhoto.name);
            for (int r = 0; r < runs; ++r) {
                const QPointF at = *onPhoto + QPointF(r % 5, r % 3);
                hoverPhoto.ms.push_back(timed([&] { pointer.move(at); }));
            }
            hoverPhoto.report();
        } else {
            std::printf("select photo: no point hits the photo\n");
        }
        documents.reset();
        Document::setWindowControllerFactory({});
    }
    Geometry::resetShared();
    FontStore::setShared(nullptr);
    return 0;
}
