// The interface checks on a real document window made in process (the
// application delegate, its untitled document and the window showing it),
// one test case per check; and the lines they leave when the window lacks
// its parts.

#include "app/AppDelegate.h"
#include "app/CommandRouter.h"
#include "app/WindowController.h"
#include "canvas/CanvasView.h"
#include "document/Document.h"
#include "platform/DocumentController.h"
#include "platform/Feedback.h"
#include "platform/UndoManager.h"
#include "selfcheck/InterfaceCheckText.h"
#include "selfcheck/SelfTest.h"
#include "ui/FontPicker.h"
#include "ui/LayersPanel.h"

#include "app/AppTestSupport.h"
#include "selfcheck/SelfCheckSupport.h"

#include <QApplication>
#include <QClipboard>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QMimeData>
#include <QSettings>
#include <QTemporaryDir>
#include <QVBoxLayout>
#include <gtest/gtest.h>

#include <functional>
#include <memory>

using namespace kestrova;
using kestrova::testing::Report;

namespace {

// The order matters as well as the spelling. The whole report is compared with this list, the case
// ids carry the position, and the test with missing parts picks entries 0 to 4, 14 and 15 by
// index, so a name inserted in the middle shifts those picks.
const char* const checkNames[] = {
    "Delete key in Layers",
    "Edit › Delete with Layers focused",
    "focused field without typing does not commit",
    "typed field commits once",
    "long hint keeps the window width",
    "hide Layers widens the canvas",
    "show Layers restores it",
    "font arrows apply each font",
    "kept font joins recents",
    "Open Recent lists recent drawings",
    "Option-Left twice: gap 40 tighter",
    "typing before the pair keeps its kerning",
    "kerning is saved",
    "constrain proportions: width 288 makes height 144; off, height alone",
    "paste style",
    "paste style keeps the shape",
    "paste SVG from a chat reply",
    "pasted SVG text stays editable",
};

QStringList allNames() {
    QStringList names;
    // Some names hold characters outside ASCII, such as the › in "Edit › Delete with Layers
    // focused", so they are decoded as UTF-8 to equal the report's strings.
    for (const char* name : checkNames)
        names << QString::fromUtf8(name);
    return names;
}

// The clipboard's content, copied so that it can be put back.
std::unique_ptr<QMimeData> copyOf(const QMimeData* data) {
    // The clipboard owns the data it hands out and drops it when new content is set, so each
    // format's bytes are copied. Null input gives an empty object rather than null, which still
    // counts as something to put back.
    auto copy = std::make_unique<QMimeData>();
    if (data)
        for (const QString& format : data->formats())
            copy->setData(format, data->data(format));
    return copy;
}

// Declared ahead because the callback in Breakage takes a WindowRun, while WindowRun's constructor
// takes a Breakage.
struct WindowRun;

// What a run may break on purpose, to show that a check notices.
struct Breakage {
    // The font store holds no family at all.
    bool noFonts = false;
    // Runs on the shown window just before the checks.
    std::function<void(WindowRun&)> beforeChecks;
};

// One run of the interface checks on the window of the untitled document
// that the application delegate opens at launch, and what it left behind.
struct WindowRun {
    // Declared first and so destroyed last: the fonts, the application's data and the files the
    // checks write all lie in this folder.
    QTemporaryDir dir;
    RecordingFeedback feedback;
    // The delegate's options hold a plain pointer to this, so it must outlive `app`.
    kestrova::testing::SilentPresenter presenter;
    std::unique_ptr<AppDelegate> app;
    // `doc` and `window` are borrowed from the delegate's document controller. They are not
    // deleted here and must not be used once `app` is reset.
    Document* doc = nullptr;
    WindowController* window = nullptr;
    Report report;

    // Stays null when the constructor returns early; the destructor then leaves the clipboard
    // alone.
    std::unique_ptr<QMimeData> clipboardBefore;
    QString clipboardTextAfter;
    QVariant constrainBefore, constrainAfter;
    QStringList recentFontsAfter;
    qsizetype itemsBefore = 0, itemsAfter = 0;
    bool layersShownAfter = false;
    QWidget* focusAfter = nullptr;

