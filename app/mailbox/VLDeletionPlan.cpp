#include "app/mailbox/VLDeletionPlan.h"

#include "app/mailbox/MailBox.h"
#include "app/records/vl_file_cache.h"
#include "app/records/vl_history.h"

#include "data/store_account_list.h"
#include "data/store_options.h"
#include "data/vl_peer_text.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QHash>
#include <QSet>

#include <algorithm>
#include <cstdio>
#include <memory>

VLDeletionPlan::VLDeletionPlan(Logged logged, Copied copied, QObject *parent)
    : QObject(parent), m_logged(logged), m_copied(copied) {
    m_slice.setSingleShot(true);
    m_slice.setInterval(0);
    connect(&m_slice, &QTimer::timeout, this, &VLDeletionPlan::writeSlice);
    connect(&m_batch, &VLFileCacheBatch::sigFlushed, this, [this] {
        takeCopies();
        decide();
        m_step = Step::Logging;
        m_slice.start();
    });
}

void VLDeletionPlan::add(const QString &account, const AccountIdentity &listedFrom,
                         const PackedMessage &message, const DataEmailStatus &status, bool remove) {
    m_entries.append(Entry{message, status, remove});
    if (!remove)
        return;
    auto group = std::find_if(m_groups.begin(), m_groups.end(), [&](const Group &g) {
        return g.account == account && g.listedFrom == listedFrom;
    });
    if (group == m_groups.end())
        group = m_groups.insert(m_groups.end(), Group{account, listedFrom, {}});
    group->entries.append(int(m_entries.size() - 1));
}

namespace {

QString cannotSave(const QString &identity, const QString &uid) {
    const QString path = VLFileCache::self()->path(identity);
    std::fprintf(stderr, "VLDeletionPlan::carryOut: %s: cannot save; %s stays on the server\n",
                 qPrintable(path), qPrintable(uid));
    return QStringLiteral("%1: cannot save").arg(path);
}

} // namespace

QString VLDeletionPlan::keepWhole(const QString &identity, const QString &uid, const SODataArray &text,
                                  VLFileCache::FolderSync folderSync) {
    // The copy the row's listed text may have left is only a beginning: the whole text takes
    // its place.
    if (VLFileCache::self()->addFile(identity, text, VLFileCache::IfStored::ReplaceUnlessSame, folderSync))
        return QString();
    return cannotSave(identity, uid);
}

QList<QPair<const VLDeletionPlan::Group *, const DataAccount *>>
VLDeletionPlan::liveGroups(bool traced) const {
    // Only to the mailbox the messages were listed from.
    QList<QPair<const Group *, const DataAccount *>> groups;
    for (const Group &group : m_groups) {
        const DataAccount *account = StoreAccountList::accounts()->account(group.account);
        if (!account || AccountIdentity(*account) != group.listedFrom) {
            if (traced)
                std::fprintf(stderr,
                             "VLDeletionPlan::carryOut: %s: account gone or changed; %d deletions dropped\n",
                             qPrintable(group.account), int(group.entries.size()));
            continue;
        }
        groups.append({&group, account});
    }
    return groups;
}

void VLDeletionPlan::planCopies() {
    m_copies.clear();
    m_nextCopy = 0;
    if (!StoreOptions::options()->summary.allowRevovery)
        return;
    m_copies.reserve(m_entries.size());
    QSet<int> toDelete;
    toDelete.reserve(m_entries.size());
    for (const auto &[group, account] : liveGroups(false))
        for (int index : group->entries)
            toDelete.insert(index);
    for (int index = 0; index < m_entries.size(); ++index) {
        const Entry &entry = m_entries.at(index);
        // A message to delete is copied whole: one listed in part is fetched whole in its
        // delete's session. A file already under its name (a beginning kept by an earlier
        // run, another message of the same identity) is its copy only when it is this text.
        if (toDelete.contains(index)) {
            if (entry.message.complete)
                m_copies.append(Copy{index, VLFileCache::IfStored::ReplaceUnlessSame, true});
            continue;
        }
        // Any other as it was listed; the first copy stored of it stands.
        if (m_copied == Copied::Every && !(entry.remove && !entry.message.complete))
            m_copies.append(Copy{index, VLFileCache::IfStored::Keep, false});
    }
}

bool VLDeletionPlan::writeCopies(const QElapsedTimer *clock) {
    while (m_nextCopy < m_copies.size() && !m_stopped) {
        Copy &copy = m_copies[m_nextCopy++];
        const PackedMessage &message = m_entries.at(copy.entry).message;
        const QString identity = message.identifier();
        // Where a copy for a delete lands is looked at again once all are written: found
        // here, within the slices, rather than for thousands at once then.
        if (copy.forDelete)
            copy.path = VLFileCache::self()->path(identity);
        // Text that cannot be read back whole makes no copy.
        if (const std::optional<SODataArray> text = message.raw())
            copy.number = m_batch.add(identity, *text, copy.ifStored);
        if (clock && clock->elapsed() >= m_sliceMs)
            break;
    }
    return m_nextCopy >= m_copies.size() || m_stopped;
}

