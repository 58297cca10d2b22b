/*
 * Plays scripted dialogues to clients over plain TCP or TLS. setDialogue parses the text into one
 * step list per connection; each accepted connection then gets a PeerSession that owns its socket
 * and runs that list. A session steps forward whenever the socket has data, whenever written bytes
 * leave, or when its timer ends a pause. Every session writes into the peer's shared record:
 * received lines, mismatches, finished, clientClosed and raw byte counts. Set the dialogue and TLS
 * files before start(), because a connection copies its steps when it arrives.
 */
#include "ScriptedPeer.h"

#include "ServerProcess.h"

#include <QFile>
#include <QSslCertificate>
#include <QSslConfiguration>
#include <QSslKey>
#include <QSslSocket>
#include <QTimer>

#include <stdexcept>

#include <sys/socket.h>

namespace vltest {

namespace {

// A backslash at the very end is kept as itself, and an unknown escape gives its character ("\\\\"
// gives one backslash). "a\{3}b" traces to "a" plus QByteArray(3, 'b'), which is "abbb". The brace
// form needs a character after the "}", and otherwise gives a plain "{".
QByteArray unescape(const QByteArray &in) {
    QByteArray out;
    for (qsizetype i = 0; i < in.size(); ++i) {
        if (in[i] != '\\' || i + 1 == in.size()) {
            out += in[i];
            continue;
        }
        const char c = in[++i];
        if (c == 'r')
            out += '\r';
        else if (c == 'n')
            out += '\n';
        else if (c == 't')
            out += '\t';
        else if (c == 'x' && i + 2 < in.size()) {
            // Two characters that are not hex read as 0, so that escape yields a zero byte.
            out += char(in.mid(i + 1, 2).toInt(nullptr, 16));
            i += 2;
        } else if (c == '{' && in.indexOf('}', i) > i && in.indexOf('}', i) + 1 < in.size()) {
            // \{count}c: count copies of the character c.
            const qsizetype close = in.indexOf('}', i);
            out += QByteArray(in.mid(i + 1, close - i - 1).toLongLong(), in[close + 1]);
            i = close + 1;
        } else
            out += c;
    }
    return out;
}

// "*" matches any line, and "ab*" matches any line starting with "ab". Every other pattern must
// match the whole line.
bool matches(const QByteArray &pattern, const QByteArray &line) {
    if (pattern == "*")
        return true;
    if (pattern.endsWith('*'))
        return line.startsWith(pattern.left(pattern.size() - 1));
    return line == pattern;
}

} // namespace

// Plays the dialogue on one connection.
class PeerSession : public QObject {
public:
    // The session is a child of the peer, and the socket becomes the session's child, so deleting
    // the session also frees the socket.
    PeerSession(ScriptedPeer *peer, QTcpSocket *socket, QList<ScriptedPeer::Step> steps)
        : QObject(peer), m_peer(peer), m_socket(socket), m_steps(std::move(steps)) {
        m_socket->setParent(this);
        // A small read buffer lets TCP push back on a client writing faster than we read.
        m_socket->setReadBufferSize(4096);
        // Reading drives the C and Z steps, while written bytes leaving drives F refills and
        // trickling.
        connect(m_socket, &QTcpSocket::readyRead, this, &PeerSession::advance);
        connect(m_socket, &QTcpSocket::bytesWritten, this, &PeerSession::advance);
        // m_closing tells the session's own X close apart from a client hang-up. Only a hang-up
        // sets clientClosed.
        connect(m_socket, &QTcpSocket::disconnected, this, [this] {
            if (!m_closing)
                m_peer->m_clientClosed = true;
            m_timer.stop();
            deleteLater();
        });
        m_timer.setSingleShot(true);
        // Ends a P pause, a trickle gap or a Z wait, then resumes the script.
        connect(&m_timer, &QTimer::timeout, this, [this] {
            m_waiting = false;
            advance();
        });
    }

    // m_busy stops step() from running inside itself when a signal it raises comes back here.
    // m_waiting makes data arriving during a pause wait until the timer ends.
    void advance() {
        if (m_busy || m_waiting)
            return;
        m_busy = true;
        step();
        m_busy = false;
    }

private:
    // Bytes written and not yet taken by the kernel; over TLS the encrypted records as well,
    // since a write is encrypted at once and would otherwise never count as queued.
    qint64 queued() const {
        // Over TLS, a write is encrypted at once, so the encrypted bytes are what is really still
        // queued.
        const auto *tls = qobject_cast<const QSslSocket *>(m_socket);
        return m_socket->bytesToWrite() + (tls ? tls->encryptedBytesToWrite() : 0);
    }

    // While trickling, bytes gather in m_pending and leave one at a time.
    void send(const QByteArray &bytes) {
        if (m_trickleMs <= 0) {
            m_socket->write(bytes);
            return;
        }
        m_pending += bytes;
    }

