#pragma once
// The developer runs of the program: the self-check, which drives the real
// model, geometry, readers, writers, document commands and interface of one
// open document window and prints one report line per check, and the
// performance run, which times the canvas's hot paths.
//
// Report lines: "PASS <name>" or "FAIL <name>", followed by "  (<detail>)"
// when the detail is not empty; after the last check "ALL PASSED" or
// "<n> FAILED".

#include "model/Item.h"
#include "platform/Rect.h"

#include <QList>
#include <QString>

#include <functional>

namespace kestrova {

class CanvasView;
class Document;
class WindowController;

namespace selfcheck {

// Reports one check: its name, whether it passed and a detail (may be empty).
using Check = std::function<void(const QString& name, bool pass, const QString& detail)>;
// Runs one editing step as exactly one undo step of the document.
using UndoGroup = std::function<void(const std::function<void()>& step)>;

// The report line of one check, without a line break.
QString reportLine(const QString& name, bool pass, const QString& detail);
// The summary line for a number of failures.
QString summaryLine(int failures);
// Whether the widths and the heights each differ by less than `tolerance`
// (origins are not compared).
bool close(const Rect& a, const Rect& b, double tolerance);
// "<width> × <height>" with three decimals each.
QString fmt(const Rect& r);
// The undo group of `document`: closes any open group, runs the step and
// closes the group it opened, so the step is one undo step.
UndoGroup undoGroupOf(Document& document);

// ---- The performance run ----------------------------------------------------

// Receives one report line of the performance run, without a line break.
using LineWriter = std::function<void(const QString& line)>;
// "canvas <width>×<height> px".
QString canvasLine(int width, int height);
// "<name>: <milliseconds> ms each" with two decimals.
QString timingLine(const QString& name, double msEach);
// The busy drawing of the performance run: sixty texts in Pacifico, forty
// of them turned into stroked outlines, and a 4000 × 3000 px picture, as the
// undo steps "Perf", "Create Outlines", "Weld" and "Place Image". Answers
// the outlines; nothing is selected afterwards.
QList<Item> perfDrawing(Document& document);
// The performance run proper: builds the busy drawing in `document`, times
// the frames of `canvas` (which shows the document) drawn into a bitmap of
// twice its size and writes the six lines. Leaves the document edited with
// the undo steps "Perf", "Create Outlines", "Weld", "Place Image" and "Move".
void perfRun(Document& document, CanvasView& canvas, const LineWriter& write);
// `steps` zoom steps of 1 % about the canvas's centre, each followed by
// `frame`; then the zoom goes back by the same factor, within the canvas's
// zoom limits, without a redraw (the origin keeps its last value).
void zoomSteps(CanvasView& canvas, int steps, const std::function<void()>& frame);

} // namespace selfcheck

class SelfTest {
public:
    SelfTest() = delete;

    // The self-check on `document`: prints every line and the summary on
    // unbuffered standard output, clears the document's edited state and
    // asks the application to quit. `outDir` receives the files the checks
    // write.
    static void run(Document& document, const QString& outDir);
    // Every check group in order, reporting through `check`; returns the
    // number of failures. What run() does before printing the summary.
    static int runChecks(Document& document, const QString& outDir, const selfcheck::Check& check);

    // The groups, in the order run() makes them.
    // Fonts, undo of a delete, booleans, offset, grouping, the SVG, DXF and
    // document round trips, corner rounding, legacy files and artboards.
    static void modelChecks(Document& document, const selfcheck::Check& check,
                            const selfcheck::UndoGroup& undoGroup, const QString& outDir);
    static void traceChecks(Document& document, const selfcheck::Check& check,
                            const selfcheck::UndoGroup& undoGroup);
    static void outlineChecks(Document& document, const selfcheck::Check& check,
                              const selfcheck::UndoGroup& undoGroup);
    static void dieLineChecks(Document& document, const selfcheck::Check& check,
                              const selfcheck::UndoGroup& undoGroup);
    // The checks of the document window that shows `document`.
    static void interfaceChecks(Document& document, const selfcheck::Check& check,
                                const selfcheck::UndoGroup& undoGroup, const QString& outDir);

    // The performance run on the window's canvas: prints its six lines and
    // asks the application to quit.
    static void perf(Document& document, WindowController& controller);
};

} // namespace kestrova
