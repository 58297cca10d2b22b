// A batch of deletions without a mail table, against a real Dovecot ("Home" POP3 as alice,
// "Work" IMAP as bob) and the web-mail gateway stand-in: which delete requests it queues,
// which messages it keeps on their servers (account gone or changed, no safe copy), and
// what the mail log records.

#include "data_folder.h"

#include "app/mailbox/AccountIdentity.h"
#include "app/mailbox/MailBox.h"
#include "app/mailbox/VLDeletionPlan.h"
#include "app/records/vl_file_cache.h"
#include "app/records/vl_history.h"
#include "data/store_account_list.h"
#include "data/store_options.h"

#include "DovecotServer.h"
#include "GuiHelpers.h"
#include "HotmailGateway.h"
#include "ScriptedPeer.h"
#include "TempDir.h"
#include "TestCA.h"

#include <QDir>
#include <QFileInfo>
#include <QScopeGuard>
#include <QTest>
#include <gtest/gtest.h>

#include <unistd.h>

using namespace Qt::StringLiterals;
using vltest::DovecotServer;

namespace {

// A listed message as a row holds it, without the row.
struct Row {
    QString account;
    AccountIdentity listedFrom;
    DataEmailMessage message;
    DataEmailStatus status;
};

DataAccount pop3Account(const QString &name, const QString &user) {
    DovecotServer &server = DovecotServer::instance();
    DataAccount a;
    a.type = DataAccount::POP3;
    a.pop3.name_.name = name;
    a.pop3.incoming.serverAddress = server.host();
    a.pop3.incoming.userName = user;
    a.pop3.incoming.password = user + u"-pw"_s;
    a.pop3.incoming.advanced.portNumber = server.pop3Port();
    return a;
}

DataAccount imapAccount(const QString &name, const QString &user) {
    DovecotServer &server = DovecotServer::instance();
    DataAccount a;
    a.type = DataAccount::IMAP;
    a.imap.name_.name = name;
    a.imap.incoming.serverAddress = server.host();
    a.imap.incoming.userName = user;
    a.imap.incoming.password = user + u"-pw"_s;
    a.imap.incoming.advanced.portNumber = server.imapPort();
    a.imap.incoming.advanced.useSSL = false;
    return a;
}

QByteArray file(const QByteArray &subject) {
    return "From: Sender <sender@example.org>\r\nTo: me@example.org\r\nSubject: " + subject +
           "\r\nMessage-ID: <" + subject +
           "@example.org>\r\nDate: Mon, 2 Jan 2006 10:20:30 -0800\r\n\r\nBody of " + subject + "\r\n";
}

// Longer than what a listing shows of it: POP3 shows 200 body lines, IMAP 8000 bytes.
QByteArray longFile(const QByteArray &subject) {
    QByteArray f = file(subject);
    for (int i = 1; i <= 300; ++i)
        f += "Line " + QByteArray::number(i) + " of a message longer than its listing shows.\r\n";
    return f;
}

// One line of 9000 bytes: whole in a POP3 listing, cut in an IMAP one.
QByteArray wideFile(const QByteArray &subject) {
    return file(subject) + QByteArray(9000, 'w') + "\r\n";
}

class DeletionPlan : public ::testing::Test {
protected:
    void SetUp() override {
        m_folder = &apptest::processFolder();
        apptest::startAfresh();
        DataOptionsSummary &options = StoreOptions::options()->summary;
        options.allowRevovery = true;
        options.messageLogging = true;
        options.keepLogFor = 30;
        DovecotServer &dovecot = DovecotServer::instance();
        dovecot.addUser(u"alice"_s, u"alice-pw"_s);
        dovecot.addUser(u"bob"_s, u"bob-pw"_s);
        storeAccounts({pop3Account(u"Home"_s, u"alice"_s), imapAccount(u"Work"_s, u"bob"_s)});
    }
    void TearDown() override { MailBox::self()->stop(); }

    static void storeAccounts(const QList<DataAccount> &accounts) {
        StoreAccountList *store = StoreAccountList::accounts();
        store->accountList = accounts;
        store->setChanged(false);
        ASSERT_TRUE(store->saveToStore().isNull());
    }
    static const DataAccount &stored(const QString &name) {
        return *StoreAccountList::accounts()->account(name);
    }

    // What the queue says while it works, as "text" lines.
    struct Progress : QObject {
        QStringList texts;
        QStringList deleted;
        Progress() {
            connect(MailBox::self(), &MailBox::sigProgress, this,
                    [this](const DataAccount &, const QString &text, int, int) { texts << text; });
            connect(MailBox::self(), &MailBox::sigDeleted, this,
                    [this](const DataAccount &, const QString &uid) { deleted << uid; });
        }
    };

