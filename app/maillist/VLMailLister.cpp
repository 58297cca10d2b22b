#include "app/maillist/VLMailLister.h"

#include "app/mailbox/MailBox.h"
#include "app/maillist/VLAutoDeletion.h"
#include "app/maillist/VLDeleteMarks.h"
#include "app/maillist/VLMailProcessor.h"
#include "app/maillist/VLMailTable.h"
#include "app/maillist/VLRescan.h"
#include "app/maillist/VLRowCommands.h"
#include "app/maillist/VLScannerItem.h"
#include "app/records/vl_history.h"
#include "app/records/vl_seen_email_list.h"

#include "data/store_list_filters.h"
#include "data/store_list_matches.h"
#include "data/store_options.h"
#include "data/store_tools.h"
#include "data/time_units.h"
#include "data/vl_peer_text.h"
#include "engine/VLBayes.h"
#include "engine/VLDNSRBL.h"
#include "engine/VLScanner.h"
#include "engine/VLTM.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QMessageBox>
#include <QProgressBar>
#include <QSet>
#include <QVBoxLayout>

#include <cstdio>

VLMailLister::VLMailLister(QWidget *parent, const char *name) : QWidget(parent) {
    setObjectName(QLatin1String(name));
    m_table = new VLMailTable(this, QStringLiteral("mailtable"));
    m_bar = new QProgressBar(this);
    m_bar->setObjectName(QStringLiteral("progressbar"));
    m_bar->setFixedWidth(220);
    m_text = new QLabel(this);
    m_text->setObjectName(QStringLiteral("progresstext"));
    // A progress text may quote a server (a sending failure).
    VLPeerText::plain(m_text);
    m_text->setFrameShape(QFrame::StyledPanel);
    m_text->setFrameShadow(QFrame::Sunken);
    // A QProgressBar is no frame on Qt 6: the sunken panel is its style's own.

    m_autoDeletion = new VLAutoDeletion(m_table, this);
    m_processor = new VLMailProcessor(m_table, this);
    // The mail log follows what the servers did with the deletes.
    new VLDeleteMarks(this);
    m_commands = std::make_unique<VLRowCommands>(m_table, this, [this] { slotClearMessageList(); });
    m_table->setRowCommands(m_commands.get());
    m_rescan = new VLRescan(
        m_table, [this](VLScannerItem *item) { hideIfRead(item); }, this);
    connect(m_rescan, &VLRescan::sigDone, this, [this] {
        // The new verdicts may hide rows or show hidden ones.
        m_table->setUpdatesEnabled(false);
        m_table->applyHiding();
        m_table->setUpdatesEnabled(true);
        m_table->repaintAll();
        if (!MailBox::self()->busy())
            showHiddenCount();
        // Rules changed again during the pass: its verdicts are already out of date.
        if (!m_rescanTimer.isActive())
            m_autoDeletion->setRescanBusy(false);
    });
    connect(m_autoDeletion, &VLAutoDeletion::sigProgressText, m_text, &QLabel::setText);
    connect(m_processor, &VLMailProcessor::sigProgressText, m_text, &QLabel::setText);
    connect(m_processor, &VLMailProcessor::sigFinished, this, [this] {
        settleProcessing();
        const QString notice = m_processor->notice();
        if (!notice.isEmpty())
            m_text->setText(notice);
        else if (!showHiddenCount())
            m_text->setText(QStringLiteral("Processing finished"));
        m_autoDeletion->setProcessingBusy(false);
        Q_EMIT sigProcessing(false);
    });

    auto *column = new QVBoxLayout(this);
    column->addWidget(m_table);
    auto *progress = new QHBoxLayout;
    progress->addWidget(m_bar, 0);
    progress->addWidget(m_text, 1);
    column->addLayout(progress);

    connect(m_table, &QTableWidget::currentCellChanged, this,
            [this](int current, int col, int, int) { slotCurrentCell(current, col); });
    connect(m_table, &QTableWidget::cellChanged, this,
            [this](int row, int col) { m_commands->valueChanged(row, col); });
    connect(m_table, &QTableWidget::cellDoubleClicked, this,
            [this] { m_commands->run(&VLRowCommands::previewMessage); });
    connect(m_table, &VLMailTable::sigLearningChanged, this,
            [this](DataEmailStatus::Bayes bayes, bool on) { m_commands->learningChanged(bayes, on); });

    m_deletionTimer.setSingleShot(true);
    m_rescanTimer.setSingleShot(true);

    connect(StoreListEmailMatch::friends(), &Store::changed, this, &VLMailLister::slotRescan);
    connect(StoreListEmailMatch::blacklist(), &Store::changed, this, &VLMailLister::slotRescan);
    connect(StoreListEmailFilter::filter(), &Store::changed, this, &VLMailLister::slotRescan);
    connect(StoreOptions::options(), &Store::changed, this, &VLMailLister::slotOptionsChanged);
    connect(StoreTools::tools(), &Store::changed, this, &VLMailLister::slotRescan);
    connect(&m_deletionTimer, &QTimer::timeout, this, &VLMailLister::slotDoDeletions);
    connect(&m_rescanTimer, &QTimer::timeout, this, &VLMailLister::slotDoRescan);

    m_sliceTimer.setSingleShot(true);
    m_sliceTimer.setInterval(0);
    connect(&m_sliceTimer, &QTimer::timeout, this, &VLMailLister::takeSlice);
    m_progressTimer.setSingleShot(true);
    connect(&m_progressTimer, &QTimer::timeout, this, [this] {
        // A text said since the progress came (the end of a list, a failure) stands.
        if (m_text->text() == m_queueText)
            showProgress();
        m_progressPending = false;
    });

    // Everything the queue says about a mailbox arrives in order behind the messages that
    // wait to be scanned: the end of a list, an idle queue or a deletion must find the rows
    // of every message that came before it.
    MailBox *box = MailBox::self();
    connect(box, &MailBox::sigListEnded, this,
            [this](const DataAccount &account, const QStringList &uids, bool timed) {
                wait([this, end = listEnd(account, uids, timed)] { endListInSlices(end); }, true);
            });
    connect(box, &MailBox::sigProgress, this,
            [this](const DataAccount &account, const QString &text, int total, int done) {
                arrive(
                    [this, a = shared(account), text, total, done] { slotProgress(*a, text, total, done); });
            });
    connect(box, qOverload<const DataAccount &, const DataEmailMessage &, bool>(&MailBox::sigMessageData),
            this, [this](const DataAccount &account, const DataEmailMessage &message, bool timed) {
                // Its verdict is worked out on another thread while it waits its turn; a
                // message listed already keeps its row and is not scanned again.
                if (!VLScannerItem::findShowing(message))
                    VLScanner::self().scanAhead(message, VLScanner::NewMail);
                wait([this, a = shared(account), message, timed] { slotMessageData(*a, message, timed); });
            });
    connect(box, &MailBox::sigBusy, this, [this](bool busy) {
        arrive([this, busy] {
            // An idle report taken in after the queue started again (a delete session queued
            // while the report waited behind the messages before it) tells of a queue that is
            // no more: the queue's own report of its next idle follows that session's.
            if (!busy && MailBox::self()->busy()) {
                std::fprintf(stderr,
                             "VLMailLister: an idle report of a queue that is busy again; passed over\n");
                return;
            }
            slotMailBoxBusy(busy);
            Q_EMIT sigQueueBusy(busy);
        });
    });
    connect(box, &MailBox::sigConnecting, this, [this](const DataAccount &account, bool toDelete) {
        arrive([this, a = shared(account), toDelete] { slotConnecting(*a, toDelete); });
    });
    connect(box, &MailBox::sigLoggedIn, this, [this](const DataAccount &account, bool toDelete) {
        arrive([this, a = shared(account), toDelete] { slotLoggedIn(*a, toDelete); });
    });
    // A session that deleted thousands of messages reports them all at its end: they are
    // taken in a slice at a time, as messages are.
    connect(box, &MailBox::sigDeleted, this, [this](const DataAccount &account, const QString &uid) {
        wait([this, a = shared(account), uid] { slotDeleted(*a, uid); });
    });
    connect(&VLDNSRBL::self(), &VLDNSRBL::sigRBLMatched, this, &VLMailLister::slotRBLMatched);
    connect(&VLTM::self(), &VLTM::sigTMDone, this, &VLMailLister::slotTMDone);
    connect(&VLTM::self(), &VLTM::sigBusy, this, &VLMailLister::slotTMBusy);
    connect(&VLDNSRBL::self(), &VLDNSRBL::sigBusy, this, &VLMailLister::slotDNSRBLBusy);
}

