#pragma once
// Plays fuzz input as a server's side of a whole session to a real mail client over
// loopback, driving the client as the mailbox queue does, and insists that every run ends
// in one of the client's ending signals.

#include "MailSocket.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QHostAddress>
#include <QPointer>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTimer>

#include <arpa/inet.h>
#include <dirent.h>
#include <netinet/in.h>
#include <sys/socket.h>

#include <cstdio>
#include <cstdlib>
#include <functional>
#include <memory>
#include <utility>

namespace fuzzdialogue {

inline QCoreApplication &app() {
    static int argc = 1;
    static char name[] = "fuzz";
    static char *argv[] = {name, nullptr};
    static QCoreApplication *a = [] {
        auto *created = new QCoreApplication(argc, argv);
        // Every protocol wait shrinks to a few milliseconds.
        SOSSLSocket::setTimeoutScale(0.001);
        return created;
    }();
    return *a;
}

// The process's one loopback listener. A fuzzer runs thousands of inputs a second: a listener
// of its own per input would take a fresh port each time and never give it back soon enough.
inline QTcpServer &listener() {
    app();
    static QTcpServer *s = [] {
        auto *created = new QTcpServer;
        if (!created->listen(QHostAddress::LocalHost, 0)) {
            std::fprintf(stderr, "fuzz_dialogue: no loopback listener: %s\n",
                         qPrintable(created->errorString()));
            std::abort();
        }
        return created;
    }();
    return *s;
}

// A close that resets the connection: the socket leaves no TIME-WAIT behind.
inline void resetOnClose(int fd) {
    const linger abortive{1, 0};
    if (::setsockopt(fd, SOL_SOCKET, SO_LINGER, &abortive, sizeof abortive) != 0)
        std::perror("fuzz_dialogue: setsockopt(SO_LINGER)");
}

// This process's own socket connected from 127.0.0.1:from to 127.0.0.1:to, or -1.
inline int ownSocket(quint16 from, quint16 to) {
    DIR *dir = ::opendir("/proc/self/fd");
    if (!dir)
        return -1;
    int found = -1;
    while (const dirent *e = ::readdir(dir)) {
        char *end = nullptr;
        const long fd = std::strtol(e->d_name, &end, 10);
        if (end == e->d_name || *end || fd == ::dirfd(dir))
            continue;
        sockaddr_in mine{}, theirs{};
        socklen_t mineLength = sizeof mine, theirsLength = sizeof theirs;
        if (::getsockname(int(fd), reinterpret_cast<sockaddr *>(&mine), &mineLength) == 0 &&
            mine.sin_family == AF_INET && ntohs(mine.sin_port) == from &&
            ::getpeername(int(fd), reinterpret_cast<sockaddr *>(&theirs), &theirsLength) == 0 &&
            ntohs(theirs.sin_port) == to && theirs.sin_addr.s_addr == htonl(INADDR_LOOPBACK)) {
            found = int(fd);
            break;
        }
    }
    ::closedir(dir);
    return found;
}

// One run's server: says the script to the run's client, whole, then ends only its own sending
// side, so the client reads every reply and then the end of the stream. What the client writes
// meanwhile is read and dropped until the client closes: its commands all get through, and
// every reply in the script reaches its parsers, not only the greeting. The side that ends a
// connection first in order would keep it in TIME-WAIT for a minute, so both sockets reset
// when they are closed: the client's, which the client closes only once it is done with it,
// and the server's, should the stage go before the client's reset reached it. Nothing either
// side reads or writes changes. A connection that is not this run's client (one left from an
// earlier run, never taken) is reset at once.
class Stage {
public:
    explicit Stage(QByteArray script) : m_script(std::move(script)) {
        QTcpServer &server = listener();
        QObject::connect(&server, &QTcpServer::newConnection, &m_context, [this, &server] {
            while (QTcpSocket *peer = server.nextPendingConnection()) {
                const int client = m_peer ? -1 : ownSocket(peer->peerPort(), server.serverPort());
                if (client < 0) {
                    std::fprintf(stderr,
                                 "fuzz_dialogue: a connection from port %u is not this run's client; reset\n",
                                 unsigned(peer->peerPort()));
                    resetOnClose(int(peer->socketDescriptor()));
                    peer->abort();
                    peer->deleteLater();
                    continue;
                }
                resetOnClose(client);
                resetOnClose(int(peer->socketDescriptor()));
                m_peer = peer;
                serve(peer);
            }
        });
    }
    ~Stage() { delete m_peer.data(); }
    Stage(const Stage &) = delete;
    Stage &operator=(const Stage &) = delete;

