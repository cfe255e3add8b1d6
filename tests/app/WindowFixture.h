#pragma once
// The fixtures of the tests that drive real document windows.

#include "app/CommandRouter.h"
#include "app/WindowController.h"
#include "canvas/CanvasView.h"
#include "document/Document.h"
#include "platform/DocumentController.h"
#include "platform/Feedback.h"
#include "text/FontStore.h"

#include "AppTestSupport.h"
#include "WindowSupport.h"
#include "support/FileHelpers.h"

#include <QLabel>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <memory>

namespace kestrova::testing {

// An item of the given kind placed with its origin at (x, y).
inline Item placed(Kind kind, double x, double y) {
    Item item;
    item.kind = std::move(kind);
    item.transform = AffineTransform::translation(x, y);
    return item;
}

// A 150 x 100 pt picture of two colours placed at (x, y).
inline Item picture(double x, double y) {
    return placed(
        Kind::image(ImageSpec{contents(KESTROVA_FIXTURES_DIR "/pictures/two-colours-300x200.gif"),
                              150, 100}),
        x, y);
}

// A test of document windows: settings and fonts in the test's own folder,
// refusals recorded, and a controller whose documents open windows. Tear
// down closes every document and undoes every hook the window tests set.
class WindowFixture : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(dir.isValid());
        prepareFolder();
        if (HasFatalFailure()) return;
        isolateSettingsAndFonts(dir,
                                ::testing::UnitTest::GetInstance()->current_test_suite()->name());
        controller = windowedDocuments(dir);
    }
    void TearDown() override {
        WindowController::setSaveQuestion({});
        WindowController::setOffsetQuestion({});
        WindowController::setClipboardHooks({});
        Document::copiedStyle().reset();
        controller.reset();
        Document::setWindowControllerFactory({});
        FontStore::setShared(nullptr);
    }

    // Writes what the font store should find in the folder (its catalogue)
    // before it starts.
    virtual void prepareFolder() {}

    QTemporaryDir dir;
    RecordingFeedback feedback;
    std::unique_ptr<DocumentController> controller;
};

// A window fixture that starts with one untitled document's window shown.
class UntitledWindowFixture : public WindowFixture {
protected:
    void SetUp() override {
        WindowFixture::SetUp();
        if (HasFatalFailure()) return;
        const OpenWindow opened = openWindow(*controller);
        doc = opened.doc;
        win = opened.win;
    }

    // Sends the command to the window's canvas, as its menu item does.
    bool send(const char* action, QObject* sender = nullptr) {
        return CommandRouter::shared().tryToPerform(QString::fromUtf8(action), sender,
                                                    win->canvas());
    }
    QString status() const { return win->statusLabel()->text(); }

    Document* doc = nullptr;
    WindowController* win = nullptr;
};

} // namespace kestrova::testing
