// The mail lister between the queue's messages and the table: the end of a list, the late
// answers of the DNS blacklists and the community service (emitted on the real lookup
// singletons), automatic deletion, deletion reports, rescans and the seen list.

#include "mailbox_fixture.h"

#include "app/records/vl_file_cache.h"
#include "app/records/vl_history.h"
#include "app/records/vl_seen_email_list.h"
#include "data/store_list_matches.h"
#include "data/store_tools.h"
#include "engine/VLDNSRBL.h"
#include "engine/VLTM.h"

#include "DnsPeer.h"
#include "DnsServer.h"
#include "LoopWatch.h"
#include "ScriptedPeer.h"
#include "ServerProcess.h"
#include "StderrCapture.h"
#include "held_community.h"

#include <QElapsedTimer>
#include <QFile>
#include <QProgressBar>
#include <QRegularExpression>
#include <QScopeGuard>
#include <QSignalSpy>
#include <QTimer>

#include <malloc.h>

using namespace Qt::Literals::StringLiterals;

using namespace mailboxtest;

namespace {

DataEmailMessage mail(const QString &account, const QString &uid, const QString &from = u"a@example.org"_s) {
    DataEmailMessage m;
    m.account = account;
    m.uid = uid;
    m.subject = m.encSubject = u"subject "_s + uid;
    m.messageID = uid + u"@example.org"_s;
    m.from = m.encFrom = m.rawFrom = from;
    m.raw.append(QByteArray("Subject: subject " + uid.toLatin1() + "\r\n\r\nbody\r\n"));
    // A short message: its listing holds all of it, as a client says of one.
    m.complete = true;
    return m;
}

// Bytes this process has taken from the heap and not given back.
// Whatever a test's outcome, nothing is left waiting on the blacklist and community services
// when it ends.
void letLookupsGo(vltest::DnsPeer &dns, apptest::HeldCommunity &community) {
    VLDNSRBL::self().cancelAll();
    VLTM::self().cancelAll();
    dns.releaseAll();
    community.close();
    community.answerAll(false);
    EXPECT_TRUE(vltest::waitUntil([] { return !VLDNSRBL::self().busy() && !VLTM::self().busy(); }));
    qunsetenv("VL_TM_HOST");
}

qint64 heapInUse() {
    const struct mallinfo2 info = mallinfo2();
    return qint64(info.uordblks) + qint64(info.hblkhd);
}

// A message whose relay is 1.2.3.4, with a body of the given size.
DataEmailMessage relayedMail(const QString &account, const QString &uid, qsizetype bodyBytes) {
    QByteArray raw = "Received: from relay.example (relay.example [1.2.3.4]) by mx.example.org\r\n"
                     "From: a@example.org\r\nSubject: subject " +
                     uid.toLatin1() + "\r\nMessage-ID: <" + uid.toLatin1() + "@example.org>\r\n\r\n";
    raw += QByteArray(bodyBytes, 'x');
    DataEmailMessage m;
    m.loadEmail(SODataArray(raw));
    m.account = account;
    m.uid = uid;
    m.complete = true;
    return m;
}

class MailLister : public MailBoxTest {
protected:
    void SetUp() override {
        MailBoxTest::SetUp();
        StoreTools::tools()->origin = DataToolsOrigin();
        StoreTools::tools()->tm = DataToolsTM();
        home = pop3Account(u"Home"_s, u"127.0.0.1"_s, 9, u"user"_s, u"secret"_s);
        work = imapAccount(u"Work"_s, u"127.0.0.1"_s, 9, u"user"_s, u"secret"_s, false);
        storeAccounts({home, work});
    }

    // One check of the account as the queue reports it: each message, then the list.
    void deliver(const DataAccount &account, const QStringList &uids, bool timed = false) {
        DataEmailList list;
        for (const QString &uid : uids) {
            const DataEmailMessage m = mail(account.name(), uid);
            lister->slotMessageData(account, m, timed);
            list << m;
        }
        lister->slotMessageData(account, list, timed);
    }
    VLScannerItem *row(const QString &account, const QString &uid) const {
        return VLScannerItem::findMessage(account + u'_' + uid);
    }
    QStringList uids() const {
        QStringList out;
        for (int r = 0; r < table()->numVirtualRows(); ++r)
            out << table()->scannerItem(r)->account() + u' ' + table()->scannerItem(r)->message().uid;
        return out;
    }

    // A POP3 account whose server greets, then stalls a while and hangs up: the queue stays
    // busy with it meanwhile.
    static DataAccount stallingAccount(vltest::ScriptedPeer &peer, const QString &name) {
        peer.loadDialogue(QStringLiteral(VL_TEST_DATA_DIR "/dialogues/pop3_greet_then_stall.txt"));
        EXPECT_TRUE(peer.start());
        return pop3Account(name, peer.host(), peer.serverPort(), u"user"_s, u"secret"_s);
    }

