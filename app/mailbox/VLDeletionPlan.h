#pragma once
// One batch of deletions on the mail servers, planned and carried out alike for processing
// and for automatic deletion, so that nothing leaves a server before it is safe: messages
// are grouped by account name and by the mailbox they were listed from; a group whose
// account is gone, or now names another mailbox, is dropped; each message is copied into
// the recycle bin before its delete goes out, and one whose copy fails stays on its server;
// the mail log records the batch; then one delete request per group joins the mailbox
// queue. A message whose listed text is only its beginning is copied whole: the delete
// request fetches it whole first, in its own session, and has the copy made before that
// message's delete goes out. The plan is the one writer of recycle-bin copies: processing
// has it keep a copy of every message it was handed, deleted or not.
//
// Knows no table: the rows hand in their messages and statuses, which the plan keeps copies
// of, so that a batch carried out over many turns of the event loop never reaches for a row
// that may be gone by then.

#include "app/mailbox/AccountIdentity.h"
#include "app/mailbox/MailBoxRequest.h"
#include "app/records/vl_file_cache.h"

#include "data/data_email.h"
#include "data/packed_message.h"

#include <QElapsedTimer>
#include <QList>
#include <QObject>
#include <QPair>
#include <QString>
#include <QStringList>
#include <QTimer>

class VLDeletionPlan : public QObject {
    Q_OBJECT
public:
    // Which messages of the batch the mail log records: processing records its decision on
    // every message it was handed, automatic deletion only the messages it deletes.
    enum class Logged { Every, DeletedOnly };
    // Which messages of the batch the recycle bin keeps a copy of: processing keeps one of
    // every message it was handed (the first copy of one that stays counts), automatic
    // deletion only of the messages it deletes.
    enum class Copied { Every, DeletedOnly };
    // How long start() writes copies before it lets the event loop run.
    static constexpr int kSliceMs = 10;

    explicit VLDeletionPlan(Logged logged, Copied copied = Copied::DeletedOnly, QObject *parent = nullptr);

    // One message of the batch, in table order; remove says whether it is to leave its
    // server. The plan keeps copies of the message (sharing the row's packed text) and of the
    // status, which is what the mail log records (with LogDelete once the delete is queued).
    void add(const QString &account, const AccountIdentity &listedFrom, const PackedMessage &message,
             const DataEmailStatus &status, bool remove);
    // Room for count more messages, made once: a batch of thousands otherwise grows its list
    // of copies step by step, each step touching fresh memory in the window's thread.
    void reserve(qsizetype count) { m_entries.reserve(m_entries.size() + count); }

    // Drops the groups of accounts gone or changed, copies the messages (with the recycle
    // bin on), records the batch in the mail log (with message logging on), and queues one
    // delete request per group, all before it returns. The log is written on its own thread
    // where an application runs: the queue holds the requests until it is on disk
    // (MailBox::holdDeletes). The queue is not started: that is the caller's, after it has
    // said what is going on.
    void carryOut();
    // The same over turns of the event loop: the copies are written a slice at a time and
    // flushed to disk off the window's thread; sigDone follows when the requests are queued,
    // never within this call.
    void start();
    // A batch under way queues no delete: its messages stay on their servers. The log still
    // records it, every message as kept.
    void stop();
    // The program ends with start()'s batch under way: no delete of it goes out, and the log
    // records the batch now, every message as kept with what was done to it before (a bounce
    // sent, a report), and is written. Nothing once the batch is carried out.
    void abandon();
    // How long a slice of start() may write (for tests: 0 writes one copy per slice).
    void setSliceMs(int ms) { m_sliceMs = ms; }

    // After carryOut: "%1: cannot save" with the recycle-bin file of the last message whose
    // copy failed, or null when every copy was made. A copy made whole in the delete's
    // session says so there (MailBox::sigProgress).
    [[nodiscard]] const QString &failure() const { return m_failure; }
    // After carryOut: (account name, uid) of every message whose delete was queued (one
    // copied whole first goes only once its copy is made).
    [[nodiscard]] const QList<QPair<QString, QString>> &queued() const { return m_queued; }

