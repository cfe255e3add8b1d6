/*
 * Runs the kestrova program as a child process in a temporary home and gathers what it printed and
 * how it ended. The constructor makes the folders and starts a local HTTPS server with a font
 * catalogue, stylesheets and font files; if any of that fails, error_ is set and start() launches
 * nothing. start() fills the font cache, writes the settings file and launches the process, in
 * that order, so the program finds both in place. wait() and waitAll() then turn the event loop
 * until the runs have ended or passed their deadline, and collect() turns the process state into a
 * Result. runAgain() stands apart: it uses the home as it is, with a process of its own.
 */
#include "support/ProgramRun.h"

#include "support/WebFixtureFonts.h"
#include "text/FontStore.h"

#include <QDateTime>
#include <QDir>
#include <QEventLoop>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcessEnvironment>
#include <QSettings>
#include <QTimer>
#include <QUrlQuery>

namespace kestrova::test {

namespace {

using testing::webFixtureFontPath;
using testing::webFixtureFonts;

// The organisation and application names the program gives Qt, which name
// its settings file; its data folder is named after the application alone.
const QString settingsName = QStringLiteral("Kestrova/Kestrova");
const QString dataName = QStringLiteral("Kestrova");

QString shippedCatalogPath() {
    return QStringLiteral(KESTROVA_SOURCE_DIR "/Resources/fonts.json");
}

// A file that cannot be opened gives the same empty array as an empty file, so callers cannot tell
// the two apart.
QByteArray readFile(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) return {};
    return file.readAll();
}

// The metadata service's answer listing the shipped catalogue's families,
// most popular first in catalogue order.
QByteArray metadataAnswer() {
    // If the catalogue cannot be read or parsed, this array is empty and the service still answers
    // 200, with an empty family list.
    const QJsonArray shipped = QJsonDocument::fromJson(readFile(shippedCatalogPath())).array();
    QJsonArray list;
    int rank = 0;
    for (const QJsonValue& value : shipped) {
        const QJsonObject entry = value.toObject();
        QJsonObject fonts;
        for (const QJsonValue& variant : entry.value(QLatin1String("v")).toArray())
            fonts.insert(variant.toString(), QJsonObject{});
        // Each variant in "v" has become a key with an empty object as its value. The rank is
        // raised before use, so the first family gets popularity 1, the second 2.
        list.append(QJsonObject{{"family", entry.value(QLatin1String("f"))},
                                {"category", entry.value(QLatin1String("c"))},
                                {"fonts", fonts},
                                {"popularity", ++rank}});
    }
    // The line )]}' before the JSON means that the body does not parse as it stands: a reader has
    // to drop that first line.
    return ")]}'\n" +
           QJsonDocument(QJsonObject{{"familyMetadataList", list}}).toJson(QJsonDocument::Compact);
}

// The fixture file of a "family=<name>:ital,wght@0,400" request, or none.
const char* fixtureFileFor(const QUrl& request) {
    const QString value =
        QUrlQuery(request).queryItemValue(QStringLiteral("family"), QUrl::FullyDecoded);
    // For family=Bebas%20Neue:ital,wght@0,400 the decoded value has its colon at index 10: the
    // left part is "Bebas Neue" and the rest must equal the one accepted axis list. Any other
    // weight or axis list returns null, which the stylesheet route turns into a 404.
    const qsizetype colon = value.indexOf(QLatin1Char(':'));
    if (colon < 0 || value.mid(colon + 1) != QLatin1String("ital,wght@0,400")) return nullptr;
    const QString family = value.left(colon);
    for (const auto& font : webFixtureFonts)
        if (family == QLatin1String(font.family)) return font.file;
    return nullptr;
}

} // namespace

QStringList ProgramRun::Result::lines() const {
    QStringList out = QString::fromUtf8(standardOutput).split(QLatin1Char('\n'));
    // Output "a\nb\n" splits into "a", "b" and an empty string, and that last one is dropped. Only
    // one is removed, so a real blank line at the end survives: "a\n\n" gives "a" and "". Empty
    // output gives an empty list.
    if (!out.isEmpty() && out.last().isEmpty()) out.removeLast();
    return out;
}