    DataAccount home;
    DataAccount work;
};

// ---------------------------------------------------------------- end of a list

TEST_F(MailLister, EndOfListRemovesOnlyThatAccountsGoneRowsAndCountsNewOnes) {
    deliver(home, {u"1"_s, u"2"_s, u"3"_s}, true);
    deliver(work, {u"1"_s});
    EXPECT_EQ(recorder->starting(u"newMail"_s),
              (QStringList{u"newMail any=1 timed=1"_s, u"newMail any=1 timed=0"_s}));
    VLScannerItem *three = row(u"Home"_s, u"3"_s);
    three->setDeleteChecked(QString(), true);

    // A second check of Home: 2 is gone, 4 is new, the others keep their rows and marks.
    deliver(home, {u"1"_s, u"3"_s, u"4"_s});
    EXPECT_EQ(uids(), (QStringList{u"Home 1"_s, u"Home 3"_s, u"Work 1"_s, u"Home 4"_s}));
    EXPECT_EQ(row(u"Home"_s, u"3"_s), three);
    EXPECT_TRUE(three->isDeleteChecked());
    EXPECT_EQ(recorder->starting(u"newMail"_s).last(), u"newMail any=1 timed=0"_s);
    deliver(home, {u"1"_s, u"3"_s, u"4"_s});
    EXPECT_EQ(recorder->starting(u"newMail"_s).last(), u"newMail any=0 timed=0"_s);

    deliver(home, {});
    EXPECT_EQ(uids(), QStringList{u"Work 1"_s});
    EXPECT_EQ(progressText(), u"Home: Mailbox is empty"_s);
}

// A row is the message it shows. A listing that names a listed uid with another message (the
// id used again, the mailbox recreated) replaces the row, and the marks set for the message
// that left go with it; the same message listed again keeps its row and marks.
TEST_F(MailLister, AUidThatNamesAnotherMessageGetsARowOfItsOwn) {
    using Change = std::function<void(DataEmailMessage &)>;
    const Change none = [](DataEmailMessage &) {};
    const struct {
        const char *name;
        Change first;
        Change second;
        bool replaced;
    } cases[] = {
        {"the same message again", none, none, false},
        {"a size where the first listing gave none", none, [](DataEmailMessage &m) { m.listedSize = 300; },
         false},
        {"a UIDVALIDITY where the first listing gave none", none,
         [](DataEmailMessage &m) { m.uidValidity = 8; }, false},
        {"another Message-ID", none, [](DataEmailMessage &m) { m.messageID = u"other@example.org"_s; }, true},
        {"another size on the server", [](DataEmailMessage &m) { m.listedSize = 300; },
         [](DataEmailMessage &m) { m.listedSize = 301; }, true},
        {"another UIDVALIDITY", [](DataEmailMessage &m) { m.uidValidity = 7; },
         [](DataEmailMessage &m) { m.uidValidity = 8; }, true},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        table()->setNumVirtualRows(0);
        const auto check = [&](const Change &change) {
            DataEmailMessage m = mail(u"Work"_s, u"1"_s);
            change(m);
            lister->slotMessageData(work, m, false);
            lister->slotMessageData(work, DataEmailList{m}, false);
            return m;
        };
        check(c.first);
        row(u"Work"_s, u"1"_s)->setDeleteChecked(QString(), true);
        const DataEmailMessage second = check(c.second);
        ASSERT_EQ(uids(), QStringList{u"Work 1"_s});
        const VLScannerItem *now = row(u"Work"_s, u"1"_s);
        EXPECT_EQ(now->isDeleteChecked(), !c.replaced);
        EXPECT_EQ(recorder->starting(u"newMail"_s).last(),
                  c.replaced ? u"newMail any=1 timed=0"_s : u"newMail any=0 timed=0"_s);
        if (c.replaced) {
            EXPECT_EQ(now->packed().messageID, second.messageID);
            EXPECT_EQ(now->packed().listedSize, second.listedSize);
            EXPECT_EQ(now->packed().uidValidity, second.uidValidity);
        }
    }
}

TEST_F(MailLister, SeenMessagesAreKeyedByIdentityAndHiddenWhenAsked) {
    StoreOptions::options()->display.readDisplay = false;
    DataEmailMessage noId = mail(u"Home"_s, u"2"_s);
    noId.messageID.clear();
    noId.date = u"Mon, 2 Jan 2006 10:20:30 -0800"_s;
    VLSeenEmailList *seen = VLSeenEmailList::self();
    seen->add(u"Home"_s, u"1@example.org"_s);
    seen->add(u"Home"_s, noId.identifier()); // subject "_" date without a Message-ID
    seen->add(u"Home"_s, u"gone@example.org"_s);
    seen->setTm(u"Home"_s, u"1@example.org"_s);

    lister->slotLoggedIn(home, false);
    const DataEmailMessage one = mail(u"Home"_s, u"1"_s);
    lister->slotMessageData(home, one, false);
    lister->slotMessageData(home, noId, false);
    lister->slotMessageData(home, DataEmailList{one, noId}, false);

    for (const QString &uid : {u"1"_s, u"2"_s}) {
        SCOPED_TRACE(uid.toStdString());
        VLScannerItem *item = row(u"Home"_s, uid);
        ASSERT_TRUE(item);
        EXPECT_TRUE(item->isMessageRead());
        EXPECT_TRUE(item->status().hide);
        EXPECT_TRUE(table()->isRowHidden(item->row()));
    }
    EXPECT_FALSE(row(u"Home"_s, u"1"_s)->hasReport());
    // Hidden, yet still new mail.
    EXPECT_EQ(recorder->starting(u"newMail"_s), QStringList{u"newMail any=1 timed=0"_s});
    EXPECT_EQ(progressText(), u"2 emails hidden from list"_s);
    // The list's end has the file written on a thread of its own.
    seen->waitForWrite();
    EXPECT_TRUE(seenFileHas(u"Home"_s, u"1@example.org"_s));
    EXPECT_TRUE(seenFileHas(u"Home"_s, noId.identifier()));
    EXPECT_FALSE(seenFileHas(u"Home"_s, u"gone@example.org"_s));
}

// ---------------------------------------------------------------- late answers

TEST_F(MailLister, BlacklistAnswerTakesOnlyRowsWithoutVerdict) {
    DataToolsOrigin &origin = StoreTools::tools()->origin;
    origin.markForDeletion = true;
    origin.markForBouncing = true;
    origin.displayOrHide = 2;
    origin.addToBlacklist = true;
    origin.whence = 1;
    StoreTools::tools()->learning.spam.colorRow = true;
    StoreTools::tools()->learning.spam.useColor = u"#ff0000"_s;
    deliver(home, {u"plain"_s, u"bayes"_s, u"friend"_s});
    row(u"Home"_s, u"bayes"_s)->status().klass = 1;
    row(u"Home"_s, u"friend"_s)->status().klass = 3;

    for (const QString &uid : {u"plain"_s, u"bayes"_s, u"friend"_s, u"none"_s})
        Q_EMIT VLDNSRBL::self().sigRBLMatched(u"List <b>"_s, u"127.0.0.2"_s, u"Home_"_s + uid);

    const VLScannerItem *plain = row(u"Home"_s, u"plain"_s);
    const DataEmailStatus &s = plain->status();
    EXPECT_EQ(s.status, u"List <b>"_s);
    EXPECT_TRUE(s.reason.endsWith(u"<nobr>*  Realtime Blackhole List</nobr><br/>"_s));
    EXPECT_FALSE(s.reason.contains(u"<b>"_s));
    EXPECT_EQ(s.klass, 6);
    EXPECT_TRUE(s.logging & 0x400);
    EXPECT_TRUE(plain->isDeleteChecked());
    EXPECT_TRUE(plain->isBounceChecked());
    EXPECT_TRUE(s.markBlacklist);
    EXPECT_FALSE(s.autoDelete);
    EXPECT_EQ(s.bgColor, u"#ff0000"_s);
    EXPECT_TRUE(table()->isRowHidden(plain->row()));
    for (const QString &uid : {u"bayes"_s, u"friend"_s}) {
        const DataEmailStatus &other = row(u"Home"_s, uid)->status();
        EXPECT_NE(other.klass, 6) << uid.toStdString();
        EXPECT_FALSE(other.logging & 0x400) << uid.toStdString();
        EXPECT_FALSE(row(u"Home"_s, uid)->isDeleteChecked()) << uid.toStdString();
    }
}

TEST_F(MailLister, CommunityAnswerSparesTheUsersOwnVerdictsAndIsLogged) {
    StoreTools::tools()->tm.markForDeletion = true;
    StoreTools::tools()->tm.whence = 2;
    struct Case {
        const char *uid;
        int klass;
        int logging;
        bool found;
        bool applied;
    };
    const Case cases[] = {
        {"plain", 0, 0, true, true},          {"bayes", 1, 0x200, true, true},
        {"blacklisted", 4, 0x80, true, true}, {"friend", 3, 0x40, true, false},
        {"legit", 5, 0x20, true, false},      {"unknown", 0, 0, false, false},
    };
    QStringList all;
    for (const Case &c : cases)
        all << QLatin1String(c.uid);
    deliver(home, all);
    for (const Case &c : cases) {
        VLScannerItem *item = row(u"Home"_s, QLatin1String(c.uid));
        item->status().klass = c.klass;
        item->status().logging = c.logging;
        item->setReportChecked(QString(), true);
    }
    for (const Case &c : cases)
        Q_EMIT VLTM::self().sigTMDone(u"Home_"_s + QLatin1String(c.uid), c.found);
    for (const Case &c : cases) {
        SCOPED_TRACE(c.uid);
        const VLScannerItem *item = row(u"Home"_s, QLatin1String(c.uid));
        const DataEmailStatus &s = item->status();
        EXPECT_EQ(s.klass == 7, c.applied);
        EXPECT_EQ(bool(s.logging & 0x004), c.applied);
        EXPECT_EQ(s.status == u"Known Spam"_s, c.applied);
        EXPECT_EQ(s.autoDelete, c.applied);
        EXPECT_EQ(item->isDeleteChecked(), c.applied);
        // Reported by the community already: no second report, and a checked box counts.
        EXPECT_EQ(item->hasReport(), !c.applied);
        EXPECT_EQ(bool(s.logging & 0x008), c.applied);
    }
}

// ---------------------------------------------------------------- automatic deletion

TEST_F(MailLister, AutoDeletionQueuesEachMessageOnceAndKeepsItsCopyFirst) {
    vltest::ScriptedPeer peer;
    const DataAccount account = stallingAccount(peer, u"Home"_s);
    storeAccounts({account, work});

    deliver(account, {u"1"_s, u"2"_s});
    VLScannerItem *one = row(u"Home"_s, u"1"_s);
    one->status().autoDelete = true;
    // What the log on disk said as the deletion started.
    QStringList loggedAtStart;
    QObject context;
    QObject::connect(MailBox::self(), &MailBox::sigConnecting, &context, [&](const DataAccount &, bool del) {
        if (del && loggedAtStart.isEmpty())
            loggedAtStart = folder().mailLog(
                [](const DataEmailSummary &e) { return e.uid + u' ' + QString::number(e.logging, 16); });
    });
    // The list ends with the queue idle and no lookup running: the deletion goes out, once
    // the log that marks it is on disk (written on its own thread).
    deliver(account, {u"1"_s, u"2"_s});
    ASSERT_EQ(MailBox::self()->queue().size(), 1);
    EXPECT_EQ(MailBox::self()->queue().first().action, MailBoxRequest::Delete);
    EXPECT_EQ(MailBox::self()->queue().first().ids, QStringList{u"1"_s});
    ASSERT_TRUE(vltest::waitUntil([&] { return !loggedAtStart.isEmpty(); }));
    EXPECT_EQ(recorder->starting(u"connecting"_s), QStringList{u"connecting Home delete"_s});
    EXPECT_EQ(loggedAtStart, (QStringList{u"1 2"_s, u"end"_s}));
    // Kept before deleting: in the recycle bin and in the mail log.
    EXPECT_EQ(VLFileCache::self()->bytes(u"1@example.org"_s), QByteArray(one->message().raw));
    ASSERT_EQ(VLHistory::self()->emailList()->size(), 1);
    EXPECT_TRUE(VLHistory::self()->emailList()->first()->logging & 0x002);

    // A second list end while the deletion is still under way queues nothing again.
    deliver(account, {u"1"_s, u"2"_s});
    EXPECT_EQ(MailBox::self()->queue().size(), 1);

    // The server hangs up: the deletion failed. The queue's idle check does not retry it: a
    // short look, ended early by a request or a connection that does.
    ASSERT_TRUE(vltest::waitUntil([] { return !MailBox::self()->busy(); }));
    ASSERT_TRUE(vltest::waitUntil([&] { return !recorder->errors.isEmpty(); }));
    EXPECT_FALSE(vltest::waitUntil(
        [&] { return !MailBox::self()->queue().isEmpty() || peer.connections() > 1; }, 300));
    EXPECT_TRUE(MailBox::self()->queue().isEmpty());
    EXPECT_EQ(peer.connections(), 1);
    EXPECT_EQ(recorder->errors.size(), 1);
    // ...but the account's next check does, once.
    deliver(account, {u"1"_s, u"2"_s});
    EXPECT_EQ(MailBox::self()->queue().size(), 1);
    ASSERT_TRUE(vltest::waitUntil([&] { return peer.connections() == 2; }));
}

// The sender was just blacklisted with automatic deletion: a list that ends while the rows
// are being judged anew waits for all their new verdicts, and then deletes them together.
TEST_F(MailLister, AutoDeletionWaitsForTheRowsBeingJudgedAnew) {
    vltest::ScriptedPeer peer;
    const DataAccount account = stallingAccount(peer, u"Home"_s);
    storeAccounts({account, work});
    QStringList ids;
    for (int i = 1; i <= 50; ++i)
        ids << QString::number(i);
    deliver(account, ids);
    ASSERT_TRUE(MailBox::self()->queue().isEmpty());

    StoreTools::tools()->blacklist.action = 2;
    StoreListEmailMatch::blacklist()->add(mail(u"Home"_s, u"x"_s));
    lister->setSliceMs(0);
    lister->slotDoRescan();
    QCoreApplication::processEvents();
    ASSERT_TRUE(lister->rescanning());
    ASSERT_TRUE(row(u"Home"_s, u"1"_s)->status().autoDelete);
    deliver(account, ids);
    EXPECT_TRUE(MailBox::self()->queue().isEmpty());

    ASSERT_TRUE(vltest::waitUntil([&] { return !MailBox::self()->queue().isEmpty(); }));
    EXPECT_FALSE(lister->rescanning());
    ASSERT_EQ(MailBox::self()->queue().size(), 1);
    EXPECT_EQ(MailBox::self()->queue().first().ids.size(), ids.size());
}

// From the moment a rule changes the verdicts are out of date, though the pass that judges
// the rows anew starts a while later: a queue that runs dry meanwhile deletes nothing on the
// old rules, and processing meanwhile judges the rows first.
TEST_F(MailLister, ARuleChangeHoldsDeletionBeforeTheRowsAreJudgedAnew) {
    vltest::ScriptedPeer busyServer;
    const DataAccount other = stallingAccount(busyServer, u"Other"_s);
    storeAccounts({home, other});
    StoreTools::tools()->blacklist.action = 2;
    StoreListEmailMatch *blacklist = StoreListEmailMatch::blacklist();
    blacklist->add(mail(u"Home"_s, u"x"_s));
    // Home's list ends while another account's check is under way: its deletion waits.
    MailBox::self()->download(other, false);
    MailBox::self()->go();
    deliver(home, {u"1"_s, u"2"_s});
    ASSERT_TRUE(row(u"Home"_s, u"1"_s)->status().autoDelete);
    ASSERT_EQ(MailBox::self()->queue().size(), 1);

    // The user takes the sender off the blacklist, and the stalled check ends at once.
    blacklist->remove(mail(u"Home"_s, u"x"_s));
    Q_EMIT blacklist->changed();
    EXPECT_TRUE(lister->rescanning());
    MailBox::self()->stop();
    const auto deleting = [this] { return !recorder->starting(u"connecting Home delete"_s).isEmpty(); };
    EXPECT_FALSE(vltest::waitUntil(deleting, 200)) << "deleted on the rules as they were";
    ASSERT_TRUE(vltest::waitUntil([this] { return !lister->rescanning(); }));
    EXPECT_FALSE(row(u"Home"_s, u"1"_s)->status().autoDelete);
    QCoreApplication::processEvents();
    EXPECT_FALSE(deleting());

    // Back on the blacklist and processed at once: the rows are judged before anything is
    // carried out.
    blacklist->add(mail(u"Home"_s, u"x"_s));
    Q_EMIT blacklist->changed();
    lister->processMail();
    EXPECT_EQ(row(u"Home"_s, u"1"_s)->status().klass, DataEmailStatus::KlassBlacklist);
}

TEST_F(MailLister, AutoDeletionWaitsUntilTheQueueIsIdle) {
    vltest::ScriptedPeer busyServer;
    const DataAccount other = stallingAccount(busyServer, u"Other"_s);
    storeAccounts({home, other});
    deliver(home, {u"1"_s});
    row(u"Home"_s, u"1"_s)->status().autoDelete = true;
    // Another account's check is under way when Home's list ends: the deletion waits.
    MailBox::self()->download(other, false);
    MailBox::self()->go();
    deliver(home, {u"1"_s});
    ASSERT_EQ(MailBox::self()->queue().size(), 1);
    EXPECT_EQ(MailBox::self()->queue().first().action, MailBoxRequest::Download);
    // The check fails and the queue runs dry: now the deletion goes out. Its server refuses at
    // once, so the request is seen as it starts, not by looking at the queue later.
    // What the queue had said by then is read at the same moment: the refused delete may end
    // before the test looks again.
    QList<MailBoxRequest> started;
    QStringList saidBefore;
    QObject context;
    QObject::connect(MailBox::self(), &MailBox::sigConnecting, &context,
                     [this, &started, &saidBefore](const DataAccount &, bool del) {
                         if (!del || MailBox::self()->queue().isEmpty() || !started.isEmpty())
                             return;
                         started.append(MailBox::self()->queue().first());
                         saidBefore =
                             recorder->events.filter(QRegularExpression(u"^(busy|idle|connecting)"_s));
                     });
    ASSERT_TRUE(vltest::waitUntil([&started] { return !started.isEmpty(); }));
    EXPECT_EQ(started.first().action, MailBoxRequest::Delete);
    EXPECT_EQ(started.first().ids, QStringList{u"1"_s});
    EXPECT_EQ(started.first().account.name(), u"Home"_s);
    // Whoever else heard of the idle queue heard it before the deletion started; the queue is
    // busy again while the deletion waits for the log that marks it.
    EXPECT_EQ(saidBefore, (QStringList{u"connecting Other"_s, u"busy"_s, u"idle"_s, u"busy"_s,
                                       u"connecting Home delete"_s}));
}

// A check that ends while a run makes its copies leaves its idle report waiting in the list's
// arrivals behind its messages; the run's delete session starts before the list reaches it.
// That report tells of an idle queue that is no more: the run goes on until its own delete
// session is over (its server answers late, then hangs up), and ends once.
TEST_F(MailLister, AProcessingRunEndsWithItsDeleteSessionNotWithAnOlderIdleReport) {
    vltest::ScriptedPeer deleteServer;
    const DataAccount account = stallingAccount(deleteServer, u"Home"_s);
    storeAccounts({account, work});
    // No copies to flush to disk: the run's turns are counted, not the disk's time.
    StoreOptions::options()->summary.allowRevovery = false;
    QStringList marked;
    for (int i = 0; i < 20; ++i)
        marked << QString::number(i);
    deliver(account, marked);
    lister->commands()->run(&VLRowCommands::markAllForDeletion);

    // How many idle reports the queue had sent and the list had not yet passed on when the
    // run's delete session started, and whether the queue still worked at each end of the run.
    int idlesSent = 0;
    int idlesPassedOn = 0;
    int waitingAtDelete = -1;
    QList<bool> queueBusyAtEnd;
    QObject context;
    QObject::connect(MailBox::self(), &MailBox::sigBusy, &context, [&](bool busy) { idlesSent += !busy; });
    QObject::connect(lister.get(), &VLMailLister::sigQueueBusy, &context,
                     [&](bool busy) { idlesPassedOn += !busy; });
    QObject::connect(MailBox::self(), &MailBox::sigConnecting, &context, [&](const DataAccount &, bool del) {
        if (del && waitingAtDelete < 0)
            waitingAtDelete = idlesSent - idlesPassedOn;
    });
    QObject::connect(lister.get(), &VLMailLister::sigProcessing, &context, [&](bool running) {
        if (!running)
            queueBusyAtEnd << MailBox::self()->busy();
    });

    lister->setSliceMs(0);
    lister->processMail();
    // Another account's check ends as the run begins, as the queue reports one: its messages,
    // the end of its list and its idle queue, all waiting to be taken in one a turn. (A real
    // server cannot time its last answer to a turn of the run's slices.) Enough of them that
    // the run's two writes to disk, slow on a busy machine, end before the last is taken.
    constexpr int kWaiting = 20000;
    QStringList listed;
    for (int i = 0; i < kWaiting; ++i) {
        listed << u"w"_s + QString::number(i);
        Q_EMIT MailBox::self()->sigMessageData(work, mail(u"Work"_s, listed.last()), false);
    }
    Q_EMIT MailBox::self()->sigListEnded(work, listed, false);
    Q_EMIT MailBox::self()->sigBusy(false);
    ASSERT_GT(lister->pendingArrivals(), kWaiting);

    ASSERT_TRUE(vltest::waitUntil([&] { return waitingAtDelete >= 0; }, 60000));
    ASSERT_EQ(waitingAtDelete, 1) << "the check's idle report was not waiting when the delete session began";
    ASSERT_TRUE(vltest::waitUntil([&] { return !queueBusyAtEnd.isEmpty(); }, 60000));
    EXPECT_EQ(queueBusyAtEnd, QList<bool>{false});
    // The delete session was over by then: its server hung up, and the run heard of it.
    EXPECT_EQ(recorder->errors.size(), 1) << recorder->events.join(u'|').toStdString();
    EXPECT_FALSE(vltest::waitUntil([&] { return queueBusyAtEnd.size() > 1; }, 300));
}

TEST_F(MailLister, AutoDeletionLeavesAMessageWhoseCopyCannotBeSaved) {
    // A plain file where the recycle bin's folder belongs: no copy can be written.
    folder().write(u"cache"_s, "in the way");
    deliver(home, {u"1"_s});
    row(u"Home"_s, u"1"_s)->status().autoDelete = true;
    deliver(home, {u"1"_s});
    EXPECT_TRUE(MailBox::self()->queue().isEmpty());
    EXPECT_FALSE(MailBox::self()->busy());
    EXPECT_TRUE(progressText().endsWith(u": cannot save"_s)) << progressText().toStdString();
    EXPECT_TRUE(progressText().contains(u"cache"_s)) << progressText().toStdString();
    EXPECT_EQ(uids(), QStringList{u"Home 1"_s});
}

TEST_F(MailLister, AutoDeletionOfAnAccountThatChangedIsDropped) {
    deliver(home, {u"1"_s});
    row(u"Home"_s, u"1"_s)->status().autoDelete = true;
    DataAccount moved = home;
    moved.pop3.incoming.serverAddress = u"other.example.org"_s;
    storeAccounts({moved, work});
    deliver(home, {u"1"_s});
    EXPECT_TRUE(MailBox::self()->queue().isEmpty());
    EXPECT_FALSE(MailBox::self()->busy());
}

TEST_F(MailLister, AutoDeletionWaitsForTheBlacklistAnswerFromRealDns) {
    QString why;
    if (!vltest::DnsServer::canRun(&why))
        GTEST_SKIP() << why.toStdString();
    vltest::DnsServer dns;
    dns.addZone(u"bl.test"_s);
    dns.addRecord(u"4.3.2.1.bl.test"_s, u"127.0.0.2"_s);
    dns.start(vltest::ownLoopbackAddress());
    VLDNSRBL::self().setNameServer(dns.address());
    VLDNSRBL::self().setRBLList({u"Test List"_s, u"bl.test"_s});
    StoreTools::tools()->origin.checkDNS = true;
    StoreTools::tools()->origin.whence = 2;

    vltest::ScriptedPeer peer;
    const DataAccount account = stallingAccount(peer, u"Home"_s);
    storeAccounts({account});

    DataEmailMessage listed = mail(u"Home"_s, u"1"_s);
    listed.recvfrom = u"[1.2.3.4]"_s;
    DataEmailMessage clean = mail(u"Home"_s, u"2"_s);
    clean.recvfrom = u"[5.6.7.8]"_s;
    lister->slotMessageData(account, listed, false);
    lister->slotMessageData(account, clean, false);
    lister->slotMessageData(account, DataEmailList{listed, clean}, false);
    // The lookups still run: nothing is deleted before their answers.
    EXPECT_TRUE(MailBox::self()->queue().isEmpty());
    ASSERT_TRUE(vltest::waitUntil([] { return !MailBox::self()->queue().isEmpty(); }));
    EXPECT_FALSE(VLDNSRBL::self().busy());
    EXPECT_EQ(row(u"Home"_s, u"1"_s)->status().klass, 6);
    EXPECT_EQ(row(u"Home"_s, u"1"_s)->status().status, u"Test List"_s);
    EXPECT_EQ(MailBox::self()->queue().first().ids, QStringList{u"1"_s});
    EXPECT_EQ(row(u"Home"_s, u"2"_s)->status().klass, 0);
}

// ---------------------------------------------------------------- answers after a change

// The user changes a lookup service while its lookups are out, and their answers (a listing,
// a known message) come only after the rows were judged anew. Asked under the old settings,
// they mark nothing: a service switched off gives no verdict and deletes nothing, and one
// whose action changed gives the verdict of the lookups asked again, with the new action.
// Switching a service off empties its queue at once.
TEST_F(MailLister, AnswersAskedBeforeTheServiceChangedMarkNoRow) {
    QString why;
    if (!vltest::DnsServer::canRun(&why))
        GTEST_SKIP() << why.toStdString();
    VLDNSRBL::self().setNameServer(vltest::ownLoopbackAddress());
    VLDNSRBL::self().setRBLList({u"Test List"_s, u"bl.test"_s});
    struct Case {
        const char *name;
        bool community;
        void (*change)(DataTools &);
        int verdict; // the rows' class in the end
    };
    const Case cases[] = {
        {"blacklists off", false, [](DataTools &t) { t.origin.checkDNS = false; }, 0},
        {"blacklist action", false, [](DataTools &t) { t.origin.whence = 1; }, 6},
        {"community off", true, [](DataTools &t) { t.tm.enableTM = false; }, 0},
        {"community action", true, [](DataTools &t) { t.tm.whence = 1; }, 7},
    };
    constexpr int kRows = VLDNSRBL::Workers + 2;
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        DataTools &tools = *StoreTools::tools();
        tools.origin = DataToolsOrigin();
        tools.tm = DataToolsTM();
        // Listed or known: marked for deletion, deleted automatically.
        tools.origin.checkDNS = !c.community;
        tools.tm.enableTM = c.community;
        tools.origin.markForDeletion = tools.tm.markForDeletion = true;
        tools.origin.whence = tools.tm.whence = 2;
        vltest::DnsPeer dns(vltest::ownLoopbackAddress());
        apptest::HeldCommunity community;
        ASSERT_TRUE(community.start());
        qputenv("VL_TM_HOST", community.host().toLatin1());
        const auto letGo = qScopeGuard([&] { letLookupsGo(dns, community); });

        const QString prefix = QString::fromLatin1(c.name).replace(u' ', u'-') + u'-';
        const qsizetype deletions = recorder->starting(u"connecting Home delete"_s).size();
        DataEmailList list;
        for (int i = 1; i <= kRows; ++i) {
            const DataEmailMessage m = relayedMail(u"Home"_s, prefix + QString::number(i), 10);
            lister->slotMessageData(home, m, false);
            list << m;
        }
        lister->slotMessageData(home, list, false);
        ASSERT_TRUE(vltest::waitUntil(
            [&] { return c.community ? community.paths().size() == VLTM::Workers : !dns.held().isEmpty(); }));
        const int waiting = c.community ? VLTM::self().queued() : VLDNSRBL::self().queued();
        ASSERT_EQ(waiting, kRows - VLDNSRBL::Workers);

        // The user's change, saved as the tools dialog saves it; the rows are judged anew.
        vltest::StderrCapture capture;
        c.change(tools);
        StoreTools::tools()->setChanged(true);
        if (c.verdict == 0) {
            EXPECT_EQ(c.community ? VLTM::self().queued() : VLDNSRBL::self().queued(), 0);
        }
        ASSERT_TRUE(capture.waitFor("VLMailLister::slotDoRescan: called"));
        ASSERT_TRUE(vltest::waitUntil([this] { return !lister->rescanning(); }));

        // Now the answers come, to the lookups asked before and to any asked again.
        dns.answerAtOnce(u".bl.test"_s, u"127.0.0.2"_s);
        dns.answer(u"4.3.2.1.bl.test"_s, u"127.0.0.2"_s);
        ASSERT_TRUE(vltest::waitUntil([&] {
            community.answerAll(true);
            return !VLDNSRBL::self().busy() && !VLTM::self().busy();
        }));
        for (int i = 1; i <= kRows; ++i) {
            const VLScannerItem *item = row(u"Home"_s, prefix + QString::number(i));
            ASSERT_TRUE(item);
            EXPECT_EQ(item->status().klass, c.verdict) << i;
            EXPECT_FALSE(item->status().autoDelete) << i;
            EXPECT_EQ(item->isDeleteChecked(), c.verdict != 0) << i;
        }
        // Nothing is deleted: a look as long as a deletion takes to start, ended early by one.
        EXPECT_FALSE(vltest::waitUntil(
            [&] { return recorder->starting(u"connecting Home delete"_s).size() > deletions; }, 500));
    }
}

