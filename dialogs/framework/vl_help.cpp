#include "dialogs/framework/vl_help.h"

#include "dialogs/framework/vl_share_dir.h"

#include <QFile>
#include <QIcon>
#include <QMessageBox>
#include <QProcess>
#include <QTcpServer>
#include <QTcpSocket>

#include <cstdio>
#include <cstring>
#include <dirent.h>
#include <unistd.h>

namespace {
constexpr quint16 kFirstPort = 12000;
constexpr int kPortCount = 256;

// The inode of the IPv4 TCP socket of this machine whose own end is 127.0.0.1:localPort
// and whose other end is 127.0.0.1:remotePort; 0 when there is none.
quint64 loopbackSocketInode(quint16 localPort, quint16 remotePort) {
    QFile table(QStringLiteral("/proc/net/tcp"));
    if (!table.open(QIODevice::ReadOnly))
        return 0;
    // An end is written as the address's four bytes read as one host-order number, then
    // the port, both in upper-case hexadecimal.
    const unsigned char bytes[4] = {127, 0, 0, 1};
    quint32 address = 0;
    std::memcpy(&address, bytes, sizeof address);
    auto loopback = [address](quint16 port) {
        return QByteArray::number(address, 16).toUpper().rightJustified(8, '0') + ':' +
               QByteArray::number(port, 16).toUpper().rightJustified(4, '0');
    };
    const QByteArray local = loopback(localPort);
    const QByteArray remote = loopback(remotePort);
    table.readLine(); // the column heads
    while (!table.atEnd()) {
        const QList<QByteArray> fields = table.readLine().simplified().split(' ');
        if (fields.size() > 9 && fields[1] == local && fields[2] == remote)
            return fields[9].toULongLong();
    }
    return 0;
}

// Whether the process holds that socket among its open descriptors.
bool processHoldsSocket(qint64 pid, quint64 inode) {
    if (pid <= 0 || inode == 0)
        return false;
    const QByteArray wanted = "socket:[" + QByteArray::number(inode) + ']';
    const QByteArray folder = "/proc/" + QByteArray::number(pid) + "/fd/";
    DIR *dir = ::opendir(folder.constData());
    if (!dir)
        return false;
    bool found = false;
    while (const dirent *entry = ::readdir(dir)) {
        char target[64];
        const ssize_t n = ::readlink((folder + entry->d_name).constData(), target, sizeof target);
        if (n > 0 && QByteArray(target, int(n)) == wanted) {
            found = true;
            break;
        }
    }
    ::closedir(dir);
    return found;
}

} // namespace

VLHelp *VLHelp::self() {
    static VLHelp *launcher = new VLHelp;
    return launcher;
}

quint16 VLHelp::port() const {
    return m_server ? m_server->serverPort() : 0;
}

void VLHelp::slotHelp(const char *key) {
    std::fprintf(stderr, "VLHelp::slotHelp: key [%s]\n", key ? key : "");
    show(QByteArray(key ? key : ""));
}

void VLHelp::slotHelp() {
    // Called directly rather than through a signal: there is no button to name the key.
    const QObject *button = sender();
    if (!button)
        return;
    slotHelp(button->objectName().toLatin1().constData());
}

void VLHelp::showContents() {
    std::fprintf(stderr, "VLHelp::showContents: process=%p\n", static_cast<void *>(m_process));
    show(QByteArrayLiteral("$Contents"));
}

void VLHelp::showIndex() {
    show(QByteArrayLiteral("$Index"));
}

void VLHelp::show(const QByteArray &rawKey) {
    // A key is one line of the link: a line break inside it would make two requests.
    QByteArray key = rawKey;
    key.replace('\r', QByteArray()).replace('\n', QByteArray());
    if (!m_process) {
        startHelpProcess(key.constData());
        return;
    }
    if (m_connection) {
        m_connection->write(key + '\n');
        m_connection->flush();
    }
    // Otherwise the viewer is still starting: it shows its first key and this one is lost.
}

