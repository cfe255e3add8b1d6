/*
 * Checks a captioned input that reports typed text through onCommit and relative steps through
 * onStep, while its owner pushes the shown value back with setText. The fixture installs one focus
 * target shared by the fields, a search for a FakeCanvas in the field's window, so that Return and
 * Escape can hand the focus away. Some tests call keyEvent and pointerEvent directly, others send
 * real Qt events. onStep must be set before a press or arrow key is meant to step: without it
 * there is no scrub zone and the arrows go unhandled.
 */
#include "ui/Field.h"
#include "model/Unit.h"
#include "ui/Theme.h"
#include "ui/UiSupport.h"
#include "ui/ViewUtilities.h"

#include <QApplication>
#include <QFontInfo>
#include <QLabel>
#include <QLineEdit>
#include <QTest>

#include <gtest/gtest.h>

using namespace kestrova;
using kestrova::testing::TestWindow;

namespace {

// Stands in for the canvas: a focusable view the field hands focus to.
class FakeCanvas : public QWidget {
    Q_OBJECT
public:
    FakeCanvas() { setFocusPolicy(Qt::StrongFocus); }
};

// A length shown in a field the way panels own one: the value in points,
// shown and typed in the document unit.
struct LengthOwner {
    // The callbacks below capture this, so the owner must stay at one address, and editing must
    // have ended before it is destroyed.
    Field& field;
    Unit unit;
    double points = 0;
    // The text as typed, recorded before parsing, so an unreadable entry is listed too.
    std::vector<QString> commits;
    std::vector<double> steps;

    LengthOwner(Field& f, Unit u, double value) : field(f), unit(u), points(value) {
        field.onCommit = [this](const QString& text) {
            commits.push_back(text);
            // A failed parse leaves points alone, and show() then replaces the typed text with the
            // old value.
            if (auto v = unitParse(text, unit)) points = *v;
            show();
        };
        field.onStep = [this](double n) {
            steps.push_back(n);
            // n counts unit steps and may be negative or more than one. The sum is kept in points,
            // unrounded, so repeated steps do not pick up the rounding of the shown text.
            points += n * unitStep(unit);
            show();
        };
        show();
    }
    void show() { field.setText(unitFormat(points, unit)); }
};

// Sets the focus target around each test and offers helpers for typing, pressing keys and
// scrubbing.
class FieldTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The target is static, so it holds for each Field a test creates. It is looked up by
        // window, which lets a test choose the behaviour without a canvas by not adding one.
        Field::setFocusTarget([](QWidget* window) { return firstDescendant<FakeCanvas>(window); });
    }
    // Clears the static target so that it does not carry over into later tests.
    void TearDown() override { Field::setFocusTarget({}); }

    // Focuses the input, selects what it shows and types over it.
    void type(Field& f, const QString& text) {
        // The order matters: focus starts the editing, and the selection makes the first key
        // replace the old text instead of adding to it. Real key clicks are used because setText
        // counts as the owner's text, not as typing.
        f.input()->setFocus();
        f.input()->selectAll();
        QTest::keyClicks(f.input(), text);
    }
    static void key(Field& f, int k, Modifiers m = {}) { f.keyEvent(KeyEvent::press(k, m)); }
    // Presses at x 2, inside the scrub zone, then drags by each move in turn. The field needs an
    // onStep, or the press would focus the input instead. The vertical 3 in each delta must have
    // no effect on the steps.
    static void scrub(Field& f, std::initializer_list<double> moves, Modifiers m = {}) {
        f.pointerEvent(PointerEvent::press({2, 12}));
        QPointF at(2, 12);
        for (double dx : moves) {
            at.rx() += dx;
            f.pointerEvent(PointerEvent::drag(at, {dx, 3}, m));
        }
        f.pointerEvent(PointerEvent::release(at));
    }
};

} // namespace

