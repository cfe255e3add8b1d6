#include "app/SingleInstance.h"

#include "platform/AppFolders.h"

#include <QCryptographicHash>
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QLocalSocket>
#include <QPointer>
#include <QStandardPaths>
#include <QThread>

#include <memory>

#include <fcntl.h>
#include <optional>
#include <sys/file.h>
#include <unistd.h>
#include <utility>

namespace kestrova {

namespace {

// The request: the files as a JSON array of strings on one line. The
// listener's "ok" says it holds them; the start's "go" hands them over.
const QByteArray ready = "ok\n";
const QByteArray commit = "go\n";

// How long a start waits for another start's decision: longer than a
// whole hand-off to a program that does not answer.
constexpr int lockWaitMs = 20000;

// The starts' lock: held from the hand-off attempt until the start listens.
// The kernel lets go of it when its process ends, however it ends; one that
// cannot be had in time (a start stopped while holding it) still lets this
// start go on.
class StartLock {
public:
    explicit StartLock(const QString& path)
        : fd_(::open(QFile::encodeName(path).constData(), O_RDWR | O_CREAT | O_CLOEXEC, 0600)) {
        if (fd_ < 0) return;
        const QDeadlineTimer deadline(lockWaitMs);
        while (::flock(fd_, LOCK_EX | LOCK_NB) != 0 && !deadline.hasExpired())
            QThread::msleep(5);
    }
    ~StartLock() {
        if (fd_ >= 0) ::close(fd_); // unlocks
    }
    StartLock(const StartLock&) = delete;
    StartLock& operator=(const StartLock&) = delete;

private:
    int fd_;
};

// Writes everything, a piece at a time as the listener reads; false when
// the listener stops reading for `timeoutMs`.
bool writeAll(QLocalSocket& socket, const QByteArray& bytes, int timeoutMs) {
    if (socket.write(bytes) != bytes.size()) return false;
    while (socket.bytesToWrite() > 0)
        if (!socket.waitForBytesWritten(timeoutMs)) return false;
    return true;
}

// One line of at most `limit` bytes, within `timeoutMs`.
QByteArray readLine(QLocalSocket& socket, qint64 limit, int timeoutMs) {
    const QDeadlineTimer deadline(timeoutMs);
    while (!socket.canReadLine()) {
        if (socket.bytesAvailable() > limit) return {};
        if (deadline.hasExpired() || !socket.waitForReadyRead(int(deadline.remainingTime())))
            return {};
    }
    return socket.readLine(limit + 1);
}

} // namespace

QString SingleInstance::serverName(const QString& dataFolder, const QString& runtimeFolder) {
    const QString folder = dataFolder.isEmpty() ? AppFolders::data() : dataFolder;
    const QByteArray hash =
        QCryptographicHash::hash(QDir(folder).absolutePath().toUtf8(), QCryptographicHash::Sha1)
            .toHex()
            .left(16);
    QString runtime = runtimeFolder.isEmpty()
                          ? QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation)
                          : runtimeFolder;
    if (runtime.isEmpty()) runtime = QDir::tempPath();
    return QDir(runtime).filePath(QStringLiteral("kestrova-") + QString::fromLatin1(hash));
}

bool SingleInstance::handOff(const QString& name, const QStringList& files, int timeoutMs) {
    QLocalSocket socket;
    socket.connectToServer(name);
    if (!socket.waitForConnected(timeoutMs)) return false;
    QJsonArray list;
    for (const QString& file : files)
        list.append(file);
    if (!writeAll(socket, QJsonDocument(list).toJson(QJsonDocument::Compact) + '\n', timeoutMs) ||
        readLine(socket, ready.size(), timeoutMs) != ready) {
        // Closing without "go" withdraws the request: a listener that reads
        // it later drops it.
        socket.abort();
        return false;
    }
    // After "ok" the files are the listener's: "go" tells it so. (An
    // earlier version of the program took them with its "ok" and has
    // closed the connection already; "go" then finds nobody, which is fine.)
    writeAll(socket, commit, timeoutMs);
    socket.disconnectFromServer();
    return true;
}

SingleInstance::SingleInstance(Receiver receiver, QObject* parent)
    : QObject(parent), receiver_(std::move(receiver)) {
    server_.setSocketOptions(QLocalServer::UserAccessOption);
    connect(&server_, &QLocalServer::newConnection, this, [this] { accept(); });
}

void SingleInstance::setReceiver(Receiver receiver) {
    receiver_ = std::move(receiver);
    if (!receiver_) return;
    const QList<QStringList> held = std::exchange(held_, {});
    for (const QStringList& files : held)
        receiver_(files);
}

SingleInstance::Start SingleInstance::start(const QString& name, const QStringList& files,
                                            int timeoutMs,
                                            const std::function<void()>& beforeListening) {
    const StartLock lock(name + QStringLiteral(".lock"));
    if (handOff(name, files, timeoutMs)) return Start::handedOff;
    if (beforeListening) beforeListening();
    return listen(name) ? Start::listening : Start::alone;
}

bool SingleInstance::listen(const QString& name) {
    // A program that answers there keeps its socket: listening with access
    // options puts the new socket in place of whatever file is there, the
    // socket of a program that ended abnormally included.
    QLocalSocket probe;
    probe.connectToServer(name);
    if (probe.waitForConnected(500)) {
        probe.abort();
        return false;
    }
    return server_.listen(name);
}

void SingleInstance::deliver(const QStringList& files) {
    if (receiver_)
        receiver_(files);
    else
        held_.append(files);
}

void SingleInstance::accept() {
    while (QLocalSocket* socket = server_.nextPendingConnection()) {
        QPointer<QLocalSocket> guard = socket;
        // The files of a request answered "ok", until "go" or the end.
        auto files = std::make_shared<std::optional<QStringList>>();
        connect(socket, &QLocalSocket::disconnected, this, [this, guard] {
            ++finished_;
            if (guard) guard->deleteLater();
        });
        connect(socket, &QLocalSocket::readyRead, this, [this, guard, files] {
            while (guard && guard->canReadLine()) {
                if (!files->has_value()) {
                    const QJsonDocument doc = QJsonDocument::fromJson(guard->readLine());
                    if (!doc.isArray()) {
                        guard->abort();
                        return;
                    }
                    QStringList list;
                    for (const QJsonValue& value : doc.array())
                        if (value.isString()) list.append(value.toString());
                    *files = std::move(list);
                    guard->write(ready);
                    guard->flush();
                    continue;
                }
                if (guard->readLine(commit.size() + 1) != commit) {
                    guard->abort();
                    return;
                }
                const QStringList taken = std::move(**files);
                files->reset();
                guard->disconnectFromServer();
                deliver(taken);
                return;
            }
            if (guard && guard->bytesAvailable() > maxRequestBytes) guard->abort();
        });
    }
}

} // namespace kestrova
