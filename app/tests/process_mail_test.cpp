// Processing the marked mail end to end: what reaches the mail servers, the SMTP server and
// the community service, and what lands in the recycle bin, the mail log, the seen list, the
// Bayes data and the friends list.

#include "process_fixture.h"

#include "app/messages/VLMailLogPage.h"
#include "app/messages/VLStatistics.h"
#include "app/records/vl_summary.h"
#include "dialogs/framework/vl_progress_bar.h"
#include "proto/MailSocket.h"

#include "OwnProcess.h"
#include "held_community.h"

#include <QFileInfo>
#include <QMessageBox>
#include <QRegularExpression>
#include <QScopeGuard>
#include <QSignalSpy>
#include <QTcpServer>
#include <QTimer>

#include <sys/inotify.h>
#include <unistd.h>

using namespace processtest;

namespace {

TEST_F(Processing, EveryMarkIsCarriedOutAndRecordedAsDone) {
    useCommunity();
    const QList<QByteArray> pop3 = {file("A"), file("B", "Bea <bea-bounce@example.org>"), file("C"),
                                    file("D")};
    const QList<QByteArray> imap = {file("E"), file("F", "Fred <fred@friends.example.org>")};
    fill(u"alice"_s, pop3);
    fill(u"bob"_s, imap);
    check();
    ASSERT_EQ(rows(),
              (QStringList{u"Home A"_s, u"Home B"_s, u"Home C"_s, u"Home D"_s, u"Work E"_s, u"Work F"_s}));
    const QDateTime bayesBefore = QFileInfo(VLBayes::statePath()).lastModified();

    rowOf(u"Home"_s, u"A"_s)->setDeleteChecked(QString(), true);
    rowOf(u"Home"_s, u"B"_s)->setBounceChecked(QString(), true);
    VLScannerItem *c = rowOf(u"Home"_s, u"C"_s);
    c->setSpamCopChecked(QString(), true);
    c->setLearning(DataEmailStatus::Spam, true);
    rowOf(u"Home"_s, u"D"_s)->setReportChecked(QString(), true);
    rowOf(u"Work"_s, u"E"_s)->setDeleteChecked(QString(), true);
    rowOf(u"Work"_s, u"F"_s)->setFriendChecked(QString(), true);
    ASSERT_FALSE(c->isDeleteChecked());
    const QStringList deleted{u"Home "_s + rowOf(u"Home"_s, u"A"_s)->message().uid,
                              u"Work "_s + rowOf(u"Work"_s, u"E"_s)->message().uid};
    recorder->deleted.clear();

    EXPECT_TRUE(process());
    EXPECT_FALSE(MailBox::self()->busy());

    // The bounce and the SpamCop report went out, one each.
    const QList<SMTPServer::Message> bounces = arrivedFor(u"bea-bounce@example.org"_s, 1);
    ASSERT_EQ(bounces.size(), 1);
    EXPECT_TRUE(bounces.at(0).content.contains("multipart/report"));
    const QList<SMTPServer::Message> reports = arrivedFor(kSpamCop, 1);
    ASSERT_EQ(reports.size(), 1);
    EXPECT_EQ(reports.at(0).mailFrom, kMe);
    EXPECT_TRUE(reports.at(0).content.contains("Subject: C"));

    // One upload to the community service, of D.
    int uploads = 0;
    for (const QJsonObject &r : TMServer::instance().records())
        uploads += r.value(u"path"_s).toString() == u"/Upload"_s;
    EXPECT_EQ(uploads, 1);

    // Only A and E left their servers, and their rows went once the servers confirmed it.
    EXPECT_EQ(onServer(u"alice"_s), (QList<QByteArray>{pop3.at(1), pop3.at(2), pop3.at(3)}));
    EXPECT_EQ(onServer(u"bob"_s), QList<QByteArray>{imap.at(1)});
    EXPECT_EQ(recorder->deleted, deleted);
    EXPECT_EQ(rows(), (QStringList{u"Home B"_s, u"Home C"_s, u"Home D"_s, u"Work F"_s}));

    // The log holds what was really done: A deleted, B bounced, D reported, E deleted.
    // Newest first, as the log keeps them.
    EXPECT_EQ(historyFile(),
              (QStringList{u"F@example.org 0"_s, u"E@example.org 2"_s, u"D@example.org 8"_s,
                           u"C@example.org 0"_s, u"B@example.org 1"_s, u"A@example.org 2"_s, u"end"_s}));

    // Every message in the recycle bin, byte for byte as it was on its server.
    VLFileCache *cache = VLFileCache::self();
    EXPECT_EQ(cache->allFiles().size(), 6);
    const char *subjects[] = {"A", "B", "C", "D", "E", "F"};
    const QList<QByteArray> all = pop3 + imap;
    for (int i = 0; i < 6; ++i)
        EXPECT_EQ(cache->bytes(QLatin1String(subjects[i]) + u"@example.org"_s), all.at(i)) << subjects[i];

    // The reports are remembered, also for rows never made current.
    const QByteArray seen = folder().read(u"seenemail.vlp"_s);
    EXPECT_TRUE(QRegularExpression(u"(^|\n)Home&C%40example.org&\\d+&0&1\n"_s)
                    .match(QString::fromLatin1(seen))
                    .hasMatch())
        << seen.toStdString();
    EXPECT_TRUE(QRegularExpression(u"(^|\n)Home&D%40example.org&\\d+&1&0\n"_s)
                    .match(QString::fromLatin1(seen))
                    .hasMatch())
        << seen.toStdString();

    EXPECT_TRUE(QFileInfo::exists(VLBayes::statePath()));
    EXPECT_NE(QFileInfo(VLBayes::statePath()).lastModified(), bayesBefore);
    EXPECT_FALSE(VLBayes::self().dirty());

    // The friends list is saved a little later, not at once.
    EXPECT_TRUE(StoreListEmailMatch::friends()->match(u"fred@friends.example.org"_s));
    EXPECT_TRUE(vltest::waitUntil(
        [this] { return folder().read(u"friends.vlp"_s).contains("fred@friends.example.org"); }, 5000));

    // B stays on its server and in the list, but its bounce went once: processing again
    // sends nothing.
    EXPECT_FALSE(rowOf(u"Home"_s, u"B"_s)->isBounceChecked());
    QSignalSpy sending(SMTPSender::self(nullptr), &SMTPSender::sigBusy);
    EXPECT_FALSE(process());
    EXPECT_EQ(sending.count(), 0);
    qunsetenv("VL_TM_HOST");
}

TEST_F(Processing, NothingMarkedStillCachesAndLogsEveryRow) {
    fill(u"alice"_s, {file("N1"), file("N2")});
    check();
    ASSERT_EQ(table()->numVirtualRows(), 2);
    EXPECT_FALSE(process());
    // Nothing for the servers: processing has ended, and says so.
    EXPECT_EQ(progressText(), u"Processing finished"_s);
    EXPECT_EQ(VLFileCache::self()->bytes(u"N1@example.org"_s), file("N1"));
    EXPECT_EQ(VLFileCache::self()->bytes(u"N2@example.org"_s), file("N2"));
    EXPECT_EQ(historyFile(), (QStringList{u"N2@example.org 0"_s, u"N1@example.org 0"_s, u"end"_s}));
    EXPECT_EQ(onServer(u"alice"_s).size(), 2);
}

TEST_F(Processing, TheRecycleBinKeepsTheBytesTheServerSentWhateverTheRowMadeOfThem) {
    // 8-bit header and body bytes, and encoded words in charsets that do not exist or do not
    // decode: the row shows what it can, the copy is the server's bytes.
    const QList<QByteArray> files{
        QByteArray("From: Ren\xe9"
                   "e M\xfcller <renee@example.de>\r\nTo: \xc3\xa9quipe <equipe@example.fr>\r\n"
                   "Subject: Gr\xfc\xdf"
                   "e aus K\xf6ln\r\nMessage-ID: <eight@example.org>\r\n\r\nK\xf6rper \xff\xfe\r\n"),
        QByteArray("From: =?x-no-such-charset?Q?Ren=E9e?= <renee@example.de>\r\n"
                   "Subject: =?utf-8?B?bm90IGJhc2U2NA=?= =?iso-8859-1?Q?caf=E9?=\r\n"
                   "Message-ID: <broken@example.org>\r\nContent-Type: text/plain; charset=unknown-8bit\r\n"
                   "\r\ncaf\xe9 \x80\r\n")};
    fill(u"alice"_s, files);
    check();
    ASSERT_EQ(table()->numVirtualRows(), 2);
    for (int row = 0; row < 2; ++row) {
        // The row gives back the message its bytes make, as the preview and processing read it.
        const DataEmailMessage shown = table()->scannerItem(row)->message();
        const QByteArray &file = files[shown.messageID == u"eight@example.org"_s ? 0 : 1];
        DataEmailMessage loaded;
        loaded.loadEmail(SODataArray(file));
        EXPECT_EQ(shown.headers, loaded.headers);
        EXPECT_EQ(shown.body(), loaded.body());
        EXPECT_EQ(shown.encFrom, loaded.encFrom);
        EXPECT_EQ(shown.encSubject, loaded.encSubject);
        EXPECT_EQ(QByteArray(shown.raw), file);
    }
    EXPECT_FALSE(process());
    EXPECT_EQ(VLFileCache::self()->bytes(u"eight@example.org"_s), files[0]);
    EXPECT_EQ(VLFileCache::self()->bytes(u"broken@example.org"_s), files[1]);
}

TEST_F(Processing, ReportsAndBouncesThatCannotBeSentKeepTheirBoxesAndLeaveNoBit) {
    // SpamCop and the community service off; Work has no bounce server.
    StoreTools::tools()->spamcop.enableSpamCop = false;
    StoreTools::tools()->spamcop.email = u"spamcop-off@example.net"_s;
    fill(u"alice"_s, {file("S1"), file("S2")});
    fill(u"bob"_s, {file("S3", "Sam <s3-bounce@example.org>")});
    check();
    VLScannerItem *spamCop = rowOf(u"Home"_s, u"S1"_s);
    VLScannerItem *report = rowOf(u"Home"_s, u"S2"_s);
    spamCop->setSpamCopChecked(QString(), true);
    report->setReportChecked(QString(), true);
    rowOf(u"Work"_s, u"S3"_s)->setBounceChecked(QString(), true);
    EXPECT_FALSE(process());
    EXPECT_TRUE(spamCop->hasSpamCop() && spamCop->isSpamCopChecked());
    EXPECT_TRUE(report->hasReport() && report->isReportChecked());
    QTest::qWait(500);
    EXPECT_TRUE(SMTPServer::instance().messagesTo(u"spamcop-off@example.net"_s).isEmpty());
    EXPECT_TRUE(SMTPServer::instance().messagesTo(u"s3-bounce@example.org"_s).isEmpty());
    EXPECT_FALSE(VLSeenEmailList::self()->spamCop(u"Home"_s, u"S1@example.org"_s));
    EXPECT_FALSE(VLSeenEmailList::self()->tm(u"Home"_s, u"S2@example.org"_s));
    EXPECT_EQ(historyFile(),
              (QStringList{u"S3@example.org 0"_s, u"S2@example.org 0"_s, u"S1@example.org 0"_s, u"end"_s}));
}

TEST_F(Processing, AReportThatCouldNotGoOutIsNotRecordedAndGoesOutOnceItCan) {
    // Every report switched on, none with anywhere to go: no community host, no server for
    // the SpamCop reports, none for Home's bounces.
    StoreTools::tools()->tm.enableTM = true;
    qunsetenv("VL_TM_HOST");
    // The service's stand-in serves every case of the process: only what this case sends.
    TMServer::instance().clearRecords();
    DataOptionsSummary &summary = StoreOptions::options()->summary;
    const QString smtpHost = summary.outgoingEmailServer;
    summary.outgoingEmailServer.clear();
    DataAccount home = stored(u"Home"_s);
    home.pop3.outgoing.serverAddress.clear();
    storeAccounts({home, stored(u"Work"_s)});
    StoreTools::tools()->spamcop.email = u"spamcop-unsent@example.net"_s;
    fill(u"alice"_s, {file("U1"), file("U2"), file("U3", "Una <u3-bounce@example.org>")});
    check();
    VLScannerItem *report = rowOf(u"Home"_s, u"U1"_s);
    VLScannerItem *spamCop = rowOf(u"Home"_s, u"U2"_s);
    VLScannerItem *bounce = rowOf(u"Home"_s, u"U3"_s);
    report->setReportChecked(QString(), true);
    spamCop->setSpamCopChecked(QString(), true);
    bounce->setBounceChecked(QString(), true);

    EXPECT_FALSE(process());
    // Nothing is recorded as sent: the boxes stay ticked, the seen list and the log know
    // nothing of it, and the progress text says why.
    EXPECT_TRUE(report->hasReport() && report->isReportChecked());
    EXPECT_TRUE(spamCop->hasSpamCop() && spamCop->isSpamCopChecked());
    EXPECT_TRUE(bounce->isBounceChecked());
    EXPECT_FALSE(VLSeenEmailList::self()->tm(u"Home"_s, u"U1@example.org"_s));
    EXPECT_FALSE(VLSeenEmailList::self()->spamCop(u"Home"_s, u"U2@example.org"_s));
    EXPECT_EQ(historyFile(),
              (QStringList{u"U3@example.org 0"_s, u"U2@example.org 0"_s, u"U1@example.org 0"_s, u"end"_s}));
    for (const QString &why :
         {u"Home: bounce not sent"_s, u"SpamCop report not sent"_s, u"Tallowmark service not configured"_s})
        EXPECT_TRUE(progressText().contains(why)) << progressText().toStdString();
    EXPECT_TRUE(TMServer::instance().records().isEmpty());

    // Once there is somewhere to send them, the next run sends them and records that.
    useCommunity();
    summary.outgoingEmailServer = smtpHost;
    home.pop3.outgoing.serverAddress = smtpHost;
    storeAccounts({home, stored(u"Work"_s)});
    EXPECT_FALSE(process());
    EXPECT_FALSE(report->hasReport());
    EXPECT_FALSE(spamCop->hasSpamCop());
    EXPECT_FALSE(bounce->isBounceChecked());
    EXPECT_EQ(arrivedFor(u"spamcop-unsent@example.net"_s, 1).size(), 1);
    EXPECT_EQ(arrivedFor(u"u3-bounce@example.org"_s, 1).size(), 1);
    int uploads = 0;
    for (const QJsonObject &r : TMServer::instance().records())
        uploads += r.value(u"path"_s).toString() == u"/Upload"_s;
    EXPECT_EQ(uploads, 1);
    EXPECT_TRUE(VLSeenEmailList::self()->tm(u"Home"_s, u"U1@example.org"_s));
    EXPECT_TRUE(VLSeenEmailList::self()->spamCop(u"Home"_s, u"U2@example.org"_s));
    EXPECT_EQ(historyFile(),
              (QStringList{u"U3@example.org 1"_s, u"U2@example.org 0"_s, u"U1@example.org 8"_s, u"end"_s}));
    EXPECT_EQ(progressText(), u"Processing finished"_s);
    qunsetenv("VL_TM_HOST");
}

// Reports are recorded as sent when they are queued; the user clears the list while the
// community service still holds the first six uploads and two wait behind them. Clearing
// drops waiting checks, never a report recorded as sent: every one goes out.
TEST_F(Processing, ClearingTheListWhileUploadsWaitSendsEveryReportRecorded) {
    // The held service takes the port of the stand-in that other cases of a process start.
    VL_IN_OWN_PROCESS();
    apptest::HeldCommunity community;
    ASSERT_TRUE(community.start());
    qputenv("VL_TM_HOST", community.host().toLatin1());
    const auto unset = qScopeGuard([] { qunsetenv("VL_TM_HOST"); });
    constexpr int kReports = VLTM::Workers + 2;
    QList<QByteArray> files;
    for (int i = 1; i <= kReports; ++i)
        files << mailFile("R" + QByteArray::number(i));
    fill(u"alice"_s, files);
    check();
    ASSERT_EQ(table()->numVirtualRows(), kReports);
    // Switched on after the check: no lookup of the rows stands before the uploads.
    StoreTools::tools()->tm.enableTM = true;
    for (int row = 0; row < kReports; ++row)
        table()->scannerItem(row)->setReportChecked(QString(), true);

    lister->processMail();
    ASSERT_TRUE(vltest::waitUntil([&] { return community.count(u"/Upload"_s) == VLTM::Workers; }));
    EXPECT_EQ(VLTM::self().queued(), kReports - VLTM::Workers);
    vltest::whenModal(
        QString(), [](QWidget *box) { static_cast<QMessageBox *>(box)->button(QMessageBox::Yes)->click(); });
    lister->slotClearMessageList();
    ASSERT_TRUE(vltest::waitUntil([this] { return table()->numVirtualRows() == 0; }));

    // The service answers at last: the waiting uploads follow.
    ASSERT_TRUE(vltest::waitUntil([&] {
        community.answerAll(false);
        return !VLTM::self().busy();
    }));
    EXPECT_EQ(community.count(u"/Upload"_s), kReports);
    for (int i = 1; i <= kReports; ++i)
        EXPECT_TRUE(VLSeenEmailList::self()->tm(u"Home"_s, u"R%1@example.org"_s.arg(i))) << i;
}

TEST_F(Processing, ProcessingEndsOnlyOnceTheDeletedRowsHaveLeftTheList) {
    QList<QByteArray> pop3;
    QList<QByteArray> imap;
    for (int i = 0; i < 150; ++i) {
        pop3 << mailFile("P" + QByteArray::number(i));
        imap << mailFile("I" + QByteArray::number(i));
    }
    fill(u"alice"_s, pop3);
    fill(u"bob"_s, imap);
    check();
    ASSERT_EQ(table()->numVirtualRows(), 300);
    lister->commands()->run(&VLRowCommands::markAllForDeletion);

    // What the main window meets when the run ends: it hears of it after the list.
    QObject watch;
    int rowsAtEnd = -1;
    QString textAtEnd;
    QObject::connect(lister.get(), &VLMailLister::sigProcessing, &watch, [&](bool running) {
        if (running || rowsAtEnd >= 0)
            return;
        rowsAtEnd = table()->numVirtualRows();
        textAtEnd = progressText();
    });
    lister->processMail();
    ASSERT_TRUE(vltest::waitUntil([&] { return rowsAtEnd >= 0; }, 120000));
    EXPECT_EQ(rowsAtEnd, 0);
    EXPECT_EQ(textAtEnd, u"Processing finished"_s);
    EXPECT_TRUE(onServer(u"alice"_s).isEmpty());
    EXPECT_TRUE(onServer(u"bob"_s).isEmpty());
}

// The copies of a long list are made over turns of the event loop, not in the call that
// starts processing; the user's stop while they are made keeps every message on its server,
// and the mail log still records the run.
TEST_F(Processing, TheCopiesAreMadeBetweenTurnsOfTheEventLoopAndAStopThenKeepsEveryMessage) {
    ASSERT_NO_FATAL_FAILURE(listAllMarked("S"));
    const qsizetype before = recorder->events.size();
    const QDir bin(VLFileCache::self()->folder());
    const auto copiesBegun = [&bin] {
        return bin.entryList(QDir::Files | QDir::Hidden | QDir::NoDotAndDotDot).size();
    };
    ASSERT_EQ(copiesBegun(), 0);

    lister->setSliceMs(0); // one copy a turn
    lister->processMail();
    EXPECT_TRUE(lister->processing());
    QCoreApplication::processEvents();
    QCoreApplication::processEvents();
    EXPECT_TRUE(lister->processing());
    EXPECT_GE(copiesBegun(), 1);
    EXPECT_LT(copiesBegun(), 40);

    // Stop processing, as the window's command does.
    lister->stopProcessing();
    MailBox::self()->stop();
    ASSERT_TRUE(vltest::waitUntil([this] { return !lister->processing(); }));
    EXPECT_EQ(onServer(u"alice"_s).size(), 40);
    const QStringList during = recorder->events.mid(before);
    EXPECT_TRUE(during.filter(u"connecting"_s).isEmpty()) << during.join(u'|').toStdString();
    for (int row = 0; row < 40; ++row)
        EXPECT_TRUE(table()->scannerItem(row)->isDeleteChecked()) << row;
    const QStringList log = historyFile();
    ASSERT_EQ(log.size(), 41);
    EXPECT_EQ(log.filter(u" 0"_s).size(), 40) << log.join(u'|').toStdString();
    // What was written is in place, nothing is left half-made.
    for (const QString &name : bin.entryList(QDir::Files | QDir::Hidden | QDir::NoDotAndDotDot))
        EXPECT_FALSE(name.startsWith(u".vlcache-"_s)) << name.toStdString();
}

// A stop that comes once the copies are made, while the mail log is being recorded or while
// the recorded log goes to disk (the deletes it marks wait for it), keeps every message on its
// server, and the log and the statistics say so: none is recorded as deleted, neither those
// recorded before the stop nor those after it.
struct StopInTheLog {
    const char *name;
    // Whether the stop waits for the log's records of deletes to be made.
    bool onceMarked;
    friend void PrintTo(const StopInTheLog &c, std::ostream *out) { *out << c.name; }
};
class ProcessingStop : public Processing, public ::testing::WithParamInterface<StopInTheLog> {};

TEST_P(ProcessingStop, AStopWhileTheLogIsWrittenLeavesEveryMessageLoggedAsKept) {
    const StopInTheLog &c = GetParam();
    ASSERT_NO_FATAL_FAILURE(listAllMarked("L"));
    const qsizetype before = recorder->events.size();
    const QList<DataEmailSummary *> &records = *VLHistory::self()->emailList();
    const qsizetype loggedBefore = records.size();

    // The user's stop lands as soon as the first record of the run is in the log, or as
    // soon as a record says deleted (a timer of no delay comes round between any two
    // slices, and before the log's write on its own thread is done).
    lister->setSliceMs(0);
    qsizetype loggedAtStop = -1;
    bool queueBusyAtStop = true;
    QTimer watch;
    watch.setInterval(0);
    QObject::connect(&watch, &QTimer::timeout, &watch, [&] {
        const qsizetype logged = records.size() - loggedBefore;
        if (logged == 0 || (c.onceMarked && !anyLoggedDeleted()))
            return;
        loggedAtStop = logged;
        queueBusyAtStop = MailBox::self()->busy();
        watch.stop();
        lister->stopProcessing();
        MailBox::self()->stop();
    });
    watch.start();
    lister->processMail();
    ASSERT_TRUE(vltest::waitUntil([this] { return !lister->processing(); }, 30000));
    ASSERT_GT(loggedAtStop, 0);
    if (c.onceMarked)
        ASSERT_FALSE(queueBusyAtStop) << "the stop came after the deletes had started";
    else
        ASSERT_LT(loggedAtStop, 40) << "the stop came after the log was written";

    EXPECT_EQ(onServer(u"alice"_s).size(), 40);
    const QStringList during = recorder->events.mid(before);
    EXPECT_TRUE(during.filter(u"connecting"_s).isEmpty()) << during.join(u'|').toStdString();
    const QStringList log = historyFile();
    ASSERT_EQ(log.size(), 41);
    EXPECT_EQ(log.filter(u" 0"_s).size(), 40) << log.join(u'|').toStdString();
    VLSummary summary;
    summary.loadSummary();
    EXPECT_EQ(summary.info(0).received, 40);
    EXPECT_EQ(summary.info(0).deleted, 0);
}

INSTANTIATE_TEST_SUITE_P(Processing, ProcessingStop,
                         ::testing::Values(StopInTheLog{"BetweenTwoSlicesOfTheLog", false},
                                           StopInTheLog{"WhileTheLogGoesToDisk", true}),
                         [](const ::testing::TestParamInfo<StopInTheLog> &info) { return info.param.name; });

// A delete session that ends before its server commits — the user's stop, the link cut by
// the server's side, a refused login the user does not retry — removes nothing: every message
// is still on the server, and the mail log (its file too) and the statistics say so, each one
// logged as kept; the run's last word says what stayed. The next check finds them all again
// and the log still agrees.
struct EndBeforeTheCommit {
    const char *name;
    const char *account;
    const char *user;
    enum End { Stop, Cut, LoginCancelled } end;
    friend void PrintTo(const EndBeforeTheCommit &c, std::ostream *out) { *out << c.name; }
};
class ProcessingUncommitted : public Processing, public ::testing::WithParamInterface<EndBeforeTheCommit> {};

TEST_P(ProcessingUncommitted, EveryMessageTheServerKeptIsLoggedAsKept) {
    const EndBeforeTheCommit &c = GetParam();
    const QString account = QLatin1String(c.account);
    const QString user = QLatin1String(c.user);
    QList<QByteArray> files;
    for (int i = 0; i < 40; ++i)
        files << mailFile("K" + QByteArray::number(i));
    fill(user, files);
    MailBox::self()->download(stored(account), false);
    ASSERT_TRUE(runQueue());
    ASSERT_EQ(table()->numVirtualRows(), 40);
    lister->commands()->run(&VLRowCommands::markAllForDeletion);
    // A cut leaves the killed sessions' locks behind: the server starts afresh for what follows.
    auto restart = qScopeGuard([&c] {
        if (c.end == EndBeforeTheCommit::Cut)
            DovecotServer::instance().restart();
    });

    // The session ends once the server has confirmed three deletes, none of them committed; or
    // its login, with a password changed since the check, is refused and not tried again.
    bool ended = false;
    // The password the check logged in with, or another the server refuses.
    const auto setPassword = [&account](const QString &password) {
        DataAccount *held = StoreAccountList::accounts()->account(account);
        if (held->type == DataAccount::POP3)
            held->pop3.incoming.password = password;
        else
            held->imap.incoming.password = password;
    };
    if (c.end == EndBeforeTheCommit::LoginCancelled) {
        setPassword(u"changed-pw"_s);
        QObject::connect(MailBox::self(), &MailBox::sigLoginRefused, recorder.get(), [&] {
            ended = true;
            // As the window's prompt does when it is cancelled: later, from the event loop.
            QTimer::singleShot(0, recorder.get(), [] { MailBox::self()->cancel(); });
        });
    }
    QObject::connect(MailBox::self(), &MailBox::sigProgress, recorder.get(),
                     [&](const DataAccount &, const QString &text, int, int) {
                         if (ended || !text.startsWith(u"Deleting message 3 of"_s))
                             return;
                         ended = true;
                         if (c.end == EndBeforeTheCommit::Cut) {
                             DovecotServer::instance().cutSessions();
                             return;
                         }
                         // As the window's Stop processing does.
                         lister->stopProcessing();
                         MailBox::self()->stop();
                     });
    lister->processMail();
    ASSERT_TRUE(
        vltest::waitUntil([this] { return !lister->processing() && !MailBox::self()->busy(); }, 30000));
    ASSERT_TRUE(ended);
    EXPECT_TRUE(recorder->deleted.isEmpty()) << recorder->deleted.join(u'|').toStdString();
    EXPECT_EQ(onServer(user).size(), 40);

    // The log's file is written off the window's thread.
    const auto keptInFile = [this] {
        return historyFile().filter(QRegularExpression(u"^K\\d+@.* 0$"_s)).size();
    };
    EXPECT_TRUE(vltest::waitUntil([&] { return keptInFile() == 40; }, 10000))
        << historyFile().join(u'|').toStdString();
    EXPECT_FALSE(anyLoggedDeleted());
    VLSummary summary;
    summary.loadSummary();
    EXPECT_EQ(summary.info(0).received, 40);
    EXPECT_EQ(summary.info(0).deleted, 0);
    EXPECT_TRUE(progressText().contains(account + u": 40 messages stayed on the server"_s))
        << progressText().toStdString();

    restart.dismiss();
    if (c.end == EndBeforeTheCommit::Cut)
        DovecotServer::instance().restart();
    if (c.end == EndBeforeTheCommit::LoginCancelled)
        setPassword(user + u"-pw"_s);
    MailBox::self()->download(stored(account), false);
    ASSERT_TRUE(runQueue());
    EXPECT_EQ(table()->numVirtualRows(), 40);
    EXPECT_FALSE(anyLoggedDeleted());
}

INSTANTIATE_TEST_SUITE_P(
    Processing, ProcessingUncommitted,
    ::testing::Values(
        EndBeforeTheCommit{"POP3Stopped", "Home", "alice", EndBeforeTheCommit::Stop},
        EndBeforeTheCommit{"POP3Cut", "Home", "alice", EndBeforeTheCommit::Cut},
        EndBeforeTheCommit{"POP3LoginCancelled", "Home", "alice", EndBeforeTheCommit::LoginCancelled},
        EndBeforeTheCommit{"IMAPStopped", "Work", "bob", EndBeforeTheCommit::Stop},
        EndBeforeTheCommit{"IMAPCut", "Work", "bob", EndBeforeTheCommit::Cut},
        EndBeforeTheCommit{"IMAPLoginCancelled", "Work", "bob", EndBeforeTheCommit::LoginCancelled}),
    [](const ::testing::TestParamInfo<EndBeforeTheCommit> &info) { return info.param.name; });

// The program ends in the middle of a run, while the copies are made or while the log is
// written: Exit, a closed window and SIGTERM all end the event loop, and then the window, and
// the list with it, goes. The bounce the run sent is in the mail log, and every message, its
// delete never queued, is recorded there as kept.
TEST_F(Processing, AQuitDuringARunWritesWhatTheRunDidToTheLog) {
    DataAccount work = stored(u"Work"_s);
    work.imap.outgoing = stored(u"Home"_s).pop3.outgoing;
    DovecotServer &dovecot = DovecotServer::instance();
    dovecot.addUser(u"carol"_s, u"carol-pw"_s);
    DataAccount spare =
        pop3Account(u"Spare"_s, dovecot.host(), dovecot.pop3Port(), u"carol"_s, u"carol-pw"_s);
    spare.pop3.outgoing = stored(u"Home"_s).pop3.outgoing;
    storeAccounts({stored(u"Home"_s), work, spare});
    enum class When { Copying, Logging, Writing };
    const struct {
        const char *name;
        QString account;
        QString user;
        QByteArray prefix;
        When when;
    } cases[] = {
        {"while copying", u"Home"_s, u"alice"_s, "Q", When::Copying},
        {"while logging", u"Work"_s, u"bob"_s, "R", When::Logging},
        // The log that marks the deletes is on its way to disk; they were never queued.
        {"while the log goes to disk", u"Spare"_s, u"carol"_s, "S", When::Writing},
    };
    const QDir bin(VLFileCache::self()->folder());
    const auto inBin = [&bin] {
        return bin.entryList(QDir::Files | QDir::Hidden | QDir::NoDotAndDotDot).size();
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        // A list of its own, as each start of the program has.
        recorder.reset();
        lister = std::make_unique<VLMailLister>(nullptr, "maillister");
        recorder = std::make_unique<Recorder>(MailBox::self(), lister.get());
        QList<QByteArray> files;
        QStringList expected;
        for (int i = 0; i < 40; ++i) {
            const QByteArray subject = c.prefix + QByteArray::number(i);
            files << mailFile(subject);
            expected << u"%1@example.org %2"_s.arg(QLatin1String(subject)).arg(i == 0 ? 1 : 0);
        }
        fill(c.user, files);
        MailBox::self()->download(stored(c.account), false);
        ASSERT_TRUE(runQueue());
        ASSERT_EQ(table()->numVirtualRows(), 40);
        lister->commands()->run(&VLRowCommands::markAllForDeletion);
        rowOf(c.account, QString::fromLatin1(c.prefix + '0'))->setBounceChecked(QString(), true);
        const qsizetype loggedBefore = VLHistory::self()->emailList()->size();
        const qsizetype binBefore = inBin();

        lister->setSliceMs(0);
        qsizetype loggedAtQuit = -1;
        bool queueBusyAtQuit = true;
        QTimer watch;
        watch.setInterval(0);
        QObject::connect(&watch, &QTimer::timeout, &watch, [&] {
            const QList<DataEmailSummary *> &records = *VLHistory::self()->emailList();
            const qsizetype logged = records.size() - loggedBefore;
            if (c.when == When::Copying ? inBin() == binBefore
                                        : logged == 0 || (c.when == When::Writing && !anyLoggedDeleted()))
                return;
            queueBusyAtQuit = MailBox::self()->busy();
            loggedAtQuit = logged;
            watch.stop();
            // What the program's end does once its event loop is over.
            recorder.reset();
            lister.reset();
        });
        watch.start();
        lister->processMail();
        ASSERT_TRUE(vltest::waitUntil([&] { return loggedAtQuit >= 0; }, 30000));
        if (c.when == When::Writing)
            ASSERT_FALSE(queueBusyAtQuit) << "the quit came after the deletes had started";
        else
            ASSERT_LT(loggedAtQuit, 40) << "the quit came after the log was written";
        if (c.when == When::Copying) {
            EXPECT_EQ(loggedAtQuit, 0);
        }

        EXPECT_TRUE(MailBox::self()->queue().isEmpty());
        EXPECT_EQ(onServer(c.user).size(), 40);
        QStringList log =
            historyFile().filter(QRegularExpression(u"^"_s + QLatin1String(c.prefix) + u"\\d+@"_s));
        log.sort();
        expected.sort();
        EXPECT_EQ(log, expected);
    }
}

// The program ends while a delete session of the run is under way: the window, and the list
// with it, goes after the event loop, and the session dies with the program, uncommitted. The
// log's file, written as the list goes, records every message as kept.
TEST_F(Processing, AQuitDuringTheDeleteSessionLeavesEveryMessageLoggedAsKept) {
    QList<QByteArray> files;
    for (int i = 0; i < 40; ++i)
        files << mailFile("E" + QByteArray::number(i));
    fill(u"alice"_s, files);
    check();
    ASSERT_EQ(table()->numVirtualRows(), 40);
    lister->commands()->run(&VLRowCommands::markAllForDeletion);

    bool quit = false;
    QObject hook;
    onProgress(hook, u"Deleting message 3 of"_s, quit, [&] {
        // What the program's end does once its event loop is over; then its link to the server
        // is gone with it.
        recorder.reset();
        lister.reset();
        MailBox::self()->stop();
    });
    lister->processMail();
    ASSERT_TRUE(vltest::waitUntil([&] { return quit; }, 30000));

    EXPECT_EQ(onServer(u"alice"_s).size(), 40);
    const QStringList log = historyFile().filter(QRegularExpression(u"^E\\d+@"_s));
    EXPECT_EQ(log.size(), 40);
    EXPECT_EQ(log.filter(QRegularExpression(u" 0$"_s)).size(), 40) << log.join(u'|').toStdString();
}

// Stop comes while the server answers the session's commit (POP3 QUIT, IMAP UID EXPUNGE): the
// session waits for that answer, so the log, the statistics and the list say what the server
// removed.
TEST_F(Processing, AStopWhileTheCommitIsAnsweredLogsWhatTheServerRemoved) {
    const struct {
        const char *account;
        const char *user;
        QByteArray prefix;
    } cases[] = {{"Home", "alice", "CP"}, {"Work", "bob", "CI"}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.account);
        const QString account = QLatin1String(c.account), user = QLatin1String(c.user);
        QList<QByteArray> files;
        for (int i = 0; i < 40; ++i)
            files << mailFile(c.prefix + QByteArray::number(i));
        fill(user, files);
        MailBox::self()->download(stored(account), false);
        ASSERT_TRUE(runQueue());
        ASSERT_EQ(table()->numVirtualRows(), 40);
        lister->commands()->run(&VLRowCommands::markAllForDeletion);

        // The last delete's answer is followed, in the same step, by the commit; the server is
        // held before it reads that, and the Stop comes at the loop's next turn, while the
        // commit waits for its answer.
        DovecotServer &dovecot = DovecotServer::instance();
        const auto goOn = qScopeGuard([&dovecot] { dovecot.holdSessions(false); });
        bool last = false;
        bool stopped = false;
        bool commitOut = false;
        QObject hook;
        onProgress(hook, u"Deleting message 40 of 40"_s, last, [&] {
            dovecot.holdSessions(true);
            QTimer::singleShot(0, &hook, [&] {
                const MailSocket *client = MailBox::self()->client();
                commitOut = client && client->commit() == MailSocket::Commit::Sent;
                stopped = true;
                lister->stopProcessing();
                MailBox::self()->stop();
                QTimer::singleShot(300, &hook, [&dovecot] { dovecot.holdSessions(false); });
            });
        });
        lister->processMail();
        ASSERT_TRUE(vltest::waitUntil(
            [&] { return stopped && !lister->processing() && !MailBox::self()->busy(); }, 30000));
        EXPECT_TRUE(commitOut);
        EXPECT_TRUE(onServer(user).isEmpty());
        EXPECT_EQ(recorder->deleted.filter(QRegularExpression(u"^"_s + account + u' ')).size(), 40);
        EXPECT_TRUE(waitForReportedRowsGone());
        EXPECT_EQ(table()->numVirtualRows(), 0);
        const auto deletedInFile = [&] {
            return historyFile()
                .filter(QRegularExpression(u"^"_s + QLatin1String(c.prefix) + u"\\d+@.* 2$"_s))
                .size();
        };
        EXPECT_TRUE(vltest::waitUntil([&] { return deletedInFile() == 40; }, 10000))
            << historyFile().join(u'|').toStdString();
        EXPECT_FALSE(progressText().contains(u"stayed on the server"_s)) << progressText().toStdString();
    }
    VLSummary summary;
    summary.loadSummary();
    EXPECT_EQ(summary.info(0).deleted, 80);
}

