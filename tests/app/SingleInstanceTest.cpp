// The local socket between two starts of the program: a later start hands
// its files (none: a new window) to the running one, which opens them. The
// later starts are real processes (kestrova_instance_start) where what
// counts is how two processes meet: a busy program, starts at the same
// moment, many hand-offs while an alert is open.
#include "app/SingleInstance.h"
#include "app/AppDelegate.h"
#include "app/CommandRouter.h"
#include "document/Document.h"
#include "platform/DocumentController.h"
#include "platform/Feedback.h"
#include "text/FontStore.h"

#include "support/FileHelpers.h"
#include "support/ProgramRun.h"

#include "AppTestSupport.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QEventLoop>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QLocalSocket>
#include <QProcess>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <atomic>
#include <csignal>
#include <functional>
#include <memory>
#include <thread>

using namespace kestrova;

namespace {

// Turns the event loop until `done` holds, for at most a minute.
bool serveUntil(const std::function<bool()>& done, int limitMs = 60000) {
    const QDeadlineTimer deadline(limitMs);
    while (!done()) {
        if (deadline.hasExpired()) return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    }
    return true;
}

// A later start as a real process.
std::unique_ptr<QProcess> startProcess(const QStringList& arguments) {
    auto process = std::make_unique<QProcess>();
    process->setProgram(QStringLiteral(KESTROVA_INSTANCE_START));
    process->setArguments(arguments);
    process->start();
    return process;
}

// The first line a process printed, waiting for it without turning this
// thread's event loop.
QByteArray firstLine(QProcess& process) {
    const QDeadlineTimer deadline(60000);
    while (!process.canReadLine() && !deadline.hasExpired())
        if (!process.waitForReadyRead(int(deadline.remainingTime()))) break;
    return process.readLine().trimmed();
}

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
    // Taken means said "go"; the listener reads it on its next turn.
    ASSERT_TRUE(serveUntil([&] { return received.size() >= 2; }));
    ASSERT_EQ(received.size(), 2);
    EXPECT_EQ(received[0], QStringList({"/tmp/a.kestrova", "/tmp/b c.kestrova"}));
    EXPECT_TRUE(received[1].isEmpty());

    // A second listener on a live socket does not take it over.
    SingleInstance another([](const QStringList&) {});
    EXPECT_FALSE(another.listen(name));
}

// Whatever is not a list of files on one line is refused and delivers
// nothing; the connection ends either way.
TEST(SingleInstance, ARequestThatIsNotAListOfFilesIsRefused) {
    QTemporaryDir dir;
    const QString name = SingleInstance::serverName(dir.filePath("data"), dir.path());
    QList<QStringList> received;
    SingleInstance listener([&](const QStringList& files) { received.append(files); });
    ASSERT_TRUE(listener.listen(name));
    const QByteArray requests[] = {"{\"files\": []}\n", "not json\n",
                                   "[\"/tmp/a.kestrova\"]\nno\n"};
    int sent = 0;
    for (const QByteArray& request : requests) {
        SCOPED_TRACE(request.toStdString());
        std::atomic<bool> finished{false};
        bool endedByListener = false;
        std::thread other([&] {
            QLocalSocket socket;
            socket.connectToServer(name);
            if (socket.waitForConnected(30000)) {
                socket.write(request);
                socket.waitForBytesWritten(30000);
                // The listener ends the connection.
                while (socket.state() == QLocalSocket::ConnectedState &&
                       socket.waitForReadyRead(30000))
                    socket.readAll();
                endedByListener = socket.state() == QLocalSocket::UnconnectedState;
            }
            finished = true;
        });
        ++sent;
        EXPECT_TRUE(serveUntil([&] { return finished && listener.finishedConnections() == sent; }));
        other.join();
        EXPECT_TRUE(endedByListener);
    }
    EXPECT_TRUE(received.isEmpty());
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
        // The file takes the place of the untouched untitled window, once
        // the main loop gets to it.
        delegate.openHandedFiles({card});
        ASSERT_TRUE(
            serveUntil([&] { return !documents.documents().back()->filePath().isEmpty(); }));
        ASSERT_EQ(documents.documents().size(), 1u);
        EXPECT_EQ(documents.documents().back()->filePath(), QFileInfo(card).absoluteFilePath());
        delegate.openHandedFiles({});
        ASSERT_TRUE(serveUntil([&] { return documents.documents().size() == 2u; }));
        EXPECT_TRUE(documents.documents().back()->filePath().isEmpty());
    }
    CommandRouter::shared().setApplicationResponders({});
    Document::setWindowControllerFactory({});
    FontStore::setShared(nullptr);
}