    // The whole run happens in the constructor, so a finished object is a finished run. If the
    // folder or the fonts cannot be set up it returns with `app` still null, which every user
    // tests before touching `doc` or `window`.
    explicit WindowRun(const Breakage& breakage = {}) {
        if (!dir.isValid() || !kestrova::testing::installSelfCheckFonts(dir, "InterfaceChecks"))
            return;
        // Replaces the store just installed, and does so before the delegate exists, so the window
        // is built with the empty store already in place. Both folders are new names under `dir`,
        // and the catalog refresh is turned off.
        if (breakage.noFonts) {
            FontStore::Config empty;
            empty.supportDir = dir.filePath("EmptySupport");
            empty.previewDir = dir.filePath("EmptyPreviews");
            empty.refreshCatalog = false;
            FontStore::setShared(std::make_unique<FontStore>(empty));
        }
        Feedback::install(&feedback);
        AppDelegate::Options options;
        options.dataFolder = dir.filePath("data");
        options.autosaveIntervalMs = 0;
        options.updatePresenter = &presenter;
        options.consoleWriter = [](const QByteArray&) {};
        // A default-constructed QProcessEnvironment is empty, so no variable of the test process
        // reaches the delegate through it.
        app = std::make_unique<AppDelegate>(QProcessEnvironment(), options);
        app->applicationDidFinishLaunching();
        // Relies on the launch call above having opened the untitled document together with its
        // window: front() on an empty list is undefined.
        doc = static_cast<Document*>(app->documentController().documents().front());
        window = static_cast<WindowController*>(doc->windowControllers().front().get());
        window->window()->show();
        // Delivers the pending show and layout events, so that the checks measure a window that is
        // laid out.
        QCoreApplication::processEvents();

        QClipboard* clipboard = QGuiApplication::clipboard();
        clipboardBefore = copyOf(clipboard->mimeData());
        // A known text, set after the old content was copied. The paste checks overwrite the
        // clipboard, and finding this text again afterwards shows that they restored it.
        clipboard->setText(QStringLiteral("kept plain text"));
        // Starts as true because the proportions check also covers the off state: a run that
        // forgot to restore the setting would leave false behind.
        QSettings().setValue(QStringLiteral("constrainProportions"), true);
        constrainBefore = QSettings().value(QStringLiteral("constrainProportions"));
        itemsBefore = doc->drawing.items.size();

        // Runs after the counts and settings were noted but before the undo group is closed, so an
        // edit made here does not merge into the first check's step.
        if (breakage.beforeChecks) breakage.beforeChecks(*this);
        // As the runner does: every command from here is one explicit step.
        doc->undoManager()->closeGroup();
        SelfTest::interfaceChecks(*doc, report.check(), selfcheck::undoGroupOf(*doc), dir.path());

        // The results are copied out now, before any test case can change the window, the settings
        // or the drawing.
        clipboardTextAfter = clipboard->text();
        constrainAfter = QSettings().value(QStringLiteral("constrainProportions"));
        recentFontsAfter = FontPicker::recentFonts();
        itemsAfter = doc->drawing.items.size();
        layersShownAfter = window->layersShown();
        // Asks the window for its own focus widget, which it remembers even when the platform has
        // not made it the active window.
        focusAfter = window->window()->focusWidget();
    }

    ~WindowRun() {
        // setMimeData takes ownership of the object, hence release().
        if (clipboardBefore) QGuiApplication::clipboard()->setMimeData(clipboardBefore.release());
        // The delegate goes first, while the feedback, the presenter and the font store it may use
        // are still in place.
        app.reset();
        // The windows go with their documents, at their deferred deletion.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        // The router is shared by the whole process, so its responders are cleared along with the
        // window they served.
        CommandRouter::shared().setApplicationResponders({});
        Feedback::install(nullptr);
        FontStore::setShared(nullptr);
    }
};

// The run is made once per test suite and shared by its cases.
class InterfaceRunTest : public ::testing::Test {
public:
    // Two suites use this fixture, the per-check cases and InterfaceCheckRun. They run one after
    // the other, each making and deleting its own run through the same static pointer.
    static void SetUpTestSuite() { run = new WindowRun; }
    static void TearDownTestSuite() {
        delete run;
        run = nullptr;
    }

protected:
    // A fatal failure here skips the test body, so the cases may use `doc` and `window` without
    // testing them again.
    void SetUp() override { ASSERT_TRUE(run && run->app) << "no document window was made"; }
    static const Report::Line* line(const char* name) {
        return run->report.find(QString::fromUtf8(name));
    }
    static QString detail(const char* name) {
        const Report::Line* l = line(name);
        // The marker tells a missing line from one whose detail is empty, which is what "Delete
        // key in Layers" is expected to have.
        return l ? l->detail : QStringLiteral("<missing>");
    }

