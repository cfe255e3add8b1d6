// The document window's questions about its file, asked in real modal
// message boxes that the test answers: Revert to Saved asks before it
// throws edits away, and a file changed by another program is noticed when
// the window becomes active and never written over.

#include "app/CommandRouter.h"
#include "app/WidgetFeedback.h"
#include "app/WindowController.h"
#include "canvas/CanvasView.h"
#include "document/Document.h"
#include "platform/DocumentController.h"

#include "support/FileHelpers.h"

#include "AppTestSupport.h"
#include "WindowSupport.h"

#include <QAbstractButton>
#include <QApplication>
#include <QFile>
#include <QMessageBox>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <gtest/gtest.h>

using namespace kestrova;
using kestrova::testing::contents;
using kestrova::testing::put;

namespace {

// Answers the next modal message box by clicking the button with the
// title given, noting its text and informative text; waits for the box to
// come up rather than for any time.
class BoxAnswer : public QObject {
public:
    // Polling starts at construction, so create the object before the action that brings up the
    // box. A modal box can hold up the test's own next statement until it closes, and the timer
    // still fires in the box's event loop.
    explicit BoxAnswer(QString button) : button_(std::move(button)) {
        timer_.setInterval(5);
        QObject::connect(&timer_, &QTimer::timeout, this, [this] { look(); });
        timer_.start();
    }
    bool answered = false;
    QString text;
    QString informative;
    QStringList buttons;

private:
    // A tick that finds no active modal message box leaves the timer running for another try 5 ms
    // later. The first box found stops it, so one BoxAnswer deals with one box only.
    void look() {
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        if (!box) return;
        timer_.stop();
        text = box->text();
        informative = box->informativeText();
        // Titles are gathered in a separate pass because the clicking loop returns at its first
        // match and would leave the list short.
        for (QAbstractButton* b : box->buttons())
            buttons.append(b->text());
        for (QAbstractButton* b : box->buttons())
            if (b->text() == button_) {
                answered = true;
                QTest::mouseClick(b, Qt::LeftButton);
                return;
            }
        // Without a matching button the box is still closed, so the test fails on answered being
        // false and does not hang in the box.
        box->reject();
    }
    QString button_;
    QTimer timer_;
};

class DocumentFileWindowTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(dir.isValid());
        kestrova::testing::isolateSettingsAndFonts(dir, "DocumentFileWindowTest");
        controller = kestrova::testing::windowedDocuments(dir);
        Feedback::install(&feedback);
    }
    void TearDown() override {
        // The installed pointer refers to a fixture member, so it is withdrawn before the fixture
        // is destroyed.
        Feedback::install(nullptr);
        controller.reset();
        Document::setWindowControllerFactory({});
        FontStore::setShared(nullptr);
    }
    // Gives back an empty result when the document cannot be opened, which is why the tests check
    // doc for null first. It relies on the opened document having at least one window controller.
    kestrova::testing::OpenWindow openFile(const QString& path) {
        auto* doc = static_cast<Document*>(controller->openDocument(path));
        if (!doc) return {};
        auto* win = static_cast<WindowController*>(doc->windowControllers().front().get());
        win->window()->show();
        win->window()->activateWindow();
        QCoreApplication::processEvents();
        return {doc, win};
    }
    // Writes an empty document's serialized form under the fixture's temporary directory, so later
    // comparisons start from a file without items.
    QString writeDocument(const char* name) {
        const QString path = dir.filePath(QString::fromUtf8(name));
        put(path, Document(DocumentBase::Undo::none).data(QStringLiteral("kestrova")));
        return path;
    }
    bool send(WindowController* win, const char* action) {
        return CommandRouter::shared().tryToPerform(QString::fromUtf8(action), nullptr,
                                                    win->canvas());
    }
    // Grid size 18 through the canvas's own shortcut would need a menu;
    // a drawn rectangle is a real edit made with real events.
    void drawRectangle(WindowController* win) {
        CanvasView* canvas = win->canvas();
        canvas->setFocus();
        QTest::keyClick(canvas, Qt::Key_R);
        // The drag runs from 40 left and 30 above the centre to 40 right and 30 below it. In a 400
        // by 300 canvas the centre is (199, 149), so it goes from (159, 119) to (239, 179).
        const QPoint from = canvas->rect().center() - QPoint(40, 30);
        QTest::mousePress(canvas, Qt::LeftButton, Qt::NoModifier, from);
        QTest::mouseMove(canvas, from + QPoint(40, 30));
        QTest::mouseMove(canvas, from + QPoint(80, 60));
        QTest::mouseRelease(canvas, Qt::LeftButton, Qt::NoModifier, from + QPoint(80, 60));
    }

    QTemporaryDir dir;
    WidgetFeedback feedback;
    std::unique_ptr<DocumentController> controller;
};

} // namespace