    // Sends one trickled byte; true while bytes are left.
    bool trickle() {
        // step() returns while this is true, so the next step waits until every trickled byte has
        // gone.
        if (m_pending.isEmpty())
            return false;
        m_socket->write(m_pending.left(1));
        m_pending.remove(0, 1);
        m_waiting = true;
        m_timer.start(m_trickleMs);
        return true;
    }

    // Runs steps until one of them has to wait, and stops at once if the connection is no longer
    // connected.
    void step() {
        const QList<ScriptedPeer::Step> &steps = m_steps;
        while (m_socket->state() == QAbstractSocket::ConnectedState) {
            if (trickle())
                return;
            // The signal fires once per session, but every later call still drains lines that
            // arrive afterwards.
            if (m_pos >= steps.size()) {
                if (!m_done) {
                    m_done = true;
                    m_peer->m_finished = true;
                    Q_EMIT m_peer->finishedDialogue();
                }
                // Whatever arrives after the end is still recorded.
                while (m_socket->canReadLine())
                    m_peer->m_received.append(m_socket->readLine().trimmed());
                return;
            }
            const ScriptedPeer::Step &s = steps.at(m_pos);
            switch (s.kind) {
            // S adds CR LF; R sends its already decoded bytes as they are.
            case 'S':
                send(s.text + "\r\n");
                ++m_pos;
                break;
            case 'R':
                send(s.text);
                ++m_pos;
                break;
            // Without a whole line, the step waits for readyRead. The stored line has its CR and
            // LF removed.
            case 'C': {
                if (!m_socket->canReadLine())
                    return;
                QByteArray line = m_socket->readLine();
                while (line.endsWith('\n') || line.endsWith('\r'))
                    line.chop(1);
                m_peer->m_received.append(line);
                if (!matches(s.text, line))
                    m_peer->m_mismatches.append(
                        QStringLiteral("expected [%1] got [%2]")
                            .arg(QString::fromLatin1(s.text), QString::fromLatin1(line)));
                ++m_pos;
                break;
            }
            // finished is set only when X was the last step, so a dialogue that goes on after X
            // does not count as run.
            case 'X':
                m_closing = true;
                ++m_pos;
                m_peer->m_finished = m_pos >= steps.size();
                m_socket->disconnectFromHost();
                return;
            // m_pos moves forward before the pause, so the timer resumes at the next step.
            case 'P':
                ++m_pos;
                m_waiting = true;
                m_timer.start(int(s.number));
                return;
            case 'Y':
                m_trickleMs = int(s.number);
                ++m_pos;
                break;
            // Each pass queues one repetition for trickle(). With a count of 0, this step never
            // ends.
            case 'F': {
                if (m_trickleMs > 0) {
                    // Trickled like any other output: one repetition at a time.
                    if (s.number > 0 && m_filled >= s.number) {
                        m_filled = 0;
                        ++m_pos;
                        break;
                    }
                    send(s.text);
                    ++m_filled;
                    break;
                }
                // Keep a bounded amount queued; bytesWritten brings us back for more. The
                // repetitions go out in pieces of about 16 KB: over TLS every write is its own
                // record, and encrypting thousands of tiny ones in one turn would hold this
                // thread (which is the client's too) far longer than the client itself does.
                while (queued() < 256 * 1024) {
                    if (s.number > 0 && m_filled >= s.number)
                        break;
                    // For example, a 10-byte text gives 16384 / 10 = 1638 repetitions per write,
                    // about 16 KB. With "F: 1000", the first write is capped at 1000.
                    qint64 count = qMax<qint64>(1, 16384 / qMax<qint64>(1, s.text.size()));
                    if (s.number > 0)
                        count = qMin(count, s.number - m_filled);
                    m_socket->write(s.text.repeated(count));
                    m_filled += count;
                }
                if (s.number > 0 && m_filled >= s.number) {
                    m_filled = 0;
                    ++m_pos;
                    break;
                }
                // When more than 256 KiB is queued, the step waits for bytesWritten before sending
                // more.
                return;
            }
            case 'Z': {
                // Reads at most 16384 bytes per pass and polls every 5 ms until the total arrives.
                // "Z: 40000" is recorded as "<40000 bytes>".
                const QByteArray got = m_socket->read(qMin<qint64>(16384, s.number - m_raw));
                m_raw += got.size();
                m_peer->m_rawBytes += got.size();
                if (m_raw < s.number) {
                    m_waiting = true;
                    m_timer.start(5);
                    return;
                }
                m_peer->m_received.append(QByteArray("<") + QByteArray::number(m_raw) + " bytes>");
                m_raw = 0;
                ++m_pos;
                break;
            }
            default:
                ++m_pos;
            }
        }
    }

