// The web-mail client against the gateway stand-in: login, listings in every namespace
// form, whole messages, deletes by move, the gateway's refusals, unreadable pages and their
// dumps, and a close while a request is under way.

#include "MailSession.h"
#include "SOHotDAV.h"
#include "SOHotDAVPages_p.h"

#include "HoldCheck.h"
#include "HotmailGateway.h"
#include "LoopWatch.h"
#include "StderrCapture.h"
#include "TestNames.h"

#include <QFile>
#include <QSignalSpy>
#include <QTimer>
#include <gtest/gtest.h>

#include <memory>

#include <sys/stat.h>
#include <unistd.h>

namespace {

QString s(const char *text) {
    return QString::fromLatin1(text);
}

QList<QByteArray> threeMessages() {
    QList<QByteArray> out;
    for (int i = 1; i <= 3; ++i) {
        QByteArray m = "From: sender" + QByteArray::number(i) + "@example.test\r\nSubject: message " +
                       QByteArray::number(i) + "\r\n\r\n";
        // Long enough to arrive in several reads.
        for (int line = 0; line < 2000; ++line)
            m += "body line " + QByteArray::number(line) + " of message " + QByteArray::number(i) + "\r\n";
        m += "last line\r\n";
        out.append(m);
    }
    return out;
}

constexpr qsizetype kMiB = 1024 * 1024;

// A message of exactly size bytes, most of it lines of text.
QByteArray longMessage(qsizetype size) {
    QByteArray m = "From: big@example.test\r\nSubject: big\r\n\r\n";
    const QByteArray line = "a line of a long message, long enough to take some reading\r\n";
    while (m.size() + line.size() <= size)
        m += line;
    return m + QByteArray(size - m.size(), 'x');
}

class HotDAV : public ::testing::Test {
protected:
    void SetUp() override {
        vltest::HotmailGateway &g = vltest::HotmailGateway::instance();
        g.reset();
        g.setMessages(threeMessages());
        qputenv("VL_HOTMAIL_GATEWAY", g.address().toLatin1());
    }
    void TearDown() override { qunsetenv("VL_HOTMAIL_GATEWAY"); }

    static std::unique_ptr<SOHotDAV> client(const QString &password = vltest::HotmailGateway::password()) {
        auto c = std::make_unique<SOHotDAV>();
        c->setup(vltest::HotmailGateway::user(), password, 0);
        return c;
    }
    static vltest::HotmailGateway &gateway() { return vltest::HotmailGateway::instance(); }
    static QString inbox() { return s("http://%1/folders/ACTIVE/").arg(gateway().address()); }
};

TEST_F(HotDAV, WithoutAGatewayLoginFailsAtOnce) {
    qunsetenv("VL_HOTMAIL_GATEWAY");
    auto c = client();
    QSignalSpy errors(c.get(), &SOSSLSocket::sigError);
    c->login();
    ASSERT_EQ(errors.count(), 1);
    EXPECT_EQ(c->error(), s("Hotmail gateway not configured"));
    // Nothing goes out afterwards: a short look, ended early by any request that does.
    EXPECT_FALSE(vltest::waitUntil([] { return !gateway().requests().isEmpty(); }, 50));
}

TEST_F(HotDAV, DownloadsThreeMessagesWhole) {
    gateway().setSwitch(s("tags"), s("caps"));
    auto c = client();
    MailSession session(c.get(), MailSession::Download);
    ASSERT_TRUE(session.run());
    EXPECT_EQ(session.events, (QStringList{s("loggedIn"), s("list 3"), s("data"), s("closed")}));
    ASSERT_EQ(session.messages.size(), 3);
    const QList<QByteArray> sent = threeMessages();
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(session.messages[i].raw, sent[i]);
        EXPECT_EQ(session.messages[i].uid, inbox() + s("MSG%1.eml").arg(i + 1, 4, 10, QLatin1Char('0')));
        // The size comes from the listing, before the message itself.
        EXPECT_EQ(session.messages[i].listedSize, sent[i].size());
    }
    EXPECT_EQ(session.downloaded, 3);
    // Every request answered a challenge of its own; the listing was a PROPFIND with Depth 0.
    const QStringList requests = gateway().requests();
    EXPECT_EQ(requests.size(), 10) << requests.join(u'\n').toStdString();
    EXPECT_TRUE(requests.value(0).startsWith(s("PROPFIND /cgi-bin/hmdata")));
    EXPECT_TRUE(requests.value(2).startsWith(s("PROPFIND /folders/ACTIVE/")));
}

