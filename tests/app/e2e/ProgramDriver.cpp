// Runs the real program (its own start-up, window, menus and event loop) and
// acts as a user once it has launched. Two runs make one session:
//
//   kestrova_program_driver draw <document>
//       draws a rectangle and a text on the canvas of the untitled window
//       through the input structs, saves the drawing as <document> through
//       the File menu and quits through the Quit command;
//   kestrova_program_driver reopen <document> <folder>
//       starts the program with <document> on its command line, as a file
//       manager does, checks what it shows, exports the drawing as SVG, DXF
//       and print PNG into <folder> and quits.
//
// A third step leaves the ending to whoever runs it:
//
//   kestrova_program_driver edit <document>
//       starts the program with <document> on its command line, draws a
//       rectangle into it, makes a new untitled window through the File
//       menu and draws a rectangle there too, prints "edited" and waits
//       for a signal to end the program. Dialogs are closed and reported
//       but end nothing (an autosave may be refused by a file-size limit).
//
// Every step prints one line on standard output; a failed check prints a
// line starting with "FAIL:" and makes the exit status 1. Dialogs that the
// run does not expect are closed and reported, so a fault ends the run
// instead of leaving it waiting for a click.

#include "app/AppDelegate.h"
#include "app/Application.h"
#include "app/FileDialogs.h"
#include "app/MenuBar.h"
#include "app/WindowController.h"
#include "canvas/CanvasView.h"
#include "document/Document.h"
#include "inspector/Inspector.h"
#include "pathops/Geometry.h"
#include "platform/DocumentController.h"
#include "selfcheck/StandInFonts.h"
#include "ui/InputEvents.h"

#include <QAction>
#include <QApplication>
#include <QDialog>
#include <QFileInfo>
#include <QLabel>
#include <QMainWindow>
#include <QMenu>
#include <QMessageBox>
#include <QPointer>
#include <QTimer>

#include <cstdio>
#include <optional>

using namespace kestrova;