VLMailLister::~VLMailLister() {
    // The table is a child, deleted by QWidget's destructor once this object's own part (the
    // row commands with it) is gone: nothing the table says then may reach the lister.
    QObject::disconnect(m_table, nullptr, this, nullptr);
}

bool VLMailLister::anyEmails() const {
    return m_table->numVirtualRows() > 0;
}

void VLMailLister::saveTableWidths() {
    m_table->saveTableWidths();
}

// ---------------------------------------------------------------- receiving

std::shared_ptr<const DataAccount> VLMailLister::shared(const DataAccount &account) {
    // The handlers read the account's name and identity only: arrivals that agree on both
    // share one copy, however many messages wait.
    if (!m_lastAccount || m_lastAccount->name() != account.name() ||
        AccountIdentity(*m_lastAccount) != AccountIdentity(account))
        m_lastAccount = std::make_shared<const DataAccount>(account);
    return m_lastAccount;
}

void VLMailLister::arrive(std::function<void()> step) {
    // Nothing waits: handled now, as the queue says it (within a handler too, as a signal
    // emitted there would be).
    if (m_arrivals.empty()) {
        step();
        return;
    }
    wait(std::move(step));
}

void VLMailLister::wait(std::function<void()> step, bool alone) {
    m_arrivals.push_back({std::move(step), alone});
    if (!m_sliceTimer.isActive() && !m_taking && !m_waitingForData)
        m_sliceTimer.start();
}