TEST_F(HotDAV, ListingsInEveryNamespaceForm) {
    struct Row {
        const char *listing;
        QStringList events;
        int empty; // index of the address that must be empty, or -1
    } rows[] = {
        {"D", {s("loggedIn"), s("list 3"), s("closed")}, -1},
        {"other", {s("loggedIn"), s("list 3"), s("closed")}, -1},
        {"default", {s("loggedIn"), s("list 3"), s("closed")}, -1},
        {"nohref", {s("loggedIn"), s("list 3"), s("closed")}, 1},
        {"none", {s("loggedIn"), s("list 0"), s("closed")}, -1},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.listing);
        gateway().reset();
        gateway().setMessages(threeMessages());
        gateway().setSwitch(s("listing"), s(row.listing));
        auto c = client();
        MailSession session(c.get(), MailSession::Delete); // lists without fetching, deletes nothing
        ASSERT_TRUE(session.run());
        EXPECT_EQ(session.events, row.events);
        for (int i = 0; i < c->messageCount(); ++i) {
            EXPECT_EQ(c->messageList()[i].uid.isEmpty(), i == row.empty) << i;
            EXPECT_EQ(c->messageList()[i].listedSize, threeMessages()[i].size()) << i;
        }
    }
}

TEST_F(HotDAV, AnEmptyInboxEndsTheDownloadAtOnce) {
    gateway().setSwitch(s("listing"), s("none"));
    auto c = client();
    MailSession session(c.get(), MailSession::Download);
    ASSERT_TRUE(session.run());
    EXPECT_EQ(session.events, (QStringList{s("loggedIn"), s("list 0"), s("data"), s("closed")}));
}

TEST_F(HotDAV, DeleteMovesToTheTrash) {
    const QString address = inbox() + s("ACTIVEactive-ACTIVE.eml");
    auto c = client();
    MailSession session(c.get(), MailSession::Delete, {address});
    ASSERT_TRUE(session.run());
    EXPECT_EQ(session.events,
              (QStringList{s("loggedIn"), s("list 3"), s("deleted ") + address, s("closed")}));
    const QStringList moves = gateway().requests().filter(QRegularExpression(s("^MOVE ")));
    ASSERT_EQ(moves.size(), 2); // the challenge, then the move
    EXPECT_EQ(moves.last(),
              s("MOVE /folders/ACTIVE/ACTIVEactive-ACTIVE.eml http://%1/folders/trAsH/trAsHactive-trAsH.eml")
                  .arg(gateway().address()));
}

// The status is the server's text: cleaned and cut as any other.
TEST_F(HotDAV, AFailedMultistatusMoveIsAnError) {
    const QString cut =
        s("HTTP/1.1 403 Forbidden ") + QString(SOSSLSocket::kMaxServerText - 23, QLatin1Char('x'));
    const struct {
        const char *move;
        QString status;
    } rows[] = {
        {"fail207", s("HTTP/1.1 403 Forbidden")},
        {"fail207long", cut + QChar(0x2026)},
    };
    for (const auto &row : rows) {
        SCOPED_TRACE(row.move);
        gateway().setSwitch(s("move"), s(row.move));
        auto c = client();
        MailSession session(c.get(), MailSession::Delete, {inbox() + s("MSG0001.eml")});
        ASSERT_TRUE(session.run());
        EXPECT_EQ(session.events,
                  (QStringList{s("loggedIn"), s("list 3"), s("error: Move to trash failed: ") + row.status}));
    }
}

