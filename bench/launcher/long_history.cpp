// A check and a processing run that teaches the classifier one message, in the real main
// window of a long-standing user: a data folder seeded as the launcher's benchmark seeds it
// (TOKENS words in the Bayes table, ENTRIES lines in the mail log and as many seen-list
// entries, 8,000 list entries, 2,000 cached messages), made ready as the program makes it at
// start, and read in before the check begins. The check lists COUNT messages of one POP3
// mailbox on the tests' Dovecot (the seen list is written at its end); then one row is ticked
// as spam in its Learning cell, every delete box is cleared, and Process mail runs until the
// run is over and the Bayes table and the mail log are on disk again; then a third check, at
// whose end one listed message is deleted automatically (copied, logged, deleted on the
// server). For each, the longest step of the window's thread: the most processor time one
// event of its loop took (with that event, as "receiver's class/event type"), the most memory
// one step touched for the first time, and the longest time the loop could not answer (the
// lateness of a 10 ms timer, which a busy machine lengthens); last, the process's peak memory.
// Trace lines go to /dev/null. The clock stands just after the seeded log's newest entry, so
// that no entry is past its keep period.
//
//   vl_long_history_bench [TOKENS [ENTRIES [COUNT]]]     (400000 20000 200)
//
// Compare two sizes on one machine, each on its own cores:
// taskset -c 4-7 build/bench/launcher/vl_long_history_bench 400000 20000
// taskset -c 4-7 build/bench/launcher/vl_long_history_bench 1600000 200000

#include "launcher_run.h"
#include "long_standing_user.h"
#include "seed_user_data.h"

#include "app/mailbox/MailBox.h"
#include "app/maillist/VLMailLister.h"
#include "app/maillist/VLMailTable.h"
#include "app/maillist/VLScannerItem.h"
#include "app/records/app_clock.h"
#include "app/records/vl_history.h"
#include "app/window/VLMainWindow.h"
#include "data/packed_message.h"
#include "data/store_account_list.h"
#include "data/store_options.h"
#include "engine/VLBayes.h"

#include "GuiHelpers.h"
#include "LoopWatch.h"
#include "StallWatch.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <sys/resource.h>

#include <cstdio>
#include <cstdlib>

namespace {

// The seeded log's entries are processed at this time plus their number.
constexpr qint64 kSeededFrom = 1'700'000'000;
qint64 g_now = 0;

SeedCounts counts(int tokens, int entries) {
    return {.logEntries = entries,
            .seenEntries = entries,
            .listEntries = 8000,
            .cachedMessages = 2000,
            .bayesTokens = tokens};
}

// Messages of ordinary length whose words the classifier knows, each one of its own.
QList<QByteArray> mailbox(int count, int tokens) {
    QList<QByteArray> out;
    out.reserve(count);
    for (int i = 0; i < count; ++i) {
        const QByteArray n = QByteArray::number(i);
        QByteArray m = "From: Sender " + n + " <sender" + n + "@example.org>\r\nTo: me@example.com\r\n" +
                       "Subject: a message of ordinary length, number " + n + "\r\nMessage-ID: <teach" + n +
                       "@example.org>\r\nDate: Mon, 2 Jan 2006 10:20:30 -0800\r\n\r\n";
        for (int k = 0; k < 300; ++k)
            m += seedWord(int((qint64(i) * 997 + qint64(k) * 131) % tokens)).toLatin1() +
                 (k % 12 == 11 ? "\r\n" : " ");
        out << m + "\r\n";
    }
    return out;
}

struct Steps {
    double longestMs;
    QByteArray event;
    double freshMiB;
    double stallMs;
};

Steps stepsOf(const vltest::LoopWatch &loop, const vltest::StallWatch &stall) {
    return {loop.longestHold(), loop.longestEvent(), double(loop.mostFreshBytes()) / double(1 << 20),
            stall.longestMs()};
}

void print(const char *what, double seconds, const Steps &steps) {
    std::printf("%-10s %.3f s: longest step %.1f ms cpu (%s), most fresh %.1f MiB, stall %.0f ms\n", what,
                seconds, steps.longestMs, steps.event.constData(), steps.freshMiB, steps.stallMs);
}

QDateTime modified(const QString &path) {
    return QFileInfo(path).lastModified();
}

} // namespace