// A Stop with delete requests queued for several accounts takes back the marks of all of them
// and writes the log once, not once per request, each write waiting for the one before.
TEST_F(Processing, AStopOfManyDeleteRequestsWritesTheLogOnce) {
    DovecotServer &dovecot = DovecotServer::instance();
    QList<DataAccount> accounts{stored(u"Home"_s), stored(u"Work"_s)};
    for (const QString &name : {u"carol"_s, u"dave"_s}) {
        dovecot.addUser(name, name + u"-pw"_s);
        accounts << pop3Account(u"Spare "_s + name, dovecot.host(), dovecot.pop3Port(), name,
                                name + u"-pw"_s);
    }
    storeAccounts(accounts);
    int n = 0;
    for (const DataAccount &account : std::as_const(accounts)) {
        QList<QByteArray> files;
        for (int i = 0; i < 10; ++i)
            files << mailFile("MW" + QByteArray::number(n++));
        fill(account.type == DataAccount::POP3 ? account.pop3.incoming.userName
                                               : account.imap.incoming.userName,
             files);
        MailBox::self()->download(account, false);
    }
    ASSERT_TRUE(runQueue());
    ASSERT_EQ(table()->numVirtualRows(), 40);
    lister->commands()->run(&VLRowCommands::markAllForDeletion);

    // Each commit of the log puts its new file in place by a rename, which the folder's watch
    // counts from the Stop on (with the file's making and moving away between them, so that
    // the queue never merges two renames into one event).
    const int watch = inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
    ASSERT_GE(watch, 0);
    const auto closeWatch = qScopeGuard([watch] { ::close(watch); });
    bool stopped = false;
    QObject hook;
    onProgress(hook, u"Deleting message 3 of"_s, stopped, [&] {
        ASSERT_GE(inotify_add_watch(watch, QFile::encodeName(Store::dataDir()).constData(),
                                    IN_CREATE | IN_MOVED_FROM | IN_MOVED_TO),
                  0);
        lister->stopProcessing();
        MailBox::self()->stop();
    });
    lister->processMail();
    ASSERT_TRUE(vltest::waitUntil(
        [&] { return stopped && !lister->processing() && !MailBox::self()->busy(); }, 30000));
    EXPECT_TRUE(vltest::waitUntil(
        [this] { return historyFile().filter(QRegularExpression(u"^MW\\d+@.* 0$"_s)).size() == 40; }, 10000))
        << historyFile().join(u'|').toStdString();
    QTest::qWait(300);
    int writes = 0;
    alignas(inotify_event) char events[16384];
    for (ssize_t got; (got = ::read(watch, events, sizeof events)) > 0;)
        for (ssize_t at = 0; at < got;) {
            const auto *event = reinterpret_cast<const inotify_event *>(events + at);
            if ((event->mask & IN_MOVED_TO) && event->len > 0 && QByteArray(event->name) == "history.vlp")
                ++writes;
            at += ssize_t(sizeof(inotify_event) + event->len);
        }
    EXPECT_EQ(writes, 1);
    EXPECT_EQ(onServer(u"alice"_s).size() + onServer(u"bob"_s).size(), 20);
}