namespace {

// The rectangle the run draws, in drawing points: 4 × 2 inches with its
// corner an inch from the artboard's. The text goes inside it, so the
// exports cover exactly this rectangle.
constexpr Point rectStart{72, 72};
constexpr Point rectEnd{360, 216};
constexpr Point textClick{108, 144};
const QString typed = QStringLiteral("Hi");
// A family the program ships, so that laying the text out needs no download.
const QString& family = standin::displayFamily;

int failures = 0;

void say(const QString& line) {
    std::fputs(line.toUtf8().constData(), stdout);
    std::fputc('\n', stdout);
    std::fflush(stdout);
}

bool check(bool ok, const QString& what) {
    if (!ok) {
        ++failures;
        say(QStringLiteral("FAIL: ") + what);
    }
    return ok;
}

// Ends the run at once after a failure the later steps depend on.
void abandon(const QString& why) {
    check(false, why);
    QCoreApplication::exit(1);
}

// Lets the event loop run between two inputs, as it does between a user's
// events: queued work (closing the undo group, window updates) happens here.
void settle() {
    QCoreApplication::processEvents();
}

// Input as the canvas receives it from its adapter, one event at a time.
void send(CanvasView* canvas, const PointerEvent& event) {
    canvas->pointerEvent(event);
    settle();
}

void send(CanvasView* canvas, const KeyEvent& event) {
    canvas->keyEvent(event);
    settle();
}

// Closes any dialog that opens (an alert, a save question) and reports it.
void watchForDialogs() {
    auto* timer = new QTimer(qApp);
    QObject::connect(timer, &QTimer::timeout, [] {
        QWidget* modal = QApplication::activeModalWidget();
        if (!modal) return;
        QString text = modal->windowTitle();
        if (auto* box = qobject_cast<QMessageBox*>(modal))
            text += QStringLiteral(" | ") + box->text() + QStringLiteral(" | ") +
                    box->informativeText();
        check(false, QStringLiteral("a dialog opened: ") + text);
        if (auto* dialog = qobject_cast<QDialog*>(modal))
            dialog->reject();
        else
            modal->close();
        // Leaves every event loop, the dialog's and the program's.
        QCoreApplication::exit(1);
    });
    timer->start(100);
}

// The one document window the program shows, found as a user sees it:
// among the visible top-level windows.
WindowController* documentWindow() {
    WindowController* found = nullptr;
    int count = 0;
    for (QWidget* w : QApplication::topLevelWidgets()) {
        if (!w->isVisible()) continue;
        if (auto* controller =
                dynamic_cast<WindowController*>(CommandRouter::shared().windowResponder(w))) {
            found = controller;
            ++count;
        }
    }
    if (!check(count == 1, QStringLiteral("document windows shown: %1").arg(count))) return nullptr;
    return found;
}

// Chooses a menu item of the window by its command, the way a click does:
// the menu validates its items as it opens, a disabled item does nothing.
bool choose(QMainWindow* window, const char* command) {
    const QString action = QString::fromLatin1(command);
    for (QAction* item : window->findChildren<QAction*>()) {
        if (item->property(MenuBar::actionProperty).toString() != action) continue;
        QPointer<QMenu> menu = qobject_cast<QMenu*>(item->parent());
        if (menu) emit menu->aboutToShow();
        const bool enabled = item->isEnabled();
        if (enabled) item->trigger();
        if (menu) emit menu->aboutToHide();
        settle();
        return check(enabled, QStringLiteral("menu item %1 is disabled").arg(action));
    }
    return check(false, QStringLiteral("no menu item for %1").arg(action));
}

// The window's title as shown, with the edited marker when it shows one.
QString title(const WindowController* window) {
    QString shown = window->window()->windowTitle();
    shown.replace(QStringLiteral("[*]"), QString());
    return window->window()->isWindowModified() ? shown + QStringLiteral(" (edited)") : shown;
}

// Quits through the Quit command; the program must end soon after.
void quit(WindowController* window) {
    say(QStringLiteral("quit"));
    choose(window->window(), "terminate:");
    QTimer::singleShot(10000, qApp, [] { abandon(QStringLiteral("the program did not quit")); });
}

QString describe(const Item& item) {
    const Rect bounds = Geometry::shared().worldBounds(item);
    QString kind = QStringLiteral("other");
    if (item.kind.isRect())
        kind = QStringLiteral("rect");
    else if (const TextSpec* text = item.kind.asText())
        kind = QStringLiteral("text \"%1\" in %2").arg(text->string, text->family);
    return QStringLiteral("%1 %2 bounds %3 %4 %5 %6")
        .arg(item.name, kind)
        .arg(bounds.origin.x, 0, 'f', 2)
        .arg(bounds.origin.y, 0, 'f', 2)
        .arg(bounds.size.width, 0, 'f', 2)
        .arg(bounds.size.height, 0, 'f', 2);
}

// Checks the two drawn items: the rectangle where it was drawn and the
// text with its string and family, lying inside the rectangle.
void checkDrawing(const Document& doc) {
    const QList<Item>& items = doc.drawing.items;
    if (!check(items.size() == 2, QStringLiteral("items: %1").arg(items.size()))) return;
    for (const Item& item : items)
        say(QStringLiteral("item: ") + describe(item));
    const Item& rect = items[0];
    const Item& text = items[1];
    check(rect.kind.isRect() && rect.name == QStringLiteral("Rectangle"),
          QStringLiteral("the first item is not the drawn rectangle"));
    const Rect rectBounds = Geometry::shared().worldBounds(rect);
    const Rect drawn(rectStart, Size{rectEnd.x - rectStart.x, rectEnd.y - rectStart.y});
    check(std::abs(rectBounds.origin.x - drawn.origin.x) < 1e-6 &&
              std::abs(rectBounds.origin.y - drawn.origin.y) < 1e-6 &&
              std::abs(rectBounds.size.width - drawn.size.width) < 1e-6 &&
              std::abs(rectBounds.size.height - drawn.size.height) < 1e-6,
          QStringLiteral("the rectangle is not where it was drawn"));
    const TextSpec* textSpec = text.kind.asText();
    check(textSpec && textSpec->string == typed && textSpec->family == family,
          QStringLiteral("the second item is not the typed text"));
    const Rect textBounds = Geometry::shared().worldBounds(text);
    check(!textBounds.isEmpty() && rectBounds.contains(textBounds),
          QStringLiteral("the text does not lie inside the rectangle"));
}

// Presses, drags in steps and releases the pointer on the canvas, from
// and to drawing points.
void dragOnCanvas(CanvasView* canvas, Point from, Point to) {
    const auto view = [canvas](Point p) {
        const Point v = canvas->toView(p);
        return QPointF(v.x, v.y);
    };
    QPointF last = view(from);
    send(canvas, PointerEvent::press(last));
    constexpr int steps = 8;
    for (int i = 1; i <= steps; ++i) {
        const double t = double(i) / steps;
        const QPointF next =
            view(Point{from.x + (to.x - from.x) * t, from.y + (to.y - from.y) * t});
        send(canvas, PointerEvent::drag(next, next - last));
        last = next;
    }
    send(canvas, PointerEvent::release(last));
}

void type(CanvasView* canvas, const QString& text) {
    for (QChar c : text) {
        Modifiers m;
        m.shift = c.isUpper();
        const int key = Qt::Key_A + (c.toUpper().unicode() - 'A');
        send(canvas, KeyEvent::press(key, m, QString(c)));
        send(canvas, KeyEvent::release(key, m));
    }
}

void drawAndSave(const QString& path, ScriptedFileDialogs& dialogs) {
    WindowController* window = documentWindow();
    if (!window) return abandon(QStringLiteral("no document window"));
    Document& doc = window->document();
    say(QStringLiteral("window: ") + title(window));
    check(doc.filePath().isEmpty() && doc.drawing.items.isEmpty(),
          QStringLiteral("the launch document is not a new untitled one"));
    CanvasView* canvas = window->canvas();

    // The rectangle tool from its key, then a drag.
    send(canvas, KeyEvent::press(Qt::Key_R, {}, QStringLiteral("r")));
    check(canvas->tool() == Tool::rect,
          QStringLiteral("the R key did not pick the rectangle tool"));
    dragOnCanvas(canvas, rectStart, rectEnd);

    // Escape lets go of the new rectangle; the family chosen in the
    // inspector with nothing selected applies to the next text. Then the
    // text tool, a click, typing and Escape.
    send(canvas, KeyEvent::press(Qt::Key_Escape));
    check(doc.selection().isEmpty(), QStringLiteral("Escape did not clear the selection"));
    window->inspector()->pickFamily(family);
    send(canvas, KeyEvent::press(Qt::Key_T, {}, QStringLiteral("t")));
    check(canvas->tool() == Tool::text, QStringLiteral("the T key did not pick the text tool"));
    const Point click = canvas->toView(textClick);
    send(canvas, PointerEvent::press(QPointF(click.x, click.y)));
    send(canvas, PointerEvent::release(QPointF(click.x, click.y)));
    type(canvas, typed);
    send(canvas, KeyEvent::press(Qt::Key_Escape));
    say(QStringLiteral("drawn: %1 items, undo \"%2\", window: %3")
            .arg(doc.drawing.items.size())
            .arg(doc.undoManager()->undoActionName(), title(window)));
    checkDrawing(doc);

    dialogs.saveAnswers = {path};
    if (!choose(window->window(), "saveDocument:")) return abandon(QStringLiteral("Save failed"));
    if (!check(QFileInfo(doc.filePath()) == QFileInfo(path) && !doc.isEdited(),
               QStringLiteral("the document was not saved as %1").arg(path)))
        return abandon(QStringLiteral("Save failed"));
    say(QStringLiteral("saved: ") + QFileInfo(doc.filePath()).fileName() +
        QStringLiteral(", window: ") + title(window));
    quit(window);
}

void reopenAndExport(const QString& path, const QString& folder, ScriptedFileDialogs& dialogs) {
    WindowController* window = documentWindow();
    if (!window) return abandon(QStringLiteral("no document window"));
    Document& doc = window->document();
    if (!check(QFileInfo(doc.filePath()) == QFileInfo(path),
               QStringLiteral("the window shows %1, not the file on the command line")
                   .arg(doc.filePath())))
        return abandon(QStringLiteral("the file did not open"));
    say(QStringLiteral("reopened: %1 items in %2")
            .arg(doc.drawing.items.size())
            .arg(title(window)));
    checkDrawing(doc);
    check(!doc.isEdited(), QStringLiteral("the opened document counts as edited"));

    const QString base = QFileInfo(path).completeBaseName();
    struct Format {
        const char* command;
        QString ext;
    };
    const Format formats[] = {{"exportSVG:", QStringLiteral("svg")},
                              {"exportDXF:", QStringLiteral("dxf")},
                              {"exportPrintPNG:", QStringLiteral("png")}};
    for (const Format& format : formats) {
        const QString target = folder + QLatin1Char('/') + base + QLatin1Char('.') + format.ext;
        dialogs.saveAnswers = {target};
        const qsizetype asked = dialogs.saveRequests.size();
        if (!choose(window->window(), format.command)) continue;
        if (!check(dialogs.saveRequests.size() == asked + 1,
                   QStringLiteral("%1 did not ask where to save").arg(format.ext)))
            continue;
        const FileDialogs::SaveRequest& request = dialogs.saveRequests.back();
        say(QStringLiteral("export %1: proposed %2, hint \"%3\", status \"%4\"")
                .arg(format.ext, request.fileName, request.hint, window->statusLabel()->text()));
        check(QFileInfo::exists(target), QStringLiteral("%1 was not written").arg(target));
    }
    check(!doc.isEdited(), QStringLiteral("exporting edited the document"));
    quit(window);
}

// Closes any dialog that opens and reports it, without ending the run.
void closeDialogs() {
    auto* timer = new QTimer(qApp);
    QObject::connect(timer, &QTimer::timeout, [] {
        QWidget* modal = QApplication::activeModalWidget();
        if (!modal) return;
        QString text = modal->windowTitle();
        if (auto* box = qobject_cast<QMessageBox*>(modal))
            text += QStringLiteral(" | ") + box->text();
        say(QStringLiteral("closed a dialog: ") + text);
        if (auto* dialog = qobject_cast<QDialog*>(modal))
            dialog->reject();
        else
            modal->close();
    });
    timer->start(100);
}

WindowController* windowOf(Document& document) {
    if (document.windowControllers().empty()) return nullptr;
    return dynamic_cast<WindowController*>(document.windowControllers().front().get());
}

// A rectangle dragged with the rectangle tool, from its key.
void drawRectangle(WindowController* window, Point from, Point to) {
    CanvasView* canvas = window->canvas();
    send(canvas, KeyEvent::press(Qt::Key_R, {}, QStringLiteral("r")));
    dragOnCanvas(canvas, from, to);
    send(canvas, KeyEvent::press(Qt::Key_Escape));
}

void editAndWait(AppDelegate& delegate, const QString& path) {
    DocumentController& controller = delegate.documentController();
    auto* titled = dynamic_cast<Document*>(controller.documentForPath(path));
    WindowController* window = titled ? windowOf(*titled) : nullptr;
    if (!window) return abandon(QStringLiteral("the document did not open"));
    drawRectangle(window, Point{400, 72}, Point{480, 144});
    if (!choose(window->window(), "newDocument:")) return abandon(QStringLiteral("no new window"));
    Document* untitled = nullptr;
    for (DocumentBase* document : controller.documents())
        if (document->filePath().isEmpty()) untitled = dynamic_cast<Document*>(document);
    WindowController* other = untitled ? windowOf(*untitled) : nullptr;
    if (!other) return abandon(QStringLiteral("no untitled window"));
    drawRectangle(other, rectStart, rectEnd);
    say(QStringLiteral("edited: %1 items in %2, %3 in %4")
            .arg(titled->drawing.items.size())
            .arg(title(window))
            .arg(untitled->drawing.items.size())
            .arg(title(other)));
}

} // namespace

