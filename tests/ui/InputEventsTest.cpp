/*
 * Drives synthetic Qt input through an adapter and checks the plain structs it hands to a handler.
 * Most tests build a bare widget, attach a recorder through the adapter, send events with QTest or
 * QApplication::sendEvent, then read the recorder's lists in delivery order. The click counter and
 * the modifier mapping are also checked on their own, without a widget. The recorder's return
 * values matter as much as its lists: they tell the adapter whether an event is used up or goes on
 * to the widget it was sent to.
 */
#include "ui/InputEvents.h"
#include "ui/UiSupport.h"

#include <QLineEdit>
#include <QTest>

#include <gtest/gtest.h>

using namespace kestrova;

namespace {

// Records every struct a view's adapter delivers.
struct Recorder : InputHandler {
    std::vector<PointerEvent> pointer;
    std::vector<KeyEvent> keys;
    std::vector<Modifiers> modifierChanges;
    std::vector<ScrollEvent> scrolls;
    // What the handlers below answer: true means the event is used up, false lets it continue to
    // the widget. Both start true, so a test that wants a child widget to act has to clear them
    // first.
    bool usePointer = true, useKeys = true;

    bool pointerEvent(const PointerEvent& e) override {
        pointer.push_back(e);
        return usePointer;
    }
    bool keyEvent(const KeyEvent& e) override {
        keys.push_back(e);
        return useKeys;
    }
    void modifiersChanged(const Modifiers& m) override { modifierChanges.push_back(m); }
    bool scrollEvent(const ScrollEvent& e) override {
        scrolls.push_back(e);
        return true;
    }
    // Keeps the click counts of presses only, in delivery order, so that releases, drags and
    // hovers between them do not disturb a comparison of the series.
    std::vector<int> pressCounts() const {
        std::vector<int> counts;
        for (const auto& e : pointer)
            if (e.kind == PointerEvent::Kind::press) counts.push_back(e.clickCount);
        return counts;
    }
};

} // namespace

// A press continues the series only if button, time and place all match the previous press, not
// the first one. With limits of 400 and 4, the step at 1000 comes 600 after the one at 400 and
// starts again at 1. The last step moves by 4 on both axes, about 5.7 in a straight line, and
// still counts, so the distance is measured per axis.
TEST(InputEventsTest, ClickSeriesNeedSameButtonTimeAndPlace) {
    struct Step {
        MouseButton button;
        QPointF pos;
        std::int64_t t;
        int expected;
    };
    const MouseButton L = MouseButton::left, R = MouseButton::right;
    const std::vector<Step> steps = {
        {L, {10, 10}, 0, 1},    {L, {11, 12}, 200, 2}, {L, {12, 10}, 400, 3}, // triple click
        {L, {12, 10}, 1000, 1},                                               // too late
        {L, {30, 10}, 1100, 1},                                               // too far
        {R, {30, 10}, 1200, 1},                                               // other button
        {R, {30, 10}, 1600, 2},                                               // interval inclusive
        {R, {34, 14}, 1700, 3},                                               // distance inclusive
    };
    ClickCounter counter(400, 4);
    for (const Step& s : steps)
        EXPECT_EQ(counter.press(s.button, s.pos, s.t), s.expected) << s.t;
    // Without the reset this press, 50 later on the same spot with the same button, would count as
    // 4.
    counter.reset();
    EXPECT_EQ(counter.press(R, {34, 14}, 1750), 1);
}

// Qt's Control becomes command, Alt becomes option and Meta becomes control, and toQt reverses
// this. The keypad flag is no modifier here: alone it leaves none() true, and beside Shift it
// leaves onlyShift() true.
TEST(InputEventsTest, ModifiersMapByRole) {
    const Modifiers m = Modifiers::fromQt(Qt::ControlModifier | Qt::AltModifier);
    EXPECT_TRUE(m.command);
    EXPECT_TRUE(m.option);
    EXPECT_FALSE(m.shift);
    EXPECT_FALSE(m.control);
    EXPECT_EQ(Modifiers::fromQt(Qt::MetaModifier).control, true);
    EXPECT_EQ(m.toQt(), Qt::ControlModifier | Qt::AltModifier);
    EXPECT_TRUE(Modifiers::fromQt(Qt::ShiftModifier | Qt::KeypadModifier).onlyShift());
    EXPECT_TRUE(Modifiers::fromQt(Qt::KeypadModifier).none());
}

