#include "app/mailbox/VLDeletionPlan.h"

#include "app/mailbox/MailBox.h"
#include "app/records/vl_file_cache.h"
#include "app/records/vl_history.h"

#include "data/store_account_list.h"
#include "data/store_options.h"
#include "data/time_units.h"

#include <QHash>

#include <algorithm>
#include <cstdio>

void VLDeletionPlan::add(const QString &account, const AccountIdentity &listedFrom,
                         const PackedMessage &message, DataEmailStatus &status, bool remove) {
    m_entries.append(Entry{message, &status, remove});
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

bool VLDeletionPlan::keepCopy(const PackedMessage &message) {
    // Text that cannot be read back whole makes no copy: its message stays on the server.
    const std::optional<SODataArray> text = message.raw();
    if (text && VLFileCache::self()->addFile(message.identifier(), *text, VLFileCache::IfStored::Keep,
                                             VLFileCache::FolderSync::Later))
        return true;
    m_failure = cannotSave(message.identifier(), message.uid);
    return false;
}

QString VLDeletionPlan::keepWhole(const QString &identity, const QString &uid, const SODataArray &text,
                                  VLFileCache::FolderSync folderSync) {
    // The copy the row's listed text may have left is only a beginning: the whole text takes
    // its place.
    if (VLFileCache::self()->addFile(identity, text, VLFileCache::IfStored::ReplaceUnlessSame, folderSync))
        return QString();
    return cannotSave(identity, uid);
}

void VLDeletionPlan::carryOut() {
    // Only to the mailbox the messages were listed from, and only what is safe.
    struct Request {
        const DataAccount *account;
        QStringList uids;
        MailBoxRequest::WholeCopies whole;
        QHash<QString, quint32> listedUnder;
    };
    const bool recycleBin = StoreOptions::options()->summary.allowRevovery;
    QList<QPair<const Group *, const DataAccount *>> groups;
    for (const Group &group : std::as_const(m_groups)) {
        const DataAccount *account = StoreAccountList::accounts()->account(group.account);
        if (!account || AccountIdentity(*account) != group.listedFrom) {
            std::fprintf(stderr,
                         "VLDeletionPlan::carryOut: %s: account gone or changed; %d deletions dropped\n",
                         qPrintable(group.account), int(group.entries.size()));
            continue;
        }
        groups.append({&group, account});
    }

    // Every copy first, then one flush of the folder for the batch: each file and its name
    // are on disk before any delete of the batch is queued. When the flush fails, no copy of
    // the batch counts as safe.
    if (recycleBin) {
        QList<int> copied;
        for (const auto &[group, account] : std::as_const(groups)) {
            for (int index : group->entries) {
                Entry &entry = m_entries[index];
                if (entry.message.complete && keepCopy(entry.message)) {
                    entry.safe = true;
                    copied.append(index);
                }
            }
        }
        if (!copied.isEmpty() && !VLFileCache::self()->syncFolder()) {
            for (int index : std::as_const(copied)) {
                Entry &entry = m_entries[index];
                entry.safe = false;
                m_failure = cannotSave(entry.message.identifier(), entry.message.uid);
            }
        }
    }

    QList<Request> requests;
    for (const auto &[group, account] : std::as_const(groups)) {
        Request request{account, {}, {}, {}};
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
            entry.goes = true;
            entry.status->logging |= DataEmailStatus::LogDelete;
            request.uids.append(message.uid);
            if (message.uidValidity != 0)
                request.listedUnder.insert(message.uid, message.uidValidity);
        }
        if (!identities.isEmpty()) {
            // Each whole copy is written as it arrives; the folder is flushed once, when the
            // last has arrived and before the session's first delete.
            request.whole.keep = [identities](const QString &uid, const SODataArray &text) {
                return keepWhole(identities.value(uid), uid, text, VLFileCache::FolderSync::Later);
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
            requests.append(request);
    }

    // The log holds the decisions before the servers act on them.
    writeLog();

    for (const Request &request : std::as_const(requests)) {
        MailBox::self()->deleteMail(*request.account, request.uids, request.whole, request.listedUnder);
        for (const QString &uid : request.uids)
            m_queued.append({request.account->name(), uid});
    }
}

void VLDeletionPlan::writeLog() {
    const DataOptionsSummary &options = StoreOptions::options()->summary;
    if (!options.messageLogging)
        return;
    bool recorded = false;
    for (const Entry &entry : std::as_const(m_entries)) {
        if (m_logged == Logged::DeletedOnly && !entry.goes)
            continue;
        // The log records only fields the row keeps: nothing is rebuilt from the text.
        VLHistory::self()->update(entry.message.withoutText(), *entry.status, 0);
        recorded = true;
    }
    // Processing writes the log every time, which also drops records past their age.
    if (!recorded && m_logged == Logged::DeletedOnly)
        return;
    if (options.keepLogFor > 0)
        VLHistory::self()->dump(options.keepLogFor * kSecondsPerDay);
    else
        VLHistory::self()->dump();
}