int main(int argc, char** argv) {
    const QString usage = QStringLiteral(
        "usage: kestrova_program_driver draw <document> | reopen <document> <folder> | "
        "edit <document>");
    if (argc < 3) {
        say(usage);
        return 2;
    }
    const QString step = QString::fromLocal8Bit(argv[1]);
    const QString document = QFileInfo(QString::fromLocal8Bit(argv[2])).absoluteFilePath();
    // The program sees only what a user's command line would hold: nothing
    // for a plain start, the document when it opens one.
    char* programArgs[] = {argv[0], argv[2], nullptr};
    int programArgc = 1;
    ApplicationHooks hooks;
    // Every open and save panel of the run answers from here.
    ScriptedFileDialogs dialogs;
    if (step == QLatin1String("draw") && argc == 3) {
        hooks.didFinishLaunching = [&](AppDelegate&) {
            watchForDialogs();
            drawAndSave(document, dialogs);
        };
    } else if (step == QLatin1String("reopen") && argc == 4) {
        const QString folder = QFileInfo(QString::fromLocal8Bit(argv[3])).absoluteFilePath();
        programArgc = 2;
        hooks.didFinishLaunching = [&, folder](AppDelegate&) {
            watchForDialogs();
            reopenAndExport(document, folder, dialogs);
        };
    } else if (step == QLatin1String("edit") && argc == 3) {
        programArgc = 2;
        hooks.didFinishLaunching = [&](AppDelegate& delegate) {
            closeDialogs();
            editAndWait(delegate, document);
        };
    } else {
        say(usage);
        return 2;
    }
    const int status = runApplication(programArgc, programArgs, hooks);
    say(QStringLiteral("exit status %1, %2 failed checks").arg(status).arg(failures));
    return status != 0 || failures > 0 ? 1 : 0;
}
