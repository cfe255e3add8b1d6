#pragma once
// Runs the real `kestrova` program the way a person's desktop would, but
// sealed off from this machine's user: a temporary HOME with its own XDG
// configuration, data, cache and runtime folders, the offscreen platform,
// the user's font cache already holding the web fixture fonts (as an
// earlier run with the network would have left it) and the font service
// pointed at a local HTTPS server on 127.0.0.1 instead of the internet.
//
// The local service answers the catalogue and the fixture fonts and records
// every request. Qt's OpenSSL backend trusts only the system's certificate
// folders (it ignores SSL_CERT_FILE and SSL_CERT_DIR), so the program cannot
// complete a TLS handshake with the test certificate: its requests fail
// instead of reaching the public service, and fonts come from the cache.
//
// A watchdog kills a run that outlives its timeout. Several runs may go at
// once (waitAll), each with its own home.

#include "support/TestHttpsServer.h"

#include <QMap>
#include <QProcess>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>
#include <QVariant>

#include <memory>

namespace kestrova::test {

class ProgramRun {
public:
    struct Options {
        QStringList arguments;
        // Added to (or replacing) the sealed environment.
        QMap<QString, QString> environment;
        // Settings written before the start, besides the font service's.
        QMap<QString, QVariant> settings;
        // The run is killed after this long.
        int timeoutMs = 30000;
        // Put the web fixture fonts and a fresh catalogue into the cache.
        bool seedFontCache = true;
    };

    struct Result {
        bool started = false;
        bool timedOut = false;
        // Exited by itself (not killed, not crashed) and with which status.
        bool exitedNormally = false;
        int exitCode = -1;
        QByteArray standardOutput;
        QByteArray standardError;
        // Standard output split into lines, without line breaks.
        QStringList lines() const;
    };

    // Makes the home and starts the font service; ready() tells whether
    // both worked (error() says what did not).
    ProgramRun();
    ~ProgramRun();
    ProgramRun(const ProgramRun&) = delete;
    ProgramRun& operator=(const ProgramRun&) = delete;

    bool ready() const { return error_.isEmpty(); }
    const QString& error() const { return error_; }

    // The program built beside the tests.
    static QString binary();

    QString home() const;
    QString configHome() const;
    QString dataHome() const;
    QString cacheHome() const;
    QString runtimeDir() const;
    // A folder inside the home for the run's own output files.
    QString outputDir() const;
    // The program's settings file and its data folder (where its font
    // store keeps the catalogue cache and the "Fonts" folder).
    QString settingsFile() const;
    QString programDataDir() const;

    TestHttpsServer& server() { return *server_; }

    // Starts the program; the result comes from wait() or waitAll().
    void start(const Options& options);
    // Turns the event loop (so the local service answers) until the run
    // ends or its watchdog kills it.
    Result wait();
    Result run(const Options& options) {
        start(options);
        return wait();
    }
    Result run() { return run(Options()); }
    // Starts the program once more in the same home, while the started
    // one may still run (as a second start from a file manager would), and
    // waits for this second process to end.
    Result runAgain(const QStringList& arguments, int timeoutMs = 30000) const;
    // Waits for several started runs at once.
    static QList<Result> waitAll(const QList<ProgramRun*>& runs);

    // Whether the started process has ended (or never started).
    bool done() const;
    // The started process's id (0 when none runs), for sending it signals.
    qint64 processId() const;

private:
    QProcessEnvironment environment(const Options& options) const;
    bool seedFonts();
    void writeSettings(const Options& options);
    Result collect();

    std::unique_ptr<QTemporaryDir> dir_;
    std::unique_ptr<TestHttpsServer> server_;
    std::unique_ptr<QProcess> process_;
    QString error_;
    qint64 deadline_ = 0;
    bool timedOut_ = false;
    bool startFailed_ = false;
};

} // namespace kestrova::test