bool VLMailLister::dataReady() {
    if (m_waitingForData)
        return false;
    const bool bayes = VLBayes::self().ready();
    if (bayes && VLHistory::self()->ready())
        return true;
    // The first check of a session may come before the classifier's table and the mail log
    // are read, each on a thread of its own: what it brings waits for them here, and the
    // window is free meanwhile.
    std::fprintf(stderr, "VLMailLister::takeSlice: %d arrivals wait for %s\n", int(m_arrivals.size()),
                 bayes ? "the mail log" : "the Bayes table");
    m_waitingForData = true;
    const auto resume = [this] {
        m_waitingForData = false;
        if (!m_arrivals.empty() && !m_sliceTimer.isActive() && !m_taking)
            m_sliceTimer.start();
    };
    if (!bayes)
        VLBayes::self().whenReady(this, resume);
    else
        VLHistory::self()->whenReady(this, resume);
    return false;
}

void VLMailLister::takeSlice() {
    if (m_taking || m_arrivals.empty() || !dataReady())
        return;
    m_taking = true;
    m_table->holdPaintingAWhile();
    QElapsedTimer clock;
    clock.start();
    bool ran = false;
    bool alone = false;
    do {
        if (ran && m_arrivals.front().alone)
            break;
        // Off the queue before it runs: what the handler sets off arrives behind the rest.
        const Arrival arrival = std::move(m_arrivals.front());
        m_arrivals.pop_front();
        alone = arrival.alone;
        arrival.step();
        ran = true;
    } while (!alone && !m_arrivals.empty() && clock.elapsed() < m_sliceMs);
    m_taking = false;
    if (!m_arrivals.empty())
        m_sliceTimer.start();
}

