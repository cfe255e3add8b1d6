/*
 * Runs a real AppDelegate against temporary folders and checks what launching, opening, saving,
 * closing and quitting do to its documents and windows. Most tests build a delegate with make(),
 * launch it, then send commands through the shared CommandRouter as a menu would and read the
 * result from the DocumentController. Alerts, console lines, file dialogs and save questions go to
 * recorders or scripted answers, so no test waits for a person. The router and the save question
 * outlive a test, so whatever a test sets there has to be taken back.
 */
#include "app/AppDelegate.h"
#include "app/CommandRouter.h"
#include "app/FileDialogs.h"
#include "app/MenuBar.h"
#include "app/WindowController.h"
#include "canvas/CanvasView.h"
#include "document/Document.h"
#include "platform/DocumentController.h"
#include "platform/Feedback.h"
#include "platform/UndoManager.h"
#include "text/FontStore.h"

#include <QAction>
#include <QApplication>
#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QHash>
#include <QMenu>
#include <QMenuBar>
#include <QSettings>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <gtest/gtest.h>

#include "AppTestSupport.h"

using namespace kestrova;

namespace {

using kestrova::testing::SilentPresenter;

// gtest builds a new fixture for each test, so the recorded lines and alert counts start empty
// every time; within one test they add up unless cleared.
class AppDelegateTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(dir.isValid());
        kestrova::testing::isolateSettingsAndFonts(dir, "AppDelegateTest");
    }
    // The font store and the router's responders are process-wide, so they are emptied here to
    // keep one test's objects out of the next.
    void TearDown() override {
        FontStore::setShared(nullptr);
        CommandRouter::shared().setApplicationResponders({});
    }

    // The environment holds only the given variables, not those of the process running the tests,
    // so a KESTROVA_ variable set in a shell does not reach these options. The delegate keeps a
    // pointer to `presenter` and a callback that uses `this`, so it must be destroyed before the
    // fixture; the tests hold it in a local.
    std::unique_ptr<AppDelegate> make(std::vector<std::pair<QString, QString>> vars = {}) {
        QProcessEnvironment env;
        for (const auto& [name, value] : vars)
            env.insert(name, value);
        AppDelegate::Options options;
        options.dataFolder = dir.filePath("data");
        options.autosaveIntervalMs = 0;
        options.updatePresenter = &presenter;
        // chopped(1) drops the last byte, the line end, so tests compare bare text. It requires a
        // line of at least one byte.
        options.consoleWriter = [this](const QByteArray& line) {
            lines << QString::fromUtf8(line.chopped(1));
        };
        return std::make_unique<AppDelegate>(env, options);
    }

    // Writes a fresh document in the application's own format and creates the folders on the way.
    // The file is closed when `file` goes out of scope, so its content is complete by the time the
    // caller opens the path.
    QString writeDocument(const QString& relative) {
        const QString path = dir.filePath(relative);
        QDir().mkpath(QFileInfo(path).path());
        Document doc(DocumentBase::Undo::none);
        QFile file(path);
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(doc.data("kestrova"));
        return path;
    }

    QTemporaryDir dir;
    SilentPresenter presenter;
    QStringList lines;
    RecordingFeedback feedback;
};

// Separators become "---", so one list comparison checks the texts, their order and the grouping.
QStringList titles(QMenu& menu) {
    QStringList out;
    for (QAction* a : menu.actions())
        out << (a->isSeparator() ? QStringLiteral("---") : a->text());
    return out;
}

} // namespace

TEST_F(AppDelegateTest, LaunchWithoutVariablesStartsTheUpdaterAndOpensAnUntitledDocument) {
    auto delegate = make();
    delegate->applicationDidFinishLaunching();
    EXPECT_TRUE(delegate->updates().started());
    ASSERT_EQ(delegate->documentController().documents().size(), 1u);
    DocumentBase* doc = delegate->documentController().documents().front();
    EXPECT_TRUE(doc->filePath().isEmpty());
    ASSERT_EQ(doc->windowControllers().size(), 1u);
    EXPECT_TRUE(lines.isEmpty());
}

