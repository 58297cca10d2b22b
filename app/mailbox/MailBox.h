#pragma once
// The one place that talks to mail servers for checking and deleting: a queue of requests
// worked strictly one after another, each with a freshly made protocol client chosen by the
// account type, whose signals come out again tagged with the request's account. A refused
// POP3 or IMAP login is reported with its reason and the request waits for an answer
// (retry with new details, or cancel); the queue itself never asks the user. Any other
// failure ends the request with one error text. A process-wide singleton on the GUI thread.

#include "app/mailbox/DataEmailList.h"
#include "app/mailbox/MailBoxRequest.h"

#include "data/data_account_list.h"
#include "data/data_email.h"

#include <QList>
#include <QObject>
#include <QSet>
#include <QStringList>
#include <QTimer>

class MailSocket;

class MailBox : public QObject {
    Q_OBJECT
public:
    static MailBox *self();

    // Queue a request at the tail; nothing starts until go().
    void download(const DataAccount &account, bool timed);
    // whole: which of the uids are first fetched whole and kept, in the same session; a
    // message that cannot be had or kept then is not deleted.
    // listedUnder: the UIDVALIDITY each uid was listed under, where there was one; listedSizes:
    // the size on the server each uid was listed with, where there was one; loggedAs: the
    // identity of each uid's mail-log record (given back with sigStayed).
    void deleteMail(const DataAccount &account, const QStringList &uids,
                    const MailBoxRequest::WholeCopies &whole = {},
                    const QHash<QString, quint32> &listedUnder = {},
                    const QHash<QString, qint64> &listedSizes = {},
                    const QHash<QString, QString> &loggedAs = {});
    // Starts the queue unless it is working already (then true: the new requests are
    // reached in turn); false when nothing could be started.
    bool go();
    // A delete request that reaches the head of the queue waits there, the queue busy, until
    // every hold is released: the mail log that marks its messages deleted is still on its
    // way to disk. Each hold is released once.
    void holdDeletes() { ++m_deletesHeld; }
    void releaseDeletes();
    // Drops every queued request and the one under way at once, no error reported; but a
    // delete session whose commit has gone out goes on until that is answered (or its time is
    // up), so that what the server did is known.
    void stop();
    [[nodiscard]] bool busy() const { return m_busy; }
    // The messages of the delete requests queued or under way that their servers keep if the
    // program ends now, each uid with the identity of its mail-log record: all of them, but for
    // web-mail moves already confirmed and for a session whose commit has gone out (what that
    // removed, the account's next listing tells).
    [[nodiscard]] QList<QPair<QString, QString>> uncommitted() const;

    // For tests and the status line.
    [[nodiscard]] const QList<MailBoxRequest> &queue() const { return m_queue; }
    [[nodiscard]] MailSocket *client() const { return m_client; }
    [[nodiscard]] int minutes() const { return m_minutes; }
    [[nodiscard]] bool idleTimerActive() const { return m_idleTimer.isActive(); }
    // The head request's login was refused and it waits for retry() or cancel().
    [[nodiscard]] bool awaitingLogin() const { return m_awaitingLogin; }

    MailBox(const MailBox &) = delete;
    MailBox &operator=(const MailBox &) = delete;

public Q_SLOTS:
    void slotError();
    void slotAuthError();
    void slotLoggedIn();
    void slotMessageList();
    // The client's listing has ended.
    void slotMessageData();
    void slotDownloaded(int total, int number);
    void slotDeleted(const QString &uid);
    // The client left a message alone: it stays, and the next delete goes out.
    void slotNotDeleted(const QString &uid, const QString &reason);
    // One message of the client's listing.
    void slotMessageData(const DataEmailMessage &message);
    void slotClosed();
    // A delete's session: a message fetched whole, one that could not be, and the end of
    // the fetching.
    void slotWholeMessage(const QString &uid, const SODataArray &text);
    void slotWholeFailed(const QString &uid, const QString &reason);
    void slotWholeDone();
    void slotSinceTimeout();
    bool startNext();
    // The answers to sigLoginRefused, for the request that waits; without one waiting they
    // do nothing. retry() takes the prompt's fields of details (user name, password, the
    // remember box, the secure-login choices) into the request's own copy of the account
    // and logs in again; they reach the stored account once that login succeeds. A delete
    // whose new login names another mailbox than the one its uids were listed from deletes
    // nothing there (the session ends once logged in; its last word says so). cancel()
    // drops the request and the queue goes on.
    void retry(const DataAccount &details);
    void cancel();

Q_SIGNALS:
    void sigBusy(bool busy);
    void sigError(const QString &text);
    void sigConnecting(const DataAccount &account, bool isDelete);
    void sigLoggedIn(const DataAccount &account, bool isDelete);
    void sigProgress(const DataAccount &account, const QString &text, int total, int done);
    void sigMessageList(const DataAccount &account);
    // The end of an account's listing: uids names every message its server listed, in the
    // server's order (the messages themselves came one by one before).
    void sigListEnded(const DataAccount &account, const QStringList &uids, bool timed);
    // One message of an account's listing, as it arrives.
    void sigMessageData(const DataAccount &account, const DataEmailMessage &message, bool timed);
    void sigDeleted(const DataAccount &account, const QString &uid);
    // A delete request ended with messages of it left on their server, and why (a copy that
    // could not be saved, a login that now names another mailbox): the session's last word,
    // also given as its last progress text.
    void sigKept(const DataAccount &account, const QString &why);
    // A delete request ended and its server did not remove these of its messages (a stop, a
    // session cut or failed before its commit, a refused login not retried, a login that now
    // names another mailbox, ids refused, copies that could not be kept): each uid with the
    // identity its mail-log record has; told: the session's last word (sigKept) says why.
    // Before sigBusy(false) when the queue stops.
    void sigStayed(const DataAccount &account, const QList<QPair<QString, QString>> &stayed, bool told);
    // A delete request ended with its commit refused (POP3's "-ERR" to QUIT, an IMAP expunge
    // answered NO): its server may have removed any of these messages or none, and does not say
    // which. Each uid with the identity its mail-log record has; none of them counts as deleted
    // until the account's next listing shows which are gone. Before sigStayed.
    void sigUnsettled(const DataAccount &account, const QList<QPair<QString, QString>> &records);
    void sigSinceTimeout(int minutes);
    // A POP3 or IMAP server refused the login: the head request's copy of the account and
    // why (the client's text; never the password). The request waits for the answer.
    void sigLoginRefused(const DataAccount &account, const QString &reason);

private:
    MailBox();