TEST_F(Processing, ADeleteGoesOnlyToTheMailboxThatListedIt) {
    fill(u"alice"_s, {file("M1")});
    fill(u"bob"_s, {file("M2")});
    check();
    rowOf(u"Home"_s, u"M1"_s)->setDeleteChecked(QString(), true);
    rowOf(u"Work"_s, u"M2"_s)->setDeleteChecked(QString(), true);
    // Work now names another mailbox than the one its row came from.
    DataAccount work = stored(u"Work"_s);
    work.imap.incoming.userName = u"alice"_s;
    work.imap.incoming.password = u"alice-pw"_s;
    storeAccounts({stored(u"Home"_s), work});
    EXPECT_TRUE(process());
    EXPECT_TRUE(onServer(u"alice"_s).isEmpty());
    EXPECT_EQ(onServer(u"bob"_s).size(), 1);
    EXPECT_EQ(rows(), QStringList{u"Work M2"_s});
    EXPECT_EQ(historyFile(), (QStringList{u"M2@example.org 0"_s, u"M1@example.org 2"_s, u"end"_s}));
}

TEST_F(Processing, ASenderFailureIsShownAndLaterReportsStillGoOut) {
    // A bounce server that is down: its port taken and closed again.
    quint16 downPort = 0;
    {
        QTcpServer probe;
        ASSERT_TRUE(probe.listen(vltest::ownLoopbackAddress(), 0));
        downPort = probe.serverPort();
    }
    DataAccount home = stored(u"Home"_s);
    home.pop3.outgoing.serverAddress = vltest::ownLoopbackAddress().toString();
    home.pop3.outgoing.advanced.SMTP.portNumber = downPort;
    storeAccounts({home, stored(u"Work"_s)});
    StoreTools::tools()->spamcop.email = u"spamcop-later@example.net"_s;
    fill(u"alice"_s, {file("X1", "Xa <x1-bounce@example.org>"), file("X2")});
    check();
    rowOf(u"Home"_s, u"X1"_s)->setBounceChecked(QString(), true);
    EXPECT_FALSE(process());
    SMTPSender *sender = SMTPSender::self(nullptr);
    ASSERT_TRUE(vltest::waitUntil([&] { return !sender->error().isEmpty(); }, 10000));
    EXPECT_TRUE(vltest::waitUntil([&] { return progressText() == sender->error(); }, 2000))
        << progressText().toStdString();

    // The server is back for the next run: the report goes out, with no cancel in between.
    rowOf(u"Home"_s, u"X2"_s)->setSpamCopChecked(QString(), true);
    EXPECT_FALSE(process());
    EXPECT_EQ(arrivedFor(u"spamcop-later@example.net"_s, 1).size(), 1);
}