// ---------------------------------------------------------------- lookup queues

// The blacklist and community lookups never answer while the rows are judged anew, twice:
// each service keeps one waiting lookup per message, and what waits is not the message.
TEST_F(MailLister, RescansKeepOneWaitingLookupPerMessageAndNotTheMessage) {
    QString why;
    if (!vltest::DnsServer::canRun(&why))
        GTEST_SKIP() << why.toStdString();
    vltest::DnsPeer dns(vltest::ownLoopbackAddress());
    VLDNSRBL::self().setNameServer(vltest::ownLoopbackAddress());
    VLDNSRBL::self().setRBLList({u"Test List"_s, u"bl.test"_s});
    apptest::HeldCommunity community;
    ASSERT_TRUE(community.start());
    qputenv("VL_TM_HOST", community.host().toLatin1());
    StoreTools::tools()->origin.checkDNS = true;
    StoreTools::tools()->tm.enableTM = true;
    const auto letGo = qScopeGuard([&] { letLookupsGo(dns, community); });

    constexpr int kRows = 60;
    constexpr qsizetype kBody = 256 * 1024;
    DataEmailList list;
    for (int i = 0; i < kRows; ++i) {
        const DataEmailMessage m = relayedMail(u"Home"_s, QString::number(i), kBody);
        lister->slotMessageData(home, m, false);
        list << m;
    }
    lister->slotMessageData(home, list, false);
    list.clear();
    ASSERT_GT(VLDNSRBL::self().queued(), 0);
    ASSERT_GT(VLTM::self().queued(), 0);
    // The running lookups have asked: their connections and buffers are in place.
    ASSERT_TRUE(vltest::waitUntil(
        [&] { return !dns.asked().isEmpty() && community.paths().size() == VLTM::Workers; }));

    const qint64 before = heapInUse();
    for (int pass = 1; pass <= 2; ++pass) {
        lister->slotDoRescan();
        ASSERT_TRUE(vltest::waitUntil([this] { return !lister->rescanning(); }));
        EXPECT_LE(VLDNSRBL::self().queued(), kRows) << "pass " << pass;
        EXPECT_LE(VLTM::self().queued(), kRows) << "pass " << pass;
    }
    const qint64 grown = heapInUse() - before;
    std::fprintf(stderr, "waiting: %d blacklist, %d community lookups; heap grown by %lld bytes\n",
                 VLDNSRBL::self().queued(), VLTM::self().queued(), static_cast<long long>(grown));
    // A message copy a lookup would hold is over kBody: all that waits stays below one.
    EXPECT_LT(grown, kBody);
}

