// The mailbox queue on the failures a real server will not produce on demand, played by a
// scripted peer: a link dropped after the deletions but before QUIT, a commit refused after
// some of it took effect, a garbage greeting, a stop while a message is still arriving; a
// refusal that repeats the password; a refused login answered with another user's name, who
// holds the same uids; an IMAP mailbox recreated under its listed rows; and refused web-mail
// logins, which never prompt.

#include "mailbox_fixture.h"

#include "app/records/vl_history.h"
#include "app/records/vl_summary.h"
#include "proto/MailSocket.h"

#include "HoldCheck.h"
#include "HotmailGateway.h"
#include "LoopWatch.h"
#include "ScriptedPeer.h"
#include "TestNames.h"

#include <QEventLoop>
#include <QPointer>
#include <QRegularExpression>
#include <QScopeGuard>
#include <QTimer>

#include <ostream>

using namespace Qt::Literals::StringLiterals;

using namespace mailboxtest;
using vltest::ScriptedPeer;

namespace {

class MailBoxPeer : public MailBoxTest {
protected:
    // A peer playing the dialogue file, and an account "name" that reaches it: POP3, or IMAP
    // in plain text.
    DataAccount peerAccount(ScriptedPeer &peer, const char *dialogue, const QString &name, bool imap = false,
                            const QString &user = QStringLiteral("user"),
                            const QString &password = QStringLiteral("secret")) {
        peer.loadDialogue(QStringLiteral(VL_TEST_DATA_DIR "/dialogues/") + QLatin1String(dialogue));
        EXPECT_TRUE(peer.start());
        return imap ? imapAccount(name, peer.host(), peer.serverPort(), user, password, false)
                    : pop3Account(name, peer.host(), peer.serverPort(), user, password);
    }

    // "subject deleted" of a mail-log record.
    static QString deletedMark(const DataEmailSummary &record) {
        return u"%1 %2"_s.arg(record.subject).arg(int((record.logging & DataEmailStatus::LogDelete) != 0));
    }