// Text set by the owner is not an edit, so neither losing the focus nor a later Return has
// anything to commit.
TEST_F(FieldTest, FocusWithoutTypingCommitsNothing) {
    TestWindow w;
    auto* f = w.add(new Field("X"));
    auto* other = w.add(new QLineEdit);
    w.show();
    int commits = 0;
    f->onCommit = [&](const QString&) { ++commits; };
    f->setText("12");
    f->input()->setFocus();
    EXPECT_TRUE(f->isEditing());
    EXPECT_TRUE(f->showsBorder());
    other->setFocus();
    EXPECT_FALSE(f->isEditing());
    EXPECT_FALSE(f->showsBorder());
    key(*f, Qt::Key_Return);
    EXPECT_EQ(commits, 0);
}

TEST_F(FieldTest, TypingCommitsOnceWhenEditingEnds) {
    TestWindow w;
    auto* f = w.add(new Field("W"));
    auto* canvas = w.add(new FakeCanvas);
    w.show();
    std::vector<QString> commits;
    f->onCommit = [&](const QString& t) { commits.push_back(t); };

    // Return commits and hands the focus to the canvas; losing the focus
    // then commits nothing more.
    type(*f, "2*3");
    key(*f, Qt::Key_Return);
    // The expression arrives unevaluated; working out 6 is left to the owner.
    EXPECT_EQ(commits, std::vector<QString>{"2*3"});
    EXPECT_TRUE(canvas->hasFocus());
    EXPECT_FALSE(f->isEditing());

    // Leaving the field by another way commits the same way, once.
    type(*f, "5");
    canvas->setFocus();
    // Stops here on a wrong count, since the next line reads the second entry.
    ASSERT_EQ(commits.size(), 2u);
    EXPECT_EQ(commits[1], "5");

    // Through real key events: the adapter hands Return to the field.
    type(*f, "1");
    QTest::keyClick(f->input(), Qt::Key_Return);
    EXPECT_EQ(commits.size(), 3u);
    EXPECT_TRUE(canvas->hasFocus());
}

// The focus events are sent by hand in out and in pairs, as Qt does for a popup or a window
// switch, so the input keeps the real focus throughout. The typed "3" must survive both pairs and
// be committed once, when the focus really moves to the canvas.
TEST_F(FieldTest, PopupsAndWindowSwitchesDoNotEndEditing) {
    TestWindow w;
    auto* f = w.add(new Field("X"));
    auto* canvas = w.add(new FakeCanvas);
    w.show();
    std::vector<QString> commits;
    f->onCommit = [&](const QString& t) { commits.push_back(t); };
    type(*f, "3");
    for (Qt::FocusReason reason : {Qt::PopupFocusReason, Qt::ActiveWindowFocusReason}) {
        QFocusEvent out(QEvent::FocusOut, reason);
        QApplication::sendEvent(f->input(), &out);
        QFocusEvent in(QEvent::FocusIn, reason);
        QApplication::sendEvent(f->input(), &in);
    }
    EXPECT_TRUE(commits.empty());
    EXPECT_TRUE(f->isEditing());
    canvas->setFocus();
    EXPECT_EQ(commits, std::vector<QString>{"3"});
}

// Escape puts back the owner's "10" and moves the focus to the canvas. The focus loss that follows
// must not commit the dropped "99".
TEST_F(FieldTest, EscapeRevertsAndCommitsNothing) {
    TestWindow w;
    auto* f = w.add(new Field("Y"));
    auto* canvas = w.add(new FakeCanvas);
    w.show();
    int commits = 0;
    f->onCommit = [&](const QString&) { ++commits; };
    f->setText("10");
    type(*f, "99");
    key(*f, Qt::Key_Escape);
    EXPECT_EQ(f->text(), "10");
    EXPECT_TRUE(canvas->hasFocus());
    EXPECT_EQ(commits, 0);
}

