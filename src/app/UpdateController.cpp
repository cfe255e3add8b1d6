/*
 * Runs an update from the feed request to the opened installer. check() fetches and parses the
 * feed, found() decides whether to go on, download() verifies and saves the file, and install()
 * hands it over; both transfers use get(), which answers through a callback. The flag busy_ is set
 * in check() and must be cleared on every way out, or later checks would be refused. The delegate
 * and presenter are not owned, may be null and must outlive the controller. Callbacks hold a
 * QPointer and stop if the controller is gone.
 */
#include "app/UpdateController.h"

#include "platform/AppFolders.h"
#include "platform/AtomicFile.h"
#include "platform/NetworkManager.h"

#include <QDateTime>
#include <QDesktopServices>
#include <QDir>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QRegularExpression>
#include <QSettings>
#include <QSslConfiguration>

#include <algorithm>
#include <limits>
#include <memory>

namespace kestrova {

namespace {

// A file name for the installer that cannot leave its folder.
QString safeFileName(const UpdateItem& item) {
    QString name = item.url.fileName();
    // Replacing comes before stripping dots: "..my app.deb" becomes "..my_app.deb" and then
    // "my_app.deb". A name with nothing left gets a fixed one.
    name.replace(QRegularExpression(QStringLiteral("[^A-Za-z0-9._+-]")), QStringLiteral("_"));
    while (name.startsWith(QLatin1Char('.')))
        name.remove(0, 1);
    if (name.isEmpty()) name = QStringLiteral("kestrova-update");
    return item.version + QLatin1Char('-') + name.left(120);
}

QString httpReason(int status, QNetworkReply::NetworkError error, const QString& text) {
    // The HTTP status wins over Qt's error, so a 404 reads "the server answered 404". A cancelled
    // transfer reaches this point when the transfer timeout ended it, as other aborts leave their
    // own reason in get().
    if (status >= 400) return QStringLiteral("the server answered %1").arg(status);
    if (error == QNetworkReply::OperationCanceledError) return QStringLiteral("no answer in time");
    return text;
}

} // namespace

QUrl UpdateController::productionFeed() {
    return QUrl(QStringLiteral("https://updates.kestrova.app/linux/feed.json"));
}

UpdateController::UpdateController(Config config, UpdaterDelegate* delegate,
                                   UpdatePresenter* presenter, bool start, QObject* parent)
    : QObject(parent), config_(std::move(config)), delegate_(delegate), presenter_(presenter),
      session_(makeNetworkManager(this)) {
    if (config_.downloadFolder.isEmpty())
        config_.downloadFolder = AppFolders::cache() + QStringLiteral("/updates");
    if (!config_.installer)
        config_.installer = [](const QString& path) {
            return QDesktopServices::openUrl(QUrl::fromLocalFile(path));
        };
    background_.setSingleShot(true);
    connect(&background_, &QTimer::timeout, this, [this] { checkForUpdatesInBackground(); });
    if (start) startUpdater();
}

UpdateController::~UpdateController() = default;

void UpdateController::startUpdater() {
    if (started_) return;
    started_ = true;
    QSettings settings;
    // Counted once per controller, since started_ blocks a second call. The question waits for the
    // second launch, and until it is answered no background check is scheduled.
    const int launches = settings.value(QLatin1String(launchCountKey), 0).toInt() + 1;
    settings.setValue(QLatin1String(launchCountKey), launches);
    if (launches >= 2 && config_.mayAsk && presenter_ &&
        !settings.contains(QLatin1String(automaticChecksKey))) {
        // Asked once the windows are up, never in the middle of the launch.
        QPointer<UpdateController> self(this);
        QTimer::singleShot(config_.askDelayMs, this, [self] {
            if (!self) return;
            QSettings later;
            // Looked up again because an answer may have been stored during the delay; it must not
            // be asked for or overwritten.
            if (!later.contains(QLatin1String(automaticChecksKey)))
                later.setValue(QLatin1String(automaticChecksKey),
                               self->presenter_->askAutomaticChecks());
            self->scheduleBackground();
        });
        return;
    }
    scheduleBackground();
}

void UpdateController::scheduleBackground() {
    QSettings settings;
    // A missing answer counts as no.
    if (!settings.value(QLatin1String(automaticChecksKey), false).toBool()) return;
    const QDateTime last = settings.value(QLatin1String(lastCheckKey)).toDateTime();
    const QDateTime now = QDateTime::currentDateTimeUtc();
    qint64 wait = 0;
    // With a day's interval, a check 20 hours ago leaves 4 hours to wait; one two days ago leaves
    // 0, raised to 5 seconds below. A stored time in the future, as after the clock was set back,
    // is ignored and also gives 5 seconds. The upper limit of a day keeps the milliseconds within
    // an int.
    if (last.isValid() && last <= now)
        wait = std::max<qint64>(0, config_.intervalSeconds - last.secsTo(now));
    // A few seconds after launch at the soonest, so the check never slows the start.
    background_.start(int(std::clamp<qint64>(wait * 1000, 5000, qint64(24) * 3600 * 1000)));
}

void UpdateController::checkForUpdatesInBackground() {
    if (busy_) return;
    // Stored before the request, so a failed check also counts and is not repeated at every
    // launch. Checks the user asks for leave this time alone.
    QSettings().setValue(QLatin1String(lastCheckKey), QDateTime::currentDateTimeUtc());
    check(false);
}

void UpdateController::checkForUpdates() {
    if (busy_) return;
    check(true);
}

void UpdateController::check(bool userInitiated) {
    busy_ = true;
    QUrl feed = config_.defaultFeed;
    // The delegate's address replaces the default completely; strict parsing does not repair a
    // malformed one.
    if (delegate_)
        if (auto address = delegate_->feedAddress()) feed = QUrl(*address, QUrl::StrictMode);
    if (!UpdateFeed::addressAllowed(feed))
        return abort(QStringLiteral("The update feed address is not a secure (https) address."),
                     userInitiated);
    QPointer<UpdateController> self(this);
    get(feed, UpdateFeed::maxFeedBytes, config_.feedDeadlineMs,
        [self, userInitiated](std::optional<QByteArray> body, QString error) {
            if (!self) return;
            if (!body)
                return self->abort(
                    QStringLiteral("The update feed could not be read: %1.").arg(error),
                    userInitiated);
            const auto items = UpdateFeed::parse(*body);
            if (!items)
                return self->abort(QStringLiteral("The update feed is not valid."), userInitiated);
            const auto newest = UpdateFeed::newest(*items, self->config_.currentVersion);
            if (!newest) {
                self->busy_ = false;
                if (self->delegate_) self->delegate_->didNotFindUpdate();
                if (userInitiated && self->presenter_)
                    self->presenter_->showUpToDate(self->config_.currentVersion);
                return;
            }
            self->found(*newest, userInitiated);
        });
}

// busy_ stays set while the offer is open, because the dialog runs an event loop in which another
// check could otherwise start. It also stays set when download() takes over.
void UpdateController::found(const UpdateItem& item, bool userInitiated) {
    if (delegate_) delegate_->didFindValidUpdate(item);
    if (userInitiated) {
        if (presenter_ && presenter_->offerUpdate(item, config_.currentVersion))
            return download(item, true);
        busy_ = false;
        return;
    }
    if (autoDownload_) return download(item, false);
    busy_ = false;
}

void UpdateController::download(const UpdateItem& item, bool installAfter) {
    const QString path = QDir(config_.downloadFolder).filePath(safeFileName(item));
    QPointer<UpdateController> self(this);
    // At the default settings, a 64 MiB installer gets 20,000 + 1,024,000 ms, about 17 minutes.
    // The divisor is at least 1, so a rate of zero cannot divide by zero.
    const qint64 deadline = config_.feedDeadlineMs +
                            item.length * 1000 / std::max<qint64>(1, config_.slowestBytesPerSecond);
    get(item.url, item.length, deadline,
        [self, item, installAfter, path](std::optional<QByteArray> body, QString error) {
            if (!self) return;
            if (!body)
                return self->abort(
                    QStringLiteral("The update could not be downloaded: %1.").arg(error),
                    installAfter);
            // Must stay ahead of the write. Here installAfter also tells abort() whether the user
            // is waiting for a message.
            if (auto problem = UpdateFeed::verify(*body, item, self->config_.publicKey))
                return self->abort(*problem, installAfter);
            // Only verified bytes reach the disk, and atomically.
            QDir().mkpath(self->config_.downloadFolder);
            QString why;
            if (!writeAtomically(path, *body, why))
                return self->abort(QStringLiteral("The update could not be saved."), installAfter);
            self->readyFile_ = path;
            // Cleared before installing, so the controller is idle again while the installer is
            // being opened.
            self->busy_ = false;
            if (installAfter) self->install(item, path);
        });
}

void UpdateController::install(const UpdateItem& item, const QString& path) {
    if (delegate_) delegate_->willInstallUpdate(item);
    if (!config_.installer(path) && presenter_)
        presenter_->showError(QStringLiteral("The update could not be opened for installing."));
}

void UpdateController::abort(const QString& description, bool userInitiated) {
    // Cleared before the callbacks, so a delegate or presenter may start a new check from within
    // them.
    busy_ = false;
    if (delegate_) delegate_->didAbortWithError(description);
    if (userInitiated && presenter_) presenter_->showError(description);
}

void UpdateController::get(const QUrl& url, qint64 maxBytes, qint64 deadlineMs,
                           std::function<void(std::optional<QByteArray>, QString)> done) {
    QNetworkRequest request(url);
    request.setTransferTimeout(config_.timeoutMs);
    // Every redirect is checked against the same address rules as the first
    // address: never to plain http outside loopback, never with user info.
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute,
                         QNetworkRequest::UserVerifiedRedirectPolicy);
    request.setMaximumRedirectsAllowed(5);
    if (!config_.extraCaCertificates.isEmpty()) {
        QSslConfiguration ssl = QSslConfiguration::defaultConfiguration();
        ssl.addCaCertificates(config_.extraCaCertificates);
        request.setSslConfiguration(ssl);
    }
    QNetworkReply* reply = session_->get(request);
    // The first reason for stopping a transfer, shared by the handlers below. It must be set
    // before reply->abort(), which can emit finished at once, and the finished handler reads it.
    auto refused = std::make_shared<QString>();
    connect(reply, &QNetworkReply::redirected, reply, [reply, refused](const QUrl& target) {
        if (UpdateFeed::addressAllowed(target)) {
            // Under the user-verified policy Qt follows a redirect only after this signal.
            emit reply->redirectAllowed();
        } else {
            *refused = QStringLiteral("it was redirected to an address that is not secure");
            reply->abort();
        }
    });
    // The transfer timeout only notices pauses; a server sending a byte now
    // and then is stopped by this deadline.
    auto* deadline = new QTimer(reply);
    deadline->setSingleShot(true);
    connect(deadline, &QTimer::timeout, reply, [reply, refused] {
        if (refused->isEmpty()) *refused = QStringLiteral("the server took too long");
        reply->abort();
    });
    deadline->start(int(std::clamp<qint64>(deadlineMs, 0, std::numeric_limits<int>::max())));
    connect(reply, &QNetworkReply::downloadProgress, reply,
            [reply, maxBytes, refused](qint64 received, qint64 total) {
                // The total is -1 while the server announces no length, so then only the received
                // bytes count. An announced length over the limit stops the transfer early.
                if (refused->isEmpty() && (received > maxBytes || total > maxBytes)) {
                    *refused = QStringLiteral("the answer is larger than expected");
                    reply->abort();
                }
            });
    connect(
        reply, &QNetworkReply::finished, this, [reply, maxBytes, refused, done = std::move(done)] {
            reply->deleteLater();
            const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
            if (!refused->isEmpty()) return done(std::nullopt, *refused);
            // A status of 300 or more fails even without a network error, so the body of an
            // unfollowed redirect is never taken for the answer.
            if (reply->error() != QNetworkReply::NoError || status >= 300)
                return done(std::nullopt, httpReason(status, reply->error(), reply->errorString()));
            // Reads one byte past the limit to tell an exact fit from an excess: with a limit of
            // 10, an 11-byte body yields 11 and is refused.
            QByteArray body = reply->read(maxBytes + 1);
            if (body.size() > maxBytes)
                return done(std::nullopt, QStringLiteral("the answer is larger than expected"));
            done(std::move(body), QString());
        });
}

} // namespace kestrova
