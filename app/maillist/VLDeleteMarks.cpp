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
    // The first check of a session may come while the log is still being read: what its
    // listing corrects, and the write at its end, wait for the log in the order they came.
    connect(box, qOverload<const DataAccount &, const DataEmailMessage &, bool>(&MailBox::sigMessageData),
            this, [this](const DataAccount &, const DataEmailMessage &message, bool) {
                VLHistory::self()->whenReady(this, [this, message] { listed(message); });
            });
    connect(box, &MailBox::sigListEnded, this, [this] {
        VLHistory::self()->whenReady(this, [this] {
            if (std::exchange(m_changed, false))
                m_write.start();
        });
    });
}

VLDeleteMarks::~VLDeleteMarks() {
    // A session whose commit went out may have removed its messages: their marks stay, and the
    // account's next listing takes back those it still shows.
    const QList<QPair<QString, QString>> records = MailBox::self()->uncommitted();
    const bool changed = unmark(records) || m_changed || m_write.isActive();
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
