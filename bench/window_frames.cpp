// What a user feels in a document window: the real window (made by the
// application's own window controller, with its layers panel and
// inspector) is driven by Qt events as a user's wheel, keys and pointer
// make them, and the program records how long the window's thread runs
// before it can take the next event. That time is the thread's CPU time,
// so a loaded machine does not inflate it.
//
// Every turn of the event loop that does work is one block: an input with
// everything it leads to at once (its paint among them), a timer firing
// (the settle after a zoom or pan), a piece of a settle render, the
// arrival of a die-line or trace preview. Each phase prints its inputs,
// its blocks, the longest and the median block and the CPU time of all of
// them, in milliseconds. A frame of a 60 Hz screen is 16.7 ms.
//
//   build/bench/bench_window_frames [--scale=2] [--phase=TEXT] [--list]
//
// --scale sets the pixel density (QT_SCALE_FACTOR) of the offscreen screen,
// whose window is 1600 × 1000 points at every scale; --phase runs the
// phases whose name contains TEXT; with KESTROVA_BENCH_BLOCKS set in the
// environment every block of a phase is also written to stderr. A phase is
// one entry of phases() below: the document it opens (a fresh window each
// time) and the inputs it sends.
// This is a plain program, not a Google Benchmark one: a phase's figures
// are blocks of the event loop, not repetitions of one call.

#include "app/WindowController.h"
#include "canvas/CanvasView.h"
#include "document/Document.h"
#include "inspector/Inspector.h"
#include "pathops/Geometry.h"
#include "platform/DocumentController.h"
#include "platform/UndoManager.h"
#include "selfcheck/SelfTest.h"
#include "ui/Field.h"

#include "selfcheck/SelfCheckSupport.h"
#include "support/Scenes.h"

#include <QAbstractEventDispatcher>
#include <QApplication>
#include <QBuffer>
#include <QCheckBox>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QLineEdit>
#include <QMainWindow>
#include <QPainter>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QWheelEvent>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <functional>
#include <memory>
#include <random>
#include <string>
#include <vector>

namespace kestrova::bench {
namespace {

// CPU time of the calling thread, in ms.
double cpuMs() {
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return double(t.tv_sec) * 1e3 + double(t.tv_nsec) * 1e-6;
}

// Turns of the event loop that cost less than this are waking up for
// nothing (an idle timer): not blocks.
constexpr double noiseMs = 0.05;

// The blocks of one phase.
class Probe {
public:
    // One input: `send` delivers it, then the loop turns until nothing is
    // left to do at once. The first turn's block includes the delivery.
    void input(const std::function<void()>& send) {
        ++inputs_;
        const double start = cpuMs();
        send();
        turn(start);
        idle();
    }
    // Turns without waiting while they do something.
    void idle() {
        for (int i = 0; i < 10000 && turn(cpuMs()); ++i) {
        }
    }
    // Turns, waiting for timers in between, until `done` holds or
    // `limitMs` of wall-clock time passed. False when it did not hold.
    bool until(const std::function<bool()>& done, int limitMs = 30000) {
        QTimer wake; // the waits never sleep for long
        wake.start(20);
        QElapsedTimer clock;
        clock.start();
        while (!done()) {
            if (clock.elapsed() > limitMs) return false;
            const double start = cpuMs();
            QAbstractEventDispatcher::instance()->processEvents(QEventLoop::WaitForMoreEvents);
            record(cpuMs() - start);
        }
        return true;
    }
    // An input that is not measured (putting things back between the
    // measured ones): delivered and its work done, its blocks left out.
    void unmeasured(const std::function<void()>& send) {
        const size_t before = blocks_.size();
        send();
        idle();
        blocks_.resize(before);
    }
    // Counts an input the program does not send: a timer of the window's
    // own, whose blocks the waits record.
    void ownInput() { ++inputs_; }
    // Leaves out what happened so far (the set-up of the phase).
    void reset() {
        blocks_.clear();
        inputs_ = 0;
    }