// Both members are made before anything can fail, so the path methods and server() have an object
// to work on even when ready() is false.
ProgramRun::ProgramRun()
    : dir_(std::make_unique<QTemporaryDir>()), server_(std::make_unique<TestHttpsServer>()) {
    if (!dir_->isValid()) {
        error_ = QStringLiteral("no temporary folder");
        return;
    }
    // A folder that cannot be made does not end the loop or the constructor; error_ keeps the last
    // failure, and that is enough to make ready() false.
    for (const QString& folder :
         {configHome(), dataHome(), cacheHome(), runtimeDir(), outputDir(), programDataDir()})
        if (!QDir().mkpath(folder)) error_ = QStringLiteral("cannot make ") + folder;
    // The runtime folder must be private to its user, or Qt complains.
    QFile::setPermissions(runtimeDir(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    // Listening comes before the routes because the port is chosen here and the stylesheet answer
    // needs it in its links. A request cannot slip in between, since the server answers from the
    // event loop, which does not turn in this constructor.
    if (!server_->start()) {
        error_ = QStringLiteral("the local font service did not start");
        return;
    }
    const QByteArray metadata = metadataAnswer();
    server_->route(QStringLiteral("/metadata/fonts"),
                   TestHttpsServer::Response{200, metadata, "application/json"});
    const QString base = server_->baseUrl().toString();
    // The base address is captured by value, as the handler outlives this constructor. The
    // stylesheet links back to this same server, to the /files/ routes added below.
    server_->route(QStringLiteral("/css2"), [base](const QUrl& request) {
        const char* file = fixtureFileFor(request);
        if (!file) return TestHttpsServer::Response{404, "not served here", "text/plain"};
        const QByteArray css = "@font-face {\n  src: url(" + base.toUtf8() + "/files/" +
                               QByteArray(file) + ") format('truetype');\n}\n";
        return TestHttpsServer::Response{200, css, "text/css"};
    });
    for (const auto& font : webFixtureFonts) {
        const QByteArray bytes = readFile(webFixtureFontPath(font.file));
        server_->route(QStringLiteral("/files/") + QLatin1String(font.file),
                       TestHttpsServer::Response{200, bytes, "font/ttf"});
    }
}

ProgramRun::~ProgramRun() {
    // Ending the process here, before the members are destroyed, keeps it from writing into the
    // temporary folder while that is being removed.
    if (process_ && process_->state() != QProcess::NotRunning) {
        process_->kill();
        process_->waitForFinished(5000);
    }
}

QString ProgramRun::binary() {
    return QStringLiteral(KESTROVA_BINARY_DIR "/kestrova");
}

QString ProgramRun::home() const {
    return dir_->path();
}
QString ProgramRun::configHome() const {
    return home() + QStringLiteral("/.config");
}
QString ProgramRun::dataHome() const {
    return home() + QStringLiteral("/.local/share");
}
QString ProgramRun::cacheHome() const {
    return home() + QStringLiteral("/.cache");
}
QString ProgramRun::runtimeDir() const {
    return home() + QStringLiteral("/runtime");
}
QString ProgramRun::outputDir() const {
    return home() + QStringLiteral("/out");
}
// With the names above this is <home>/.config/Kestrova/Kestrova.conf, the place Qt derives from
// XDG_CONFIG_HOME, which environment() sets to the same configHome().
QString ProgramRun::settingsFile() const {
    return configHome() + QLatin1Char('/') + settingsName + QStringLiteral(".conf");
}
QString ProgramRun::programDataDir() const {
    return dataHome() + QLatin1Char('/') + dataName;
}

bool ProgramRun::seedFonts() {
    // The program's own store computes the file names, so the files land
    // exactly where it looks for them.
    FontStore::Config config;
    config.supportDir = programDataDir();
    config.refreshCatalog = false;
    const FontStore store(config);
    for (const auto& font : webFixtureFonts) {
        const QString target =
            store.fontFilePath(QString::fromUtf8(font.family), QStringLiteral("400"));
        if (target.isEmpty() || !QDir().mkpath(QFileInfo(target).path())) return false;
        // QFile::copy refuses to overwrite, so an earlier copy has to go first; without this a
        // second start() in the same home would fail.
        QFile::remove(target);
        if (!QFile::copy(webFixtureFontPath(font.file), target)) return false;
    }
    // A catalogue fetched just now: the program has no reason to refresh it.
    const QString catalog = store.catalogCachePath();
    QFile::remove(catalog);
    if (!QFile::copy(shippedCatalogPath(), catalog)) return false;
    QFile file(catalog);
    // The time can only be set on an open file, and ReadWrite opens it without emptying it, as
    // WriteOnly would.
    return file.open(QIODevice::ReadWrite) &&
           file.setFileTime(QDateTime::currentDateTime(), QFileDevice::FileModificationTime);
}

// The caller's settings are written last, so they can replace the two font addresses. Keys left by
// an earlier run in this home stay unless they are set again.
void ProgramRun::writeSettings(const Options& options) {
    QSettings settings(settingsFile(), QSettings::IniFormat);
    const QString base = server_->baseUrl().toString();
    settings.setValue(QStringLiteral("fontMetadataBaseURL"), base);
    settings.setValue(QStringLiteral("fontCSSBaseURL"), base);
    for (auto it = options.settings.cbegin(); it != options.settings.cend(); ++it)
        settings.setValue(it.key(), it.value());
    settings.sync();
}

// May be called again on the same object: the flags are reset and the new QProcess replaces the
// old one, whose destructor kills a program still running. error_ is not reset, so after a failed
// seeding later starts fail too.
void ProgramRun::start(const Options& options) {
    timedOut_ = false;
    startFailed_ = false;
    process_ = std::make_unique<QProcess>();
    if (!ready() || (options.seedFontCache && !seedFonts())) {
        // Only a seeding failure is recorded here; an error from the constructor keeps its own
        // text.
        if (ready()) error_ = QStringLiteral("the font cache could not be seeded");
        startFailed_ = true;
        return;
    }
    writeSettings(options);

    process_->setProcessEnvironment(environment(options));
    process_->setWorkingDirectory(home());
    process_->setProgram(binary());
    process_->setArguments(options.arguments);
    // An absolute time in milliseconds, taken before the launch, so the time spent starting counts
    // towards the limit. It takes effect only while waitAll() is running.
    deadline_ = QDateTime::currentMSecsSinceEpoch() + options.timeoutMs;
    process_->start();
    if (!process_->waitForStarted(10000)) startFailed_ = true;
}

// Seeds no fonts and writes no settings, and passes the default environment, so extra variables
// given to start() do not reach this process. The waits block without turning the event loop, so
// the local server does not answer meanwhile.
ProgramRun::Result ProgramRun::runAgain(const QStringList& arguments, int timeoutMs) const {
    QProcess process;
    process.setProcessEnvironment(environment(Options()));
    process.setWorkingDirectory(home());
    process.setProgram(binary());
    process.setArguments(arguments);
    process.start();
    Result result;
    if (!process.waitForStarted(10000)) return result;
    result.started = true;
    if (!process.waitForFinished(timeoutMs)) {
        result.timedOut = true;
        process.kill();
        process.waitForFinished(5000);
    }
    result.exitedNormally = !result.timedOut && process.exitStatus() == QProcess::NormalExit;
    result.exitCode = process.exitCode();
    result.standardOutput = process.readAllStandardOutput();
    result.standardError = process.readAllStandardError();
    return result;
}

QProcessEnvironment ProgramRun::environment(const Options& options) const {
    // Only what a desktop session would hand any program, nothing of this
    // user's: no KESTROVA_ switches, no scale factor, no display.
    const QProcessEnvironment outer = QProcessEnvironment::systemEnvironment();
    // Starts empty rather than as a copy of the outer environment, so a variable reaches the
    // program only if it is inserted below.
    QProcessEnvironment env;
    env.insert(QStringLiteral("PATH"), outer.value(QStringLiteral("PATH"), "/usr/bin:/bin"));
    env.insert(QStringLiteral("LANG"), QStringLiteral("C.UTF-8"));
    env.insert(QStringLiteral("HOME"), home());
    env.insert(QStringLiteral("XDG_CONFIG_HOME"), configHome());
    env.insert(QStringLiteral("XDG_DATA_HOME"), dataHome());
    env.insert(QStringLiteral("XDG_CACHE_HOME"), cacheHome());
    env.insert(QStringLiteral("XDG_RUNTIME_DIR"), runtimeDir());
    env.insert(QStringLiteral("TMPDIR"), home());
    // A desktop-sized screen: the offscreen platform's own 800 × 600 is
    // smaller than a document window.
    const QString screens = home() + QStringLiteral("/screens.json");
    QFile screenFile(screens);
    if (screenFile.open(QIODevice::WriteOnly))
        screenFile.write(R"({"screens": [{"name": "desktop", "x": 0, "y": 0, "width": 1600,
            "height": 1000, "logicalDpi": 96, "logicalBaseDpi": 96, "dpr": 1}]})");
    // Closing flushes the text to disk, which must happen before the program starts and reads its
    // screen from this file.
    screenFile.close();
    env.insert(QStringLiteral("QT_QPA_PLATFORM"),
               QStringLiteral("offscreen:configfile=") + screens);
    // Inserted last, so a test can replace any of the values above, the platform included.
    for (auto it = options.environment.cbegin(); it != options.environment.cend(); ++it)
        env.insert(it.key(), it.value());
    return env;
}