TEST(InputEventsTest, AdapterDeliversPointerStructsInViewPoints) {
    QWidget view;
    view.resize(100, 80);
    Recorder rec;
    InputAdapter adapter(&view, &rec);
    QTest::mousePress(&view, Qt::LeftButton, Qt::ShiftModifier, QPoint(10, 20));
    // The move names no button. It has to arrive as a left-button drag because the press before it
    // has not been released.
    QTest::mouseMove(&view, QPoint(15, 22));
    QTest::mouseRelease(&view, Qt::LeftButton, Qt::ShiftModifier, QPoint(15, 22));

    // At least three, since only the first and last events and the drag are looked at. The size
    // has to be asserted before front() and back(), which are undefined on an empty vector.
    ASSERT_GE(rec.pointer.size(), 3u);
    const PointerEvent& press = rec.pointer.front();
    EXPECT_EQ(press.kind, PointerEvent::Kind::press);
    EXPECT_EQ(press.pos, QPointF(10, 20));
    EXPECT_EQ(press.button, MouseButton::left);
    EXPECT_TRUE(press.modifiers.shift);
    EXPECT_EQ(press.clickCount, 1);
    const PointerEvent& release = rec.pointer.back();
    EXPECT_EQ(release.kind, PointerEvent::Kind::release);
    EXPECT_EQ(release.clickCount, 1);
    // The move between them is a drag with its movement.
    auto drag = std::find_if(rec.pointer.begin(), rec.pointer.end(),
                             [](const auto& e) { return e.kind == PointerEvent::Kind::drag; });
    ASSERT_NE(drag, rec.pointer.end());
    EXPECT_EQ(drag->pos, QPointF(15, 22));
    // The delta is the step from the previous position: (15, 22) minus (10, 20).
    EXPECT_EQ(drag->delta, QPointF(5, 2));
    EXPECT_EQ(drag->button, MouseButton::left);
}

TEST(InputEventsTest, AdapterCountsDoubleAndTripleClicks) {
    QWidget view;
    view.resize(100, 80);
    Recorder rec;
    InputAdapter adapter(&view, &rec);
    // Three quick clicks on one spot: Qt reports the second as a double
    // click and the third as a plain press; the counts are our own.
    QTest::mouseClick(&view, Qt::LeftButton, {}, QPoint(30, 30));
    QTest::mouseDClick(&view, Qt::LeftButton, {}, QPoint(30, 30));
    QTest::mouseClick(&view, Qt::LeftButton, {}, QPoint(31, 30));
    const auto counts = rec.pressCounts();
    ASSERT_GE(counts.size(), 3u);
    EXPECT_EQ(counts.front(), 1);
    // Comparing with the number of presses avoids relying on how many presses mouseDClick sends.
    // If any press restarted the series, the last count would fall behind the size.
    EXPECT_EQ(counts.back(), int(counts.size()));
    EXPECT_GE(counts.back(), 3);
}

TEST(InputEventsTest, AdapterReportsKeysAndModifierChanges) {
    QWidget view;
    Recorder rec;
    InputAdapter adapter(&view, &rec);
    QTest::keyPress(&view, Qt::Key_Shift);
    QTest::keyClick(&view, Qt::Key_A, Qt::ShiftModifier);
    QTest::keyRelease(&view, Qt::Key_Shift, Qt::ShiftModifier);

    // Two entries exactly: a key event that leaves the modifier state as it was, such as the A
    // typed with Shift held, must not be reported as a change.
    ASSERT_EQ(rec.modifierChanges.size(), 2u);
    EXPECT_TRUE(rec.modifierChanges[0].shift);  // Shift went down
    EXPECT_FALSE(rec.modifierChanges[1].shift); // and up
    auto a = std::find_if(rec.keys.begin(), rec.keys.end(), [](const KeyEvent& k) {
        return k.key == Qt::Key_A && k.kind == KeyEvent::Kind::press;
    });
    ASSERT_NE(a, rec.keys.end());
    EXPECT_EQ(a->text.toLower(), "a");
    EXPECT_TRUE(a->modifiers.shift);
    EXPECT_FALSE(a->isRepeat);
    EXPECT_EQ(adapter.modifiers(), Modifiers{});
}