void VLDeletionPlan::writeSlice() {
    // An abandoned batch has been recorded already.
    if (m_done)
        return;
    QElapsedTimer clock;
    clock.start();
    if (m_step == Step::Copying) {
        if (writeCopies(&clock))
            m_batch.flushLater();
        else
            m_slice.start();
        return;
    }
    if (!logSome(&clock)) {
        m_slice.start();
        return;
    }
    // The log says a message was deleted before any server acts on it: the messages that go
    // were marked so as they were recorded, the log is written (off this thread), and only once
    // it is on disk do their requests join the queue. A Stop or the program's end meanwhile
    // takes the marks back, so the log never says deleted of a message whose delete was never
    // queued.
    if (m_stopped)
        unmarkGoing();
    finishLog();
    if (!m_logWriting)
        endBatch();
}

void VLDeletionPlan::endBatch() {
    if (m_stopped && m_marked) {
        unmarkGoing();
        finishLog();
        if (m_logWriting)
            return;
    }
    queue();
    Q_EMIT sigDone();
}

void VLDeletionPlan::takeCopies() {
    // A message whose copy is not safe, name and all, stays on its server; so does one whose
    // identity names a file that ended up holding another message's text (two messages to
    // delete of one Message-ID in two accounts, names that differ only in "/" and "_"). The
    // batch learnt whose text each file holds as it put the copies in place: thousands of
    // shared files are not read back here, in one step of the window's thread.
    for (const Copy &copy : std::as_const(m_copies)) {
        if (!copy.forDelete)
            continue;
        Entry &entry = m_entries[copy.entry];
        entry.safe = m_batch.holds(copy.number);
        if (!entry.safe)
            m_failure = cannotSave(entry.message.identifier(), entry.message.uid);
    }
}

void VLDeletionPlan::carryOut() {
    m_holdQueue = true;
    planCopies();
    writeCopies(nullptr);
    m_batch.flush();
    takeCopies();
    decide();
    logSome(nullptr);
    finishLog();
    queue();
}

void VLDeletionPlan::start() {
    m_sliced = true;
    planCopies();
    m_slice.start();
}

void VLDeletionPlan::stop() {
    if (m_done || m_stopped)
        return;
    std::fprintf(stderr, "VLDeletionPlan::stop: no delete of the batch goes out\n");
    m_stopped = true;
}

void VLDeletionPlan::abandon() {
    if (m_done)
        return;
    std::fprintf(stderr,
                 "VLDeletionPlan::abandon: the batch ends unfinished; its messages stay, logged as kept\n");
    m_stopped = true;
    m_slice.stop();
    // What the slices had still to record, all of it now: the program is ending. A log
    // already on its way to disk with the deletes marked is written again without them, here
    // and now (the write waits for the one under way).
    logSome(nullptr);
    unmarkGoing();
    m_sliced = false;
    finishLog();
    queue();
}

void VLDeletionPlan::decide() {
    const bool recycleBin = StoreOptions::options()->summary.allowRevovery;
    // Looked up again: the accounts may have changed while the copies were made.
    const QList<QPair<const Group *, const DataAccount *>> groups =
        m_stopped ? QList<QPair<const Group *, const DataAccount *>>() : liveGroups(true);
    // The files that hold the copy of a message of the batch that goes: a message fetched
    // whole later, whose identity names one of them, may not take its place.
    const auto taken = std::make_shared<QSet<QString>>();
    taken->reserve(m_copies.size());
    for (const Copy &copy : std::as_const(m_copies))
        if (copy.forDelete && m_entries.at(copy.entry).safe)
            taken->insert(copy.path);
    for (const auto &[group, account] : groups) {
        Request request{*account, {}, {}, {}, {}, {}};
        request.uids.reserve(group->entries.size());
        // The identity each message fetched whole is kept under: the one its row was
        // listed and logged with.
        QHash<QString, QString> identities;
        for (int index : group->entries) {
            Entry &entry = m_entries[index];
            const PackedMessage &message = entry.message;
            if (recycleBin && !message.complete) {
                request.whole.uids.append(message.uid);
                identities.insert(message.uid, message.identifier());
            } else if (recycleBin && !entry.safe) {
                continue;
            }
            // Logged as deleted only once its delete is queued (a stop may come first).
            entry.goes = true;
            request.uids.append(message.uid);
            if (message.uidValidity != 0)
                request.listedUnder.insert(message.uid, message.uidValidity);
            if (message.listedSize >= 0)
                request.listedSizes.insert(message.uid, message.listedSize);
            request.loggedAs.insert(message.uid, message.identifier());
        }
        if (!identities.isEmpty()) {
            // Each whole copy is written as it arrives; the folder is flushed once, when the
            // last has arrived and before the session's first delete.
            request.whole.keep = [identities, taken](const QString &uid, const SODataArray &text) {
                const QString identity = identities.value(uid);
                const QString path = VLFileCache::self()->path(identity);
                if (taken->contains(path) &&
                    VLFileCache::self()->bytes(identity) != static_cast<const QByteArray &>(text))
                    return cannotSave(identity, uid);
                const QString failure = keepWhole(identity, uid, text, VLFileCache::FolderSync::Later);
                if (failure.isNull())
                    taken->insert(path);
                return failure;
            };
            request.whole.unsaved = [identities](const QString &uid) {
                return cannotSave(identities.value(uid), uid);
            };
            request.whole.sync = [identities](const QStringList &kept) {
                QString failure;
                if (!VLFileCache::self()->syncFolder())
                    for (const QString &uid : kept)
                        failure = cannotSave(identities.value(uid), uid);
                return failure;
            };
        }
        if (!request.uids.isEmpty())
            m_requests.append(request);
    }
}