bool ProgramRun::done() const {
    if (!process_ || startFailed_) return true;
    return process_->state() == QProcess::NotRunning;
}

qint64 ProgramRun::processId() const {
    return process_ ? process_->processId() : 0;
}

// Reading the output empties the process's buffers, so a second call would return the same status
// but no text. A run that never started yields a default Result, with started false and exit code
// -1.
ProgramRun::Result ProgramRun::collect() {
    Result result;
    if (!process_ || startFailed_) return result;
    result.started = true;
    result.timedOut = timedOut_;
    result.exitedNormally = !timedOut_ && process_->exitStatus() == QProcess::NormalExit;
    result.exitCode = process_->exitCode();
    result.standardOutput = process_->readAllStandardOutput();
    result.standardError = process_->readAllStandardError();
    return result;
}

ProgramRun::Result ProgramRun::wait() {
    return waitAll({this}).first();
}

QList<ProgramRun::Result> ProgramRun::waitAll(const QList<ProgramRun*>& runs) {
    // The event loop turns so that the local services answer while waiting.
    QEventLoop loop;
    QTimer tick;
    // Every 20 ms each run is checked: ended runs are skipped, overdue ones are killed and marked,
    // and one still within its limit keeps the loop going. With timeoutMs 30000, the kill comes at
    // the first tick more than 30000 ms after start() set the deadline.
    QObject::connect(&tick, &QTimer::timeout, &loop, [&] {
        bool all = true;
        const qint64 now = QDateTime::currentMSecsSinceEpoch();
        for (ProgramRun* run : runs) {
            if (run->done()) continue;
            if (now > run->deadline_) {
                run->timedOut_ = true;
                run->process_->kill();
                run->process_->waitForFinished(5000);
                continue;
            }
            all = false;
        }
        if (all) loop.quit();
    });
    tick.start(20);
    loop.exec();
    QList<Result> results;
    // Results are in the order of the given runs, not the order in which they ended; wait() relies
    // on there being one per run.
    for (ProgramRun* run : runs)
        results.append(run->collect());
    return results;
}

} // namespace kestrova::test