    static void fillFiles(const QString &user, const QList<QByteArray> &files) {
        vltest::fillMaildir(DovecotServer::instance().maildir(user), files);
    }
    static void fill(const QString &user, const QList<QByteArray> &subjects) {
        QList<QByteArray> files;
        for (const QByteArray &subject : subjects)
            files << file(subject);
        vltest::fillMaildir(DovecotServer::instance().maildir(user), files);
    }
    // The subjects of the messages in a user's mailbox.
    static QStringList onServer(const QString &user) {
        QStringList out;
        for (const char *sub : {"/new", "/cur"}) {
            const QDir dir(DovecotServer::instance().maildir(user) + QLatin1String(sub));
            for (const QString &name : dir.entryList(QDir::Files, QDir::Name)) {
                QFile f(dir.filePath(name));
                if (f.open(QIODevice::ReadOnly)) {
                    const QByteArray bytes = f.readAll();
                    const qsizetype at = bytes.indexOf("Subject: ") + 9;
                    out << QString::fromLatin1(bytes.mid(at, bytes.indexOf('\r', at) - at));
                }
            }
        }
        out.sort();
        return out;
    }

    // An account "Peer", stored beside Home, that reaches a scripted peer playing the dialogue.
    static DataAccount peerAccount(vltest::ScriptedPeer &peer, const char *dialogue, bool imap) {
        peer.loadDialogue(QStringLiteral(VL_TEST_DATA_DIR "/dialogues/") + QLatin1String(dialogue));
        EXPECT_TRUE(peer.start());
        DataAccount account = imap ? imapAccount(u"Peer"_s, u"user"_s) : pop3Account(u"Peer"_s, u"user"_s);
        const auto reach = [&peer](auto &in) {
            in.serverAddress = peer.host();
            in.advanced.portNumber = peer.serverPort();
            in.password = u"secret"_s;
        };
        if (imap)
            reach(account.imap.incoming);
        else
            reach(account.pop3.incoming);
        storeAccounts({stored(u"Home"_s), account});
        return account;
    }

    // Lists the account as a check does: its messages, as the rows would hold them.
    static QList<Row> listed(const QString &name) {
        QList<Row> rows;
        QObject context;
        QObject::connect(
            MailBox::self(),
            qOverload<const DataAccount &, const DataEmailMessage &, bool>(&MailBox::sigMessageData),
            &context, [&rows](const DataAccount &a, const DataEmailMessage &m, bool) {
                rows.append(Row{a.name(), AccountIdentity(a), m, DataEmailStatus()});
            });
        MailBox::self()->download(stored(name), false);
        EXPECT_TRUE(runQueue());
        return rows;
    }
    static bool runQueue() {
        MailBox::self()->go();
        return vltest::waitUntilSettled([] { return !MailBox::self()->busy(); }, 30000);
    }
    // The queued requests as "account uid uid ...", in queue order.
    static QStringList queue() {
        QStringList out;
        for (const MailBoxRequest &r : MailBox::self()->queue())
            out << (r.action == MailBoxRequest::Delete ? QString() : u"(download) "_s) + r.account.name() +
                       u' ' + r.ids.join(u' ');
        return out;
    }
    static Row &row(QList<Row> &rows, const QString &subject) {
        for (Row &r : rows)
            if (r.message.subject == subject)
                return r;
        throw std::runtime_error("no row " + subject.toStdString());
    }
    static void add(VLDeletionPlan &plan, Row &row, bool remove) {
        plan.add(row.account, row.listedFrom, PackedMessage(row.message), row.status, remove);
    }