    static inline WindowRun* run = nullptr;
};

// WithParamInterface adds only the parameter. TestWithParam would bring in a second
// ::testing::Test base beside the one from InterfaceRunTest.
class InterfaceCheck : public InterfaceRunTest,
                       public ::testing::WithParamInterface<const char*> {};

TEST_P(InterfaceCheck, Passes) {
    const Report::Line* l = line(GetParam());
    ASSERT_NE(l, nullptr) << "no line for " << GetParam() << "\n"
                          << run->report.text().toStdString();
    EXPECT_TRUE(l->pass) << selfcheck::reportLine(l->name, l->pass, l->detail).toStdString();
}

INSTANTIATE_TEST_SUITE_P(EachCheck, InterfaceCheck, ::testing::ValuesIn(checkNames),
                         [](const ::testing::TestParamInfo<const char*>& info) {
                             // Test names may hold only letters, digits and underscores, and must
                             // be unique. The one-based position ensures the latter: entry 1,
                             // "Edit › Delete with Layers focused", becomes
                             // "2_EditDeletewithLayersfocused". The cast is needed because isalnum
                             // is undefined for negative char values.
                             std::string id;
                             for (const char* c = info.param; *c; ++c)
                                 if (std::isalnum(static_cast<unsigned char>(*c))) id += *c;
                             return std::to_string(info.index + 1) + "_" + id;
                         });

using InterfaceCheckRun = InterfaceRunTest;

TEST_F(InterfaceCheckRun, PrintsEighteenLinesInOrder) {
    // Comparing whole lists catches a missing, extra, repeated or misplaced line at once.
    EXPECT_EQ(run->report.names(), allNames()) << run->report.text().toStdString();
}

TEST_F(InterfaceCheckRun, DetailsUseTheReportFormats) {
    EXPECT_EQ(detail("Delete key in Layers"), QString());
    EXPECT_EQ(detail("focused field without typing does not commit"),
              QStringLiteral("focused true, commits []"));
    EXPECT_EQ(detail("typed field commits once"), QStringLiteral("[\"new\"]"));
    EXPECT_EQ(detail("Option-Left twice: gap 40 tighter"),
              QStringLiteral("[1: -40.0], 4.00 narrower"));
    EXPECT_EQ(detail("typing before the pair keeps its kerning"), QStringLiteral("[2: -40.0]"));
    EXPECT_EQ(detail("constrain proportions: width 288 makes height 144; off, height alone"),
              QStringLiteral("(288.0, 144.0), (288.0, 100.0)"));
    EXPECT_EQ(detail("paste SVG from a chat reply"), QStringLiteral("2 items, (144.0, 72.0)"));
    // Only the beginning is fixed; the measured size that follows is left open.
    EXPECT_TRUE(detail("pasted SVG text stays editable")
                    .startsWith(QStringLiteral("Hi there Bebas Neue, text (")))
        << detail("pasted SVG text stays editable").toStdString();
    EXPECT_TRUE(detail("Open Recent lists recent drawings")
                    .startsWith(QStringLiteral("recent-test.kestrova, ")));
    EXPECT_TRUE(
        detail("Open Recent lists recent drawings").endsWith(QStringLiteral(", Clear Menu")));

    // Widths: the window's before and after, the canvas's before and after.
    const double width = run->window->window()->width();
    const QString w = selfcheck::iface::num(width);
    EXPECT_EQ(detail("long hint keeps the window width"), w + QStringLiteral(" → ") + w);
    const QStringList hide = detail("hide Layers widens the canvas").split(QStringLiteral(" → "));
    // Must stop here on failure, as both halves are indexed next.
    ASSERT_EQ(hide.size(), 2);
    EXPECT_GT(hide[1].toDouble() - hide[0].toDouble(), 150);
    EXPECT_TRUE(detail("show Layers restores it").contains(QStringLiteral(", layers ")));
}

TEST_F(InterfaceCheckRun, LeavesTheDocumentTheClipboardAndTheSettingsAsFound) {
    // Every fixture and the pasted group are deleted again.
    EXPECT_EQ(run->itemsAfter, run->itemsBefore);
    EXPECT_EQ(run->clipboardTextAfter, QStringLiteral("kept plain text"));
    // Both values were read back through QSettings, so like is compared with like.
    EXPECT_EQ(run->constrainAfter, run->constrainBefore);
    EXPECT_TRUE(run->layersShownAfter);
    // The test field is gone and the canvas no longer edits text.
    EXPECT_FALSE(qobject_cast<QLineEdit*>(run->focusAfter));
    EXPECT_FALSE(run->window->canvas()->mode.isText());
}

TEST_F(InterfaceCheckRun, LeavesTheRecentFileAndTheLastTriedFont) {
    const QString path = run->dir.filePath("recent-test.kestrova");
    EXPECT_TRUE(QFileInfo::exists(path));
    const QStringList recent = run->app->documentController().recentDocuments();
    ASSERT_FALSE(recent.isEmpty());
    // The recent list is expected to hold absolute paths, so the temporary folder's path is
    // brought to that form first.
    EXPECT_EQ(recent.first(), QFileInfo(path).absoluteFilePath());
    // The picks were X, Y, X: X heads the recent fonts.
    const QString picks = detail("font arrows apply each font");
    ASSERT_FALSE(run->recentFontsAfter.isEmpty());
    // The quote before the name makes the match cover the whole last entry: for picks ["X", "Y",
    // "X"] the detail must end in "X"].
    EXPECT_TRUE(
        picks.endsWith(QLatin1Char('"') + run->recentFontsAfter.first() + QStringLiteral("\"]")))
        << picks.toStdString();
}

TEST_F(InterfaceCheckRun, EachCommandIsOneUndoStep) {
    // Undoing every step of the run brings back the drawing from before it.
    UndoManager* undo = run->doc->undoManager();
    int steps = 0;
    // The limit ends the loop should undo() refuse while canUndo() stays true, as it does when
    // undo is blocked.
    while (undo->canUndo() && steps < 100) {
        undo->undo();
        ++steps;
    }
    // The steps listed below add up to 3 for A and B, 3 for AV, 4 for Box, 2 for S and D with the
    // style, 2 for the chat reply and 1 for the last delete: 15. Everything undoable is counted,
    // so a step filed before the checks would also break the total.
    EXPECT_EQ(run->doc->drawing.items.size(), run->itemsBefore);
    // A and B inserted, A deleted, B deleted; AV inserted, edited, deleted;
    // Box inserted, resized twice, deleted; S and D inserted, style pasted;
    // the chat reply pasted and deleted; S and D deleted.
    EXPECT_EQ(steps, 15);
    // Redoes everything because the run is shared: cases that follow must find the document as the
    // checks left it.
    while (undo->canRedo())
        undo->redo();
    EXPECT_EQ(run->doc->drawing.items.size(), run->itemsAfter);
}

// Each check made to face the fault it is about must fail.
TEST(InterfaceCheckBroken, LongHintFailsWhenTheStatusLineTakesRoomOrShowsNothing) {
    // The two faults need different parts of the check. The first widens the window; the second
    // leaves the width unchanged, so the check can only fail by noticing that no hint was shown.
    const struct {
        const char* name;
        std::function<void(WindowRun&)> breakIt;
    } cases[] = {
        {"a status line that makes room for its whole text",
         [](WindowRun& r) {
             QLabel* line = r.window->statusLabel();
             // The previous handler is copied into the new one, since the assignment replaces it.
             // The text is still shown, and then the label demands room for all of it, which the
             // window's layout has to grant.
             r.window->canvas()->onStatus = [shown = r.window->canvas()->onStatus,
                                             line](const QString& text) {
                 shown(text);
                 line->setMinimumWidth(line->fontMetrics().horizontalAdvance(text));
             };
         }},
        {"hints that never reach the status line",
         [](WindowRun& r) { r.window->canvas()->onStatus = [](const QString&) {}; }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case gets a window of its own, torn down at the end of the pass, so one fault does
        // not leak into the next.
        WindowRun run({false, c.breakIt});
        ASSERT_TRUE(run.app);
        const Report::Line* l = run.report.find(QStringLiteral("long hint keeps the window width"));
        ASSERT_NE(l, nullptr) << run.report.text().toStdString();
        EXPECT_FALSE(l->pass) << selfcheck::reportLine(l->name, l->pass, l->detail).toStdString();
    }
}

TEST(InterfaceCheckBroken, KeptFontFailsWhenNothingWasPicked) {
    WindowRun run({true, {}});
    ASSERT_TRUE(run.app);
    const Report::Line* arrows = run.report.find(QStringLiteral("font arrows apply each font"));
    const Report::Line* kept = run.report.find(QStringLiteral("kept font joins recents"));
    ASSERT_TRUE(arrows && kept) << run.report.text().toStdString();
    // An empty list is written as "[]": the arrows found no family to apply. With no pick there is
    // no font to keep, so the recents check must fail rather than pass on an empty list.
    EXPECT_EQ(arrows->detail, QStringLiteral("[]"));
    EXPECT_TRUE(run.recentFontsAfter.isEmpty());
    EXPECT_FALSE(kept->pass);
}

// Without a document window: the checks need the window's parts.
class InterfaceCheckWithout : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(dir.isValid());
        ASSERT_TRUE(kestrova::testing::installSelfCheckFonts(dir, "InterfaceChecksBare"));
        Feedback::install(&feedback);
        // The checks must not find a delegate here, so any earlier run has to have destroyed its
        // own.
        ASSERT_EQ(AppDelegate::current(), nullptr);
    }
    void TearDown() override {
        Feedback::install(nullptr);
        FontStore::setShared(nullptr);
    }
    void runChecks() {
        // Closes the open group first, as WindowRun does, so the checks' steps start separately.
        doc.undoManager()->closeGroup();
        SelfTest::interfaceChecks(doc, report.check(), selfcheck::undoGroupOf(doc), dir.path());
    }