    template <typename Socket, typename Section>
    MailSocket *makeServerClient(const Section &in, int throttle);
    // Makes and wires the request's client and says so (sigConnecting); null when the
    // request cannot run at all.
    MailSocket *start(const MailBoxRequest &request);
    // Logs the client just made in, unless a receiver of sigConnecting or sigBusy stopped
    // the queue.
    void login(const MailSocket *client);
    // Whether a client signal belongs to the request under way.
    [[nodiscard]] bool fromClient() const;
    // The client goes at once: no signal of it reaches the queue again, its link is dropped
    // and it is deleted from the event loop.
    void release();
    void removeHead();
    // Ends the head request with an error: the bookkeeping is done before anyone hears of it.
    void fail();
    void scheduleNext();
    void startIdleCount();
    // The head request's deletes go out, one after another, for what may go.
    void startDeleting();
    // The delete of the uid at index in m_deleting, or the orderly end after the last.
    void deleteAt(qsizetype index);
    // A message of the head request stays on its server: says so (text) and keeps it.
    void notSaved(const QString &text);
    // Says (sigStayed) which messages of an ended request stayed: all but removed.
    void stayed(const MailBoxRequest &request, const QStringList &removed = {}, bool told = false);
    // Each of uids but those in but, with the identity of its mail-log record.
    static QList<QPair<QString, QString>> records(const MailBoxRequest &request, const QStringList &uids,
                                                  const QStringList &but = {});
    // Where the head request's session stands as it ends without its orderly close.
    struct Unfinished {
        QStringList removed; // the server said they left the mailbox: reported deleted
        QStringList open;    // a commit refused may have removed them or not: counted as kept
        QStringList marked;  // their marks stay: web-mail moves done, a commit never answered
    };
    // Taken while its client is still there.
    [[nodiscard]] Unfinished unfinished() const;
    // Says what the ended request's session did, as unfinished() found it.
    void reportUnfinished(const MailBoxRequest &request, const Unfinished &ending);
    // The head request's messages its server has removed, or may have, although the session
    // ends without its orderly close: confirmed web-mail moves, and what a commit sent but
    // never answered covers.
    [[nodiscard]] QStringList removedSoFar() const;
    // The head request is a delete whose commit has gone out and waits for its answer.
    [[nodiscard]] bool committing() const;
    // The login details the user entered go back to the stored account of that name,
    // changing only the prompt's fields, when it is still the mailbox the request was for.
    static void writeBack(const MailBoxRequest &request);

    QList<MailBoxRequest> m_queue;
    MailSocket *m_client = nullptr;
    bool m_busy = false;
    QTimer m_idleTimer;
    int m_minutes = 0;
    // Uids the server confirmed deleted in the session under way; reported once the orderly
    // close has committed them.
    QStringList m_confirmed;
    // The delete's session: the uids whose delete goes out, in order; those fetched whole to
    // be kept first, and those of them that were.
    QStringList m_deleting;
    QSet<QString> m_fetchedWhole;
    QSet<QString> m_kept;
    // Why messages of the session stay on their server, said again as its last word.
    QString m_lastWord;
    bool m_awaitingLogin = false;
    int m_deletesHeld = 0;
    // The next request starts from the event loop once the last one has ended; a stop
    // cancels that start.
    QTimer m_next;
};
