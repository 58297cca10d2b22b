// The first check of a session of a long-standing user against a real Dovecot: the Bayes
// table and the mail log are asked for as at start-up and are still being read when the
// check's messages come in. The window is never held for them, the rows are judged by the
// table read from the file, and what the listing corrects in the log is there exactly once
// beside every entry the file held.

#include "mailbox_fixture.h"

#include "app/records/vl_history.h"
#include "app/records/vl_seen_email_list.h"
#include "app/window/VLMainWindow.h"
#include "engine/VLBayes.h"

#include "DovecotServer.h"
#include "LoopWatch.h"
#include "seed_user_data.h"

#include <QApplication>
#include <QSet>
#include <QThread>
#include <QTimer>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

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

    // The listed messages, in the account's mailbox.
    static void fillMailbox() {
        QList<QByteArray> files;
        for (int i = 0; i < kListed; ++i)
            files << listedMessage(i);
        vltest::fillMaildir(DovecotServer::instance().maildir(QStringLiteral("carol")), files);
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
    fillMailbox();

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

// A run of a long-standing user that teaches the classifier one message: the table of 800,000
// tokens, the log of 20,000 entries and the seen list of 20,000 are written on threads of their
// own, so that no step of the window's thread formats the table or copies the log, and the
// files are then whole and hold the run.
TEST_F(FirstCheck, TeachingOneMessageLeavesTheTableTheLogAndTheSeenListToThreadsOfTheirOwn) {
    const apptest::FixedClock clock(kNow);
    fillMailbox();
    ASSERT_NO_FATAL_FAILURE(seedTable());
    QList<DataEmailMessage> earlier;
    for (int i = 0; i < kMarkedDeleted; ++i)
        earlier << loggedMessage(kLogEntries + i);
    seedLog(earlier);
    VLSeenEmailList *seen = VLSeenEmailList::self();
    for (int i = 0; i < kLogEntries; ++i)
        seen->add(u"Elsewhere"_s, u"<%1@mail.example.org>"_s.arg(i));
    seen->dump();
    // As a session has them once they are read in.
    VLBayes::self().loadState(QString());
    ASSERT_TRUE(VLHistory::self()->load().isNull());
    ASSERT_TRUE(seen->load().isNull());
    const QByteArray tableBefore = folder().read(u"bayesdata.vlp"_s);

    const vltest::LoopWatch watch;
    MailBox::self()->download(stored(QStringLiteral("Home")), false);
    ASSERT_TRUE(runQueue(120000));
    ASSERT_EQ(table()->numVirtualRows(), kListed);
    for (int row = 0; row < kListed; ++row)
        table()->scannerItem(row)->setDeleteChecked(QString(), false);
    // Taught what the classifier did not conclude itself.
    VLScannerItem *taught = table()->scannerItem(0);
    taught->setLearning(DataEmailStatus::Legitimate, true);
    ASSERT_TRUE(taught->teachAsLegitimate());
    // From the loop, as the window's command is: one step of it.
    QTimer::singleShot(0, lister.get(), [this] { lister->processMail(); });
    ASSERT_TRUE(vltest::waitUntil([this] { return lister->processing(); }));
    ASSERT_TRUE(runQueue(120000));
    ASSERT_TRUE(vltest::waitUntil([] { return !VLBayes::self().saving(); }, 120000));
    EXPECT_LT(watch.longestHold(), vltest::LoopWatch::kLimitMs) << watch.longestEvent().constData();
    EXPECT_LT(watch.mostFreshBytes(), vltest::LoopWatch::kFreshLimitBytes);

    VLHistory::self()->settle();
    seen->settle();
    EXPECT_FALSE(VLBayes::self().dirty());
    const QByteArray tableAfter = folder().read(u"bayesdata.vlp"_s);
    EXPECT_NE(tableAfter, tableBefore) << "the taught message is in the file";
    VLBayes::self().loadState(QString());
    EXPECT_FALSE(folder().exists(u"bayesdata.vlp.bad"_s));
    EXPECT_EQ(folder().read(u"bayesdata.vlp"_s), tableAfter);
    // Every entry once, the run's own with them.
    const QStringList written = logFile();
    EXPECT_EQ(written.size(), kLogEntries + kMarkedDeleted + kListed + 1);
    EXPECT_EQ(QSet<QString>(written.begin(), written.end()).size(), written.size());
    // The other account's entries stay: its messages were not listed.
    EXPECT_EQ(folder().read(u"seenemail.vlp"_s).count('\n'), kLogEntries);
}

// Holds the log's read on a thread of its own: its file is a pipe, which the read blocks on
// until the pipe is let go (and then finds empty: the log comes in empty).
class HeldLogFile {
public:
    explicit HeldLogFile(QString path) : m_path(std::move(path)) {
        QFile::remove(m_path);
        m_made = ::mkfifo(QFile::encodeName(m_path).constData(), 0600) == 0;
    }
    ~HeldLogFile() { release(); }
    HeldLogFile(const HeldLogFile &) = delete;
    HeldLogFile &operator=(const HeldLogFile &) = delete;
    [[nodiscard]] bool made() const { return m_made; }
    // Lets a read waiting to open the pipe go on; false when none came to it.
    bool release() {
        if (!std::exchange(m_made, false))
            return true;
        const QByteArray name = QFile::encodeName(m_path);
        bool released = false;
        for (int tries = 0; tries < 1000 && !released; ++tries) {
            const int fd = ::open(name.constData(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
            released = fd >= 0;
            if (released)
                ::close(fd);
            else
                QThread::msleep(10);
        }
        ::unlink(name.constData());
        return released;
    }

private:
    QString m_path;
    bool m_made = false;
};

// The log's dialogs open once the log is in, but from the loop's next turn: the rows of a
// check held until the log is in come in while the dialog is open, not once it is closed.
TEST_F(FirstCheck, RowsHeldForTheLogComeInWhileTheLogsDialogIsOpen) {
    fillMailbox();
    VLMainWindow window;
    HeldLogFile held(folder().file(u"history.vlp"_s));
    ASSERT_TRUE(held.made());
    VLHistory::self()->loadWhenNeeded();
    VLHistory::self()->loadInBackground();
    ASSERT_FALSE(VLHistory::self()->ready());

    window.slotStatistics();
    MailBox::self()->download(stored(QStringLiteral("Home")), false);
    MailBox::self()->go();
    ASSERT_TRUE(vltest::waitUntil(
        [this] { return !MailBox::self()->busy() && lister->pendingArrivals() > 0; }, 30000));
    EXPECT_EQ(table()->numVirtualRows(), 0) << "held for the log";

    bool opened = false;
    int rowsWhileOpen = -1;
    vltest::whenModal(
        u"statistics"_s,
        [&](QWidget *dialog) {
            opened = true;
            vltest::waitUntil([this] { return table()->numVirtualRows() == kListed; }, 2000);
            rowsWhileOpen = table()->numVirtualRows();
            dialog->close();
        },
        30000);
    ASSERT_TRUE(held.release());
    ASSERT_TRUE(
        vltest::waitUntil([&] { return opened && QApplication::activeModalWidget() == nullptr; }, 30000));
    EXPECT_EQ(rowsWhileOpen, kListed);
    ASSERT_TRUE(runQueue());
    EXPECT_EQ(table()->numVirtualRows(), kListed);
}

} // namespace