TEST_F(Processing, AMessageThatCannotBeSavedStaysOnTheServer) {
    // A regular file where the recycle bin's folder would be: nothing can be cached.
    folder().write(u"cache"_s, "not a folder");
    fill(u"alice"_s, {file("K1"), file("K2")});
    check();
    VLScannerItem *kept = rowOf(u"Home"_s, u"K1"_s);
    kept->setDeleteChecked(QString(), true);
    EXPECT_FALSE(process());
    EXPECT_TRUE(progressText().endsWith(u": cannot save"_s)) << progressText().toStdString();
    EXPECT_TRUE(progressText().startsWith(folder().path())) << progressText().toStdString();
    EXPECT_EQ(onServer(u"alice"_s).size(), 2);
    EXPECT_EQ(rowOf(u"Home"_s, u"K1"_s), kept);
    EXPECT_TRUE(kept->isDeleteChecked());
    // Logged as kept, not as deleted.
    EXPECT_EQ(historyFile(), (QStringList{u"K2@example.org 0"_s, u"K1@example.org 0"_s, u"end"_s}));
}

TEST_F(Processing, WithoutARecycleBinDeletionsNeedNoCopy) {
    StoreOptions::options()->summary.allowRevovery = false;
    folder().write(u"cache"_s, "not a folder");
    fill(u"alice"_s, {file("R1"), file("R2")});
    check();
    rowOf(u"Home"_s, u"R1"_s)->setDeleteChecked(QString(), true);
    EXPECT_TRUE(process());
    EXPECT_EQ(onServer(u"alice"_s), QList<QByteArray>{file("R2")});
    EXPECT_EQ(historyFile(), (QStringList{u"R2@example.org 0"_s, u"R1@example.org 2"_s, u"end"_s}));
}