// ---------------------------------------------------------------- progress

// Counts the paint events a widget receives.
class Paints : public QObject {
public:
    explicit Paints(QWidget *widget) { widget->installEventFilter(this); }
    int count = 0;

protected:
    bool eventFilter(QObject *, QEvent *event) override {
        if (event->type() == QEvent::Paint)
            ++count;
        return false;
    }
};

// A listing reports every message. The bar and its text change at most ten times a second and
// are never painted inside a report; the latest count shows after its wait unless a newer
// text took its place, and a finished count shows at once.
TEST_F(MailLister, ProgressIsShownAtMostTenTimesASecondAndItsEndAtOnce) {
    lister->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(lister.get()));
    auto *bar = lister->findChild<QProgressBar *>(u"progressbar"_s);
    ASSERT_TRUE(bar);
    QSignalSpy values(bar, &QProgressBar::valueChanged);
    Paints paints(bar);
    const auto report = [&](int total, int done) {
        lister->slotProgress(home, u"Retrieving message %1 of %2"_s.arg(done).arg(total), total, done);
    };

    QElapsedTimer clock;
    clock.start();
    for (int done = 1; done < 2000; ++done)
        report(2000, done);
    const qint64 took = clock.elapsed();
    EXPECT_EQ(paints.count, 0);
    EXPECT_LE(values.count(), 2 + took / VLMailLister::kProgressIntervalMs);
    QTRY_COMPARE(bar->value(), 1999);
    EXPECT_EQ(progressText(), u"Home: Retrieving message 1999 of 2000"_s);
    QTRY_VERIFY(paints.count > 0);

    paints.count = 0;
    report(2000, 2000);
    EXPECT_EQ(bar->value(), 2000);
    EXPECT_EQ(progressText(), u"Home: Retrieving message 2000 of 2000"_s);
    EXPECT_EQ(paints.count, 0);

    // A count waiting for its turn when the list ends: the end's text stays.
    report(5, 1);
    deliver(home, {});
    EXPECT_EQ(progressText(), u"Home: Mailbox is empty"_s);
    QTest::qWait(3 * VLMailLister::kProgressIntervalMs);
    EXPECT_EQ(progressText(), u"Home: Mailbox is empty"_s);
    EXPECT_EQ(bar->value(), 2000);
}