// Each delegate lives in its own block, so it is gone before the next one launches. A snapshot
// path alone keeps the updater off; adding the scene "update" brings it back.
TEST_F(AppDelegateTest, LaunchOrderFollowsTheEnvironment) {
    {
        auto snapshot = make({{"KESTROVA_SNAPSHOT", dir.filePath("shot.png")}});
        snapshot->applicationDidFinishLaunching();
        EXPECT_FALSE(snapshot->updates().started());
        EXPECT_TRUE(lines.isEmpty());
    }
    {
        auto updateTest = make({{"KESTROVA_SNAPSHOT", dir.filePath("shot.png")},
                                {"KESTROVA_SCENE", "update"},
                                {"KESTROVA_FEED", "http://updates.example.com/feed.json"}});
        updateTest->applicationDidFinishLaunching();
        EXPECT_TRUE(updateTest->updates().started());
        EXPECT_TRUE(updateTest->updates().automaticallyDownloadsUpdates());
        // At least one line, not exactly one: the check may report more after its opening line.
        ASSERT_GE(lines.size(), 1);
        EXPECT_EQ(lines.front(), QStringLiteral("update: running " KESTROVA_VERSION
                                                ", checking http://updates.example.com/feed.json"));
    }
    // The update run above wrote lines, which would make the last check below fail.
    lines.clear();
    {
        // Letter case matters: "Update" is not the update test.
        auto other =
            make({{"KESTROVA_SNAPSHOT", dir.filePath("shot.png")}, {"KESTROVA_SCENE", "Update"}});
        other->applicationDidFinishLaunching();
        EXPECT_FALSE(other->updates().started());
        EXPECT_TRUE(lines.isEmpty());
    }
}

TEST_F(AppDelegateTest, FilesOnTheCommandLineOpenInsteadOfAnUntitledDocument) {
    const QString path = writeDocument("a/Sticker.kestrova");
    auto delegate = make();
    delegate->applicationDidFinishLaunching({path});
    // A size of exactly one shows that no untitled document was made beside the file.
    ASSERT_EQ(delegate->documentController().documents().size(), 1u);
    EXPECT_EQ(delegate->documentController().documents().front()->filePath(), path);
}

// The untitled window of the launch gives way to the first document opened,
// as long as nobody touched it; an edited one, even with its edit undone,
// stays beside it.
TEST_F(AppDelegateTest, OpeningAFileReplacesTheUntouchedUntitledWindow) {
    const QString first = writeDocument("First.kestrova");
    const QString second = writeDocument("Second.kestrova");
    // Windows closed through deleteLater() exist until their DeferredDelete event is handled, so
    // those events are delivered before counting. Asking for a window responder leaves out visible
    // top-level widgets that the router does not know as document windows.
    auto shownWindows = [] {
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        int n = 0;
        for (QWidget* w : QApplication::topLevelWidgets())
            if (w->isVisible() && CommandRouter::shared().windowResponder(w)) ++n;
        return n;
    };
    for (const bool touched : {false, true}) {
        SCOPED_TRACE(touched ? "edited and undone" : "untouched");
        auto delegate = make();
        delegate->applicationDidFinishLaunching();
        DocumentController& controller = delegate->documentController();
        ASSERT_EQ(controller.documents().size(), 1u);
        auto* untitled = static_cast<Document*>(controller.documents().front());
        QCoreApplication::processEvents();
        ASSERT_EQ(shownWindows(), 1);
        if (touched) {
            // The edit is undone again, so isEdited() is false in both passes. The different
            // outcomes therefore show that having been touched counts, not the edited state at the
            // time of opening.
            Item square;
            square.kind = Kind::rect(10, 10);
            untitled->insert({square}, QStringLiteral("Test"), true);
            // Closing the group makes the insert a finished step for undo() to take back.
            untitled->undoManager()->closeGroup();
            ASSERT_TRUE(untitled->undoManager()->undo());
            ASSERT_FALSE(untitled->isEdited());
        }

        delegate->openRecent(first);
        QStringList paths;
        for (DocumentBase* doc : controller.documents())
            paths << doc->filePath();
        // An untitled document has an empty path, so the touched pass expects an empty string
        // followed by the first file.
        EXPECT_EQ(paths, touched ? (QStringList{QString(), first}) : (QStringList{first}));
        EXPECT_EQ(shownWindows(), touched ? 2 : 1);
        // Only the first document opened replaces it.
        delegate->openRecent(second);
        // Touched: untitled, first and second make 3. Untouched: first took the untitled one's
        // place and second was added, which makes 2.
        EXPECT_EQ(controller.documents().size(), touched ? 3u : 2u);
        EXPECT_EQ(feedback.alerts, 0);
    }
}