// With no target to hand the focus to, Return still commits and leaves the editing state, while
// Escape only restores the text. The third constructor argument fixes the width, here 52.
TEST_F(FieldTest, WithoutACanvasReturnEndsEditingAndEscapeKeepsTheFocus) {
    TestWindow popover; // a popover's window holds no canvas
    auto* f = popover.add(new Field("", std::nullopt, 52));
    popover.show();
    std::vector<QString> commits;
    f->onCommit = [&](const QString& t) { commits.push_back(t); };
    type(*f, "40");
    key(*f, Qt::Key_Return);
    EXPECT_EQ(commits, std::vector<QString>{"40"});
    EXPECT_FALSE(f->isEditing());
    EXPECT_EQ(f->width(), 52);

    f->setText("40");
    type(*f, "1");
    key(*f, Qt::Key_Escape);
    EXPECT_TRUE(f->input()->hasFocus());
    EXPECT_EQ(f->text(), "40");
    // Leaving after Escape must not commit the discarded "1", so the count stays at the one commit
    // from Return.
    f->input()->clearFocus();
    EXPECT_EQ(commits.size(), 1u);
}

// The "2" is held back while "7" is being typed. The commit handler sets no text of its own, so
// the held "2" is what appears once the focus leaves.
TEST_F(FieldTest, OwnerTextWaitsWhileTypingAndShowsWhenEditingEnds) {
    TestWindow w;
    auto* f = w.add(new Field("X"));
    auto* canvas = w.add(new FakeCanvas);
    w.show();
    f->setText("1");
    type(*f, "7");
    f->setText("2"); // a refresh while the user types changes nothing
    EXPECT_EQ(f->text(), "7");
    f->onCommit = [](const QString&) {}; // an owner that shows nothing new
    canvas->setFocus();
    EXPECT_EQ(f->text(), "2");
}

// The first Up commits "12" before it steps, so that the owner steps from the typed value. The
// later keys find no new typing and only step. Shift makes one press worth eight steps.
TEST_F(FieldTest, ArrowKeysStepAndCommitTypedTextFirst) {
    std::vector<QString> order; // outlives the window, whose closing commits
    TestWindow w;
    auto* f = w.add(new Field("X"));
    w.show();
    f->onCommit = [&](const QString& t) { order.push_back("commit " + t); };
    f->onStep = [&](double n) {
        order.push_back("step " + QString::number(n));
        f->setText("13"); // shown during a step even while editing
    };
    type(*f, "12");
    key(*f, Qt::Key_Up);
    key(*f, Qt::Key_Up, {.shift = true});
    key(*f, Qt::Key_Down);
    EXPECT_EQ(order, (std::vector<QString>{"commit 12", "step 1", "step 8", "step -1"}));
    EXPECT_EQ(f->text(), "13");
    // The whole text is selected after a step, so typing replaces it.
    EXPECT_EQ(f->input()->selectedText(), "13");
    // This leaves an uncommitted "4" in the field, which is committed when the window closes at
    // the end of the test.
    QTest::keyClicks(f->input(), "4");
    EXPECT_EQ(f->text(), "4");

    // Without onStep the arrows are the editor's own.
    Field plain("Z");
    EXPECT_FALSE(plain.keyEvent(KeyEvent::press(Qt::Key_Up)));
}

// Horizontal movement adds up, each full two points become one step, and the rest waits for the
// next move. Shift multiplies the steps by eight but not the remainder.
TEST_F(FieldTest, ScrubbingDeliversOneStepPerTwoPoints) {
    struct Case {
        std::vector<double> moves;
        bool shift;
        std::vector<double> steps;
        // Points still waiting after the last move, with the sign of the drag.
        double remainder;
    };
    // A drag of 7 with Shift holds three whole steps, 6 points, so one call delivers 3 * 8 = 24
    // and 1 point remains. A drag of -5 gives -2 steps and leaves -1, rounding towards zero. Moves
    // of 1.5 and -1.5 cancel before reaching 2, so jitter steps nothing, while four moves of 1
    // step on the second and the fourth.
    const Case cases[] = {
        {{1.9}, false, {}, 1.9},
        {{2}, false, {1}, 0},
        {{7}, true, {24}, 1},
        {{-5}, false, {-2}, -1},
        {{1.5, -1.5, 1.5, -1.5}, false, {}, 0},
        {{1, 1, 1, 1}, false, {1, 1}, 0},
    };
    for (const Case& c : cases) {
        Field f("X");
        f.resize(80, 24);
        std::vector<double> steps;
        f.onStep = [&](double n) { steps.push_back(n); };
        f.pointerEvent(PointerEvent::press({2, 12}));
        ASSERT_TRUE(f.isScrubbing());
        QPointF at(2, 12);
        for (double dx : c.moves) {
            at.rx() += dx;
            // The vertical 5 must not reach the accumulator.
            f.pointerEvent(PointerEvent::drag(at, {dx, 5}, {.shift = c.shift}));
        }
        EXPECT_EQ(steps, c.steps);
        EXPECT_NEAR(f.scrubAccumulator(), c.remainder, 1e-12);
        f.pointerEvent(PointerEvent::release(at));
        EXPECT_FALSE(f.isScrubbing());
    }
}