TEST_F(MailLister, TheEndOfAListWaitsForASliceOfItsOwn) {
    // However long a slice may run, the end of a list (work over every row) is not added to
    // one that already took in messages: the window gets a turn in between.
    lister->setSliceMs(60000);
    const QStringList uids{u"a"_s, u"b"_s, u"c"_s};
    bool ended = false;
    bool turnBeforeEnd = false;
    QObject::connect(lister.get(), &VLMailLister::sigNewMail, lister.get(), [&] { ended = true; });
    QTimer tick;
    tick.setInterval(0);
    QObject::connect(&tick, &QTimer::timeout, &tick, [&] {
        if (!ended && table()->numVirtualRows() == int(uids.size()))
            turnBeforeEnd = true;
    });
    tick.start();
    for (const QString &uid : uids)
        Q_EMIT MailBox::self()->sigMessageData(home, mail(home.name(), uid), false);
    Q_EMIT MailBox::self()->sigListEnded(home, uids, false);
    QTRY_VERIFY(ended);
    EXPECT_TRUE(turnBeforeEnd);
    EXPECT_EQ(lister->pendingArrivals(), 0);
    EXPECT_EQ(table()->numVirtualRows(), int(uids.size()));
}

// A big list through the queue, one arrival per slice: its end works through the rows over
// many turns of the event loop, never holding it long, and comes to what it came to in one
// piece: the gone rows leave, the other account's row stays, the new one counts once.
TEST_F(MailLister, TheEndOfABigListYieldsAndKeepsItsResults) {
    constexpr int kCount = 3000;
    QStringList listed;
    QStringList expected;
    for (int i = 0; i < kCount; ++i) {
        listed << QString::number(i);
        expected << u"Home "_s + listed.last();
    }
    deliver(home, listed + QStringList{u"gone-a"_s, u"gone-b"_s});
    deliver(work, {u"w"_s});
    const qsizetype endsBefore = recorder->starting(u"newMail"_s).size();

    lister->setSliceMs(0);
    int endTurns = 0; // turns of the loop after the last row came in, before the end
    bool ended = false;
    QObject::connect(lister.get(), &VLMailLister::sigNewMail, lister.get(), [&] { ended = true; });
    QTimer tick;
    tick.setInterval(0);
    QObject::connect(&tick, &QTimer::timeout, &tick, [&] {
        if (!ended && table()->numVirtualRows() == kCount + 4 && lister->pendingArrivals() > 0)
            ++endTurns;
    });
    tick.start();
    vltest::LoopWatch watch;
    Q_EMIT MailBox::self()->sigMessageData(home, mail(home.name(), u"new"_s), false);
    Q_EMIT MailBox::self()->sigListEnded(home, listed + QStringList{u"new"_s}, false);
    ASSERT_TRUE(vltest::waitUntil([&] { return ended; }, 60000));
    EXPECT_LT(watch.longestHold(), vltest::LoopWatch::kLimitMs);
    EXPECT_LT(watch.mostFreshBytes(), vltest::LoopWatch::kFreshLimitBytes);
    EXPECT_GT(endTurns, 10);

    EXPECT_EQ(uids(), expected + (QStringList{u"Work w"_s, u"Home new"_s}));
    EXPECT_EQ(recorder->starting(u"newMail"_s).mid(endsBefore), QStringList{u"newMail any=1 timed=0"_s});
    EXPECT_EQ(lister->pendingArrivals(), 0);
}