TEST_F(AppDelegateTest, OpenRecentTellsEqualNamesApartByFolderAndClears) {
    auto delegate = make();
    DocumentController& controller = delegate->documentController();
    QMenu menu;
    delegate->menuNeedsUpdate(&menu);
    // With no recent documents the menu has neither items nor a separator, just a disabled Clear
    // Menu.
    EXPECT_EQ(titles(menu), QStringList{"Clear Menu"});
    EXPECT_FALSE(menu.actions().front()->isEnabled());

    const QString other = writeDocument("z/Other.kestrova");
    const QString upper = writeDocument("w/LOGO.kestrova");
    const QString y = writeDocument("y/Logo.kestrova");
    const QString x = writeDocument("x/Logo.kestrova");
    // The menu lists the latest first, so noting other, upper, y, x gives x, y, upper, other. Only
    // the two files named exactly "Logo.kestrova" get their folder appended; "LOGO.kestrova"
    // differs in case and counts as another name.
    for (const QString& path : {other, upper, y, x})
        controller.noteRecentDocument(path);
    delegate->menuNeedsUpdate(&menu);
    EXPECT_EQ(titles(menu), (QStringList{"Logo.kestrova — x", "Logo.kestrova — y", "LOGO.kestrova",
                                         "Other.kestrova", "---", "Clear Menu"}));
    // The title shows at most the folder's name, so the full path travels in the action's data.
    EXPECT_EQ(menu.actions()[0]->data().toString(), x);
    EXPECT_TRUE(menu.actions().back()->isEnabled());

    // Choosing an item opens its document.
    menu.actions()[1]->trigger();
    ASSERT_EQ(controller.documents().size(), 1u);
    EXPECT_EQ(controller.documents().front()->filePath(), y);

    // This delegate was never launched, so it is registered with the router by hand before Clear
    // Menu is triggered.
    CommandRouter::shared().setApplicationResponders({delegate.get()});
    menu.actions().back()->trigger();
    EXPECT_TRUE(controller.recentDocuments().isEmpty());
    delegate->menuNeedsUpdate(&menu);
    EXPECT_EQ(titles(menu), QStringList{"Clear Menu"});
}

TEST_F(AppDelegateTest, AMissingRecentDocumentIsReportedAndOpensNothing) {
    auto delegate = make();
    delegate->openRecent(dir.filePath("gone.kestrova"));
    EXPECT_TRUE(delegate->documentController().documents().empty());
    // The count of one also shows that a single failure is not reported twice.
    EXPECT_EQ(feedback.alerts, 1);
}

TEST_F(AppDelegateTest, ShortcutsHelpShowsTheSheet) {
    auto delegate = make();
    CommandRouter::shared().setApplicationResponders({delegate.get()});
    EXPECT_TRUE(CommandRouter::shared().tryToPerform("showHelp:"));
    // An information, not a warning.
    EXPECT_EQ(feedback.informations, 1);
    EXPECT_EQ(feedback.alerts, 0);
    EXPECT_EQ(feedback.lastAlertTitle, "Kestrova shortcuts");
    const QString text = feedback.lastAlertMessage;
    const QStringList sheet = text.split('\n');
    // split() keeps empty parts, so 16 lines mean 15 line breaks; a break at the end would add a
    // 17th, empty entry.
    ASSERT_EQ(sheet.size(), 16);
    EXPECT_TRUE(sheet.front().startsWith("Tools: V move"));
    EXPECT_TRUE(sheet.back().startsWith("Fields: type sums"));
    EXPECT_FALSE(text.endsWith('\n'));

    // The keys are named as on this desktop, as the menus name them.
    for (const char* other : {"⌘", "⌥", "⇧", "Option", "Command", "Control"})
        EXPECT_FALSE(text.contains(QString::fromUtf8(other))) << other;
    // The expected keys are read from a freshly built menu bar rather than written out here, so
    // the help text and the menus cannot drift apart unnoticed. The map goes from an action's
    // command name to its shortcut in the desktop's notation.
    QWidget window;
    QMenuBar* bar = MenuBar::build(&window, {});
    QHash<QString, QString> menuKeys;
    for (QAction* top : bar->actions())
        for (QAction* a : top->menu()->actions())
            menuKeys[a->property(MenuBar::actionProperty).toString()] =
                a->shortcut().toString(QKeySequence::NativeText);
    for (const char* action : {"toggleLayers:", "toggleGrid:", "toggleSnap:", "renameLayer:"}) {
        const QString keys = menuKeys.value(QString::fromUtf8(action));
        // An empty shortcut would leave only a space to look for, which any sentence contains, so
        // the check below would pass without proving anything.
        ASSERT_FALSE(keys.isEmpty()) << action;
        // The added space ends the key name, so a shortcut such as F1 is not found inside F12.
        EXPECT_TRUE(text.contains(keys + ' ')) << action << " " << keys.toStdString();
    }
    // These gestures have no menu item to compare with, so their wording is spelled out in full.
    for (const char* line :
         {"Select: click, Shift-click, drag a box · Ctrl-click picks inside groups",
          "Move: drag (Alt-drag copies)",
          "Zoom: pinch or Ctrl-scroll · Shift+1 fit · Shift+2 selection · "
          "Shift+3 artboards · Shift+0 real size"})
        EXPECT_TRUE(text.contains(QString::fromUtf8(line))) << line;
}

