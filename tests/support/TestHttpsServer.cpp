/*
 * Answers HTTP requests on the loopback address from a table of handlers, over TLS or plain TCP.
 * The constructor prepares both servers and start() listens on the one chosen by the transport,
 * after which baseUrl() knows the port. Each accepted connection goes to serve(), which reads one
 * request head, records its address, asks the handler for a Response and sends that, late or byte
 * by byte if it says so, before closing. Everything runs on the event loop of the thread that owns
 * the server, so nothing is answered while that thread blocks.
 */
#include "support/TestHttpsServer.h"

#include <QFile>
#include <QHostAddress>
#include <QPointer>
#include <QSslConfiguration>
#include <QSslKey>
#include <QSslSocket>
#include <QTimer>

namespace kestrova::test {

namespace {

QByteArray readFixture(const char* name) {
    QFile file(QStringLiteral(KESTROVA_FIXTURES_DIR "/tls/") + QLatin1String(name));
    if (!file.open(QIODevice::ReadOnly)) return {};
    return file.readAll();
}

QByteArray reason(int status) {
    switch (status) {
    case 200:
        return "OK";
    case 302:
        return "Found";
    case 404:
        return "Not Found";
    case 500:
        return "Internal Server Error";
    default:
        return "Status";
    }
}

} // namespace

// VerifyNone means that clients are not asked for a certificate of their own.
TestHttpsServer::TestHttpsServer(Transport transport) : transport_(transport) {
    QSslConfiguration ssl = QSslConfiguration::defaultConfiguration();
    ssl.setLocalCertificate(QSslCertificate(readFixture("test-server.crt"), QSsl::Pem));
    ssl.setPrivateKey(QSslKey(readFixture("test-server.key"), QSsl::Ec, QSsl::Pem));
    ssl.setPeerVerifyMode(QSslSocket::VerifyNone);
    tlsServer_.setSslConfiguration(ssl);
    for (QTcpServer* server : {static_cast<QTcpServer*>(&tlsServer_), &plainServer_})
        QObject::connect(server, &QTcpServer::pendingConnectionAvailable, this, [this, server] {
            // One signal may stand for several waiting connections, so the queue is emptied each
            // time.
            while (QTcpSocket* socket = server->nextPendingConnection())
                serve(socket);
        });
}

// Port 0 lets the system pick a free one, so several servers can run side by side; baseUrl() is
// useful only after this succeeds.
bool TestHttpsServer::start() {
    return transport_ == Transport::https ? tlsServer_.listen(QHostAddress::LocalHost, 0)
                                          : plainServer_.listen(QHostAddress::LocalHost, 0);
}

QUrl TestHttpsServer::baseUrl() const {
    if (transport_ == Transport::plainHttp)
        return QUrl(QStringLiteral("http://127.0.0.1:%1").arg(plainServer_.serverPort()));
    return QUrl(QStringLiteral("https://127.0.0.1:%1").arg(tlsServer_.serverPort()));
}

QList<QSslCertificate> TestHttpsServer::certificates() {
    return QSslCertificate::fromData(readFixture("test-server.crt"), QSsl::Pem);
}

// Compares the path without the query, so /css2?family=A and /css2?family=B both count for
// "/css2".
int TestHttpsServer::count(const QString& path) const {
    int n = 0;
    for (const QUrl& url : requests_)
        if (url.path() == path) ++n;
    return n;
}

void TestHttpsServer::serve(QTcpSocket* socket) {
    auto buffer = std::make_shared<QByteArray>();
    QObject::connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
    QObject::connect(socket, &QTcpSocket::readyRead, socket, [this, socket, buffer] {
        // A head may arrive in pieces, so the bytes gather in a buffer shared across calls until
        // the blank line that ends it. Anything after that line is dropped.
        buffer->append(socket->readAll());
        const qsizetype end = buffer->indexOf("\r\n\r\n");
        if (end < 0) return;
        const QList<QByteArray> requestLine = buffer->left(buffer->indexOf("\r\n")).split(' ');
        buffer->clear();
        if (requestLine.size() < 2) {
            socket->disconnectFromHost();
            return;
        }
        // "GET /css2?family=Lexend HTTP/1.1" splits into three parts, and the middle one holds
        // path and query. The request is recorded and its handler run at once; delayMs holds back
        // only the sending.
        const QUrl url = QUrl::fromEncoded(requestLine[1]);
        requests_.append(url);
        const auto handler = routes_.find(url.path());
        const Response response = handler == routes_.end()
                                      ? Response{404, "not found", "text/plain", 0, {}}
                                      : handler->second(url);
        QPointer<QTcpSocket> target = socket;
        QTimer::singleShot(response.delayMs, socket, [target, response] {
            if (!target) return;
            QByteArray head = "HTTP/1.1 " + QByteArray::number(response.status) + ' ' +
                              reason(response.status) +
                              "\r\nContent-Type: " + response.contentType +
                              "\r\nContent-Length: " + QByteArray::number(response.body.size()) +
                              "\r\nConnection: close\r\n" + response.headers + "\r\n";
            if (response.trickleMs <= 0) {
                target->write(head + response.body);
                target->disconnectFromHost();
                return;
            }
            target->write(head);
            // The timer is a child of the socket, so it goes when the socket is deleted after a
            // disconnect.
            auto* drip = new QTimer(target);
            auto sent = std::make_shared<qsizetype>(0);
            QObject::connect(drip, &QTimer::timeout, target, [target, drip, sent, response] {
                // The connection closes one tick after the last byte: a body of 100 bytes at 10 ms
                // takes 101 ticks, about a second.
                if (*sent >= response.body.size()) {
                    drip->stop();
                    target->disconnectFromHost();
                    return;
                }
                target->write(response.body.mid((*sent)++, 1));
            });
            drip->start(response.trickleMs);
        });
    });
}

} // namespace kestrova::test
