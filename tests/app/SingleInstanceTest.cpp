// The local socket between two starts of the program: a later start hands
// its files (none: a new window) to the running one, which opens them.
#include "app/SingleInstance.h"
#include "app/AppDelegate.h"
#include "app/CommandRouter.h"
#include "document/Document.h"
#include "platform/DocumentController.h"
#include "platform/Feedback.h"
#include "text/FontStore.h"

#include "support/FileHelpers.h"

#include "AppTestSupport.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <atomic>
#include <thread>

using namespace kestrova;

namespace {

// Hands the files over from another thread, as another process would,
// while this thread's event loop lets the listener answer.
bool handOffWhileServing(const QString& name, const QStringList& files) {
    std::atomic<bool> finished{false};
    bool taken = false;
    std::thread other([&] {
        taken = SingleInstance::handOff(name, files, 5000);
        finished = true;
    });
    while (!finished)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    other.join();
    return taken;
}

} // namespace

TEST(SingleInstance, FilesOfALaterStartReachTheListener) {
    QTemporaryDir dir;
    const QString name = SingleInstance::serverName(dir.filePath("data"));
    EXPECT_EQ(name, SingleInstance::serverName(dir.filePath("data")));
    EXPECT_NE(name, SingleInstance::serverName(dir.filePath("other home")));
    // Nobody listens yet: the start runs on its own.
    EXPECT_FALSE(SingleInstance::handOff(name, {"/tmp/a.kestrova"}, 500));

    QList<QStringList> received;
    SingleInstance listener([&](const QStringList& files) { received.append(files); });
    ASSERT_TRUE(listener.listen(name));
    EXPECT_TRUE(handOffWhileServing(name, {"/tmp/a.kestrova", "/tmp/b c.kestrova"}));
    EXPECT_TRUE(handOffWhileServing(name, {}));
    ASSERT_EQ(received.size(), 2);
    EXPECT_EQ(received[0], QStringList({"/tmp/a.kestrova", "/tmp/b c.kestrova"}));
    EXPECT_TRUE(received[1].isEmpty());

    // A second listener on a live socket does not take it over.
    SingleInstance another([](const QStringList&) {});
    EXPECT_FALSE(another.listen(name));
}

TEST(SingleInstance, ASocketLeftByAnEndedProgramIsTakenOver) {
    QTemporaryDir dir;
    const QString name = SingleInstance::serverName(dir.filePath("data"));
    // What an ended program can leave: a file at the socket's place that
    // nobody answers on.
    kestrova::testing::put(name, "");
    SingleInstance listener([](const QStringList&) {});
    EXPECT_TRUE(listener.listen(name));
}

TEST(SingleInstance, HandedFilesOpenAndABareStartMakesAWindow) {
    QTemporaryDir dir;
    kestrova::testing::isolateSettingsAndFonts(dir, "SingleInstanceTest");
    RecordingFeedback feedback;
    kestrova::testing::SilentPresenter presenter;
    {
        AppDelegate delegate(QProcessEnvironment(),
                             kestrova::testing::quietDelegateOptions(dir, &presenter));
        delegate.applicationDidFinishLaunching();
        DocumentController& documents = delegate.documentController();
        ASSERT_EQ(documents.documents().size(), 1u);
        const QString card = dir.filePath("card.kestrova");
        kestrova::testing::put(card, Document(DocumentBase::Undo::none).data("kestrova"));
        // The file takes the place of the untouched untitled window.
        delegate.openHandedFiles({card});
        ASSERT_EQ(documents.documents().size(), 1u);
        EXPECT_EQ(documents.documents().back()->filePath(), QFileInfo(card).absoluteFilePath());
        delegate.openHandedFiles({});
        EXPECT_EQ(documents.documents().size(), 2u);
        EXPECT_TRUE(documents.documents().back()->filePath().isEmpty());
    }
    CommandRouter::shared().setApplicationResponders({});
    Document::setWindowControllerFactory({});
    FontStore::setShared(nullptr);
}
