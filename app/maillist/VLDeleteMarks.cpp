#include "app/maillist/VLDeleteMarks.h"

#include "app/mailbox/MailBox.h"
#include "app/records/vl_history.h"

#include "data/store_options.h"
#include "data/time_units.h"

#include <cstdio>

VLDeleteMarks::VLDeleteMarks(QObject *parent) : QObject(parent) {
    MailBox *box = MailBox::self();
    connect(box, &MailBox::sigStayed, this,
            [this](const DataAccount &, const QList<QPair<QString, QString>> &uids, bool) { stayed(uids); });
}

VLDeleteMarks::~VLDeleteMarks() {
    QList<QPair<QString, QString>> records;
    for (const MailBoxRequest &request : MailBox::self()->queue())
        if (request.action == MailBoxRequest::Delete)
            for (const QString &uid : request.ids)
                records.append({uid, request.loggedAs.value(uid)});
    const bool changed = unmark(records);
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
        write(false);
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
    const bool limited = options.keepLogFor > 0;
    const qint64 keep = limited ? options.keepLogFor * kSecondsPerDay : 0;
    VLHistory *history = VLHistory::self();
    if (now) {
        if (limited)
            history->dump(keep);
        else
            history->dump();
        return;
    }
    // A log of thousands of records goes to disk off the window's thread.
    history->dumpLater(limited, keep, this, [] {});
}
