// New document windows step down and right from the open ones instead of
// lying exactly on top of them, within the screen.

#include "app/WindowController.h"
#include "document/Document.h"
#include "text/FontStore.h"

#include "AppTestSupport.h"
#include "WindowSupport.h"

#include <QGuiApplication>
#include <QMainWindow>
#include <QScreen>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace kestrova;

namespace {

TEST(WindowCascade, NewWindowsStepAwayFromTheOpenOnes) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    kestrova::testing::isolateSettingsAndFonts(dir, "WindowCascadeTest");
    auto controller = kestrova::testing::windowedDocuments(dir);
    QList<QPoint> corners;
    const QRect screen = QGuiApplication::primaryScreen()->availableGeometry();
    for (int i = 0; i < 4; ++i) {
        const auto opened = kestrova::testing::openWindow(*controller);
        QMainWindow* window = opened.win->window();
        EXPECT_FALSE(corners.contains(window->pos())) << i;
        EXPECT_TRUE(screen.contains(window->frameGeometry())) << i;
        corners.append(window->pos());
    }
    controller.reset();
    Document::setWindowControllerFactory({});
    FontStore::setShared(nullptr);
}

TEST(WindowCascade, CascadedFramesStepShrinkAndWrapWithinTheScreen) {
    const QRect screen(0, 0, 1920, 1080);
    const QSize minimum(900, 560);
    struct Case {
        const char* name;
        QRect frame;
        QList<QPoint> taken;
        QRect placed;
    };
    const Case cases[] = {
        {"free", QRect(320, 130, 1280, 820), {QPoint(0, 0)}, QRect(320, 130, 1280, 820)},
        {"one step", QRect(320, 130, 1280, 820), {QPoint(320, 130)}, QRect(346, 156, 1280, 820)},
        {"two steps",
         QRect(320, 130, 1280, 820),
         {QPoint(320, 130), QPoint(346, 156)},
         QRect(372, 182, 1280, 820)},
        {"shrinks at the edge",
         QRect(600, 240, 1280, 820),
         {QPoint(600, 240)},
         QRect(626, 266, 1280, 820 - 6)},
        {"wraps when too small",
         QRect(1000, 500, 920, 580),
         {QPoint(1000, 500)},
         QRect(0, 0, 920, 580)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(WindowController::cascaded(c.frame, c.taken, screen, minimum), c.placed);
    }
}

} // namespace