    int inputs() const { return inputs_; }
    const std::vector<double>& blocks() const { return blocks_; }

private:
    bool turn(double start) {
        const bool did = QAbstractEventDispatcher::instance()->processEvents(QEventLoop::AllEvents);
        record(cpuMs() - start);
        return did;
    }
    void record(double ms) {
        if (ms >= noiseMs) blocks_.push_back(ms);
    }
    std::vector<double> blocks_;
    int inputs_ = 0;
};

// One open window and the inputs a phase sends to it.
struct Session {
    DocumentController* controller = nullptr;
    Document* doc = nullptr;
    WindowController* win = nullptr;
    CanvasView* canvas = nullptr;
    Probe probe;
    std::string note; // printed under the phase's figures

    QPoint viewPoint(Point world) const {
        const Point v = canvas->toView(world);
        return QPoint(int(v.x), int(v.y));
    }
    QPoint centre() const { return canvas->rect().center(); }

    // A wheel notch (or `angle` eighths of a degree) at a view point.
    void wheel(QPoint pos, QPoint angle, Qt::KeyboardModifiers modifiers = {}) {
        probe.input([&] {
            QWheelEvent e(pos, canvas->mapToGlobal(QPointF(pos)), QPoint(), angle, Qt::NoButton,
                          modifiers, Qt::NoScrollPhase, false);
            QApplication::sendEvent(canvas, &e);
        });
    }
    // A touchpad's precise scroll of `pixels` view points.
    void scroll(QPoint pos, QPoint pixels) {
        probe.input([&] {
            QWheelEvent e(pos, canvas->mapToGlobal(QPointF(pos)), pixels, pixels, Qt::NoButton,
                          Qt::NoModifier, Qt::ScrollUpdate, false);
            QApplication::sendEvent(canvas, &e);
        });
    }
    void key(Qt::Key key, Qt::KeyboardModifiers modifiers = {}) {
        probe.input([&] { QTest::keyPress(canvas, key, modifiers); });
        probe.input([&] { QTest::keyRelease(canvas, key, modifiers); });
    }
    void press(QPoint pos, Qt::KeyboardModifiers modifiers = {}) {
        probe.input([&] { QTest::mousePress(canvas, Qt::LeftButton, modifiers, pos); });
    }
    void move(QPoint pos) {
        probe.input([&] { QTest::mouseMove(canvas, pos); });
    }
    void release(QPoint pos, Qt::KeyboardModifiers modifiers = {}) {
        probe.input([&] { QTest::mouseRelease(canvas, Qt::LeftButton, modifiers, pos); });
    }
    // The pause of a hand between pressing on an item and moving it past
    // the drag distance (some 100 ms): the loop turns meanwhile, and what
    // it does is measured.
    void dwell(int ms = 100) {
        QElapsedTimer clock;
        clock.start();
        probe.until([&] { return clock.elapsed() >= ms; });
    }
    // Until the selection's outlines, stroked in pieces (and maybe waiting
    // for their bitmap's memory touched on another thread), are whole.
    void outlined() {
        probe.until([&] { return !canvas->outlinesPending(); });
        probe.idle();
    }
    // Until no frame of a resize or rotation is painted on other threads
    // (after the release, the frame of the drawing as it is) and the
    // window has shown the last.
    void framesDone() {
        probe.until([&] { return !canvas->liveFramePending(); });
        probe.idle();
    }
    // Until the settle after a zoom or pan has drawn its last piece and
    // the window has shown it.
    void settled() {
        do {
            probe.until([&] { return !canvas->settlePending() && !canvas->settling(); });
            probe.idle();
        } while (canvas->settlePending() || canvas->settling());
    }
    // Turns until the die-line preview has arrived and is drawn whole (its
    // bitmap is stroked over several redraws, and may wait for memory
    // touched on another thread).
    void dieLineShown() {
        probe.until([&] { return canvas->dieLinePreview.has_value(); }, 120000);
        dieLineDrawn();
        probe.idle();
    }
    // Turns until the die-line preview there is, is drawn whole.
    void dieLineDrawn() {
        probe.until(
            [&] {
                const Path* drawn = canvas->renderCache().overlays.dieLine.key();
                return !canvas->dieLinePreview ||
                       (drawn && *drawn == *canvas->dieLinePreview && !canvas->overlaysPending());
            },
            60000);
    }
};

// ---- Documents ---------------------------------------------------------------

// The performance run's drawing: 60 texts, 40 of them outlined, and a big
// picture, fitted.
void perfDocument(Session& s) {
    selfcheck::perfDrawing(*s.doc);
    s.canvas->fitSheet();
}

// A photograph-like picture: soft shapes of many greys over a gradient,
// with grain, so that a trace finds many shapes of many nodes.
QByteArray photo(int width, int height) {
    QImage image(width, height, QImage::Format_RGB32);
    QPainter painter(&image);
    QLinearGradient gradient(0, 0, width, height);
    gradient.setColorAt(0, QColor(230, 220, 200));
    gradient.setColorAt(1, QColor(70, 80, 90));
    painter.fillRect(image.rect(), gradient);
    painter.setRenderHint(QPainter::Antialiasing);
    std::mt19937 random(60);
    std::uniform_real_distribution<double> x(0, width), y(0, height), r(10, width / 12.0);
    std::uniform_int_distribution<int> grey(0, 255);
    for (int i = 0; i < 400; ++i) {
        const int g = grey(random);
        painter.setBrush(QColor(g, g, g));
        painter.setPen(Qt::NoPen);
        const double rx = r(random), ry = r(random);
        painter.drawEllipse(QPointF(x(random), y(random)), rx, ry);
    }
    painter.end();
    std::uniform_int_distribution<int> grain(-12, 12);
    for (int row = 0; row < height; ++row) {
        auto* line = reinterpret_cast<QRgb*>(image.scanLine(row));
        for (int col = 0; col < width; ++col) {
            const int g = std::clamp(qGray(line[col]) + grain(random), 0, 255);
            line[col] = qRgb(g, g, g);
        }
    }
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "JPEG", 90);
    return bytes;
}

// A 2400 px photo, selected, with its trace preview shown.
void tracedPhotoDocument(Session& s) {
    Item item;
    item.name = QStringLiteral("Photo");
    item.kind = Kind::image(ImageSpec{photo(2400, 1600), 720, 480});
    item.transform = AffineTransform::translation(40, 40);
    s.doc->insert({item}, QStringLiteral("Place Image"), true);
    s.doc->setSelection({item.id});
    s.canvas->fitSelection();
    s.probe.idle();
    if (!s.win->inspector()->tracePreviewCheck->isChecked())
        s.win->inspector()->tracePreviewCheck->click();
    s.probe.until([&] { return s.canvas->tracePreview.has_value(); }, 120000);
}

// The performance drawing, all selected, with its die-line preview shown.
void dieLineDocument(Session& s) {
    perfDocument(s);
    s.probe.idle();
    s.key(Qt::Key_A, Qt::ControlModifier);
    if (!s.win->inspector()->diePreviewCheck->isChecked())
        s.win->inspector()->diePreviewCheck->click();
    s.dieLineShown();
}

// 3,000 small shapes on a 12-inch mat, fitted; all selected when `selected`.
void matDocument(Session& s, bool selected) {
    s.doc->insert(bench::randomShapes(3000), QStringLiteral("Shapes"), true);
    s.doc->change(QStringLiteral("Mat"),
                  [](Drawing& d) { d.boards[0].rect = Rect(0, 0, 864, 864); });
    s.doc->setSelection({});
    s.canvas->fitSheet();
    s.probe.idle();
    if (!selected) return;
    s.key(Qt::Key_A, Qt::ControlModifier);
    s.outlined();
}

// A 4000 px photo traced and applied (one group of 223 shapes, 10,626
// nodes), fitted, nothing selected. The trace is made once per run.
void tracedGroupDocument(Session& s) {
    static const Item traced = bench::tracedPhoto();
    s.doc->insert({traced}, QStringLiteral("Trace"), true);
    s.doc->setSelection({});
    s.canvas->fitSheet();
}

// ---- Phases ----------------------------------------------------------------

struct Phase {
    const char* name;
    std::function<void(Session&)> open; // the document, before the measuring
    std::function<void(Session&)> run;  // the inputs
    int autosaveIntervalMs = 0;         // the controller's timer; 0: none
};

// The world centre of the n-th top-level item.
Point itemCentre(const Session& s, qsizetype n) {
    const Item& item = s.doc->drawing.items[n % s.doc->drawing.items.size()];
    return Geometry::shared().worldBounds(item).center();
}

double median(std::vector<double> v);

// One render of the canvas's view, in ms of CPU, by a fresh canvas of the
// same size whose pictures were decoded (at a viewport whose item bitmaps
// do not serve this one): every item drawn.
double fullRenderMs(const Session& s) {
    const double backing = s.canvas->devicePixelRatioF();
    CanvasView fresh(s.doc);
    fresh.resize(s.canvas->size());
    fresh.setViewport(s.canvas->zoom(), fresh.origin());
    QImage image(int(fresh.width() * backing), int(fresh.height() * backing),
                 QImage::Format_ARGB32_Premultiplied);
    image.setDevicePixelRatio(backing);
    const auto render = [&](Point origin) {
        fresh.setOrigin(origin);
        QPainter painter(&image);
        fresh.draw(painter, fresh.rect());
    };
    render(s.canvas->origin() + Point(0.37, 0.41));
    // Rendered again, not the last picture shown shifted.
    fresh.invalidateScene();
    const double start = cpuMs();
    render(s.canvas->origin());
    return cpuMs() - start;
}

std::vector<Phase> phases() {
    std::vector<Phase> list;
    list.push_back(
        {"Ctrl+wheel zoom, bursts of 5 notches, with settles", perfDocument, [](Session& s) {
             for (int burst = 0; burst < 4; ++burst) {
                 for (int i = 0; i < 5; ++i)
                     s.wheel(s.centre(), QPoint(0, burst < 2 ? 120 : -120), Qt::ControlModifier);
                 s.settled();
             }
         }});
    // The settle after a zoom step, all of its blocks, against one full
    // render of the same view by a canvas that has no bitmaps of its items
    // (its pictures decoded before): the pieces' cost over the whole.
    list.push_back(
        {"settle after one zoom step, against a full render", perfDocument, [](Session& s) {
             std::vector<double> ratios, settles, fulls;
             for (int step = 0; step < 6; ++step) {
                 s.wheel(s.centre(), QPoint(0, step < 3 ? 120 : -120), Qt::ControlModifier);
                 const size_t before = s.probe.blocks().size();
                 s.settled();
                 double settle = 0;
                 for (size_t i = before; i < s.probe.blocks().size(); ++i)
                     settle += s.probe.blocks()[i];
                 const double full = fullRenderMs(s);
                 settles.push_back(settle);
                 fulls.push_back(full);
                 ratios.push_back(settle / full);
             }
             char line[160];
             std::snprintf(line, sizeof line,
                           "  median settle %.1f ms, full render %.1f ms, "
                           "settle / full render %.2f",
                           median(settles), median(fulls), median(ratios));
             s.note = line;
         }});
    // Deep into an outlined text (long curves stroked wide, the picture's
    // corner beside it): single items whose bitmaps cover the canvas.
    list.push_back({"deep zoom into an outlined text, with settles", perfDocument, [](Session& s) {
                        const Point target = itemCentre(s, 5);
                        for (int burst = 0; burst < 4; ++burst) {
                            for (int i = 0; i < 10; ++i)
                                s.wheel(s.viewPoint(target), QPoint(0, 120), Qt::ControlModifier);
                            s.settled();
                        }
                    }});
    list.push_back({"fast wheel spin out and in, with settles", perfDocument, [](Session& s) {
                        for (int i = 0; i < 15; ++i)
                            s.wheel(s.centre(), QPoint(0, -120), Qt::ControlModifier);
                        s.settled();
                        for (int i = 0; i < 15; ++i)
                            s.wheel(s.centre(), QPoint(0, 120), Qt::ControlModifier);
                        s.settled();
                    }});
    list.push_back({"wheel pan, with settles", perfDocument, [](Session& s) {
                        for (int burst = 0; burst < 3; ++burst) {
                            for (int i = 0; i < 10; ++i)
                                s.wheel(s.centre(), QPoint(0, burst == 1 ? 120 : -120));
                            s.settled();
                        }
                    }});
    list.push_back({"Space-drag pan, with settle", perfDocument, [](Session& s) {
                        QPoint p = s.centre();
                        s.probe.input([&] { QTest::keyPress(s.canvas, Qt::Key_Space); });
                        s.press(p);
                        for (int i = 0; i < 30; ++i)
                            s.move(p += QPoint(7, 4));
                        s.release(p);
                        s.probe.input([&] { QTest::keyRelease(s.canvas, Qt::Key_Space); });
                        s.settled();
                    }});
    list.push_back({"arrow nudge right after a pan", perfDocument, [](Session& s) {
                        s.doc->setSelection({s.doc->drawing.items[3].id});
                        for (int i = 0; i < 5; ++i) {
                            s.wheel(s.centre(), QPoint(0, -120));
                            s.settled();
                            s.key(Qt::Key_Right);
                        }
                    }});
    list.push_back({"Select All and deselect, 61 items", perfDocument, [](Session& s) {
                        for (int i = 0; i < 3; ++i) {
                            s.key(Qt::Key_A, Qt::ControlModifier);
                            s.outlined();
                            s.key(Qt::Key_Escape);
                        }
                    }});
    // Each press selects the text it moves: with the last text still
    // selected, the next text's centre could fall on its frame's handles.
    // The hand rests after the press, as a user's does before a drag.
    list.push_back({"move drags of one text (first frames)", perfDocument, [](Session& s) {
                        for (int i = 0; i < 5; ++i) {
                            QPoint p = s.viewPoint(itemCentre(s, 45 + i));
                            s.probe.unmeasured([&] { s.doc->setSelection({}); });
                            s.press(p);
                            s.dwell();
                            for (int k = 0; k < 6; ++k)
                                s.move(p += QPoint(5, 2));
                            s.release(p);
                        }
                    }});
    list.push_back(
        {"arrow nudge of 60 texts and a picture, die-line on", dieLineDocument, [](Session& s) {
             for (int i = 0; i < 4; ++i) {
                 const std::optional<Path> before = s.canvas->dieLinePreview;
                 s.key(Qt::Key_Right);
                 s.probe.until(
                     [&] {
                         return s.canvas->dieLinePreview && !(s.canvas->dieLinePreview == before);
                     },
                     60000);
                 s.dieLineDrawn();
             }
         }});
    // The same at a zoom where a nudge (1 point) is whole device pixels:
    // the moved items' bitmaps move with them.
    list.push_back(
        {"arrow nudge of 60 texts and a picture, whole pixels",
         [](Session& s) {
             perfDocument(s);
             s.doc->change(QStringLiteral("Unit"), [](Drawing& d) { d.unit = Unit::pt; });
             s.canvas->setZoom(1, Point(0, 0));
             s.canvas->setOrigin(Point(40, 40));
             s.canvas->settle();
             s.probe.idle();
             s.key(Qt::Key_A, Qt::ControlModifier);
             if (!s.win->inspector()->diePreviewCheck->isChecked())
                 s.win->inspector()->diePreviewCheck->click();
             s.dieLineShown();
         },
         [](Session& s) {
             for (int i = 0; i < 4; ++i) {
                 const std::optional<Path> before = s.canvas->dieLinePreview;
                 s.key(Qt::Key_Right);
                 s.probe.until(
                     [&] {
                         return s.canvas->dieLinePreview && !(s.canvas->dieLinePreview == before);
                     },
                     60000);
                 s.dieLineDrawn();
             }
         }});
    // Turning the die-line preview on for the 60 selected texts and the
    // picture (the line is made on a worker; the window draws it when it
    // arrives), then off, three times.
    list.push_back({"die-line preview turned on and off, 60 texts",
                    [](Session& s) {
                        perfDocument(s);
                        s.probe.idle();
                        s.key(Qt::Key_A, Qt::ControlModifier);
                        s.probe.idle();
                    },
                    [](Session& s) {
                        QCheckBox* check = s.win->inspector()->diePreviewCheck;
                        for (int i = 0; i < 3; ++i) {
                            s.probe.input([&] { QTest::mouseClick(check, Qt::LeftButton); });
                            s.dieLineShown();
                            s.probe.input([&] { QTest::mouseClick(check, Qt::LeftButton); });
                            s.probe.idle();
                        }
                    }});
    list.push_back({"die-line offset step, all selected", dieLineDocument, [](Session& s) {
                        QLineEdit* input = s.win->inspector()->dieOffset->input();
                        input->setFocus();
                        s.probe.idle();
                        for (int i = 0; i < 4; ++i) {
                            const std::optional<Path> before = s.canvas->dieLinePreview;
                            s.probe.input([&] { QTest::keyClick(input, Qt::Key_Up); });
                            s.probe.until(
                                [&] {
                                    return s.canvas->dieLinePreview &&
                                           !(s.canvas->dieLinePreview == before);
                                },
                                60000);
                            s.dieLineDrawn();
                        }
                    }});
    list.push_back({"trace preview shown, pans by 3 points", tracedPhotoDocument, [](Session& s) {
                        for (int i = 0; i < 20; ++i)
                            s.scroll(s.centre(), QPoint(i % 2 ? 3 : -3, 0));
                        s.settled();
                    }});
    list.push_back({"Select All of 3,000 shapes", [](Session& s) { matDocument(s, false); },
                    [](Session& s) {
                        for (int i = 0; i < 5; ++i) {
                            s.probe.unmeasured([&] { QTest::keyClick(s.canvas, Qt::Key_Escape); });
                            s.key(Qt::Key_A, Qt::ControlModifier);
                            s.outlined();
                        }
                    }});
    list.push_back({"hover over 3,000 selected", [](Session& s) { matDocument(s, true); },
                    [](Session& s) {
                        for (int i = 0; i < 20; ++i)
                            s.move(QPoint(int(s.canvas->width() * (0.3 + 0.02 * i)),
                                          int(s.canvas->height() * 0.45)));
                    }});
    // In the drags of the 3,000 selected shapes the hand rests on the grip
    // before the press, as a user's does after reaching it, with the loop
    // turning and measured: Select All was the last input.
    list.push_back({"drag of 3,000 selected, 20 steps", [](Session& s) { matDocument(s, true); },
                    [](Session& s) {
                        QPoint p = s.viewPoint(itemCentre(s, 0));
                        s.probe.unmeasured([&] { QTest::mouseMove(s.canvas, p); });
                        s.dwell(300);
                        s.press(p);
                        for (int i = 0; i < 20; ++i)
                            s.move(p += QPoint(3, 1));
                        s.release(p);
                    }});
    // The selection frame's bottom-right corner handle.
    static const auto corner = [](const Session& s) {
        const SelFrame f = CanvasView::frame(s.doc->drawing.findAll(s.doc->selection()));
        return s.viewPoint(f.transform.map(f.handleLocal(4)));
    };
    list.push_back({"resize of 3,000 selected, 20 steps", [](Session& s) { matDocument(s, true); },
                    [](Session& s) {
                        QPoint p = corner(s);
                        s.probe.unmeasured([&] { QTest::mouseMove(s.canvas, p); });
                        s.dwell(300);
                        s.press(p);
                        for (int i = 0; i < 20; ++i)
                            s.move(p += QPoint(-3, -2));
                        s.release(p);
                        s.framesDone();
                    }});
    list.push_back({"rotate of 3,000 selected, 20 steps", [](Session& s) { matDocument(s, true); },
                    [](Session& s) {
                        // On the rotate ring just outside the corner.
                        QPoint p = corner(s) + QPoint(10, 10);
                        s.probe.unmeasured([&] { QTest::mouseMove(s.canvas, p); });
                        s.dwell(300);
                        s.press(p);
                        for (int i = 0; i < 20; ++i)
                            s.move(p += QPoint(-1, 4));
                        s.release(p);
                        s.framesDone();
                    }});
    list.push_back({"click selecting a traced 4000 px photo", tracedGroupDocument, [](Session& s) {
                        // A point that hits the photo's shapes.
                        const Rect box = Geometry::shared().worldBounds(s.doc->drawing.items[0]);
                        std::optional<QPoint> on;
                        for (double y = box.center().y; y < box.maxY() && !on; y += 2)
                            for (double x = box.center().x; x < box.maxX() && !on; x += 2)
                                if (s.canvas->hitTest({x, y}, false)) on = s.viewPoint({x, y});
                        if (!on) {
                            std::fprintf(stderr, "no point hits the photo\n");
                            return;
                        }
                        const QPoint empty(s.canvas->width() - 4, s.canvas->height() - 4);
                        for (int i = 0; i < 5; ++i) {
                            s.probe.unmeasured(
                                [&] { QTest::mouseClick(s.canvas, Qt::LeftButton, {}, empty); });
                            s.press(*on);
                            s.release(*on);
                        }
                    }});
    // The timer's autosave of an edited document: the window's thread takes
    // the snapshot, a worker writes it, and its outcome comes back queued.
    list.push_back({"autosave tick, traced 4000 px photo", tracedGroupDocument,
                    [](Session& s) {
                        const QDir folder(s.controller->autosaveFolder());
                        const auto files = [&] {
                            return folder.entryList({QStringLiteral("*.kestrova")}, QDir::Files);
                        };
                        // The photo selected, so that arrows move it.
                        s.doc->setSelection({s.doc->drawing.items[0].id});
                        // The set-up's own autosave written and taken back.
                        s.probe.unmeasured(
                            [&] { s.probe.until([&] { return !files().isEmpty(); }, 120000); });
                        QElapsedTimer clock;
                        const auto wait = [&] {
                            clock.start();
                            s.probe.until([&] { return clock.elapsed() > 400; });
                        };
                        for (int i = 0; i < 3; ++i) {
                            s.probe.unmeasured(wait);
                            s.probe.unmeasured([&] { QTest::keyClick(s.canvas, Qt::Key_Right); });
                            for (const QString& name : files())
                                QFile::remove(folder.filePath(name));
                            s.probe.ownInput();
                            if (!s.probe.until([&] { return !files().isEmpty(); }, 30000))
                                std::fprintf(stderr, "no autosave was written\n");
                            wait();
                        }
                    },
                    1000});
    return list;
}

// ---- The run -----------------------------------------------------------------

double median(std::vector<double> v) {
    if (v.empty()) return 0;
    std::sort(v.begin(), v.end());
    const size_t n = v.size();
    return n % 2 ? v[n / 2] : (v[n / 2 - 1] + v[n / 2]) / 2;
}

int run(const QString& filter, bool listOnly, double scale) {
    QTemporaryDir dir;
    if (!testing::installSelfCheckFonts(dir, "WindowFramesBench")) {
        std::fprintf(stderr, "the fixture fonts could not be installed\n");
        return 1;
    }
    std::printf("scale %g; per phase: inputs, blocks, longest and median block and the CPU time "
                "of all blocks, in ms of the window's thread\n",
                scale);
    std::printf("%-52s %6s %6s %9s %9s %9s\n", "phase", "inputs", "blocks", "longest", "median",
                "total");
    for (const Phase& phase : phases()) {
        const QString name = QString::fromUtf8(phase.name);
        if (!filter.isEmpty() && !name.contains(filter, Qt::CaseInsensitive)) continue;
        if (listOnly) {
            std::printf("%s\n", phase.name);
            continue;
        }
        Geometry::resetShared();
        DocumentController::Options options;
        options.dataFolder = dir.filePath("data");
        options.settingsFile = dir.filePath("recent.ini");
        options.autosaveIntervalMs = phase.autosaveIntervalMs;
        DocumentController controller([] { return std::make_unique<Document>(); }, options);
        Document::setWindowControllerFactory([&](Document& document) {
            return std::make_unique<WindowController>(document, controller, nullptr);
        });
        {
            Session s;
            s.controller = &controller;
            s.doc = static_cast<Document*>(controller.newDocument());
            s.win = static_cast<WindowController*>(s.doc->windowControllers().front().get());
            QMainWindow* window = s.win->window();
            window->resize(1600, 1000);
            window->show();
            if (window->size() != QSize(1600, 1000)) {
                // A smaller screen squeezes the panels over the canvas and
                // measures another window than a user's.
                std::fprintf(stderr,
                             "the window is %d × %d points, not 1600 × 1000: the screen "
                             "is too small\n",
                             window->width(), window->height());
                return 1;
            }
            QApplication::setActiveWindow(window);
            s.canvas = s.win->canvas();
            s.canvas->setFocus();
            s.probe.idle();
            phase.open(s);
            s.canvas->setFocus();
            s.probe.idle();
            s.settled();
            s.probe.reset();
            phase.run(s);
            const std::vector<double>& blocks = s.probe.blocks();
            double total = 0;
            for (double b : blocks)
                total += b;
            const double longest =
                blocks.empty() ? 0 : *std::max_element(blocks.begin(), blocks.end());
            std::printf("%-52s %6d %6zu %9.1f %9.1f %9.1f\n", phase.name, s.probe.inputs(),
                        blocks.size(), longest, median(blocks), total);
            if (!s.note.empty()) std::printf("%s\n", s.note.c_str());
            if (std::getenv("KESTROVA_BENCH_BLOCKS")) {
                for (double b : blocks)
                    std::fprintf(stderr, " %.1f", b);
                std::fprintf(stderr, "\n");
            }
            s.doc->undoManager()->markSaved();
        }
        Document::setWindowControllerFactory({});
    }
    Geometry::resetShared();
    FontStore::setShared(nullptr);
    return 0;
}

} // namespace
} // namespace kestrova::bench

