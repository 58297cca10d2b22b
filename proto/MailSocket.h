#pragma once
// Common face of the incoming-mail clients: the list of messages found on the server (by
// unique id; each fetched message goes to the owner in sigMessageData(message) and is not
// kept here), the operations the mailbox queue calls without knowing the protocol, and the
// progress signals.

#include "SOSSLSocket.h"

#include "data/data_email.h"
#include "data/dataarray.h"

#include <QList>
#include <QStringList>

#include <algorithm>
#include <functional>

// A message as the server's listing names it. Only what the listing gives is kept for the
// session: a whole parsed record per message would cost time and memory in proportion to
// the mailbox before the first text arrives.
struct ListedMessage {
    QString uid;                 // identity of the message on its server
    qint64 listedSize = -1;      // size in bytes on the server, -1 when the listing gave none
    bool flaggedDeleted = false; // left flagged for deletion by an earlier session
};

class MailSocket : public SOSSLSocket {
    Q_OBJECT
public:
    explicit MailSocket(QObject *parent = nullptr);

    // Starts connecting and logging in with the values given to the client's setup.
    virtual void login() = 0;
    // Only when idle: reads the server's list; with fetch the messages follow one by one.
    virtual void getMessageList(bool fetch) = 0;
    // Only when idle: deletes one message by its unique id; sigDeleted, or sigNotDeleted when
    // the id no longer names the message meant. listedUnder: the UIDVALIDITY the id was listed
    // under (DataEmailMessage::uidValidity), 0 when none was. listedSize: the size on the
    // server the id was listed with (DataEmailMessage::listedSize), -1 when none was.
    virtual void deleteMessage(const QString &uid, quint32 listedUnder, qint64 listedSize) = 0;
    // true: the protocol's goodbye, sigClosed() on its answer; false: drop the link at once.
    virtual void closeSocket(bool graceful) = 0;
    // Only when idle, after a listing: fetches the whole text of each of the messages, in
    // order (nothing is marked as read), and hands each on with sigWholeMessage, or names it
    // in sigWholeFailed when it cannot be had whole (a refusal, a message gone or not
    // listed, one too large to keep); then sigWholeDone(). Nothing is kept here.
    virtual void fetchWhole(const QStringList &uids);

    // Where the session's commit stands: the command whose answer makes its deletions take
    // effect on the server (POP3 QUIT, IMAP UID EXPUNGE or CLOSE). Once it is sent, only its
    // answer tells what the server removed; a link that ends before the answer leaves that
    // open, and so does a refusal, which may come after some of the deletions took effect.
    enum class Commit { NotSent, Sent, Refused };
    [[nodiscard]] Commit commit() const { return m_commit; }
    // The listed messages the server has said are no longer in the mailbox (IMAP's untagged
    // EXPUNGE or VANISHED), whoever removed them: gone, whatever the commit's answer says. A
    // POP3 server says nothing of the kind before its answer to QUIT.
    [[nodiscard]] virtual QStringList reportedRemoved() const { return {}; }
    // The UIDVALIDITY the ids of this session's listing hold under (0: none).
    [[nodiscard]] virtual quint32 listedUnder() const { return 0; }

    [[nodiscard]] const QList<ListedMessage> &messageList() const { return m_messages; }
    [[nodiscard]] int messageCount() const { return int(m_messages.size()); }

