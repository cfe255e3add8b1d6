// Editing through the die-line, image-trace, document and artboard
// sections: field steps and commits, the trace preview's stale results, the
// document settings and the artboard commands, each as its named undo step.
#include "inspector/InspectorSupport.h"

#include "document/Document.h"
#include "platform/UndoManager.h"

#include <QComboBox>
#include <QTest>

namespace kestrova::test {
namespace {

// Each call of these ends the current user event, as the event loop would.
QString lastStep(Document& d) {
    // Changes made since the last close are sealed into a finished step before its name is read.
    // Tests also call this or stepCount and drop the result, just to end the step before an undo
    // or before the next change.
    d.undoManager()->closeGroup();
    return d.undoManager()->undoActionName();
}
int stepCount(Document& d) {
    d.undoManager()->closeGroup();
    return d.undoManager()->undoCount();
}

// ---- Die line --------------------------------------------------------------

TEST_F(InspectorTest, DieLineFieldsClampStepAndPreviewAtOnce) {
    // Points make the typed numbers equal document lengths, so the widths expected below can be
    // worked out directly.
    setUnit(Unit::pt);
    add({rect(0, 0, 30, 30, red)});
    ASSERT_FALSE(panel->diePreviewCheck->isChecked());

    // The commit does two things: it clamps -5 to 0 and rewrites the field, and it ticks the
    // preview box that was off a line earlier.
    panel->dieOffset->onCommit("-5");
    EXPECT_EQ(panel->dieOffset->text(), "0");
    EXPECT_TRUE(panel->diePreviewCheck->isChecked());
    awaitDiePreview();
    ASSERT_TRUE(canvas->dieLinePreview.has_value());
    // An offset of 0 hugs the square.
    const Rect hug = canvas->dieLinePreview->boundingBox();
    EXPECT_NEAR(hug.width(), 30, 0.5);
    EXPECT_TRUE(panel->dieInfo->text().startsWith("1 shape · "));

    // onCommit is called directly, without a keyboard, so the text has to be put in the field
    // first. A commit that does not parse leaves that text as it is and takes the preview down
    // within the call, which is why nothing is awaited here.
    panel->dieOffset->setText("abc"); // as typed
    panel->dieOffset->onCommit("abc");
    EXPECT_EQ(panel->dieOffset->text(), "abc");
    EXPECT_FALSE(canvas->dieLinePreview.has_value());
    EXPECT_EQ(panel->dieInfo->text(), "");
    const int before = stepCount(*doc);
    textButton("dieline", "Make die line")->click();
    EXPECT_EQ(stepCount(*doc), before); // only a beep
    // Only a die line that is really made switches the preview off; a refused one leaves the box
    // ticked.
    EXPECT_TRUE(panel->diePreviewCheck->isChecked());

    // A step from text that does not parse starts at 0.
    panel->dieOffset->onStep(2);
    EXPECT_EQ(panel->dieOffset->text(), "2");
    awaitDiePreview();
    ASSERT_TRUE(canvas->dieLinePreview.has_value());
    // An offset of 2 on both sides of the 30 pt square gives 30 + 2 * 2 = 34.
    EXPECT_NEAR(canvas->dieLinePreview->boundingBox().width(), 34, 0.5);
    // 2 - 5 would be -3, so steps are clamped at 0 just as commits are.
    panel->dieOffset->onStep(-5);
    EXPECT_EQ(panel->dieOffset->text(), "0");
}

TEST_F(InspectorTest, DieLineSmoothingMergesNearbyShapes) {
    setUnit(Unit::pt);
    // The squares span 0 to 30 and 50 to 80, a gap of 20. The offset of 2 eats 2 from each side
    // and leaves 16, so without smoothing the outlines stay apart as two shapes, while a smoothing
    // of 20 joins them into one.
    add({rect(0, 0, 30, 30, red), rect(50, 0, 30, 30, red)});
    panel->dieOffset->onCommit("2");
    panel->dieSmooth->onCommit("0");
    awaitDiePreview();
    EXPECT_TRUE(panel->dieInfo->text().startsWith("2 shapes · "))
        << panel->dieInfo->text().toStdString();
    panel->dieSmooth->onCommit("20");
    awaitDiePreview();
    EXPECT_TRUE(panel->dieInfo->text().startsWith("1 shape · "))
        << panel->dieInfo->text().toStdString();
}

TEST_F(InspectorTest, KeepHolesEitherWaySwitchesThePreviewOn) {
    add({rect(0, 0, 30, 30, red)});
    for (bool start : {false, true}) {
        // Forcing the box on first means the click that follows turns it off whatever the previous
        // round left behind. Only the click on dieHoles can then explain the preview coming back.
        panel->diePreviewCheck->setChecked(true);
        panel->diePreviewCheck->click(); // off, and the preview goes
        ASSERT_FALSE(canvas->dieLinePreview.has_value());
        // The click flips the box, so starting from false tests turning holes on and starting from
        // true tests turning them off.
        panel->dieHoles->setChecked(start);
        panel->dieHoles->click();
        EXPECT_TRUE(panel->diePreviewCheck->isChecked());
        awaitDiePreview();
        EXPECT_TRUE(canvas->dieLinePreview.has_value());
    }
}

TEST_F(InspectorTest, DieLineFieldsKeepTheirTextWhenTheUnitChanges) {
    setUnit(Unit::mm);
    // The fixture's panel was built in SetUp, before the unit was set. A second inspector is built
    // here so that its starting texts, 3 and 2, come from a millimetre document.
    Inspector metric(doc.get(), canvas.get());
    EXPECT_EQ(metric.dieOffset->text(), "3");
    EXPECT_EQ(metric.dieSmooth->text(), "2");
    setUnit(Unit::pt);
    // The text is kept and not converted: 3 stays 3 although it now counts points. The next step
    // therefore gives 3 + 1 = 4.
    EXPECT_EQ(metric.dieOffset->text(), "3");
    // A step is now one point.
    add({rect(0, 0, 30, 30, red)});
    metric.dieOffset->onStep(1);
    EXPECT_EQ(metric.dieOffset->text(), "4");
}

// ---- Image trace -----------------------------------------------------------

TEST_F(InspectorTest, TraceFieldsStepAndCommitWithinTheirRanges) {
    add({picture()});
    struct Case {
        Field* field;
        const char* action; // "step" or the committed text
        double steps;
        const char* shown;
    };
    // The rows run in order on one panel and build on each other: noise goes up to 30, then -1.7
    // counts as one step of 5 back to 25. Numbers out of range are clamped, so 300 gives 255 and
    // -20 gives 0. Spaces and units after a number are accepted, the point in "1.5" is dropped to
    // give 15, and text such as "letters" or "4-0" leaves the field showing a valid value.
    const Case cases[] = {
        {panel->traceNoise, "step", 1, "30 px"},
        {panel->traceNoise, "step", -1.7, "25 px"}, // truncated to one step
        {panel->traceThreshold, "255", 0, "255"},
        {panel->traceThreshold, "step", 1, "255"},
        {panel->traceThreshold, "300", 0, "255"},
        {panel->traceThreshold, "letters", 0, "255"},
        {panel->tracePaths, "40 %", 0, "40%"},
        {panel->tracePaths, "1.5", 0, "15%"},
        {panel->tracePaths, "-20", 0, "0%"},
        {panel->traceCorners, "4-0", 0, "50%"},
        {panel->traceNoise, "40px", 0, "40 px"},
    };
    for (const Case& c : cases) {
        // The box is cleared before each row, so every row has to switch the preview on by itself,
        // even one such as "letters" that leaves the value unchanged.
        panel->tracePreviewCheck->setChecked(false);
        if (QString(c.action) == "step")
            c.field->onStep(c.steps);
        else
            c.field->onCommit(c.action);
        EXPECT_EQ(c.field->text(), c.shown) << c.action;
        EXPECT_TRUE(panel->tracePreviewCheck->isChecked()) << c.action;
    }
    // The options hold what the last row for each field left, which shows that the commits reach
    // the tracer's settings and not just the text.
    EXPECT_EQ(panel->traceOptions.threshold, 255);
    EXPECT_EQ(panel->traceOptions.paths, 0);
    EXPECT_EQ(panel->traceOptions.corners, 50);
    EXPECT_EQ(panel->traceOptions.noise, 40);
    // The rows start background traces; they are finished here, before TearDown destroys the
    // panel.
    panel->traceRunner->waitForIdle();
}

TEST_F(InspectorTest, TraceLightAreasSwitchesThePreviewOnAndKeepsIt) {
    add({picture()});
    panel->traceInvert->click();
    EXPECT_TRUE(panel->traceOptions.invert);
    EXPECT_TRUE(panel->tracePreviewCheck->isChecked());
    // The second click reverses the option but not the preview: the box is switched on by a click
    // in either direction.
    panel->traceInvert->click();
    EXPECT_FALSE(panel->traceOptions.invert);
    EXPECT_TRUE(panel->tracePreviewCheck->isChecked());
    panel->traceRunner->waitForIdle();
}

TEST_F(InspectorTest, StaleTraceOfThePreviousPictureIsNeverShown) {
    Item second = picture();
    // The 300 pt wide picture is halved and moved to x = 500, so its frame starts at 500 and is
    // 150 wide. Those two numbers tell its trace from the first picture's.
    second.transform = AffineTransform::translation(500, 400).scaledBy(0.5, 0.5);
    add({picture(), second});
    const QList<Uuid> ids = doc->selection();
    ASSERT_EQ(ids.size(), 2);

    doc->setSelection({ids[0]});
    panel->tracePreviewCheck->click();
    // The first trace finishes and its result waits for the main thread...
    panel->traceRunner->waitForIdle();
    // waitForIdle ends the background work but runs no event loop, so the finished result has not
    // been delivered yet. This opens the window in which a newer request can overtake it.
    EXPECT_FALSE(canvas->tracePreview.has_value());
    // ...when a newer request, for the other picture, comes in.
    doc->setSelection({ids[1]});
    panel->traceRunner->waitForIdle();
    ASSERT_TRUE(QTest::qWaitFor([&] { return canvas->tracePreview.has_value(); }, 5000));
    const Rect frame = canvas->tracePreview->frame.boundingBox();
    EXPECT_DOUBLE_EQ(frame.minX(), 500);
    EXPECT_DOUBLE_EQ(frame.width(), 150);
    // Nothing later replaces it with the first picture's outlines.
    QTest::qWait(50);
    // The extra 50 ms of event loop gives a late delivery time to arrive; the frame must still be
    // the second picture's.
    EXPECT_DOUBLE_EQ(canvas->tracePreview->frame.boundingBox().minX(), 500);
}

TEST_F(InspectorTest, TraceReplacesThePictureAsOneStep) {
    add({picture()});
    const Uuid id = doc->selection().front();
    textButton("trace", "Trace")->click();
    EXPECT_EQ(panel->traceInfo->text(), "Tracing…");
    panel->traceRunner->waitForIdle();
    // The result is applied from the event loop, so the step's name is polled. Each poll also
    // closes the open group, which leaves the trace as a finished step once it appears.
    ASSERT_TRUE(QTest::qWaitFor([&] { return lastStep(*doc) == "Image Trace"; }, 5000));
    // The picture is hidden and not removed, so it can still be found by its id, but it is no
    // longer selected.
    EXPECT_TRUE(doc->drawing.find(id)->hidden);
    EXPECT_FALSE(doc->selection().contains(id));
    EXPECT_FALSE(canvas->tracePreview.has_value());
}

// ---- Document --------------------------------------------------------------

TEST_F(InspectorTest, UnitChoiceResetsTheGridInOneStep) {
    doc->change("Setup", [](Drawing& d) {
        d.unit = Unit::inch;
        d.gridSize = 18;
    });
    // Seals "Setup" as its own step. Without this the unit change could join it, and the undo
    // below would take back both.
    stepCount(*doc);
    panel->unitControl->onChange(0);
    EXPECT_EQ(doc->drawing.unit, Unit::mm);
    // Grid sizes are stored in points whatever the unit: 5 mm is 5 * 72 / 25.4, about 14.17.
    EXPECT_NEAR(doc->drawing.gridSize, 5 * 72 / 25.4, 1e-9);
    EXPECT_EQ(lastStep(*doc), "Units");
    lastStep(*doc);
    // A single undo has to restore both the inch unit and the grid of 18, since the two were
    // written in one step.
    doc->undoManager()->undo();
    EXPECT_EQ(doc->drawing.unit, Unit::inch);
    EXPECT_EQ(doc->drawing.gridSize, 18);
    panel->unitControl->onChange(1);
    EXPECT_EQ(doc->drawing.gridSize, 9);
    EXPECT_EQ(lastStep(*doc), "Units");
}

TEST_F(InspectorTest, GridStepsStopAtOneStepAndCommitsIgnoreBadText) {
    struct Case {
        Unit unit;
        double start, steps, expected;
    };
    // 2 - 1 gives 1, while 2 - 5 would be -3 and stops at 1. In inches the grid ends at 4.5 pt, a
    // sixteenth of an inch, and 9 + 2 gives 11.
    for (const Case& c : {Case{Unit::pt, 2, -1, 1}, Case{Unit::pt, 2, -5, 1},
                          Case{Unit::inch, 9, -3, 4.5}, Case{Unit::pt, 9, 2, 11}}) {
        doc->change("Setup", [&](Drawing& d) {
            d.unit = c.unit;
            d.gridSize = c.start;
        });
        panel->gridField->onStep(c.steps);
        EXPECT_DOUBLE_EQ(doc->drawing.gridSize, c.expected);
        EXPECT_EQ(lastStep(*doc), "Grid Size");
    }
    setUnit(Unit::pt);
    // Zero can be typed even though stepping down stops above it. A negative number or letters
    // change nothing and record no step.
    panel->gridField->onCommit("0");
    EXPECT_EQ(doc->drawing.gridSize, 0);
    const int steps = stepCount(*doc);
    panel->gridField->onCommit("-3");
    panel->gridField->onCommit("abc");
    EXPECT_EQ(doc->drawing.gridSize, 0);
    EXPECT_EQ(stepCount(*doc), steps);
}

TEST_F(InspectorTest, SwitchesAreWrittenTogether) {
    // The three switches get different values so that a click on one, which writes all of them,
    // would show if it overwrote its neighbours with anything but their current state.
    doc->change("Setup", [](Drawing& d) {
        d.showGrid = true;
        d.snapToGrid = false;
        d.smartGuides = true;
    });
    panel->snapCheck->click();
    EXPECT_EQ(lastStep(*doc), "Settings");
    EXPECT_TRUE(doc->drawing.showGrid);
    EXPECT_TRUE(doc->drawing.snapToGrid);
    EXPECT_TRUE(doc->drawing.smartGuides);
}

TEST_F(InspectorTest, CanvasColourCommitsAndDefault) {
    const int steps = stepCount(*doc);
    // With no canvas colour set there is nothing to reset, so no empty undo step may be recorded.
    textButton("document", "Default")->click();
    EXPECT_EQ(stepCount(*doc), steps);

    // Three digits are short for six, each one doubled: f80 becomes FF8800.
    panel->canvasHex->onCommit("f80");
    ASSERT_TRUE(doc->drawing.canvasColor.has_value());
    EXPECT_EQ(doc->drawing.canvasColor->hex(), "#FF8800");
    EXPECT_EQ(lastStep(*doc), "Canvas Colour");
    panel->canvasHex->setText("xyz");
    panel->canvasHex->onCommit("xyz");
    // Text that is no colour is replaced by the current one, written without the # sign.
    EXPECT_EQ(panel->canvasHex->text(), "FF8800");

    textButton("document", "Default")->click();
    EXPECT_FALSE(doc->drawing.canvasColor.has_value());
    EXPECT_EQ(panel->canvasHex->text(), "Default");
}

TEST_F(InspectorTest, LiveColourDragBecomesOneStepAfterThePause) {
    const int steps = stepCount(*doc);
    for (double r : {0.1, 0.3, 0.5, 0.7})
        panel->canvasSwatch->onChange(RGBA{r, 0.2, 0.2, 1});
    // The colour is already live in the drawing while the gesture is open, but the undo count has
    // not moved. Once the changes pause, the gesture closes by itself and the four values count as
    // one step.
    EXPECT_TRUE(doc->isGestureOpen());
    EXPECT_DOUBLE_EQ(doc->drawing.canvasColor->r, 0.7);
    EXPECT_EQ(stepCount(*doc), steps);
    ASSERT_TRUE(QTest::qWaitFor([&] { return !doc->isGestureOpen(); }, 3000));
    EXPECT_EQ(stepCount(*doc), steps + 1);
    EXPECT_EQ(lastStep(*doc), "Canvas Colour");
    lastStep(*doc);
    doc->undoManager()->undo();
    // Undo returns to the state before the drag, no colour at all, and not to the 0.5 that came
    // just before the last value.
    EXPECT_FALSE(doc->drawing.canvasColor.has_value());
}

// ---- Artboards -------------------------------------------------------------

TEST_F(InspectorTest, PresetsKeepTheArtboardsOrientation) {
    const double mm = 72 / 25.4;
    struct Case {
        Size board;
        const char* preset;
        Size expected;
    };
    // A board wider than it is high gets the preset turned: 792 × 612 becomes 297 × 210 mm. A
    // square board counts as upright. The 12 in mat is 12 * 72 = 864 on both sides, and "Custom
    // size" leaves the board as it was.
    const Case cases[] = {
        {{792, 612}, "A4 210 × 297 mm", {297 * mm, 210 * mm}},
        {{432, 432}, "A4 210 × 297 mm", {210 * mm, 297 * mm}},
        {{612, 792}, "A4 210 × 297 mm", {210 * mm, 297 * mm}},
        {{792, 612}, "Cricut mat 12 × 12 in", {864, 864}},
        {{432, 432}, "Cricut mat 12 × 12 in", {864, 864}},
        {{792, 612}, "Custom size", {792, 612}},
    };
    for (const Case& c : cases) {
        doc->addBoard(Rect(10, 20, c.board.width, c.board.height));
        const int index = panel->boardPreset->findText(c.preset);
        ASSERT_GE(index, 0) << c.preset;
        // Setting the index from code would not emit activated, so the signal is sent by hand, as
        // if the user had picked the entry.
        emit panel->boardPreset->activated(index);
        const Rect r = doc->board()->rect;
        EXPECT_NEAR(r.width(), c.expected.width, 1e-9) << c.preset;
        EXPECT_NEAR(r.height(), c.expected.height, 1e-9) << c.preset;
        // A preset changes the size only; the board's origin stays put.
        EXPECT_EQ(r.minX(), 10);
        EXPECT_EQ(r.minY(), 20);
        doc->deleteBoard();
    }
}

TEST_F(InspectorTest, PresetPopupMatchesEitherOrientation) {
    // Letter is 612 × 792 pt, so this board is the same sheet on its side. A width of 600 with a
    // height of 792 fits no preset.
    doc->addBoard(Rect(0, 0, 792, 612));
    EXPECT_EQ(panel->boardPreset->currentText(), "Letter 8.5 × 11 in");
    panel->boardW->onCommit("600");
    panel->boardH->onCommit("792");
    EXPECT_EQ(panel->boardPreset->currentText(), "Custom size");
}

TEST_F(InspectorTest, SwapNameGeometryAndColourOfTheArtboard) {
    doc->addBoard(Rect(0, 0, 612, 792));
    // Seals the new board as its own step, so the undo after the swap takes back the swap alone.
    stepCount(*doc);
    const Uuid board = *doc->selectedBoard();
    const QString name = doc->board()->name;

    iconButton("board", "Swap width and height")->click();
    EXPECT_EQ(doc->board()->rect.width(), 792);
    EXPECT_EQ(lastStep(*doc), "Rotate Artboard");
    lastStep(*doc);
    doc->undoManager()->undo();
    // The board is selected again and looked up afresh after the undo, and checked for null before
    // it is used.
    doc->setSelectedBoard(board);
    ASSERT_NE(doc->board(), nullptr);
    EXPECT_EQ(doc->board()->rect.width(), 612);

    // A name of blanks only is refused and the field goes back to the old name; otherwise spaces
    // and tabs at both ends are cut off.
    panel->boardName->onCommit("   ");
    EXPECT_EQ(doc->board()->name, name);
    EXPECT_EQ(panel->boardName->text(), name);
    panel->boardName->onCommit(" \tCut mat  ");
    EXPECT_EQ(doc->board()->name, "Cut mat");
    EXPECT_EQ(lastStep(*doc), "Rename Artboard");

    // A width has a floor of 1, whereas a position may go negative: X steps from 0 to -3 below.
    panel->boardW->onCommit("0");
    EXPECT_EQ(doc->board()->rect.width(), 1);
    EXPECT_EQ(lastStep(*doc), "Artboard Size");
    panel->boardX->setText("letters");
    panel->boardX->onCommit("letters");
    EXPECT_EQ(panel->boardX->text(), "0");
    setUnit(Unit::pt);
    panel->boardX->onStep(-3);
    EXPECT_EQ(doc->board()->rect.minX(), -3);
    EXPECT_EQ(lastStep(*doc), "Artboard Size");

    panel->boardHex->onCommit("#00ff00");
    EXPECT_EQ(doc->board()->color.hex(), "#00FF00");
    EXPECT_EQ(lastStep(*doc), "Artboard Colour");
    // Both swatch changes fall into one gesture, so the undo skips the blue in between and returns
    // to the green committed before.
    panel->boardSwatch->onChange(RGBA{0, 0, 1, 1});
    panel->boardSwatch->onChange(RGBA{1, 0, 0, 1});
    ASSERT_TRUE(QTest::qWaitFor([&] { return !doc->isGestureOpen(); }, 3000));
    EXPECT_EQ(doc->board()->color.hex(), "#FF0000");
    lastStep(*doc);
    doc->undoManager()->undo();
    doc->setSelectedBoard(board);
    ASSERT_NE(doc->board(), nullptr);
    EXPECT_EQ(doc->board()->color.hex(), "#00FF00");
}

TEST_F(InspectorTest, AddAndDeleteArtboardsFromThePanel) {
    doc->change("Setup", [](Drawing& d) { d.boards.clear(); });
    // The rectangle is there to show that deleting an artboard leaves the artwork alone: one item
    // must remain at the end.
    add({rect(0, 0, 30, 30, red)});
    doc->setSelection({});
    iconButton("document", "Add an artboard")->click();
    ASSERT_EQ(doc->drawing.boards.size(), 1);
    EXPECT_EQ(doc->drawing.boards.front().name, "Artboard 1");
    EXPECT_EQ(doc->drawing.boards.front().rect, Rect(0, 0, 612, 792));
    EXPECT_EQ(lastStep(*doc), "Add Artboard");
    // The board's own section showing up means the new artboard was selected as it was added.
    EXPECT_FALSE(panel->section("board")->isHidden());

    textButton("board", "Delete artboard")->click();
    EXPECT_TRUE(doc->drawing.boards.isEmpty());
    EXPECT_EQ(doc->drawing.items.size(), 1);
    EXPECT_EQ(lastStep(*doc), "Delete Artboard");
}

} // namespace
} // namespace kestrova::test