int main(int argc, char** argv) {
    double scale = 1;
    QString filter;
    bool listOnly = false;
    for (int i = 1; i < argc; ++i) {
        const QString arg = QString::fromLocal8Bit(argv[i]);
        if (arg.startsWith(QLatin1String("--scale=")))
            scale = arg.mid(8).toDouble();
        else if (arg.startsWith(QLatin1String("--phase=")))
            filter = arg.mid(8);
        else if (arg == QLatin1String("--list"))
            listOnly = true;
    }
    if (!(scale > 0)) scale = 1;
    // An offscreen screen that holds the window at the scale asked for.
    QTemporaryDir config;
    const QString screens = config.filePath("screens.json");
    QFile file(screens);
    if (file.open(QIODevice::WriteOnly))
        file.write(QStringLiteral(R"({"screens":[{"name":"Bench","x":0,"y":0,"width":%1,)"
                                  R"("height":%2,"logicalDpi":96,"logicalBaseDpi":96}]})")
                       .arg(int(1800 * scale))
                       .arg(int(1200 * scale))
                       .toUtf8());
    file.close();
    // Qt's offscreen platform without a screen of this size would give the
    // window its default 800 × 600 screen.
    const QByteArray platform = qgetenv("QT_QPA_PLATFORM");
    if (platform.isEmpty() || platform == "offscreen")
        qputenv("QT_QPA_PLATFORM", ("offscreen:configfile=" + screens).toLocal8Bit());
    qputenv("QT_SCALE_FACTOR", QByteArray::number(scale));
    QApplication app(argc, argv);
    return kestrova::bench::run(filter, listOnly, scale);
}