TEST_F(HotDAV, RefusalsOfTheGatewayAreErrors) {
    struct Row {
        const char *login;
        const char *error;
    } rows[] = {
        {"invalid", "error: Invalid login: bad username or password?"},
        {"unavailable", "error: Service unavailable: bad username or password?"},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.login);
        gateway().setSwitch(s("login"), s(row.login));
        auto c = client();
        MailSession session(c.get(), MailSession::Download);
        ASSERT_TRUE(session.run());
        EXPECT_EQ(session.events, QStringList{s(row.error)});
    }
}

// Both dumps in one test: the files are shared by every process on the machine.
TEST_F(HotDAV, UnreadablePagesAreDumpedPrivately) {
    struct Row {
        const char *key, *value, *dump, *error, *content;
    } rows[] = {
        {"tags", "missing", "/tmp/hotdav.oe", "error: OEPage: inbox location error", "<hm:outbox>"},
        {"listing", "bad", "/tmp/hotdav.inb", "error: Inbox: DOM parser failed", "<D:href>broken"},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.key);
        QFile::remove(s(row.dump));
        gateway().reset();
        gateway().setSwitch(s(row.key), s(row.value));
        auto c = client();
        MailSession session(c.get(), MailSession::Download);
        ASSERT_TRUE(session.run());
        EXPECT_EQ(session.events.last(), s(row.error));
        QFile dump(s(row.dump));
        ASSERT_TRUE(dump.open(QIODevice::ReadOnly));
        EXPECT_TRUE(dump.readAll().contains(row.content));
        struct stat st {};
        ASSERT_EQ(::lstat(row.dump, &st), 0);
        EXPECT_EQ(st.st_mode & 0777, 0600u);
        QFile::remove(s(row.dump));
    }
    // A link planted under the dump's name is neither followed nor removed.
    const QString target = QDir::tempPath() + s("/vl-hotdav-target-%1").arg(getpid());
    {
        QFile t(target);
        ASSERT_TRUE(t.open(QIODevice::WriteOnly));
        t.write("precious");
    }
    QFile::remove(s("/tmp/hotdav.oe"));
    ASSERT_EQ(::symlink(QFile::encodeName(target).constData(), "/tmp/hotdav.oe"), 0);
    gateway().reset();
    gateway().setSwitch(s("tags"), s("missing"));
    auto c = client();
    MailSession session(c.get(), MailSession::Download);
    ASSERT_TRUE(session.run());
    EXPECT_EQ(session.events.last(), s("error: OEPage: inbox location error"));
    QFile t(target);
    ASSERT_TRUE(t.open(QIODevice::ReadOnly));
    EXPECT_EQ(t.readAll(), QByteArray("precious"));
    struct stat st {};
    ASSERT_EQ(::lstat("/tmp/hotdav.oe", &st), 0);
    EXPECT_TRUE(S_ISLNK(st.st_mode));
    ::unlink("/tmp/hotdav.oe");
    QFile::remove(target);
}