    // A reported error ends the conversation: the link is dropped and no timer is left to
    // report a second time.
    void setError(const QString &text, bool signal) override;

Q_SIGNALS:
    void sigAuthError();
    void sigLoggedIn();
    void sigMessageList();
    void sigMessageData();
    void sigDownloaded(int total, int number);
    void sigDeleted(const QString &uid);
    // The message was left alone (the mailbox's ids now name other messages); reason says so.
    // The client is idle again, ready for the next delete.
    void sigNotDeleted(const QString &uid, const QString &reason);
    void sigMessageData(const DataEmailMessage &message);
    void sigClosed();
    void sigWholeMessage(const QString &uid, const SODataArray &text);
    void sigWholeFailed(const QString &uid, const QString &reason);
    void sigWholeDone();

protected:
    void setCommit(Commit commit) { m_commit = commit; }
    void clearEmailList() { m_messages.clear(); }
    // Room for entries that have already arrived, never for a count a server announced.
    void reserveMessages(int count) { m_messages.reserve(count); }
    // A listed message: its unique id and its size in bytes on the server, -1 when the
    // listing gave none.
    void appendMessage(const QString &uid, qint64 size = -1);
    // The last listed message was left flagged for deletion.
    void setLastFlaggedDeleted(bool flagged) { m_messages.last().flaggedDeleted = flagged; }
    // Parses raw into a copy of the record at index and hands it on with
    // sigMessageData(record), then runs then() unless a receiver ended the conversation; the
    // list keeps the record as it was listed (its unique id). complete: raw is the whole
    // message, not only the part a listing asks for. A small text is parsed and handed on at
    // once. A large one is parsed on a worker thread (its fields are new memory of three times
    // its size, which the event loop's thread would touch in one step); until it is handed on
    // the client reads no input (parsing()), and nothing of it comes once the conversation
    // ended.
    void loadEmail(int index, const SODataArray &raw, bool complete, std::function<void()> then);
    [[nodiscard]] bool parsing() const { return m_parsing; }
    // Room in text for more bytes, within limit: a text that grows by doubling copies what
    // it holds into new memory, megabytes in one step; past a megabyte it is given room up to
    // its limit at once (address space only, until written).
    static void keepRoom(QByteArray &text, qsizetype more, qsizetype limit);
    // The same for a list about to take one more entry, within limit entries.
    template <typename T> static void keepRoom(QList<T> &list, qsizetype limit) {
        constexpr qsizetype kDoubling = 256 * 1024;
        if (list.size() < list.capacity() || list.size() >= limit)
            return;
        list.reserve(qsizetype(sizeof(T)) * list.size() >= kDoubling ? limit
                                                                     : std::min(limit, 2 * list.size() + 1));
    }
    // Every listed message's place, in list order: what a listing fetches.
    [[nodiscard]] QList<int> listOrder() const;
    // The places in the list of the messages to fetch whole, in the order asked. Each one not
    // listed is reported in sigWholeFailed, and sigWholeDone follows when none is left. Empty
    // when there is nothing to fetch or a receiver of those signals ended the session or
    // started a command; ready() says whether the client can still take fetchWhole's work.
    [[nodiscard]] QList<int> wholeOrder(const QStringList &uids, const std::function<bool()> &ready);
    // A refused login: the link is dropped and the text kept without sigError(), then
    // sigAuthError() ends the conversation.
    void authError(const QString &text);
    // A server that sends more than any sound answer holds (a listing past its bound, a count
    // that fits nothing): the conversation ends with an error.
    void tooMuchData();
    // Drops the link and says so; nothing of the client is touched afterwards.
    void closeAndSignal();

    // Hands what arrived to readInput(); a peer that hangs up while an answer is awaited is
    // an error as soon as nothing whole is left unread (a text parsed aside holds the reading
    // until it is handed on).
    void readyRead() override;
    // Takes whatever input is whole and acts on it, stopping when the client has ended; the
    // client may be deleted by the time it returns.
    virtual void readInput() = 0;
    [[nodiscard]] virtual bool awaitingReply() const = 0;
    // A refused login goes to authError, anything else ends the conversation.
    void refused(const QString &text, Refusal what) override;
    // Whether a terminal signal (sigError, sigClosed) has gone out.
    [[nodiscard]] bool ended() const { return m_ended; }
    void resetEnded() { m_ended = false; }
    // Largest text parsed on the event loop's thread.
    static constexpr int kParseHere = 512 * 1024;

    // Largest message text a client keeps; a server that sends more is read on and cut.
    static constexpr int kMaxStoredText = 4 * 1024 * 1024;
    // Largest message fetched whole; a larger one is read on and reported as not had.
    static constexpr int kMaxWholeText = 16 * 1024 * 1024;
    // Most messages a listing holds, whatever the server says it has: a count from a server
    // never sizes memory, and a longer listing is too much data.
    static constexpr int kMaxListed = 1000000;
    // Most lines an answer may hold beyond the one per message it was asked for (IMAP's
    // untagged news, a POP3 capability listing): a server that sends more does not stop.
    static constexpr int kMaxExtraLines = 10000;

private:
    void handOn(const DataEmailMessage &message, const std::function<void()> &then);
    // Nothing parsed before now is handed on.
    void dropParse();

    QList<ListedMessage> m_messages;
    Commit m_commit = Commit::NotSent;
    bool m_ended = false;
    bool m_parsing = false;
    quint64 m_parseTicket = 0;
};
