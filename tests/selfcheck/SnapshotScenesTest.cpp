// The snapshot scenes staged in real document windows: what each scene
// leaves in the document (items, selection, artboards, undo name) and on
// the canvas, the delayed steps, the trace picture, the popover file name,
// and the run's end when there is no window or the window went away.
#include "selfcheck/SnapshotScenes.h"
#include "selfcheck/SelfCheckSupport.h"
#include "selfcheck/SnapshotMode.h"
#include "selfcheck/StandInFonts.h"

#include "app/WindowController.h"
#include "canvas/CanvasView.h"
#include "document/Document.h"
#include "inspector/Inspector.h"
#include "pathops/Geometry.h"
#include "platform/DocumentController.h"
#include "platform/UndoManager.h"
#include "ui/Popover.h"

#include "app/WindowSupport.h"

#include <QApplication>
#include <QCheckBox>
#include <QImage>
#include <QSettings>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

using namespace kestrova;

namespace {

// Runs the application's own loop, as the program does, until something
// ends it; gives its exit status, or 99 when nothing did in time.
int runApplication() {
    // The timer is local, so it goes away when exec() returns and cannot end a later run of the
    // loop.
    QTimer hang;
    hang.setSingleShot(true);
    QObject::connect(&hang, &QTimer::timeout, [] { QCoreApplication::exit(99); });
    // The limit lies ten seconds past the capture delay, so a run that ends by itself does so
    // first. Status 99 stays distinct from the 1 that the tests expect of a failed run.
    hang.start(snapshot::captureDelayMs + 10000);
    return QCoreApplication::exec();
}

// Gives every test its own settings folder, font store and document controller. A test opens
// windows through window() or staged(), and they stay open side by side until it closes them or
// TearDown drops the controller.
class SceneWindows : public ::testing::Test {
protected:
    void SetUp() override {
        // A failed assertion here skips the test body but still runs TearDown, which therefore has
        // to cope with a controller that was never made.
        ASSERT_TRUE(dir.isValid());
        ASSERT_TRUE(kestrova::testing::installSelfCheckFonts(dir, "SnapshotScenesTest"));
        // The shared geometry is reset once the new font store is in place, and again in TearDown
        // after the store is removed, so no shared state passes from one test to the next.
        Geometry::resetShared();
        controller = kestrova::testing::windowedDocuments(dir);
    }
    void TearDown() override {
        // Delayed steps still pending find their window gone.
        controller.reset();
        // The factory is static and outlives the controller, so it is emptied here to keep later
        // tests from making windows through it.
        Document::setWindowControllerFactory({});
        // Popovers are top-level widgets of their own, so they are looked for among all of the
        // application's windows and hidden before the font store goes.
        for (QWidget* w : QApplication::topLevelWidgets())
            if (qobject_cast<Popover*>(w)) w->hide();
        FontStore::setShared(nullptr);
        Geometry::resetShared();
    }

    // A new document window, shown, its content resized as the mode does.
    WindowController* window() {
        // Both casts are unchecked. They rely on the controller making a Document that already has
        // a WindowController as its first window controller.
        auto* doc = static_cast<Document*>(controller->newDocument());
        auto* win = static_cast<WindowController*>(doc->windowControllers().front().get());
        // The window is shown and its pending events are handled before the resize, so the first
        // layout cannot come later and undo the snapshot size.
        win->window()->show();
        QCoreApplication::processEvents();
        snapshot::resizeContent(*win, snapshot::contentSize);
        return win;
    }
    // Each call opens a new window and overwrites `restore`. A test that needs a scene's settings
    // put back must call it before staging the next scene.
    WindowController* staged(const QString& scene) {
        WindowController* win = window();
        restore = snapshot::stageScene(scene, *win);
        return win;
    }