// Without a scan code the key under a shifted sign follows the US layout, so an exclamation mark
// gives 1 and a plus gives the equals key. The lookup applies only with Shift held and off the
// keypad; otherwise the key stays as it is, which the two plain plus cases pin down.
TEST(InputEventsTest, ShiftedDigitsKeepTheirUnshiftedKey) {
    QWidget view;
    Recorder rec;
    InputAdapter adapter(&view, &rec);
    struct Case {
        int key;
        Qt::KeyboardModifiers mods;
        int unshifted;
    };
    const Case cases[] = {
        {Qt::Key_Exclam, Qt::ShiftModifier, Qt::Key_1},
        {Qt::Key_ParenRight, Qt::ShiftModifier, Qt::Key_0},
        {Qt::Key_Plus, Qt::ShiftModifier, Qt::Key_Equal},
        {Qt::Key_A, Qt::ShiftModifier, Qt::Key_A},
        {Qt::Key_Plus, Qt::NoModifier, Qt::Key_Plus},                         // typed without Shift
        {Qt::Key_Plus, Qt::ShiftModifier | Qt::KeypadModifier, Qt::Key_Plus}, // keypad plus
    };
    for (const Case& c : cases) {
        rec.keys.clear();
        QTest::keyPress(&view, Qt::Key(c.key), c.mods);
        ASSERT_FALSE(rec.keys.empty());
        EXPECT_EQ(rec.keys.back().unshiftedKey, c.unshifted) << c.key;
        EXPECT_EQ(rec.keys.back().key, c.key);
    }
    // The factory used for hand-made events derives the unshifted key too, so tests that skip the
    // adapter see the same value.
    EXPECT_EQ(KeyEvent::press(Qt::Key_At, {.shift = true}).unshiftedKey, Qt::Key_2);
}

// When a scan code is present, the position decides rather than the sign: 10, 11 and 12 give the
// digits 1, 2 and 3, and 19 gives 0. That is how the equals sign yields 0 on the German layout,
// where the US table would not lead to a digit.
TEST(InputEventsTest, ShiftedDigitKeysGiveTheirDigitOnEveryLayout) {
    QWidget view;
    view.show();
    Recorder rec;
    InputAdapter adapter(&view, &rec);
    // What Shift with a main-row digit key types on German and UK layouts,
    // with the key's X keycode (its position).
    struct Case {
        const char* layout;
        int key;
        const char* text;
        quint32 scanCode;
        int digit;
    };
    const Case cases[] = {
        {"de", Qt::Key_Equal, "=", 19, Qt::Key_0},
        {"de", Qt::Key_Exclam, "!", 10, Qt::Key_1},
        {"de", Qt::Key_QuoteDbl, "\"", 11, Qt::Key_2},
        {"de", Qt::Key_section, "§", 12, Qt::Key_3},
        {"uk", Qt::Key_QuoteDbl, "\"", 11, Qt::Key_2},
        {"uk", Qt::Key_sterling, "£", 12, Qt::Key_3},
        {"us", Qt::Key_ParenRight, ")", 19, Qt::Key_0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.layout) + " " + c.text);
        rec.keys.clear();
        // Built by hand because this constructor takes the native scan code, which the QTest key
        // helpers do not let a test set.
        QKeyEvent press(QEvent::KeyPress, c.key, Qt::ShiftModifier, c.scanCode, 0, 0,
                        QString::fromUtf8(c.text));
        QApplication::sendEvent(&view, &press);
        ASSERT_FALSE(rec.keys.empty());
        EXPECT_EQ(rec.keys.back().unshiftedKey, c.digit);
        EXPECT_EQ(rec.keys.back().key, c.key);
    }
    // The keypad's digits are other keys.
    rec.keys.clear();
    QKeyEvent keypad(QEvent::KeyPress, Qt::Key_End, Qt::ShiftModifier | Qt::KeypadModifier, 87, 0,
                     0);
    QApplication::sendEvent(&view, &keypad);
    ASSERT_FALSE(rec.keys.empty());
    EXPECT_EQ(rec.keys.back().unshiftedKey, Qt::Key_End);
}