// The pointer travels from x 3 to x 9, so 6 points arrive as a single call with 3 steps. The press
// must also leave the input without the focus.
TEST_F(FieldTest, RealPointerEventsScrubThroughTheAdapter) {
    TestWindow w;
    auto* f = w.add(new Field("X"));
    w.show();
    std::vector<double> steps;
    f->onStep = [&](double n) { steps.push_back(n); };
    QTest::mousePress(f, Qt::LeftButton, {}, QPoint(3, 12));
    QTest::mouseMove(f, QPoint(9, 14));
    QTest::mouseRelease(f, Qt::LeftButton, {}, QPoint(9, 14));
    EXPECT_EQ(steps, std::vector<double>{3});
    EXPECT_FALSE(f->isScrubbing());
    EXPECT_FALSE(f->input()->hasFocus());
}

// The zone is what comes before the input plus a gap of 4. With an icon that is an inset of 5, a
// width of 14 and the gap, 23 in all; with neither caption nor icon only the 4 remain.
TEST_F(FieldTest, ScrubZoneEndsFourPointsPastTheCaption) {
    Field labelled("W");
    Field iconic("", Icon::rotate);
    Field bare("");
    for (Field* f : {&labelled, &iconic, &bare}) {
        f->resize(100, 24);
        EXPECT_TRUE(f->scrubZone().isEmpty()); // no onStep, no zone
        f->onStep = [](double) {};
    }
    const QLabel* caption = labelled.label();
    EXPECT_FALSE(caption->isHidden());
    const double zone = labelled.scrubZone().width();
    EXPECT_EQ(caption->x(), 6);
    EXPECT_GT(caption->width(), 0);
    EXPECT_DOUBLE_EQ(zone, caption->x() + caption->width() + 4);
    // The view is dereferenced further down, so a null one has to end the test here.
    ASSERT_NE(iconic.iconView(), nullptr);
    EXPECT_TRUE(iconic.label()->isHidden());
    EXPECT_DOUBLE_EQ(iconic.scrubZone().width(), 5 + 14 + 4);
    EXPECT_EQ(iconic.iconView()->x(), 5);
    EXPECT_EQ(bare.scrubZone(), QRectF(0, 0, 4, 24));
    EXPECT_EQ(bare.input()->x(), 6);
    EXPECT_EQ(labelled.input()->x(), caption->x() + caption->width() + 4);

    // A press in the 4-point strip of a bare field scrubs; beside it the
    // press focuses the input instead.
    std::vector<double> steps;
    bare.onStep = [&](double n) { steps.push_back(n); };
    bare.pointerEvent(PointerEvent::press({3, 12}));
    EXPECT_TRUE(bare.isScrubbing());
    bare.pointerEvent(PointerEvent::drag({7, 12}, {4, 0}));
    bare.pointerEvent(PointerEvent::release({7, 12}));
    EXPECT_EQ(steps, std::vector<double>{2});
    // x 5 lies between the end of the zone at 4 and the input's left edge at 6, so this press hits
    // the margin.
    bare.pointerEvent(PointerEvent::press({5, 2}));
    EXPECT_FALSE(bare.isScrubbing());
}