// What may happen to the rows while the end of a list is worked through: the gone rows are
// found where they are then, and a list cleared or a window closed meanwhile costs nothing.
TEST_F(MailLister, RowsThatChangeWhileAListEndsAreTakenAsTheyAreThen) {
    enum Change { DeletionReports, Sort, Cleared, Closed };
    const struct {
        const char *name;
        Change change;
    } cases[] = {
        {"deletion reports", DeletionReports}, {"sort", Sort}, {"cleared", Cleared}, {"closed", Closed}};
    constexpr int kCount = 1000;
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        TearDown();
        SetUp();
        QStringList listed;
        QStringList expected;
        for (int i = 0; i < kCount; ++i) {
            listed << QString::number(i);
            if (c.change != DeletionReports || i % 100 != 0 || i >= 800)
                expected << u"Home "_s + listed.last();
        }
        deliver(home, QStringList{u"gone-a"_s} + listed + QStringList{u"gone-b"_s});
        deliver(work, {u"w"_s});
        expected << u"Work w"_s;
        if (c.change == Cleared)
            expected.clear();

        lister->setSliceMs(0);
        int ends = 0;
        QObject::connect(lister.get(), &VLMailLister::sigNewMail, lister.get(), [&] { ++ends; });
        int turns = 0;
        bool acted = false;
        QTimer tick;
        tick.setInterval(0);
        QObject::connect(&tick, &QTimer::timeout, &tick, [&] {
            ++turns;
            // Once the pass over the rows has begun: the first row is found gone.
            const VLScannerItem *first = acted ? nullptr : row(u"Home"_s, u"gone-a"_s);
            if (!first || !first->isGone())
                return;
            acted = true;
            ASSERT_GT(lister->pendingArrivals(), 0);
            switch (c.change) {
            case DeletionReports:
                // Eight reports remove their rows at once.
                for (int i = 0; i < 8; ++i)
                    lister->slotDeleted(home, QString::number(i * 100));
                break;
            case Sort:
                table()->sortItems(table()->mapFieldToCol(VLMailTable::Subject), Qt::DescendingOrder);
                break;
            case Cleared:
                table()->setNumVirtualRows(0);
                break;
            case Closed:
                lister.reset();
                break;
            }
        });
        tick.start();
        Q_EMIT MailBox::self()->sigListEnded(home, listed, false);
        if (c.change == Closed) {
            ASSERT_TRUE(vltest::waitUntil([&] { return acted && turns > 50; }));
            EXPECT_EQ(ends, 0);
            continue;
        }
        ASSERT_TRUE(vltest::waitUntil([&] { return ends > 0; }));
        QTest::qWait(20);
        EXPECT_TRUE(acted);
        EXPECT_EQ(ends, 1);
        QStringList now = uids();
        now.sort();
        expected.sort();
        EXPECT_EQ(now, expected);
    }
}

