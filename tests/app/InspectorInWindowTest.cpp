// The inspector of a shown document window as a user works it: clicks on the
// canvas change the selection, the wheel scrolls the inspector's column.

#include "app/WindowController.h"
#include "canvas/CanvasView.h"
#include "document/Document.h"
#include "inspector/Inspector.h"
#include "platform/UndoManager.h"
#include "text/FontStore.h"
#include "ui/Buttons.h"
#include "ui/FontPicker.h"
#include "ui/LayersPanel.h"
#include "ui/LayersPanelModel.h"

#include "support/FileHelpers.h"
#include "text/FontStoreSupport.h"

#include "AppTestSupport.h"
#include "WindowFixture.h"

#include <QApplication>
#include <QLineEdit>
#include <QScrollArea>
#include <QScrollBar>
#include <QTemporaryDir>
#include <QTest>
#include <QWheelEvent>
#include <QWindow>
#include <QtTest/qtestspontaneevent.h>
#include <gtest/gtest.h>

using namespace kestrova;
using kestrova::testing::contents;
using kestrova::testing::picture;
using kestrova::testing::placed;

namespace {

Item box(double x, double y) {
    Item item = placed(Kind::rect(100, 100), x, y);
    item.fill = RGBA{1, 0, 0, 1};
    return item;
}

class InspectorInWindowTest : public kestrova::testing::UntitledWindowFixture {
protected:
    void prepareFolder() override {
        // Two families in the font picker (Lora is never fetched: no network).
        ASSERT_TRUE(test::writeAll(
            dir.filePath("Support/catalog.json"),
            test::compactCatalog({{"Roboto", "Sans Serif", {"400"}}, {"Lora", "Serif", {"400"}}})));
    }
    void SetUp() override {
        UntitledWindowFixture::SetUp();
        if (HasFatalFailure()) return;
        // Short enough that a picture's column scrolls.
        win->window()->resize(1000, 560);
        win->window()->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(win->window()));
        settle();
    }
    // Lets the posted layouts of the panel run to their end.
    static void settle() {
        for (int i = 0; i < 4; ++i)
            QApplication::processEvents();
    }
    Inspector* panel() const { return win->inspector(); }
    QScrollBar* bar() const { return panel()->scrollArea()->verticalScrollBar(); }

    // A click of the left button on the canvas at a point of the drawing.
    void clickAt(Point world) {
        CanvasView* canvas = win->canvas();
        const Point at = canvas->toView(world);
        QTest::mouseClick(canvas, Qt::LeftButton, Qt::NoModifier,
                          QPoint(int(std::lround(at.x)), int(std::lround(at.y))));
        settle();
    }
    // One notch of the wheel towards the user over the middle of the column,
    // delivered to the window as the platform delivers it (spontaneous: Qt
    // hands it up from the widget under the pointer until one takes it).
    void wheelDown() {
        QWidget* viewport = panel()->scrollArea()->viewport();
        QWidget* top = win->window();
        const QPointF pos = viewport->mapTo(top, QPointF(viewport->rect().center()));
        QWheelEvent e(pos, top->mapToGlobal(pos), QPoint(), QPoint(0, -120), Qt::NoButton,
                      Qt::NoModifier, Qt::NoScrollPhase, false);
        QSpontaneKeyEvent::setSpontaneous(&e);
        // As QTest delivers its mouse events: notify() keeps the flag.
        qApp->notify(top->windowHandle(), &e);
        settle();
    }
    // Where a section begins, measured from the top of the view.
    int fromTop(const QString& key) const { return panel()->section(key)->y() - bar()->value(); }
};