// The same point is pressed twice, and only the presence of onStep decides whether it scrubs or
// focuses.
TEST_F(FieldTest, ScrubbingDoesNotTakeTheFocusButClickingTheMarginDoes) {
    TestWindow w;
    auto* f = w.add(new Field("X"));
    auto* canvas = w.add(new FakeCanvas);
    w.show();
    canvas->setFocus();
    f->onStep = [](double) {};
    f->pointerEvent(PointerEvent::press({2, 12}));
    f->pointerEvent(PointerEvent::release({2, 12}));
    EXPECT_TRUE(canvas->hasFocus());
    // Removing the handler empties the scrub zone, which turns the point into plain margin.
    f->onStep = nullptr;
    f->pointerEvent(PointerEvent::press({2, 12}));
    EXPECT_TRUE(f->input()->hasFocus());
}

// The return value and the focus are separate here: the field reports the press as not handled,
// yet has already focused its input and begun editing.
TEST_F(FieldTest, APressHandedOverOnTheInputFocusesIt) {
    TestWindow w;
    auto* f = w.add(new Field("T"));
    auto* canvas = w.add(new FakeCanvas);
    w.show();
    canvas->setFocus();
    const QPoint inside = f->input()->geometry().center();
    // The input places its caret itself, so the press is left to it.
    EXPECT_FALSE(f->pointerEvent(PointerEvent::press(inside)));
    EXPECT_TRUE(f->input()->hasFocus());
    EXPECT_TRUE(f->isEditing());
}

// Each case goes one step up by key, then eight down by a Shift drag of -2 points, which is one
// step times eight.
TEST_F(FieldTest, LengthsStepAndScrubInEachUnit) {
    struct Case {
        Unit unit;
        double start;      // points
        QString shown;     // after one step up
        QString shiftDown; // then eight steps down, from scrubbing
    };
    // In inches, 36 points are 0.5; one step of 1/16 makes 0.5625, shown as 0.562, and eight steps
    // back leave 0.0625, shown as 0.062. In millimetres 3 becomes 4 and then -4, so a step may
    // cross zero.
    const Case cases[] = {
        {Unit::mm, 72 / 25.4 * 3, "4", "-4"},
        {Unit::inch, 36, "0.562", "0.062"}, // 1/16 in steps, three decimals
        {Unit::pt, 10, "11", "3"},
    };
    for (const Case& c : cases) {
        TestWindow w;
        auto* f = w.add(new Field("X"));
        w.show();
        LengthOwner owner(*f, c.unit, c.start);
        f->input()->setFocus();
        key(*f, Qt::Key_Up);
        EXPECT_EQ(f->text(), c.shown) << unitRawValue(c.unit).toStdString();
        // Ends the editing begun for the arrow key. Nothing was typed, so this commits nothing.
        f->input()->clearFocus();
        scrub(*f, {-2}, {.shift = true});
        EXPECT_EQ(f->text(), c.shiftDown) << unitRawValue(c.unit).toStdString();
        EXPECT_TRUE(owner.commits.empty());
    }
}

// A bare number is read in the document unit and a suffix overrides it, but the result is shown in
// the document unit again: "1in" in a millimetre document is 72 points and shows 25.4.
TEST_F(FieldTest, TypedLengthsTakeUnitsAndArithmetic) {
    struct Case {
        Unit unit;
        QString typed;
        double points;
        QString shown;
    };
    // "2*(1+0.5)" is 3 inches, so 3 * 72 = 216 points. A comma works as the decimal sign, and
    // "1/0" is expected to give 1 rather than fail. Each case starts from 7 points, which is why
    // "abc" ends at 7.
    const Case cases[] = {
        {Unit::mm, "10", 72 / 25.4 * 10, "10"},
        {Unit::mm, "1in", 72, "25.4"},
        {Unit::inch, "2*(1+0.5)", 216, "3"},
        {Unit::inch, "10mm", 72 / 25.4 * 10, "0.394"},
        {Unit::pt, "100/4-5", 20, "20"},
        {Unit::pt, "1/0", 1, "1"},
        {Unit::pt, "12,5", 12.5, "12.5"},
        {Unit::pt, "abc", 7, "7"}, // unreadable: the value stays
    };
    for (const Case& c : cases) {
        TestWindow w;
        auto* f = w.add(new Field("W"));
        w.show();
        LengthOwner owner(*f, c.unit, 7);
        type(*f, c.typed);
        key(*f, Qt::Key_Return);
        EXPECT_NEAR(owner.points, c.points, 1e-9) << c.typed.toStdString();
        EXPECT_EQ(f->text(), c.shown) << c.typed.toStdString();
        // One commit with the raw text, even where it could not be parsed.
        EXPECT_EQ(owner.commits, std::vector<QString>{c.typed});
    }
}