    // Lists messages with these uids for the account, as a check would.
    void listRows(const DataAccount &account, const QStringList &uids) {
        DataEmailList list;
        for (const QString &uid : uids) {
            DataEmailMessage m;
            m.uid = uid;
            m.subject = m.encSubject = u"subject "_s + uid;
            m.account = account.name();
            list << m;
            lister->slotMessageData(account, m, false);
        }
        lister->slotMessageData(account, list, false);
    }
};

TEST_F(MailBoxPeer, DropBetweenDeletionsAndQuitReportsNoDeletion) {
    ScriptedPeer peer;
    const DataAccount account = peerAccount(peer, "pop3_drop_before_quit.txt", u"Home"_s);
    storeAccounts({account});
    listRows(account, {u"uid-a"_s, u"uid-b"_s});
    MailBox::self()->deleteMail(account, {u"uid-a"_s, u"uid-b"_s});
    ASSERT_TRUE(runQueue());
    EXPECT_TRUE(peer.mismatches().isEmpty()) << peer.mismatches().join(u'\n').toStdString();
    // The server answered both DELEs: the progress says so, but nothing was committed.
    EXPECT_EQ(recorder->starting(u"progress"_s),
              (QStringList{u"progress Home: Deleting message 1 of 2 (2,1)"_s,
                           u"progress Home: Deleting message 2 of 2 (2,2)"_s}));
    EXPECT_TRUE(recorder->deleted.isEmpty()) << recorder->deleted.join(u' ').toStdString();
    ASSERT_EQ(recorder->errors.size(), 1);
    EXPECT_TRUE(recorder->errors[0].endsWith(u": Home"_s)) << recorder->errors[0].toStdString();
    QTest::qWait(VLMailLister::kDeletionDelayMs + 100);
    EXPECT_EQ(rows(), (QStringList{u"Home subject uid-a"_s, u"Home subject uid-b"_s}));
}

TEST_F(MailBoxPeer, GarbageThenCloseIsOneErrorAndTheNextRequestRuns) {
    ScriptedPeer bad, good;
    const DataAccount garbage = peerAccount(bad, "pop3_garbage_then_close.txt", u"Garbage"_s);
    const DataAccount fine = peerAccount(good, "pop3_empty_mailbox.txt", u"Fine"_s);
    storeAccounts({garbage, fine});
    // Whoever hears of the error finds the queue already past the failed request.
    int queuedAtError = -1;
    QObject::connect(MailBox::self(), &MailBox::sigError, recorder.get(),
                     [&] { queuedAtError = int(MailBox::self()->queue().size()); });
    MailBox::self()->download(garbage, false);
    MailBox::self()->download(fine, false);
    ASSERT_TRUE(runQueue());
    QTest::qWait(200);
    ASSERT_EQ(recorder->errors.size(), 1) << recorder->events.join(u'\n').toStdString();
    EXPECT_TRUE(recorder->errors[0].endsWith(u": Garbage"_s)) << recorder->errors[0].toStdString();
    EXPECT_EQ(queuedAtError, 1);
    EXPECT_EQ(recorder->starting(u"list"_s), QStringList{u"list Fine 0 timed=0"_s});
    EXPECT_EQ(recorder->count(u"idle"_s), 1);
    EXPECT_EQ(progressText(), u"Fine: Mailbox is empty"_s);
}

// A server that never stops sending, never finishes, or sends what no sound server does costs
// its own account one error: the window stays free meanwhile and the account queued behind it
// is still listed. The hostile servers are the mail clients' own, over POP3 and IMAP.
TEST_F(MailBoxPeer, AServerWithoutEndFailsItsAccountAndTheNextIsListed) {
    enum Protocol { POP3, IMAP };
    struct Row {
        const char *dialogue;
        Protocol protocol;
        QString error;
        // Of the waits (below): a reply's deadline of 6 s unless the row needs longer.
        double scale = 0.01;
    };
    const QString tooMuch = u"Server sent too much data"_s;
    const QString pop3Timeout = u"Timeout communicating with POP3 mail server"_s;
    const QString imapTimeout = u"Timeout communicating with IMAP mail server"_s;
    const Row rows[] = {
        {"pop3_uidl_endless", POP3, tooMuch},
        {"pop3_top_endless", POP3, tooMuch},
        {"pop3_uidl_slow_drip", POP3, pop3Timeout},
        {"pop3_uidl_number_past_int", POP3, tooMuch},
        {"pop3_garbage_greeting", POP3, u"???GARBAGE"_s},
        {"imap_list_endless", IMAP, tooMuch},
        {"imap_login_endless", IMAP, tooMuch},
        {"imap_literals_endless", IMAP, tooMuch},
        {"imap_list_slow_drip", IMAP, imapTimeout},
        {"imap_exists_beyond_int", IMAP, tooMuch},
        {"imap_exists_past_int", IMAP, tooMuch},
        {"imap_garbage_greeting", IMAP, u"???* garbage"_s},
        // Listings of ids longer than any a server may give, without end.
        {"pop3_uidl_long_ids_endless", POP3, tooMuch},
        {"imap_list_long_uids_endless", IMAP, tooMuch},
        // Answers without end to the listing of the largest mailbox a server may announce: a
        // million answers before the bound, which take a sanitizer build on a loaded machine
        // longer than 6 s; the bound, not the deadline, must end it.
        {"imap_list_endless_max_exists", IMAP, tooMuch, 0.05},
    };
    // Waits of 30 s become 300 ms, a reply's deadline 6 s.
    SOSSLSocket::setTimeoutScale(0.01);
    struct Restore {
        ~Restore() { SOSSLSocket::setTimeoutScale(1); }
    } restore;
    auto run = [&](const DataAccount &bad, const QString &error) {
        recorder->events.clear();
        recorder->errors.clear();
        ScriptedPeer good;
        const DataAccount fine = peerAccount(good, "pop3_empty_mailbox.txt", u"Good"_s);
        storeAccounts({bad, fine});
        MailBox::self()->download(bad, false);
        MailBox::self()->download(fine, false);
        vltest::LoopWatch watch;
        EXPECT_TRUE(runQueue(60000));
        const vltest::Held held{watch.longestHold(), watch.mostFreshBytes()};
        EXPECT_EQ(recorder->errors, QStringList{error + u": Bad"_s});
        EXPECT_EQ(recorder->starting(u"list"_s), QStringList{u"list Good 0 timed=0"_s});
        MailBox::self()->stop();
        return held;
    };
    for (const Row &r : rows) {
        SCOPED_TRACE(r.dialogue);
        SOSSLSocket::setTimeoutScale(r.scale);
        vltest::expectWithinBounds([&] {
            ScriptedPeer bad;
            bad.loadDialogue(QStringLiteral(VL_CLIENT_DIALOGUES "/") + QLatin1String(r.dialogue) + u".txt"_s);
            EXPECT_TRUE(bad.start());
            return run(
                r.protocol == POP3
                    ? pop3Account(u"Bad"_s, bad.host(), bad.serverPort(), u"user"_s, u"secret"_s)
                    : imapAccount(u"Bad"_s, bad.host(), bad.serverPort(), u"user"_s, u"secret"_s, false),
                r.error);
        });
    }
    // A message line without end, as fast as the client takes it: it is skipped until the
    // reply's deadline.
    SOSSLSocket::setTimeoutScale(0.01);
    vltest::expectWithinBounds([&] {
        ScriptedPeer endless;
        return run(peerAccount(endless, "pop3_endless_line_in_message.txt", u"Bad"_s), pop3Timeout);
    });
}

TEST_F(MailBoxPeer, StopAndImmediateGoWhileDataIsInFlight) {
    ScriptedPeer slow, other;
    const DataAccount trickle = peerAccount(slow, "pop3_slow_message.txt", u"Slow"_s);
    const DataAccount empty = peerAccount(other, "pop3_empty_mailbox.txt", u"Other"_s);
    storeAccounts({trickle, empty});
    MailBox::self()->download(trickle, false);
    MailBox::self()->go();
    ASSERT_TRUE(vltest::waitUntil([&] {
        for (const QByteArray &line : slow.received())
            if (line.startsWith("TOP"))
                return true;
        return false;
    }));
    QTest::qWait(100); // some of the message is on its way
    QPointer<MailSocket> old = MailBox::self()->client();
    ASSERT_TRUE(old);

    MailBox::self()->stop();
    MailBox::self()->download(empty, false);
    EXPECT_TRUE(MailBox::self()->go());
    ASSERT_TRUE(vltest::waitUntil([] { return !MailBox::self()->busy(); }));
    QTest::qWait(300); // the old server keeps sending
    QEventLoop loop;   // the released client goes once an event loop runs
    QTimer::singleShot(50, &loop, &QEventLoop::quit);
    loop.exec();
    EXPECT_TRUE(old.isNull());
    EXPECT_TRUE(recorder->errors.isEmpty()) << recorder->errors.join(u'\n').toStdString();
    // Nothing of the stopped session reaches anyone after the stop.
    const QStringList afterStop = recorder->events.mid(recorder->events.indexOf(u"idle"_s));
    EXPECT_TRUE(afterStop.filter(u"Slow"_s).isEmpty()) << recorder->events.join(u'|').toStdString();
    EXPECT_EQ(recorder->starting(u"list"_s), QStringList{u"list Other 0 timed=0"_s});
    QStringList busy;
    for (const QString &e : recorder->events)
        if (e == u"busy"_s || e == u"idle"_s)
            busy << e;
    EXPECT_EQ(busy, (QStringList{u"busy"_s, u"idle"_s, u"busy"_s, u"idle"_s}));
    EXPECT_EQ(rows(), QStringList());
}

// ---------------------------------------------------------------- refused logins

// What the user is told of a refused login: the client's own text or the server's, but never
// the password ("secret"), even when the server repeats it.
TEST_F(MailBoxPeer, RefusalReasonIsTheClientsTextWithoutThePassword) {
    const struct {
        const char *name;
        const char *dialogue;
        bool secure;
        QString reason;
    } cases[] = {
        {"APOP not offered", "pop3_greeting_without_apop.txt", true,
         u"Home: Host does not support APOP authentiation"_s},
        {"password repeated", "pop3_refusal_repeats_password.txt", false,
         u"Home: The server refused the login"_s},
        {"password cut by the end of a long text", "pop3_refusal_cut_in_password.txt", false,
         u"Home: The server refused the login"_s},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        recorder->refusals.clear();
        ScriptedPeer peer;
        DataAccount account = peerAccount(peer, c.dialogue, u"Home"_s);
        account.pop3.incoming.advanced.useSecureAuth = c.secure;
        storeAccounts({account});
        MailBox::self()->download(account, false);
        MailBox::self()->go();
        ASSERT_TRUE(vltest::waitUntil([] { return MailBox::self()->awaitingLogin(); }));
        EXPECT_TRUE(peer.mismatches().isEmpty()) << peer.mismatches().join(u'\n').toStdString();
        EXPECT_EQ(recorder->refusals, QStringList{c.reason});
        MailBox::self()->cancel();
        EXPECT_FALSE(MailBox::self()->busy());
    }
    EXPECT_TRUE(recorder->errors.isEmpty()) << recorder->errors.join(u'\n').toStdString();
}

// A server that answers a secure login with challenges without end: the login is refused at
// once, with the reason, and once the user lets it go the account queued behind it is listed.
TEST_F(MailBoxPeer, EndlessLoginChallengesAreARefusalAndTheNextAccountIsListed) {
    ScriptedPeer bad;
    bad.loadDialogue(QStringLiteral(VL_CLIENT_DIALOGUES "/imap_cram_challenges_endless.txt"));
    ASSERT_TRUE(bad.start());
    DataAccount asking =
        imapAccount(u"Bad"_s, bad.host(), bad.serverPort(), u"tim"_s, u"tanstaaftanstaaf"_s, false);
    asking.imap.incoming.advanced.useSecureAuth = true;
    ScriptedPeer good;
    const DataAccount fine = peerAccount(good, "pop3_empty_mailbox.txt", u"Good"_s);
    storeAccounts({asking, fine});
    MailBox::self()->download(asking, false);
    MailBox::self()->download(fine, false);
    vltest::LoopWatch watch;
    MailBox::self()->go();
    ASSERT_TRUE(vltest::waitUntil([] { return MailBox::self()->awaitingLogin(); }));
    EXPECT_EQ(recorder->refusals, QStringList{u"Bad: Host sent a second CRAM-MD5 challenge"_s});
    MailBox::self()->cancel();
    EXPECT_TRUE(runQueue());
    EXPECT_LT(watch.longestHold(), vltest::LoopWatch::kLimitMs);
    EXPECT_LT(watch.mostFreshBytes(), vltest::LoopWatch::kFreshLimitBytes);
    EXPECT_TRUE(recorder->errors.isEmpty()) << recorder->errors.join(u'\n').toStdString();
    EXPECT_EQ(recorder->starting(u"list"_s), QStringList{u"list Good 0 timed=0"_s});
}

// Rows listed from one user's mailbox and marked for deletion; at processing the server
// refuses that login and the prompt's answer names another user of the same server, whose
// mailbox lists messages under the same uids. The new login works and is saved, but nothing
// of the other mailbox is flagged or deleted: the rows stay marked and the end of processing
// says why.
TEST_F(MailBoxPeer, ADeleteWhoseLoginNowNamesAnotherUserDeletesNothing) {
    const struct {
        const char *name;
        const char *dialogue;
        bool imap;
        QStringList uids;
        QStringList sent; // everything the server may hear
    } cases[] = {
        {"IMAP",
         "imap_login_changed_to_another_user.txt",
         true,
         {u"1"_s, u"2"_s, u"3"_s, u"4"_s, u"5"_s},
         {uR"(00000001 LOGIN "first" "old-pw")"_s, uR"(00000001 LOGIN "second" "second-pw")"_s,
          u"00000002 SELECT INBOX"_s}},
        {"POP3",
         "pop3_login_changed_to_another_user.txt",
         false,
         {u"uid-1"_s, u"uid-2"_s, u"uid-3"_s, u"uid-4"_s, u"uid-5"_s},
         {u"USER first"_s, u"PASS old-pw"_s, u"USER second"_s, u"PASS second-pw"_s}},
    };
    StoreOptions::options()->summary.allowRevovery = false;
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        recorder->events.clear();
        recorder->deleted.clear();
        table()->setNumVirtualRows(0);
        ScriptedPeer peer;
        const DataAccount account = peerAccount(peer, c.dialogue, u"Work"_s, c.imap, u"first"_s, u"old-pw"_s);
        storeAccounts({account});
        listRows(account, c.uids);
        ASSERT_EQ(table()->numVirtualRows(), 5);
        for (int row = 0; row < 5; ++row)
            table()->scannerItem(row)->setDeleteChecked(QString(), true);

        // The prompt's answer, as the window gives it: another user's name and password.
        QObject answer;
        QObject::connect(MailBox::self(), &MailBox::sigLoginRefused, &answer,
                         [&answer](const DataAccount &a) {
                             QTimer::singleShot(0, &answer, [a] {
                                 DataAccount details = a;
                                 DataAccountIncomingPOP3IMAP *in = &details.pop3.incoming;
                                 if (a.type == DataAccount::IMAP)
                                     in = &details.imap.incoming;
                                 in->userName = u"second"_s;
                                 in->password = u"second-pw"_s;
                                 MailBox::self()->retry(details);
                             });
                         });
        lister->processMail();
        const bool ended = vltest::waitUntil(
            [this] {
                return !lister->processing() && !MailBox::self()->busy() && lister->pendingArrivals() == 0;
            },
            10000);
        EXPECT_TRUE(peer.mismatches().isEmpty()) << peer.mismatches().join(u'\n').toStdString();
        QStringList heard;
        for (const QByteArray &line : peer.received())
            heard << QString::fromLatin1(line);
        EXPECT_EQ(heard, c.sent) << heard.join(u'|').toStdString();
        ASSERT_TRUE(ended);
        EXPECT_TRUE(recorder->deleted.isEmpty()) << recorder->deleted.join(u' ').toStdString();
        EXPECT_TRUE(recorder->errors.isEmpty()) << recorder->errors.join(u'\n').toStdString();
        ASSERT_EQ(table()->numVirtualRows(), 5);
        for (int row = 0; row < 5; ++row)
            EXPECT_TRUE(table()->scannerItem(row)->isDeleteChecked()) << row;
        EXPECT_EQ(progressText(), u"Work: the login changed; nothing was deleted"_s);
        // The new login is the account's now: the next check lists that mailbox.
        EXPECT_EQ(stored(u"Work"_s).user(), u"second"_s);
        EXPECT_EQ(stored(u"Work"_s).password(), u"second-pw"_s);
        MailBox::self()->stop();
    }
}

