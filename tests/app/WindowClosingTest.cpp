// Nothing typed or drawn is lost by the window's file paths: closing and
// quitting end the canvas's modes and ask, a document whose edits cannot be
// written keeps its window (and stops a quit), autosave writes the text
// being typed without ending it, writes that do not fit are reported, the
// saved version stays revertible after autosaves, and the window frame is
// saved as it moves. Real windows, real key and mouse events.

#include "app/AppDelegate.h"
#include "app/CommandRouter.h"
#include "app/FileDialogs.h"
#include "app/WindowController.h"
#include "canvas/CanvasView.h"
#include "document/Document.h"
#include "platform/DocumentController.h"
#include "platform/Feedback.h"
#include "platform/UndoManager.h"
#include "text/FontStore.h"

#include "support/FileHelpers.h"

#include "AppTestSupport.h"
#include "WindowFixture.h"

#include <QApplication>
#include <QLabel>
#include <QSettings>
#include <QTemporaryDir>
#include <QTest>
#include <gtest/gtest.h>

using namespace kestrova;
using kestrova::testing::contents;
using kestrova::testing::FileSizeLimit;
using kestrova::testing::put;

namespace {

// The strings of every text item in the drawing.
QStringList texts(const Document& doc) {
    QStringList out;
    for (const Item& item : doc.drawing.items)
        if (const TextSpec* textSpec = item.kind.asText()) out.append(textSpec->string);
    return out;
}

class WindowClosingTest : public kestrova::testing::WindowFixture {
protected:
    QString writeDocument(const char* name) {
        const QString path = dir.filePath(QString::fromUtf8(name));
        put(path, Document(DocumentBase::Undo::none).data(QStringLiteral("kestrova")));
        return path;
    }
    WindowController* windowOf(DocumentBase* doc) {
        auto* win = static_cast<WindowController*>(doc->windowControllers().front().get());
        win->window()->show();
        win->window()->activateWindow();
        QCoreApplication::processEvents();
        return win;
    }
    // T, a click on the canvas and the keys of the text, as a person types.
    void typeNewText(WindowController* win, const QString& text) {
        CanvasView* canvas = win->canvas();
        canvas->setFocus();
        QTest::keyClick(canvas, Qt::Key_T);
        ASSERT_EQ(canvas->tool(), Tool::text);
        QTest::mouseClick(canvas, Qt::LeftButton, Qt::NoModifier, canvas->rect().center());
        ASSERT_TRUE(canvas->mode.isText());
        QTest::keyClicks(canvas, text);
    }
    // The document of the file with its window shown and active; null
    // when it does not open.
    kestrova::testing::OpenWindow openFile(const QString& path) {
        auto* doc = static_cast<Document*>(controller->openDocument(path));
        return {doc, doc ? windowOf(doc) : nullptr};
    }
    bool send(WindowController* win, const char* action) {
        return CommandRouter::shared().tryToPerform(QString::fromUtf8(action), nullptr,
                                                    win->canvas());
    }
};

} // namespace

TEST_F(WindowClosingTest, TypingMarksTheWindowEditedAndClosingAsksAboutIt) {
    auto* doc = static_cast<Document*>(controller->newDocument());
    WindowController* win = windowOf(doc);
    QStringList asked;
    WindowController::setSaveQuestion([&](const QString& name) {
        asked << name;
        return WindowController::SaveAnswer::cancel;
    });
    typeNewText(win, QStringLiteral("Important"));
    EXPECT_TRUE(win->window()->isWindowModified()); // while still typing
    EXPECT_TRUE(doc->isGestureOpen());

    QTest::keyClick(win->window(), Qt::Key_W, Qt::ControlModifier);
    EXPECT_EQ(asked, QStringList{"Untitled"});
    // Cancelled: the window stays, the typing is its own undo step.
    EXPECT_TRUE(win->window()->isVisible());
    ASSERT_EQ(controller->documents().size(), 1u);
    EXPECT_FALSE(doc->isGestureOpen());
    EXPECT_EQ(texts(*doc), QStringList{"Important"});
    EXPECT_EQ(doc->undoManager()->undoActionName(), "Typing");
    EXPECT_TRUE(win->window()->isWindowModified());
}

TEST_F(WindowClosingTest, TextTypedInASavedDocumentReachesTheFileOnClose) {
    const QString path = writeDocument("card.kestrova");
    const auto [doc, win] = openFile(path);
    ASSERT_NE(doc, nullptr);
    typeNewText(win, QStringLiteral("Important"));
    QTest::keyClick(win->window(), Qt::Key_W, Qt::ControlModifier);
    EXPECT_TRUE(controller->documents().empty());
    EXPECT_TRUE(contents(path).contains("Important"));
}