TEST_F(DocumentFileWindowTest, RevertToSavedAsksBeforeItThrowsEditsAway) {
    const QString path = writeDocument("card.kestrova");
    const auto [doc, win] = openFile(path);
    ASSERT_NE(doc, nullptr);
    const QByteArray saved = contents(path);
    drawRectangle(win);
    ASSERT_EQ(doc->drawing.items.size(), 1);
    // Autosaving writes the edit into the document's own file, so its bytes no longer match the
    // saved ones. Reverting therefore cannot succeed by just reading the file again.
    controller->autosaveAll();
    ASSERT_NE(contents(path), saved);

    {
        BoxAnswer cancel(QStringLiteral("Cancel"));
        ASSERT_TRUE(send(win, "revertDocumentToSaved:"));
        ASSERT_TRUE(cancel.answered);
        EXPECT_EQ(cancel.text, "Revert to the saved version of \u201Ccard\u201D?");
        EXPECT_TRUE(cancel.informative.contains("will be lost"))
            << cancel.informative.toStdString();
        EXPECT_EQ(cancel.buttons, (QStringList{"Revert", "Cancel"}));
    }
    // Cancel must leave all three as they were: the drawn item, the undo history and the autosaved
    // file.
    EXPECT_EQ(doc->drawing.items.size(), 1);
    EXPECT_TRUE(doc->undoManager()->canUndo());
    EXPECT_NE(contents(path), saved);

    {
        BoxAnswer revert(QStringLiteral("Revert"));
        ASSERT_TRUE(send(win, "revertDocumentToSaved:"));
        ASSERT_TRUE(revert.answered);
    }
    EXPECT_TRUE(doc->drawing.items.isEmpty());
    EXPECT_EQ(contents(path), saved);
}

TEST_F(DocumentFileWindowTest, AFileChangedByAnotherProgramIsNoticedWhenTheWindowComesBack) {
    const QString path = writeDocument("card.kestrova");
    const auto [doc, win] = openFile(path);
    ASSERT_NE(doc, nullptr);
    drawRectangle(win);
    controller->autosaveAll();
    // Kept to show at the end that the window's own earlier version was not written back over the
    // other program's.
    const QByteArray autosaved = contents(path);

    // Another program's version, written elsewhere and renamed over the
    // file while another window is in front.
    QWidget other;
    other.show();
    other.activateWindow();
    QCoreApplication::processEvents();
    Document theirs(DocumentBase::Undo::none);
    // A grid size of 36 marks the other version, so the test can tell which one the window shows
    // after reverting.
    theirs.drawing.gridSize = 36;
    put(path + ".other", theirs.data(QStringLiteral("kestrova")));
    // QFile::rename does not replace an existing file, so the old one has to go first.
    QFile::remove(path);
    ASSERT_TRUE(QFile::rename(path + ".other", path));
    // This edit comes after the file was replaced, so the window holds a change of its own: two
    // items here, none after Revert.
    drawRectangle(win);
    ASSERT_EQ(doc->drawing.items.size(), 2);

    // Set up before activation, since becoming active is what raises the question.
    BoxAnswer revert(QStringLiteral("Revert"));
    win->window()->activateWindow();
    ASSERT_TRUE(QTest::qWaitFor([&] { return revert.answered; }, 60000));
    EXPECT_EQ(revert.text,
              "The file \u201Ccard.kestrova\u201D has been changed by another program.");
    EXPECT_EQ(revert.buttons, (QStringList{"Save a Copy", "Revert", "Cancel"}));
    // answered turns true just before the click is sent, so remaining events are processed before
    // the document is examined.
    QCoreApplication::processEvents();
    EXPECT_EQ(doc->drawing.gridSize, 36);
    EXPECT_TRUE(doc->drawing.items.isEmpty());
    EXPECT_FALSE(doc->isEdited());
    EXPECT_NE(contents(path), autosaved);

    // Ctrl+S afterwards writes the window's version into the file again.
    drawRectangle(win);
    // The other window is closed and activation confirmed below, because the Ctrl+S shortcut
    // depends on the document window being active.
    other.close();
    win->window()->activateWindow();
    QCoreApplication::processEvents();
    ASSERT_EQ(QApplication::activeWindow(), win->window());
    QTest::keyClick(win->window(), Qt::Key_S, Qt::ControlModifier);
    // The saved file carries the grid size of 36 taken over by the revert, so this save builds on
    // the other program's version.
    EXPECT_TRUE(contents(path).contains("\"gridSize\":36"));
    EXPECT_FALSE(doc->isEdited());
}