// The link drops once QUIT has gone out, before its answer: the server may have removed the
// messages or not. The log keeps their deleted marks until the account's next listing, which
// settles it: the message no longer listed went, the one still listed stayed.
TEST_F(MailBoxPeer, AQuitLeftUnansweredIsSettledByTheNextListing) {
    ScriptedPeer peer;
    const DataAccount account = peerAccount(peer, "pop3_quit_unanswered.txt", u"Home"_s);
    storeAccounts({account});
    MailBox::self()->download(account, false);
    ASSERT_TRUE(runQueue());
    ASSERT_EQ(rows(), (QStringList{u"Home a"_s, u"Home b"_s}));
    lister->commands()->run(&VLRowCommands::markAllForDeletion);
    lister->processMail();
    ASSERT_TRUE(runQueue());
    ASSERT_EQ(recorder->errors.size(), 1);
    EXPECT_TRUE(recorder->deleted.isEmpty()) << recorder->deleted.join(u' ').toStdString();
    // Which log records say deleted: "uid logging" of each record.
    const auto logged = [] {
        QStringList out;
        for (const DataEmailSummary *r : *VLHistory::self()->emailList())
            out << u"%1 %2"_s.arg(r->uid).arg(int(r->logging & DataEmailStatus::LogDelete) != 0);
        out.sort();
        return out;
    };
    EXPECT_EQ(logged(), (QStringList{u"uid-a 1"_s, u"uid-b 1"_s}));

    MailBox::self()->download(account, false);
    ASSERT_TRUE(runQueue());
    EXPECT_TRUE(peer.mismatches().isEmpty()) << peer.mismatches().join(u'\n').toStdString();
    EXPECT_EQ(rows(), QStringList{u"Home b"_s});
    EXPECT_EQ(logged(), (QStringList{u"uid-a 1"_s, u"uid-b 0"_s}));
}