    [[nodiscard]] static quint16 port() { return listener().serverPort(); }

private:
    void serve(QTcpSocket *peer) {
        // The client's commands are not answered: the script already holds every reply.
        QObject::connect(peer, &QIODevice::readyRead, peer, [peer] { peer->readAll(); });
        auto endSending = [peer] {
            if (peer->bytesToWrite() == 0 && peer->state() == QAbstractSocket::ConnectedState &&
                ::shutdown(int(peer->socketDescriptor()), SHUT_WR) != 0)
                std::perror("fuzz_dialogue: shutdown(SHUT_WR)");
        };
        if (m_script.isEmpty()) {
            endSending();
            return;
        }
        QObject::connect(peer, &QIODevice::bytesWritten, peer, endSending);
        peer->write(m_script);
    }

    QByteArray m_script;
    QObject m_context; // holds this run's handler of the listener
    QPointer<QTcpSocket> m_peer;
};

// The first input byte picks the drive (bit 0: delete instead of fetch, bit 1: secure
// login, bit 2: a delete fetches every message whole first); the rest is what the server
// says.
inline int
play(const uint8_t *data, size_t size,
     const std::function<std::unique_ptr<MailSocket>(const QString &host, quint16 port, bool secure)> &make) {
    app();
    if (size < 1)
        return 0;
    const bool deleting = data[0] & 1;
    const bool secure = data[0] & 2;
    const bool wholeFirst = data[0] & 4;
    const QByteArray script(reinterpret_cast<const char *>(data + 1), qsizetype(size - 1));

    Stage stage(script);
    std::unique_ptr<MailSocket> client = make(QStringLiteral("127.0.0.1"), Stage::port(), secure);
    MailSocket *c = client.get();
    QEventLoop loop;
    int endings = 0;
    auto end = [&] {
        ++endings;
        loop.quit();
    };
    QStringList toDelete;
    auto deleteNext = [&] {
        if (toDelete.isEmpty())
            c->closeSocket(true);
        else
            c->deleteMessage(toDelete.takeFirst(), 0, -1);
    };
    QObject::connect(c, &MailSocket::sigError, &loop, end);
    QObject::connect(c, &MailSocket::sigAuthError, &loop, end);
    QObject::connect(c, &MailSocket::sigClosed, &loop, end);
    QObject::connect(c, &MailSocket::sigLoggedIn, &loop, [&] { c->getMessageList(!deleting); });
    QObject::connect(c, &MailSocket::sigMessageList, &loop, [&] {
        if (!deleting)
            return;
        for (const ListedMessage &m : c->messageList())
            toDelete.append(m.uid);
        toDelete.append(QStringLiteral("not-listed"));
        if (wholeFirst)
            c->fetchWhole(toDelete);
        else
            deleteNext();
    });
    QObject::connect(c, &MailSocket::sigWholeDone, &loop, [&] { deleteNext(); });
    QObject::connect(c, &MailSocket::sigDeleted, &loop, [&](const QString &) { deleteNext(); });
    QObject::connect(c, qOverload<>(&MailSocket::sigMessageData), &loop, [&] {
        if (!deleting)
            c->closeSocket(false);
    });
    QTimer hang;
    hang.setSingleShot(true);
    QObject::connect(&hang, &QTimer::timeout, &loop, [] {
        std::fprintf(stderr, "fuzz_dialogue: no ending signal within the bound\n");
        std::abort();
    });
    hang.start(20000);
    c->login();
    if (endings == 0)
        loop.exec();
    hang.stop();
    client.reset();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QCoreApplication::processEvents();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    return 0;
}

} // namespace fuzzdialogue