// ---------------------------------------------------------------- deletion reports, rescans

TEST_F(MailLister, DeletionReportsRemoveEightAtOnceAndFewerAfterTheDelay) {
    QStringList all;
    for (int i = 1; i <= 11; ++i)
        all << QString::number(i);
    deliver(home, all);
    ASSERT_EQ(table()->numVirtualRows(), 11);
    for (int i = 1; i <= 8; ++i)
        lister->slotDeleted(home, QString::number(i));
    EXPECT_EQ(uids(), (QStringList{u"Home 9"_s, u"Home 10"_s, u"Home 11"_s}));
    lister->slotDeleted(home, u"9"_s);
    lister->slotDeleted(home, u"10"_s);
    lister->slotDeleted(work, u"11"_s); // another account's uid
    lister->slotDeleted(home, u"99"_s); // no such row
    EXPECT_EQ(table()->numVirtualRows(), 3);
    ASSERT_TRUE(waitForRowsGone({u"Home 9"_s, u"Home 10"_s}));
    EXPECT_EQ(uids(), QStringList{u"Home 11"_s});
}

TEST_F(MailLister, TwoStoreChangesMakeOneRescanThatReappliesHiding) {
    StoreTools::tools()->friends.action = 2; // friends are listed hidden
    deliver(home, {u"1"_s, u"2"_s});
    EXPECT_FALSE(table()->isRowHidden(0));
    vltest::StderrCapture capture;
    StoreListEmailMatch::friends()->add(mail(u"Home"_s, u"x"_s));
    Q_EMIT StoreListEmailMatch::friends()->changed();
    // The event loop turns between the two changes; the rescan waits for more.
    QCoreApplication::processEvents();
    EXPECT_EQ(capture.text().count("VLMailLister::slotDoRescan: called"), 0);
    Q_EMIT StoreTools::tools()->changed();
    ASSERT_TRUE(capture.waitFor("VLMailLister::slotDoRescan: called"));
    // No second rescan follows: a look as long as the delay, ended early by one that does.
    EXPECT_FALSE(
        capture.waitFor("VLMailLister::slotDoRescan: called", 2, VLMailLister::kRescanDelayMs + 200));
    const QByteArray trace = capture.stop();
    EXPECT_EQ(trace.count("VLMailLister::slotRescan: called"), 2);
    EXPECT_EQ(trace.count("VLMailLister::slotDoRescan: called"), 1);
    EXPECT_EQ(row(u"Home"_s, u"1"_s)->status().klass, 3);
    EXPECT_EQ(table()->item(0, table()->mapFieldToCol(VLMailTable::Status))->text(), u"Friend"_s);
    EXPECT_TRUE(table()->isRowHidden(0));
    EXPECT_TRUE(table()->isRowHidden(1));
    EXPECT_EQ(progressText(), u"2 emails hidden from list"_s);
}

