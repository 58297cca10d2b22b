// Processing the marked mail: one pass over every row per step, in a fixed order, so that a
// message's reports are queued before its deletion is; the deletion plan then makes each
// message safe in the recycle bin and has the mail log hold the decisions before the servers
// act on them.
#include "app/maillist/VLMailProcessor.h"

#include "app/mailbox/MailBox.h"
#include "app/mailbox/VLDeletionPlan.h"
#include "app/maillist/VLDeleteMarks.h"
#include "app/maillist/VLMailTable.h"
#include "app/maillist/VLScannerItem.h"
#include "app/records/vl_seen_email_list.h"

#include "data/store_account_list.h"
#include "data/store_list_matches.h"
#include "data/store_options.h"
#include "data/store_tools.h"
#include "data/time_units.h"
#include "engine/VLBayes.h"
#include "engine/VLTM.h"
#include "proto/SMTPSender.h"

#include <cstdio>

VLMailProcessor::VLMailProcessor(VLMailTable *table, QObject *parent)
    : QObject(parent), m_table(table), m_sliceMs(VLDeletionPlan::kSliceMs) {
    // The default sender goes on by itself after a failure; the user learns of it here.
    SMTPSender *sender = SMTPSender::self(nullptr);
    connect(sender, &SMTPSender::sigError, this, [this, sender] {
        const QString error = sender->error();
        std::fprintf(stderr, "VLMailProcessor::process: sending failed: %s\n", qPrintable(error));
        note(error);
        Q_EMIT sigProgressText(error);
    });
    // Messages a delete request left on their server: the run's end says why.
    connect(MailBox::self(), &MailBox::sigKept, this, [this](const DataAccount &account, const QString &why) {
        note(account.name() + QStringLiteral(": ") + why);
    });
    // Messages whose delete was queued but that the server kept, where nothing else says so (a
    // stop, a session cut or refused before its commit).
    connect(MailBox::self(), &MailBox::sigStayed, this,
            [this](const DataAccount &account, const QList<QPair<QString, QString>> &stayed, bool told) {
                if (!told)
                    note(VLDeleteMarks::stayedText(account.name(), stayed.size()));
            });
}

void VLMailProcessor::note(const QString &text) {
    std::fprintf(stderr, "VLMailProcessor::note: %s\n", qPrintable(text));
    if (!m_notices.contains(text))
        m_notices.append(text);
}

QString VLMailProcessor::notice() const {
    return m_notices.join(QStringLiteral("; "));
}

VLMailProcessor::~VLMailProcessor() {
    // The bounces and reports went out and the seen list knows of them; only the log is left
    // to say so, and no slice of the run comes any more to write it.
    if (m_plan)
        m_plan->abandon();
}