void VLHelp::listen() {
    auto *server = new QTcpServer(this);
    for (int i = 0; i < kPortCount; ++i) {
        if (server->listen(QHostAddress(QStringLiteral("127.0.0.1")), quint16(kFirstPort + i))) {
            m_server = server;
            connect(m_server, &QTcpServer::newConnection, this, &VLHelp::slotCommsCalled);
            return;
        }
    }
    std::fprintf(stderr, "VLHelp::startHelpProcess: failed to bind address\n");
    delete server;
}

void VLHelp::startHelpProcess(const char *key) {
    if (!m_server)
        listen();
    QStringList args{QStringLiteral("--helpdir"), vlShareDir() + QStringLiteral("help/"),
                     QStringLiteral("--helpkey"), QString::fromLatin1(key ? key : "")};
    if (m_server)
        args << QStringLiteral("--comms") << QString::number(m_server->serverPort());

    m_process = new QProcess(this);
    m_process->setStandardInputFile(QProcess::nullDevice());
    m_process->setStandardOutputFile(QProcess::nullDevice());
    m_process->setStandardErrorFile(QProcess::nullDevice());
    connect(m_process, &QProcess::finished, this, &VLHelp::slotProcessExited);
    connect(m_process, &QProcess::errorOccurred, this, [this](QProcess::ProcessError error) {
        if (error == QProcess::FailedToStart)
            slotProcessError();
    });
    m_process->start(QStringLiteral("vlhelp"), args);
}

void VLHelp::slotProcessError() {
    if (!m_process)
        return;
    // The process object is still inside its own signal: it goes later, but the next
    // request already tries again.
    m_process->disconnect(this);
    m_process->deleteLater();
    m_process = nullptr;
    QMessageBox::warning(nullptr, QStringLiteral("Velloran Pro"),
                         QStringLiteral("Help process failed to start"));
}

void VLHelp::slotCommsCalled() {
    if (!m_server)
        return;
    while (QTcpSocket *socket = m_server->nextPendingConnection()) {
        // Only the viewer this launcher started is served: any other local program would
        // take the help keys and lock the viewer out.
        if (!fromViewer(socket)) {
            std::fprintf(stderr, "VLHelp::slotCommsCalled: refused a connection from port %u\n",
                         unsigned(socket->peerPort()));
            socket->abort();
            socket->deleteLater();
            continue;
        }
        // The viewer connecting again has given up its earlier connection, whether or not
        // its close has been seen yet.
        dropConnection();
        m_connection = socket;
        // A viewer that closes its end is no longer reached; it may connect again.
        connect(socket, &QTcpSocket::disconnected, this, &VLHelp::dropConnection);
    }
}

bool VLHelp::fromViewer(const QTcpSocket *socket) const {
    if (!m_process || !m_server)
        return false;
    // The peer's end of a loopback connection is a socket in some process of this machine;
    // it must be one of the viewer's own descriptors.
    const quint64 inode = loopbackSocketInode(socket->peerPort(), m_server->serverPort());
    return processHoldsSocket(m_process->processId(), inode);
}

void VLHelp::dropConnection() {
    if (!m_connection)
        return;
    m_connection->disconnect(this);
    m_connection->abort();
    m_connection->deleteLater();
    m_connection = nullptr;
}

void VLHelp::slotProcessExited() {
    if (m_process) {
        m_process->disconnect(this);
        m_process->deleteLater();
        m_process = nullptr;
    }
    dropConnection();
}

VLHelpPushButton::VLHelpPushButton(QWidget *parent, const char *helpKey, Unwired)
    : QPushButton(QStringLiteral("&Help"), parent) {
    setObjectName(QLatin1String(helpKey));
    setIcon(QIcon(QStringLiteral(":/vlImages/help.png")));
}

VLHelpPushButton::VLHelpPushButton(QWidget *parent, const char *helpKey)
    : VLHelpPushButton(parent, helpKey, Unwired{}) {
    connect(this, &QPushButton::clicked, VLHelp::self(), qOverload<>(&VLHelp::slotHelp));
}