int main(int argc, char **argv) {
    if (argc == 5 && qstrcmp(argv[1], "--seed") == 0) {
        QCoreApplication app(argc, argv);
        return seedUserData(QString::fromLocal8Bit(argv[2]), counts(std::atoi(argv[3]), std::atoi(argv[4])))
                   ? 0
                   : 1;
    }
    const int tokens = argc > 1 ? std::atoi(argv[1]) : 400000;
    const int entries = argc > 2 ? std::atoi(argv[2]) : 20000;
    const int count = argc > 3 ? std::atoi(argv[3]) : 200;
    if (tokens <= 0 || entries <= 0 || count <= 0) {
        std::fprintf(stderr, "usage: %s [TOKENS [ENTRIES [COUNT]]]\n", argv[0]);
        return 2;
    }
    QTemporaryDir home;
    benchuser::useHome(home.path());
    PackedMessage::keepHeapForPacking();
    vltest::StepApplication app(argc, argv);

    const QString dataDir = benchuser::dataFolder(home.path());
    if (!benchuser::seedInChild(dataDir, {QString::number(tokens), QString::number(entries)}, 1800000))
        return 3;
    g_now = kSeededFrom + entries + 3600;
    AppClock::setClock([] { return g_now; });
    const DataAccount account = benchuser::pop3Account(mailbox(count, tokens));

    std::FILE *quiet = std::freopen("/dev/null", "w", stderr);
    (void)quiet;
    launcherPrepareData(home.path());
    StoreAccountList::accounts()->accountList = {account};
    // Processing writes the log, and the log keeps a month.
    StoreOptions::options()->summary.messageLogging = true;
    StoreOptions::options()->summary.keepLogFor = 30;

    VLMainWindow window;
    window.show();
    VLMailLister *lister = window.mailLister();
    // The table and the log are in before the check: what is measured is the check and the
    // run, not the reads at start.
    if (!vltest::waitUntil([] { return VLBayes::self().ready() && VLHistory::self()->ready(); }, 600000))
        return 4;
    const QString bayesFile = VLBayes::statePath();
    const QString logFile = dataDir + QStringLiteral("history.vlp");
    const QString seenFile = dataDir + QStringLiteral("seenemail.vlp");
    const QDateTime bayesBefore = modified(bayesFile);
    const QDateTime logBefore = modified(logFile);
    const QDateTime seenBefore = modified(seenFile);
    std::printf("tokens %d, log and seen entries %d, messages %d; bayesdata.vlp %lld bytes, history.vlp %lld "
                "bytes, seenemail.vlp %lld bytes\n",
                tokens, entries, count, static_cast<long long>(QFileInfo(bayesFile).size()),
                static_cast<long long>(QFileInfo(logFile).size()),
                static_cast<long long>(QFileInfo(seenFile).size()));

    bool ended = false;
    QObject::connect(lister, &VLMailLister::sigNewMail, &app, [&] { ended = true; });
    QObject::connect(MailBox::self(), &MailBox::sigError, &app,
                     [](const QString &text) { std::printf("error %s\n", qPrintable(text)); });

    QElapsedTimer clock;
    Steps check{};
    {
        const vltest::LoopWatch loop;
        vltest::StallWatch stall;
        QTimer::singleShot(0, &window, [&] {
            clock.start();
            MailBox::self()->download(account, false);
            MailBox::self()->go();
        });
        if (!vltest::waitUntil(
                [&] { return ended && !MailBox::self()->busy() && lister->pendingArrivals() == 0; }, 600000))
            return 5;
        // The seen list's write at the list's end, and its hand-over: waited for from the
        // event loop, as the window does, not by joining it.
        if (!vltest::waitUntil([&] { return modified(seenFile) != seenBefore; }, 600000))
            return 5;
        QTest::qWait(100);
        stall.stop();
        check = stepsOf(loop, stall);
    }
    const double checkSeconds = double(clock.nsecsElapsed()) / 1e9;
    VLMailTable *table = lister->mailTable();
    const int rows = table->numVirtualRows();
    if (rows != count) {
        std::printf("listed %d of %d\n", rows, count);
        return 6;
    }

    // One message taught as spam; nothing deleted, so that the run is the teaching and the
    // writes after it.
    for (int row = 0; row < rows; ++row)
        if (VLScannerItem *item = table->scannerItem(row))
            item->setDeleteChecked(QString(), false);
    // Taught what the classifier did not conclude itself: as spam, or where it said junk as
    // legitimate.
    VLScannerItem *taught = table->scannerItem(0);
    taught->setLearning(DataEmailStatus::Spam, true);
    if (!taught->teachAsSpam())
        taught->setLearning(DataEmailStatus::Legitimate, true);
    if (!taught->teachAsSpam() && !taught->teachAsLegitimate()) {
        std::printf("the first row teaches nothing\n");
        return 6;
    }

    Steps process{};
    {
        const vltest::LoopWatch loop;
        vltest::StallWatch stall;
        bool called = false;
        QTimer::singleShot(0, &window, [&] {
            clock.restart();
            window.slotProcessMail();
            called = true;
        });
        if (!vltest::waitUntil([&] { return called; }, 60000))
            return 7;
        if (!vltest::runUntilOff(lister, &VLMailLister::sigProcessing, lister->processing(), 600000))
            return 7;
        // Until the table is on disk again, and the log with it.
        if (!vltest::waitUntil(
                [&] { return modified(bayesFile) != bayesBefore && modified(logFile) != logBefore; }, 600000))
            return 8;
        QTest::qWait(100);
        stall.stop();
        process = stepsOf(loop, stall);
    }
    const double processSeconds = double(clock.nsecsElapsed()) / 1e9;

    // A check at whose end one listed message is deleted automatically (as from a sender on
    // the blacklist with automatic deletion): copied, logged and deleted.
    const QString deletedUid = table->scannerItem(1)->message().uid;
    table->scannerItem(1)->status().autoDelete = true;
    const QDateTime logBeforeAuto = modified(logFile);
    Steps autoDelete{};
    {
        const vltest::LoopWatch loop;
        vltest::StallWatch stall;
        ended = false;
        QTimer::singleShot(0, &window, [&] {
            clock.restart();
            MailBox::self()->download(account, false);
            MailBox::self()->go();
        });
        const auto deleted = [&] {
            for (int row = 0; row < table->numVirtualRows(); ++row)
                if (table->scannerItem(row)->message().uid == deletedUid)
                    return false;
            return true;
        };
        if (!vltest::waitUntil(
                [&] {
                    return ended && deleted() && !MailBox::self()->busy() &&
                           modified(logFile) != logBeforeAuto;
                },
                600000))
            return 9;
        QTest::qWait(100);
        stall.stop();
        autoDelete = stepsOf(loop, stall);
    }
    const double autoSeconds = double(clock.nsecsElapsed()) / 1e9;
    print("check", checkSeconds, check);
    print("processing", processSeconds, process);
    print("auto-delete", autoSeconds, autoDelete);
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    std::printf("peak memory %.0f MiB\n", double(usage.ru_maxrss) / 1024.0);
    return 0;
}
