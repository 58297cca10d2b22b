#include "app/maillist/VLDeleteMarks.h"

#include "app/mailbox/MailBox.h"
#include "app/records/vl_history.h"

#include "data/store_options.h"
#include "data/vl_peer_text.h"

#include <QCoreApplication>

#include <cstdio>
#include <utility>

VLDeleteMarks::VLDeleteMarks(QObject *parent) : QObject(parent) {
    // Marks taken back by several requests at once (a Stop drops every queued one) make one
    // write of the log, not one each.
    m_write.setSingleShot(true);
    m_write.setInterval(0);
    connect(&m_write, &QTimer::timeout, this, [this] { write(false); });
    MailBox *box = MailBox::self();
    connect(box, &MailBox::sigStayed, this,
            [this](const DataAccount &, const QList<QPair<QString, QString>> &uids, bool) { stayed(uids); });
    connect(box, &MailBox::sigUnsettled, this, &VLDeleteMarks::unsettled);
    // The first check of a session may come while the log is still being read: what its
    // listing corrects, and the write at its end, wait for the log in the order they came.
    connect(box, qOverload<const DataAccount &, const DataEmailMessage &, bool>(&MailBox::sigMessageData),
            this, [this](const DataAccount &, const DataEmailMessage &message, bool) {
                VLHistory::self()->whenReady(this, [this, message] { listed(message); });
            });
    connect(box, &MailBox::sigListEnded, this, [this](const DataAccount &account) {
        VLHistory::self()->whenReady(this, [this, account] {
            listEnded(account);
            if (std::exchange(m_changed, false))
                m_write.start();
        });
    });
}

VLDeleteMarks::~VLDeleteMarks() {
    // A session whose commit went out may have removed its messages: their marks stay, and the
    // account's next listing takes back those it still shows. So it goes for the messages of a
    // refused commit that no listing has settled: the file says deleted until one does.
    const QList<QPair<QString, QString>> records = MailBox::self()->uncommitted();
    const bool unmarked = unmark(records);
    const bool unsettled = markUnsettled([](const QString &, const AccountIdentity &) { return true; },
                                         "may be gone; logged as deleted until a listing tells");
    const bool changed = unmarked || unsettled || m_changed || m_write.isActive();
    if (!records.isEmpty())
        std::fprintf(stderr,
                     "VLDeleteMarks::~VLDeleteMarks: the program ends before %d deletes were committed\n",
                     int(records.size()));
    if (changed)
        write(true);
}

QString VLDeleteMarks::stayedText(const QString &account, qsizetype count) {
    return count == 1 ? QStringLiteral("%1: 1 message stayed on the server").arg(account)
                      : QStringLiteral("%1: %2 messages stayed on the server").arg(account).arg(count);
}

void VLDeleteMarks::stayed(const QList<QPair<QString, QString>> &uids) {
    if (unmark(uids))
        m_write.start();
}

void VLDeleteMarks::unsettled(const DataAccount &account, const QList<QPair<QString, QString>> &records) {
    // None of them counts as deleted before a listing shows it gone.
    if (!StoreOptions::options()->summary.messageLogging)
        return;
    const AccountIdentity mailbox(account);
    for (const QPair<QString, QString> &record : records)
        m_unsettled.insert(Unsettled(account.name(), record), mailbox);
    stayed(records);
}

void VLDeleteMarks::listed(const DataEmailMessage &message) {
    // The server is the truth: a message it still lists was not deleted, whatever the log
    // says (a session that ended before its commit, a program killed before the log was
    // corrected).
    if (!StoreOptions::options()->summary.messageLogging)
        return;
    if (VLHistory::self()->takeBack(message.uid, message.identifier(), DataEmailStatus::LogDelete)) {
        std::fprintf(stderr, "VLDeleteMarks::listed: %s: %s is still on the server; logged as kept\n",
                     qPrintable(message.account), VLPeerText::trace(message.uid).constData());
        m_changed = true;
    }
    // One whose commit was refused stayed, as its record says.
    m_unsettled.remove(Unsettled(message.account, {message.uid, message.identifier()}));
}

void VLDeleteMarks::listEnded(const DataAccount &account) {
    // The messages of a refused commit that the listing did not show have gone.
    const AccountIdentity listedFrom(account);
    const auto ofListing = [&](const QString &name, const AccountIdentity &mailbox) {
        return name == account.name() && mailbox == listedFrom;
    };
    if (markUnsettled(ofListing, "is no longer on the server; logged as deleted"))
        m_changed = true;
    m_unsettled.removeIf(
        [&](QHash<Unsettled, AccountIdentity>::iterator u) { return ofListing(u.key().first, u.value()); });
}

bool VLDeleteMarks::markUnsettled(const std::function<bool(const QString &, const AccountIdentity &)> &which,
                                  const char *why) {
    if (!StoreOptions::options()->summary.messageLogging)
        return false;
    bool any = false;
    for (auto u = m_unsettled.cbegin(); u != m_unsettled.cend(); ++u) {
        const QString &account = u.key().first;
        const auto &[uid, identity] = u.key().second;
        if (!which(account, u.value()) ||
            !VLHistory::self()->setLogging(uid, identity, DataEmailStatus::LogDelete, true))
            continue;
        std::fprintf(stderr, "VLDeleteMarks::markUnsettled: %s: %s %s\n", qPrintable(account),
                     VLPeerText::trace(uid).constData(), why);
        any = true;
    }
    return any;
}

bool VLDeleteMarks::unmark(const QList<QPair<QString, QString>> &records) {
    if (!StoreOptions::options()->summary.messageLogging)
        return false;
    bool any = false;
    for (const auto &[uid, identity] : records)
        any = VLHistory::self()->takeBack(uid, identity, DataEmailStatus::LogDelete) || any;
    return any;
}

void VLDeleteMarks::write(bool now) {
    const DataOptionsSummary &options = StoreOptions::options()->summary;
    if (!options.messageLogging)
        return;
    VLHistory *history = VLHistory::self();
    if (now) {
        history->dumpKeepingDays(options.keepLogFor);
        return;
    }
    // A log of thousands of records goes to disk off the window's thread. Its end is heard by
    // the application, not by this object: the list, and this with it, may go while the
    // file is still being written.
    history->dumpLaterKeepingDays(options.keepLogFor, QCoreApplication::instance(), [] {});
}