// A rescan of a long list works through it a slice at a time (here a row a slice): rows
// that leave meanwhile are passed over, rows that come meanwhile are judged as they come, and
// processing takes every new verdict before it acts.
TEST_F(MailLister, ARescanYieldsBetweenRowsAndIsWholeBeforeProcessing) {
    StoreTools::tools()->friends.action = 2; // friends are listed hidden
    constexpr int kRows = 200;
    QStringList ids;
    for (int i = 1; i <= kRows; ++i)
        ids << QString::number(i);
    deliver(home, ids);
    lister->setSliceMs(0);
    StoreListEmailMatch::friends()->add(mail(u"Home"_s, u"x"_s));
    lister->slotDoRescan();
    ASSERT_TRUE(lister->rescanning());
    EXPECT_NE(row(u"Home"_s, u"1"_s)->status().klass, 3) << "judged before the event loop ran";

    // One row leaves and one comes while the pass is under way.
    ids.removeOne(u"150"_s);
    ids << u"201"_s;
    deliver(home, ids);
    ASSERT_EQ(table()->numVirtualRows(), kRows);
    EXPECT_EQ(row(u"Home"_s, u"201"_s)->status().klass, 3);

    // The event loop's turns take the rows a few at a time.
    QCoreApplication::processEvents();
    EXPECT_EQ(row(u"Home"_s, u"1"_s)->status().klass, 3);
    EXPECT_TRUE(lister->rescanning());
    EXPECT_NE(row(u"Home"_s, u"200"_s)->status().klass, 3);

    ASSERT_TRUE(vltest::waitUntil([&] { return !lister->rescanning(); }));
    for (int r = 0; r < table()->numVirtualRows(); ++r) {
        SCOPED_TRACE(r);
        EXPECT_EQ(table()->scannerItem(r)->status().klass, 3);
        EXPECT_EQ(table()->item(r, table()->mapFieldToCol(VLMailTable::Status))->text(), u"Friend"_s);
        EXPECT_TRUE(table()->isRowHidden(r));
    }
    EXPECT_EQ(progressText(), QStringLiteral("%1 emails hidden from list").arg(kRows));

    // Processing in the middle of a pass: the rest of the rows are judged first.
    StoreListEmailMatch::friends()->remove(mail(u"Home"_s, u"x"_s));
    lister->slotDoRescan();
    ASSERT_TRUE(lister->rescanning());
    lister->processMail();
    for (int r = 0; r < table()->numVirtualRows(); ++r)
        EXPECT_NE(table()->scannerItem(r)->status().klass, 3) << r;
    // Processing itself put the sender back on the friends list (the Friends box of the row
    // that came during the first pass is ticked): the rows are to be judged again.
    EXPECT_TRUE(StoreListEmailMatch::friends()->match(u"a@example.org"_s));
    EXPECT_TRUE(lister->rescanning());
}

TEST_F(MailLister, TheHiddenCountFollowsTheRowsThatAreStillHidden) {
    StoreTools::tools()->friends.action = 2; // friends are listed hidden
    StoreListEmailMatch::friends()->add(mail(u"Home"_s, u"x"_s));
    deliver(home, {u"1"_s, u"2"_s, u"3"_s});
    ASSERT_EQ(progressText(), u"3 emails hidden from list"_s);

    // Hidden rows deleted on the server: the count shrinks...
    lister->slotDeleted(home, u"1"_s);
    ASSERT_TRUE(waitForRowsGone({u"Home 1"_s}));
    EXPECT_EQ(progressText(), u"2 emails hidden from list"_s);

    // ...and goes when a rescan shows the rest again, rather than stay with a wrong number.
    StoreListEmailMatch::friends()->remove(mail(u"Home"_s, u"x"_s));
    Q_EMIT StoreListEmailMatch::friends()->changed();
    ASSERT_TRUE(vltest::waitUntil([&] { return !table()->isRowHidden(0); }));
    EXPECT_EQ(progressText(), QString());
}

TEST_F(MailLister, OptionsChangeKeepsEveryRow) {
    deliver(home, {u"1"_s, u"2"_s});
    VLScannerItem *two = row(u"Home"_s, u"2"_s);
    two->setDeleteChecked(QString(), true);
    Q_EMIT StoreOptions::options()->changed();
    EXPECT_EQ(uids(), (QStringList{u"Home 1"_s, u"Home 2"_s}));
    EXPECT_EQ(row(u"Home"_s, u"2"_s), two);
    EXPECT_TRUE(two->isDeleteChecked());
    EXPECT_EQ(table()->item(1, table()->mapFieldToCol(VLMailTable::Subject))->text(), u"subject 2"_s);
}

} // namespace
