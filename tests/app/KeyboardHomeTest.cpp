// Where keys and wheel turns go in a shown document window driven with real
// events: after a click on any control of the inspector or the layers panel,
// after a popover or a menu closes, tool keys reach the canvas; the wheel
// over a pop-up menu scrolls the column and edits nothing.

#include "app/WindowController.h"
#include "canvas/CanvasView.h"
#include "document/Document.h"
#include "inspector/Inspector.h"
#include "platform/UndoManager.h"
#include "text/FontStore.h"
#include "ui/Buttons.h"
#include "ui/Field.h"
#include "ui/LayersPanel.h"
#include "ui/LayersPanelModel.h"
#include "ui/LayersPanelRows.h"
#include "ui/Swatch.h"

#include "support/FileHelpers.h"
#include "text/FontStoreSupport.h"

#include "AppTestSupport.h"
#include "WindowFixture.h"

#include <QAbstractButton>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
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

Item outlinedBox(double x, double y) {
    Item item = placed(Kind::rect(100, 100), x, y);
    item.fill = RGBA{1, 0, 0, 1};
    item.stroke = RGBA{0, 0, 0, 1};
    item.strokeWidth = 2;
    return item;
}

Item text(const Document& doc, double x, double y) {
    TextSpec hoi = doc.textDefaults;
    hoi.string = QStringLiteral("Hoi");
    Item item = placed(Kind::text(hoi), x, y);
    item.fill = RGBA{0, 0, 0, 1};
    return item;
}

class KeyboardHomeTest : public kestrova::testing::UntitledWindowFixture {
protected:
    void prepareFolder() override {
        // Roboto in three styles, for the Style pop-up.
        ASSERT_TRUE(test::writeAll(
            dir.filePath("Support/catalog.json"),
            test::compactCatalog({{"Roboto", "Sans Serif", {"400", "400i", "700"}}})));
    }
    void SetUp() override {
        UntitledWindowFixture::SetUp();
        if (HasFatalFailure()) return;
        win->window()->resize(1100, 700);
        win->window()->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(win->window()));
        settle();
    }
    void TearDown() override {
        while (QWidget* popup = QApplication::activePopupWidget())
            popup->close();
        UntitledWindowFixture::TearDown();
    }

    static void settle() {
        for (int i = 0; i < 4; ++i)
            QApplication::processEvents();
    }
    Inspector* panel() const { return win->inspector(); }
    CanvasView* canvas() const { return win->canvas(); }

    // A key typed as the platform delivers it: to the window that has the
    // keyboard, through its shortcuts to its focused widget.
    static void type(Qt::Key key) {
        QWindow* focus = QGuiApplication::focusWindow();
        ASSERT_NE(focus, nullptr);
        QTest::keyClick(focus, key);
        settle();
    }
    // O picks the ellipse tool on the canvas, V the move tool again.
    void expectToolKeysReachTheCanvas() {
        type(Qt::Key_O);
        EXPECT_EQ(canvas()->tool(), Tool::ellipse)
            << "focus: "
            << (QApplication::focusWidget() ? QApplication::focusWidget()->metaObject()->className()
                                            : "none");
        type(Qt::Key_V);
        EXPECT_EQ(canvas()->tool(), Tool::select);
    }
    // A click into the canvas gives it the keyboard, as a user starts.
    void startOnCanvas() {
        canvas()->setFocus(Qt::MouseFocusReason);
        settle();
        ASSERT_TRUE(canvas()->hasFocus());
    }
    void click(QWidget* w, QPoint at) {
        QTest::mouseClick(w, Qt::LeftButton, Qt::NoModifier, at);
        settle();
    }
    void click(QWidget* w) { click(w, w->rect().center()); }
    // Closes what a click opened (a popover, a pop-up list) with Escape.
    void closePopups() {
        for (int i = 0; i < 3 && QApplication::activePopupWidget(); ++i) {
            QWidget* popup = QApplication::activePopupWidget();
            QTest::keyClick(popup->focusWidget() ? popup->focusWidget() : popup, Qt::Key_Escape);
            settle();
        }
        ASSERT_EQ(QApplication::activePopupWidget(), nullptr);
    }

    // The buttons, check boxes, segments, swatches and pop-up menus of the
    // visible sections, except those that leave the window (exports, which
    // open a save panel).
    QList<QWidget*> controlsOfVisibleSections() const {
        QList<QWidget*> controls;
        for (const QString& key : panel()->sectionKeys(true)) {
            if (key == QLatin1String("export")) continue;
            for (QWidget* w : panel()->section(key)->findChildren<QWidget*>()) {
                if (!w->isVisibleTo(panel())) continue;
                if (qobject_cast<QAbstractButton*>(w) || qobject_cast<IconButton*>(w) ||
                    qobject_cast<TextButton*>(w) || qobject_cast<Swatch*>(w) ||
                    qobject_cast<QComboBox*>(w))
                    controls.append(w);
            }
        }
        return controls;
    }
};

