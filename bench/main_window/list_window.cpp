// A mail check of one POP3 mailbox in the real main window on a private X server, timed from
// the start of the check to the end of the list (every row in, the end of the list handled).
// Meanwhile a 10 ms timer measures its own lateness: the longest is the longest time the
// window could not answer. Then every row is judged again, as after a change of the friends
// list, and that rescan is timed the same way (rescan_s, rescan_stall_ms). Prints the messages listed, the
// seconds, the longest stall in milliseconds, the most processor time one event took in milliseconds (on a
// busy machine a stall is mostly waiting for a processor; this is the program's own work) and the process's
// peak resident memory in MB, then the longest single events handled, by the receiver's class
// and event type (a QTimer's are the mail list's slices), each with the most processor time
// one such event took, which is where a stall comes from.
// Trace lines go to /dev/null.
//
//   vl_list_window_bench HOST PORT USER PASSWORD [CORPUS]
//
// With CORPUS (the corpus's data folder), the classifier is first trained on every other
// message of its ham and spam folders, untimed, so that every listed message is tokenised
// and judged as with a user's trained data; without it the classifier has no data.
//
// compare_listing.py runs it beside Python's poplib listing the same mailbox.

#include "app/mailbox/MailBox.h"
#include "app/maillist/VLMailLister.h"
#include "app/maillist/VLMailTable.h"
#include "app/window/VLMainWindow.h"
#include "data/packed_message.h"
#include "data/store.h"
#include "data/store_account_list.h"
#include "engine/VLBayes.h"

#include "StallWatch.h"
#include "window_environment.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QHash>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <algorithm>
#include <cstdio>
#include <ctime>
#include <sys/resource.h>
#include <utility>