TEST_F(AppDelegateTest, WindowsSaveRevertUndoAndCloseThroughTheRouter) {
    ScriptedFileDialogs dialogs;
    auto delegate = make();
    delegate->applicationDidFinishLaunching();
    DocumentController& controller = delegate->documentController();
    auto* doc = static_cast<Document*>(controller.documents().front());
    auto* window = static_cast<WindowController*>(doc->windowControllers().front().get());
    // Commands are routed from this widget, which is how the router finds the window and document
    // they are meant for.
    QWidget* focus = window->window();

    auto validate = [&](const char* action) {
        return CommandRouter::shared().validate(action, focus);
    };
    EXPECT_FALSE(validate("undo:")->enabled);
    EXPECT_EQ(validate("undo:")->title, "Undo");
    // The grid size goes from its default of 9 to 18; the two numbers tell the undone and the
    // saved state apart further down.
    doc->change("Colour", [](Drawing& d) { d.gridSize = 18; });
    doc->undoManager()->closeGroup();
    EXPECT_TRUE(validate("undo:")->enabled);
    EXPECT_EQ(validate("undo:")->title, "Undo Colour");
    EXPECT_FALSE(validate("revertDocumentToSaved:")->enabled); // untitled

    // Save of an untitled document asks for a path; a cancel writes nothing.
    EXPECT_TRUE(CommandRouter::shared().tryToPerform("saveDocument:", nullptr, focus));
    // No answer is queued yet, which the scripted dialog treats as a cancel, so the document stays
    // untitled.
    EXPECT_TRUE(doc->filePath().isEmpty());
    const QString path = dir.filePath("saved/Mine");
    QDir().mkpath(dir.filePath("saved"));
    dialogs.saveAnswers << path;
    EXPECT_TRUE(CommandRouter::shared().tryToPerform("saveDocument:", nullptr, focus));
    // The chosen name has no extension, so saving adds ".kestrova" to it.
    EXPECT_EQ(doc->filePath(), path + ".kestrova");
    EXPECT_FALSE(doc->isEdited());

    // Undo still works after the save and takes the grid back to 9, while the file holds 18. The
    // document now differs from its file, which enables reverting, and the revert reads 18 back.
    EXPECT_TRUE(CommandRouter::shared().tryToPerform("undo:", nullptr, focus));
    EXPECT_EQ(doc->drawing.gridSize, 9);
    EXPECT_TRUE(validate("revertDocumentToSaved:")->enabled);
    EXPECT_TRUE(CommandRouter::shared().tryToPerform("revertDocumentToSaved:", nullptr, focus));
    EXPECT_EQ(doc->drawing.gridSize, 18);

    // After the revert the document matches its file, and performClose: removes it without the
    // test scripting an answer to a save question.
    EXPECT_TRUE(CommandRouter::shared().tryToPerform("performClose:", nullptr, focus));
    EXPECT_TRUE(controller.documents().empty());
}