void VLMailProcessor::start() {
    if (running())
        return;
    const DataOptionsSummary &options = StoreOptions::options()->summary;
    const DataTools &tools = *StoreTools::tools();
    const DataAccountList *accounts = StoreAccountList::accounts();
    VLSeenEmailList *seen = VLSeenEmailList::self();
    SMTPSender *sender = SMTPSender::self(nullptr);
    m_notices.clear();
    m_stage = Stage::Planning;

    QList<VLScannerItem *> items;
    const int count = m_table->numVirtualRows();
    items.reserve(count);
    for (int row = 0; row < count; ++row)
        if (VLScannerItem *item = m_table->scannerItem(row))
            items.append(item);
    // What processing did to each row (LogBounce, LogTMReport), for its mail-log record.
    QHash<VLScannerItem *, int> done;

    for (VLScannerItem *item : std::as_const(items)) {
        if (!item->isBounceChecked())
            continue;
        const DataAccount *account = accounts->account(item->account());
        if (!account || !account->outgoing().enableBounce)
            continue;
        DataEmailMessage bounce;
        QString from;
        QString to;
        item->message().bounceMessage(bounce, from, to);
        const DataAccountOutgoing &outgoing = account->outgoing();
        // A bounce with nowhere to go is not handed over, so it is not recorded as sent:
        // its box stays ticked for a later run.
        if (outgoing.serverAddress.trimmed().isEmpty() || to.trimmed().isEmpty()) {
            note(QStringLiteral("%1: bounce not sent, no outgoing mail server or return address")
                     .arg(item->account()));
            continue;
        }
        sender->sendMessage(false, outgoing.serverAddress, outgoing.advanced.SMTP, account->user(),
                            account->password(), bounce, from, to);
        done[item] |= DataEmailStatus::LogBounce;
    }

    bool seenChanged = false;
    if (tools.spamcop.enableSpamCop) {
        const bool configured =
            !options.outgoingEmailServer.trimmed().isEmpty() && !tools.spamcop.email.trimmed().isEmpty();
        for (VLScannerItem *item : std::as_const(items)) {
            if (!item->hasSpamCop() || !item->isSpamCopChecked())
                continue;
            const DataAccount *account = accounts->account(item->account());
            if (!account)
                continue;
            // Nowhere to send it: the box stays and the seen list learns nothing, so the
            // message can be reported once the address and server are set.
            if (!configured) {
                note(QStringLiteral("SpamCop report not sent, no outgoing mail server or SpamCop address"));
                continue;
            }
            DataEmailMessage report;
            item->message().spamCopMessage(report, options.outgoingEmailAddress, tools.spamcop.email);
            sender->sendMessage(false, options.outgoingEmailServer, options.advanced, account->user(),
                                account->password(), report, options.outgoingEmailAddress,
                                tools.spamcop.email);
            item->disableSpamCop();
            // A row never made current has no seen entry yet to carry the flag.
            seen->add(item->account(), item->packed().identifier());
            seen->setSpamCop(item->account(), item->packed().identifier());
            seenChanged = true;
        }
    }

    if (tools.tm.enableTM) {
        for (VLScannerItem *item : std::as_const(items)) {
            if (!item->hasReport() || !item->isReportChecked())
                continue;
            // Only a request the service took is recorded: without one the box stays ticked.
            if (!VLTM::self().enqueueRequest(item->message(), true)) {
                note(QStringLiteral("Tallowmark service not configured"));
                continue;
            }
            item->disableReport();
            done[item] |= DataEmailStatus::LogTMReport;
            seen->add(item->account(), item->packed().identifier());
            seen->setTm(item->account(), item->packed().identifier());
            seenChanged = true;
        }
    }
    // Written on a thread of its own: the window does not wait for the disk.
    if (seenChanged)
        seen->dumpLater();

    VLBayes &bayes = VLBayes::self();
    for (VLScannerItem *item : std::as_const(items)) {
        if (item->teachAsSpam())
            bayes.trainEMail(item->message(), true, false);
        if (item->teachAsLegitimate())
            bayes.trainEMail(item->message(), false, false);
    }
    bayes.saveState();

    StoreListEmailMatch *blacklist = StoreListEmailMatch::blacklist();
    StoreListEmailMatch *friends = StoreListEmailMatch::friends();
    bool blacklistChanged = false;
    bool friendsChanged = false;
    // The box decides: the sender joins or leaves the list when it differs from the status.
    // The whole message is rebuilt only for a sender that joins or leaves a list.
    auto follow = [](bool box, bool &inList, StoreListEmailMatch *list, const VLScannerItem *item,
                     bool &changed) {
        if (box == inList)
            return;
        inList = box;
        if (box)
            list->add(item->message());
        else
            list->remove(item->message());
        changed = true;
    };
    for (VLScannerItem *item : std::as_const(items)) {
        DataEmailStatus &status = item->status();
        // Traced only where a box differs from the status: a line for each of thousands of
        // rows held the window for as long as the rest of this pass.
        if (item->isBlacklistChecked() != status.isBlacklist || item->isFriendChecked() != status.isFriend)
            std::fprintf(stderr, "VLMailProcessor::process: %s: b=%d/%d f=%d/%d\n",
                         qPrintable(item->packed().from), int(item->isBlacklistChecked()),
                         int(status.isBlacklist), int(item->isFriendChecked()), int(status.isFriend));
        follow(item->isBlacklistChecked(), status.isBlacklist, blacklist, item, blacklistChanged);
        follow(item->isFriendChecked(), status.isFriend, friends, item, friendsChanged);
    }
    for (auto [store, changed] :
         {std::pair{blacklist, blacklistChanged}, std::pair{friends, friendsChanged}}) {
        if (!changed)
            continue;
        store->setChanged(true);
        store->saveDelayed(kListSaveDelayMs);
    }

    // Every row goes into the plan, which keeps a copy of every message and records every
    // decision in the mail log; those marked for deletion are to go. The log records what was
    // really done: a bounce or report queued, a deletion queued.
    m_plan = std::make_unique<VLDeletionPlan>(VLDeletionPlan::Logged::Every, VLDeletionPlan::Copied::Every);
    m_plan->reserve(items.size());
    for (VLScannerItem *item : std::as_const(items)) {
        item->status().logging |= done.value(item);
        m_plan->add(item->account(), item->listedFrom(), item->packed(), item->status(),
                    item->isDeleteChecked());
        // A bounce goes once: a message kept on its server keeps its row, and processing
        // again must not send its sender a second report of the same message.
        if (done.value(item) & DataEmailStatus::LogBounce)
            item->setBounceChecked(QString(), false);
    }
    // From here on no row is reached for: the plan has all it needs, and a row may be gone
    // by the time it is done.
    connect(m_plan.get(), &VLDeletionPlan::sigDone, this, &VLMailProcessor::planned);
    m_plan->setSliceMs(m_sliceMs);
    m_plan->start();
}

void VLMailProcessor::planned() {
    if (!m_plan->failure().isEmpty())
        note(m_plan->failure());
    // The plan goes once its signal is over.
    m_plan.release()->deleteLater();
    Q_EMIT sigProgressText(m_notices.isEmpty() ? QStringLiteral("Deleting emails") : notice());
    m_stage = Stage::Deleting;
    // An empty queue says it is idle at once, which may have ended the run already.
    if (!MailBox::self()->go())
        finish();
}

void VLMailProcessor::stop() {
    if (m_plan)
        m_plan->stop();
}

void VLMailProcessor::queueIdle() {
    // The queue itself says whether the run's delete sessions are over: a report that was
    // sent before the last of them started does not end the run.
    if (m_stage == Stage::Deleting && !MailBox::self()->busy())
        finish();
}

void VLMailProcessor::finish() {
    if (!running())
        return;
    m_stage = Stage::Idle;
    Q_EMIT sigFinished();
}