    ScriptedPeer *m_peer;
    QTcpSocket *m_socket;
    QList<ScriptedPeer::Step> m_steps;
    QTimer m_timer;
    QByteArray m_pending;
    // Index of the next step to run.
    qsizetype m_pos = 0;
    int m_trickleMs = 0;
    // Repetitions already sent for the current F step.
    qint64 m_filled = 0;
    // Bytes read so far for the current Z step.
    qint64 m_raw = 0;
    bool m_busy = false;
    bool m_waiting = false;
    bool m_done = false;
    bool m_closing = false;
};

ScriptedPeer::ScriptedPeer(QObject *parent) : QTcpServer(parent) {}

ScriptedPeer::~ScriptedPeer() = default;

// Parsing starts from one empty dialogue. X and N use only their first character, and S and C text
// is taken without unescaping. In "F: 3 ab" the count is 3 and the text is "ab"; with no space,
// the text is empty.
void ScriptedPeer::setDialogue(const QString &text) {
    m_dialogues = {{}};
    const QList<QByteArray> lines = text.toLatin1().split('\n');
    for (QByteArray line : lines) {
        if (line.endsWith('\r'))
            line.chop(1);
        if (line.isEmpty() || line.startsWith('#'))
            continue;
        Step s;
        s.kind = line[0];
        if (s.kind == 'X') {
            m_dialogues.last().append(s);
            continue;
        }
        if (s.kind == 'N') {
            m_dialogues.append(QList<Step>());
            continue;
        }
        // Every other directive must have ":" as its second character.
        if (line.size() < 2 || line[1] != ':')
            throw std::runtime_error("ScriptedPeer: bad directive: " + line.toStdString());
        QByteArray arg = line.mid(2);
        // Only one space after the colon is dropped, so "S:  hi" sends " hi".
        if (arg.startsWith(' '))
            arg.remove(0, 1);
        switch (s.kind) {
        case 'S':
        case 'C':
            s.text = arg;
            break;
        case 'R':
            s.text = unescape(arg);
            break;
        case 'P':
        case 'Y':
        case 'Z':
            s.number = arg.trimmed().toLongLong();
            break;
        case 'F': {
            const qsizetype space = arg.indexOf(' ');
            s.number = arg.left(space).toLongLong();
            s.text = unescape(space < 0 ? QByteArray() : arg.mid(space + 1));
            break;
        }
        default:
            throw std::runtime_error("ScriptedPeer: unknown directive: " + line.toStdString());
        }
        m_dialogues.last().append(s);
    }
}

void ScriptedPeer::loadDialogue(const QString &file) {
    QFile f(file);
    if (!f.open(QIODevice::ReadOnly))
        throw std::runtime_error("ScriptedPeer: cannot read " + file.toStdString());
    setDialogue(QString::fromLatin1(f.readAll()));
}

void ScriptedPeer::setTls(const QString &certFile, const QString &keyFile) {
    m_cert = certFile;
    m_key = keyFile;
}

bool ScriptedPeer::start() {
    // Port 0 lets the kernel choose the port. The buffer size is set on the listening socket so
    // that accepted sockets start with it.
    if (!listen(ownLoopbackAddress(), 0))
        return false;
    // Accepted connections inherit the listening socket's buffer size.
    if (m_receiveBuffer > 0 && ::setsockopt(int(socketDescriptor()), SOL_SOCKET, SO_RCVBUF, &m_receiveBuffer,
                                            sizeof m_receiveBuffer) != 0)
        return false;
    return true;
}

void ScriptedPeer::incomingConnection(qintptr descriptor) {
    // With two dialogues, the first connection gets the first dialogue, and the second and every
    // later connection get the last one.
    const QList<Step> steps = m_dialogues.value(qMin(m_connections, int(m_dialogues.size()) - 1));
    ++m_connections;
    if (m_cert.isEmpty()) {
        auto *socket = new QTcpSocket;
        socket->setSocketDescriptor(descriptor);
        auto *session = new PeerSession(this, socket, steps);
        // A zero-delay start lets the opening S lines go out before the client sends anything.
        QTimer::singleShot(0, session, [session] { session->advance(); });
        return;
    }
    auto *socket = new QSslSocket;
    socket->setSocketDescriptor(descriptor);
    QSslConfiguration cfg = socket->sslConfiguration();
    QFile cert(m_cert);
    QFile key(m_key);
    cert.open(QIODevice::ReadOnly);
    key.open(QIODevice::ReadOnly);
    cfg.setLocalCertificate(QSslCertificate(cert.readAll()));
    // The key is read as an elliptic-curve key. The dialogue starts only once the handshake has
    // finished.
    cfg.setPrivateKey(QSslKey(key.readAll(), QSsl::Ec));
    cfg.setPeerVerifyMode(QSslSocket::VerifyNone);
    socket->setSslConfiguration(cfg);
    auto *session = new PeerSession(this, socket, steps);
    connect(socket, &QSslSocket::encrypted, session, [session] { session->advance(); });
    // What is written is encrypted at once: the records going out are what is queued. (The
    // handshake's records go out the same way; the dialogue starts only once it is done.)
    connect(socket, &QSslSocket::encryptedBytesWritten, session, [socket, session] {
        // This signal also fires for handshake records, so the session moves on only after
        // encryption is set up.
        if (socket->isEncrypted())
            session->advance();
    });
    socket->startServerEncryption();
}

} // namespace vltest
