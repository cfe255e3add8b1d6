// The document window: its panes and buttons, the commands it answers
// with their undo names and status texts, their validation, the import and
// export commands, the status line and the shared item menu.

#include "app/WindowController.h"
#include "app/CommandRouter.h"
#include "app/FileDialogs.h"
#include "app/MenuBar.h"
#include "app/ToolPalette.h"
#include "canvas/CanvasView.h"
#include "document/Document.h"
#include "inspector/Inspector.h"
#include "io/Export.h"
#include "platform/DocumentController.h"
#include "platform/Feedback.h"
#include "platform/UndoManager.h"
#include "text/FontStore.h"
#include "ui/Buttons.h"
#include "ui/LayersPanel.h"
#include "ui/LayersPanelModel.h"
#include "ui/Theme.h"

#include "support/FileHelpers.h"

#include "WindowFixture.h"
#include <QAction>
#include <QApplication>
#include <QCoreApplication>
#include <QImage>
#include <QImageReader>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QSettings>
#include <QSplitter>
#include <QSplitterHandle>
#include <QTemporaryDir>
#include <QTest>
#include <gtest/gtest.h>

#include "AppTestSupport.h"

using namespace kestrova;
using kestrova::testing::contents;
using kestrova::testing::put;

namespace {

Item named(const QString& name, Kind kind) {
    Item item;
    item.name = name;
    item.kind = std::move(kind);
    return item;
}

Board board(const char* name, Rect rect) {
    Board b;
    b.name = QString::fromUtf8(name);
    b.rect = rect;
    return b;
}

Item box(const char* name, double x, double y, double w = 100, double h = 60) {
    Item item = named(QString::fromUtf8(name), Kind::rect(w, h));
    item.transform = AffineTransform::translation(x, y);
    item.fill = RGBA{1, 0, 0, 1};
    return item;
}

class WindowTest : public kestrova::testing::UntitledWindowFixture {
protected:
    // Inserts items as one step and empties the undo history.
    QList<Uuid> add(QList<Item> items) {
        QList<Uuid> ids;
        for (const Item& i : items)
            ids.append(i.id);
        doc->insert(items, QStringLiteral("Insert"), false);
        doc->undoManager()->removeAllActions();
        return ids;
    }
    std::optional<Validation> check(const char* action) {
        return CommandRouter::shared().validate(QString::fromUtf8(action), win->canvas());
    }
    QString undoName() const {
        return doc->undoManager()->canUndo() ? doc->undoManager()->undoActionName() : QString();
    }
};

TEST_F(WindowTest, WindowHoldsLayersCentreAndInspectorWithTheirWidths) {
    QSplitter* split = win->split();
    ASSERT_EQ(split->count(), 3);
    EXPECT_EQ(split->widget(0), win->layers());
    EXPECT_EQ(split->widget(1), win->centre());
    EXPECT_EQ(split->widget(2), static_cast<QWidget*>(win->inspector()));
    EXPECT_EQ(win->layers()->width(), 240);
    EXPECT_EQ(win->inspector()->width(), 240);
    EXPECT_EQ(win->window()->minimumSize(), QSize(900, 560));
    EXPECT_EQ(win->canvas()->parentWidget(), win->centre());
    EXPECT_EQ(win->palette()->parentWidget(), win->centre());

    // Resizing the window resizes the centre only.
    const int centre = win->centre()->width();
    win->window()->resize(win->window()->width() + 200, win->window()->height());
    QCoreApplication::processEvents();
    EXPECT_EQ(win->centre()->width(), centre + 200);
    EXPECT_EQ(win->layers()->width(), 240);
    EXPECT_EQ(win->inspector()->width(), 240);

    // Limits of the layers panel.
    split->setSizes({100, split->sizes()[1], 240});
    EXPECT_EQ(win->layers()->width(), 180);
    split->setSizes({600, split->sizes()[1], 240});
    EXPECT_EQ(win->layers()->width(), 400);
}

TEST_F(WindowTest, HidingAndShowingTheLayersPanelKeepsItsWidthAndSwitchesTheTitle) {
    EXPECT_EQ(check("toggleLayers:")->title, QStringLiteral("Hide Layer Panel"));
    QSplitter* split = win->split();
    split->setSizes({300, split->sizes()[1] + split->sizes()[0] - 300, 240});
    ASSERT_EQ(win->layers()->width(), 300);
    const int centre = win->centre()->width();

    win->layers()->outline()->setFocus();
    ASSERT_TRUE(send("toggleLayers:"));
    QCoreApplication::processEvents();
    EXPECT_TRUE(win->layers()->isHidden());
    EXPECT_EQ(check("toggleLayers:")->title, QStringLiteral("Show Layer Panel"));
    EXPECT_GT(win->centre()->width(), centre + 250);
    if (QApplication::focusWidget()) {
        EXPECT_EQ(QApplication::focusWidget(), win->canvas());
    }

    ASSERT_TRUE(send("toggleLayers:"));
    QCoreApplication::processEvents();
    EXPECT_FALSE(win->layers()->isHidden());
    EXPECT_EQ(win->layers()->width(), 300);
    EXPECT_EQ(win->centre()->width(), centre);
    EXPECT_EQ(check("toggleLayers:")->title, QStringLiteral("Hide Layer Panel"));
}

TEST_F(WindowTest, HidingTheLayersPanelTakesTheWindowsFocusOutOfTheList) {
    // Another window is active: the list holds only the document window's
    // focus, which must still leave the hidden panel.
    QWidget other;
    other.show();
    other.activateWindow();
    QCoreApplication::processEvents();
    win->layers()->outline()->setFocus();
    ASSERT_EQ(win->window()->focusWidget(), win->layers()->outline());

    win->toggleLayers();
    EXPECT_TRUE(win->layers()->isHidden());
    EXPECT_EQ(win->window()->focusWidget(), win->canvas());
    win->toggleLayers();
}

TEST_F(WindowTest, FirstFitRunsOnceWhenTheCanvasIsWide) {
    EXPECT_TRUE(win->didFit());
    const double zoom = win->canvas()->zoom();
    win->canvas()->setZoom(zoom * 3, Point{0, 0});
    win->window()->resize(win->window()->width() + 50, win->window()->height());
    QCoreApplication::processEvents();
    EXPECT_DOUBLE_EQ(win->canvas()->zoom(), zoom * 3);
}

// The view of a shown window is that of fitting its laid-out canvas: the
// same zoom and the fitted rectangle's centre at the same place.
void expectFittedTo(WindowController* w, Rect fitted) {
    ASSERT_TRUE(w->didFit());
    CanvasView* canvas = w->canvas();
    EXPECT_EQ(canvas->size(), w->centre()->size());
    const double zoom = canvas->zoom();
    const Point centre = canvas->toView(Point{fitted.midX(), fitted.midY()});
    canvas->zoomToFit(fitted);
    EXPECT_NEAR(zoom, canvas->zoom(), 1e-9);
    const Point fittedCentre = canvas->toView(Point{fitted.midX(), fitted.midY()});
    EXPECT_NEAR(centre.x, fittedCentre.x, 0.5);
    EXPECT_NEAR(centre.y, fittedCentre.y, 0.5);
}

TEST_F(WindowTest, FirstFitIsThatOfTheLaidOutCanvasForNewAndOpenedDocuments) {
    {
        SCOPED_TRACE("new document");
        ASSERT_EQ(doc->drawing.boards.size(), 1);
        expectFittedTo(win, doc->drawing.boards.first().rect);
    }
    // An opened document with an item beside its artboard fits both.
    add({box("beside", 700, 900, 200, 100)});
    const QString path = dir.filePath("fit.kestrova");
    ASSERT_TRUE(controller->saveDocumentAs(*doc, path));
    QTemporaryDir other;
    auto documents = kestrova::testing::windowedDocuments(other);
    auto* opened = static_cast<Document*>(documents->openDocument(path));
    ASSERT_TRUE(opened);
    auto* openedWindow = static_cast<WindowController*>(opened->windowControllers().front().get());
    for (int i = 0; i < 3; ++i)
        QCoreApplication::processEvents();
    {
        SCOPED_TRACE("opened document");
        expectFittedTo(openedWindow,
                       doc->drawing.boards.first().rect.united(Rect(700, 900, 200, 100)));
    }
    documents.reset();
}

TEST_F(WindowTest, ZoomKeysAnswerOnEveryLayout) {
    CanvasView* canvas = win->canvas();
    win->window()->activateWindow();
    canvas->setFocus();
    QCoreApplication::processEvents();
    // Ctrl with "=" (US) and with "+" (a key of its own on German layouts).
    for (Qt::Key key : {Qt::Key_Equal, Qt::Key_Plus}) {
        SCOPED_TRACE(key);
        const double before = canvas->zoom();
        QTest::keyClick(win->window(), key, Qt::ControlModifier);
        EXPECT_GT(canvas->zoom(), before * 1.1);
    }
    // Shift with the 0 key of a German layout, which types "=": real size.
    QKeyEvent press(QEvent::KeyPress, Qt::Key_Equal, Qt::ShiftModifier, 19, 0, 0,
                    QStringLiteral("="));
    QApplication::sendEvent(canvas, &press);
    EXPECT_DOUBLE_EQ(canvas->zoom(), canvas->realScale());
}

TEST_F(WindowTest, PaneDividersAreHairlinesOfTheAppearance) {
    for (Appearance a : {Appearance::dark, Appearance::light}) {
        SCOPED_TRACE(a == Appearance::dark ? "dark" : "light");
        Theme::setAppearanceOverride(a);
        QCoreApplication::processEvents();
        for (int i : {1, 2}) {
            QSplitterHandle* handle = win->split()->handle(i);
            // The line; the handle around it is wider for grabbing.
            const QRect line = handle->contentsRect();
            ASSERT_EQ(line.width(), 1);
            const QImage image = handle->grab().toImage();
            const QPoint inside = line.center() * image.devicePixelRatio();
            EXPECT_EQ(image.pixelColor(inside).rgb(), Theme::hairline().resolve(a).rgb());
        }
    }
    Theme::setAppearanceOverride(std::nullopt);
}

TEST_F(WindowTest, CallbacksOfCanvasAndPaletteAreWired) {
    win->palette()->onPick(Tool::pen);
    EXPECT_EQ(win->canvas()->tool(), Tool::pen);
    EXPECT_TRUE(win->palette()->button(Tool::pen)->isOn());
    EXPECT_FALSE(win->palette()->button(Tool::select)->isOn());

    win->canvas()->setZoom(win->canvas()->realScale(), Point{10, 10});
    EXPECT_EQ(win->zoomButton()->title(), QStringLiteral("100%"));
    win->canvas()->setZoom(win->canvas()->realScale() * 2.005, Point{10, 10});
    EXPECT_EQ(win->zoomButton()->title(), QStringLiteral("201%"));
    EXPECT_EQ(WindowController::zoomTitle(0.125), QStringLiteral("13%"));

    win->canvas()->onStatus(QStringLiteral("Click to add points"));
    EXPECT_EQ(status(), QStringLiteral("Click to add points"));
}

TEST_F(WindowTest, ZoomButtonShowsEveryPercentageWhole) {
    TextButton* button = win->zoomButton();
    CanvasView* canvas = win->canvas();
    const QFontMetricsF metrics(button->font());
    for (double zoom : {1.0, 0.125, 25.0, CanvasView::maxZoom / canvas->realScale()}) {
        canvas->setZoom(canvas->realScale() * zoom, Point{10, 10});
        SCOPED_TRACE(button->title().toStdString());
        // The title's room inside the button's padding takes the whole text.
        EXPECT_LE(metrics.horizontalAdvance(button->title()), button->width() - 16);
        EXPECT_EQ(metrics.elidedText(button->title(), Qt::ElideRight, button->width() - 16),
                  button->title());
    }
    // It stays at the bottom right of the canvas, the toggles left of it.
    QWidget* centre = button->parentWidget();
    EXPECT_EQ(button->geometry().right(), centre->width() - 12 - 1);
    EXPECT_LE(win->gridButton()->mapTo(centre, QPoint(win->gridButton()->width(), 0)).x(),
              button->x());
}

TEST_F(WindowTest, TextBeingTypedIsListedInTheLayersPanel) {
    CanvasView* canvas = win->canvas();
    LayersPanelModel* model = win->layers()->model();
    const int before = model->rowCount({});
    canvas->setTool(Tool::text);
    canvas->textToolMouseDown(Point{100, 100}, PointerEvent::press({100, 100}));
    ASSERT_TRUE(doc->isGestureOpen());
    ASSERT_EQ(doc->selection().size(), 1);
    const Uuid typed = doc->selection().front();
    // Listed and selected while the typing goes on, before any key.
    EXPECT_EQ(model->rowCount({}), before + 1);
    EXPECT_EQ(win->layers()->selectedRowIDs(), QList<Uuid>({typed}));
    canvas->insertText(QStringLiteral("Hi"));
    EXPECT_EQ(model->rowCount({}), before + 1);
    canvas->endTextEdit();
    EXPECT_EQ(model->rowCount({}), before + 1);
    EXPECT_EQ(win->layers()->selectedRowIDs(), QList<Uuid>({typed}));
}

TEST_F(WindowTest, GridAndSnapButtonsFollowTheDrawingUndoIncluded) {
    EXPECT_FALSE(win->gridButton()->isOn());
    ASSERT_TRUE(send("toggleGrid:"));
    EXPECT_TRUE(win->gridButton()->isOn());
    EXPECT_EQ(check("toggleGrid:")->checked, true);
    doc->undoManager()->undo();
    EXPECT_FALSE(win->gridButton()->isOn());
    EXPECT_EQ(check("toggleGrid:")->checked, false);

    win->snapButton()->click();
    EXPECT_TRUE(doc->drawing.snapToGrid);
    EXPECT_TRUE(win->snapButton()->isOn());
    EXPECT_EQ(undoName(), QStringLiteral("Snap to Grid"));
    EXPECT_EQ(status(), QStringLiteral("Snapping to the grid"));
}

// Each command's effect, undo name and status text.
TEST_F(WindowTest, CommandsReachTheDocumentWithTheirUndoNamesAndStatus) {
    struct Case {
        const char* action;
        int selectCount; // of the two boxes, from the bottom
        const char* undo;
        const char* status;
        std::function<bool(const Document&)> effect;
    };
    const auto topName = [](const Document& d) { return d.drawing.items.back().name; };
    const QList<Case> cases = {
        {"toggleGrid:", 0, "Show Grid", "Grid shown", [](auto& d) { return d.drawing.showGrid; }},
        {"toggleSnap:", 0, "Snap to Grid", "Snapping to the grid",
         [](auto& d) { return d.drawing.snapToGrid; }},
        {"toggleGuides:", 0, "Smart Guides", "", [](auto& d) { return !d.drawing.smartGuides; }},
        {"groupItems:", 2, "Group", "",
         [](auto& d) { return d.drawing.items.size() == 1 && d.drawing.items[0].kind.isGroup(); }},
        {"unionItems:", 2, "Union", "", [](auto& d) { return d.drawing.items.size() == 1; }},
        {"subtractItems:", 2, "Subtract", "", [](auto& d) { return d.drawing.items.size() == 1; }},
        {"bringToFront:", 1, "Arrange", "", [&](auto& d) { return topName(d) == "A"; }},
        {"bringForward:", 1, "Arrange", "", [&](auto& d) { return topName(d) == "A"; }},
        {"flipHorizontal:", 1, "Flip Horizontal", "",
         [](auto& d) { return d.drawing.items[0].transform.a < 0; }},
        {"flipVertical:", 1, "Flip Vertical", "",
         [](auto& d) { return d.drawing.items[0].transform.d < 0; }},
        {"duplicate:", 1, "Duplicate", "", [](auto& d) { return d.drawing.items.size() == 3; }},
        {"delete:", 1, "Delete", "", [](auto& d) { return d.drawing.items.size() == 1; }},
        {"newArtboard:", 0, "Add Artboard", "",
         [](auto& d) { return d.drawing.boards.size() == 2 && d.board() == &d.drawing.boards[1]; }},
        {"flattenItems:", 1, "Flatten", "",
         [](auto& d) { return d.drawing.items[0].kind.isPath(); }},
        {"outlineStrokeItems:", 1, "Outline Stroke", "",
         [](auto& d) { return d.drawing.items[0].kind.isPath(); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.action);
        doc->setSelection({});
        doc->drawing = Drawing();
        Item a = box("A", 0, 0), b = box("B", 50, 30);
        a.stroke = b.stroke = RGBA{0, 0, 0, 1};
        a.strokeWidth = b.strokeWidth = 4;
        const QList<Uuid> ids = add({a, b});
        win->showStatus({});
        doc->setSelection(ids.mid(0, c.selectCount));
        ASSERT_TRUE(send(c.action));
        EXPECT_EQ(undoName(), QString::fromUtf8(c.undo));
        EXPECT_EQ(status(), QString::fromUtf8(c.status));
        EXPECT_TRUE(c.effect(*doc));
    }
}

TEST_F(WindowTest, GridStatusReadsTheFlagAfterTheChange) {
    ASSERT_TRUE(send("toggleGrid:"));
    EXPECT_EQ(status(), QStringLiteral("Grid shown"));
    ASSERT_TRUE(send("toggleGrid:"));
    EXPECT_EQ(status(), QStringLiteral("Grid hidden"));
    ASSERT_TRUE(send("toggleSnap:"));
    ASSERT_TRUE(send("toggleSnap:"));
    EXPECT_EQ(status(), QStringLiteral("Snap to grid off"));
}

TEST_F(WindowTest, LockAndHideMakeAMixedSelectionUniformAndReleaseOnlyAUniformOne) {
    Item a = box("A", 0, 0), b = box("B", 200, 0);
    b.locked = true;
    Item child = box("C", 400, 0);
    child.locked = true;
    child.hidden = true;
    Item group = named(QStringLiteral("G"), Kind::group({child, box("D", 500, 0)}));
    const QList<Uuid> ids = add({a, b, group});

    // One locked, one unlocked: both locked, selection emptied.
    doc->setSelection({ids[0], ids[1], Uuid::create()});
    ASSERT_TRUE(send("toggleLock:"));
    EXPECT_EQ(undoName(), QStringLiteral("Lock"));
    EXPECT_TRUE(doc->drawing.find(ids[0])->locked);
    EXPECT_TRUE(doc->selection().isEmpty());
    // All locked: unlocked, selection kept.
    doc->setSelection({ids[0], ids[1]});
    ASSERT_TRUE(send("toggleLock:"));
    EXPECT_EQ(undoName(), QStringLiteral("Unlock"));
    EXPECT_FALSE(doc->drawing.find(ids[0])->locked);
    EXPECT_FALSE(doc->drawing.find(ids[1])->locked);
    EXPECT_EQ(doc->selection().size(), 2);

    // A hidden child inside a group is found where it sits.
    doc->setSelection({child.id});
    ASSERT_TRUE(send("toggleHidden:"));
    EXPECT_EQ(undoName(), QStringLiteral("Show"));
    EXPECT_FALSE(doc->drawing.find(child.id)->hidden);
    doc->setSelection({child.id, ids[0]});
    ASSERT_TRUE(send("toggleHidden:"));
    EXPECT_EQ(undoName(), QStringLiteral("Hide"));
    EXPECT_TRUE(doc->drawing.find(child.id)->hidden);
    EXPECT_TRUE(doc->drawing.find(ids[0])->hidden);
    EXPECT_EQ(doc->selection().size(), 2);

    // Unlock All reaches locked children; with none locked it adds no step.
    doc->setSelection({});
    ASSERT_TRUE(send("unlockAll:"));
    EXPECT_EQ(undoName(), QStringLiteral("Unlock All"));
    EXPECT_FALSE(doc->drawing.find(child.id)->locked);
    doc->undoManager()->removeAllActions();
    ASSERT_TRUE(send("unlockAll:"));
    EXPECT_FALSE(doc->undoManager()->canUndo());
}

TEST_F(WindowTest, DeleteRemovesTheArtboardOrLeavesEditingToTheCanvasOrDeletesItems) {
    const QList<Uuid> ids = add({box("A", 0, 0), box("B", 200, 0)});
    // 1. A selected artboard and no items: the artboard goes, the items stay.
    doc->drawing.boards.append(board("Second", Rect(700, 0, 100, 100)));
    doc->setSelectedBoard(doc->drawing.boards.back().id);
    ASSERT_TRUE(check("delete:")->enabled);
    ASSERT_TRUE(send("delete:"));
    EXPECT_EQ(undoName(), QStringLiteral("Delete Artboard"));
    EXPECT_EQ(doc->drawing.boards.size(), 1);
    EXPECT_EQ(doc->drawing.items.size(), 2);

    // 2 and 3. Text and point editing never delete the edited item.
    int removedText = 0, removedNodes = 0;
    WindowController::ClipboardHooks hooks;
    hooks.removeSelectedText = [&](CanvasView*) { ++removedText; };
    hooks.deleteSelectedNodes = [&](CanvasView*) { ++removedNodes; };
    WindowController::setClipboardHooks(hooks);
    doc->setSelection({ids[0]});
    win->canvas()->mode = CanvasMode::text(ids[0]);
    ASSERT_TRUE(send("delete:"));
    win->canvas()->mode = CanvasMode::points(ids[0]);
    ASSERT_TRUE(send("delete:"));
    EXPECT_EQ(removedText, 1);
    EXPECT_EQ(removedNodes, 1);
    EXPECT_EQ(doc->drawing.items.size(), 2);

    // 4. Otherwise the selection.
    win->canvas()->mode = CanvasMode::normal();
    ASSERT_TRUE(send("delete:"));
    EXPECT_EQ(undoName(), QStringLiteral("Delete"));
    EXPECT_EQ(doc->drawing.items.size(), 1);
    EXPECT_FALSE(check("delete:")->enabled);
}

TEST_F(WindowTest, ValidationFollowsTheSelection) {
    Item inner = named(QStringLiteral("Inner"), Kind::group({box("x", 0, 0), box("y", 9, 9)}));
    Item outer = named(QStringLiteral("Outer"), Kind::group({inner, box("z", 30, 0)}));
    const QList<Uuid> ids = add({box("A", 0, 0), outer});
    const auto on = [&](const char* action) { return check(action)->enabled; };

    doc->setSelection({});
    for (const char* action :
         {"groupItems:", "unionItems:", "toggleLock:", "offsetPath:", "zoomToSelection:",
          "copyStyle:", "pasteStyle:", "duplicate:", "delete:", "renameLayer:", "ungroupItems:"})
        EXPECT_FALSE(on(action)) << action;
    for (const char* action : {"zoomIn:", "zoomOut:", "zoomToFit:", "zoomToMat:", "zoomActual:",
                               "newArtboard:", "unlockAll:", "importFile:", "exportSVG:",
                               "exportDXF:", "exportPrintPNG:", "toggleGrid:"})
        EXPECT_TRUE(on(action)) << action;

    doc->setSelection({ids[0]});
    EXPECT_TRUE(on("unionItems:"));
    EXPECT_FALSE(on("subtractItems:"));
    EXPECT_FALSE(on("intersectItems:"));
    EXPECT_FALSE(on("excludeItems:"));
    EXPECT_FALSE(on("ungroupItems:"));
    EXPECT_TRUE(on("renameLayer:"));
    EXPECT_FALSE(on("pasteStyle:"));
    ASSERT_TRUE(send("copyStyle:"));
    EXPECT_TRUE(on("pasteStyle:"));

    // Counts are of selected ids, found or not; a nested group counts.
    doc->setSelection({ids[0], Uuid::create()});
    EXPECT_TRUE(on("excludeItems:"));
    doc->setSelection({inner.id});
    EXPECT_TRUE(on("ungroupItems:"));

    // An artboard alone: rename and delete, not the item commands.
    doc->setSelectedBoard(doc->drawing.boards[0].id);
    EXPECT_TRUE(on("renameLayer:"));
    EXPECT_TRUE(on("delete:"));
    EXPECT_FALSE(on("duplicate:"));
    EXPECT_FALSE(on("pasteStyle:"));
}

TEST_F(WindowTest, ToolsMenuChecksOnlyTheCurrentTool) {
    QMenu* tools = nullptr;
    for (QAction* a : win->window()->menuBar()->actions())
        if (a->text() == QStringLiteral("Tools")) tools = a->menu();
    ASSERT_NE(tools, nullptr);
    win->palette()->onPick(Tool::ellipse);
    MenuBar::validate(tools, win->window());
    QStringList checkedTools;
    for (QAction* a : tools->actions())
        if (a->isChecked()) checkedTools << a->data().toString();
    EXPECT_EQ(checkedTools, QStringList{QStringLiteral("ellipse")});

    for (QAction* a : tools->actions())
        if (a->data().toString() == QStringLiteral("text")) a->trigger();
    EXPECT_EQ(win->canvas()->tool(), Tool::text);
    EXPECT_TRUE(win->palette()->button(Tool::text)->isOn());
}

TEST_F(WindowTest, OffsetPathAsksForADistanceInTheDocumentUnit) {
    doc->drawing.unit = Unit::mm;
    const QList<Uuid> ids = add({box("A", 0, 0)});
    QString informative, initial;
    std::optional<WindowController::OffsetAnswer> answer;
    WindowController::setOffsetQuestion(
        [&](const QString&, const QString& info, const QString& init) {
            informative = info;
            initial = init;
            return answer;
        });
    EXPECT_FALSE(send("offsetPath:")); // nothing selected: disabled
    EXPECT_TRUE(initial.isEmpty());
    doc->setSelection(ids);
    ASSERT_TRUE(send("offsetPath:")); // cancelled
    EXPECT_EQ(informative, QStringLiteral("Distance in mm. Use a negative number to shrink."));
    EXPECT_EQ(initial, QStringLiteral("3"));
    EXPECT_FALSE(doc->undoManager()->canUndo());
    answer = WindowController::OffsetAnswer{QStringLiteral("lots"), true};
    ASSERT_TRUE(send("offsetPath:"));
    EXPECT_FALSE(doc->undoManager()->canUndo());
    answer = WindowController::OffsetAnswer{QStringLiteral("0.1in"), false};
    ASSERT_TRUE(send("offsetPath:"));
    EXPECT_EQ(undoName(), QStringLiteral("Offset Path"));
    EXPECT_EQ(doc->drawing.items.size(), 2);
    doc->drawing.unit = Unit::pt;
    ASSERT_TRUE(send("offsetPath:"));
    EXPECT_EQ(initial, QStringLiteral("0.125"));
}

TEST_F(WindowTest, RenameWithAnItemPostsTheRenameToTheLayersPanel) {
    const QList<Uuid> ids = add({box("A", 0, 0)});
    doc->setSelection(ids);
    ASSERT_TRUE(send("renameLayer:"));
    EXPECT_NE(win->layers()->outline()->findChild<QLineEdit*>(), nullptr);
}

TEST_F(WindowTest, ExportsNameTheFileCarryTheHintAndReportTheWrite) {
    ScriptedFileDialogs dialogs;
    add({box("A", 0, 0), box("die line", -10, -10, 130, 90)});
    const QString svg = dir.filePath("sticker.svg");
    dialogs.saveAnswers = {svg};
    ASSERT_TRUE(send("exportSVG:"));
    ASSERT_EQ(dialogs.saveRequests.size(), 1);
    EXPECT_EQ(dialogs.saveRequests[0].fileName, doc->displayName() + QStringLiteral(".svg"));
    EXPECT_EQ(dialogs.saveRequests[0].hint,
              QStringLiteral("Upload this SVG in Cricut Design Space. It keeps its real size."));
    EXPECT_TRUE(contents(svg).contains("<svg"));
    EXPECT_EQ(status(), QStringLiteral("Exported sticker.svg"));
    EXPECT_TRUE(win->statusTimer().isActive());

    // A point document is written in inches.
    doc->drawing.unit = Unit::pt;
    dialogs.saveAnswers = {dir.filePath("cut")};
    ASSERT_TRUE(send("exportDXF:"));
    EXPECT_EQ(
        dialogs.saveRequests[1].hint,
        QStringLiteral("In Fusion: Insert › Insert DXF, choose inches, pick a sketch plane."));
    EXPECT_TRUE(contents(dir.filePath("cut.dxf")).contains("POLYLINE"));
    EXPECT_EQ(status(), QStringLiteral("Exported cut.dxf"));
    doc->drawing.unit = Unit::mm;
    dialogs.saveAnswers = {QString()};
    ASSERT_TRUE(send("exportDXF:"));
    EXPECT_EQ(
        dialogs.saveRequests[2].hint,
        QStringLiteral("In Fusion: Insert › Insert DXF, choose millimetres, pick a sketch plane."));

    // The print picture states its size (the die line's 130 × 90 pt).
    doc->drawing.unit = Unit::inch;
    dialogs.saveAnswers = {dir.filePath("print.png")};
    ASSERT_TRUE(send("exportPrintPNG:"));
    EXPECT_EQ(dialogs.saveRequests[3].hint,
              QStringLiteral("300 dpi. In Design Space upload it as a Print Then Cut image and "
                             "check it is 1.806 × 1.25 in."));
    EXPECT_TRUE(contents(dir.filePath("print.png")).startsWith("\x89PNG"));
    EXPECT_EQ(feedback.beeps, 0);

    // A write that fails says so and leaves the status line alone.
    dialogs.saveAnswers = {dir.filePath("missing/folder/x.svg")};
    ASSERT_TRUE(send("exportSVG:"));
    EXPECT_EQ(feedback.alerts, 1);
    EXPECT_TRUE(feedback.lastAlertMessage.startsWith(QStringLiteral("x.svg: ")));
    EXPECT_EQ(status(), QStringLiteral("Exported print.png"));
}

TEST_F(WindowTest, ExportOfASelectedArtboardUsesItsItemsFrameAndName) {
    ScriptedFileDialogs dialogs;
    const QList<Uuid> ids = add({box("A", 10, 10), box("Far", 2000, 0)});
    doc->setSelectedBoard(doc->drawing.boards[0].id);
    const auto [items, frame] = win->exportItems();
    ASSERT_EQ(items.size(), 1);
    EXPECT_EQ(items[0].name, QStringLiteral("A"));
    ASSERT_TRUE(frame.has_value());
    dialogs.saveAnswers = {dir.filePath("board.svg")};
    ASSERT_TRUE(send("exportSVG:"));
    EXPECT_EQ(dialogs.saveRequests[0].fileName, doc->displayName() + QStringLiteral(" - ") +
                                                    doc->drawing.boards[0].name +
                                                    QStringLiteral(".svg"));
    EXPECT_TRUE(contents(dir.filePath("board.svg")).contains("width=\"8.5in\""));

    // An empty artboard only beeps; the rest of the drawing is not used.
    doc->drawing.boards.append(board("Empty", Rect(5000, 0, 50, 50)));
    doc->setSelectedBoard(doc->drawing.boards.back().id);
    ASSERT_TRUE(send("exportSVG:"));
    EXPECT_EQ(feedback.beeps, 1);
    EXPECT_EQ(dialogs.saveRequests.size(), 1);
}

TEST_F(WindowTest, ExportItemsAreTheSelectionInDrawingOrderElseEverything) {
    Item child = box("child", 0, 0);
    Item group = named(QStringLiteral("G"), Kind::group({child, box("other", 20, 0)}));
    const QList<Uuid> ids = add({box("A", 0, 0), group});
    doc->setSelection({child.id, group.id});
    auto [items, frame] = win->exportItems();
    ASSERT_EQ(items.size(), 2);
    EXPECT_EQ(items[0].name, QStringLiteral("G"));
    EXPECT_EQ(items[1].name, QStringLiteral("child"));
    EXPECT_FALSE(frame.has_value());
    doc->setSelection({});
    EXPECT_EQ(win->exportItems().first.size(), 2);

    ScriptedFileDialogs dialogs;
    doc->drawing = Drawing();
    for (const char* action : {"exportSVG:", "exportDXF:", "exportPrintPNG:"})
        ASSERT_TRUE(send(action));
    EXPECT_EQ(feedback.beeps, 3);
    EXPECT_TRUE(dialogs.saveRequests.isEmpty());
}

TEST_F(WindowTest, ImportPlacesEveryFileAtOnePointAsOneStepEach) {
    ScriptedFileDialogs dialogs;
    QStringList files;
    for (int i = 0; i < 3; ++i) {
        const QString path = dir.filePath(QStringLiteral("part%1.svg").arg(i));
        put(path,
            QByteArrayLiteral("<svg xmlns='http://www.w3.org/2000/svg' width='100' "
                              "height='100'><rect x='5' y='5' width='40' height='20'/></svg>"));
        files << path;
    }
    dialogs.openAnswers = {files};
    ASSERT_TRUE(send("importFile:"));
    ASSERT_EQ(dialogs.openDetails.size(), 1);
    EXPECT_TRUE(dialogs.openDetails[0].multiple);
    EXPECT_EQ(dialogs.openDetails[0].hint,
              QStringLiteral("SVG and DXF become editable vectors. Pictures are placed as a "
                             "see-through reference to trace over."));
    // Every picture type offered is one this system's image plugins read.
    const QString patterns = dialogs.openDetails[0].filter.section(QLatin1Char('('), 1).chopped(1);
    const QList<QByteArray> readable = QImageReader::supportedImageFormats();
    for (const QString& pattern : patterns.split(QLatin1Char(' '), Qt::SkipEmptyParts)) {
        const QString type = pattern.mid(2);
        if (type == "svg" || type == "dxf" || type == "kestrova") continue;
        EXPECT_TRUE(readable.contains(type.toLatin1())) << type.toStdString();
    }
    EXPECT_TRUE(patterns.contains(QLatin1String("*.png")));
    ASSERT_EQ(doc->drawing.items.size(), 3);
    const Rect visible = win->canvas()->visibleWorld();
    for (const Item& item : doc->drawing.items) {
        const Rect bounds = Export::bounds({item});
        EXPECT_NEAR(bounds.minX(), visible.minX() + visible.width() * 0.25, 1e-6);
        EXPECT_NEAR(bounds.minY(), visible.minY() + visible.height() * 0.25, 1e-6);
    }
    int steps = 0;
    while (doc->undoManager()->canUndo()) {
        doc->undoManager()->undo();
        ++steps;
    }
    EXPECT_EQ(steps, 3);

    dialogs.openAnswers = {};
    ASSERT_TRUE(send("importFile:"));
    EXPECT_TRUE(doc->drawing.items.isEmpty());
}

TEST_F(WindowTest, ImportAndExportPanelsStartInTheirLastFolderElseTheDocumentsFolder) {
    ScriptedFileDialogs dialogs;
    add({box("A", 0, 0)});
    const QString documentFolder = dir.filePath("documents");
    const QString exports = dir.filePath("exports"), pictures = dir.filePath("pictures");
    for (const QString& folder : {documentFolder, exports, pictures})
        ASSERT_TRUE(QDir().mkpath(folder));
    ASSERT_TRUE(controller->saveDocumentAs(*doc, documentFolder + "/sticker.kestrova"));
    const QString picture = pictures + "/part.svg";
    put(picture, QByteArrayLiteral("<svg xmlns='http://www.w3.org/2000/svg' width='10' "
                                   "height='10'><rect width='4' height='2'/></svg>"));

    // Nothing exported or imported yet: the document's folder.
    dialogs.saveAnswers = {exports + "/sticker.svg"};
    ASSERT_TRUE(send("exportSVG:"));
    dialogs.openAnswers = {{picture}};
    ASSERT_TRUE(send("importFile:"));
    ASSERT_EQ(dialogs.saveRequests.size(), 1);
    ASSERT_EQ(dialogs.openDetails.size(), 1);
    EXPECT_EQ(QDir(dialogs.saveRequests[0].directory), QDir(documentFolder));
    EXPECT_EQ(QDir(dialogs.openDetails[0].directory), QDir(documentFolder));

    // Then each panel starts where the last one of its kind ended.
    ASSERT_TRUE(send("exportDXF:"));
    ASSERT_TRUE(send("importFile:"));
    EXPECT_EQ(QDir(dialogs.saveRequests[1].directory), QDir(exports));
    EXPECT_EQ(QDir(dialogs.openDetails[1].directory), QDir(pictures));
}

TEST_F(WindowTest, StatusLineClearsAfterItsDelayAndRestartsOnEachText) {
    EXPECT_EQ(win->statusDelay, std::chrono::milliseconds(6000));
    win->statusDelay = std::chrono::milliseconds(300);
    win->showStatus(QStringLiteral("first"));
    QTest::qWait(200);
    win->showStatus(QStringLiteral("second"));
    QTest::qWait(200);
    EXPECT_EQ(status(), QStringLiteral("second"));
    QTest::qWait(250);
    EXPECT_EQ(status(), QString());

    win->showStatus(QStringLiteral("third"));
    win->showStatus({});
    EXPECT_EQ(status(), QString());
    EXPECT_FALSE(win->statusTimer().isActive());
}

TEST_F(WindowTest, ALongStatusKeepsTheWindowWidthAndStaysLeftOfThePalette) {
    const int width = win->window()->width();
    win->showStatus(QString(1400, QLatin1Char('x')));
    QCoreApplication::processEvents();
    win->window()->adjustSize();
    QCoreApplication::processEvents();
    EXPECT_LE(win->window()->width(), width);
    // Left of the palette, or above it where the window is too narrow.
    const QRect line = win->statusLabel()->geometry(), palette = win->palette()->geometry();
    EXPECT_TRUE(line.right() <= palette.left() - 12 || line.bottom() <= palette.top() - 8);
}

TEST_F(WindowTest, ThePaletteKeepsClearOfTheButtonsInNarrowWindows) {
    // From the minimum width up to where the palette is centred again.
    for (int width : {900, 960, 1000, 1094, 1280}) {
        SCOPED_TRACE(width);
        win->window()->resize(width, 700);
        QCoreApplication::processEvents();
        const QRect palette = win->palette()->geometry();
        const QRect centre = win->centre()->rect();
        EXPECT_TRUE(centre.contains(palette));
        EXPECT_LE(palette.right() + 1 + 12, win->gridButton()->parentWidget()->geometry().left());
        EXPECT_LE(palette.right() + 1 + 12, win->zoomButton()->geometry().left());
        EXPECT_EQ(win->inspector()->width(), 240);
    }
}

TEST_F(WindowTest, AFittedArtboardsSizeBadgeStaysClearOfThePalette) {
    // The badge hangs 8 points under the artboard's bottom edge, about as
    // high as the 10.5-point text with its margin.
    const Board& board = doc->drawing.boards.first();
    for (const char* fit : {"zoomToFit:", "zoomToMat:"}) {
        SCOPED_TRACE(fit);
        ASSERT_TRUE(send(fit));
        CanvasView* canvas = win->canvas();
        const double badgeBottom = canvas->toView(Point{0, board.rect.maxY()}).y + 8 + 20;
        EXPECT_LE(badgeBottom, win->palette()->geometry().top());
    }
}

TEST_F(WindowTest, ContextMenuIsSharedAndValidatedAlongTheChain) {
    std::unique_ptr<QMenu> menu(WindowController::contextMenu(win->canvas()));
    QStringList titles;
    for (QAction* a : menu->actions())
        titles << (a->isSeparator() ? QStringLiteral("-") : a->text());
    EXPECT_EQ(titles, (QStringList{"Cut", "Copy", "Paste", "Duplicate", "Copy Style", "Paste Style",
                                   "Delete", "-", "Rename", "Group", "Ungroup", "-",
                                   "Bring to Front", "Send to Back", "-", "Create Outlines",
                                   "Flatten", "Show/Hide", "Lock/Unlock"}));
    const QList<Uuid> ids = add({box("A", 0, 0)});
    const auto enabled = [&](QMenu& m, const QString& title) {
        MenuBar::validate(&m, win->window());
        for (QAction* a : m.actions())
            if (a->text() == title) return a->isEnabled();
        return false;
    };
    EXPECT_FALSE(enabled(*menu, QStringLiteral("Group")));
    EXPECT_FALSE(enabled(*menu, QStringLiteral("Rename")));
    doc->setSelection(ids);
    EXPECT_TRUE(enabled(*menu, QStringLiteral("Show/Hide")));
    for (QAction* a : menu->actions())
        if (a->text() == QStringLiteral("Show/Hide")) a->trigger();
    EXPECT_EQ(undoName(), QStringLiteral("Hide"));

    // The layers list shows the same menu.
    std::unique_ptr<QMenu> fromList(win->layers()->contextMenu());
    QStringList listTitles;
    for (QAction* a : fromList->actions())
        listTitles << (a->isSeparator() ? QStringLiteral("-") : a->text());
    EXPECT_EQ(listTitles, titles);
}

TEST_F(WindowTest, ZoomMenuValidatesAndZooms) {
    std::unique_ptr<QMenu> menu(win->zoomMenu());
    MenuBar::validate(menu.get(), win->window());
    QAction* selection = nullptr;
    QAction* zoomIn = nullptr;
    for (QAction* a : menu->actions()) {
        if (a->text() == QStringLiteral("Zoom to selection")) selection = a;
        if (a->text() == QStringLiteral("Zoom in")) zoomIn = a;
    }
    ASSERT_TRUE(selection && zoomIn);
    EXPECT_FALSE(selection->isEnabled());
    const double zoom = win->canvas()->zoom();
    zoomIn->trigger();
    EXPECT_NEAR(win->canvas()->zoom(), zoom * 1.5, 1e-9);
    ASSERT_TRUE(send("zoomOut:"));
    EXPECT_NEAR(win->canvas()->zoom(), zoom, 1e-9);
}

} // namespace