void VLMailLister::takeAll() {
    // Within a handler the arrivals behind it must wait for it to end.
    if (m_taking)
        return;
    m_sliceTimer.stop();
    m_taking = true;
    while (!m_arrivals.empty()) {
        const std::function<void()> step = std::move(m_arrivals.front().step);
        m_arrivals.pop_front();
        step();
    }
    m_taking = false;
}

void VLMailLister::hideIfRead(VLScannerItem *item) const {
    if (item->isMessageRead() && !StoreOptions::options()->display.readDisplay)
        item->status().hide = true;
}

void VLMailLister::slotMessageData(const DataAccount &account, const DataEmailMessage &message, bool) {
    const QString name = account.name();
    VLSeenEmailList *seen = VLSeenEmailList::self();
    const QString id = message.identifier();
    if (VLScannerItem *listed = VLScannerItem::findMessage(message.unique())) {
        if (listed->shows(message)) {
            // Still listed: the row keeps its verdict and the user's marks, and its seen
            // entry stays, since the message is still on the server.
            seen->present(name, id);
            return;
        }
        // The server's id names another message now (its mailbox recreated, the id used
        // again): the row of the message that left goes, and what was set on it with it,
        // so that nothing meant for that message reaches this one.
        std::fprintf(stderr, "VLMailLister::slotMessageData: %s: %s names another message now\n",
                     qPrintable(name), qPrintable(message.uid));
        m_table->removeVirtualRow(listed->row());
    }
    auto *item = new VLScannerItem(m_table, name, message);
    item->setListedFrom(AccountIdentity(account));
    // The message just handed over is the row's: scanned as it is, not rebuilt.
    VLScanner::self().scan(message, item->status());
    if (seen->present(name, id)) {
        item->setMessageRead();
        hideIfRead(item);
    }
    // Left flagged deleted by a session that ended early, on a server that removes every
    // flagged message at once: it comes up marked and shown, and stays only if the user
    // takes the mark off (the next deleting session then takes the flag off too).
    if (message.flaggedDeleted)
        item->status().hide = false;
    item->insertTableRow(m_table->numVirtualRows(), m_showHidden);
    item->updateTableRow();
    if (message.flaggedDeleted)
        item->setDeleteChecked(QString(), true);
    if (seen->tm(name, id))
        item->disableReport();
    if (seen->spamCop(name, id))
        item->disableSpamCop();
    item->status().isNew = true;
}

// The end of an account's list while it is worked on: first the set of what the server
// listed, then one pass over the rows, then what follows from them.
struct VLMailLister::ListEnd {
    QString name;
    bool timed = false;
    // The server's ids still to go into listed, each after prefix.
    QStringList uids;
    QString prefix;
    qsizetype nextUid = 0;
    // The unique() of every message the server listed.
    QSet<QString> listed;
    bool collected = false;
    // The pass over the account's rows, and the rows it found gone from the server.
    VLRowPass pass;
    bool passed = false;
    QList<VLRowRef> gone;
    QStringList goneUids;
    bool any = false;
};

std::shared_ptr<VLMailLister::ListEnd> VLMailLister::listEnd(const DataAccount &account, QStringList uids,
                                                             bool timed) {
    auto end = std::make_shared<ListEnd>();
    end->name = account.name();
    end->timed = timed;
    end->prefix = end->name + QLatin1Char('_');
    end->listed.reserve(uids.size());
    end->uids = std::move(uids);
    return end;
}

void VLMailLister::slotMessageData(const DataAccount &account, const DataEmailList &list, bool timed) {
    ListEnd end;
    end.name = account.name();
    end.timed = timed;
    end.listed.reserve(list.size());
    for (const DataEmailMessage &m : list)
        end.listed.insert(m.unique());
    endList(end);
}

void VLMailLister::slotListEnded(const DataAccount &account, const QStringList &uids, bool timed) {
    endList(*listEnd(account, uids, timed));
}

void VLMailLister::endList(ListEnd &end) {
    workOnListEnd(end, nullptr);
}

