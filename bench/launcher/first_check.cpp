// The first mail check of a long-standing user's session, in the real main window: a data
// folder seeded as the launcher's start-up benchmark seeds it (a 20,000-line mail log, 20,000
// seen-list entries, 8,000 list entries, 2,000 cached messages, a Bayes table of 400,000
// tokens), made ready as the program makes it at start (launcherPrepareData), the window
// shown, and at the loop's first turn the check of one POP3 mailbox of COUNT messages on the
// tests' Dovecot, as a check at start-up begins. Prints the seconds from the start of the
// check to the end of its list and the window thread's processor time over it; then the
// longest step of the window's thread during the check: the most processor time one event of
// its loop took (with that event, as "receiver's class/event type"), the most memory one step
// touched for the first time, and the longest time the loop could not answer (the lateness
// of a 10 ms timer, which a busy machine lengthens). Trace lines go to /dev/null.
//
//   vl_first_check_bench [COUNT]       (COUNT: 1000)
//
// The folder is seeded by a child run of this program (--seed FOLDER), so that this process
// starts with nothing read, as the program does. Run on its own cores:
// taskset -c 4-7 build/bench/launcher/vl_first_check_bench

#include "launcher_run.h"
#include "long_standing_user.h"
#include "seed_user_data.h"

#include "app/mailbox/MailBox.h"
#include "app/maillist/VLMailLister.h"
#include "app/maillist/VLMailTable.h"
#include "app/window/VLMainWindow.h"
#include "data/packed_message.h"
#include "data/store_account_list.h"

#include "GuiHelpers.h"
#include "LoopWatch.h"
#include "StallWatch.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QTemporaryDir>
#include <QTimer>

#include <cstdio>
#include <ctime>

namespace {

const SeedCounts kLongStanding{.logEntries = 20000,
                               .seenEntries = 20000,
                               .listEntries = 8000,
                               .cachedMessages = 2000,
                               .bayesTokens = 400000};

qint64 threadCpuNs() {
    timespec now{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return qint64(now.tv_sec) * 1'000'000'000 + now.tv_nsec;
}

// A word of the seeded table's kind: letters only, distinct for every n.
QByteArray word(int n) {
    QByteArray w = "q";
    do {
        w += char('a' + n % 26);
        n /= 26;
    } while (n > 0);
    return w;
}

// Messages of ordinary length whose words the classifier knows, each one of its own.
QList<QByteArray> mailbox(int count) {
    QList<QByteArray> out;
    out.reserve(count);
    for (int i = 0; i < count; ++i) {
        const QByteArray n = QByteArray::number(i);
        QByteArray m = "From: Sender " + n + " <sender" + n + "@example.org>\r\nTo: me@example.com\r\n" +
                       "Subject: a message of ordinary length, number " + n + "\r\nMessage-ID: <bench" + n +
                       "@example.org>\r\nDate: Mon, 2 Jan 2006 10:20:30 -0800\r\n\r\n";
        for (int k = 0; k < 300; ++k)
            m += word((i * 997 + k * 131) % kLongStanding.bayesTokens) + (k % 12 == 11 ? "\r\n" : " ");
        out << m + "\r\n";
    }
    return out;
}

} // namespace

int main(int argc, char **argv) {
    if (argc == 3 && qstrcmp(argv[1], "--seed") == 0) {
        QCoreApplication app(argc, argv);
        return seedUserData(QString::fromLocal8Bit(argv[2]), kLongStanding) ? 0 : 1;
    }
    const int count = argc > 1 ? std::atoi(argv[1]) : 1000;
    if (count <= 0) {
        std::fprintf(stderr, "usage: %s [COUNT]\n", argv[0]);
        return 2;
    }
    QTemporaryDir home;
    benchuser::useHome(home.path());
    // As the program itself does.
    PackedMessage::keepHeapForPacking();
    vltest::StepApplication app(argc, argv);

    const QString dataDir = benchuser::dataFolder(home.path());
    if (!benchuser::seedInChild(dataDir, {}, 600000))
        return 3;
    const DataAccount account = benchuser::pop3Account(mailbox(count));

    std::FILE *quiet = std::freopen("/dev/null", "w", stderr);
    (void)quiet;
    launcherPrepareData(home.path());
    StoreAccountList::accounts()->accountList = {account};

    VLMainWindow window;
    window.show();
    bool ended = false;
    QObject::connect(window.mailLister(), &VLMailLister::sigNewMail, &app, [&] { ended = true; });
    QObject::connect(MailBox::self(), &MailBox::sigError, &app,
                     [](const QString &text) { std::printf("error %s\n", qPrintable(text)); });

    // From the loop's first turn, as the window's start-up runs a check at start.
    const vltest::LoopWatch loop;
    vltest::StallWatch stall;
    QElapsedTimer clock;
    qint64 cpuStart = 0;
    QTimer::singleShot(0, &window, [&] {
        clock.start();
        cpuStart = threadCpuNs();
        MailBox::self()->download(account, false);
        MailBox::self()->go();
    });
    const bool done = vltest::waitUntil(
        [&] { return ended && !MailBox::self()->busy() && window.mailLister()->pendingArrivals() == 0; },
        600000);
    const double seconds = double(clock.nsecsElapsed()) / 1e9;
    const double windowCpu = double(threadCpuNs() - cpuStart) / 1e9;
    stall.stop();
    const int rows = window.mailLister()->mailTable()->numVirtualRows();
    std::printf("pop3 messages %d listed %.3f s window_cpu %.3f s\n", rows, seconds, windowCpu);
    std::printf("first check: longest step %.1f ms cpu (%s), most fresh %.1f MiB, stall %.0f ms\n",
                loop.longestHold(), loop.longestEvent().constData(),
                double(loop.mostFreshBytes()) / double(1 << 20), stall.longestMs());
    return done && rows == count ? 0 : 1;
}
