#pragma once
// Network base of every protocol client: resolves the host, opens a non-blocking IPv4 TCP
// connection watched by socket notifiers, optionally runs TLS over it, keeps received bytes
// in a fixed buffer from which subclasses take lines or blocks, and reports every failure as
// a stored text plus sigError(). Nothing here blocks; everything runs on the Qt event loop.

#include "LineBound.h"

#include <QByteArray>
#include <QElapsedTimer>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QTimer>

#include <memory>

class QSocketNotifier;
class QHostInfo;
struct sockaddr_in;
struct ssl_st;
struct ssl_ctx_st;
struct ssl_method_st;

class SOSSLSocket : public QObject {
    Q_OBJECT
public:
    // The stored numbers of an account's SSL setting. Every kind other than NoSSL means TLS
    // at the highest version both sides support; older protocol versions no longer exist.
    enum SSLType { NoSSL = 0, SSLv2 = 1, SSLv3 = 2, SSLv23 = 3, TLSv1 = 4 };
    Q_ENUM(SSLType)
    // Where the link stands, numbered as trace lines have always shown it.
    enum class LinkState {
        None = 0,       // no link: constructed, closed, or the host not found
        Resolving = 1,  // looking the host name up
        Connecting = 2, // the TCP connection under way
        Handshake = 3,  // the TLS handshake under way
        Ready = 4,      // commands may be written and replies read
    };
    Q_ENUM(LinkState)

    static constexpr int kBufferSize = 32000;
    // Longest wait for one whole reply, however steadily its lines arrive (before scaling).
    static constexpr int kReplyWait = 10 * 60 * 1000;
    // Reading hands control back to the event loop after this much work (milliseconds).
    static constexpr int kReadSlice = 10;
    // Most bytes one socket takes in within one step of the event loop; then it gives the loop
    // back and reads on at the loop's next turn. What a client keeps of what it reads (a body,
    // a listing's entries, several times the bytes of their lines) is new memory, whose pages
    // cost the thread more than the reading itself: a fast peer would otherwise have it touch
    // tens of megabytes in one step. Counted in bytes, not in time or page faults, so that a
    // step is the same whatever the allocator; and no time passes between steps, so the link
    // and the work per byte are the only limits on how fast a stream is read.
    static constexpr qint64 kReadSliceBytes = 256 * 1024;

    explicit SOSSLSocket(QObject *parent = nullptr);
    ~SOSSLSocket() override;

    // Closes any previous link and starts a new one; the outcome is connected() or sigError().
    void connectToHost(SSLType type, const QString &host, unsigned short port);
    // Drops the link (and a pending lookup) without a signal.
    void close();
    void closeSSL();

    [[nodiscard]] bool isSSL() const { return m_sslType != NoSSL; }
    [[nodiscard]] bool isTLS() const { return m_sslType != TLSv1; }
    // The peer has ended the stream and nothing buffered waits for a later turn of reading.
    [[nodiscard]] bool atEOF() const { return m_eof && !m_sliceOver; }
    [[nodiscard]] QString error() const { return m_error; }
    [[nodiscard]] LinkState linkState() const { return m_linkState; }

    virtual void setError(const QString &text, bool signal);

    // Bytes written (0 when the socket cannot take any now), or a negative value on failure.
    long writeBlock(const char *data, unsigned long length);
    // The command and CR LF in one write; true (and the time-out armed) only when every byte
    // went out. A command holding CR, LF or NUL is refused unsent: it would smuggle a second
    // command onto the line.
    bool writeCommand(const QString &command, const QString &timeoutText, int seconds);
    // Several commands, each already ending in CR LF, in one write (pipelining): the same
    // all-or-nothing rule and time-out as writeCommand.
    bool writeCommands(const QByteArray &commands, const QString &timeoutText, int seconds);
    // Like writeCommand, but a long text may go out in pieces over several event-loop turns.
    // The time-out then runs from the last piece the peer took: a slow link that keeps
    // moving is never cut off, a peer that stops reading still is.
    bool writeData(const QString &data, const QString &timeoutText, int seconds);
    bool writeData(const QByteArray &data, const QString &timeoutText, int seconds);
    // The same for bytes that must go out exactly as given, with no CR LF added.
    bool writeBytes(const QByteArray &data, const QString &timeoutText, int seconds);

    // One line without its LF (and the CR right before it); false when no whole line is
    // buffered and nothing more can be read now, or when this turn of reading has used its
    // time (it goes on by itself in the next turn). A line longer than LineBound::kMaxLine
    // comes cut, with lineCut() set, and the rest of it is skipped (LineBound), so the next
    // line is the peer's next line.
    bool readLine(QByteArray &line);
    [[nodiscard]] bool lineCut() const { return m_lineCut; }
    // Up to length buffered bytes: the count, or -1 at end of stream, else 0 (as well when
    // this turn of reading has used its time).
    long readBlock(char *buffer, unsigned long length);
    // The same into data; true when data is not empty, false at end of stream, else true.
    bool readBlock(QByteArray &data, unsigned long length);
    int available();

    // Arms (or re-arms) the one time-out of the link. Re-arming is cheap: it moves a
    // deadline, and the timer, which only ever fires early, waits on for what is left.
    void setTimeout(int milliseconds, const QString &text);
    void cancelTimeout();
    [[nodiscard]] bool timeoutActive() const { return m_armed; }
    // A new reply is awaited: whatever its lines do, the time-out fires at the latest
    // kReplyWait (scaled) from now. Writing a command starts one, and so does every piece
    // of a long write the peer takes; a client reading several answers to commands sent at
    // once starts one as each answer ends.
    void startReply();