TEST_F(WindowClosingTest, AutosaveWritesTheTextBeingTypedAndTheTypingGoesOn) {
    const QString path = writeDocument("card.kestrova");
    const auto [doc, win] = openFile(path);
    ASSERT_NE(doc, nullptr);
    typeNewText(win, QStringLiteral("Impor"));
    controller->autosaveAll();
    EXPECT_TRUE(contents(path).contains("Impor"));
    EXPECT_TRUE(win->canvas()->mode.isText());
    QTest::keyClicks(win->canvas(), QStringLiteral("tant"));
    EXPECT_EQ(texts(*doc), QStringList{"Important"});
    controller->autosaveAll();
    EXPECT_TRUE(contents(path).contains("Important"));
    EXPECT_TRUE(win->canvas()->mode.isText());
}

TEST_F(WindowClosingTest, SaveAndRevertEndTextEditingFirst) {
    const QString path = writeDocument("card.kestrova");
    const auto [doc, win] = openFile(path);
    ASSERT_NE(doc, nullptr);
    typeNewText(win, QStringLiteral("Kept"));
    QTest::keyClick(win->window(), Qt::Key_S, Qt::ControlModifier);
    EXPECT_FALSE(win->canvas()->mode.isText());
    EXPECT_TRUE(contents(path).contains("Kept"));
    EXPECT_FALSE(doc->isEdited());
    EXPECT_FALSE(win->window()->isWindowModified());

    typeNewText(win, QStringLiteral("Dropped"));
    ASSERT_TRUE(send(win, "revertDocumentToSaved:"));
    EXPECT_FALSE(win->canvas()->mode.isText());
    EXPECT_EQ(texts(*doc), QStringList{"Kept"});
    EXPECT_FALSE(doc->isGestureOpen());
}

TEST_F(WindowClosingTest, AWindowWhoseEditsCannotBeWrittenStaysOpen) {
    const QString path = writeDocument("card.kestrova");
    const auto [doc, win] = openFile(path);
    ASSERT_NE(doc, nullptr);
    controller->autosaveAll();
    const QByteArray saved = contents(path);
    doc->change("Grid", [](Drawing& d) { d.gridSize = 18; });
    {
        FileSizeLimit limit(64);
        QTest::keyClick(win->window(), Qt::Key_W, Qt::ControlModifier);
        EXPECT_TRUE(win->window()->isVisible());
        ASSERT_EQ(controller->documents().size(), 1u);
        EXPECT_EQ(feedback.alerts, 1);
        EXPECT_EQ(feedback.lastAlertTitle,
                  "The document \u201Ccard.kestrova\u201D could not be autosaved.");
        // The 15 s autosave goes on failing without a new alert.
        controller->autosaveAll();
        controller->autosaveAll();
        EXPECT_EQ(feedback.alerts, 1);
    }
    EXPECT_EQ(contents(path), saved);
    EXPECT_TRUE(win->window()->isWindowModified());
    // Once the file can be written the window closes with the edits.
    QTest::keyClick(win->window(), Qt::Key_W, Qt::ControlModifier);
    EXPECT_TRUE(controller->documents().empty());
    EXPECT_TRUE(contents(path).contains("\"gridSize\":18"));
}

TEST_F(WindowClosingTest, QuittingStopsAtAWindowWhoseEditsCannotBeWritten) {
    controller.reset();
    Document::setWindowControllerFactory({});
    kestrova::testing::SilentPresenter presenter;
    auto delegate = std::make_unique<AppDelegate>(
        QProcessEnvironment(), kestrova::testing::quietDelegateOptions(dir, &presenter));
    const QString path = writeDocument("card.kestrova");
    delegate->applicationDidFinishLaunching({path});
    DocumentController& documents = delegate->documentController();
    ASSERT_EQ(documents.documents().size(), 1u);
    auto* doc = static_cast<Document*>(documents.documents().front());
    WindowController* win = windowOf(doc);
    doc->change("Grid", [](Drawing& d) { d.gridSize = 18; });
    {
        FileSizeLimit limit(64);
        EXPECT_TRUE(CommandRouter::shared().tryToPerform("terminate:", nullptr, win->canvas()));
    }
    EXPECT_TRUE(win->window()->isVisible());
    ASSERT_EQ(documents.documents().size(), 1u);
    EXPECT_EQ(feedback.alerts, 1);
    EXPECT_TRUE(doc->isEdited());
    delegate.reset();
    CommandRouter::shared().setApplicationResponders({});
}