TEST(InputEventsTest, WatchedChildMapsPositionsAndKeepsWhatTheHandlerLeaves) {
    QWidget view;
    view.resize(200, 40);
    auto* edit = new QLineEdit(&view);
    edit->setGeometry(50, 10, 100, 20);
    Recorder rec;
    // Both answers are false so that the line edit goes on receiving its mouse and key events
    // after the recorder has seen them.
    rec.usePointer = false;
    rec.useKeys = false;
    InputAdapter adapter(&view, &rec);
    adapter.watch(edit);
    QTest::mousePress(edit, Qt::LeftButton, {}, QPoint(5, 5));
    ASSERT_FALSE(rec.pointer.empty());
    // Positions are in the view's coordinates: the child's origin (50, 10) plus the local point
    // (5, 5).
    EXPECT_EQ(rec.pointer.back().pos, QPointF(55, 15));
    QTest::mouseRelease(edit, Qt::LeftButton, {}, QPoint(5, 5));
    // Keys the handler leaves still reach the child.
    QTest::keyClicks(edit, "42");
    EXPECT_EQ(edit->text(), "42");
    EXPECT_FALSE(rec.keys.empty());
    // Keys it uses do not.
    rec.useKeys = true;
    QTest::keyClicks(edit, "7");
    EXPECT_EQ(edit->text(), "42");

    // Events the child leaves do not come round again through the view.
    rec.useKeys = false;
    rec.keys.clear();
    rec.pointer.clear();
    view.show();
    edit->setFocus();
    QTest::keyClick(edit, Qt::Key_F5); // a key the line edit ignores
    // Qt passes a key the child ignores on to its parent, which the adapter also listens to.
    // Without a guard against that second arrival there would be four entries here.
    EXPECT_EQ(rec.keys.size(), 2u);    // its press and its release, once each
    QTest::mouseMove(edit, QPoint(8, 6));
    const auto hovers = std::count_if(rec.pointer.begin(), rec.pointer.end(), [](const auto& e) {
        return e.kind == PointerEvent::Kind::hover;
    });
    EXPECT_EQ(hovers, 1);
}

TEST(InputEventsTest, AWheelNotchIsOneStepAndPixelDeltasStayPrecise) {
    QWidget view;
    view.resize(100, 100);
    view.show();
    Recorder rec;
    InputAdapter adapter(&view, &rec);
    // Whatever number of lines the desktop scrolls per notch.
    const int lines = QApplication::wheelScrollLines();
    // The setting belongs to the whole application, so the old value is kept and put back below. A
    // delta multiplied by it would give 3 for one notch instead of 1.
    QApplication::setWheelScrollLines(3);
    // Builds a wheel event of either sort: without a pixel delta it has no scroll phase, like a
    // mouse wheel, and with one it is an update within a scroll, like a touchpad.
    const auto wheel = [&](QPoint pixels, QPoint angle, Qt::KeyboardModifiers m) {
        QWheelEvent e(QPointF(10, 10), view.mapToGlobal(QPointF(10, 10)), pixels, angle,
                      Qt::NoButton, m, pixels.isNull() ? Qt::NoScrollPhase : Qt::ScrollUpdate,
                      false);
        QApplication::sendEvent(&view, &e);
    };
    wheel({}, {0, 120}, Qt::ControlModifier);  // one notch
    wheel({}, {0, -40}, Qt::NoModifier);       // a third of a notch (high-resolution wheel)
    wheel({}, {120, 0}, Qt::NoModifier);       // one notch sideways
    // Both deltas are given and disagree; the pixel delta has to win, giving (3, -7) and not one
    // step down.
    wheel({3, -7}, {0, -120}, Qt::NoModifier); // a touchpad
    // Restored before the first ASSERT, which leaves the test on failure and would otherwise leak
    // the changed setting into later tests.
    QApplication::setWheelScrollLines(lines);
    ASSERT_EQ(rec.scrolls.size(), 4u);
    EXPECT_FALSE(rec.scrolls[0].precise);
    EXPECT_EQ(rec.scrolls[0].delta, QPointF(0, 1));
    EXPECT_TRUE(rec.scrolls[0].modifiers.command);
    EXPECT_DOUBLE_EQ(rec.scrolls[1].delta.y(), -1.0 / 3);
    EXPECT_EQ(rec.scrolls[2].delta, QPointF(1, 0));
    EXPECT_TRUE(rec.scrolls[3].precise);
    EXPECT_EQ(rec.scrolls[3].delta, QPointF(3, -7));
}
