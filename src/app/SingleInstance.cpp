#include "app/SingleInstance.h"

#include "platform/AppFolders.h"

#include <QCryptographicHash>
#include <QDir>
#include <QJsonArray>
#include <QJsonDocument>
#include <QLocalSocket>
#include <QPointer>
#include <QStandardPaths>

namespace kestrova {

namespace {

// One request: the files as a JSON array of strings on one line. The
// answer "ok" says the running program has taken them.
const QByteArray answer = "ok\n";
// A request larger than this is not a list of files.
constexpr qint64 maxRequestBytes = qint64(1) << 20;

} // namespace

QString SingleInstance::serverName(const QString& dataFolder) {
    const QString folder = dataFolder.isEmpty() ? AppFolders::data() : dataFolder;
    const QByteArray hash =
        QCryptographicHash::hash(QDir(folder).absolutePath().toUtf8(), QCryptographicHash::Sha1)
            .toHex()
            .left(16);
    QString runtime = QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation);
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
    socket.write(QJsonDocument(list).toJson(QJsonDocument::Compact) + '\n');
    if (!socket.waitForBytesWritten(timeoutMs)) return false;
    QByteArray reply;
    while (!reply.endsWith('\n') && reply.size() < answer.size()) {
        if (!socket.bytesAvailable() && !socket.waitForReadyRead(timeoutMs)) break;
        reply += socket.read(answer.size() - reply.size());
    }
    return reply == answer;
}

SingleInstance::SingleInstance(Receiver receiver, QObject* parent)
    : QObject(parent), receiver_(std::move(receiver)) {
    server_.setSocketOptions(QLocalServer::UserAccessOption);
    connect(&server_, &QLocalServer::newConnection, this, [this] { accept(); });
}

bool SingleInstance::listen(const QString& name) {
    // A program that answers there keeps its socket (listening with access
    // options would replace the socket file).
    QLocalSocket probe;
    probe.connectToServer(name);
    if (probe.waitForConnected(500)) {
        probe.abort();
        return false;
    }
    // Whatever is left there (a socket of a program that ended abnormally)
    // answers nobody.
    QLocalServer::removeServer(name);
    return server_.listen(name);
}

void SingleInstance::accept() {
    while (QLocalSocket* socket = server_.nextPendingConnection()) {
        QPointer<QLocalSocket> guard = socket;
        connect(socket, &QLocalSocket::disconnected, socket, &QObject::deleteLater);
        connect(socket, &QLocalSocket::readyRead, this, [this, guard] {
            if (!guard) return;
            if (!guard->canReadLine()) {
                if (guard->bytesAvailable() > maxRequestBytes) guard->abort();
                return;
            }
            const QByteArray line = guard->readLine(maxRequestBytes);
            const QJsonDocument doc = QJsonDocument::fromJson(line);
            if (!doc.isArray()) {
                guard->abort();
                return;
            }
            QStringList files;
            for (const QJsonValue& value : doc.array())
                if (value.isString()) files.append(value.toString());
            guard->write(answer);
            guard->flush();
            guard->disconnectFromServer();
            if (receiver_) receiver_(files);
        });
    }
}

} // namespace kestrova