TEST_F(AppDelegateTest, ClosingAnEditedUntitledDocumentAsksFirst) {
    auto delegate = make();
    delegate->applicationDidFinishLaunching();
    DocumentController& controller = delegate->documentController();
    auto* doc = static_cast<Document*>(controller.documents().front());
    doc->change("Colour", [](Drawing& d) { d.gridSize = 18; });
    auto* window = static_cast<WindowController*>(doc->windowControllers().front().get());
    QWidget* focus = window->window();
    QStringList asked;
    WindowController::SaveAnswer answer = WindowController::SaveAnswer::cancel;
    // The callback holds `answer` by reference, so assigning the variable later changes the reply
    // without installing a new question.
    WindowController::setSaveQuestion([&](const QString& name) {
        asked << name;
        return answer;
    });
    CommandRouter::shared().tryToPerform("performClose:", nullptr, focus);
    // The question is asked once and with the display name, since an untitled document has no file
    // name to show.
    EXPECT_EQ(asked, QStringList{"Untitled"});
    EXPECT_EQ(controller.documents().size(), 1u);

    answer = WindowController::SaveAnswer::dontSave;
    CommandRouter::shared().tryToPerform("performClose:", nullptr, focus);
    EXPECT_TRUE(controller.documents().empty());
    // Nothing is offered back at the next launch.
    EXPECT_TRUE(controller.autosavedUntitledDocuments().isEmpty());
    // The question is static and refers to locals of this test, so it is removed before they go
    // out of scope.
    WindowController::setSaveQuestion({});
}

// Quit with saved documents open beside an edited untitled one: the
// question comes before any window closes, so Cancel keeps every window.
TEST_F(AppDelegateTest, QuitAsksBeforeClosingAnyWindowAndCancelKeepsThemAll) {
    QStringList paths;
    // Several, as the windows are visited in no particular order.
    for (int i = 0; i < 8; ++i)
        paths << writeDocument(QStringLiteral("Saved %1.kestrova").arg(i));
    auto delegate = make();
    delegate->applicationDidFinishLaunching(paths);
    DocumentController& controller = delegate->documentController();
    auto* untitled = static_cast<Document*>(controller.newDocument());
    untitled->change("Grid", [](Drawing& d) { d.gridSize = 18; });
    // Eight files from the command line plus the new untitled document.
    ASSERT_EQ(controller.documents().size(), 9u);
    QStringList asked;
    WindowController::SaveAnswer answer = WindowController::SaveAnswer::cancel;
    WindowController::setSaveQuestion([&](const QString& name) {
        asked << name;
        return answer;
    });
    auto* window = static_cast<WindowController*>(untitled->windowControllers().front().get());
    // The command starts at the canvas, inside the window, and has to travel from there up to the
    // application.
    CommandRouter::shared().tryToPerform("terminate:", nullptr, window->canvas());
    EXPECT_EQ(asked, QStringList{"Untitled"});
    EXPECT_EQ(controller.documents().size(), 9u);

    answer = WindowController::SaveAnswer::dontSave;
    CommandRouter::shared().tryToPerform("terminate:", nullptr, window->canvas());
    // `asked` covers both attempts: one question each, for the edited document only. The eight
    // saved ones close without a question.
    EXPECT_EQ(asked, (QStringList{"Untitled", "Untitled"}));
    EXPECT_TRUE(controller.documents().empty());
    WindowController::setSaveQuestion({});
}

TEST_F(AppDelegateTest, AGoneDelegateNoLongerAnswersCommands) {
    auto delegate = make();
    delegate->applicationDidFinishLaunching();
    // Launching alone makes the delegate answer commands; without this check, the refusals after
    // reset() would prove nothing.
    ASSERT_TRUE(CommandRouter::shared().validate("showHelp:"));
    delegate.reset();
    EXPECT_FALSE(CommandRouter::shared().validate("showHelp:"));
    EXPECT_FALSE(CommandRouter::shared().tryToPerform("showHelp:"));
}

