// Document windows on a laptop screen of 1366 × 768: the first frame and a
// frame restored from the settings stay within the screen, and the first fit
// is that of the window as placed. The window checks run in a second run of
// this test program whose offscreen screen has that size.

#include "app/WindowController.h"
#include "canvas/CanvasView.h"
#include "document/Document.h"
#include "platform/DocumentController.h"
#include "text/FontStore.h"

#include "AppTestSupport.h"
#include "WindowSupport.h"

#include <QCoreApplication>
#include <QFile>
#include <QGuiApplication>
#include <QMainWindow>
#include <QProcess>
#include <QScreen>
#include <QSettings>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace kestrova;

namespace {

// The first run sets this in the environment of the second. Its presence alone, whatever its
// value, decides which tests run and which skip.
const char* const smallScreenVariable = "KESTROVA_TEST_SMALL_SCREEN";
const QSize laptop(1366, 768);

bool onSmallScreen() {
    return qEnvironmentVariableIsSet(smallScreenVariable);
}

TEST(ScreenFit, WindowsFitALaptopScreen) {
    if (onSmallScreen()) GTEST_SKIP() << "the second run itself";
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString config = dir.filePath("screen.json");
    QFile file(config);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(QStringLiteral(R"({"screens": [{"name": "laptop", "x": 0, "y": 0, "width": %1,
        "height": %2, "logicalDpi": 96, "logicalBaseDpi": 96, "dpr": 1}]})")
                   .arg(laptop.width())
                   .arg(laptop.height())
                   .toUtf8());
    // Closing writes out what is still buffered; the second run reads this file as it starts.
    file.close();

    QProcess run;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    // The offscreen platform takes its screens from this file at startup, so another screen size
    // needs a new process. The directory holding the file must outlive that process.
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen:configfile=") + config);
    env.insert(QString::fromLatin1(smallScreenVariable), QStringLiteral("1"));
    run.setProcessEnvironment(env);
    run.setProcessChannelMode(QProcess::MergedChannels);
    // The filter leaves out the ScreenFit tests, so the second run does not start a third.
    run.start(QCoreApplication::applicationFilePath(),
              {QStringLiteral("--gtest_filter=OnSmallScreen.*")});
    ASSERT_TRUE(run.waitForStarted(10000));
    ASSERT_TRUE(run.waitForFinished(120000));
    const QString output = QString::fromUtf8(run.readAll());
    EXPECT_EQ(run.exitCode(), 0) << output.toStdString();
    // Skipped tests also end with exit code 0, so only the passed count shows that the checks
    // really ran. It must follow the number of OnSmallScreen tests.
    EXPECT_TRUE(output.contains(QStringLiteral("[  PASSED  ] 3 tests."))) << output.toStdString();
}

TEST(ScreenFit, AFrameIsMovedIntoTheAvailableAreaAndShrunkWhereLarger) {
    // The top 24 rows are taken, so the area ends at y = 768. Size is limited first, then
    // position: the third frame would reach 900 + 800 = 1700 and 500 + 600 = 1100, so it moves to
    // 1366 - 800 = 566 and 768 - 600 = 168 with its size kept.
    const QRect available(0, 24, 1366, 744);
    struct Case {
        QRect frame, placed;
    };
    const Case cases[] = {
        {{43, -26, 1280, 820}, {43, 24, 1280, 744}},
        {{100, 100, 800, 600}, {100, 100, 800, 600}},
        {{900, 500, 800, 600}, {566, 168, 800, 600}},
        {{-50, 30, 1600, 1000}, {0, 24, 1366, 744}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(WindowController::frameOnScreen(c.frame, available), c.placed);
}

class OnSmallScreen : public ::testing::Test {
protected:
    void SetUp() override {
        if (!onSmallScreen()) GTEST_SKIP() << "runs inside ScreenFit.WindowsFitALaptopScreen";
        // Stops here if the screen configuration did not take effect; on another screen the checks
        // would prove nothing.
        ASSERT_EQ(QGuiApplication::primaryScreen()->geometry().size(), laptop);
        ASSERT_TRUE(dir.isValid());
        kestrova::testing::isolateSettingsAndFonts(dir, "ScreenFitTest");
        controller = kestrova::testing::windowedDocuments(dir);
    }
    // Also runs after a skip or a failed setup, when the controller may still be null.
    void TearDown() override {
        controller.reset();
        Document::setWindowControllerFactory({});
        FontStore::setShared(nullptr);
    }
    void expectWithinScreen(WindowController* win) {
        const QRect available = QGuiApplication::primaryScreen()->availableGeometry();
        const QRect frame = win->window()->frameGeometry();
        // Shared edges count as contained, so a frame that exactly fills the area passes.
        EXPECT_TRUE(available.contains(frame))
            << frame.x() << "," << frame.y() << " " << frame.width() << "×" << frame.height();
        EXPECT_EQ(win->window()->minimumSize(), QSize(900, 560));
    }

    QTemporaryDir dir;
    std::unique_ptr<DocumentController> controller;
};

TEST_F(OnSmallScreen, TheFirstFrameLiesWithinTheScreen) {
    WindowController* win = kestrova::testing::openWindow(*controller).win;
    expectWithinScreen(win);
    // As wide as asked, as high as the screen.
    EXPECT_GE(win->window()->frameGeometry().width(), 1280);
    EXPECT_EQ(win->window()->frameGeometry().height(), laptop.height());
}

TEST_F(OnSmallScreen, ARestoredFrameIsKeptWithinTheScreen) {
    {
        // A frame saved on a larger screen, reaching below this one.
        QMainWindow earlier;
        // Too large both ways and reaching to 1700 × 1150, so moving alone cannot fit it: it must
        // shrink too. It has to be in the settings before the window opens.
        earlier.setGeometry(200, 150, 1500, 1000);
        QSettings().setValue(QStringLiteral("KestrovaWindow"), earlier.saveGeometry());
    }
    WindowController* win = kestrova::testing::openWindow(*controller).win;
    expectWithinScreen(win);
}

TEST_F(OnSmallScreen, TheFirstFitIsThatOfTheWindowAsPlaced) {
    const kestrova::testing::OpenWindow opened = kestrova::testing::openWindow(*controller);
    // Gives events queued by opening the window, which may still change its size, their turn
    // before the zoom is read.
    for (int i = 0; i < 3; ++i)
        QCoreApplication::processEvents();
    ASSERT_TRUE(opened.win->didFit());
    CanvasView* canvas = opened.win->canvas();
    const double zoom = canvas->zoom();
    // Fits again at the size the window has now. A first fit made for a larger, not yet limited
    // window would have left a different zoom.
    canvas->fitSheet();
    EXPECT_NEAR(zoom, canvas->zoom(), 1e-9);
}

} // namespace
