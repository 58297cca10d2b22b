// The first check of a session of a long-standing user against a real Dovecot: the Bayes
// table and the mail log are asked for as at start-up and are still being read when the
// check's messages come in. The window is never held for them, the rows are judged by the
// table read from the file, and what the listing corrects in the log is there exactly once
// beside every entry the file held.

#include "mailbox_fixture.h"

#include "app/records/vl_history.h"
#include "engine/VLBayes.h"

#include "DovecotServer.h"
#include "LoopWatch.h"
#include "seed_user_data.h"

#include <QSet>
#include <QTimer>

#include <utility>

using namespace Qt::Literals::StringLiterals;

using namespace mailboxtest;
using vltest::DovecotServer;

namespace {

// Big enough that reading the table in one step takes about twice what a step may take.
constexpr int kTokens = 800'000;
constexpr int kWordsPerMessage = 1000;
constexpr int kLogEntries = 20'000;
constexpr int kListed = 30;
// Of the listed messages, those the log has marked deleted by an earlier session.
constexpr int kMarkedDeleted = 10;
// The log's entries are of the last hours before now: none is past the keep period.
constexpr qint64 kNow = 1'800'000'000;

// Trained on the junk side: the first block of words.
bool junkBlock(int first) {
    return (first / kWordsPerMessage) % 2 == 0;
}

QByteArray listedMessage(int i) {
    const QByteArray n = QByteArray::number(i);
    QByteArray m = "From: Sender " + n + " <s" + n + "@example.org>\r\nTo: me@example.org\r\nSubject: m" + n +
                   "\r\nMessage-ID: <m" + n + "@example.org>\r\nDate: Mon, 2 Jan 2006 10:20:30 -0800\r\n\r\n";
    // Words only the junk side knows.
    for (int k = 0; k < 40; ++k)
        m += seedWord(i + k * 7).toLatin1() + (k % 10 == 9 ? "\r\n" : " ");
    return m + "\r\n";
}

DataEmailMessage loggedMessage(int i) {
    DataEmailMessage m;
    m.uid = u"UID%1-0000.%2"_s.arg(i).arg(qint64(i) * 7919);
    m.messageID = u"%1.%2@mail.example.org"_s.arg(i).arg(i * 31);
    m.from = u"Sender %1 <sender%1@example.de>"_s.arg(i % 500);
    m.subject = u"Re: [list] a subject line of ordinary length, number %1"_s.arg(i);
    return m;
}

constexpr int kDeletedAndBounced = DataEmailStatus::LogDelete | DataEmailStatus::LogBounce;

DataEmailStatus logged(const char *text, int bits) {
    DataEmailStatus s;
    s.status = QLatin1String(text);
    s.logging = bits;
    return s;
}

class FirstCheck : public MailBoxTest {
protected:
    void SetUp() override {
        MailBoxTest::SetUp();
        DovecotServer &server = DovecotServer::instance();
        server.addUser(QStringLiteral("carol"), QStringLiteral("carol-pw"));
        storeAccounts({pop3Account(QStringLiteral("Home"), server.host(), server.pop3Port(),
                                   QStringLiteral("carol"), QStringLiteral("carol-pw"))});
    }
    void TearDown() override {
        MailBoxTest::TearDown();
        // The next case finds no table, as a fresh process does.
        VLBayes::self().initState();
        QFile::remove(VLBayes::statePath());
    }

    // The table as a user of long standing has it, saved to the data folder; what stays in
    // memory is fresh, as in a process that has not read it yet.
    static void seedTable() {
        VLBayes &bayes = VLBayes::self();
        bayes.initState();
        for (int first = 0; first < kTokens; first += kWordsPerMessage) {
            DataEmailMessage m = loggedMessage(first);
            QString body;
            for (int n = first; n < first + kWordsPerMessage; ++n)
                body += seedWord(n) + (n % 12 == 11 ? QLatin1Char('\n') : QLatin1Char(' '));
            m.body_ = body;
            bayes.trainEMail(m, junkBlock(first), false);
        }
        bayes.saveState();
        ASSERT_FALSE(bayes.dirty());
        bayes.initState();
    }

    // A long log whose oldest entries are the listed messages, marked deleted by a session
    // whose deletes never reached the server.
    static void seedLog(const QList<DataEmailMessage> &listed) {
        VLHistory *history = VLHistory::self();
        for (int i = 0; i < kMarkedDeleted; ++i)
            history->update(listed.at(i), logged("Probably Spam", kDeletedAndBounced),
                            kNow - kLogEntries - 1);
        for (int i = 0; i < kLogEntries; ++i)
            history->update(loggedMessage(i),
                            logged(i % 3 ? "Probably Spam" : "Friend", i % 3 ? 0x203 : 0x040),
                            kNow - kLogEntries + i);
        history->dump();
        history->clear();
    }