    // Ids that the drawing does not know are skipped, so a selection with a stale id gives a
    // shorter list and fails the comparison.
    static QStringList names(const Document& doc, const QList<Uuid>& ids) {
        QStringList out;
        for (const Uuid& id : ids)
            if (const auto item = doc.drawing.find(id)) out << item->name;
        return out;
    }
    // Only the top level is listed: a group counts as one name and its children do not appear.
    static QStringList topNames(const Document& doc) {
        QStringList out;
        for (const Item& item : doc.drawing.items)
            out << item.name;
        return out;
    }
    // Gives a null string when there is no undo manager or nothing to undo. Qt treats null and
    // empty strings as equal, so it matches "" in the table.
    static QString undoName(const Document& doc) {
        UndoManager* undo = doc.undoManager();
        return undo && undo->canUndo() ? undo->undoActionName() : QString();
    }

    // Declared first and so destroyed last: the folder outlives the controller, whose documents
    // use the settings and fonts in it.
    QTemporaryDir dir;
    std::unique_ptr<DocumentController> controller;
    // Empty when a scene has nothing to put back. Calling an empty std::function throws, so it is
    // tested before each call.
    std::function<void()> restore;
};

// Most scenes change styles, artboards or the selection but keep these five items and their order,
// so the table below can share one list.
const QStringList demoNames = {"Path", "Rectangle", "Ellipse", "Hello there", "KESTROVA"};

struct StagedCase {
    const char* scene;
    QStringList items;     // top-level names, back to front
    QStringList selection; // selected names
    // Null leaves the undo name unchecked, whereas "" demands that nothing can be undone.
    const char* undo;      // the undo menu's name ("" for none)
    const char* board;     // the selected artboard's name, or null
};

TEST_F(SceneWindows, EachSceneStagesItsDocument) {
    const QString typed = QStringLiteral("<typed>");
    const QList<StagedCase> cases = {
        {"demo", demoNames, {"Hello there"}, "Demo", nullptr},
        {"no such scene", demoNames, {"Hello there"}, "Demo", nullptr},
        {"boards", demoNames, {"Rectangle"}, "Boards", nullptr},
        {"board", demoNames, {}, "Boards", "Card for Joy"},
        {"picker", demoNames, {"Rectangle"}, "Boards", nullptr},
        {"new", {}, {}, "", nullptr},
        {"points", demoNames, {"Path"}, nullptr, nullptr},
        {"fonts", demoNames, {"Hello there"}, "Font", nullptr},
        {"ratio", demoNames, {"Rectangle"}, "Demo", nullptr},
        {"dieline", demoNames, {"Hello there"}, "Demo", nullptr},
        {"trace", {"Image"}, {"Image"}, "Place Image", nullptr},
        {"trace-layers", {"Image"}, {"Image"}, "Place Image", nullptr},
        // A text being typed is named after its words as they come
        // (`typed` stands for the text's own string).
        {"text", demoNames + QStringList{typed}, {typed}, nullptr, nullptr},
        {"outline", {typed}, {typed}, nullptr, nullptr},
    };
    // Each row is checked as soon as staging returns, before delayed steps have run. That is why
    // "dieline" still reads "Demo" here, while the test of the delayed steps waits for "Die Line".
    for (const StagedCase& c : cases) {
        SCOPED_TRACE(c.scene);
        WindowController* win = staged(QString::fromUtf8(c.scene));
        const Document& doc = win->document();
        // The string of the text being edited, if any.
        QString string;
        // The edited item's id is read only in text mode. Otherwise `string` stays empty, and a
        // row that expects typed text fails.
        if (const CanvasView* canvas = win->canvas(); canvas && canvas->mode.isText())
            if (const auto item = doc.drawing.find(canvas->mode.id); item && item->kind.asText())
                string = item->kind.asText()->string;
        // The list is taken by value, so replacing the placeholder leaves the table's row as it
        // was.
        const auto expected = [&](QStringList list) {
            for (QString& name : list)
                if (name == typed) name = string;
            return list;
        };
        EXPECT_EQ(topNames(doc), expected(c.items));
        EXPECT_EQ(names(doc, doc.selection()), expected(c.selection));
        if (c.undo) {
            EXPECT_EQ(undoName(doc), QString::fromUtf8(c.undo));
        }
        const Board* board = doc.board();
        // A missing artboard reads as an empty name on both sides, so a null in the table also
        // proves that no artboard is selected.
        EXPECT_EQ(board ? board->name : QString(), c.board ? QString::fromUtf8(c.board) : "");
        // Settings changed by a scene, such as the proportion lock of "ratio", are put back before
        // the next row is staged.
        if (restore) restore();
        restore = {};
    }
}

TEST_F(SceneWindows, DemoItemsFollowTheTableAndTheRestyledStar) {
    const snapshot::DemoItems demo = snapshot::demoItems("demo");
    ASSERT_TRUE(demo.hello.kind.asText());
    EXPECT_EQ(demo.hello.kind.asText()->family, "Pacifico");
    EXPECT_EQ(demo.brand.kind.asText()->family, "Bebas Neue");
    EXPECT_EQ(demo.brand.fill, RGBA::fromHex("#E8505B"));
    EXPECT_EQ(demo.rect.kind.asRect()->radius, 24);
    ASSERT_TRUE(demo.star.kind.asPath());
    ASSERT_EQ(demo.star.kind.asPath()->size(), 1);
    EXPECT_EQ(demo.star.kind.asPath()->first().nodes.size(), 10);
    EXPECT_EQ(demo.star.stroke, (RGBA{0, 0, 0, 1}));
    EXPECT_FALSE(demo.star.fill);
    // Fresh ids every time.
    EXPECT_NE(snapshot::demoItems("demo").hello.id, demo.hello.id);

    // The scene name decides the star's style: outlined in black without a fill for "demo", filled
    // without an outline for "boards". The stroke width stays set although nothing is stroked.
    const snapshot::DemoItems boards = snapshot::demoItems("boards");
    EXPECT_EQ(boards.star.fill, RGBA::fromHex("#7A5CFA"));
    EXPECT_FALSE(boards.star.stroke);
    EXPECT_EQ(boards.star.strokeWidth, 2);
    EXPECT_EQ(boards.star.cornerRadius, 8);
}

TEST_F(SceneWindows, BoardsStepRenamesAndResizesTheMatAndAddsTheCard) {
    const Document& doc = staged("boards")->document();
    ASSERT_EQ(doc.drawing.boards.size(), 2);
    EXPECT_EQ(doc.drawing.boards[0].name, "Cricut mat");
    EXPECT_EQ(doc.drawing.boards[0].rect, Rect(0, 0, 864, 864));
    EXPECT_EQ(doc.drawing.boards[1].name, "Card for Joy");
    // The card begins 72 to the right of the mat, at 864 + 72 = 936, so the two artboards do not
    // overlap.
    EXPECT_EQ(doc.drawing.boards[1].rect, Rect(936, 0, 324, 468));
    EXPECT_EQ(doc.drawing.boards[1].color, RGBA::fromHex("#FFF4E8"));
}

TEST_F(SceneWindows, CanvasScenesLeaveTheCanvasInTheirMode) {
    {
        CanvasView* canvas = staged("points")->canvas();
        const Document& doc = *canvas->doc();
        EXPECT_TRUE(canvas->mode.isPoints());
        // value(0) gives a default id when the selection is empty, so the comparison fails instead
        // of reading past the end of the list.
        EXPECT_EQ(canvas->mode.id, doc.selection().value(0));
        EXPECT_EQ(canvas->selectedNodes, (QSet<NodeRef>{NodeRef{0, 2}}));
    }
    {
        CanvasView* canvas = staged("pen")->canvas();
        const Document& doc = *canvas->doc();
        EXPECT_EQ(canvas->tool(), Tool::pen);
        ASSERT_TRUE(canvas->penID);
        const std::optional<Item> path = doc.drawing.find(*canvas->penID);
        ASSERT_TRUE(path && path->kind.asPath());
        ASSERT_EQ(path->kind.asPath()->size(), 1);
        const QList<PathNode>& nodes = path->kind.asPath()->first().nodes;
        ASSERT_EQ(nodes.size(), 3);
        // Nodes are kept in the item's own coordinates, so the item's transform must be applied
        // before comparing with canvas positions. The small tolerance allows for rounding in that
        // step.
        const Point first = path->transform.map(nodes[0].p);
        EXPECT_NEAR(first.x, 520, 1e-6);
        EXPECT_NEAR(first.y, 120, 1e-6);
        // The pointer rests 3 right of and 4 below the first node, a distance of 5, so it is close
        // to the path's start without lying on it.
        EXPECT_EQ(canvas->mouseWorld, Point(523, 124));
    }
    {
        CanvasView* canvas = staged("text")->canvas();
        EXPECT_TRUE(canvas->mode.isText());
        // The anchor at 9 and the caret at 15 mean that six characters are selected, with the
        // caret at the end.
        EXPECT_EQ(canvas->anchor, 9);
        EXPECT_EQ(canvas->caret, 15);
        const std::optional<TextSpec> textSpec = canvas->editingSpec();
        ASSERT_TRUE(textSpec);
        EXPECT_EQ(textSpec->family, "Playfair Display");
        EXPECT_EQ(textSpec->size, 64);
    }
    EXPECT_TRUE(staged("outline")->canvas()->mode.isText());
    // No delayed step is awaited here: "outline" returns with the text still being edited, and
    // "outline-after" has already left text editing when staging returns.
    EXPECT_FALSE(staged("outline-after")->canvas()->mode.isText());
}

TEST_F(SceneWindows, FontsSceneSetsTheStandInFamily) {
    const Document& doc = staged("fonts")->document();
    const std::optional<Item> hello = doc.drawing.find(doc.selection().value(0));
    ASSERT_TRUE(hello && hello->kind.asText());
    EXPECT_EQ(hello->kind.asText()->family, standin::displayFamily);
    EXPECT_EQ(hello->kind.asText()->variant, "400");
}

TEST_F(SceneWindows, RatioSceneSetsTheLockAndPutsTheUsersChoiceBack) {
    // An invalid QVariant stands for a key that was never set. Restoring must then remove the key
    // and not write false, which the last comparison tells apart.
    for (const QVariant& before : {QVariant(), QVariant(false)}) {
        SCOPED_TRACE(before.isValid() ? "was off" : "was never set");
        // The key is removed first so that the "never set" case holds whatever was stored before.
        QSettings().remove("constrainProportions");
        if (before.isValid()) QSettings().setValue("constrainProportions", before);
        staged("ratio");
        EXPECT_TRUE(QSettings().value("constrainProportions").toBool());
        ASSERT_TRUE(restore);
        restore();
        EXPECT_EQ(QSettings().value("constrainProportions"), before);
    }
}

TEST_F(SceneWindows, TheFirstPreviewWithAPictureSelectedIsTheDieLines) {
    WindowController* win = staged("trace");
    QWidget* first = nullptr;
    // The walk's order decides which button a search by title meets first. The "trace" scene
    // depends on it: its delayed step ends with the die line preview checked and the trace preview
    // not.
    for (QWidget* button : snapshot::buttonWalk(snapshot::contentView(*win)))
        if (snapshot::buttonTitle(button) == "Preview") {
            first = button;
            break;
        }
    EXPECT_EQ(first, win->inspector()->diePreviewCheck);
}

// The delayed steps of several scenes, each in its own window, after the
// last of them has run.
TEST_F(SceneWindows, DelayedStepsMakeTheirEdits) {
    // The four windows are staged together so that their timers run down during one wait. Each
    // step must therefore edit its own window's document and not whichever window is in front.
    WindowController* dieline = staged("dieline");
    WindowController* letters = staged("outline-letters");
    WindowController* trace = staged("trace");
    WindowController* check = staged("trace-check");
    // The last steps are due 3 s after staging; a slow machine may take
    // longer to run them.
    const bool ran = QTest::qWaitFor(
        [&] {
            // The "trace" window has no part in this condition, because its step ticks a check box
            // and leaves no undo name to wait for. The checks on it at the end rely on that step
            // having run by then.
            return undoName(dieline->document()) == "Die Line" &&
                   undoName(letters->document()) == "Colour" &&
                   undoName(check->document()) == "Check";
        },
        snapshot::developerRunDelayMs + 10000);
    EXPECT_TRUE(ran);

    const Document& d = dieline->document();
    EXPECT_EQ(undoName(d), "Die Line");
    // The die line step adds two items to the five of the demo, seven in all, and leaves one item
    // selected.
    EXPECT_EQ(d.drawing.items.size(), demoNames.size() + 2);
    EXPECT_EQ(names(d, d.selection()).size(), 1);

    const Document& l = letters->document();
    EXPECT_EQ(undoName(l), "Colour");
    // The size is asserted before first() is called, which must not be used on an empty list.
    ASSERT_EQ(l.selection().size(), 1);
    const std::optional<Item> e = l.drawing.find(l.selection().first());
    ASSERT_TRUE(e);
    EXPECT_EQ(e->name, "e");
    EXPECT_EQ(e->fill, RGBA::fromHex("#E8505B"));
    EXPECT_FALSE(letters->canvas()->mode.isText());

    // The trace lies over the picture, outlined in red, the picture shown
    // whole again.
    const Document& c = check->document();
    EXPECT_TRUE(c.selection().isEmpty());
    // The list runs from back to front, so "Trace" after "Image" means that the trace lies on top.
    // The assertion also guards the access to the first item below.
    ASSERT_EQ(topNames(c), (QStringList{"Image", "Trace"}));
    const Item& picture = c.drawing.items[0];
    EXPECT_FALSE(picture.hidden);
    EXPECT_EQ(picture.opacity, 1);
    int leaves = 0;
    // allItems() also reaches the items inside groups. Groups themselves are passed over, as is
    // the picture, so the style is checked on the traced shapes alone.
    for (const Item& item : c.drawing.allItems())
        if (!item.kind.isGroup() && item.id != picture.id) {
            ++leaves;
            EXPECT_FALSE(item.fill);
            EXPECT_EQ(item.stroke, RGBA::fromHex("#FF2D2D"));
            EXPECT_EQ(item.strokeWidth, 0.3);
        }
    // The word's letters, the dot and the holes of "e" and "W"'s inner corners.
    EXPECT_GE(leaves, 6);

    EXPECT_TRUE(trace->inspector()->diePreviewCheck->isChecked());
    EXPECT_FALSE(trace->inspector()->tracePreviewCheck->isChecked());
}

TEST_F(SceneWindows, DelayedStepsOfAClosedWindowDoNothing) {
    // Each window is closed straight after staging, while its delayed steps are still pending.
    // "picker" and "fonts" are included because they open popovers, which could otherwise appear
    // without a window.
    for (const char* scene : {"dieline", "outline-letters", "trace-check", "picker", "fonts"}) {
        WindowController* win = staged(QString::fromUtf8(scene));
        controller->closeDocument(win->document());
    }
    // A step that does nothing gives no signal to wait for, so the test waits a fixed time, 600 ms
    // past the longest delay. A step that used its closed window would show up here.
    QTest::qWait(snapshot::developerRunDelayMs + 600);
    EXPECT_TRUE(controller->documents().empty());
    for (QWidget* w : QApplication::topLevelWidgets())
        EXPECT_FALSE(qobject_cast<Popover*>(w) && w->isVisible());
}

TEST_F(SceneWindows, ContentIsResizedToTheSnapshotSize) {
    WindowController* win = window();
    EXPECT_EQ(snapshot::contentView(*win)->size(), QSize(1280, 800));
    // The picture has as many pixels as the content has points, which holds at a pixel density of
    // 1.
    EXPECT_EQ(snapshot::render(snapshot::contentView(*win)).size(), QSize(1280, 800));
}

TEST_F(SceneWindows, ARunWhoseWindowWentAwayStillQuits) {
    WindowController* win = window();
    const QString output = dir.filePath("gone.png");
    // The scene is passed in an environment object, so the test process's own environment stays
    // unchanged.
    QProcessEnvironment env;
    env.insert("KESTROVA_SCENE", "demo");
    snapshot::start(output, env);
    // The window is closed after the run is set up but before the event loop starts, so the
    // capture finds it gone. The run must then end with 1, where 99 would mean that it never quit.
    controller->closeDocument(win->document());
    EXPECT_EQ(runApplication(), 1);
    EXPECT_FALSE(QFile::exists(output));
}

} // namespace

