// Typed, stepped and picked edits of the layout, text, fill, stroke and path
// sections: the units and steps, the parsing rules, the clamps and the undo
// step each edit leaves.
#include "inspector/InspectorSupport.h"

#include "platform/Feedback.h"
#include "platform/UndoManager.h"

#include <QTest>

#include <cmath>

namespace kestrova::test {
namespace {

// The tests call a field's onCommit or onStep, pick a colour or click a button, then read the
// outcome from the document and the name or count of its undo steps. The selection links the two
// sides: edits land on what add() has just selected, and only() looks that item up again. Geometry
// is stored in points whatever the drawing's unit, so typed and stepped values are checked after
// conversion. Tests that look at separate undo steps close the undo group by hand, since no event
// loop runs between their edits.
class EditingTest : public InspectorTest {
protected:
    // Looks the item up afresh on each call and returns a reference into cache, so a later call
    // overwrites what an earlier reference shows. The selection must not be empty and its first id
    // must exist in the drawing.
    const Item& only() const { return *(cache = doc->drawing.find(doc->selection().front())); }
    QString undoName() const { return doc->undoManager()->undoActionName(); }
    // Writes the same key that a click on the ratio button sets, so a test can start locked
    // without clicking.
    void setLock(bool on) { QSettings().setValue(QLatin1String(constrainProportionsKey), on); }
    mutable std::optional<Item> cache;
};

TEST_F(EditingTest, ConstrainedResizeDerivesTheMissingSide) {
    doc->drawing.unit = Unit::pt;
    add({rect(10, 10, 144, 72, red)});
    EXPECT_FALSE(panel->ratioButton->isOn());
    panel->ratioButton->click();
    EXPECT_TRUE(QSettings().value(QLatin1String(constrainProportionsKey)).toBool());
    EXPECT_TRUE(panel->ratioButton->isOn());

    // The sides stand 2:1, so doubling the width from 144 to 288 takes the height from 72 to 144.
    panel->wField->onCommit("288");
    EXPECT_EQ(*only().kind.asRect(), (Kind::Rect{288, 144, 0}));
    EXPECT_EQ(undoName(), "Resize");

    panel->ratioButton->click();
    EXPECT_FALSE(panel->ratioButton->isOn());
    // With the lock off again the width stays at 288 instead of following the height.
    panel->hField->onCommit("80");
    EXPECT_EQ(*only().kind.asRect(), (Kind::Rect{288, 80, 0}));
}

TEST_F(EditingTest, LockedResizeOfALineScalesOnlyItsLength) {
    doc->drawing.unit = Unit::pt;
    setLock(true);
    Item line = rect(0, 0, 1, 1, red);
    // A level line has width 100 and height 0, so its proportions give a factor for the width but
    // none for the height.
    line.kind = Kind::path(QList<SubPath>{
        SubPath{{PathNode::corner(Point(0, 0)), PathNode::corner(Point(100, 0))}, false}});
    add({line});
    // The factor is 200 / 100 = 2, and the zero height times 2 is still zero.
    panel->wField->onCommit("200");
    EXPECT_DOUBLE_EQ(panel->currentSize().width(), 200);
    EXPECT_DOUBLE_EQ(panel->currentSize().height(), 0);
    const int steps = doc->undoManager()->undoCount();
    // No factor turns a height of 0 into 50, so the edit is dropped. Comparing the undo count also
    // shows that no empty step is left behind.
    panel->hField->onCommit("50");
    EXPECT_EQ(doc->undoManager()->undoCount(), steps);
}

TEST_F(EditingTest, SizeStepsFollowTheUnitAndNeverCollapse) {
    struct Case {
        Unit unit;
        // One step in points: a millimetre is 72 / 25.4, about 2.835, a sixteenth of an inch is 72
        // / 16 = 4.5, and a point is 1.
        double step;
    } cases[] = {{Unit::mm, 72 / 25.4}, {Unit::inch, 4.5}, {Unit::pt, 1}};
    for (const Case& c : cases) {
        doc->drawing.unit = c.unit;
        add({rect(0, 0, 20, 10, red)});
        // In inches, for example, two steps give 20 + 2 * 4.5 = 29.
        panel->wField->onStep(2);
        EXPECT_NEAR(only().kind.asRect()->w, 20 + 2 * c.step, 1e-9);
        EXPECT_DOUBLE_EQ(only().kind.asRect()->h, 10);
    }
    // A step that would take the height to zero or below is ignored, and
    // so is a typed size of zero.
    doc->drawing.unit = Unit::pt;
    // At a height of 1 pt, one step down lands exactly on zero and eight land at -7, which covers
    // both sides of the limit.
    add({rect(0, 0, 20, 1, red)});
    panel->hField->onStep(-1);
    panel->hField->onStep(-8);
    panel->wField->onCommit("0");
    EXPECT_EQ(*only().kind.asRect(), (Kind::Rect{20, 1, 0}));
}

TEST_F(EditingTest, TypedPositionTakesAUnitSuffixAndUndoesInOneStep) {
    doc->drawing.unit = Unit::inch;
    // Each action is a user event of its own: its undo group is closed
    // before the next, as the event loop would.
    add({rect(100, 50, 10, 10, red)});
    doc->undoManager()->closeGroup();
    // One step up is a sixteenth of an inch, so y goes from 50 to 45.5.
    panel->yField->onStep(-1);
    doc->undoManager()->closeGroup();
    EXPECT_DOUBLE_EQ(only().transform.ty, 50 - 4.5);
    EXPECT_EQ(undoName(), "Nudge");
    // The suffix overrides the drawing's inches: 10 mm is about 28.346 pt.
    panel->xField->onCommit("10mm");
    doc->undoManager()->closeGroup();
    EXPECT_NEAR(only().transform.tx, 10 * 72 / 25.4, 1e-9);
    EXPECT_EQ(undoName(), "Move");
    const Uuid id = doc->selection().front();
    // Only the typed move is taken back: x returns to 100 while y keeps the nudged 45.5.
    doc->undoManager()->undo();
    const std::optional<Item> moved = doc->drawing.find(id);
    ASSERT_TRUE(moved.has_value());
    EXPECT_DOUBLE_EQ(moved->transform.tx, 100);
    EXPECT_DOUBLE_EQ(moved->transform.ty, 50 - 4.5);
}

TEST_F(EditingTest, RotationParsingAndTurnAboutTheCentre) {
    add({rect(0, 0, 20, 10, red)});
    for (const QString& text :
         {QStringLiteral("45°"), QStringLiteral(" 45 "), QStringLiteral("40+5")}) {
        // Going back to 0 first means a text that was refused would show up as 0, not as the 45
        // left by the round before.
        panel->rotField->onCommit(QStringLiteral("0"));
        panel->rotField->onCommit(text);
        EXPECT_NEAR(panel->currentRotation(), 45, 1e-9) << text.toStdString();
        // (10, 5) is the centre in the rectangle's own coordinates. It maps to itself only if the
        // turn is about the centre; a turn about the origin would carry it away.
        const Point centre = only().transform.map(Point(10, 5));
        EXPECT_NEAR(centre.x, 10, 1e-9);
        EXPECT_NEAR(centre.y, 5, 1e-9);
    }
    EXPECT_EQ(undoName(), "Rotate");
    const Drawing before = doc->drawing;
    panel->rotField->onCommit(QStringLiteral("45deg"));
    panel->rotField->onCommit(QString());
    EXPECT_EQ(doc->drawing, before);
}

TEST_F(EditingTest, RadiusStepsEachItemFromItsOwnRadius) {
    doc->drawing.unit = Unit::pt;
    Item rounded = rect(0, 0, 20, 20, red);
    rounded.kind = Kind::rect(20, 20, 2);
    Item path = rect(40, 0, 1, 1, red);
    path.kind = Kind::path(
        QList<SubPath>{SubPath{{PathNode::corner(Point(0, 0)), PathNode::corner(Point(10, 0)),
                                PathNode::corner(Point(10, 10))},
                               true}});
    add({rounded, path});
    // The rectangle goes from 2 to 3, while the path, which has no radius yet, starts from zero
    // and gets 1. One shared starting value would give both the same result.
    panel->radiusField->onStep(1);
    const QList<Item> items = doc->selectedItems();
    EXPECT_DOUBLE_EQ(items[0].kind.asRect()->radius, 3);
    EXPECT_EQ(items[1].cornerRadius, 1.0);
    EXPECT_EQ(undoName(), "Corner Radius");
    // A negative radius counts as zero. The rectangle stores that 0 in its kind, whereas the
    // path's optional radius is cleared.
    panel->radiusField->onCommit("-4");
    EXPECT_DOUBLE_EQ(doc->selectedItems()[0].kind.asRect()->radius, 0);
    EXPECT_FALSE(doc->selectedItems()[1].cornerRadius.has_value());
}

TEST_F(EditingTest, TextSizeIsTypedAsDrawn) {
    Item big = text("Roboto", "Hi", 10, {0, 0});
    big.transform = AffineTransform::scale(2, 2);
    add({big});
    // The field speaks of the size as drawn: at a scale of 2, 24 pt on the page is a stored size
    // of 12.
    panel->sizeField->onCommit("24 pt");
    EXPECT_DOUBLE_EQ(only().kind.asText()->size, 12);
    EXPECT_EQ(undoName(), "Font Size");
    // The twenty steps down stop at a stored size of 1 rather than reaching zero or below.
    panel->sizeField->onStep(-20);
    EXPECT_DOUBLE_EQ(only().kind.asText()->size, 1);
    const Drawing before = doc->drawing;
    panel->sizeField->onCommit("0");
    panel->sizeField->onCommit("abc");
    EXPECT_EQ(doc->drawing, before);
}

TEST_F(EditingTest, LineHeightAndSpacingRules) {
    add({text("Roboto", "Hi", 10, {0, 0})});
    // Up to 5 a bare number is a multiple; 6 is already read as a percentage, and its 0.06 is
    // raised to the minimum of 0.1.
    const std::pair<const char*, double> cases[] = {
        {"150", 1.5}, {"150%", 1.5}, {"1.5", 1.5}, {"5", 5}, {"6", 0.1}};
    for (const auto& [typed, expected] : cases) {
        panel->leadingField->onCommit(QString::fromUtf8(typed));
        EXPECT_DOUBLE_EQ(only().kind.asText()->lineHeight, expected) << typed;
    }
    EXPECT_EQ(undoName(), "Line Height");
    // Tracking is stored as the percentage itself, -5 and not -0.05.
    panel->trackingField->onCommit("-5 %");
    EXPECT_DOUBLE_EQ(only().kind.asText()->tracking, -5);
    EXPECT_EQ(undoName(), "Letter Spacing");
    panel->alignButtons[2]->click();
    EXPECT_EQ(only().kind.asText()->align, TextAlign::right);
    EXPECT_EQ(undoName(), "Align Text");
}

TEST_F(EditingTest, PickingAFamilyWithoutTextsSetsTheDefault) {
    add({rect(0, 0, 10, 10, red)});
    // With no text selected, the family goes to the defaults for text instead of an item.
    panel->pickFamily(QStringLiteral("Roboto"));
    EXPECT_EQ(doc->textDefaults.family, "Roboto");
    add({text("Other", "Hi", 10, {0, 0})});
    panel->pickFamily(QStringLiteral("Roboto"));
    EXPECT_EQ(only().kind.asText()->family, "Roboto");
    EXPECT_EQ(undoName(), "Font");
}

TEST_F(EditingTest, OneColourStepPerDrag) {
    add({rect(0, 0, 10, 10, red)});
    const int steps = doc->undoManager()->undoCount();
    // The first pick opens a gesture and the later ones join it, so the three colours end as a
    // single undo step.
    for (double g : {0.1, 0.2, 0.3})
        panel->fillSwatch->pick(RGBA{0, g, 0, 1});
    EXPECT_EQ(only().fill, (RGBA{0, 0.3, 0, 1}));
    EXPECT_TRUE(doc->isGestureOpen());
    EXPECT_TRUE(panel->colorTimer->isActive());
    EXPECT_EQ(panel->colorTimer->interval(), 600);
    // The real delay has been checked above; a shorter one just keeps the wait brief.
    panel->colorTimer->setInterval(10);
    ASSERT_TRUE(QTest::qWaitFor([&] { return !doc->isGestureOpen(); }, 2000));
    EXPECT_EQ(doc->undoManager()->undoCount(), steps + 1);
    EXPECT_EQ(undoName(), "Colour");
    const Uuid id = doc->selection().front();
    // Undo goes straight back to red, not to the green of 0.2, so the colours in between left no
    // steps.
    doc->undoManager()->undo();
    EXPECT_EQ(doc->drawing.find(id)->fill, red);
}

TEST_F(EditingTest, UndoRightAfterAPickTakesTheColourBack) {
    add({rect(0, 0, 10, 10, red)});
    const Uuid id = doc->selection().front();
    // An earlier step lies beneath the colour: an undo that overlooked the open edit would take
    // back this nudge instead.
    doc->nudge(5, 0);
    doc->undoManager()->closeGroup();
    ASSERT_EQ(undoName(), "Nudge");
    panel->fillSwatch->pick(RGBA{0, 1, 0, 1});
    ASSERT_TRUE(doc->isGestureOpen());
    // Undo at once, before the colour timer ends the edit.
    EXPECT_TRUE(doc->undoManager()->undo());
    // The undo has to end the gesture and stop the timer too, or the timer would fire later for an
    // edit that is already gone.
    EXPECT_FALSE(doc->isGestureOpen());
    EXPECT_FALSE(panel->colorTimer->isActive());
    EXPECT_EQ(doc->drawing.find(id)->fill, red);
    EXPECT_EQ(undoName(), "Nudge");
    EXPECT_EQ(doc->undoManager()->redoActionName(), "Colour");
}

TEST_F(EditingTest, ColourCommitLeavesSomeoneElsesGestureOpen) {
    add({rect(0, 0, 10, 10, red)});
    // A gesture already open takes the colour in and is not closed by it.
    doc->beginGesture();
    panel->strokeSwatch->pick(RGBA{0, 0, 1, 1});
    panel->commitColour();
    EXPECT_TRUE(doc->isGestureOpen());
    doc->endGesture(QStringLiteral("Move"));

    // The colour gesture closed by another owner that then opens its own:
    // the timer leaves the new one alone.
    panel->fillSwatch->pick(RGBA{0, 1, 0, 1});
    doc->endGesture(QStringLiteral("Move"));
    doc->beginGesture();
    // The panel did open a gesture, but not this one. Remembering only that it had opened one
    // would make it close the new owner's gesture here.
    panel->commitColour();
    EXPECT_TRUE(doc->isGestureOpen());
    doc->cancelGesture();
}

TEST_F(EditingTest, HexKeepsTheFillAlphaAndMakesStrokesOpaque) {
    Item item = rect(0, 0, 10, 10, RGBA{0, 0, 1, 0.5});
    item.stroke = RGBA{0, 0, 0, 0.25};
    add({item});
    // Six hex digits carry no alpha, so the fill keeps its own 0.5.
    panel->fillHex->onCommit("FF0000");
    EXPECT_EQ(only().fill, (RGBA{1, 0, 0, 0.5}));
    EXPECT_EQ(undoName(), "Fill");
    // The short form doubles each digit, F00 being FF0000, and the stroke's alpha goes from 0.25
    // to 1.
    panel->strokeHex->onCommit("#F00");
    EXPECT_EQ(only().stroke, (RGBA{1, 0, 0, 1}));
    EXPECT_EQ(undoName(), "Stroke");
    const Drawing before = doc->drawing;
    // Four digits are neither the short nor the long form, so nothing changes.
    panel->fillHex->onCommit("FF00");
    EXPECT_EQ(doc->drawing, before);
}

TEST_F(EditingTest, OpacityAndStrokeWidthClamps) {
    add({rect(0, 0, 10, 10, red)});
    const std::pair<const char*, double> typed[] = {{"150", 1}, {"50 %", 0.5}, {"-3", 0}};
    for (const auto& [text, expected] : typed) {
        panel->fillOpacity->onCommit(QString::fromUtf8(text));
        EXPECT_DOUBLE_EQ(only().opacity, expected) << text;
    }
    panel->fillOpacity->onCommit("50");
    // A step is one percentage point, from 0.5 to 0.51.
    panel->fillOpacity->onStep(1);
    EXPECT_DOUBLE_EQ(only().opacity, 0.51);
    panel->fillOpacity->onCommit("100");
    panel->fillOpacity->onStep(1);
    EXPECT_DOUBLE_EQ(only().opacity, 1);
    EXPECT_EQ(undoName(), "Opacity");

    panel->strokeAdd->click();
    EXPECT_EQ(only().stroke, (RGBA{0, 0, 0, 1}));
    EXPECT_DOUBLE_EQ(only().strokeWidth, 1);
    panel->strokeWidthField->onCommit("0.1pt");
    // A step down from 0.1 would be negative and ends at 0. Unlike a width or height, a stroke
    // width may be zero.
    panel->strokeWidthField->onStep(-1);
    EXPECT_DOUBLE_EQ(only().strokeWidth, 0);
    EXPECT_EQ(undoName(), "Stroke Width");
}

TEST_F(EditingTest, OffsetFieldStepsAndTheButtonReadsIt) {
    doc->drawing.unit = Unit::mm;
    add({rect(0, 0, 20, 20, red)});
    panel->refresh();
    EXPECT_EQ(panel->offsetField->text(), "3");
    panel->offsetField->onStep(2);
    EXPECT_EQ(panel->offsetField->text(), "5");
    const int items = doc->drawing.items.size();
    // The offset outline is added as a new item, hence one item more.
    textButton("path", "Offset")->click();
    EXPECT_EQ(undoName(), "Offset Path");
    EXPECT_EQ(doc->drawing.items.size(), items + 1);

    RecordingFeedback feedback;
    // Text that is no number makes the button beep and leave the drawing as it was.
    panel->offsetField->setText("nonsense");
    const Drawing before = doc->drawing;
    textButton("path", "Offset")->click();
    EXPECT_EQ(feedback.beeps, 1);
    EXPECT_EQ(doc->drawing, before);
}

} // namespace
} // namespace kestrova::test
