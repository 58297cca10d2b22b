#pragma once
// The panel of the main window that lists the waiting messages of every account, and the
// receiver of everything that happens to a listed message: it turns each message the
// mailbox queue delivers into a table row judged by the scanner, consults the seen list,
// shows what the scanner makes of the late answers of the DNS blacklists and the community
// service, removes the rows of messages gone from their server or deleted there, rescans
// when a rule list or the options change, and keeps the progress text current. What is done
// to the rows is handed on: automatic deletion to VLAutoDeletion, processing to
// VLMailProcessor, the commands on rows to VLRowCommands.

#include "app/mailbox/AccountIdentity.h"
#include "app/mailbox/DataEmailList.h"
#include "app/maillist/VLRowPass.h"

#include "data/data_account_list.h"
#include "data/data_email.h"

#include <QElapsedTimer>
#include <QList>
#include <QPointer>
#include <QTimer>
#include <QWidget>

#include <deque>
#include <functional>
#include <memory>

class QLabel;
class QMessageBox;
class QProgressBar;
class VLAutoDeletion;
class VLMailProcessor;
class VLMailTable;
class VLRescan;
class VLRowCommands;
class VLScannerItem;

// A message the server reported deleted, waiting for its row to go.
class DeletePair {
public:
    DeletePair() = default;
    DeletePair(const QString &account, const QString &uid) : account(account), uid(uid) {}

    QString account;
    QString uid;
};

class VLMailLister : public QWidget {
    Q_OBJECT
public:
    // Reports of deleted messages wait this long for more before their rows go...
    static constexpr int kDeletionDelayMs = 500;
    // ...unless more than this many are waiting.
    static constexpr int kDeletionBatch = 7;
    static constexpr int kRescanDelayMs = 500;
    // The progress bar and text change at most this often; a finished count shows at once.
    static constexpr int kProgressIntervalMs = 100;

    VLMailLister(QWidget *parent, const char *name);
    ~VLMailLister() override;

    [[nodiscard]] bool anyEmails() const;
    void showHiddenEmails(bool show);
    void saveTableWidths();
    [[nodiscard]] VLMailTable *mailTable() const { return m_table; }
    // The commands on the rows of the table, for the menus and the keys.
    [[nodiscard]] VLRowCommands *commands() const { return m_commands.get(); }

    // Carries out what the rows are marked for: bounces, reports, learning, list changes and
    // deletions on the servers. The run goes on from the event loop (sigProcessing) and ends
    // once the mailbox queue has run dry after it; nothing while a run is under way.
    void processMail();
    // A processing run is under way.
    [[nodiscard]] bool processing() const;
    // The user's stop: the run's deletions not yet queued never are.
    void stopProcessing();
    // Brings the list to rest before anyone acts on what it holds: the rows whose deletion
    // the servers reported leave now rather than after the batch delay. Safe to call at any
    // time.
    void settleProcessing();

    // Messages and reports of the mailbox queue waiting to be taken in, in arrival order.
    [[nodiscard]] int pendingArrivals() const { return int(m_arrivals.size()); }
    // How long one slice of taking in, of a rescan or of processing's copies may work (for
    // tests: 0 takes one arrival, scans one row or copies one message per slice).
    void setSliceMs(int ms);
    // Whether the rows are being judged anew after a change of the rules, or are still to be.
    [[nodiscard]] bool rescanning() const;

Q_SIGNALS:
    void sigNewMail(bool any, bool timed);
    // The queue's busy reports, passed on in their turn after the rows that came before them,
    // so that whoever acts on an idle queue finds the list complete.
    void sigQueueBusy(bool busy);
    // A processing run started (true), or ended with the list at rest and the progress text
    // saying how (false).
    void sigProcessing(bool running);
    void sigCurrentMsg(const DataEmailMessage &message);
    void sigNoMessage();

public Q_SLOTS:
    // The end of an account's listing: list holds every message its server listed.
    void slotMessageData(const DataAccount &account, const DataEmailList &list, bool timed);
    // The same end named by the messages' unique ids on the server, as the queue gives it.
    void slotListEnded(const DataAccount &account, const QStringList &uids, bool timed);
    // One message of a listing, as it arrives.
    void slotMessageData(const DataAccount &account, const DataEmailMessage &message, bool timed);
    void slotProgress(const DataAccount &account, const QString &text, int total, int done);
    void slotMailBoxBusy(bool busy);
    void slotConnecting(const DataAccount &account, bool toDelete);
    void slotLoggedIn(const DataAccount &account, bool toDelete);
    void slotDeleted(const DataAccount &account, const QString &uid);
    void slotRBLMatched(const QString &name, const QString &answer, const QString &unique);
    void slotTMDone(const QString &unique, bool found);
    void slotTMBusy(bool busy);
    void slotDNSRBLBusy(bool busy);
    void slotSinceTimeout(int minutes);
    void slotRescan();
    void slotDoRescan();
    void slotOptionsChanged();
    void slotDoDeletions();
    void doAutoDelete();

