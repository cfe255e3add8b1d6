#include "app/UpdateController.h"
#include "app/UpdateConsole.h"
#include "app/UpdateDialogs.h"
#include "app/UpdateTestSupport.h"
#include "support/ApplicationSettings.h"
#include "support/TestHttpsServer.h"

#include <QApplication>
#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QLabel>
#include <QMessageBox>
#include <QProcess>
#include <QSettings>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <gtest/gtest.h>

using namespace kestrova;
using kestrova::test::SigningKey;
using kestrova::test::TestHttpsServer;

namespace {

struct RecordingPresenter : UpdatePresenter {
    void showUpToDate(const QString&) override { shown << QStringLiteral("up to date"); }
    bool offerUpdate(const UpdateItem& item, const QString&) override {
        shown << QStringLiteral("offer ") + item.version;
        return acceptOffer;
    }
    void showError(const QString& description) override {
        shown << QStringLiteral("error ") + description;
    }
    bool askAutomaticChecks() override {
        ++questions;
        return answer;
    }
    QStringList shown;
    bool acceptOffer = false;
    int questions = 0;
    bool answer = true;
};

class UpdateControllerTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(dir.isValid());
        kestrova::testing::isolateApplicationSettings(dir, "UpdateTest");
        ASSERT_TRUE(server.start());
    }

    // A feed offering `version` of `file`, signed by `signer`.
    void serveFeed(const QByteArray& version, const QByteArray& file, const SigningKey& signer) {
        const QByteArray url = server.baseUrl().toString().toUtf8() + "/kestrova.deb";
        server.route("/feed.json",
                     TestHttpsServer::Response{
                         200,
                         "{\"versions\":[" +
                             test::feedEntry(version, url, file, signer, "Display " + version) +
                             "]}",
                         "application/json",
                         0,
                         {}});
        server.route("/kestrova.deb",
                     TestHttpsServer::Response{200, file, "application/octet-stream", 0, {}});
    }

    UpdateController::Config config() {
        UpdateController::Config c;
        c.currentVersion = QStringLiteral("0.1.0");
        c.defaultFeed = QUrl(server.baseUrl().toString() + "/feed.json");
        c.publicKey = key.publicKey();
        c.extraCaCertificates = TestHttpsServer::certificates();
        c.downloadFolder = dir.filePath("updates");
        c.installer = [this](const QString& path) {
            installed << path;
            return true;
        };
        return c;
    }

    std::unique_ptr<UpdateController> make(UpdateController::Config c, bool start = true) {
        return std::make_unique<UpdateController>(std::move(c), &console, &presenter, start);
    }

    void finish(UpdateController& updates) {
        ASSERT_TRUE(QTest::qWaitFor([&] { return !updates.busy(); }, 15000));
    }

    QStringList downloaded() const { return QDir(dir.filePath("updates")).entryList(QDir::Files); }

    QTemporaryDir dir;
    TestHttpsServer server;
    SigningKey key;
    QStringList lines;
    UpdateConsole console{QProcessEnvironment(), [this](const QByteArray& line) {
                              lines << QString::fromUtf8(line.chopped(1));
                          }};
    RecordingPresenter presenter;
    QStringList installed;
    const QByteArray installer = QByteArray(200000, 'i') + "installer";
};

} // namespace

TEST_F(UpdateControllerTest, NewerVersionIsFoundDownloadedAndVerifiedButNotInstalled) {
    serveFeed("0.2.0", installer, key);
    auto updates = make(config());
    updates->setAutomaticallyDownloadsUpdates(true);
    updates->checkForUpdatesInBackground();
    finish(*updates);
    EXPECT_EQ(lines, QStringList{"update: found Display 0.2.0 (0.2.0)"});
    ASSERT_TRUE(updates->readyFile());
    QFile file(*updates->readyFile());
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_EQ(file.readAll(), installer);
    EXPECT_TRUE(installed.isEmpty());
    EXPECT_TRUE(presenter.shown.isEmpty()); // a background check shows nothing
}