// The program is busy (or stopped) while a later start hands a file over:
// the start hears nothing in time and runs on its own. When the program
// gets back to its loop it finds the request withdrawn and must not open
// the file too, or two programs would autosave one file.
TEST(SingleInstance, ABusyProgramNeverTakesAHandOffItDidNotAnswerInTime) {
    QTemporaryDir dir;
    const QString name = SingleInstance::serverName(dir.filePath("data"), dir.path());
    QList<QStringList> received;
    SingleInstance listener([&](const QStringList& files) { received.append(files); });
    ASSERT_TRUE(listener.listen(name));

    // This thread's loop does not turn while the start runs: the listener
    // is as busy as a program can be.
    auto start = startProcess({"handoff", name, "300", "/tmp/frozen.kestrova"});
    ASSERT_TRUE(start->waitForFinished(60000));
    EXPECT_EQ(start->readAll().trimmed(), "alone");

    // Back in the loop: the request is read and dropped.
    ASSERT_TRUE(
        serveUntil([&] { return listener.finishedConnections() >= 1 || !received.isEmpty(); }));
    EXPECT_TRUE(received.isEmpty()) << received.front().join(' ').toStdString();

    // A start that is answered hands its file over.
    auto later = startProcess({"handoff", name, "30000", "/tmp/later.kestrova"});
    ASSERT_TRUE(serveUntil([&] { return later->state() == QProcess::NotRunning; }));
    EXPECT_EQ(later->readAll().trimmed(), "taken");
    ASSERT_TRUE(serveUntil([&] { return !received.isEmpty(); }));
    EXPECT_EQ(received, QList<QStringList>{{"/tmp/later.kestrova"}});
}

// A command line may hold more than a megabyte of file names; the running
// program takes them all, as the pieces arrive.
TEST(SingleInstance, ALargeHandOffArrivesWhole) {
    QTemporaryDir dir;
    const QString name = SingleInstance::serverName(dir.filePath("data"), dir.path());
    QList<QStringList> received;
    SingleInstance listener([&](const QStringList& files) { received.append(files); });
    ASSERT_TRUE(listener.listen(name));
    constexpr int count = 600, length = 4000; // 2.4 MB
    auto start =
        startProcess({"generated", name, "30000", QString::number(count), QString::number(length)});
    ASSERT_TRUE(serveUntil([&] { return start->state() == QProcess::NotRunning; }));
    EXPECT_EQ(start->readAll().trimmed(), "taken");
    ASSERT_TRUE(serveUntil([&] { return !received.isEmpty(); }));
    ASSERT_EQ(received.front().size(), count);
    EXPECT_EQ(received.front().back().size(), length);
    EXPECT_TRUE(received.front().back().startsWith(QString::number(count - 1)));
}

// Starts at the same moment: exactly one listens, and every other hands its
// file to it.
TEST(SingleInstance, StartsAtTheSameMomentMakeOneListener) {
    constexpr int starts = 6, rounds = 3;
    for (int round = 0; round < rounds; ++round) {
        SCOPED_TRACE(round);
        QTemporaryDir dir;
        const QString name = SingleInstance::serverName(dir.filePath("data"), dir.path());
        std::vector<std::unique_ptr<QProcess>> processes;
        for (int i = 0; i < starts; ++i) {
            processes.push_back(
                startProcess({"start", name, QStringLiteral("/tmp/%1.kestrova").arg(i)}));
            ASSERT_EQ(firstLine(*processes.back()), "ready");
        }
        // Let go together (each line leaves at once, not when this thread
        // next waits on that process).
        for (auto& process : processes) {
            process->write("go\n");
            process->waitForBytesWritten(10000);
        }
        QProcess* listening = nullptr;
        int listeners = 0, handed = 0;
        for (auto& process : processes) {
            const QByteArray outcome = firstLine(*process);
            if (outcome == "listening") {
                ++listeners;
                listening = process.get();
            } else if (outcome == "handed") {
                ++handed;
            }
        }
        EXPECT_EQ(listeners, 1);
        EXPECT_EQ(handed, starts - 1);
        const auto ended = [](QProcess& process) {
            return process.state() == QProcess::NotRunning || process.waitForFinished(60000);
        };
        for (auto& process : processes) {
            if (process.get() != listening) {
                EXPECT_TRUE(ended(*process));
            }
        }
        // Its input closed, the listener ends; it took one hand-off from
        // each of the others.
        for (auto& process : processes) {
            process->closeWriteChannel();
            EXPECT_TRUE(ended(*process));
        }
        if (listening) {
            const QByteArray output = listening->readAll().trimmed();
            EXPECT_EQ(output.split('\n').size(), starts - 1) << output.toStdString();
        }
    }
}

namespace {

// Alerts as the program shows them: modal, with an event loop of their own
// that runs until the test lets them close.
class ModalAlerts final : public Feedback {
public:
    ModalAlerts() { Feedback::install(this); }
    ~ModalAlerts() override { Feedback::install(nullptr); }
    void beep() override {}
    void alert(const QString& title, const QString& message) override {
        texts << title + QLatin1Char(' ') + message;
        ++depth;
        deepest = std::max(deepest, depth);
        if (!mayClose()) {
            QEventLoop loop;
            loops.append(&loop);
            loop.exec();
            loops.removeAll(&loop);
        }
        --depth;
    }
    void closeAll() {
        for (QEventLoop* loop : loops)
            loop->quit();
    }
    std::function<bool()> mayClose = [] { return true; };
    QStringList texts;
    QList<QEventLoop*> loops;
    int depth = 0;
    int deepest = 0;
};

} // namespace