    // Keeps the whole text of a message in the recycle bin under its identity, in place of
    // any shorter or other copy there; null when it is safe on disk, else "%1: cannot save".
    // With FolderSync::Later its name is safe only once the cache's folder has been flushed.
    static QString keepWhole(const QString &identity, const QString &uid, const SODataArray &text,
                             VLFileCache::FolderSync folderSync = VLFileCache::FolderSync::Now);

Q_SIGNALS:
    // start()'s batch is carried out: its requests are queued (or it was stopped).
    void sigDone();

private:
    struct Entry {
        PackedMessage message;
        DataEmailStatus status;
        bool remove;
        bool goes = false;
        bool safe = false; // its copy, name and all, is on disk
    };
    struct Group {
        QString account;
        AccountIdentity listedFrom;
        QList<int> entries; // indexes into m_entries of the messages to remove
    };
    // One delete request of the batch.
    struct Request {
        DataAccount account;
        QStringList uids;
        MailBoxRequest::WholeCopies whole;
        QHash<QString, quint32> listedUnder; // uid: the UIDVALIDITY it was listed under
        QHash<QString, qint64> listedSizes;  // uid: the size on the server it was listed with
        QHash<QString, QString> loggedAs;    // uid: the identity of its mail-log record
    };
    // A copy to make: of which entry, how, and whether its message may go only once it is safe.
    struct Copy {
        int entry;
        VLFileCache::IfStored ifStored;
        bool forDelete;
        int number = -1; // in the batch; -1 when the text could not be read back
        QString path{};  // of a copy for a delete: its recycle-bin file, found while it is written
    };

    // The groups whose account is still the mailbox their messages were listed from; traced:
    // a line says which are dropped.
    [[nodiscard]] QList<QPair<const Group *, const DataAccount *>> liveGroups(bool traced) const;
    // Decides which copies are made and how.
    void planCopies();
    // Writes copies until all are written (true) or, with a clock, the slice is spent.
    bool writeCopies(const QElapsedTimer *clock);
    void writeSlice();
    // After the flush: which messages to delete have a safe copy.
    void takeCopies();
    // Which messages go, in which requests.
    void decide();
    // Records the batch in the mail log until all is recorded (true) or, with a clock, the
    // slice is spent, marking the messages that go as deleted unless the batch was stopped;
    // then the log is written.
    bool logSome(const QElapsedTimer *clock);
    // Writes the log as the options keep it: now (abandon), for carryOut on a thread of its
    // own with the queue's deletes held until the file is on disk, or for start() on a thread
    // of its own, endBatch following once the file is on disk.
    void finishLog();
    // Takes back the deleted marks that recording the messages that go made in the log (in
    // memory), for a batch stopped or abandoned before its deletes were queued.
    void unmarkGoing();
    // The requests join the mailbox queue, unless the batch was stopped.
    void queue();
    // start()'s end, once the log is on disk: a batch stopped meanwhile has its marks taken
    // back and the log written again; otherwise the requests are queued. Then sigDone.
    void endBatch();

    Logged m_logged;
    Copied m_copied;
    QList<Entry> m_entries;
    QList<Group> m_groups;
    QList<Copy> m_copies;
    qsizetype m_nextCopy = 0;
    // What start()'s slices do: write the copies (then the batch is flushed), record the log.
    enum class Step { Copying, Logging };
    Step m_step = Step::Copying;
    QList<Request> m_requests;
    qsizetype m_nextLog = 0;
    bool m_recorded = false;
    VLFileCacheBatch m_batch;
    QTimer m_slice;
    int m_sliceMs = kSliceMs;
    bool m_stopped = false;
    bool m_done = false;
    // Carried out by start(), over turns of the event loop.
    bool m_sliced = false;
    // Carried out by carryOut(): the log's write is not waited for.
    bool m_holdQueue = false;
    // The log is being written on its own thread.
    bool m_logWriting = false;
    // The messages that go are marked deleted in the log (and in their statuses).
    bool m_marked = false;
    QString m_failure;
    QList<QPair<QString, QString>> m_queued;
};
