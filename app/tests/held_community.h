#pragma once
// A community service that takes each request whole and answers only when the test says so:
// for what the stand-in service will not do on demand (hold its answers back while the user
// acts). It listens on the service's port of this process's own loopback address.

#include "engine/VLTM.h"

#include "ServerProcess.h"

#include <QList>
#include <QPointer>
#include <QStringList>
#include <QTcpServer>
#include <QTcpSocket>

namespace apptest {

class HeldCommunity : public QTcpServer {
public:
    HeldCommunity() {
        connect(this, &QTcpServer::newConnection, this, [this] {
            while (QTcpSocket *socket = nextPendingConnection()) {
                m_requests.append({socket, QByteArray(), false});
                connect(socket, &QTcpSocket::readyRead, this, [this, socket] {
                    for (Request &r : m_requests)
                        if (r.socket == socket)
                            r.bytes += socket->readAll();
                });
            }
        });
    }
    ~HeldCommunity() override { close(); }

    // True when listening; the host to give VL_TM_HOST.
    bool start() { return listen(vltest::ownLoopbackAddress(), VLTM::Port); }
    [[nodiscard]] QString host() const { return serverAddress().toString(); }

    // The path of every request taken whole so far ("/Content", "/Upload"), in order.
    [[nodiscard]] QStringList paths() const {
        QStringList out;
        for (const Request &r : m_requests)
            if (whole(r.bytes))
                out << QString::fromLatin1(r.bytes.split(' ').value(1));
        return out;
    }
    [[nodiscard]] int count(const QString &path) const { return int(paths().count(path)); }

    // Answers every request taken whole and not answered yet: a check with "found" or not.
    // The number answered.
    int answerAll(bool found) {
        int answered = 0;
        for (Request &r : m_requests) {
            if (r.answered || !r.socket || !whole(r.bytes))
                continue;
            const QByteArray body =
                "<?xml version=\"1.0\"?>\n<SOAP-ENV:Envelope "
                "xmlns:SOAP-ENV=\"http://schemas.xmlsoap.org/soap/envelope/\"><SOAP-ENV:Body><r><i><status>" +
                QByteArray(found ? "found" : "notfound") +
                "</status></i></r></SOAP-ENV:Body></SOAP-ENV:Envelope>\n";
            r.socket->write(
                "HTTP/1.1 200 OK\r\nContent-Type: text/xml\r\nConnection: close\r\nContent-Length: " +
                QByteArray::number(body.size()) + "\r\n\r\n" + body);
            r.socket->disconnectFromHost();
            r.answered = true;
            ++answered;
        }
        return answered;
    }

private:
    struct Request {
        QPointer<QTcpSocket> socket;
        QByteArray bytes;
        bool answered = false;
    };

    // The header and as many body bytes as its Content-Length says.
    static bool whole(const QByteArray &bytes) {
        const qsizetype end = bytes.indexOf("\r\n\r\n");
        if (end < 0)
            return false;
        qsizetype length = 0;
        for (const QByteArray &line : bytes.left(end).split('\n'))
            if (line.toLower().startsWith("content-length:"))
                length = line.mid(15).trimmed().toLongLong();
        return bytes.size() - (end + 4) >= length;
    }

    QList<Request> m_requests;
};

} // namespace apptest