void VLDeletionPlan::unmarkGoing() {
    if (!m_marked)
        return;
    m_marked = false;
    for (Entry &entry : m_entries) {
        if (!entry.goes || !(entry.status.logging & DataEmailStatus::LogDelete))
            continue;
        entry.status.logging &= ~DataEmailStatus::LogDelete;
        if (!VLHistory::self()->setLogging(entry.message.uid, entry.message.identifier(),
                                           DataEmailStatus::LogDelete, false))
            std::fprintf(stderr, "VLDeletionPlan::unmarkGoing: %s: no log record to mark\n",
                         VLPeerText::trace(entry.message.uid).constData());
    }
}

void VLDeletionPlan::queue() {
    // Called once the log that marks the batch's deletes is written: the log holds the
    // decisions before the queue is started and the servers act on them.
    m_done = true;
    if (m_stopped)
        return;
    for (const Request &request : std::as_const(m_requests)) {
        MailBox::self()->deleteMail(request.account, request.uids, request.whole, request.listedUnder,
                                    request.listedSizes, request.loggedAs);
        for (const QString &uid : request.uids)
            m_queued.append({request.account.name(), uid});
    }
}

bool VLDeletionPlan::logSome(const QElapsedTimer *clock) {
    if (!StoreOptions::options()->summary.messageLogging)
        return true;
    while (m_nextLog < m_entries.size()) {
        Entry &entry = m_entries[m_nextLog++];
        if (m_logged == Logged::DeletedOnly && !entry.goes)
            continue;
        // A message that goes is marked deleted as it is recorded, within the slices rather
        // than for thousands at once after them; a batch stopped meanwhile takes the marks back.
        if (entry.goes && !m_stopped) {
            entry.status.logging |= DataEmailStatus::LogDelete;
            m_marked = true;
        }
        // The log records only fields the row keeps: nothing is rebuilt from the text.
        VLHistory::self()->update(entry.message.withoutText(), entry.status, 0);
        m_recorded = true;
        if (clock && clock->elapsed() >= m_sliceMs)
            break;
    }
    return m_nextLog >= m_entries.size();
}

void VLDeletionPlan::finishLog() {
    const DataOptionsSummary &options = StoreOptions::options()->summary;
    if (!options.messageLogging)
        return;
    // Processing writes the log every time, which also drops records past their age.
    if (!m_recorded && m_logged == Logged::DeletedOnly)
        return;
    VLHistory *history = VLHistory::self();
    if (m_holdQueue && QCoreApplication::instance() != nullptr) {
        // A long log goes to disk off the window's thread; the deletes it marks are queued
        // now, but the queue holds them until it is there. Its end is heard by the
        // application: this batch is gone by then.
        MailBox::self()->holdDeletes();
        history->dumpLaterKeepingDays(options.keepLogFor, QCoreApplication::instance(),
                                      [] { MailBox::self()->releaseDeletes(); });
        return;
    }
    if (!m_sliced) {
        history->dumpKeepingDays(options.keepLogFor);
        return;
    }
    // The log of thousands of messages is made into lines and flushed off the window's
    // thread; the deletes still go out only once it is on disk.
    m_logWriting = true;
    history->dumpLaterKeepingDays(options.keepLogFor, this, [this] {
        m_logWriting = false;
        endBatch();
    });
}