namespace {

// Trains the classifier on every other message of the corpus's ham and spam folders.
void train(const QString &corpus) {
    VLBayes &bayes = VLBayes::self();
    bayes.initState();
    const std::pair<const char *, bool> folders[] = {{"easy-ham-1", false},
                                                     {"easy-ham-2", false},
                                                     {"hard-ham-1", false},
                                                     {"spam-1", true},
                                                     {"spam-2", true}};
    for (const auto &[name, spam] : folders) {
        const QDir dir(corpus + u'/' + QLatin1String(name));
        const QStringList files = dir.entryList({QStringLiteral("*.txt")}, QDir::Files, QDir::Name);
        for (qsizetype i = 0; i < files.size(); i += 2) {
            QFile file(dir.filePath(files.at(i)));
            if (!file.open(QIODevice::ReadOnly))
                continue;
            DataEmailMessage message;
            message.loadEmail(SODataArray(file.readAll()));
            bayes.trainEMail(message, spam, false);
        }
    }
}

qint64 threadCpuNs() {
    timespec now{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return qint64(now.tv_sec) * 1'000'000'000 + now.tv_nsec;
}

// Times every event the application hands to an object and keeps the longest.
class TimedApplication : public QApplication {
public:
    using QApplication::QApplication;

    bool notify(QObject *receiver, QEvent *event) override {
        QElapsedTimer clock;
        clock.start();
        const qint64 cpuStart = depth == 0 ? threadCpuNs() : 0;
        const QEvent::Type type = event->type();
        const char *name = receiver->metaObject()->className();
        ++depth;
        const bool done = QApplication::notify(receiver, event);
        --depth;
        const qint64 ns = clock.nsecsElapsed();
        // Only the outermost: an event handled inside another is part of its time.
        if (depth == 0 && counting) {
            Longest &longest = longestByKind[{name, int(type)}];
            longest.ns = std::max(longest.ns, ns);
            longest.cpuNs = std::max(longest.cpuNs, threadCpuNs() - cpuStart);
            longestCpuNs = std::max(longestCpuNs, longest.cpuNs);
        }
        return done;
    }

    // The longest events, longest first, as "class/type ms/processor-ms".
    [[nodiscard]] QByteArray longest(int count) const {
        QList<QPair<Longest, QByteArray>> all;
        for (auto it = longestByKind.cbegin(); it != longestByKind.cend(); ++it)
            all.append({it.value(), QByteArray(it.key().first) + '/' + QByteArray::number(it.key().second)});
        std::sort(all.begin(), all.end(),
                  [](const auto &a, const auto &b) { return a.first.ns > b.first.ns; });
        QByteArray out;
        for (int i = 0; i < std::min(count, int(all.size())); ++i)
            out += ' ' + all.at(i).second + ' ' +
                   QByteArray::number(double(all.at(i).first.ns) / 1e6, 'f', 1) + '/' +
                   QByteArray::number(double(all.at(i).first.cpuNs) / 1e6, 'f', 1);
        return out;
    }

    struct Longest {
        qint64 ns = 0;
        qint64 cpuNs = 0; // the most processor time, not necessarily of the same event
    };
    // By the receiver's class name (the meta-object's own string) and the event type.
    QHash<QPair<const char *, int>, Longest> longestByKind;
    qint64 longestCpuNs = 0;
    bool counting = false;
    int depth = 0;
};

} // namespace

int main(int argc, char **argv) {
    if (argc < 5) {
        std::fprintf(stderr, "usage: %s HOST PORT USER PASSWORD [CORPUS]\n", argv[0]);
        return 2;
    }
    // As the program itself does.
    PackedMessage::keepHeapForPacking();
    const vlbench::WindowEnvironment environment;
    TimedApplication app(argc, argv);
    std::FILE *quiet = std::freopen("/dev/null", "w", stderr);
    (void)quiet;

    DataAccount account;
    account.type = DataAccount::POP3;
    account.pop3.name_.name = QStringLiteral("bench");
    account.pop3.incoming.serverAddress = QString::fromLocal8Bit(argv[1]);
    account.pop3.incoming.advanced.portNumber = std::atoi(argv[2]);
    account.pop3.incoming.userName = QString::fromLocal8Bit(argv[3]);
    account.pop3.incoming.password = QString::fromLocal8Bit(argv[4]);
    StoreAccountList::accounts()->accountList = {account};
    if (argc > 5)
        train(QString::fromLocal8Bit(argv[5]));

    VLMainWindow window;
    window.show();
    if (!QTest::qWaitForWindowExposed(&window, 10000)) {
        std::printf("error window not shown\n");
        return 1;
    }

    QElapsedTimer clock;
    bool ended = false;
    QObject::connect(window.mailLister(), &VLMailLister::sigNewMail, &app, [&] {
        ended = true;
        app.quit();
    });
    QObject::connect(MailBox::self(), &MailBox::sigError, &app, [&](const QString &text) {
        std::printf("error %s\n", qPrintable(text));
        app.quit();
    });

    app.counting = true;
    const qint64 threadStart = threadCpuNs();
    clock.start();
    vltest::StallWatch stall;
    MailBox::self()->download(account, false);
    MailBox::self()->go();
    app.exec();
    const double seconds = double(clock.nsecsElapsed()) / 1e9;
    const double windowCpu = double(threadCpuNs() - threadStart) / 1e9;
    stall.stop();
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    app.counting = false;

    // The rows judged again, as the list does after a change of its rules.
    VLMailLister *lister = window.mailLister();
    QElapsedTimer rescanClock;
    rescanClock.start();
    vltest::StallWatch rescanStall;
    QElapsedTimer call;
    call.start();
    lister->slotDoRescan();
    rescanStall.note(call.nsecsElapsed());
    QTimer poll;
    QObject::connect(&poll, &QTimer::timeout, &app, [&] {
        if (!lister->rescanning())
            app.quit();
    });
    poll.start(1);
    app.exec();
    const double rescanSeconds = double(rescanClock.nsecsElapsed()) / 1e9;
    rescanStall.stop();

    std::printf("messages %d seconds %.3f window_cpu_s %.3f stall_ms %.1f event_cpu_ms %.1f rss_mb %.1f "
                "rescan_s %.3f "
                "rescan_stall_ms %.1f longest_events_ms%s\n",
                ended ? lister->mailTable()->numVirtualRows() : -1, seconds, windowCpu, stall.longestMs(),
                double(app.longestCpuNs) / 1e6, double(usage.ru_maxrss) / 1024.0, rescanSeconds,
                rescanStall.longestMs(), app.longest(4).constData());
    std::fflush(stdout);
    return ended ? 0 : 1;
}