    // "uid ident logging" of every entry of the log's file, then "end".
    [[nodiscard]] QStringList logFile() const {
        return folder().mailLog([](const DataEmailSummary &e) {
            return e.uid + u' ' + e.ident + u' ' + QString::number(e.logging, 16);
        });
    }
};

TEST_F(FirstCheck, WaitsForTheTableAndTheLogWithoutHoldingTheWindowAndUsesBoth) {
    const apptest::FixedClock clock(kNow);
    QList<QByteArray> files;
    for (int i = 0; i < kListed; ++i)
        files << listedMessage(i);
    vltest::fillMaildir(DovecotServer::instance().maildir(QStringLiteral("carol")), files);

    // The server's ids are known once it has listed the mailbox: a check before the
    // session's, with a list of its own, learns them.
    QList<DataEmailMessage> listed;
    {
        const QMetaObject::Connection collect = QObject::connect(
            MailBox::self(),
            qOverload<const DataAccount &, const DataEmailMessage &, bool>(&MailBox::sigMessageData),
            lister.get(), [&](const DataAccount &, const DataEmailMessage &m, bool) { listed << m; });
        MailBox::self()->download(stored(QStringLiteral("Home")), false);
        ASSERT_TRUE(runQueue());
        QObject::disconnect(collect);
    }
    ASSERT_EQ(listed.size(), kListed);
    recorder.reset();
    lister = std::make_unique<VLMailLister>(nullptr, "maillister");
    lister->resize(900, 400);
    recorder = std::make_unique<Recorder>(MailBox::self(), lister.get());

    ASSERT_NO_FATAL_FAILURE(seedTable());
    seedLog(listed);
    QStringList expected = logFile();
    ASSERT_EQ(expected.size(), kLogEntries + kMarkedDeleted + 1);
    // The listing shows the marked messages still on the server: logged as kept.
    for (int i = 0; i < kMarkedDeleted; ++i) {
        const QString entry = listed.at(i).uid + u' ' + listed.at(i).identifier() + u' ';
        const qsizetype at = expected.indexOf(entry + QString::number(kDeletedAndBounced, 16));
        ASSERT_GE(at, 0) << entry.toStdString();
        expected[at] = entry + QString::number(DataEmailStatus::LogBounce, 16);
    }

    // As at start-up: both are asked for, neither is read yet.
    VLBayes::self().loadStateWhenNeeded(QString());
    VLHistory::self()->loadWhenNeeded();

    // The first message finds both still being read, and the loop turns on while they are.
    bool arrived = false;
    bool readingAtFirst = false;
    int turnsWhileReading = 0;
    QObject::connect(MailBox::self(),
                     qOverload<const DataAccount &, const DataEmailMessage &, bool>(&MailBox::sigMessageData),
                     lister.get(), [&](const DataAccount &, const DataEmailMessage &, bool) {
                         if (!std::exchange(arrived, true))
                             readingAtFirst = !VLBayes::self().ready() && !VLHistory::self()->ready();
                     });
    QTimer tick;
    tick.setInterval(1);
    QObject::connect(&tick, &QTimer::timeout, &tick, [&] {
        if (arrived && !(VLBayes::self().ready() && VLHistory::self()->ready()))
            ++turnsWhileReading;
    });
    tick.start();

    const vltest::LoopWatch watch;
    MailBox::self()->download(stored(QStringLiteral("Home")), false);
    ASSERT_TRUE(runQueue(120000));
    VLHistory::self()->settle();
    EXPECT_TRUE(readingAtFirst);
    EXPECT_GT(turnsWhileReading, 0);
    EXPECT_LT(watch.longestHold(), vltest::LoopWatch::kLimitMs) << watch.longestEvent().constData();
    EXPECT_LT(watch.mostFreshBytes(), vltest::LoopWatch::kFreshLimitBytes);

    // Every row judged by the table read from the file: each message's words are junk there.
    ASSERT_EQ(table()->numVirtualRows(), kListed);
    for (int row = 0; row < kListed; ++row) {
        const VLScannerItem *item = table()->scannerItem(row);
        EXPECT_EQ(item->status().bayesRaw, int(VLBayes::Junk)) << item->message().subject.toStdString();
    }
    // The log as the file held it, the marks taken back, nothing lost and nothing twice.
    const QStringList written = logFile();
    EXPECT_EQ(written.size(), expected.size());
    EXPECT_EQ(QSet<QString>(written.begin(), written.end()).size(), written.size());
    EXPECT_TRUE(written == expected);
    EXPECT_EQ(VLHistory::self()->emailList()->size(), kLogEntries + kMarkedDeleted);
}

} // namespace