void VLMailLister::endListInSlices(const std::shared_ptr<ListEnd> &end) {
    QElapsedTimer clock;
    clock.start();
    if (workOnListEnd(*end, &clock))
        return;
    // The rest comes first when the event loop comes back: nothing the queue said after the
    // end of the list may overtake it. The lister owns the step, so a closed window takes it
    // along.
    m_arrivals.push_front({[this, end] { endListInSlices(end); }, true});
    if (!m_sliceTimer.isActive() && !m_taking)
        m_sliceTimer.start();
}

bool VLMailLister::workOnListEnd(ListEnd &end, const QElapsedTimer *clock) {
    // The clock is asked every so many steps: a step is a few microseconds.
    constexpr int kStepsPerLook = 64;
    for (int steps = 1; end.nextUid < end.uids.size(); ++steps) {
        end.listed.insert(end.prefix + end.uids.at(end.nextUid++));
        if (clock && steps % kStepsPerLook == 0 && clock->elapsed() >= m_sliceMs)
            return false;
    }
    if (!end.collected) {
        end.collected = true;
        end.uids = QStringList();
        std::fprintf(stderr, "VLMailLister::slotMessageData: %s: %d messages: timed=%d\n",
                     qPrintable(end.name), int(end.listed.size()), int(end.timed));
        VLScanner::self().finish();
        end.pass.begin(m_table, [&end](const VLScannerItem *item) { return item->account() == end.name; });
        if (clock && clock->elapsed() >= m_sliceMs)
            return false;
    }

    // One pass over the account's rows: which left the server, and whether the list brought
    // new ones. Rows that leave or move while the event loop runs (a deletion, the list
    // cleared, a sort) are followed, or passed over once gone.
    if (!end.passed) {
        const bool over = end.pass.run(
            [&end](const VLRowRef &row, VLScannerItem *item) {
                if (!item)
                    return;
                const bool isGone = !end.listed.contains(item->packed().unique());
                item->setGone(isGone);
                if (isGone) {
                    end.gone.append(row);
                    end.goneUids.append(item->packed().uid);
                } else if (item->status().isNew) {
                    item->status().isNew = false;
                    end.any = true;
                }
            },
            clock, m_sliceMs, kStepsPerLook);
        if (!over)
            return false;
        end.passed = true;
        // What follows from the pass takes a slice of its own.
        if (clock)
            return false;
    }

    const QString &name = end.name;
    removeRows(end.gone);
    VLSeenEmailList::self()->loaded(name);
    VLSeenEmailList::self()->dumpLater();

    m_autoDeletion->listEnded(name, end.goneUids);
    std::fprintf(stderr, "VLMailLister::slotMessageData: m_tmBusy=%d m_RBLBusy=%d\n",
                 int(m_autoDeletion->tmBusy()), int(m_autoDeletion->rblBusy()));

    if (!showHiddenCount())
        m_text->setText(end.listed.isEmpty() ? QStringLiteral("%1: Mailbox is empty").arg(name) : QString());
    // After the text: a deletion that starts now says so itself.
    m_autoDeletion->runWhenIdle();
    Q_EMIT sigNewMail(end.any, end.timed);
    return true;
}

void VLMailLister::removeRows(const QList<VLRowRef> &rows) {
    QSet<const VLScannerItem *> leaving;
    for (const VLRowRef &row : rows)
        if (const VLScannerItem *item = row.find(m_table))
            leaving.insert(item);
    if (leaving.isEmpty())
        return;
    // Where each row is now, in one walk down the table.
    QList<int> places;
    for (int row = 0, count = m_table->numVirtualRows(); row < count; ++row)
        if (leaving.contains(m_table->scannerItem(row)))
            places.append(row);
    m_table->setUpdatesEnabled(false);
    m_table->removeVirtualRows(places);
    m_table->setUpdatesEnabled(true);
    m_table->repaintAll();
}

// ---------------------------------------------------------------- late answers

void VLMailLister::refill(VLScannerItem *item) {
    item->updateTableRow();
    const int row = item->row();
    if (row >= 0)
        m_table->setRowHidden(row, !m_showHidden && item->status().hide);
}