// A web-mail move the server confirmed is a removal at once: a Stop, a failure or the
// program's end after it leaves its row gone and its record deleted, and a later run never
// sends it again; the moves not made leave their messages logged as kept.
TEST_F(MailBoxPeer, AConfirmedWebMailMoveStaysDoneWhateverEndsTheSession) {
    vltest::HotmailGateway &gateway = vltest::HotmailGateway::instance();
    qputenv("VL_HOTMAIL_GATEWAY", gateway.address().toLatin1());
    const auto unset = qScopeGuard([] { qunsetenv("VL_HOTMAIL_GATEWAY"); });
    const DataAccount account =
        hotmailAccount(u"Web"_s, vltest::HotmailGateway::user(), vltest::HotmailGateway::password());
    storeAccounts({account});
    enum class End { Stop, Failure, Exit };
    const struct {
        const char *name;
        End end;
    } cases[] = {{"stop", End::Stop}, {"failure", End::Failure}, {"exit", End::Exit}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        // A list of its own, as each start of the program has.
        recorder.reset();
        lister = std::make_unique<VLMailLister>(nullptr, "maillister");
        recorder = std::make_unique<Recorder>(MailBox::self(), lister.get());
        gateway.reset();
        const QByteArray prefix = QByteArray(c.name).left(1).toUpper() + "-";
        gateway.setMessages({mailFile(prefix + "one"), mailFile(prefix + "two"), mailFile(prefix + "three")});
        MailBox::self()->download(account, false);
        ASSERT_TRUE(runQueue());
        ASSERT_EQ(table()->numVirtualRows(), 3);
        lister->commands()->run(&VLRowCommands::markAllForDeletion);

        bool ended = false;
        QObject hook;
        onProgress(hook, u"Deleting message 1 of"_s, ended, [&] {
            switch (c.end) {
            case End::Stop:
                lister->stopProcessing();
                MailBox::self()->stop();
                break;
            case End::Failure:
                gateway.setSwitch(u"move"_s, u"fail207"_s);
                break;
            case End::Exit:
                // What the program's end does once its event loop is over.
                recorder.reset();
                lister.reset();
                MailBox::self()->stop();
                break;
            }
        });
        lister->processMail();
        ASSERT_TRUE(vltest::waitUntilSettled(
            [&] { return ended && !MailBox::self()->busy() && (!lister || !lister->processing()); }, 30000));
        const QStringList moves = gateway.requests().filter(QRegularExpression(u"^MOVE "_s));
        ASSERT_FALSE(moves.isEmpty());
        const QString moved = moves.first().section(u' ', 1, 1);

        // The record of the message moved says deleted, in memory and in the file written at
        // the end; the others say kept.
        const auto deletedInLog = [&] {
            QStringList out = folder().mailLog([](const DataEmailSummary &entry) {
                return u"%1 %2"_s.arg(entry.subject)
                    .arg(int((entry.logging & DataEmailStatus::LogDelete) != 0));
            });
            out = out.filter(QRegularExpression(u"^"_s + QLatin1String(prefix)));
            out.sort();
            return out;
        };
        const QString p = QString::fromLatin1(prefix);
        const QStringList expected{p + u"one 1"_s, p + u"three 0"_s, p + u"two 0"_s};
        EXPECT_TRUE(vltest::waitUntil([&] { return deletedInLog() == expected; }, 10000))
            << deletedInLog().join(u'|').toStdString();
        if (c.end == End::Exit)
            continue;
        EXPECT_TRUE(waitForRowsGone({u"Web "_s + moved}));
        EXPECT_EQ(rows(), (QStringList{u"Web "_s + QString::fromLatin1(prefix + "two"),
                                       u"Web "_s + QString::fromLatin1(prefix + "three")}));

        // The next run moves the rest, and only the rest.
        gateway.setSwitch(u"move"_s, u"ok"_s);
        lister->processMail();
        ASSERT_TRUE(runQueue());
        // Every request is recorded twice: once unanswered, once meeting the Digest challenge.
        const QStringList again = gateway.requests().filter(QRegularExpression(u"^MOVE "_s));
        EXPECT_EQ(again.filter(moved).size(), 2) << again.join(u'\n').toStdString();
        EXPECT_EQ(again.size(), 2 * (c.end == End::Failure ? 4 : 3)) << again.join(u'\n').toStdString();
    }
}

