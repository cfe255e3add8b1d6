// The object buttons (booleans, flips, alignment), which leave the canvas's
// modes before the document command, and the export buttons, which send
// their action identifiers.
#include "inspector/InspectorSupport.h"

#include "platform/Feedback.h"
#include "platform/UndoManager.h"

#include <QLabel>

namespace kestrova::test {
namespace {

// Clicks the inspector's buttons and checks what reaches the document, the canvas and the action
// callback. Object buttons edit the document at once, and their effect is read from the drawing
// and the name of the last undo step. Export buttons only pass an identifier to panel->sendAction.
// The tests rely on add() leaving the new items selected, because they take ids from the selection
// right after it.
TEST_F(InspectorTest, BooleansNeedEnoughItemsAndNameTheirStep) {
    add({rect(0, 0, 10, 10, red)});
    const Drawing before = doc->drawing;
    for (const QString tip : {"Subtract", "Intersect", "Exclude"}) {
        iconButton("header", tip)->click();
        EXPECT_EQ(doc->drawing, before) << tip.toStdString();
        EXPECT_EQ(doc->undoManager()->undoActionName(), "Add");
    }
    iconButton("header", "Union (weld)")->click();
    EXPECT_EQ(doc->undoManager()->undoActionName(), "Union");
    ASSERT_EQ(doc->drawing.items.size(), 1);
    EXPECT_TRUE(doc->drawing.items.front().kind.isPath());
}

TEST_F(InspectorTest, FlipLeavesTextEditingFirst) {
    add({text("Roboto", "Hi", 24, {10, 10})});
    const Uuid id = doc->selection().front();
    // The mode is set by hand, so the flip has something to leave.
    canvas->mode = CanvasMode::text(id);
    iconButton("header", "Flip horizontal")->click();
    EXPECT_TRUE(canvas->mode.isNormal());
    EXPECT_EQ(doc->undoManager()->undoActionName(), "Flip Horizontal");
    // The horizontal factor goes from 1 to exactly -1, which shows that the click still flipped
    // the item after the mode ended.
    EXPECT_EQ(doc->drawing.find(id)->transform.a, -1);

    canvas->mode = CanvasMode::points(id);
    iconButton("header", "Flip vertical")->click();
    EXPECT_TRUE(canvas->mode.isNormal());
    EXPECT_EQ(doc->undoManager()->undoActionName(), "Flip Vertical");
}

TEST_F(InspectorTest, AlignOneItemToItsArtboardOrBeep) {
    addBoard(Rect(0, 0, 200, 200));
    add({rect(50, 60, 10, 10, red)});
    const Uuid id = doc->selection().front();
    iconButton("align", "Align left")->click();
    EXPECT_EQ(doc->undoManager()->undoActionName(), "Align");
    EXPECT_DOUBLE_EQ(Geometry::shared().worldBounds(*doc->drawing.find(id)).minX(), 0);

    // Installed only now, so it counts the beeps of the second click alone.
    RecordingFeedback feedback;
    // Lies far outside the 200 × 200 board, and as the only selected item it has no other item to
    // align to.
    add({rect(5000, 5000, 10, 10, red)});
    const Drawing before = doc->drawing;
    iconButton("align", "Align left")->click();
    EXPECT_EQ(feedback.beeps, 1);
    EXPECT_EQ(doc->drawing, before);
}

TEST_F(InspectorTest, AlignCentreLinesUpSeveralItems) {
    add({rect(0, 0, 10, 10, red), rect(90, 50, 20, 10, red)});
    iconButton("align", "Align centre")->click();
    // The union spans 0 to 110, so both centres go to 55: the narrow item starts at 50 and the
    // wide one at 45.
    for (const Item& item : doc->selectedItems())
        EXPECT_DOUBLE_EQ(Geometry::shared().worldBounds(item).midX(), 55);
}

TEST_F(InspectorTest, AlignTooltipsNameTheArtboardRule) {
    const QList<IconButton*> buttons = descendants<IconButton>(panel->section("align"));
    ASSERT_EQ(buttons.size(), 6);
    QStringList names;
    for (IconButton* b : buttons) {
        EXPECT_TRUE(b->toolTip().endsWith(" (to the artboard when one object is selected)"));
        // Keeps the text before the first " (", which is the command's name without the rule.
        names.append(b->toolTip().section(" (", 0, 0));
    }
    EXPECT_EQ(names, QStringList({"Align left", "Align centre", "Align right", "Align top",
                                  "Align middle", "Align bottom"}));
}

TEST_F(InspectorTest, ExportButtonsSendTheirActionsWithoutLeavingModes) {
    QStringList sent;
    panel->sendAction = [&](const QString& action) { sent.append(action); };
    add({rect(0, 0, 10, 10, red)});
    const Uuid id = doc->selection().front();
    // With an empty selection the header section hides but the export section stays, so exporting
    // everything remains possible.
    doc->setSelection({});
    canvas->mode = CanvasMode::points(id);
    EXPECT_TRUE(panel->section("header")->isHidden());
    EXPECT_FALSE(panel->section("export")->isHidden());
    for (const QString title : {"Export SVG…", "Export DXF…", "Export print PNG…"}) {
        TextButton* b = textButton("export", title);
        ASSERT_NE(b, nullptr) << title.toStdString();
        b->click();
    }
    EXPECT_EQ(sent, QStringList({"exportSVG:", "exportDXF:", "exportPrintPNG:"}));
    EXPECT_TRUE(canvas->mode.isPoints());

    bool hinted = false;
    for (QLabel* l : descendants<QLabel>(panel->section("export")))
        hinted |= l->text() ==
                  "Exports the selection, or everything when nothing is selected. With an "
                  "artboard selected, exports what is on it at the artboard's size. Text is "
                  "outlined.";
    EXPECT_TRUE(hinted);

    // Without a router nothing happens.
    panel->sendAction = nullptr;
    // The callback is empty here, so the click must not call it, and the list keeps its three
    // entries.
    textButton("export", "Export SVG…")->click();
    EXPECT_EQ(sent.size(), 3);
}

} // namespace
} // namespace kestrova::test