void VLMailLister::slotRBLMatched(const QString &name, const QString &answer, const QString &unique) {
    std::fprintf(stderr, "VLMailLister::slotRBLMatched: [%s] [%s] [%s]  <===========\n", qPrintable(name),
                 VLPeerText::trace(answer).constData(), VLPeerText::trace(unique).constData());
    VLScannerItem *item = VLScannerItem::findMessage(unique);
    if (!item || !VLScanner::self().applyRBLMatch(name, item->status()))
        return;
    std::fprintf(stderr, "VLMailLister::slotRBLMatched: ** FOUND **\n");
    refill(item);
}

void VLMailLister::slotTMDone(const QString &unique, bool found) {
    std::fprintf(stderr, "VLMailLister::slotTMDone: %s: spam=%d <===========\n",
                 VLPeerText::trace(unique).constData(), int(found));
    if (!found)
        return;
    VLScannerItem *item = VLScannerItem::findMessage(unique);
    if (!item || !VLScanner::self().applyTMMatch(item->status()))
        return;
    std::fprintf(stderr, "VLMailLister::slotTMDone: ** FOUND **\n");
    // Known to the service already: the row can no longer be reported there.
    item->disableReport();
    refill(item);
}

void VLMailLister::slotDNSRBLBusy(bool busy) {
    std::fprintf(stderr, "VLMailLister::slotDNSRBLBusy: busy=%d m_tmBusy=%d m_RBLBusy=%d\n", int(busy),
                 int(m_autoDeletion->tmBusy()), int(m_autoDeletion->rblBusy()));
    m_autoDeletion->setRBLBusy(busy);
}

void VLMailLister::slotTMBusy(bool busy) {
    std::fprintf(stderr, "VLMailLister::slotTMBusy: busy=%d m_tmBusy=%d m_RBLBusy=%d\n", int(busy),
                 int(m_autoDeletion->tmBusy()), int(m_autoDeletion->rblBusy()));
    m_autoDeletion->setTMBusy(busy);
}

void VLMailLister::doAutoDelete() {
    finishRescan();
    m_autoDeletion->run();
}

// ---------------------------------------------------------------- deletions

void VLMailLister::slotDeleted(const DataAccount &account, const QString &uid) {
    std::fprintf(stderr, "VLMailLister::slotDeleted: %s: %s\n", qPrintable(account.name()), qPrintable(uid));
    m_deletions.append(DeletePair(account.name(), uid));
    if (m_deletions.size() > kDeletionBatch) {
        m_deletionTimer.stop();
        slotDoDeletions();
    } else {
        m_deletionTimer.start(kDeletionDelayMs);
    }
}

void VLMailLister::slotDoDeletions() {
    // Rows gone may have made another row current, and so seen: the list is written, but on a
    // thread of its own and one write at a time, so that the window never waits for the disk.
    if (!m_deletions.isEmpty())
        VLSeenEmailList::self()->dumpLater();
    QSet<QPair<QString, QString>> pending;
    for (const DeletePair &pair : std::as_const(m_deletions))
        pending.insert({pair.account, pair.uid});
    m_deletions.clear();
    QList<int> rows;
    const int count = m_table->numVirtualRows();
    for (int row = 0; row < count; ++row) {
        const VLScannerItem *item = m_table->scannerItem(row);
        if (item && pending.contains({item->account(), item->packed().uid}))
            rows.append(row);
    }
    m_autoDeletion->deleted(pending);
    if (rows.isEmpty())
        return;
    std::fprintf(stderr, "VLMailLister::slotDoDeletions: delete=%d\n", int(rows.size()));
    m_table->removeVirtualRows(rows);
    // Hidden rows may have gone; while the queue works, its own text stays.
    if (!MailBox::self()->busy())
        showHiddenCount();
}

// ---------------------------------------------------------------- rescans

void VLMailLister::slotRescan() {
    std::fprintf(stderr, "VLMailLister::slotRescan: called\n");
    m_rescanTimer.stop();
    m_rescanTimer.start(kRescanDelayMs);
    // The verdicts are out of date from now on, not only once the pass begins: nothing is
    // deleted on them meanwhile.
    m_autoDeletion->setRescanBusy(true);
}