// ---------------------------------------------------------------- a commit refused

// A server may refuse the session's commit after it removed some of its messages (POP3's
// "-ERR some deleted messages not removed" to QUIT) and names what went only where it reported
// an expunge. What it reported is deleted at once: its row goes, its record says deleted and the
// statistics count it. The rest is open: its row stays marked and its record says kept, not
// counted, until the account's next listing shows which are gone. A Stop while the commit is
// answered changes nothing of that; the program's end before the next listing leaves the open
// ones to the next start's listing, as for a commit never answered.
struct RefusedCommit {
    std::string name;
    const char *dialogue;
    bool imap = false;
    enum class End { Answered, StopWhileAnswered, ExitBeforeListing } end = End::Answered;
    QStringList marked;      // subjects; empty: every row
    QStringList gone;        // reported deleted at once: "account uid"
    QStringList rowsThen;    // after the session
    QStringList loggedThen;  // "subject deleted" of each record, after the session
    QStringList fileAtExit;  // the same in the file the program's end writes
    QStringList rowsAfter;   // after the next listing
    QStringList loggedAfter; // the same after the next listing
};

void PrintTo(const RefusedCommit &row, std::ostream *os) {
    *os << row.name;
}

std::vector<RefusedCommit> refusedCommits() {
    using End = RefusedCommit::End;
    const QStringList bothRows{u"Home a"_s, u"Home b"_s};
    const QStringList bothKept{u"a 0"_s, u"b 0"_s};
    return {
        {"POP3, some removed",
         "pop3_quit_refused_some_removed.txt",
         false,
         End::Answered,
         {},
         {},
         bothRows,
         bothKept,
         {},
         {u"Home b"_s},
         {u"a 1"_s, u"b 0"_s}},
        {"POP3, none removed",
         "pop3_quit_refused_none_removed.txt",
         false,
         End::Answered,
         {},
         {},
         bothRows,
         bothKept,
         {},
         bothRows,
         bothKept},
        {"POP3, some removed, a Stop while QUIT is answered",
         "pop3_quit_refused_some_removed.txt",
         false,
         End::StopWhileAnswered,
         {},
         {},
         bothRows,
         bothKept,
         {},
         {u"Home b"_s},
         {u"a 1"_s, u"b 0"_s}},
        {"POP3, some removed, the program ends before the next listing",
         "pop3_quit_refused_some_removed.txt",
         false,
         End::ExitBeforeListing,
         {},
         {},
         bothRows,
         bothKept,
         {u"a 1"_s, u"b 1"_s},
         {u"Home b"_s},
         {u"a 1"_s, u"b 0"_s}},
        {"IMAP, NO after one EXPUNGE",
         "imap_expunge_refused_after_one.txt",
         true,
         End::Answered,
         {u"b"_s, u"c"_s},
         {u"Work 102"_s},
         {u"Work a"_s, u"Work c"_s},
         {u"a 0"_s, u"b 1"_s, u"c 0"_s},
         {},
         {u"Work a"_s},
         {u"a 0"_s, u"b 1"_s, u"c 1"_s}},
    };
}