// The user scrolls a picture's column until its trace section begins near
// the top and then clicks elsewhere on the canvas and back on the picture:
// the trace section is where it was. Through another selection whose
// column is shorter, or empty, the section comes back; through another
// picture the scroll position stays as it is.
TEST_F(InspectorInWindowTest, ReselectingAPictureBringsBackTheSectionTheUserScrolledTo) {
    const Item rect = box(40, 40);
    const Item first = picture(40, 300);
    const Item second = picture(300, 300);
    doc->insert({rect, first, second}, QStringLiteral("Insert"), false);
    doc->undoManager()->removeAllActions();
    win->canvas()->fitAll();
    settle();

    const Point onRect{90, 90}, onFirst{115, 350}, onSecond{375, 350}, onNothing{260, 120};
    const QString trace = QStringLiteral("trace");
    struct Case {
        const char* name;
        QList<Point> clicks;
        bool samePosition; // the same sections all the way
    };
    const QList<Case> cases = {
        {"a rectangle in between", {onRect, onFirst}, false},
        {"nothing in between", {onNothing, onFirst}, false},
        {"another picture", {onSecond}, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        clickAt(onFirst);
        ASSERT_EQ(doc->selection(), QList<Uuid>({first.id}));
        ASSERT_FALSE(panel()->section(trace)->isHidden());
        bar()->setValue(0);
        settle();
        for (int notch = 0; notch < 20 && fromTop(trace) > 40 && bar()->value() < bar()->maximum();
             ++notch)
            wheelDown();
        const int before = fromTop(trace);
        const int position = bar()->value();
        ASSERT_GT(position, 0);
        ASSERT_LT(before, panel()->scrollArea()->viewport()->height() / 2);

        for (const Point at : c.clicks)
            clickAt(at);
        ASSERT_FALSE(panel()->section(trace)->isHidden());
        EXPECT_EQ(fromTop(trace), before);
        if (c.samePosition) {
            EXPECT_EQ(bar()->value(), position);
        }
    }
}

// T, a click and "Mira" typed on the canvas, then a family picked in the
// font picker while the typing goes on: the family button shows the new
// family and the layers row the typed name before the editing ends.
TEST_F(InspectorInWindowTest, TextSectionAndLayerNameFollowTheTyping) {
    CanvasView* canvas = win->canvas();
    canvas->setFocus();
    QTest::keyClick(canvas, Qt::Key_T);
    QTest::mouseClick(canvas, Qt::LeftButton, Qt::NoModifier, canvas->rect().center());
    ASSERT_TRUE(canvas->mode.isText());
    QTest::keyClicks(canvas, QStringLiteral("Mira"));
    settle();
    ASSERT_EQ(doc->selection().size(), 1);
    const Uuid typed = doc->selection().front();
    LayersPanelModel* rows = win->layers()->model();
    EXPECT_EQ(rows->data(rows->indexOf(typed)).toString(), QStringLiteral("Mira"));

    Inspector* inspector = panel();
    QTest::mouseClick(inspector->familyButton, Qt::LeftButton, Qt::NoModifier,
                      inspector->familyButton->rect().center());
    FontPicker* picker = inspector->fontPicker();
    ASSERT_TRUE(picker && picker->popover());
    QTest::keyClick(picker->search(), Qt::Key_Down);
    settle();
    ASSERT_TRUE(canvas->mode.isText());
    const QString family = doc->drawing.find(typed)->kind.asText()->family;
    ASSERT_NE(family, QStringLiteral("Roboto"));
    EXPECT_EQ(inspector->familyButton->title().trimmed().section(QStringLiteral("  "), 0, 0),
              family);
    picker->close();

    // Typing on keeps the name in step; the end of the edit leaves it.
    canvas->setFocus();
    QTest::keyClicks(canvas, QStringLiteral("bel"));
    settle();
    EXPECT_EQ(rows->data(rows->indexOf(typed)).toString(), QStringLiteral("Mirabel"));
    QTest::keyClick(canvas, Qt::Key_Escape);
    settle();
    EXPECT_FALSE(canvas->mode.isText());
    EXPECT_EQ(doc->drawing.find(typed)->name, QStringLiteral("Mirabel"));
    EXPECT_EQ(rows->data(rows->indexOf(typed)).toString(), QStringLiteral("Mirabel"));
}

} // namespace