TEST_F(Processing, AMessageLongerThanItsListingIsKeptWholeAndRestoredWhole) {
    // More than a listing shows: POP3 lists 200 body lines, IMAP 8000 bytes.
    const auto longFile = [](const char *subject) {
        QByteArray f = file(subject);
        for (int i = 1; i <= 400; ++i)
            f += "Line " + QByteArray::number(i) + " of a message longer than its listing shows.\r\n";
        return f;
    };
    fill(u"alice"_s, {longFile("PL"), file("PS")});
    fill(u"bob"_s, {longFile("IL"), file("IS")});
    check();
    struct Listed {
        QString account;
        QString subject;
        bool whole; // the row holds the whole message
    };
    for (const Listed &l : {Listed{u"Home"_s, u"PL"_s, false}, Listed{u"Home"_s, u"PS"_s, true},
                            Listed{u"Work"_s, u"IL"_s, false}, Listed{u"Work"_s, u"IS"_s, true}})
        EXPECT_EQ(rowOf(l.account, l.subject)->message().complete, l.whole) << l.subject.toStdString();
    const qsizetype listedLength = rowOf(u"Home"_s, u"PL"_s)->message().raw.size();
    EXPECT_LT(listedLength, longFile("PL").size());
    rowOf(u"Home"_s, u"PL"_s)->setDeleteChecked(QString(), true);
    rowOf(u"Home"_s, u"PS"_s)->setDeleteChecked(QString(), true);
    rowOf(u"Work"_s, u"IL"_s)->setDeleteChecked(QString(), true);

    EXPECT_TRUE(process());
    EXPECT_TRUE(onServer(u"alice"_s).isEmpty());
    EXPECT_EQ(onServer(u"bob"_s), QList<QByteArray>{file("IS")});
    EXPECT_EQ(rows(), QStringList{u"Work IS"_s});
    // The copies that went whole; the one still on its server as listed.
    VLFileCache *cache = VLFileCache::self();
    EXPECT_EQ(cache->bytes(u"PL@example.org"_s), longFile("PL"));
    EXPECT_EQ(cache->bytes(u"PS@example.org"_s), file("PS"));
    EXPECT_EQ(cache->bytes(u"IL@example.org"_s), longFile("IL"));
    EXPECT_EQ(cache->bytes(u"IS@example.org"_s), file("IS"));
    EXPECT_EQ(historyFile(), (QStringList{u"IS@example.org 0"_s, u"IL@example.org 2"_s, u"PS@example.org 2"_s,
                                          u"PL@example.org 2"_s, u"end"_s}));

    // Restore sends the whole message back, to the user's own address.
    VLStatistics dialog(nullptr, "maillog");
    VLMailLogPage *page = dialog.mailLogPage();
    for (const char *subject : {"PL", "IL"}) {
        SCOPED_TRACE(subject);
        const QString ident = QLatin1String(subject) + u"@example.org"_s;
        int at = -1;
        for (int row = 0; row < page->rowCount(); ++row)
            if (page->item(row, VLMailLogPage::Ident)->text() == ident)
                at = row;
        ASSERT_GE(at, 0);
        page->setCurrentCell(at, VLMailLogPage::Subject);
        auto *button = vltest::child<QPushButton>(&dialog, u"restore"_s);
        ASSERT_TRUE(button->isEnabled());
        const qsizetype before = SMTPServer::instance().messagesTo(kMe).size();
        vltest::whenModal(
            QString(),
            [](QWidget *w) {
                EXPECT_TRUE(vltest::waitUntil(
                    [w] { return w->findChild<VLProgressBar *>()->text() == u"Message restored"_s; }, 30000));
                QTest::mouseClick(vltest::child<QPushButton>(w, u"ok"_s), Qt::LeftButton);
            },
            10000);
        QTest::mouseClick(button, Qt::LeftButton);
        const QList<SMTPServer::Message> got = arrivedFor(kMe, int(before) + 1);
        ASSERT_EQ(got.size(), before + 1);
        // The body byte for byte; the SMTP client only ends the text with an empty line.
        const QByteArray original = longFile(subject);
        const QByteArray body = original.mid(original.indexOf("\r\n\r\n") + 4);
        const QByteArray content = got.last().content;
        const QByteArray sent = content.mid(content.indexOf("\r\n\r\n") + 4);
        EXPECT_TRUE(sent.startsWith(body)) << sent.size() << " bytes sent of " << body.size();
        EXPECT_TRUE(QByteArray(sent.mid(body.size())).replace("\r\n", "").isEmpty());
    }
}