class MailBoxRefusedCommit : public MailBoxPeer, public ::testing::WithParamInterface<RefusedCommit> {};

TEST_P(MailBoxRefusedCommit, OnlyWhatTheServerSaidWentCountsUntilTheNextListing) {
    const RefusedCommit &row = GetParam();
    ScriptedPeer peer;
    const DataAccount account = peerAccount(peer, row.dialogue, row.imap ? u"Work"_s : u"Home"_s, row.imap);
    storeAccounts({account});
    MailBox::self()->download(account, false);
    ASSERT_TRUE(runQueue());
    for (int r = 0; r < table()->numVirtualRows(); ++r) {
        VLScannerItem *item = table()->scannerItem(r);
        item->setDeleteChecked(QString(),
                               row.marked.isEmpty() || row.marked.contains(item->message().subject));
    }
    // "subject deleted" of each record; and what the statistics count.
    const auto logged = [] {
        QStringList out;
        for (const DataEmailSummary *r : *VLHistory::self()->emailList())
            out << deletedMark(*r);
        out.sort();
        return out;
    };
    const auto counted = [] {
        VLSummary summary;
        summary.loadSummary();
        return summary.info(0).deleted;
    };

    bool stopped = false;
    bool commitOut = false;
    QObject hook;
    if (row.end == RefusedCommit::End::StopWhileAnswered)
        onProgress(hook, u"Deleting message 2 of 2"_s, stopped, [&] {
            // The commit follows the last delete's answer in the same step.
            QTimer::singleShot(0, &hook, [&] {
                const MailSocket *client = MailBox::self()->client();
                commitOut = client && client->commit() == MailSocket::Commit::Sent;
                lister->stopProcessing();
                MailBox::self()->stop();
            });
        });
    lister->processMail();
    ASSERT_TRUE(runQueue());
    if (row.end == RefusedCommit::End::StopWhileAnswered) {
        EXPECT_TRUE(stopped && commitOut);
    }
    ASSERT_EQ(recorder->errors.size(), 1) << recorder->events.join(u'\n').toStdString();
    EXPECT_EQ(recorder->deleted, row.gone);
    EXPECT_TRUE(waitForReportedRowsGone());
    EXPECT_EQ(rows(), row.rowsThen);
    // The open ones stay marked.
    for (int r = 0; r < table()->numVirtualRows(); ++r) {
        const VLScannerItem *item = table()->scannerItem(r);
        EXPECT_EQ(item->isDeleteChecked(),
                  row.marked.isEmpty() || row.marked.contains(item->message().subject))
            << r;
    }
    EXPECT_EQ(logged(), row.loggedThen);
    EXPECT_EQ(counted(), row.loggedThen.filter(u" 1"_s).size());

    if (row.end == RefusedCommit::End::ExitBeforeListing) {
        // What the program's end does once its event loop is over; then it starts again.
        recorder.reset();
        lister.reset();
        MailBox::self()->stop();
        QStringList file = folder().mailLog(&deletedMark);
        file.removeAll(u"end"_s);
        file.sort();
        EXPECT_EQ(file, row.fileAtExit);
        lister = std::make_unique<VLMailLister>(nullptr, "maillister");
        recorder = std::make_unique<Recorder>(MailBox::self(), lister.get());
    }
    MailBox::self()->download(account, false);
    ASSERT_TRUE(runQueue());
    EXPECT_TRUE(peer.mismatches().isEmpty()) << peer.mismatches().join(u'\n').toStdString();
    EXPECT_EQ(rows(), row.rowsAfter);
    EXPECT_EQ(logged(), row.loggedAfter);
    EXPECT_EQ(counted(), row.loggedAfter.filter(u" 1"_s).size());
}