    QTemporaryDir dir;
    RecordingFeedback feedback;
    Document doc;
    Report report;
};

TEST_F(InterfaceCheckWithout, NoLayersListGivesOneFailedLine) {
    runChecks();
    ASSERT_EQ(report.lines.size(), 1) << report.text().toStdString();
    EXPECT_EQ(report.text(), QStringLiteral("FAIL Layers list found"));
    // The run ends at the missing list without leaving any fixture in the drawing.
    EXPECT_TRUE(doc.drawing.items.isEmpty());
}

TEST_F(InterfaceCheckWithout, MissingPartsSilenceTheirChecks) {
    // A window holding only a layers list: no canvas, inspector or window
    // controller, and no application delegate.
    QWidget window;
    auto* column = new QVBoxLayout(&window);
    // The layout gives the panel to `window` as its child, so it is deleted with the window at the
    // end of the test, before the fixture's `doc`.
    column->addWidget(new LayersPanel(&doc));
    window.resize(400, 300);
    window.show();
    QCoreApplication::processEvents();

    runChecks();
    // Seven of the eighteen checks still report. Entries 5 to 13, 16 and 17 need the absent parts
    // and leave no line at all, not a failed one.
    const QStringList expected = {
        QString::fromUtf8(checkNames[0]),  QString::fromUtf8(checkNames[1]),
        QString::fromUtf8(checkNames[2]),  QString::fromUtf8(checkNames[3]),
        QString::fromUtf8(checkNames[4]),  QString::fromUtf8(checkNames[14]),
        QString::fromUtf8(checkNames[15]),
    };
    EXPECT_EQ(report.names(), expected) << report.text().toStdString();
    for (const Report::Line& l : report.lines) {
        // Edit › Delete has no window controller to answer it.
        const bool answered = l.name != QString::fromUtf8(checkNames[1]);
        EXPECT_EQ(l.pass, answered)
            << selfcheck::reportLine(l.name, l.pass, l.detail).toStdString();
    }
    // B stays, as the failed check could not delete it; the rest is gone.
    ASSERT_EQ(doc.drawing.items.size(), 1);
    EXPECT_EQ(doc.drawing.items[0].name, QStringLiteral("B"));
}

