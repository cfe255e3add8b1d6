/*
 * Reports update events as text lines and drives the scripted update test. UpdateConsole is the
 * delegate an UpdateController calls back, and its event methods all go through print() to one
 * writer. The UpdateLaunch functions read the environment to decide whether the updater runs, and
 * runUpdateTest() starts a check whose results arrive later through the event loop.
 */
#include "app/UpdateConsole.h"

#include <QCoreApplication>
#include <QTimer>

#include <cstdio>

namespace kestrova {

namespace {
const QString feedVariable = QStringLiteral("KESTROVA_FEED");
} // namespace

UpdateConsole::UpdateConsole(QProcessEnvironment env, Writer write)
    : env_(std::move(env)), write_(std::move(write)) {
    if (!write_)
        write_ = [](const QByteArray& line) {
            std::fwrite(line.constData(), 1, size_t(line.size()), stdout);
            // Output to a pipe or file is buffered in blocks; flushing lets a reader see each line
            // at once.
            std::fflush(stdout);
        };
}

// A variable that is set but empty still overrides the configured feed; only an absent one returns
// nullopt.
std::optional<QString> UpdateConsole::feedAddress() {
    if (!env_.contains(feedVariable)) return std::nullopt;
    return env_.value(feedVariable);
}

void UpdateConsole::print(const QString& line) const {
    write_(line.toUtf8() + '\n');
}

void UpdateConsole::didFindValidUpdate(const UpdateItem& item) {
    // Both values go into one arg() call, so a "%2" inside the first is not replaced.
    print(QStringLiteral("update: found %1 (%2)").arg(item.displayVersion, item.version));
}

void UpdateConsole::didNotFindUpdate() {
    print(QStringLiteral("update: none"));
}

void UpdateConsole::didAbortWithError(const QString& description) {
    print(QStringLiteral("update: error ") + description);
}

void UpdateConsole::willInstallUpdate(const UpdateItem& item) {
    print(QStringLiteral("update: installing ") + item.version);
}

namespace UpdateLaunch {

bool isUpdateTest(const QProcessEnvironment& env) {
    return env.contains(QStringLiteral("KESTROVA_SCENE")) &&
           env.value(QStringLiteral("KESTROVA_SCENE")) == QLatin1String("update");
}

bool startsUpdater(const QProcessEnvironment& env) {
    return !env.contains(QStringLiteral("KESTROVA_SNAPSHOT")) || isUpdateTest(env);
}

void runUpdateTest(UpdateController& updates, const UpdateConsole& console,
                   const QProcessEnvironment& env, const QString& version, int quitAfterMs) {
    updates.setAutomaticallyDownloadsUpdates(true);
    // The feed address is printed without user info or query: either may
    // hold a secret.
    const QString feed = env.contains(feedVariable) ? UpdateFeed::redacted(env.value(feedVariable))
                                                    : QStringLiteral("?");
    console.print(QStringLiteral("update: running %1, checking %2")
                      .arg(version.isEmpty() ? QStringLiteral("?") : version, feed));
    // A background check downloads without installing. The quit below comes at its fixed time,
    // whether or not the check has ended.
    updates.checkForUpdatesInBackground();
    QTimer::singleShot(quitAfterMs, QCoreApplication::instance(), [] { QCoreApplication::quit(); });
}

} // namespace UpdateLaunch
} // namespace kestrova