TEST_F(WindowClosingTest, SaveAndExportThatDoNotFitAreReportedAndKeepTheFiles) {
    const QString path = writeDocument("card.kestrova");
    const auto [doc, win] = openFile(path);
    ASSERT_NE(doc, nullptr);
    const QByteArray saved = contents(path);
    // Adds boxes until the drawing holds `count` of them.
    const auto fill = [&, doc = doc](int count) {
        QList<Item> items;
        for (int i = int(doc->drawing.items.size()); i < count; ++i) {
            Item item;
            item.name = QStringLiteral("Box %1").arg(i);
            item.kind = Kind::rect(10 + i, 20);
            item.transform = AffineTransform::translation(i * 3, i * 2);
            item.fill = RGBA{1, 0, 0, 1};
            items.append(item);
        }
        doc->insert(items, QStringLiteral("Insert"), false);
    };
    ScriptedFileDialogs dialogs;
    const QString svg = dir.filePath("sticker.svg");
    put(svg, "old export");
    // Files on both sides of the writer's 16 KiB buffer, each larger than
    // what the disk takes.
    const struct {
        int boxes;
        rlim_t limit;
    } cases[] = {{30, 1024}, {400, 20 * 1024}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.boxes);
        fill(c.boxes);
        const int alerts = feedback.alerts;
        win->showStatus({});
        {
            FileSizeLimit cap(c.limit);
            QTest::keyClick(win->window(), Qt::Key_S, Qt::ControlModifier);
            dialogs.saveAnswers = {svg};
            ASSERT_TRUE(send(win, "exportSVG:"));
        }
        EXPECT_EQ(contents(path), saved);
        EXPECT_TRUE(doc->isEdited());
        EXPECT_TRUE(win->window()->isWindowModified());
        EXPECT_EQ(contents(svg), "old export");
        EXPECT_EQ(feedback.alerts, alerts + 2);
        EXPECT_EQ(feedback.lastAlertTitle, "The file could not be saved.");
        EXPECT_TRUE(win->statusLabel()->text().isEmpty());
        // What was refused, written with room: sizes as the case says.
        const QByteArray bytes = doc->data(QStringLiteral("kestrova"));
        EXPECT_GT(bytes.size(), qsizetype(c.limit));
        EXPECT_EQ(bytes.size() < 16 * 1024, c.boxes < 100) << bytes.size();
    }
    // With room the same writes go through whole.
    QTest::keyClick(win->window(), Qt::Key_S, Qt::ControlModifier);
    EXPECT_GT(contents(path).size(), 20 * 1024);
    EXPECT_FALSE(doc->isEdited());
    dialogs.saveAnswers = {svg};
    ASSERT_TRUE(send(win, "exportSVG:"));
    EXPECT_GT(contents(svg).size(), 20 * 1024);
    EXPECT_EQ(win->statusLabel()->text(), "Exported sticker.svg");
}

TEST_F(WindowClosingTest, RevertIsOfferedWhileTheFileHoldsAutosavedEdits) {
    const QString path = writeDocument("card.kestrova");
    const auto [doc, win] = openFile(path);
    ASSERT_NE(doc, nullptr);
    const QByteArray saved = contents(path);
    const auto revertEnabled = [&] {
        return CommandRouter::shared()
            .validate(QStringLiteral("revertDocumentToSaved:"), win->canvas())
            ->enabled;
    };
    EXPECT_FALSE(revertEnabled());
    doc->change("Grid", [](Drawing& d) { d.gridSize = 18; });
    controller->autosaveAll();
    EXPECT_FALSE(doc->isEdited());
    EXPECT_TRUE(revertEnabled());
    ASSERT_TRUE(send(win, "revertDocumentToSaved:"));
    EXPECT_EQ(contents(path), saved);
    EXPECT_EQ(doc->drawing.gridSize, 9);
    EXPECT_FALSE(revertEnabled());
}

TEST_F(WindowClosingTest, TheFrameIsSavedOnEveryMoveAndResize) {
    auto* doc = static_cast<Document*>(controller->newDocument());
    WindowController* win = windowOf(doc);
    const QString key = QStringLiteral("KestrovaWindow");
    win->window()->move(140, 90);
    QCoreApplication::processEvents();
    EXPECT_EQ(QSettings().value(key).toByteArray(), win->window()->saveGeometry());
    win->window()->resize(1000, 700);
    QCoreApplication::processEvents();
    EXPECT_EQ(QSettings().value(key).toByteArray(), win->window()->saveGeometry());
    const QRect frame = win->window()->geometry();

    // A new window comes up where the last one was left (an open window
    // there would make it step aside).
    win->window()->hide();
    auto* second = static_cast<Document*>(controller->newDocument());
    WindowController* next = windowOf(second);
    EXPECT_EQ(next->window()->geometry(), frame);
}