    // The mail log's file: "subject logging" per record, newest first, then "end".
    // The log as written: a write on its own thread, and one asked for after it, are over.
    QStringList historyFile() const {
        VLHistory::self()->settle();
        return m_folder->mailLog([](const DataEmailSummary &entry) {
            return u"%1 %2"_s.arg(entry.subject).arg(entry.logging, 0, 16);
        });
    }
    const apptest::DataFolder &folder() const { return *m_folder; }

private:
    const apptest::DataFolder *m_folder = nullptr;
};

TEST_F(DeletionPlan, OneRequestPerAccountAndMailboxWithOnlyTheMessagesToRemove) {
    fill(u"alice"_s, {"A1", "A2", "A3"});
    fill(u"bob"_s, {"B1", "B2"});
    QList<Row> rows = listed(u"Home"_s) + listed(u"Work"_s);
    ASSERT_EQ(rows.size(), 5);

    // Handed in with the accounts interleaved, as a sorted table may hold them.
    VLDeletionPlan plan(VLDeletionPlan::Logged::Every);
    add(plan, row(rows, u"A1"_s), true);
    add(plan, row(rows, u"B1"_s), true);
    add(plan, row(rows, u"A2"_s), false);
    add(plan, row(rows, u"B2"_s), true);
    add(plan, row(rows, u"A3"_s), true);
    plan.carryOut();

    const auto uid = [&rows](const char *subject) { return row(rows, QLatin1String(subject)).message.uid; };
    EXPECT_EQ(queue(), (QStringList{u"Home "_s + uid("A1") + u' ' + uid("A3"),
                                    u"Work "_s + uid("B1") + u' ' + uid("B2")}));
    EXPECT_EQ(
        plan.queued(),
        (QList<QPair<QString, QString>>{
            {u"Home"_s, uid("A1")}, {u"Home"_s, uid("A3")}, {u"Work"_s, uid("B1")}, {u"Work"_s, uid("B2")}}));
    EXPECT_TRUE(plan.failure().isNull());
    // The queue is the caller's to start.
    EXPECT_FALSE(MailBox::self()->busy());
    // The log records which of them go.
    const QStringList log = historyFile();
    for (const Row &r : rows)
        EXPECT_TRUE(log.contains(r.message.subject + (r.message.subject != u"A2"_s ? u" 2"_s : u" 0"_s)))
            << r.message.subject.toStdString() << ": " << log.join(u'|').toStdString();
    // Each message that goes is in the recycle bin, byte for byte; the one that stays is not
    // copied by the plan.
    for (const char *subject : {"A1", "A3", "B1", "B2"})
        EXPECT_EQ(VLFileCache::self()->bytes(QLatin1String(subject) + u"@example.org"_s), file(subject))
            << subject;
    EXPECT_FALSE(VLFileCache::self()->exists(u"A2@example.org"_s));

    ASSERT_TRUE(runQueue());
    EXPECT_EQ(onServer(u"alice"_s), QStringList{u"A2"_s});
    EXPECT_TRUE(onServer(u"bob"_s).isEmpty());
}

TEST_F(DeletionPlan, ADeleteGoesOnlyToTheMailboxThatListedIt) {
    fill(u"alice"_s, {"C1", "C2"});
    fill(u"bob"_s, {"D1"});
    QList<Row> rows = listed(u"Home"_s) + listed(u"Work"_s);
    ASSERT_EQ(rows.size(), 3);
    // C2 was listed when Home named another server: its delete must not reach alice's
    // mailbox, while C1's, listed from it, does.
    DataAccount before = stored(u"Home"_s);
    before.pop3.incoming.serverAddress = u"old.example.org"_s;
    row(rows, u"C2"_s).listedFrom = AccountIdentity(before);
    // Work now names alice's mailbox; its row came from bob's.
    DataAccount work = stored(u"Work"_s);
    work.imap.incoming.userName = u"alice"_s;
    work.imap.incoming.password = u"alice-pw"_s;
    // And a row of an account no longer stored at all.
    Row gone = row(rows, u"D1"_s);
    gone.account = u"Gone"_s;
    storeAccounts({stored(u"Home"_s), work});

    VLDeletionPlan plan(VLDeletionPlan::Logged::DeletedOnly);
    for (Row &r : rows)
        add(plan, r, true);
    add(plan, gone, true);
    plan.carryOut();
    EXPECT_EQ(queue(), QStringList{u"Home "_s + row(rows, u"C1"_s).message.uid});
    EXPECT_TRUE(plan.failure().isNull());
    // Nothing kept is copied or logged.
    EXPECT_FALSE(VLFileCache::self()->exists(u"C2@example.org"_s));
    EXPECT_FALSE(VLFileCache::self()->exists(u"D1@example.org"_s));
    EXPECT_EQ(historyFile(), (QStringList{u"C1 2"_s, u"end"_s}));

    ASSERT_TRUE(runQueue());
    EXPECT_EQ(onServer(u"alice"_s), QStringList{u"C2"_s});
    EXPECT_EQ(onServer(u"bob"_s), QStringList{u"D1"_s});
}

TEST_F(DeletionPlan, AMessageWhoseCopyCannotBeMadeStaysOnItsServer) {
    fill(u"alice"_s, {"K1", "K2", "K3"});
    QList<Row> rows = listed(u"Home"_s);
    ASSERT_EQ(rows.size(), 3);
    // A folder where K2's copy belongs: that copy cannot be written, the others can.
    const QString blocked = VLFileCache::self()->path(u"K2@example.org"_s);
    ASSERT_TRUE(QDir().mkpath(blocked));

    VLDeletionPlan plan(VLDeletionPlan::Logged::Every);
    for (Row &r : rows)
        add(plan, r, true);
    plan.carryOut();
    EXPECT_EQ(queue(), QStringList{u"Home "_s + row(rows, u"K1"_s).message.uid + u' ' +
                                   row(rows, u"K3"_s).message.uid});
    EXPECT_EQ(plan.failure(), blocked + u": cannot save"_s);
    // Logged as kept, not as deleted.
    EXPECT_EQ(historyFile(), (QStringList{u"K3 2"_s, u"K2 0"_s, u"K1 2"_s, u"end"_s}));
    ASSERT_TRUE(runQueue());
    EXPECT_EQ(onServer(u"alice"_s), QStringList{u"K2"_s});

    // Without a recycle bin no copy is needed: K2 goes too.
    StoreOptions::options()->summary.allowRevovery = false;
    VLDeletionPlan again(VLDeletionPlan::Logged::Every);
    add(again, row(rows, u"K2"_s), true);
    again.carryOut();
    EXPECT_TRUE(again.failure().isNull());
    ASSERT_TRUE(runQueue());
    EXPECT_TRUE(onServer(u"alice"_s).isEmpty());
}

TEST_F(DeletionPlan, AMessageWhoseTextCannotBeReadBackStaysOnItsServer) {
    fill(u"alice"_s, {"T1", "T2", "T3"});
    QList<Row> rows = listed(u"Home"_s);
    ASSERT_EQ(rows.size(), 3);
    // The rows' texts in a spool of their own, where one byte of T2's is then changed.
    vltest::TempDir dir("vlspool");
    MessageSpool spool(QString::fromStdString(dir.path()));
    VLDeletionPlan plan(VLDeletionPlan::Logged::Every);
    qint64 offset = 0;
    qint64 damaged = -1;
    for (Row &r : rows) {
        if (r.message.subject == u"T2"_s)
            damaged = offset + r.message.raw.size() / 2;
        offset += r.message.raw.size();
        plan.add(r.account, r.listedFrom, PackedMessage(r.message, &spool), r.status, true);
    }
    spool.writeGathered();
    const int fd = vltest::reopenUnlinkedFile(dir.path());
    ASSERT_GE(fd, 0);
    ASSERT_EQ(::pwrite(fd, "\x01", 1, damaged), 1);
    ::close(fd);

    plan.carryOut();
    EXPECT_EQ(queue(), QStringList{u"Home "_s + row(rows, u"T1"_s).message.uid + u' ' +
                                   row(rows, u"T3"_s).message.uid});
    EXPECT_EQ(plan.failure(), VLFileCache::self()->path(u"T2@example.org"_s) + u": cannot save"_s);
    EXPECT_FALSE(VLFileCache::self()->exists(u"T2@example.org"_s));
    ASSERT_TRUE(runQueue());
    EXPECT_EQ(onServer(u"alice"_s), QStringList{u"T2"_s});
}

// What the recycle bin may hold already under the name of a message that is deleted: a
// beginning kept by an earlier run, another message's text of the same identity, the very
// message kept long ago. The copy is the whole message either way; and the copies of what
// was just deleted are the last to be trimmed, here and after a restart.
TEST_F(DeletionPlan, TheBinHoldsWhatWasDeletedWholeAndTrimsItLast) {
    fill(u"alice"_s, {"G1", "G2", "G3"});
    QList<Row> rows = listed(u"Home"_s);
    ASSERT_EQ(rows.size(), 3);
    VLFileCache *cache = VLFileCache::self();
    const QString g3 = u"G3@example.org"_s;
    const QByteArray g2Other = "Message-ID: <G2@example.org>\r\nSubject: another message\r\n\r\nits body\r\n";
    // Oldest first: G3 itself, long ago; small copies of other messages since; then what an
    // earlier run left of G1 and under G2's name.
    ASSERT_TRUE(cache->addFile(g3, SODataArray(file("G3"))));
    const QDateTime longAgo(QDate(2001, 1, 2), QTime(3, 4), Qt::UTC);
    {
        QFile old(cache->path(g3));
        ASSERT_TRUE(old.open(QIODevice::ReadWrite));
        ASSERT_TRUE(old.setFileTime(longAgo, QFileDevice::FileModificationTime));
    }
    ASSERT_TRUE(cache->addFile(u"other-1@example.org"_s, SODataArray("1")));
    ASSERT_TRUE(cache->addFile(u"other-2@example.org"_s, SODataArray("2")));
    ASSERT_TRUE(cache->addFile(u"G1@example.org"_s, SODataArray(file("G1").left(40))));
    ASSERT_TRUE(cache->addFile(u"G2@example.org"_s, SODataArray(g2Other)));

    const qint64 deletedAt = QDateTime::currentSecsSinceEpoch();
    VLDeletionPlan plan(VLDeletionPlan::Logged::DeletedOnly);
    for (Row &r : rows)
        add(plan, r, true);
    plan.carryOut();
    EXPECT_TRUE(plan.failure().isNull());
    ASSERT_TRUE(runQueue());
    EXPECT_TRUE(onServer(u"alice"_s).isEmpty());
    for (const char *subject : {"G1", "G2", "G3"})
        EXPECT_EQ(cache->bytes(QLatin1String(subject) + u"@example.org"_s), file(subject)) << subject;
    // The next start orders the bin by the files' times.
    EXPECT_GE(QFileInfo(cache->path(g3)).lastModified().toSecsSinceEpoch(), deletedAt - 1);

    // The bin trimmed to what the three deleted messages take: they are what stays.
    cache->trimToSize(static_cast<unsigned long>(file("G1").size() + file("G2").size() + file("G3").size()));
    QStringList left = cache->allFiles();
    left.sort();
    EXPECT_EQ(left, (QStringList{cache->path(u"G1@example.org"_s), cache->path(u"G2@example.org"_s),
                                 cache->path(g3)}));
    // Two messages to delete whose identities name one file: it can be the copy of one of
    // them only, and the other stays on its server.
    fill(u"alice"_s, {"H/1", "H_1"});
    QList<Row> pair = listed(u"Home"_s);
    ASSERT_EQ(pair.size(), 2);
    VLDeletionPlan both(VLDeletionPlan::Logged::DeletedOnly);
    for (Row &r : pair)
        add(both, r, true);
    both.carryOut();
    EXPECT_EQ(both.queued().size(), 1);
    EXPECT_EQ(both.failure(), cache->path(u"H_1@example.org"_s) + u": cannot save"_s);
    ASSERT_TRUE(runQueue());
    const QStringList kept = onServer(u"alice"_s);
    ASSERT_EQ(kept.size(), 1);
    EXPECT_EQ(cache->bytes(u"H_1@example.org"_s), file(kept.first() == u"H/1"_s ? "H_1" : "H/1"));

    // The same for two listed in part, fetched whole one after the other in their session.
    fillFiles(u"bob"_s, {longFile("J/1"), longFile("J_1")});
    QList<Row> partial = listed(u"Work"_s);
    ASSERT_EQ(partial.size(), 2);
    ASSERT_FALSE(partial.first().message.complete);
    VLDeletionPlan whole(VLDeletionPlan::Logged::DeletedOnly);
    for (Row &r : partial)
        add(whole, r, true);
    whole.carryOut();
    Progress progress;
    ASSERT_TRUE(runQueue());
    EXPECT_EQ(progress.deleted.size(), 1);
    EXPECT_EQ(progress.texts.last(), cache->path(u"J_1@example.org"_s) + u": cannot save"_s);
    const QStringList stays = onServer(u"bob"_s);
    ASSERT_EQ(stays.size(), 1);
    EXPECT_EQ(cache->bytes(u"J_1@example.org"_s), longFile(stays.first() == u"J/1"_s ? "J_1" : "J/1"));
}

TEST_F(DeletionPlan, AMessageListedInPartIsCopiedWholeBeforeItsDeleteGoesOut) {
    vltest::TestCA::instance(); // SSL_CERT_FILE names the test's own authority
    DovecotServer &dovecot = DovecotServer::instance();
    dovecot.addUser(u"carl"_s, u"carl-pw"_s);
    dovecot.addUser(u"dora"_s, u"dora-pw"_s);
    DataAccount homeTLS = pop3Account(u"HomeTLS"_s, u"carl"_s);
    homeTLS.pop3.incoming.advanced.useSSL = true;
    homeTLS.pop3.incoming.advanced.portNumber = dovecot.pop3sPort();
    DataAccount workTLS = imapAccount(u"WorkTLS"_s, u"dora"_s);
    workTLS.imap.incoming.advanced.useSSL = true;
    workTLS.imap.incoming.advanced.portNumber = dovecot.imapsPort();
    storeAccounts({stored(u"Home"_s), stored(u"Work"_s), homeTLS, workTLS});
    struct Case {
        const char *account;
        const char *user;
        QByteArray prefix;
        bool pop3;
    };
    const Case cases[] = {
        {"Home", "alice", "PP", true},
        {"Work", "bob", "IP", false},
        {"HomeTLS", "carl", "PT", true},
        {"WorkTLS", "dora", "IT", false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.account);
        const QByteArray longOne = c.prefix + "-long", shortOne = c.prefix + "-short",
                         wideOne = c.prefix + "-wide";
        const QHash<QString, QByteArray> files{{QLatin1String(longOne), longFile(longOne)},
                                               {QLatin1String(shortOne), file(shortOne)},
                                               {QLatin1String(wideOne), wideFile(wideOne)}};
        fillFiles(QLatin1String(c.user),
                  {files.value(QLatin1String(longOne)), files.value(QLatin1String(shortOne)),
                   files.value(QLatin1String(wideOne))});
        QList<Row> rows = listed(QLatin1String(c.account));
        ASSERT_EQ(rows.size(), 3);
        // What processing copies first: every message as its row holds it.
        for (const Row &r : rows)
            ASSERT_TRUE(VLFileCache::self()->addFile(r.message.identifier(), r.message.raw));

        VLDeletionPlan plan(VLDeletionPlan::Logged::Every);
        for (Row &r : rows)
            add(plan, r, true);
        plan.carryOut();
        ASSERT_EQ(MailBox::self()->queue().size(), 1);
        // Only what the listing showed in part is fetched again.
        QStringList partial{row(rows, QLatin1String(longOne)).message.uid};
        if (!c.pop3)
            partial << row(rows, QLatin1String(wideOne)).message.uid;
        EXPECT_EQ(MailBox::self()->queue().first().whole.uids, partial);
        EXPECT_EQ(plan.queued().size(), 3);

        Progress progress;
        ASSERT_TRUE(runQueue());
        EXPECT_EQ(progress.deleted.size(), 3) << progress.texts.join(u'|').toStdString();
        EXPECT_TRUE(onServer(QLatin1String(c.user)).isEmpty());
        for (auto it = files.cbegin(); it != files.cend(); ++it)
            EXPECT_EQ(VLFileCache::self()->bytes(it.key() + u"@example.org"_s), it.value())
                << it.key().toStdString();
    }
}

TEST_F(DeletionPlan, AMessageWhoseWholeCopyCannotBeMadeStaysOnItsServer) {
    // The copy cannot be written: a folder where the first message's copy belongs.
    const struct {
        const char *account;
        const char *user;
        QByteArray kept, goes;
    } servers[] = {{"Home", "alice", "W1", "W2"}, {"Work", "bob", "X1", "X2"}};
    for (const auto &c : servers) {
        SCOPED_TRACE(c.account);
        fillFiles(QLatin1String(c.user), {longFile(c.kept), longFile(c.goes)});
        QList<Row> rows = listed(QLatin1String(c.account));
        ASSERT_EQ(rows.size(), 2);
        const QString blocked = VLFileCache::self()->path(QLatin1String(c.kept) + u"@example.org"_s);
        ASSERT_TRUE(QDir().mkpath(blocked));
        VLDeletionPlan plan(VLDeletionPlan::Logged::Every);
        for (Row &r : rows)
            add(plan, r, true);
        plan.carryOut();
        Progress progress;
        ASSERT_TRUE(runQueue());
        EXPECT_EQ(progress.deleted, QStringList{row(rows, QLatin1String(c.goes)).message.uid});
        EXPECT_EQ(onServer(QLatin1String(c.user)), QStringList{QLatin1String(c.kept)});
        // Said when it happened, and again as the session's last word.
        ASSERT_FALSE(progress.texts.isEmpty());
        EXPECT_EQ(progress.texts.last(), blocked + u": cannot save"_s);
        EXPECT_EQ(progress.texts.count(blocked + u": cannot save"_s), 2);
        EXPECT_EQ(VLFileCache::self()->bytes(QLatin1String(c.goes) + u"@example.org"_s), longFile(c.goes));
    }

    // The server will not hand the message over whole.
    vltest::ScriptedPeer peer;
    const DataAccount account = peerAccount(peer, "pop3_retr_refused.txt", false);
    QList<Row> peerRows;
    for (const char *uid : {"uid-a", "uid-b"}) {
        Row r{u"Peer"_s, AccountIdentity(account), DataEmailMessage(), DataEmailStatus()};
        r.message.uid = QLatin1String(uid);
        r.message.loadEmail(SODataArray("Subject: " + QByteArray(uid) + "\r\nMessage-ID: <" + uid +
                                        "@peer.example.org>\r\n\r\nfirst lines only\r\n"));
        peerRows << r;
    }
    VLDeletionPlan plan(VLDeletionPlan::Logged::Every);
    for (Row &r : peerRows)
        add(plan, r, true);
    plan.carryOut();
    Progress progress;
    ASSERT_TRUE(runQueue());
    EXPECT_TRUE(peer.mismatches().isEmpty()) << peer.mismatches().join(u'\n').toStdString();
    EXPECT_EQ(progress.deleted, QStringList{u"uid-b"_s});
    EXPECT_EQ(progress.texts.last(),
              VLFileCache::self()->path(u"uid-a@peer.example.org"_s) + u": cannot save"_s);
    EXPECT_FALSE(VLFileCache::self()->exists(u"uid-a@peer.example.org"_s));
}

// A server whose sizes are estimates gives an IMAP message listed in part another size in the
// delete's session. Under the same UIDVALIDITY its uid still names that message: it is fetched
// whole and its copy made before its delete goes out, never deleted without one.
TEST_F(DeletionPlan, AnImapMessageWhoseSizeChangedIsCopiedWholeBeforeItGoes) {
    vltest::ScriptedPeer peer;
    const DataAccount account = peerAccount(peer, "imap_size_changed_since_listing.txt", true);
    const QByteArray whole =
        "Subject: two\r\nMessage-ID: <two@peer.example.org>\r\n\r\n" + QByteArray(9000, 'w') + "\r\n";
    // As the listing left it: its first 8000 bytes, under UIDVALIDITY 7, with its size then.
    Row r{u"Peer"_s, AccountIdentity(account), DataEmailMessage(), DataEmailStatus()};
    r.message.uid = u"2"_s;
    r.message.loadEmail(SODataArray(whole.left(8000)));
    r.message.uidValidity = 7;
    r.message.listedSize = whole.size();
    VLDeletionPlan plan(VLDeletionPlan::Logged::Every);
    add(plan, r, true);
    plan.carryOut();
    ASSERT_EQ(MailBox::self()->queue().size(), 1);
    EXPECT_EQ(MailBox::self()->queue().first().whole.uids, QStringList{u"2"_s});
    Progress progress;
    ASSERT_TRUE(runQueue());
    EXPECT_TRUE(peer.mismatches().isEmpty()) << peer.mismatches().join(u'\n').toStdString();
    EXPECT_EQ(progress.deleted, QStringList{u"2"_s}) << progress.texts.join(u'|').toStdString();
    EXPECT_EQ(VLFileCache::self()->bytes(u"two@peer.example.org"_s), whole);
}

// A web-mail message larger than a message may hold is listed from its first part. It cannot
// be had whole before its delete, so it stays on the server without a copy; the rest go.
TEST_F(DeletionPlan, AWebMailMessageTooLargeToKeepStaysOnItsServer) {
    vltest::HotmailGateway &gateway = vltest::HotmailGateway::instance();
    gateway.reset();
    const QByteArray big =
        file("H-big") +
        QByteArray("A line of a message larger than a message may hold.\r\n").repeated(340000);
    ASSERT_GT(big.size(), 17 * 1024 * 1024);
    gateway.setMessages({big, file("H-small")});
    qputenv("VL_HOTMAIL_GATEWAY", gateway.address().toLatin1());
    const auto unset = qScopeGuard([] { qunsetenv("VL_HOTMAIL_GATEWAY"); });
    DataAccount web;
    web.type = DataAccount::HotMail;
    web.hotmail.name_.name = u"Web"_s;
    web.hotmail.incoming.userName = vltest::HotmailGateway::user();
    web.hotmail.incoming.password = vltest::HotmailGateway::password();
    storeAccounts({stored(u"Home"_s), web});

    QList<Row> rows = listed(u"Web"_s);
    ASSERT_EQ(rows.size(), 2);
    const QString bigUid = row(rows, u"H-big"_s).message.uid, smallUid = row(rows, u"H-small"_s).message.uid;
    EXPECT_FALSE(row(rows, u"H-big"_s).message.complete);
    VLDeletionPlan plan(VLDeletionPlan::Logged::Every);
    for (Row &r : rows)
        add(plan, r, true);
    plan.carryOut();
    ASSERT_EQ(MailBox::self()->queue().size(), 1);
    EXPECT_EQ(MailBox::self()->queue().first().whole.uids, QStringList{bigUid});
    Progress progress;
    ASSERT_TRUE(runQueue());
    EXPECT_EQ(progress.deleted, QStringList{smallUid});
    const QStringList moves = gateway.requests().filter(QRegularExpression(u"^MOVE "_s));
    EXPECT_TRUE(moves.filter(u"MSG0001"_s).isEmpty()) << moves.join(u'\n').toStdString();
    EXPECT_FALSE(moves.filter(u"MSG0002"_s).isEmpty());
    ASSERT_FALSE(progress.texts.isEmpty());
    EXPECT_EQ(progress.texts.last(), VLFileCache::self()->path(u"H-big@example.org"_s) + u": cannot save"_s);
    EXPECT_FALSE(VLFileCache::self()->exists(u"H-big@example.org"_s));
    EXPECT_EQ(VLFileCache::self()->bytes(u"H-small@example.org"_s), file("H-small"));
}

TEST_F(DeletionPlan, WithoutARecycleBinNothingMoreIsFetched) {
    StoreOptions::options()->summary.allowRevovery = false;
    fillFiles(u"bob"_s, {longFile("Q1")});
    QList<Row> rows = listed(u"Work"_s);
    ASSERT_EQ(rows.size(), 1);
    ASSERT_FALSE(rows.first().message.complete);
    VLDeletionPlan plan(VLDeletionPlan::Logged::Every);
    add(plan, rows.first(), true);
    plan.carryOut();
    ASSERT_EQ(MailBox::self()->queue().size(), 1);
    EXPECT_TRUE(MailBox::self()->queue().first().whole.uids.isEmpty());
    Progress progress;
    ASSERT_TRUE(runQueue());
    EXPECT_EQ(progress.texts, QStringList{u"Deleting message 1 of 1"_s});
    EXPECT_TRUE(onServer(u"bob"_s).isEmpty());
    EXPECT_FALSE(VLFileCache::self()->exists(u"Q1@example.org"_s));
}

TEST_F(DeletionPlan, TheMailLogRecordsEveryMessageHandedInOrOnlyThoseThatGo) {
    fill(u"alice"_s, {"L1", "L2", "L3"});
    const QList<Row> listedRows = listed(u"Home"_s);
    ASSERT_EQ(listedRows.size(), 3);
    struct Case {
        const char *name;
        VLDeletionPlan::Logged logged;
        bool messageLogging;
        QStringList history; // empty: the file is left as it was
    };
    // L1 goes; L2 stays, bounced; L3 was to go, but it was listed from another mailbox.
    const Case cases[] = {
        {"logging off", VLDeletionPlan::Logged::Every, false, {}},
        {"automatic", VLDeletionPlan::Logged::DeletedOnly, true, {u"L1 2"_s, u"end"_s}},
        {"processing", VLDeletionPlan::Logged::Every, true, {u"L3 0"_s, u"L2 1"_s, u"L1 2"_s, u"end"_s}},
    };
    const QByteArray untouched = "not read, not written\n";
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        folder().write(u"history.vlp"_s, untouched);
        VLHistory::self()->clear();
        StoreOptions::options()->summary.messageLogging = c.messageLogging;
        QList<Row> rows = listedRows;
        row(rows, u"L2"_s).status.logging = DataEmailStatus::LogBounce;
        row(rows, u"L3"_s).listedFrom.user = u"someone-else"_s;
        VLDeletionPlan plan(c.logged);
        for (Row &r : rows)
            add(plan, r, r.message.subject != u"L2"_s);
        plan.carryOut();
        MailBox::self()->stop();
        if (c.history.isEmpty())
            EXPECT_EQ(folder().read(u"history.vlp"_s), untouched);
        else
            EXPECT_EQ(historyFile(), c.history);
    }
}

TEST_F(DeletionPlan, AutomaticDeletionWithNothingToDeleteLeavesTheLogAlone) {
    fill(u"alice"_s, {"N1"});
    QList<Row> rows = listed(u"Home"_s);
    ASSERT_EQ(rows.size(), 1);
    const QByteArray untouched = "not read, not written\n";
    folder().write(u"history.vlp"_s, untouched);
    VLDeletionPlan plan(VLDeletionPlan::Logged::DeletedOnly);
    add(plan, rows.first(), false);
    plan.carryOut();
    EXPECT_TRUE(queue().isEmpty());
    EXPECT_TRUE(plan.queued().isEmpty());
    EXPECT_EQ(folder().read(u"history.vlp"_s), untouched);
}

} // namespace