QString nameOf(QWidget* w) {
    if (auto* b = qobject_cast<QAbstractButton*>(w)) return b->text();
    if (auto* b = qobject_cast<TextButton*>(w)) return b->title();
    if (auto* b = qobject_cast<IconButton*>(w)) return b->toolTip();
    return QString::fromLatin1(w->metaObject()->className());
}

// Every control of every section shown for a shape, a text, a picture and
// an empty selection: after its click (and the Escape that closes what it
// opened), O and V change the canvas's tool.
TEST_F(KeyboardHomeTest, ToolKeysReachTheCanvasAfterAClickOnAnyInspectorControl) {
    const Item shape = outlinedBox(40, 40), words = text(*doc, 300, 60), photo = picture(40, 300);
    doc->insert({shape, words, photo}, QStringLiteral("Insert"), false);
    doc->undoManager()->removeAllActions();
    const QList<std::pair<const char*, QList<Uuid>>> selections = {
        {"shape", {shape.id}}, {"text", {words.id}}, {"picture", {photo.id}}, {"nothing", {}}};
    int clicked = 0;
    for (const auto& [name, selection] : selections) {
        doc->setSelection(selection);
        settle();
        const QList<QWidget*> controls = controlsOfVisibleSections();
        for (int i = 0; i < controls.size(); ++i) {
            // Earlier clicks may have changed the drawing: each control
            // starts from the same selection, still shown.
            doc->setSelection(selection);
            settle();
            QPointer<QWidget> control = controls[i];
            if (!control || !control->isVisible() || !control->isEnabled()) continue;
            SCOPED_TRACE(std::string(name) + ": " + nameOf(control).toStdString());
            panel()->scrollArea()->ensureWidgetVisible(control, 0, 0);
            settle();
            startOnCanvas();
            click(control);
            closePopups();
            expectToolKeysReachTheCanvas();
            ++clicked;
        }
    }
    EXPECT_GE(clicked, 20);
}

// A click on the column's empty space, and a value typed into a field and
// left by a click on a check box: the value is committed before the box's
// action and the keys go to the canvas.
TEST_F(KeyboardHomeTest, ClickingBesideTheControlsOrLeavingAFieldGivesTheKeysToTheCanvas) {
    const Item photo = picture(40, 40);
    doc->insert({photo}, QStringLiteral("Insert"), false);
    doc->setSelection({photo.id});
    settle();

    startOnCanvas();
    QWidget* column = panel()->scrollArea()->widget();
    click(column, QPoint(column->width() / 2, column->height() - 4));
    expectToolKeysReachTheCanvas();

    Field* threshold = panel()->traceThreshold;
    panel()->scrollArea()->ensureWidgetVisible(threshold, 0, 0);
    settle();
    click(threshold->input());
    ASSERT_TRUE(threshold->input()->hasFocus());
    threshold->input()->selectAll();
    QTest::keyClicks(threshold->input(), QStringLiteral("200"));
    click(panel()->traceInvert);
    EXPECT_EQ(panel()->traceOptions.threshold, 200);
    EXPECT_TRUE(panel()->traceInvert->isChecked());
    expectToolKeysReachTheCanvas();
    // Delete, too, reaches the canvas and removes the selected picture.
    type(Qt::Key_Delete);
    EXPECT_TRUE(doc->drawing.items.isEmpty());
}

// A click on a row, on a row's eye and below the rows of the layers panel.
TEST_F(KeyboardHomeTest, ToolKeysReachTheCanvasAfterAClickInTheLayersPanel) {
    const Item a = outlinedBox(40, 40), b = outlinedBox(200, 40);
    doc->insert({a, b}, QStringLiteral("Insert"), false);
    settle();
    LayersOutline* list = win->layers()->outline();
    const QRect row = list->visualRect(win->layers()->model()->indexOf(a.id));
    ASSERT_TRUE(row.isValid());
    const QPoint eye = LayerCell::eyeRect(QRectF(row)).center().toPoint();
    const struct {
        const char* name;
        QPoint at;
        QList<Uuid> selection;
    } clicks[] = {
        {"row", QPoint(row.left() + row.width() / 3, row.center().y()), {a.id}},
        {"eye", eye, {a.id}},
        {"below the rows", QPoint(row.center().x(), list->viewport()->height() - 4), {}},
    };
    for (const auto& c : clicks) {
        SCOPED_TRACE(c.name);
        startOnCanvas();
        click(list->viewport(), c.at);
        EXPECT_EQ(doc->selection(), c.selection);
        expectToolKeysReachTheCanvas();
    }
}