    // Longest stretch of a server's text that an error keeps, in characters.
    static constexpr int kMaxServerText = 200;
    // A server's bytes as they may appear in an error shown to the user: read as UTF-8,
    // each control character and each invalid sequence a "?", and past kMaxServerText
    // characters cut, with "…" saying so.
    [[nodiscard]] static QString serverText(const QByteArray &bytes);

    // Every protocol wait passes through this process-wide factor (tests shorten them).
    static void setTimeoutScale(double scale);
    [[nodiscard]] static double timeoutScale();
    // milliseconds times the scale; zero stays zero, anything else is at least 1.
    [[nodiscard]] static int scaled(int milliseconds);

Q_SIGNALS:
    void sigError();

protected Q_SLOTS:
    virtual void timeout();

protected:
    virtual void connected() = 0;
    virtual void readyRead() = 0;

    // What a server's negative reply turned down: a command, or the user's name or password.
    enum class Refusal { Command, Login };
    // The one path from a server's reply to an error, shared by the mail clients: true when
    // the reply is positive; otherwise the reply's text goes to refused() and the answer is
    // false, so a handler reads "if (!accepted(...)) return;".
    bool accepted(bool positive, const QByteArray &reply, Refusal what = Refusal::Command);
    // Reports a refusal; by default as any other failure, setError(text, true).
    virtual void refused(const QString &text, Refusal what);
    // A server's reply as an error text (serverText); never empty.
    [[nodiscard]] static QString replyText(const QByteArray &reply);

private Q_SLOTS:
    void slotDNSReady(const QHostInfo &info);
    void slotReader();
    void slotWriter();
    bool slotWriteData();
    void slotTimer();

private:
    bool initSSL();
    void connectSSL();
    void linkReady();
    // Reads what the socket holds into the buffer; true when anything was read.
    bool readData();
    // OpenSSL holds input that no notifier will announce: decrypted bytes, or bytes not yet
    // looked at that may hold whole records. Half a record after a read that wanted more is not
    // such input, nor anything held once the peer has ended the stream.
    [[nodiscard]] bool sslInputWaiting() const;
    void failLink(const QString &text);
    [[nodiscard]] QString sslFailureReason(int sslError) const;
    void enableWriteWatch(bool on);
    // Bytes written but not yet taken by the peer, as the kernel counts them.
    [[nodiscard]] int sendQueue() const;
    // After a long write: renews the wait while the kernel's send queue drains.
    void watchSendQueue();
    void armTimer(int milliseconds);
    // Whether this turn of reading has used its time; if so, the next turn is on its way.
    bool sliceUsed();
    // Whether this socket has taken in its bytes for this step; if so, reading resumes at the
    // event loop's next turn.
    bool paced();

    QString m_host;
    quint16 m_port = 0;
    SSLType m_sslType = NoSSL;
    std::unique_ptr<sockaddr_in> m_peer;
    int m_lookupId = -1;
    int m_fd = -1;
    LinkState m_linkState = LinkState::None;
    QPointer<QSocketNotifier> m_readNotifier;
    QPointer<QSocketNotifier> m_writeNotifier;
    ssl_st *m_ssl = nullptr;
    ssl_ctx_st *m_ctx = nullptr;
    const ssl_method_st *m_method = nullptr;
    char m_buffer[kBufferSize];
    int m_fill = 0;
    int m_readPos = 0;
    bool m_eof = false;
    bool m_lineCut = false; // the last line read was cut
    // The start of a line too long for the buffer.
    QByteArray m_longLine;
    LineBound m_bound;
    bool m_readWantsWrite = false; // a TLS read is waiting for the socket to take bytes
    QByteArray m_out;
    int m_sent = 0;
    int m_sendAttempts = 0;
    // The wait that writeData armed, renewed whenever a piece goes out.
    int m_outWait = 0;
    QString m_outWaitText;
    int m_queued = 0; // the kernel's send queue at the last look
    QTimer m_retryTimer;
    QString m_error;
    QString m_timeoutText;
    QTimer m_timer;
    // The time-out: armed, its deadline (ms on m_clock) and when m_timer fires next.
    bool m_armed = false;
    qint64 m_deadline = 0;
    qint64 m_timerDue = 0;
    // While received lines are handed on, a re-arm only notes its wait; the deadline is set
    // once when the batch ends (one clock reading instead of one a line).
    bool m_inReader = false;
    int m_pendingWait = -1;
    // The overall deadline of the awaited reply on m_clock (0: none).
    qint64 m_replyDeadline = 0;
    // This turn of reading: when it began, lines since the clock was last read, and whether
    // it gave way with input still waiting (a queued call takes it up again).
    qint64 m_sliceStart = 0;
    int m_sliceLines = 0;
    bool m_sliceOver = false;
    bool m_resumeQueued = false;
    // The bytes taken in during this step (kReadSliceBytes bounds them), and whether reading
    // waits for the loop's next turn.
    qint64 m_paceBytes = 0;
    bool m_paceQueued = false;
    // The last TLS read found no whole record left to decrypt: what OpenSSL still holds is
    // half a record, which only more bytes from the socket (its notifier) can complete.
    bool m_sslWantsRead = false;
    QElapsedTimer m_clock;
};