// A message keeps at most 16 MiB: one past that, whether its length says so or it never
// ends, is listed from its first 16 MiB as not whole, its reading stops there, and the
// listing goes on, as from any mail server. A page that is not a message has no useful
// first part: past its bound it is too much data. Every page within its bound, however
// long, is read a slice at a time: the gateway page, the listing and the answer to a move
// of 60 MiB each never hold the event loop.
TEST_F(HotDAV, PagesUpToTheirBoundsLeaveTheLoopFree) {
    const qsizetype mib = kMiB;
    const auto message = longMessage;
    const QString address = inbox() + s("MSG0001.eml");
    struct Row {
        const char *name;
        QList<QByteArray> messages;
        QList<QPair<QString, QString>> switches;
        MailSession::Mode mode;
        QStringList toDelete;
        QString ending;
    } rows[] = {
        {"message of 16 MiB", {message(16 * mib)}, {}, MailSession::Download, {}, s("closed")},
        {"message of 17 MiB, then a small one",
         {message(17 * mib), message(100)},
         {},
         MailSession::Download,
         {},
         s("closed")},
        {"message without end, then a small one",
         {message(100), message(200)},
         {{s("get_endless"), s("MSG0001.eml")}},
         MailSession::Download,
         {},
         s("closed")},
        {"listing of 60 MiB",
         {message(100)},
         {{s("listing_bulk"), s("60")}},
         MailSession::Delete,
         {},
         s("closed")},
        {"gateway page past its bound",
         {},
         {{s("gateway_bulk"), s("65")}},
         MailSession::Download,
         {},
         s("error: Server sent too much data")},
        {"gateway page of 60 MiB without the inbox",
         {},
         {{s("gateway_bulk"), s("60")}, {s("tags"), s("missing")}},
         MailSession::Download,
         {},
         s("error: OEPage: inbox location error")},
        {"answer of 60 MiB to a move",
         {message(100)},
         {{s("move_bulk"), s("60")}, {s("move"), s("bulk207")}},
         MailSession::Delete,
         {address},
         s("closed")},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.name);
        decltype(client()) c;
        std::unique_ptr<MailSession> played;
        vltest::expectWithinBounds([&] {
            played.reset();
            gateway().reset();
            gateway().setMessages(row.messages);
            for (const auto &sw : row.switches)
                gateway().setSwitch(sw.first, sw.second);
            c = client();
            played = std::make_unique<MailSession>(c.get(), row.mode, row.toDelete);
            vltest::LoopWatch watch;
            EXPECT_TRUE(played->run());
            return vltest::Held{watch.longestHold(), watch.mostFreshBytes()};
        });
        const MailSession &session = *played;
        EXPECT_EQ(session.endings, QStringList{row.ending}) << session.events.join(u'|').toStdString();
        if (row.mode == MailSession::Download && row.ending == s("closed")) {
            ASSERT_EQ(session.messages.size(), row.messages.size());
            for (qsizetype i = 0; i < row.messages.size(); ++i) {
                SCOPED_TRACE(i);
                const QByteArray &sent = row.messages[i];
                const DataEmailMessage &got = session.messages[i];
                const QString name = s("MSG%1.eml").arg(i + 1, 4, 10, QLatin1Char('0'));
                const bool endless = row.switches.contains(qMakePair(s("get_endless"), name));
                if (endless || sent.size() > 16 * mib) {
                    // Its beginning, up to the bound, and said to be only that.
                    EXPECT_EQ(got.raw.size(), 16 * mib);
                    EXPECT_TRUE(got.raw.startsWith(sent.left(16 * mib)));
                    EXPECT_FALSE(got.complete);
                } else {
                    EXPECT_EQ(got.raw, sent);
                    EXPECT_TRUE(got.complete);
                }
            }
        }
        if (row.switches.value(0).first == s("listing_bulk")) {
            // Every resource of the long listing is listed.
            EXPECT_GT(c->messageCount(), 90000);
        }
        if (!row.toDelete.isEmpty()) {
            EXPECT_TRUE(session.events.contains(s("deleted ") + address));
        }
    }
    QFile::remove(s("/tmp/hotdav.oe"));
}

// Before a delete, a message is fetched whole or named: one past 16 MiB, whether its length
// says so or it never ends, is too large to keep and is not deleted; the next still comes
// whole and goes.
TEST_F(HotDAV, AMessageAskedForWholeComesWholeOrIsNamed) {
    const QString big = inbox() + s("MSG0001.eml"), small = inbox() + s("MSG0002.eml");
    const struct {
        const char *name;
        QByteArray big;
        QList<QPair<QString, QString>> switches;
    } rows[] = {
        {"a length past the bound", longMessage(17 * kMiB), {}},
        {"without end", longMessage(100), {{s("get_endless"), s("MSG0001.eml")}}},
    };
    for (const auto &row : rows) {
        SCOPED_TRACE(row.name);
        gateway().reset();
        const QByteArray smallText = longMessage(300);
        gateway().setMessages({row.big, smallText});
        for (const auto &sw : row.switches)
            gateway().setSwitch(sw.first, sw.second);
        auto c = client();
        MailSession session(c.get(), MailSession::DeleteWhole, {big, small});
        vltest::LoopWatch watch;
        ASSERT_TRUE(session.run());
        EXPECT_EQ(session.events,
                  (QStringList{s("loggedIn"), s("list 2"),
                               s("unsaved %1: The message is too large to keep").arg(big),
                               s("whole ") + small, s("wholeDone"), s("deleted ") + small, s("closed")}));
        EXPECT_EQ(session.whole.value(small), smallText);
        EXPECT_LT(watch.longestHold(), vltest::LoopWatch::kLimitMs);
        EXPECT_LT(watch.mostFreshBytes(), vltest::LoopWatch::kFreshLimitBytes);
        const QStringList moves = gateway().requests().filter(QRegularExpression(s("^MOVE ")));
        EXPECT_TRUE(moves.filter(s("MSG0001")).isEmpty()) << moves.join(u'\n').toStdString();
    }
}