// File opened from the menu bar and closed with Escape, or by a click
// outside it; the colour popover of the fill closed the same ways.
TEST_F(KeyboardHomeTest, ToolKeysReachTheCanvasAfterAMenuOrPopoverCloses) {
    const Item shape = outlinedBox(40, 40);
    doc->insert({shape}, QStringLiteral("Insert"), false);
    doc->setSelection({shape.id});
    settle();
    QMenuBar* bar = win->window()->menuBar();
    QAction* file = nullptr;
    for (QAction* a : bar->actions())
        if (a->text().remove(QLatin1Char('&')) == QLatin1String("File")) file = a;
    ASSERT_NE(file, nullptr);

    const auto openers = std::vector<std::pair<const char*, std::function<void()>>>{
        {"File menu", [&] { click(bar, bar->actionGeometry(file).center()); }},
        {"fill colour", [&] { click(panel()->fillSwatch); }},
    };
    for (const auto& [name, open] : openers) {
        for (const bool escape : {true, false}) {
            SCOPED_TRACE(std::string(name) + (escape ? ", Escape" : ", click outside"));
            startOnCanvas();
            open();
            QWidget* popup = QApplication::activePopupWidget();
            ASSERT_NE(popup, nullptr);
            if (escape) {
                QTest::keyClick(popup->focusWidget() ? popup->focusWidget() : popup,
                                Qt::Key_Escape);
            } else {
                // The platform gives a popup the presses outside it.
                const QPoint outside = popup->mapFromGlobal(
                    canvas()->mapToGlobal(QPoint(canvas()->width() / 2, canvas()->height() / 2)));
                QTest::mouseClick(popup, Qt::LeftButton, Qt::NoModifier, outside);
            }
            settle();
            if (QApplication::activePopupWidget() == popup && !escape) {
                // A popover that stays open on outside presses closes on Escape.
                QTest::keyClick(popup, Qt::Key_Escape);
                settle();
            }
            ASSERT_EQ(QApplication::activePopupWidget(), nullptr);
            // A popup never takes the keyboard from its window on a desktop;
            // the offscreen platform hands it to the popup and forgets it.
            if (!QGuiApplication::focusWindow()) win->window()->activateWindow();
            ASSERT_TRUE(
                QTest::qWaitFor([] { return QGuiApplication::focusWindow() != nullptr; }, 5000));
            expectToolKeysReachTheCanvas();
        }
    }
}

// One notch over the text's Style pop-up and over the artboard's preset
// pop-up: the document keeps its state and undo history, and the column
// scrolls where it can.
TEST_F(KeyboardHomeTest, WheelOverAPopUpMenuScrollsTheColumnAndEditsNothing) {
    const Item words = text(*doc, 300, 60);
    doc->insert({words}, QStringLiteral("Insert"), false);
    doc->addBoard(Rect{0, 0, 200, 200});
    const Uuid board = doc->drawing.boards.front().id;
    doc->undoManager()->removeAllActions();
    // Short enough that both columns scroll.
    win->window()->resize(1000, 560);
    settle();
    struct Case {
        const char* name;
        std::function<void()> select;
        QComboBox* popup;
    };
    const Case cases[] = {
        {"style", [&] { doc->setSelection({words.id}); }, panel()->stylePopup},
        {"artboard preset", [&] { doc->setSelectedBoard(board); }, panel()->boardPreset}};
    QScrollBar* bar = panel()->scrollArea()->verticalScrollBar();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        c.select();
        settle();
        ASSERT_TRUE(c.popup->isVisible());
        ASSERT_GT(c.popup->count(), 1);
        bar->setValue(0);
        settle();
        ASSERT_GT(bar->maximum(), 0);
        const Drawing before = doc->drawing;
        const int choice = c.popup->currentIndex();
        // Away from the user while at the top, then towards the user.
        for (const int notch : {120, -120}) {
            const int scrolled = bar->value();
            QWidget* top = win->window();
            const QPointF pos = c.popup->mapTo(top, QPointF(c.popup->rect().center()));
            QWheelEvent e(pos, top->mapToGlobal(pos), QPoint(), QPoint(0, notch), Qt::NoButton,
                          Qt::NoModifier, Qt::NoScrollPhase, false);
            QSpontaneKeyEvent::setSpontaneous(&e);
            qApp->notify(top->windowHandle(), &e);
            settle();
            if (notch < 0) {
                EXPECT_GT(bar->value(), scrolled);
            }
        }
        EXPECT_EQ(c.popup->currentIndex(), choice);
        EXPECT_TRUE(doc->drawing == before);
        EXPECT_FALSE(doc->undoManager()->canUndo());
    }
}

} // namespace