void VLMailLister::slotDoRescan() {
    std::fprintf(stderr, "VLMailLister::slotDoRescan: called\n");
    m_rescanTimer.stop();
    m_autoDeletion->setRescanBusy(true);
    m_rescan->start();
}

void VLMailLister::finishRescan() {
    if (m_rescanTimer.isActive())
        slotDoRescan();
    m_rescan->finish();
}

void VLMailLister::setSliceMs(int ms) {
    m_sliceMs = ms;
    m_rescan->setSliceMs(ms);
    m_processor->setSliceMs(ms);
}

bool VLMailLister::rescanning() const {
    return m_rescanTimer.isActive() || m_rescan->busy();
}

void VLMailLister::slotOptionsChanged() {
    m_table->setUpdatesEnabled(false);
    QList<VLScannerItem *> items;
    const int rows = m_table->numVirtualRows();
    items.reserve(rows);
    for (int row = 0; row < rows; ++row) {
        VLScannerItem *item = m_table->scannerItem(row);
        if (item) {
            item->removeTableRow();
            m_table->takeItem(row, 0);
        }
        items.append(item);
    }
    m_table->resetLayout();
    for (int index = 0; index < items.size(); ++index) {
        if (!items.at(index))
            continue;
        items.at(index)->insertTableRow(index, m_showHidden);
        items.at(index)->updateTableRow();
    }
    m_table->setUpdatesEnabled(true);
    m_table->repaintAll();
    slotRescan();
}

// ---------------------------------------------------------------- progress

void VLMailLister::setQueueText(const QString &text) {
    // A progress still waiting to be shown is older than this text.
    m_progressPending = false;
    m_progressTimer.stop();
    m_queueText = text;
    m_text->setText(text);
}

void VLMailLister::slotConnecting(const DataAccount &account, bool toDelete) {
    std::fprintf(stderr, "VLMailLister::slotConnecting: %s: toDelete=%d\n", qPrintable(account.name()),
                 int(toDelete));
    setQueueText(QStringLiteral("%1: Connecting to server").arg(account.name()));
}

void VLMailLister::slotLoggedIn(const DataAccount &account, bool toDelete) {
    std::fprintf(stderr, "VLMailLister::slotLoggedIn: %s: toDelete=%d\n", qPrintable(account.name()),
                 int(toDelete));
    setQueueText(QStringLiteral("%1: Logged in").arg(account.name()));
    if (!toDelete)
        VLSeenEmailList::self()->loading(account.name());
}

void VLMailLister::slotProgress(const DataAccount &account, const QString &text, int total, int done) {
    // A listing reports every message: showing each would paint the bar and its text
    // thousands of times a second. The latest waits for its turn; a finished count shows at
    // once, so the end is never left unshown.
    m_progress = Progress{QStringLiteral("%1: %2").arg(account.name(), text), total, done};
    m_progressPending = true;
    const bool finished = total > 0 && done >= total;
    const qint64 since = m_progressShown.isValid() ? m_progressShown.elapsed() : kProgressIntervalMs;
    if (finished || since >= kProgressIntervalMs)
        showProgress();
    else if (!m_progressTimer.isActive())
        m_progressTimer.start(int(kProgressIntervalMs - since));
}

void VLMailLister::showProgress() {
    if (!m_progressPending)
        return;
    const Progress progress = m_progress;
    setQueueText(progress.text);
    m_progressShown.start();
    // A progress bar repaints itself at once whenever its text changes; with updates off
    // meanwhile it is painted from the event loop, with the rest of the window.
    m_bar->setUpdatesEnabled(false);
    m_bar->setMaximum(progress.total);
    m_bar->setValue(progress.done);
    m_bar->setUpdatesEnabled(true);
}