// Stands outside the fixture, so no controller or window is made and the run has nothing to
// capture.
TEST(SnapshotRun, WithoutADocumentWindowItQuits) {
    const QTemporaryDir dir;
    const QString output = dir.filePath("none.png");
    snapshot::start(output, QProcessEnvironment());
    EXPECT_EQ(runApplication(), 1);
    EXPECT_FALSE(QFile::exists(output));
}

TEST(SnapshotRun, PopoverFileReplacesOnlyTheFileNamesSuffix) {
    const struct {
        const char* output;
        const char* popover;
    } cases[] = {
        {"/tmp/shot.png", "/tmp/shot-popover.png"},
        {"shot.png", "shot-popover.png"},
        // Without the suffix the window picture is not overwritten.
        {"/tmp/shot", "/tmp/shot-popover.png"},
        // Folders keep their names, whatever they hold.
        {"/tmp/pictures.png/shot.png", "/tmp/pictures.png/shot-popover.png"},
        {"/tmp/a.png.d/shot", "/tmp/a.png.d/shot-popover.png"},
        {"/tmp/x.png.png", "/tmp/x.png-popover.png"},
    };
    // Only the last ".png" of the file name comes off, so "x.png.png" becomes "x.png-popover.png".
    for (const auto& c : cases)
        EXPECT_EQ(snapshot::popoverPath(QString::fromUtf8(c.output)), QString::fromUtf8(c.popover))
            << c.output;
}

