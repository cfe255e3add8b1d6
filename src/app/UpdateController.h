#pragma once
// Software updates: checks the update feed, downloads the newest version's
// installer, verifies its length, SHA-256 and Ed25519 signature, and hands a
// verified file to the desktop's package installer once the user agrees.
// Nothing unverified is ever written where it could be opened, nor run.

#include "app/UpdateFeed.h"

#include <QObject>
#include <QPointer>
#include <QSslCertificate>
#include <QTimer>

#include <functional>
#include <optional>

class QNetworkAccessManager;

namespace kestrova {

// Told about every outcome of a check; supplies the feed address.
class UpdaterDelegate {
public:
    virtual ~UpdaterDelegate() = default;
    // The feed to read instead of the configured one.
    virtual std::optional<QString> feedAddress() { return std::nullopt; }
    virtual void didFindValidUpdate(const UpdateItem&) {}
    virtual void didNotFindUpdate() {}
    virtual void didAbortWithError(const QString& /*description*/) {}
    virtual void willInstallUpdate(const UpdateItem&) {}
};

// What people see of a check they asked for, and the one question about
// background checks. Injected so that tests answer instead of a dialog.
class UpdatePresenter {
public:
    virtual ~UpdatePresenter() = default;
    virtual void showUpToDate(const QString& currentVersion) = 0;
    // True when the user wants the update installed now.
    virtual bool offerUpdate(const UpdateItem& item, const QString& currentVersion) = 0;
    virtual void showError(const QString& description) = 0;
    // Asked once: should the program look for updates by itself?
    virtual bool askAutomaticChecks() = 0;
};

class UpdateController : public QObject {
public:
    struct Config {
        QString currentVersion;
        // Read when the delegate names no feed ("updateFeedURL" setting).
        QUrl defaultFeed;
        QByteArray publicKey = UpdateFeed::releaseKey();
        // Certificates trusted besides the system's (a test server's own).
        QList<QSslCertificate> extraCaCertificates;
        // Longest pause in a transfer.
        int timeoutMs = 20000;
        // Longest time for the whole feed request, however the server
        // trickles its answer.
        int feedDeadlineMs = 20000;
        // A download may take the feed's time plus its announced length at
        // this rate.
        qint64 slowestBytesPerSecond = 64 * 1024;
        // Verified installers are kept here; default: the cache folder's "updates".
        QString downloadFolder;
        // Opens a verified installer file; default: the desktop's handler.
        std::function<bool(const QString& path)> installer;
        // The background-check question may be asked (never in scripted runs).
        bool mayAsk = true;
        // How long after the launch the question comes.
        int askDelayMs = 1500;
        // How often background checks look, when the user chose them.
        qint64 intervalSeconds = 24 * 3600;
    };

    // Settings keys (QSettings): launches counted, the user's answer, and the
    // time of the last background check.
    static constexpr const char* launchCountKey = "updateLaunchCount";
    static constexpr const char* automaticChecksKey = "automaticUpdateChecks";
    static constexpr const char* lastCheckKey = "lastUpdateCheck";
    static constexpr const char* feedKey = "updateFeedURL";
    static QUrl productionFeed();

    UpdateController(Config config, UpdaterDelegate* delegate, UpdatePresenter* presenter,
                     bool start, QObject* parent = nullptr);
    ~UpdateController() override;

    // Counts the launch, asks about background checks on the second launch
    // if the user was never asked, and schedules checks as they chose.
    void startUpdater();
    bool started() const { return started_; }

    // Held in memory only (the update test switches it on).
    void setAutomaticallyDownloadsUpdates(bool on) { autoDownload_ = on; }
    bool automaticallyDownloadsUpdates() const { return autoDownload_; }

    // A quiet check: outcomes go to the delegate only.
    void checkForUpdatesInBackground();
    // "Check for Updates…": outcomes go to the delegate and are shown.
    void checkForUpdates();

    bool busy() const { return busy_; }
    // The verified installer waiting for the user's agreement, if any.
    const std::optional<QString>& readyFile() const { return readyFile_; }

private:
    void check(bool userInitiated);
    void found(const UpdateItem& item, bool userInitiated);
    void download(const UpdateItem& item, bool install);
    void install(const UpdateItem& item, const QString& path);
    void abort(const QString& description, bool userInitiated);
    void scheduleBackground();
    // Ends with `done` in every case: the answer, or why there is none, at
    // the latest `deadlineMs` after the request.
    void get(const QUrl& url, qint64 maxBytes, qint64 deadlineMs,
             std::function<void(std::optional<QByteArray>, QString error)> done);

    Config config_;
    UpdaterDelegate* delegate_;
    UpdatePresenter* presenter_;
    QNetworkAccessManager* session_;
    QTimer background_;
    bool started_ = false;
    bool autoDownload_ = false;
    bool busy_ = false;
    std::optional<QString> readyFile_;
};

} // namespace kestrova