// The hover state set by the enter event lasts through the change of appearance, so the dark
// colour checked is the hovered one. No event is sent to the field after the switch.
TEST_F(FieldTest, BackgroundFollowsHoverAndTheme) {
    Theme::setAppearanceOverride(Appearance::light);
    Field f("X");
    f.resize(80, 24);
    EXPECT_EQ(f.background(), QColor(245, 245, 245));
    PointerEvent enter;
    enter.kind = PointerEvent::Kind::enter;
    f.pointerEvent(enter);
    EXPECT_EQ(f.background(), QColor(237, 237, 237));
    Theme::setAppearanceOverride(Appearance::dark);
    EXPECT_EQ(f.background(), QColor(64, 64, 64));
    // Renders the field without showing it and reads a point near the top edge, to check that the
    // painted colour matches the reported one.
    EXPECT_EQ(QColor(f.grab().toImage().pixel(40, 2)), QColor(64, 64, 64));
    EXPECT_EQ(f.input()->palette().color(QPalette::Text), QColor(240, 240, 240));
    // The override is shared by the whole process and would otherwise reach later tests.
    Theme::setAppearanceOverride(std::nullopt);
}

namespace {

// A long value must rest with its beginning in view, both when the owner sets it and after an edit
// that scrolled to its end.
TEST_F(FieldTest, ValuesWiderThanTheInputShowFromTheirFirstCharacter) {
    // Values of the geometry fields in each unit, wider than their input.
    const char* const values[] = {"1411.26",   "-12347.27", "55.5625 in",
                                  "-1234.567", "100000.25", "-40000.125 pt"};
    for (double width : {50.0, 64.0}) {
        Field f(QStringLiteral("W"), std::nullopt, width);
        f.show();
        // A window's first input takes the keyboard focus when shown.
        QApplication::processEvents();
        f.input()->clearFocus();
        for (const char* value : values) {
            SCOPED_TRACE(std::string(value) + " in a field of " + std::to_string(width));
            f.setText(QString::fromUtf8(value));
            QApplication::processEvents();
            ASSERT_EQ(f.input()->text(), QString::fromUtf8(value));
            // Makes sure the value really is too wide; a text that fits would pass the checks
            // below without testing anything.
            ASSERT_GT(f.input()->fontMetrics().horizontalAdvance(f.input()->text()),
                      f.input()->width() - 6);
            // The interface's font, not a smaller one.
            EXPECT_EQ(QFontInfo(f.input()->font()).pixelSize(),
                      QFontInfo(Theme::mono()).pixelSize());
            // The start of the text is at the input's left edge.
            EXPECT_EQ(f.input()->cursorPosition(), 0);
            // A caret at the end of an overflowing text would sit near the right edge, so a left
            // below 4 shows that the view rests at the start.
            EXPECT_LT(f.input()->inputMethodQuery(Qt::ImCursorRectangle).toRect().left(), 4);
        }
        // After editing, the committed value shows from its start as well.
        f.input()->setFocus();
        // Moves the caret to the end first, so the digits are appended and the view has to scroll
        // there.
        QTest::keyClick(f.input(), Qt::Key_End);
        QTest::keyClicks(f.input(), QStringLiteral("12345"));
        f.input()->clearFocus();
        QApplication::processEvents();
        EXPECT_LT(f.input()->inputMethodQuery(Qt::ImCursorRectangle).toRect().left(), 4);
    }
}

} // namespace

#include "FieldTest.moc"