TEST_F(Processing, AMessageLeftFlaggedDeletedComesUpMarkedWhereTheServerRemovesAllSuch) {
    DovecotServer &dovecot = DovecotServer::instance();
    // A server that offers no UID EXPUNGE: its CLOSE removes every flagged message.
    dovecot.addUser(u"carol"_s, u"carol-pw"_s, u"userdb_imap_capability=IMAP4rev1"_s);
    storeAccounts(
        {stored(u"Home"_s), stored(u"Work"_s),
         imapAccount(u"Old"_s, dovecot.host(), dovecot.imapPort(), u"carol"_s, u"carol-pw"_s, false)});
    for (const QString &user : {u"bob"_s, u"carol"_s}) {
        fill(user, {file("N")});
        // Flagged deleted by a session that ended before it removed them.
        vltest::fillMaildir(dovecot.maildir(user), {file("F"), file("G")}, u"T"_s);
    }
    check();
    MailBox::self()->download(stored(u"Old"_s), false);
    ASSERT_TRUE(runQueue());
    for (const char *subject : {"N", "F", "G"}) {
        SCOPED_TRACE(subject);
        const bool flagged = QByteArrayView(subject) != "N";
        // With UID EXPUNGE the flags of another session decide nothing here.
        EXPECT_FALSE(rowOf(u"Work"_s, QLatin1String(subject))->isDeleteChecked());
        EXPECT_EQ(rowOf(u"Old"_s, QLatin1String(subject))->isDeleteChecked(), flagged);
    }
    // The user keeps F; G goes, whole in the recycle bin.
    rowOf(u"Old"_s, u"F"_s)->setDeleteChecked(QString(), false);
    EXPECT_TRUE(process());
    QList<QByteArray> left = onServer(u"carol"_s);
    std::sort(left.begin(), left.end());
    EXPECT_EQ(left, (QList<QByteArray>{file("F"), file("N")}));
    EXPECT_EQ(onServer(u"bob"_s).size(), 3);
    EXPECT_EQ(VLFileCache::self()->bytes(u"G@example.org"_s), file("G"));
    // F's flag came off: no later session removes it unasked. (Maildir keeps the flags in
    // the file's name: "T" is deleted.)
    const QDir cur(dovecot.maildir(u"carol"_s) + u"/cur"_s);
    for (const QString &name : cur.entryList(QDir::Files))
        EXPECT_FALSE(name.section(u":2,"_s, 1).contains(u'T')) << name.toStdString();
}

TEST_F(Processing, WithoutMessageLoggingTheMailLogIsUntouched) {
    StoreOptions::options()->summary.messageLogging = false;
    const QByteArray before = "not read, not written\n";
    folder().write(u"history.vlp"_s, before);
    fill(u"alice"_s, {file("L1"), file("L2")});
    check();
    rowOf(u"Home"_s, u"L1"_s)->setDeleteChecked(QString(), true);
    EXPECT_TRUE(process());
    EXPECT_EQ(onServer(u"alice"_s), QList<QByteArray>{file("L2")});
    EXPECT_EQ(folder().read(u"history.vlp"_s), before);
}

} // namespace