void VLMailLister::slotMailBoxBusy(bool busy) {
    m_autoDeletion->setQueueBusy(busy);
    if (busy)
        return;
    m_progressPending = false;
    m_progressTimer.stop();
    m_bar->reset();
    // The rows are at rest: they show now, not at the end of the interval.
    m_table->endPaintHold();
    // The queue's last word ("Deleting message 3 of 3") is over with the queue; a text said
    // since (the end of a list, a failure) stays.
    if (!m_queueText.isEmpty() && m_text->text() == m_queueText)
        m_text->clear();
    m_queueText.clear();
    // Whoever hears of the idle queue after the list sees it at rest; a processing run that
    // waited for the queue ends now.
    settleProcessing();
    if (m_processor->running())
        m_processor->queueIdle();
    else
        showHiddenCount();
    m_autoDeletion->queueIdle();
}

void VLMailLister::slotSinceTimeout(int minutes) {
    if (m_table->countHiddenEmails() > 0)
        return;
    m_text->setText(QStringLiteral("Mail last checked %1 minutes ago").arg(minutes));
}

bool VLMailLister::showHiddenCount() {
    static const QString kHiddenText = QStringLiteral("%1 emails hidden from list");
    const int hidden = m_table->countHiddenEmails();
    if (hidden <= 0) {
        // Any other text stays, but a count of rows that are no longer hidden is wrong.
        if (m_text->text().endsWith(kHiddenText.mid(2)))
            m_text->clear();
        return false;
    }
    m_text->setText(kHiddenText.arg(hidden));
    return true;
}

void VLMailLister::showHiddenEmails(bool show) {
    m_showHidden = show;
    m_table->showHiddenEmails(show);
    if (show)
        m_text->clear();
    else
        showHiddenCount();
}

// ---------------------------------------------------------------- the list and its rows

void VLMailLister::slotCurrentCell(int row, int) {
    VLScannerItem *item = m_table->scannerItem(row);
    if (!item) {
        std::fprintf(stderr, "VLMailLister::slotCurrentCell: no item\n");
        Q_EMIT sigNoMessage();
        return;
    }
    VLSeenEmailList::self()->add(item->account(), item->packed().identifier());
    Q_EMIT sigCurrentMsg(item->message());
    item->setMessageRead();
}

void VLMailLister::slotClearMessageList() {
    // One question at a time: asked again, the open one comes forward.
    if (m_clearQuestion) {
        m_clearQuestion->raise();
        m_clearQuestion->activateWindow();
        return;
    }
    auto *box =
        new QMessageBox(QMessageBox::Question, QStringLiteral("Velloran Pro"),
                        QStringLiteral("Are you sure to want to clear all messages from the message list?"),
                        QMessageBox::Yes | QMessageBox::No, this);
    box->setAttribute(Qt::WA_DeleteOnClose);
    m_clearQuestion = box;
    connect(box, &QMessageBox::finished, this, [this, box] {
        if (box->standardButton(box->clickedButton()) == QMessageBox::Yes)
            clearMessageList();
    });
    // Opened, not run: the answer comes from the event loop, as the list is then, and no
    // loop runs under a key, a menu or the table while rows come and go.
    box->open();
}

void VLMailLister::clearMessageList() {
    VLDNSRBL::self().cancelAll();
    VLTM::self().cancelAll();
    m_table->setNumVirtualRows(0);
    m_progressPending = false;
    m_progressTimer.stop();
    m_bar->reset();
    m_text->clear();
    Q_EMIT sigNoMessage();
}

void VLMailLister::processMail() {
    if (m_processor->running())
        return;
    // Processing acts on every message its servers listed, not only on those scanned so far,
    // and on the verdicts of the rules as they are now.
    takeAll();
    finishRescan();
    // Automatic deletion waits for the run: the two would delete the same messages.
    m_autoDeletion->setProcessingBusy(true);
    m_processor->start();
    Q_EMIT sigProcessing(true);
}

bool VLMailLister::processing() const {
    return m_processor->running();
}

void VLMailLister::stopProcessing() {
    m_processor->stop();
}

void VLMailLister::settleProcessing() {
    takeAll();
    m_deletionTimer.stop();
    slotDoDeletions();
}