TEST_F(HotDAV, ClosingDuringAFetchEndsEverything) {
    gateway().setSwitch(s("get_delay"), s("1"));
    auto c = client();
    MailSession session(c.get(), MailSession::LoginOnly);
    QObject::connect(c.get(), &MailSocket::sigLoggedIn, c.get(), [&] { c->getMessageList(true); });
    QObject::connect(c.get(), &MailSocket::sigMessageList, c.get(), [&] {
        // Once the answered GET is at the server, the owner gives up.
        QTimer::singleShot(0, c.get(), [&] {
            EXPECT_TRUE(vltest::waitUntil(
                [&] { return gateway().requests().filter(QRegularExpression(s("^GET "))).size() == 2; }));
            c->closeSocket(false);
        });
    });
    ASSERT_TRUE(session.run());
    EXPECT_EQ(session.events, (QStringList{s("loggedIn"), s("list 3"), s("closed")}));
    EXPECT_TRUE(session.messages.isEmpty());
    // The delayed message arrives after the close, a second after its request: nothing of it
    // may come through. The look ends early on anything that does.
    EXPECT_FALSE(
        vltest::waitUntil([&] { return session.events.size() > 3 || !session.messages.isEmpty(); }, 1500));
    EXPECT_EQ(session.events, (QStringList{s("loggedIn"), s("list 3"), s("closed")}));
    EXPECT_EQ(session.endings.size(), 1);
    EXPECT_TRUE(session.messages.isEmpty());
}

// A close while a long listing is still being read drops the rest of it: nothing more comes.
TEST_F(HotDAV, ClosingWhileAListingIsReadEndsEverything) {
    gateway().setSwitch(s("listing_bulk"), s("20"));
    auto c = client();
    MailSession session(c.get(), MailSession::LoginOnly);
    QObject::connect(c.get(), &MailSocket::sigLoggedIn, c.get(), [&] { c->getMessageList(true); });
    vltest::StderrCapture trace;
    // Once the first addresses are listed, the owner gives up.
    QTimer poll;
    QObject::connect(&poll, &QTimer::timeout, c.get(), [&] {
        if (trace.text().contains("SOHotDAV::gotInbox: href=")) {
            poll.stop();
            c->closeSocket(false);
        }
    });
    poll.start(1);
    ASSERT_TRUE(session.run());
    EXPECT_FALSE(vltest::waitUntil([&] { return session.events.size() > 2; }, 500));
    trace.stop();
    EXPECT_EQ(session.events, (QStringList{s("loggedIn"), s("closed")}));
    EXPECT_GT(c->messageCount(), 0);
    EXPECT_LT(c->messageCount(), 20000);
}