INSTANTIATE_TEST_SUITE_P(Ends, MailBoxRefusedCommit, ::testing::ValuesIn(refusedCommits()),
                         vltest::RowName());

// ---------------------------------------------------------------- a mailbox recreated

// An IMAP mailbox listed, then recreated with other messages that reuse its uids. The row
// marked for deletion is never a licence to delete what now carries its uid: the delete
// flags nothing and says so, and the next check shows the new message in a row of its own,
// unmarked, so that processing deletes nothing.
TEST_F(MailBoxPeer, ARecreatedImapMailboxLosesNoMessageItsRowsNeverShowed) {
    ScriptedPeer peer;
    peer.loadDialogue(QStringLiteral(VL_TEST_DATA_DIR "/dialogues/imap_mailbox_recreated.txt"));
    ASSERT_TRUE(peer.start());
    const DataAccount account =
        imapAccount(u"Work"_s, peer.host(), peer.serverPort(), u"user"_s, u"secret"_s, false);
    storeAccounts({account});

    MailBox::self()->download(account, false);
    ASSERT_TRUE(runQueue());
    ASSERT_EQ(rows(), QStringList{u"Work old"_s});
    VLScannerItem *old = rowOf(u"Work"_s, u"old"_s);
    EXPECT_EQ(old->packed().uidValidity, 7u);
    old->setDeleteChecked(QString(), true);

    // The mailbox was recreated meanwhile: the delete session finds uid 1 under another
    // UIDVALIDITY and leaves it alone.
    lister->processMail();
    ASSERT_TRUE(runQueue());
    EXPECT_TRUE(recorder->deleted.isEmpty()) << recorder->deleted.join(u' ').toStdString();
    const QStringList said = recorder->starting(u"progress Work: IMAP"_s);
    ASSERT_FALSE(said.isEmpty());
    EXPECT_EQ(said.last(),
              u"progress Work: IMAP mailbox changed since message 1 was listed; it was not deleted (1,0)"_s);
    EXPECT_EQ(rows(), QStringList{u"Work old"_s});
    EXPECT_TRUE(recorder->errors.isEmpty()) << recorder->errors.join(u'\n').toStdString();

    // The next check lists the new message under the same uid: it replaces the row, marks
    // and all.
    MailBox::self()->download(account, false);
    ASSERT_TRUE(runQueue());
    EXPECT_EQ(rows(), QStringList{u"Work new"_s});
    if (VLScannerItem *now = rowOf(u"Work"_s, u"new"_s)) {
        EXPECT_FALSE(now->isDeleteChecked());
        EXPECT_EQ(now->packed().uidValidity, 8u);
        EXPECT_EQ(VLScannerItem::findMessage(u"Work_1"_s), now);
    }
    lister->processMail();
    ASSERT_TRUE(runQueue());

    EXPECT_EQ(peer.connections(), 3);
    EXPECT_TRUE(peer.mismatches().isEmpty()) << peer.mismatches().join(u'\n').toStdString();
    for (const QByteArray &line : peer.received())
        EXPECT_FALSE(line.contains("STORE")) << line.toStdString();
}