    // The current row and clearing the list are the lister's own; the other commands on the
    // rows are its VLRowCommands', which the menus and the main window's keys call.
    void slotCurrentCell(int row, int col);
    // Asks whether to empty the list.
    void slotClearMessageList();

private:
    struct ListEnd;
    // The end of an account's list, made from what the queue delivered.
    static std::shared_ptr<ListEnd> listEnd(const DataAccount &account, QStringList uids, bool timed);
    // Carries out an end of a list at once (a direct call), or...
    void endList(ListEnd &end);
    // ...from the event loop, about a slice of work at a time, ahead of every arrival behind
    // it.
    void endListInSlices(const std::shared_ptr<ListEnd> &end);
    // Works on an end of a list until it is over (true) or, with a clock, the slice is spent.
    bool workOnListEnd(ListEnd &end, const QElapsedTimer *clock);
    // Removes the rows that are still in the table.
    void removeRows(const QList<VLRowRef> &rows);
    // Shows "%1 emails hidden from list" when rows are hidden; false (text left) otherwise.
    bool showHiddenCount();
    // What a late lookup answer does to a row: hidden as its status now says, cells refilled.
    void refill(VLScannerItem *item);
    // Judges the rows anew now, if a change of the rules asked for it, for whoever acts on
    // the verdicts.
    void finishRescan();
    // The row's hide flag from the seen list and the display option.
    void hideIfRead(VLScannerItem *item) const;
    // What a Yes to the clear question does.
    void clearMessageList();
    // A text of the mailbox queue's own: it goes when the queue runs dry.
    void setQueueText(const QString &text);
    // The latest progress, unless a newer text took the label meanwhile.
    void showProgress();

    // What the mailbox queue says reaches the handlers below in the order it was said, but
    // from the event loop: queued while anything is waiting, else handled at once.
    void arrive(std::function<void()> step);
    // The same, always from the event loop: a message to scan, the end of a list (the read
    // that brought them goes on at once).
    // alone: the step's own work is in proportion to the mailbox (the end of a list), and it
    // takes a slice of its own rather than adding to one already long.
    void wait(std::function<void()> step, bool alone = false);
    // Takes in arrivals for one slice, then leaves the rest to the event loop.
    void takeSlice();
    // Whether the data the arrivals need is in; else they wait for it, and the slices go on
    // from the event loop once it is.
    bool dataReady();
    // Takes in every arrival now: for what must see the list as the servers gave it.
    void takeAll();
    // One copy of the account for a run of arrivals from the same mailbox.
    std::shared_ptr<const DataAccount> shared(const DataAccount &account);

    VLMailTable *m_table;
    QProgressBar *m_bar;
    QLabel *m_text;
    QList<DeletePair> m_deletions;
    QTimer m_deletionTimer;
    QTimer m_rescanTimer;
    bool m_showHidden = false;
    VLAutoDeletion *m_autoDeletion;
    VLMailProcessor *m_processor;
    std::unique_ptr<VLRowCommands> m_commands;
    VLRescan *m_rescan;
    QPointer<QMessageBox> m_clearQuestion;
    QString m_queueText;

    struct Arrival {
        std::function<void()> step;
        bool alone = false; // a step with work in proportion to the mailbox: a slice of its own
    };
    std::deque<Arrival> m_arrivals;
    QTimer m_sliceTimer;
    // What the mailbox queue delivers is taken in from the event loop a slice at a time, as
    // the rows are passed over, so that painting and input are served while a big mailbox is
    // listed.
    int m_sliceMs = VLRowPass::kSliceMs;
    // An arrival is being handled: arrivals taken in now would overtake it.
    bool m_taking = false;
    // The arrivals wait for the Bayes table or the mail log to be read.
    bool m_waitingForData = false;
    std::shared_ptr<const DataAccount> m_lastAccount;

    struct Progress {
        QString text;
        int total = 0;
        int done = 0;
    };
    Progress m_progress;
    bool m_progressPending = false;
    QElapsedTimer m_progressShown;
    QTimer m_progressTimer;
};