TEST(InterfaceCheckText, ChatReplyEqualsTheFixture) {
    QFile file(QStringLiteral(KESTROVA_FIXTURES_DIR "/clipboard/chat-reply.txt"));
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_EQ(selfcheck::iface::chatReply(), QString::fromUtf8(file.readAll()));
    // Counts UTF-16 units, not bytes. The fixed numbers catch a change made to the text and the
    // fixture alike, which the comparison above would let through.
    EXPECT_EQ(selfcheck::iface::chatReply().size(), 360);
    EXPECT_EQ(selfcheck::iface::chatReply().count(QLatin1Char('\n')), 7);
}

TEST(InterfaceCheckText, ValuesAreWrittenInTheDetailForms) {
    using namespace selfcheck::iface;
    struct Case {
        QString got, expected;
    };
    // Whole numbers keep one decimal, others as many digits as they need, so 144 gives "144.0" and
    // a third gives sixteen threes. A null rectangle has an infinite origin and no size, and
    // absent kerning reads the same as empty kerning, "[:]".
    const Case cases[] = {
        {num(144), "144.0"},
        {num(0.25), "0.25"},
        {num(-40), "-40.0"},
        {num(1.0 / 3), "0.3333333333333333"},
        {sizeText(288, 143.99), "(288.0, 143.99)"},
        {rectText(Rect(2, -3.5, 10, 0)), "(2.0, -3.5, 10.0, 0.0)"},
        {rectText(Rect::null()), "(inf, inf, 0.0, 0.0)"},
        {listText({}), "[]"},
        {listText({"Lexend", "Pacifico"}), "[\"Lexend\", \"Pacifico\"]"},
        {kerningText(std::nullopt), "[:]"},
        {kerningText(Kerning{}), "[:]"},
        {kerningText(Kerning{{1, -40}, {3, 12.5}}), "[1: -40.0, 3: 12.5]"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.got, c.expected);
}

} // namespace