// Hand-offs of files that cannot be opened while the alert about the first
// one is open: they wait, and are told together once it has been answered,
// instead of each alert's loop taking the next hand-off into a new alert.
TEST(SingleInstance, HandOffsWhileAnAlertIsOpenNestNoAlerts) {
    QTemporaryDir dir;
    kestrova::testing::isolateSettingsAndFonts(dir, "SingleInstanceTest");
    kestrova::testing::SilentPresenter presenter;
    ModalAlerts alerts;
    constexpr int starts = 6;
    {
        AppDelegate delegate(QProcessEnvironment(),
                             kestrova::testing::quietDelegateOptions(dir, &presenter));
        delegate.applicationDidFinishLaunching();
        const QString name = SingleInstance::serverName(dir.filePath("data"), dir.path());
        SingleInstance listener(
            [&delegate](const QStringList& files) { delegate.openHandedFiles(files); });
        ASSERT_TRUE(listener.listen(name));

        std::vector<std::unique_ptr<QProcess>> processes;
        const auto allEnded = [&] {
            for (auto& process : processes)
                if (process->state() != QProcess::NotRunning) return false;
            return true;
        };
        alerts.mayClose = allEnded;
        for (int i = 0; i < starts; ++i) {
            processes.push_back(
                startProcess({"handoff", name, "30000",
                              dir.filePath(QStringLiteral("missing %1.kestrova").arg(i))}));
            QObject::connect(processes.back().get(), &QProcess::finished, processes.back().get(),
                             [&] {
                                 if (allEnded()) alerts.closeAll();
                             });
        }
        ASSERT_TRUE(serveUntil([&] {
            if (!allEnded()) return false;
            int told = 0;
            for (int i = 0; i < starts; ++i)
                told +=
                    alerts.texts.join('\n').contains(QStringLiteral("missing %1.kestrova").arg(i));
            return told == starts;
        }));
        for (auto& process : processes)
            EXPECT_EQ(process->readAll().trimmed(), "taken");
        EXPECT_EQ(alerts.deepest, 1);
        EXPECT_LE(alerts.texts.size(), 2) << alerts.texts.join("\n---\n").toStdString();
    }
    CommandRouter::shared().setApplicationResponders({});
    Document::setWindowControllerFactory({});
    FontStore::setShared(nullptr);
}

// The running program itself stopped (kill -STOP) while a later start hands
// a file over, then let go on (kill -CONT): the start ran on its own with
// the file, so the program must not open it as well. The program notes
// every file it opens among its recent documents; a file handed over after
// it resumed shows when it has read its requests, and the stopped start's
// file, read before it, must not be there.
TEST(SingleInstance, AStoppedProgramDoesNotOpenWhatAStartOpenedMeanwhile) {
    kestrova::test::ProgramRun run;
    ASSERT_TRUE(run.ready()) << run.error().toStdString();
    const QString frozen = run.outputDir() + QStringLiteral("/frozen.kestrova");
    const QString later = run.outputDir() + QStringLiteral("/later.kestrova");
    for (const QString& path : {frozen, later})
        kestrova::testing::put(path, Document(DocumentBase::Undo::none).data("kestrova"));
    kestrova::test::ProgramRun::Options options;
    options.timeoutMs = 300000;
    run.start(options);
    const QString name = SingleInstance::serverName(run.programDataDir(), run.runtimeDir());
    ASSERT_TRUE(serveUntil(
        [&] {
            QLocalSocket probe;
            probe.connectToServer(name);
            return probe.waitForConnected(1000) || run.done();
        },
        120000));
    ASSERT_FALSE(run.done());
    const auto recent = [&] {
        QFile file(run.settingsFile());
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    };

    const pid_t pid = pid_t(run.processId());
    ASSERT_EQ(::kill(pid, SIGSTOP), 0);
    auto start = startProcess({"handoff", name, "300", frozen});
    const bool ended = start->waitForFinished(60000);
    ::kill(pid, SIGCONT);
    ASSERT_TRUE(ended);
    EXPECT_EQ(start->readAll().trimmed(), "alone");

    auto next = startProcess({"handoff", name, "30000", later});
    ASSERT_TRUE(serveUntil([&] { return next->state() == QProcess::NotRunning; }));
    EXPECT_EQ(next->readAll().trimmed(), "taken");
    EXPECT_TRUE(serveUntil([&] { return recent().contains("later.kestrova") || run.done(); }));
    EXPECT_FALSE(recent().contains("frozen.kestrova"));

    // Told to end, the program ends by itself.
    ::kill(pid, SIGTERM);
    const kestrova::test::ProgramRun::Result result = run.wait();
    EXPECT_TRUE(result.exitedNormally) << result.standardError.toStdString();
}