TEST_F(AppDelegateTest, SnapshotModeStartsWithItsPathAfterTheWindowSettled) {
    const struct {
        std::vector<std::pair<QString, QString>> vars;
        bool starts;
    } cases[] = {
        {{{"KESTROVA_SNAPSHOT", "/tmp/out/shot.png"}}, true},
        {{{"KESTROVA_SNAPSHOT", "/tmp/out/shot.png"}, {"KESTROVA_SCENE", "picker"}}, true},
        {{}, false},
        // The update test runs instead.
        {{{"KESTROVA_SNAPSHOT", "/tmp/out/shot.png"}, {"KESTROVA_SCENE", "update"}}, false},
    };
    struct Launch {
        // The handler set below keeps a raw pointer to its Launch. Holding each one by unique_ptr
        // keeps that address valid while the vector grows.
        std::unique_ptr<AppDelegate> delegate;
        QStringList calls;
        bool windowOpenAtCall = false;
        QElapsedTimer sinceLaunch;
        // Stays -1 until the handler runs, so a launch that never called it cannot pass the check
        // for 500 ms.
        qint64 calledAfterMs = -1;
    };
    std::vector<std::unique_ptr<Launch>> launches;
    for (const auto& c : cases) {
        auto launch = std::make_unique<Launch>();
        launch->delegate = make(c.vars);
        Launch* l = launch.get();
        l->delegate->setSnapshotHandler([l](const QString& path) {
            l->calls << path;
            l->calledAfterMs = l->sinceLaunch.elapsed();
            // Noted inside the handler, because what matters is that a document was open at that
            // moment, not at the end of the test.
            l->windowOpenAtCall = !l->delegate->documentController().documents().empty();
        });
        // The clock starts before the launch, so the measured time can only be longer than the
        // delay itself, never shorter.
        l->sinceLaunch.start();
        l->delegate->applicationDidFinishLaunching();
        launches.push_back(std::move(launch));
    }
    // Timers only ever fire late: wait for the starting launches as long as
    // a loaded machine needs; the others share their delay.
    const auto started = [&] {
        // Launches that must not start a snapshot are skipped here; waiting for them would use up
        // the whole limit.
        for (std::size_t i = 0; i < launches.size(); ++i)
            if (cases[i].starts && launches[i]->calls.isEmpty()) return false;
        return true;
    };
    // qWaitFor() runs the event loop, which the delayed handlers need, and returns as soon as the
    // condition holds; 20 seconds is only the upper limit.
    EXPECT_TRUE(QTest::qWaitFor(started, 20000));
    for (std::size_t i = 0; i < launches.size(); ++i) {
        const bool starts = cases[i].starts;
        // Comparing the whole list checks the path and also that the handler ran once, or not at
        // all.
        EXPECT_EQ(launches[i]->calls, starts ? QStringList{"/tmp/out/shot.png"} : QStringList{});
        EXPECT_EQ(launches[i]->windowOpenAtCall, starts);
        // Not at once: the window settles first. Measured from each launch,
        // so a slow machine cannot make the handler look early.
        if (starts) {
            EXPECT_GE(launches[i]->calledAfterMs, 500) << "launch " << i;
        }
    }
}

// The developer runs (snapshot scenes, self-check, performance run, update
// test) edit a document of their own, which must never reach the user's
// autosave folder however long the run takes: their autosave is off, not
// merely slower. An autosave timer of 1 ms, started before a 200 ms timer,
// has fired by the time the later one does; the ordinary start shows that
// it writes the edit then.
TEST_F(AppDelegateTest, DeveloperRunsNeverAutosave) {
    struct Case {
        const char* variable;
        bool autosaves;
    };
    const Case cases[] = {{nullptr, true}, {"KESTROVA_SNAPSHOT", false}, {"KESTROVA_SCENE", false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.variable ? c.variable : "ordinary start");
        // Each case gets a folder of its own, so a file autosaved by the ordinary start is not
        // counted for the developer runs. It is declared before the delegate and therefore
        // outlives it.
        QTemporaryDir data;
        QProcessEnvironment env;
        // Both variables get the same value, a path that names no particular scene; having
        // KESTROVA_SCENE set is already enough to turn autosave off.
        if (c.variable) env.insert(QString::fromLatin1(c.variable), dir.filePath("shot.png"));
        AppDelegate::Options options;
        options.dataFolder = data.path();
        options.autosaveIntervalMs = 1;
        options.updatePresenter = &presenter;
        options.consoleWriter = [](const QByteArray&) {};
        AppDelegate delegate(env, options);
        EXPECT_EQ(delegate.autosaves(), c.autosaves);
        DocumentController& controller = delegate.documentController();
        auto* doc = static_cast<Document*>(controller.newDocument());
        doc->change("Colour", [](Drawing& d) { d.gridSize = 18; });
        doc->undoManager()->closeGroup();
        bool later = false;
        // The loop below sleeps until an event arrives; this timer makes sure that one does, even
        // when autosave is off and nothing else is due.
        QTimer::singleShot(200, [&] { later = true; });
        while (!later)
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
        // The ordinary start must leave exactly one file although its timer may have fired many
        // times: repeated autosaves of a document do not pile up.
        EXPECT_EQ(QDir(controller.autosaveFolder()).entryList({"*.kestrova"}, QDir::Files).size(),
                  c.autosaves ? 1 : 0);
        controller.closeDocument(*doc);
    }
}