TEST(HotDAVReaders, InboxTagsAnyCaseAndTheXmlReaders) {
    EXPECT_EQ(SOHotDAV::inboxAddress("x<HM:Inbox> http://a/b </hm:INBOX>"), s(" http://a/b "));
    EXPECT_TRUE(SOHotDAV::inboxAddress("<hm:inbox>open").isNull());
    EXPECT_TRUE(SOHotDAV::inboxAddress("</hm:inbox><hm:inbox>").isNull());
    QStringList hrefs;
    ASSERT_TRUE(SOHotDAV::readListing("<m xmlns:x='DAV:'><x:response><x:href>a</x:href><x:href>b</x:href>"
                                      "<x:r><x:response/></x:r></x:response><x:response/></m>",
                                      hrefs));
    EXPECT_EQ(hrefs, (QStringList{s("a"), QString()}));
    // The first content length of each response; one that is no number gives none.
    QList<qint64> sizes;
    ASSERT_TRUE(SOHotDAV::readListing(
        "<m xmlns:x='DAV:'><x:response><x:href>a</x:href><x:propstat><x:prop>"
        "<x:getcontentlength> 1234 </x:getcontentlength><x:getcontentlength>9</x:getcontentlength>"
        "</x:prop></x:propstat></x:response>"
        "<x:response><x:href>b</x:href><x:getcontentlength>12kB</x:getcontentlength></x:response>"
        "<x:response><x:href>c</x:href></x:response>"
        "<x:response><x:getcontentlength>99999999999999999999</x:getcontentlength></x:response></m>",
        hrefs, &sizes));
    EXPECT_EQ(hrefs, (QStringList{s("a"), s("b"), s("c"), QString()}));
    EXPECT_EQ(sizes, (QList<qint64>{1234, -1, -1, -1}));
    EXPECT_FALSE(SOHotDAV::readListing("<m><response>", hrefs));
    EXPECT_TRUE(SOHotDAV::failedStatus("<m xmlns='DAV:'><status>HTTP/1.1 201 Created</status>"
                                       "<status>HTTP/1.1 302 Found</status></m>")
                    .isNull());
    EXPECT_EQ(SOHotDAV::failedStatus("<m><a:status xmlns:a='DAV:'>HTTP/1.1 423 Locked</a:status></m>"),
              s("HTTP/1.1 423 Locked"));
}

// A page is read a piece at a time; where the pieces end changes nothing, down to one byte.
TEST(HotDAVReaders, ThePiecesAPageIsReadInChangeNothing) {
    const QByteArray listing =
        "<?xml version='1.0'?><D:multistatus xmlns:D='DAV:'><D:response><D:href> http://h/a&amp;b </D:href>"
        "<D:propstat><D:prop><D:getcontentlength>12</D:getcontentlength></D:prop></D:propstat></D:response>"
        "<D:response><D:href>x<D:i>y</D:i>z</D:href><D:r><D:response/></D:r></D:response>"
        "<D:response><D:getcontentlength>1x</D:getcontentlength></D:response></D:multistatus>";
    const QByteArray moved = "<m xmlns='DAV:'><status>HTTP/1.1 201 Created</status><status>\n HTTP/1.1 "
                             "423 <i>Locked</i> </status><status>HTTP/1.1 500 x</status></m>";
    const QByteArray gateway = "<a>x</a><HM:INBOX> http://h/in </hm:Inbox><hm:inbox>y</hm:inbox>";
    for (const qsizetype piece : {qsizetype(1), qsizetype(2), qsizetype(3), qsizetype(7), kDAVPiece}) {
        SCOPED_TRACE(piece);
        const QDeadlineTimer now(0);
        DAVListingReader reader(listing, piece);
        QStringList hrefs;
        QList<qint64> sizes;
        int calls = 0;
        for (bool done = false; !done; ++calls) {
            done = reader.readOn(now);
            for (const DAVListingReader::Entry &e : reader.takeEntries()) {
                hrefs << e.href;
                sizes << e.size;
            }
        }
        EXPECT_FALSE(reader.failed());
        EXPECT_EQ(hrefs, (QStringList{s("http://h/a&b"), s("xyz"), QString()}));
        EXPECT_EQ(sizes, (QList<qint64>{12, -1, -1}));
        EXPECT_GE(calls, piece == kDAVPiece ? 1 : int(listing.size() / piece));

        DAVStatusReader status(moved, piece);
        while (!status.readOn(now)) {
        }
        EXPECT_EQ(status.failedStatus(), s("HTTP/1.1 423 Locked"));

        DAVInboxFinder finder(gateway, piece);
        while (!finder.readOn(now)) {
        }
        EXPECT_EQ(finder.address(), s(" http://h/in "));
    }
    // Found, though empty, is not missing.
    EXPECT_FALSE(SOHotDAV::inboxAddress("<hm:inbox></hm:inbox>").isNull());
}

} // namespace
