// The canvas in step with its document, the font store and every undo
// manager; a canvas or document that is gone is never called.

#include "CanvasSupport.h"

#include <QTest>

namespace kestrova::test {
namespace {

// The tests put a canvas into a mode by hand, with a caret, selected nodes or an open pen path,
// then act on a document, the font store or the shared notification centre and check what the
// canvas dropped and what it kept. An undo counts from any document's manager, while drawing and
// selection changes count only from the canvas's own document. Two tests build a CanvasView of
// their own, so that it can outlive its document or go before it.
class ObserverTest : public CanvasTest {};

TEST_F(ObserverTest, AnUndoInAnyDocumentLeavesTheCanvasModes) {
    const Item a = rect(0, 0, 10, 10, red);
    add({a});
    Document other;
    other.insert({rect(0, 0, 5, 5, blue)}, "Add", false);
    // Ends the open undo group, so that the insert is a finished step for the undo below.
    other.undoManager()->closeGroup();

    canvas->mode = CanvasView::Mode::text(a.id);
    canvas->caret = 3;
    ASSERT_TRUE(other.undoManager()->undo());
    EXPECT_EQ(canvas->mode, CanvasView::Mode::normal());
    EXPECT_EQ(canvas->caret, 0);

    canvas->mode = CanvasView::Mode::points(a.id);
    canvas->selectedNodes = {NodeRef{0, 1}};
    canvas->setTool(Tool::pen);
    canvas->penID = a.id;
    // The redo gives the undo after it a step to take back; the checks see the state after both.
    ASSERT_TRUE(other.undoManager()->redo());
    other.undoManager()->undo();
    EXPECT_EQ(canvas->mode, CanvasView::Mode::normal());
    EXPECT_TRUE(canvas->selectedNodes.isEmpty());
    EXPECT_FALSE(canvas->penID);
}

TEST_F(ObserverTest, SelectionChangesEndOnlyTheModeOfAnItemNoLongerSelected) {
    const Item a = rect(0, 0, 10, 10, red), b = rect(20, 0, 10, 10, red);
    add({a, b});
    doc->setSelection({a.id});

    canvas->mode = CanvasView::Mode::points(a.id);
    canvas->selectedNodes = {NodeRef{0, 2}};
    // The selection grows but still holds a, so the mode and its node stay; {b} alone then drops a
    // and ends both.
    doc->setSelection({a.id, b.id});
    EXPECT_EQ(canvas->mode, CanvasView::Mode::points(a.id));
    EXPECT_EQ(canvas->selectedNodes.size(), 1);
    doc->setSelection({b.id});
    EXPECT_EQ(canvas->mode, CanvasView::Mode::normal());
    EXPECT_TRUE(canvas->selectedNodes.isEmpty());

    canvas->mode = CanvasView::Mode::text(b.id);
    doc->setSelection({b.id, a.id});
    EXPECT_EQ(canvas->mode, CanvasView::Mode::text(b.id));
    doc->setSelection({});
    EXPECT_EQ(canvas->mode, CanvasView::Mode::normal());
}

TEST_F(ObserverTest, AnotherDocumentsNotificationsAreNotFollowed) {
    const Item a = rect(0, 0, 10, 10, red);
    add({a});
    doc->setSelection({a.id});
    canvas->mode = CanvasView::Mode::points(a.id);
    Document other;
    other.insert({rect(0, 0, 5, 5, blue)}, "Add", true);
    // Followed by mistake, this empty selection would end the points mode, as a is not in it.
    other.setSelection({});
    EXPECT_EQ(canvas->mode, CanvasView::Mode::points(a.id));
    EXPECT_EQ(canvas->sceneItems, doc->drawing.items);
}

TEST_F(ObserverTest, ADestroyedDocumentIsNeverCalled) {
    auto gone = std::make_unique<Document>();
    // Kept only as the sender to post under once the document is gone; it is not dereferenced
    // here.
    const void* address = gone.get();
    CanvasView view(gone.get());
    view.resize(300, 200);
    view.setViewport(2, view.origin());
    gone.reset();
    EXPECT_EQ(view.doc(), nullptr);

    NotificationCenter::shared().post(Notifications::drawingChanged, address);
    NotificationCenter::shared().post(Notifications::selectionChanged, address);
    view.fitAll();
    view.fitSelection();
    view.fitSheet();
    // With no document there is nothing to fit, so the zoom set above stays.
    EXPECT_EQ(view.zoom(), 2);
    QImage image(600, 400, QImage::Format_ARGB32_Premultiplied);
    image.setDevicePixelRatio(2);
    image.fill(Qt::magenta);
    QPainter painter(&image);
    view.draw(painter, view.rect());
    painter.end();
    // The middle of the 600 by 400 pixel image keeps its fill: the draw laid nothing over it.
    EXPECT_EQ(image.pixelColor(300, 200), QColor(Qt::magenta));
    EXPECT_EQ(view.renderCount(), 0);
}

TEST_F(ObserverTest, AReleasedCanvasIsNeverCalled) {
    NotificationCenter& center = NotificationCenter::shared();
    // The fixture's canvas is already observing, so the count is compared with this one, not with
    // zero.
    const int before = center.observerCount();
    auto view = std::make_unique<CanvasView>(doc.get());
    EXPECT_GT(center.observerCount(), before);
    view.reset();
    EXPECT_EQ(center.observerCount(), before);
    add({rect(0, 0, 10, 10, red)});
    doc->setSelection({});
    center.post(Notifications::fontsChanged);
    center.post(UndoManager::willUndoNotification);
}

TEST_F(ObserverTest, AFailedFontDownloadIsShownInTheStatusLine) {
    QStringList status;
    canvas->onStatus = [&](const QString& text) { status.append(text); };
    const int version = canvas->sceneVersion();
    // Asking for a catalogue font that is not on disk starts its download,
    // which fails against the closed port.
    EXPECT_EQ(FontStore::shared().cg("Absent", "400"), nullptr);
    // The failure arrives through the event loop, after cg() has returned null, so this waits up
    // to ten seconds for it.
    QTRY_COMPARE_WITH_TIMEOUT(status.size(), 1, 10000);
    EXPECT_TRUE(status[0].startsWith("Could not download Absent")) << status[0].toStdString();
    EXPECT_GT(canvas->sceneVersion(), version);

    // While no download has failed, a fonts change shows nothing.
    status.clear();
    FontStore::setShared(std::make_unique<FontStore>(emptyConfig(dir)));
    NotificationCenter::shared().post(Notifications::fontsChanged);
    EXPECT_TRUE(status.isEmpty());
}

TEST_F(ObserverTest, ToolChangesAreReportedAndLeavingThePenFinishesItsPath) {
    QList<Tool> told;
    canvas->onToolChange = [&](Tool t) { told.append(t); };
    canvas->setTool(Tool::pen);
    // An id that no item has: leaving the pen must also clear a path it cannot find.
    canvas->penID = Uuid::create();
    canvas->setTool(Tool::pen);
    EXPECT_TRUE(canvas->penID);
    canvas->setTool(Tool::rect);
    EXPECT_FALSE(canvas->penID);
    // Choosing the pen again is reported too, though it leaves the open path alone.
    EXPECT_EQ(told, (QList<Tool>{Tool::pen, Tool::pen, Tool::rect}));
    EXPECT_EQ(canvas->tool(), Tool::rect);
}

} // namespace
} // namespace kestrova::test
