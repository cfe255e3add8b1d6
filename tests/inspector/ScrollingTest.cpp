// The inspector's scroll column under the wheel: fields lying under the
// pointer pass the wheel on to the column.
#include "inspector/InspectorSupport.h"

#include <QScrollArea>
#include <QScrollBar>
#include <QTest>
#include <QWheelEvent>
#include <QWindow>

namespace kestrova::test {
namespace {

class ScrollingTest : public InspectorTest {
protected:
    void SetUp() override {
        InspectorTest::SetUp();
        // Short enough that the column scrolls.
        panel->setFixedSize(240, 300);
        panel->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(panel.get()));
    }
    QScrollBar* bar() const { return panel->scrollArea()->verticalScrollBar(); }
    // One notch of a mouse wheel towards the user at a point of a widget,
    // delivered to the panel's window, which finds the widget under it.
    void wheel(QWidget* over, QPoint at) {
        QWindow* window = panel->windowHandle();
        const QPointF pos = over->mapTo(panel.get(), QPointF(at));
        QWheelEvent e(pos, panel->mapToGlobal(pos), QPoint(), QPoint(0, -120), Qt::NoButton,
                      Qt::NoModifier, Qt::NoScrollPhase, false);
        QApplication::sendEvent(window, &e);
        QApplication::processEvents();
    }
};

TEST_F(ScrollingTest, TheWheelOverAFieldScrollsTheColumn) {
    add({rect(0, 0, 10, 10, red)});
    QApplication::processEvents();
    ASSERT_GT(bar()->maximum(), 0);
    Field* field = panel->wField;
    const QString shown = field->input()->text();
    const QPoint middle = field->input()->rect().center();
    ASSERT_EQ(panel->childAt(field->input()->mapTo(panel.get(), middle)), field->input());

    wheel(field->input(), middle);
    EXPECT_GT(bar()->value(), 0);
    EXPECT_EQ(field->input()->text(), shown);

    // A field with the keyboard focus steps nothing either.
    bar()->setValue(0);
    QApplication::processEvents();
    field->input()->setFocus();
    wheel(field->input(), middle);
    EXPECT_GT(bar()->value(), 0);
    EXPECT_EQ(field->input()->text(), shown);
}

} // namespace
} // namespace kestrova::test
