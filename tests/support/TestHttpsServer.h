#pragma once
// A small HTTPS/1.1 server on 127.0.0.1 for tests: answers GET requests from
// a table of handlers by path, records every request, and can answer late.
// Its certificate (tests/fixtures/tls) is trusted only by the tests.

#include <QByteArray>
#include <QList>
#include <QObject>
#include <QSslCertificate>
#include <QSslServer>
#include <QString>
#include <QTcpServer>
#include <QUrl>

#include <functional>
#include <map>

namespace kestrova::test {

class TestHttpsServer : public QObject {
public:
    struct Response {
        int status = 200;
        QByteArray body;
        QByteArray contentType = "application/octet-stream";
        // The answer is sent this long after the request arrives.
        int delayMs = 0;
        // Further header lines, each ending in "\r\n" (a redirect's Location).
        QByteArray headers = {};
        // When above 0, the body goes out one byte every this many
        // milliseconds after the head (a server that never quite stops).
        int trickleMs = 0;
    };
    using Handler = std::function<Response(const QUrl& request)>;

    enum class Transport { https, plainHttp };
    // Plain http serves programs that cannot be told to trust the test
    // certificate (loopback http is the only plain address they accept).
    explicit TestHttpsServer(Transport transport = Transport::https);
    // Listens on a free port of 127.0.0.1; false when that fails.
    bool start();
    // "https://127.0.0.1:<port>" (or "http://…").
    QUrl baseUrl() const;
    static QList<QSslCertificate> certificates();

    // Paths without a handler answer 404.
    void route(const QString& path, Handler handler) { routes_[path] = std::move(handler); }
    void route(const QString& path, Response response) {
        routes_[path] = [response](const QUrl&) { return response; };
    }

    // Every request so far, as path and query.
    const QList<QUrl>& requests() const { return requests_; }
    int count(const QString& path) const;

private:
    void serve(QTcpSocket* socket);
    Transport transport_;
    QSslServer tlsServer_;
    QTcpServer plainServer_;
    std::map<QString, Handler> routes_;
    QList<QUrl> requests_;
};

} // namespace kestrova::test
