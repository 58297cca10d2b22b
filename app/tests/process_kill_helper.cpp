// One start of the application's mail list as a user works it: the account's messages are
// listed, the rows of the given subjects marked for deletion (over what the listing marked
// itself), and the marked mail processed. Asked to, it kills itself at a stage of the
// processing, as a crash or a power cut would end it there.
//
//   process_kill_helper DATADIR pop3|imap HOST PORT USER PASSWORD MARK UNMARK STAGE
//
// MARK and UNMARK are comma-separated subjects ("-" for none); STAGE is "none",
// "copy:N" (N whole copies made), "delete:N" (N deletes confirmed by the server, none
// committed) or "commit" (the server has committed the deletes, nobody heard of it yet).
// Prints "flagged=<subjects the listing marked>", "listed=<subjects the mail log's file says
// deleted, once the listing is taken in>", "done" when processing has ended, and then
// "processed=<the same, once processing has ended>".
#include "app/mailbox/MailBox.h"
#include "app/maillist/VLMailLister.h"
#include "app/maillist/VLMailTable.h"
#include "app/maillist/VLScannerItem.h"
#include "app/records/vl_history.h"
#include "data/store.h"
#include "data/store_account_list.h"
#include "data/store_options.h"

#include "GuiHelpers.h"

#include <QApplication>
#include <QEventLoop>

#include <csignal>
#include <cstdio>

namespace {

QStringList subjects(const QString &arg) {
    return arg == QLatin1String("-") ? QStringList() : arg.split(u',');
}

[[noreturn]] void dieHere(const char *stage) {
    std::fprintf(stdout, "killed=%s\n", stage);
    std::fflush(stdout);
    ::raise(SIGKILL);
    std::abort();
}

// The subjects whose record in the mail log's file says deleted, read again from the file
// (once any write under way is done).
QString loggedDeleted() {
    if (!VLHistory::self()->load().isNull())
        return QStringLiteral("(cannot load)");
    QStringList subjects;
    for (const DataEmailSummary *record : *VLHistory::self()->emailList())
        if (record->logging & DataEmailStatus::LogDelete)
            subjects << record->subject;
    subjects.sort();
    return subjects.join(u',');
}

} // namespace

int main(int argc, char **argv) {
    QApplication app(argc, argv);
    const QStringList args = app.arguments();
    if (args.size() != 10) {
        std::fprintf(stderr, "usage: %s DATADIR pop3|imap HOST PORT USER PASSWORD MARK UNMARK STAGE\n",
                     argv[0]);
        return 2;
    }
    Store::setDataDir(args[1]);
    // As the program's start does: the log of earlier runs is read on a thread of its own,
    // and its first use waits for it.
    VLHistory::self()->loadWhenNeeded();
    VLHistory::self()->loadInBackground();
    DataAccount account;
    const auto server = [&args](auto &in) {
        in.serverAddress = args[3];
        in.advanced.portNumber = args[4].toInt();
        in.advanced.useSSL = false;
        in.userName = args[5];
        in.password = args[6];
    };
    if (args[2] == QLatin1String("pop3")) {
        account.type = DataAccount::POP3;
        account.pop3.name_.name = QStringLiteral("Mail");
        server(account.pop3.incoming);
    } else {
        account.type = DataAccount::IMAP;
        account.imap.name_.name = QStringLiteral("Mail");
        server(account.imap.incoming);
    }
    StoreAccountList *accounts = StoreAccountList::accounts();
    accounts->accountList = {account};
    if (!accounts->saveToStore().isNull())
        return 3;
    DataOptionsSummary &options = StoreOptions::options()->summary;
    options.allowRevovery = true;
    options.messageLogging = true;
    options.keepLogFor = 30;
    const QStringList mark = subjects(args[7]);
    const QStringList unmark = subjects(args[8]);
    const QString stage = args[9];

    VLMailLister lister(nullptr, "maillister");
    MailBox::self()->download(*accounts->account(QStringLiteral("Mail")), false);
    MailBox::self()->go();
    if (!vltest::runUntilOff(MailBox::self(), &MailBox::sigBusy, MailBox::self()->busy(), 60000))
        return 4;
    // The list takes in what the queue said from the event loop.
    while (lister.pendingArrivals() > 0)
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);

    VLMailTable *table = lister.mailTable();
    QStringList flagged;
    for (int row = 0; row < table->numVirtualRows(); ++row) {
        VLScannerItem *item = table->scannerItem(row);
        if (!item)
            continue;
        const QString subject = item->message().subject;
        if (item->isDeleteChecked())
            flagged << subject;
        if (mark.contains(subject))
            item->setDeleteChecked(QString(), true);
        if (unmark.contains(subject))
            item->setDeleteChecked(QString(), false);
    }
    flagged.sort();
    std::fprintf(stdout, "flagged=%s\n", qPrintable(flagged.join(u',')));
    std::fprintf(stdout, "listed=%s\n", qPrintable(loggedDeleted()));
    std::fflush(stdout);

    // The stages, as the queue reports them: the next whole fetch asked for once N copies
    // are on disk, the Nth delete confirmed, the first deletion reported after the commit.
    const QString copied = stage.startsWith(QLatin1String("copy:"))
                               ? QStringLiteral("Retrieving message %1 of").arg(stage.mid(5).toInt() + 1)
                               : QString();
    const QString deleted = stage.startsWith(QLatin1String("delete:"))
                                ? QStringLiteral("Deleting message %1 of").arg(stage.mid(7))
                                : QString();
    QObject::connect(MailBox::self(), &MailBox::sigProgress, &app,
                     [&](const DataAccount &, const QString &text, int, int) {
                         if ((!copied.isEmpty() && text.startsWith(copied)) ||
                             (!deleted.isEmpty() && text.startsWith(deleted)))
                             dieHere(qPrintable(stage));
                     });
    QObject::connect(MailBox::self(), &MailBox::sigDeleted, &app, [&] {
        if (stage == QLatin1String("commit"))
            dieHere("commit");
    });
    lister.processMail();
    if (!vltest::runUntilOff(&lister, &VLMailLister::sigProcessing, lister.processing(), 60000))
        return 5;
    std::fprintf(stdout, "done\n");
    std::fprintf(stdout, "processed=%s\n", qPrintable(loggedDeleted()));
    return 0;
}