TEST_F(UpdateControllerTest, WithoutAutomaticDownloadsAFoundUpdateIsOnlyReported) {
    serveFeed("0.2.0", installer, key);
    auto updates = make(config());
    updates->checkForUpdatesInBackground();
    finish(*updates);
    EXPECT_EQ(lines, QStringList{"update: found Display 0.2.0 (0.2.0)"});
    EXPECT_EQ(server.count("/kestrova.deb"), 0);
}

TEST_F(UpdateControllerTest, EveryFaultyFeedOrDownloadEndsInOneErrorLineAndNothingSaved) {
    SigningKey stranger;
    struct Case {
        const char* name;
        std::function<void()> serve;
        QString line;
        bool foundFirst = false; // the feed was good; the download was not
    };
    const QByteArray url = server.baseUrl().toString().toUtf8() + "/kestrova.deb";
    auto feed = [&](const QByteArray& body) {
        server.route("/feed.json", TestHttpsServer::Response{200, body, "application/json", 0, {}});
    };
    const std::vector<Case> cases = {
        {"same version", [&] { serveFeed("0.1.0", installer, key); }, "update: none"},
        {"older version", [&] { serveFeed("0.0.9", installer, key); }, "update: none"},
        {"malformed", [&] { feed("{\"versions\": [tru"); },
         "update: error The update feed is not valid."},
        {"garbage versions",
         [&] {
             feed("{\"versions\":[" + test::feedEntry("9.0; rm -rf", url, installer, key) + "]}");
         },
         "update: none"},
        {"missing",
         [&] {
             server.route("/feed.json", TestHttpsServer::Response{404, "no", "text/plain", 0, {}});
         },
         "update: error The update feed could not be read: the server answered 404."},
        {"oversize feed", [&] { feed(QByteArray(UpdateFeed::maxFeedBytes + 10, ' ')); },
         "update: error The update feed could not be read: the answer is larger than expected."},
        {"bad signature", [&] { serveFeed("0.2.0", installer, stranger); },
         "update: error The downloaded update is not signed by Kestrova.", true},
        {"wrong length",
         [&] {
             serveFeed("0.2.0", installer, key);
             server.route("/kestrova.deb",
                          TestHttpsServer::Response{
                              200, installer.left(1000), "application/octet-stream", 0, {}});
         },
         "update: error The downloaded update does not have the announced size.", true},
        {"longer than announced",
         [&] {
             serveFeed("0.2.0", installer, key);
             server.route("/kestrova.deb",
                          TestHttpsServer::Response{
                              200, installer + "more", "application/octet-stream", 0, {}});
         },
         "update: error The update could not be downloaded: the answer is larger than expected.",
         true},
        {"damaged",
         [&] {
             serveFeed("0.2.0", installer, key);
             QByteArray damaged = installer;
             damaged[7] = 'X';
             server.route("/kestrova.deb", TestHttpsServer::Response{
                                               200, damaged, "application/octet-stream", 0, {}});
         },
         "update: error The downloaded update is damaged: its checksum does not match.", true},
        {"redirect to http",
         [&] {
             server.route("/feed.json", TestHttpsServer::Response{
                                            302,
                                            {},
                                            "text/plain",
                                            0,
                                            "Location: http://updates.example.com/feed.json\r\n"});
         },
         "update: error The update feed could not be read: it was redirected to an address that is "
         "not secure."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        lines.clear();
        c.serve();
        auto updates = make(config());
        updates->setAutomaticallyDownloadsUpdates(true);
        updates->checkForUpdatesInBackground();
        finish(*updates);
        QStringList expected{c.line};
        if (c.foundFirst) expected.prepend("update: found Display 0.2.0 (0.2.0)");
        EXPECT_EQ(lines, expected);
        EXPECT_FALSE(updates->readyFile());
        EXPECT_TRUE(downloaded().isEmpty());
        EXPECT_TRUE(installed.isEmpty());
    }
}

// A server that sends one byte every 0.7 s never lets the transfer time
// out; the deadline ends the check, and the next check works.
TEST_F(UpdateControllerTest, TricklingFeedEndsAtItsDeadlineAndTheNextCheckWorks) {
    const QByteArray url = server.baseUrl().toString().toUtf8() + "/kestrova.deb";
    const QByteArray body =
        "{\"versions\":[" + test::feedEntry("0.2.0", url, installer, key) + "]}";
    server.route("/feed.json",
                 TestHttpsServer::Response{200, body, "application/json", 0, {}, 700});
    UpdateController::Config c = config();
    c.feedDeadlineMs = 1500;
    auto updates = make(c);
    QElapsedTimer clock;
    clock.start();
    updates->checkForUpdates();
    finish(*updates);
    EXPECT_LT(clock.elapsed(), 8000);
    const QString why = "The update feed could not be read: the server took too long.";
    EXPECT_EQ(lines, QStringList{"update: error " + why});
    EXPECT_EQ(presenter.shown, QStringList{"error " + why});

    // "Check for Updates…" is not left busy.
    serveFeed("0.1.0", installer, key);
    presenter.shown.clear();
    updates->checkForUpdates();
    finish(*updates);
    EXPECT_EQ(presenter.shown, QStringList{"up to date"});
}

TEST_F(UpdateControllerTest, TricklingDownloadEndsInProportionToItsLength) {
    const QByteArray small(3000, 's');
    serveFeed("0.2.0", small, key);
    server.route("/kestrova.deb",
                 TestHttpsServer::Response{200, small, "application/octet-stream", 0, {}, 700});
    UpdateController::Config c = config();
    c.feedDeadlineMs = 1000;
    c.slowestBytesPerSecond = 3000; // 3000 bytes: one more second
    auto updates = make(c);
    updates->setAutomaticallyDownloadsUpdates(true);
    QElapsedTimer clock;
    clock.start();
    updates->checkForUpdatesInBackground();
    finish(*updates);
    EXPECT_GE(clock.elapsed(), 1900);
    EXPECT_LT(clock.elapsed(), 8000);
    EXPECT_EQ(lines,
              (QStringList{"update: found Display 0.2.0 (0.2.0)",
                           "update: error The update could not be downloaded: the server took "
                           "too long."}));
    EXPECT_FALSE(updates->readyFile());
    EXPECT_TRUE(downloaded().isEmpty());
}

TEST_F(UpdateControllerTest, FeedAddressFromTheDelegateMustBeSecure) {
    serveFeed("0.2.0", installer, key);
    UpdateConsole fromEnv(
        [] {
            QProcessEnvironment env;
            env.insert("KESTROVA_FEED", "http://updates.example.com/feed.json");
            return env;
        }(),
        [this](const QByteArray& line) { lines << QString::fromUtf8(line.chopped(1)); });
    UpdateController updates(config(), &fromEnv, &presenter, true);
    updates.checkForUpdatesInBackground();
    finish(updates);
    EXPECT_EQ(lines, QStringList{
                         "update: error The update feed address is not a secure (https) address."});
    EXPECT_TRUE(server.requests().isEmpty());
}

TEST_F(UpdateControllerTest, CheckForUpdatesShowsTheOutcomeAndInstallsOnlyWhenAccepted) {
    serveFeed("0.1.0", installer, key);
    auto updates = make(config());
    updates->checkForUpdates();
    finish(*updates);
    EXPECT_EQ(presenter.shown, QStringList{"up to date"});

    serveFeed("0.3.0", installer, key);
    presenter.shown.clear();
    updates->checkForUpdates();
    finish(*updates);
    EXPECT_EQ(presenter.shown, QStringList{"offer 0.3.0"});
    EXPECT_TRUE(installed.isEmpty());
    EXPECT_EQ(server.count("/kestrova.deb"), 0);

    presenter.acceptOffer = true;
    lines.clear();
    updates->checkForUpdates();
    finish(*updates);
    ASSERT_EQ(installed.size(), 1);
    EXPECT_EQ(installed.front(), *updates->readyFile());
    EXPECT_EQ(lines,
              (QStringList{"update: found Display 0.3.0 (0.3.0)", "update: installing 0.3.0"}));
}

TEST_F(UpdateControllerTest, AcceptedUpdateThatFailsVerificationIsNeverInstalled) {
    SigningKey stranger;
    serveFeed("0.3.0", installer, stranger);
    presenter.acceptOffer = true;
    auto updates = make(config());
    updates->checkForUpdates();
    finish(*updates);
    EXPECT_TRUE(installed.isEmpty());
    EXPECT_EQ(
        presenter.shown,
        (QStringList{"offer 0.3.0", "error The downloaded update is not signed by Kestrova."}));
    EXPECT_TRUE(downloaded().isEmpty());
}

TEST_F(UpdateControllerTest, BackgroundChecksAreAskedAboutOnceOnTheSecondLaunch) {
    auto launch = [&](bool mayAsk) {
        UpdateController::Config c = config();
        c.mayAsk = mayAsk;
        c.askDelayMs = 0;
        auto controller = make(c);
        QCoreApplication::processEvents(); // the question comes after the launch
        return controller;
    };
    launch(true);
    EXPECT_EQ(presenter.questions, 0);
    launch(false); // a scripted run never asks
    EXPECT_EQ(presenter.questions, 0);
    presenter.answer = false;
    launch(true);
    EXPECT_EQ(presenter.questions, 1);
    EXPECT_FALSE(QSettings().value(UpdateController::automaticChecksKey).toBool());
    launch(true);
    EXPECT_EQ(presenter.questions, 1);
    EXPECT_EQ(QSettings().value(UpdateController::launchCountKey).toInt(), 4);

    // A controller created without starting counts nothing and asks nothing.
    QSettings().remove(UpdateController::automaticChecksKey);
    make(config(), false);
    EXPECT_EQ(presenter.questions, 1);
    EXPECT_EQ(QSettings().value(UpdateController::launchCountKey).toInt(), 4);
}

TEST(UpdateLaunch, EnvironmentDecidesWhetherTheUpdaterStarts) {
    struct Case {
        std::vector<std::pair<const char*, const char*>> vars;
        bool starts;
        bool updateTest;
    };
    const Case cases[] = {
        {{}, true, false},
        {{{"KESTROVA_SNAPSHOT", "/tmp/x.png"}}, false, false},
        {{{"KESTROVA_SNAPSHOT", "/tmp/x.png"}, {"KESTROVA_SCENE", "update"}}, true, true},
        {{{"KESTROVA_SCENE", "update"}}, true, true},
        {{{"KESTROVA_SNAPSHOT", "/tmp/x.png"}, {"KESTROVA_SCENE", "Update"}}, false, false},
        {{{"KESTROVA_SCENE", "demo"}}, true, false},
    };
    for (const Case& c : cases) {
        QProcessEnvironment env;
        for (const auto& [name, value] : c.vars)
            env.insert(name, value);
        EXPECT_EQ(UpdateLaunch::startsUpdater(env), c.starts);
        EXPECT_EQ(UpdateLaunch::isUpdateTest(env), c.updateTest);
    }
}

TEST(UpdateLaunch, UpdateTestPrintsTheRunningLineWithTheFeedRedacted) {
    QStringList lines;
    auto writer = [&](const QByteArray& line) { lines << QString::fromUtf8(line.chopped(1)); };
    auto feedEnv = [](const char* feed) {
        QProcessEnvironment env;
        env.insert("KESTROVA_FEED", feed);
        return env;
    };
    for (const auto& [env, expected] : std::vector<std::pair<QProcessEnvironment, QString>>{
             {feedEnv("https://feeds.example.com/k.json?key=secret"),
              "update: running 1.2.3, checking https://feeds.example.com/k.json"},
             // An address Qt refuses keeps no secret either.
             {feedEnv("https://alice:hunter2@exa mple.org/feed.json?key=secret#x"),
              "update: running 1.2.3, checking https://exa mple.org/feed.json"},
             {QProcessEnvironment(), "update: running 1.2.3, checking ?"}}) {
        lines.clear();
        UpdateConsole console(env, writer);
        UpdateController::Config c;
        c.currentVersion = "1.2.3";
        c.defaultFeed = QUrl("http://updates.example.com/"); // refused before any request
        UpdateController updates(c, &console, nullptr, false);
        UpdateLaunch::runUpdateTest(updates, console, env, "1.2.3", 60000);
        EXPECT_TRUE(updates.automaticallyDownloadsUpdates());
        ASSERT_FALSE(lines.isEmpty());
        EXPECT_EQ(lines.front(), expected);
    }
}

// The real program in the update test: the feed is a plain-http loopback
// server (the program trusts no test certificate); its installer is signed
// by a key other than the release key, so it is found, refused and never
// installed, and the program quits by itself about 20 s after the check.
TEST(UpdateProgram, UpdateSceneChecksTheFeedAndQuitsAfterTwentySeconds) {
    TestHttpsServer server(TestHttpsServer::Transport::plainHttp);
    ASSERT_TRUE(server.start());
    SigningKey stranger;
    const QByteArray file = "not really an installer";
    const QByteArray url = server.baseUrl().toString().toUtf8() + "/kestrova.deb";
    server.route("/feed.json", TestHttpsServer::Response{
                                   200,
                                   "{\"versions\":[" +
                                       test::feedEntry("99.0.0", url, file, stranger, "99") + "]}",
                                   "application/json",
                                   0,
                                   {}});
    server.route("/kestrova.deb",
                 TestHttpsServer::Response{200, file, "application/octet-stream", 0, {}});

    QTemporaryDir home;
    QProcess program;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("HOME", home.path());
    env.insert("XDG_CONFIG_HOME", home.filePath("config"));
    env.insert("XDG_CACHE_HOME", home.filePath("cache"));
    env.insert("XDG_DATA_HOME", home.filePath("data"));
    env.insert("QT_QPA_PLATFORM", "offscreen");
    env.insert("KESTROVA_SCENE", "update");
    env.insert("KESTROVA_FEED", server.baseUrl().toString() + "/feed.json?token=secret");
    program.setProcessEnvironment(env);
    QElapsedTimer clock;
    clock.start();
    program.start(QStringLiteral(KESTROVA_BINARY_DIR "/kestrova"), {});
    ASSERT_TRUE(program.waitForStarted(10000));
    ASSERT_TRUE(QTest::qWaitFor([&] { return program.state() == QProcess::NotRunning; }, 60000));
    const qint64 seconds = clock.elapsed() / 1000;
    const QStringList lines =
        QString::fromUtf8(program.readAllStandardOutput()).split('\n', Qt::SkipEmptyParts);
    EXPECT_EQ(lines,
              (QStringList{"update: running " KESTROVA_VERSION ", checking " +
                               server.baseUrl().toString() + "/feed.json",
                           "update: found 99 (99.0.0)",
                           "update: error The downloaded update is not signed by Kestrova."}));
    EXPECT_EQ(program.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(program.exitCode(), 0);
    EXPECT_GE(seconds, 19);
    EXPECT_LE(seconds, 45);
    EXPECT_FALSE(
        QDir(home.filePath("cache")).entryList({"*.deb"}, QDir::Files, QDir::NoSort).size());
}

// The dialogs quote the feed: a display version written as markup is shown
// as the characters it is made of, never as a link.
TEST(UpdateDialogs, FeedTextIsShownAsPlainText) {
    UpdateItem item;
    item.version = "9.0.0";
    item.displayVersion = "<a href='https://evil.example'>9</a>";
    struct Seen {
        bool found = false;
        Qt::TextFormat format = Qt::AutoText;
        QString text;
    };
    // Reads the open box's text label, then answers it with Escape.
    auto answerBox = [](Seen& seen) {
        QTimer::singleShot(0, [&seen] {
            auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
            if (!box) return;
            if (auto* label = box->findChild<QLabel*>(QStringLiteral("qt_msgbox_label"))) {
                seen.found = true;
                seen.format = label->textFormat();
                seen.text = label->text();
            }
            QTest::keyClick(box, Qt::Key_Escape);
        });
    };
    UpdateDialogs dialogs;
    Seen offer;
    answerBox(offer);
    EXPECT_FALSE(dialogs.offerUpdate(item, "0.1.0"));
    ASSERT_TRUE(offer.found);
    EXPECT_EQ(offer.format, Qt::PlainText);
    EXPECT_TRUE(offer.text.contains(item.displayVersion));

    Seen error;
    answerBox(error);
    dialogs.showError("<b>bold</b> from the network");
    ASSERT_TRUE(error.found);
    EXPECT_EQ(error.format, Qt::PlainText);
}