TEST(TracePicture, WordAndDotSitWhereTheSceneDrawsThem) {
    const QImage image = QImage::fromData(snapshot::tracePicture(), "PNG");
    ASSERT_FALSE(image.isNull());
    EXPECT_EQ(image.size(), QSize(600, 300));
    EXPECT_FALSE(image.hasAlphaChannel());
    EXPECT_TRUE(image.isGrayscale());
    // Splits the grey range of 0 to 255 in the middle, so the softened edge pixels of letters
    // count as ink or paper by whichever they are nearer.
    const auto dark = [&](int x, int y) { return qGray(image.pixel(x, y)) < 128; };
    // The dot: 70 across, 30 below the top edge, at x 480.
    EXPECT_TRUE(dark(515, 65));
    // The dot covers x 480 to 550 and y 30 to 100, with its centre at (515, 65). This point lies 5
    // above it and the next one 5 to its left.
    EXPECT_FALSE(dark(515, 25));
    EXPECT_FALSE(dark(475, 65));
    EXPECT_FALSE(dark(5, 5));
    // The word's ink left of the dot: it rests on the baseline 110 pixels
    // above the bottom and starts near x 40.
    int left = 600, bottom = 0, top = 300;
    // The columns stop at 470, ten short of the dot, so only the word is measured. The starting
    // values are the far ends of each range, so the first dark pixel replaces them, and a picture
    // without a word fails the checks below.
    for (int y = 0; y < 300; ++y)
        for (int x = 0; x < 470; ++x)
            if (dark(x, y)) {
                left = std::min(left, x);
                bottom = std::max(bottom, y);
                top = std::min(top, y);
            }
    // The baseline is at 300 - 110 = 190. The left edge gets a wider tolerance, since the space
    // before the first letter depends on the font.
    EXPECT_NEAR(bottom, 190, 3);
    EXPECT_NEAR(left, 40, 20);
    // A 150-pixel bold face: capitals about 100 pixels tall.
    EXPECT_GT(bottom - top, 90);
}
