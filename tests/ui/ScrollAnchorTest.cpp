// A scrolling column keeps the row the user scrolled to where it was in the
// view while the program shows, hides and resizes rows above it, and only
// after it said the shown rows changed; a scroll of the user's ends that.
#include "ui/ScrollAnchor.h"

#include <QApplication>
#include <QFrame>
#include <QScrollArea>
#include <QScrollBar>
#include <QTest>
#include <QVBoxLayout>
#include <QWheelEvent>
#include <QWindow>
#include <QtTest/qtestspontaneevent.h>

#include <gtest/gtest.h>

#include <functional>
#include <memory>

namespace kestrova {
namespace {

class ScrollAnchorTest : public ::testing::Test {
protected:
    void SetUp() override {
        area->setFixedSize(200, 200);
        area->setWidgetResizable(true);
        auto* column = new QWidget;
        auto* stack = new QVBoxLayout(column);
        stack->setSpacing(0);
        stack->setContentsMargins(0, 0, 0, 0);
        for (int i = 0; i < 8; ++i) {
            auto* row = new QFrame;
            row->setFixedHeight(100);
            stack->addWidget(row);
            rows.append(row);
        }
        stack->addStretch(1);
        area->setWidget(column);
        anchor = new ScrollAnchor(area.get(), [this] {
            QList<QWidget*> shown;
            for (QWidget* row : rows)
                if (!row->isHidden()) shown.append(row);
            return shown;
        });
        area->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(area.get()));
        settle();
        ASSERT_GT(bar()->maximum(), 400);
    }

    // Lets the posted layouts run to their end.
    static void settle() {
        for (int i = 0; i < 4; ++i)
            QApplication::processEvents();
    }
    QScrollBar* bar() const { return area->verticalScrollBar(); }
    // One notch of a mouse wheel towards the user over the middle of the
    // view, delivered to the window as the platform delivers it.
    void wheelDown() {
        const QPointF pos =
            area->viewport()->mapTo(area.get(), QPointF(area->viewport()->rect().center()));
        QWheelEvent e(pos, area->mapToGlobal(pos), QPoint(), QPoint(0, -120), Qt::NoButton,
                      Qt::NoModifier, Qt::NoScrollPhase, false);
        QSpontaneKeyEvent::setSpontaneous(&e);
        // As QTest delivers its mouse events: notify() keeps the flag, and
        // Qt hands a spontaneous wheel up from the row under the pointer.
        qApp->notify(area->windowHandle(), &e);
        settle();
    }
    // Scrolls with the wheel until the view begins in the fourth row or
    // below, and returns the row anchored there.
    QWidget* scrollIntoTheMiddle() {
        for (int notch = 0; notch < 40 && bar()->value() < 320; ++notch)
            wheelDown();
        return anchor->anchor();
    }
    // Where a row begins, measured from the top of the view.
    int fromTop(const QWidget* row) const { return row->y() - bar()->value(); }

    std::unique_ptr<QScrollArea> area = std::make_unique<QScrollArea>();
    QList<QWidget*> rows;
    ScrollAnchor* anchor = nullptr;
};

// Rows above the anchored one come and go or change height, and the column
// may be too short in between to scroll at all, with or without the
// anchored row: once the shown rows are said to have changed, the anchored
// row is where it was in the view after every later layout.
TEST_F(ScrollAnchorTest, TheAnchoredRowStaysInPlaceThroughChangesAbove) {
    struct Step {
        const char* name;
        std::function<void(QList<QWidget*>& rows, QWidget* anchored)> change;
    };
    const auto showAll = [](QList<QWidget*>& r, QWidget*) {
        for (QWidget* row : r)
            row->show();
    };
    const QList<Step> steps = {
        {"the first row hidden", [](auto& r, QWidget*) { r[0]->hide(); }},
        {"a row above grows", [](auto& r, QWidget*) { r[1]->setFixedHeight(260); }},
        {"a row above shrinks", [](auto& r, QWidget*) { r[2]->setFixedHeight(30); }},
        // The column keeps its height: only its relayout tells.
        {"a row above grows as one below shrinks as much",
         [](auto& r, QWidget* anchored) {
             r[1]->setFixedHeight(r[1]->height() + 60);
             r.back()->setFixedHeight(r.back()->height() - 60);
             ASSERT_NE(r.back(), anchored);
         }},
        {"every row but the anchored one hidden",
         [](auto& r, QWidget* anchored) {
             for (QWidget* row : r)
                 if (row != anchored) row->hide();
         }},
        {"every row shown again", showAll},
        {"every row hidden",
         [](auto& r, QWidget*) {
             for (QWidget* row : r)
                 row->hide();
         }},
        {"every row shown once more", showAll},
    };
    QWidget* anchored = scrollIntoTheMiddle();
    ASSERT_TRUE(anchored);
    const int before = fromTop(anchored);
    ASSERT_LT(before, area->viewport()->height());
    ASSERT_GT(bar()->value(), 0);
    for (const Step& s : steps) {
        SCOPED_TRACE(s.name);
        const QList<QWidget*> shownBefore = [&] {
            QList<QWidget*> shown;
            for (QWidget* row : rows)
                if (!row->isHidden()) shown.append(row);
            return shown;
        }();
        s.change(rows, anchored);
        bool setChanged = false;
        for (QWidget* row : rows)
            setChanged |= row->isHidden() == shownBefore.contains(row);
        if (setChanged) anchor->rowsChanged();
        settle();
        // A column too short to scroll begins at the top.
        if (bar()->maximum() == 0) {
            EXPECT_EQ(bar()->value(), 0);
            continue;
        }
        EXPECT_EQ(fromTop(anchored), before);
        EXPECT_EQ(anchor->anchor(), anchored);
    }
}

// Without being told the shown rows changed, the anchor keeps the scroll
// position through a row above growing; after a scroll of the user's it lets
// go of the row it held.
TEST_F(ScrollAnchorTest, OnlyAChangedSetOfRowsMovesTheViewAndTheUserEndsIt) {
    QWidget* anchored = scrollIntoTheMiddle();
    ASSERT_TRUE(anchored);
    const int position = bar()->value();
    rows[1]->setFixedHeight(180);
    settle();
    EXPECT_EQ(bar()->value(), position);

    // Held: a row above growing moves the view with the row.
    rows[0]->hide();
    anchor->rowsChanged();
    settle();
    const int held = fromTop(anchored);
    rows[1]->setFixedHeight(260);
    settle();
    EXPECT_EQ(fromTop(anchored), held);

    // The user scrolls: the view stays where the user put it.
    wheelDown();
    const int chosen = bar()->value();
    rows[1]->setFixedHeight(100);
    settle();
    EXPECT_EQ(bar()->value(), chosen);
}

// At the top of the column there is no anchor, and a changed set of rows
// leaves the view at the top.
TEST_F(ScrollAnchorTest, AtTheTopNothingIsHeld) {
    wheelDown();
    bar()->setValue(0);
    settle();
    EXPECT_EQ(anchor->anchor(), nullptr);
    rows[0]->hide();
    anchor->rowsChanged();
    settle();
    EXPECT_EQ(bar()->value(), 0);
}

} // namespace
} // namespace kestrova