// ---------------------------------------------------------------- web mail

TEST_F(MailBoxPeer, RefusedWebMailLoginIsOneErrorWithoutPrompt) {
    vltest::HotmailGateway &gateway = vltest::HotmailGateway::instance();
    gateway.reset();
    gateway.setSwitch(u"login"_s, u"invalid"_s);
    qputenv("VL_HOTMAIL_GATEWAY", gateway.address().toLatin1());
    const DataAccount account = hotmailAccount(u"Web"_s, vltest::HotmailGateway::user(), u"wrong"_s);
    storeAccounts({account});
    MailBox::self()->download(account, false);
    ASSERT_TRUE(runQueue());
    QTest::qWait(200);
    qunsetenv("VL_HOTMAIL_GATEWAY");
    EXPECT_EQ(recorder->errors, QStringList{u"Invalid login: bad username or password?: Web"_s});
    // Nobody is asked for new details.
    EXPECT_TRUE(recorder->refusals.isEmpty()) << recorder->refusals.join(u' ').toStdString();
    EXPECT_EQ(recorder->count(u"idle"_s), 1);
}

TEST_F(MailBoxPeer, WebMailRowsShowTheSizesTheGatewayLists) {
    vltest::HotmailGateway &gateway = vltest::HotmailGateway::instance();
    gateway.reset();
    const QByteArray small = mailFile("small");
    const QByteArray big = mailFile("big") + QByteArray("A body line of the big message.\r\n").repeated(300);
    gateway.setMessages({small, big});
    qputenv("VL_HOTMAIL_GATEWAY", gateway.address().toLatin1());
    const DataAccount account =
        hotmailAccount(u"Web"_s, vltest::HotmailGateway::user(), vltest::HotmailGateway::password());
    storeAccounts({account});
    MailBox::self()->download(account, false);
    ASSERT_TRUE(runQueue());
    qunsetenv("VL_HOTMAIL_GATEWAY");
    EXPECT_TRUE(recorder->errors.isEmpty()) << recorder->errors.join(u'\n').toStdString();
    EXPECT_EQ(sizes(),
              (QStringList{u"Web small "_s + sizeText(small.size()), u"Web big "_s + sizeText(big.size())}));
}

TEST_F(MailBoxPeer, WebMailWithoutGatewayIsOneError) {
    qunsetenv("VL_HOTMAIL_GATEWAY");
    const DataAccount account = hotmailAccount(u"Web"_s, u"user@hm.test"_s, u"pw"_s);
    storeAccounts({account});
    MailBox::self()->download(account, false);
    MailBox::self()->download(account, true);
    ASSERT_TRUE(runQueue());
    QTest::qWait(100);
    EXPECT_EQ(recorder->errors, (QStringList{u"Hotmail gateway not configured: Web"_s,
                                             u"Hotmail gateway not configured: Web"_s}));
    EXPECT_TRUE(recorder->refusals.isEmpty());
    EXPECT_EQ(recorder->count(u"idle"_s), 1);
    EXPECT_EQ(recorder->count(u"busy"_s), 2);
}

} // namespace
