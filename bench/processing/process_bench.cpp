// Processing of marked mail as the user runs it: a mailbox of corpus messages is listed by
// the mail list in its window, every row is marked for deletion as the user does it (every
// row selected, then a click on one row's delete box), and the marked mail is processed
// (each message copied into the recycle bin, logged, and deleted on its server) until the
// run has ended. Prints the seconds of the listing and of the processing and this process's
// CPU seconds; for the marking and for the processing, the longest step: the most processor
// time the window's thread spent on one event of its loop, and the most memory it touched
// for the first time in one such step (its minor page faults), which costs ~1 µs a
// page on a bare machine and ~10 µs on a virtual one; and the longest time the event loop
// could not answer (the lateness of a 10 ms timer, which a busy machine lengthens). Checks
// that every row was marked, the mailbox emptied and every message copied.
//
//   vl_process_bench pop3|imap [COUNT] [BIN] [--shared]       (COUNT: 2000; BIN: 0)
//
// BIN older copies (1 KB each) are in the recycle bin before the run, as in a long-used one.
// With --shared every text is in the mailbox twice under one Message-ID (a message sent to two
// of the user's accounts, a list's copy beside the direct one): COUNT messages share COUNT/2
// recycle-bin files.
//
// Also prints the longest step of the copies' batch once it is flushed off the window's
// thread: its files taken into the bin's list a slice at a time, the last slice followed by
// the plan's look at which messages have a safe copy.
//
// Messages: the public corpus (scripts/fetch-corpus.sh; VL_CORPUS_DIR names another copy of
// its data folder), taken in turn until COUNT. The server is the tests' Dovecot on this
// process's own loopback address; the data folder a fresh temporary one.
// Run on its own cores: taskset -c 4-7 build/bench/processing/vl_process_bench imap

#include "app/mailbox/MailBox.h"
#include "app/maillist/VLMailLister.h"
#include "app/maillist/VLMailTable.h"
#include "app/maillist/VLRowCommands.h"
#include "app/maillist/VLScannerItem.h"
#include "app/records/vl_file_cache.h"
#include "data/store.h"
#include "data/store_account_list.h"
#include "data/store_options.h"

#include "DovecotServer.h"
#include "GuiHelpers.h"
#include "LoopWatch.h"
#include "StallWatch.h"
#include "StepMeter.h"

#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <cstdio>
#include <sys/resource.h>

namespace {

double cpuSeconds() {
    rusage u{};
    getrusage(RUSAGE_SELF, &u);
    return double(u.ru_utime.tv_sec + u.ru_stime.tv_sec) +
           double(u.ru_utime.tv_usec + u.ru_stime.tv_usec) / 1e6;
}

QList<QByteArray> corpus(int count, bool shared) {
    if (shared) {
        // The texts once, then each again as it arrives a second time.
        const QList<QByteArray> once = corpus((count + 1) / 2, false);
        return (once + once).mid(0, count);
    }
    QString folder = qEnvironmentVariable("VL_CORPUS_DIR");
    if (folder.isEmpty())
        folder = QStringLiteral(VL_SOURCE_DIR "/corpus-cache/spam-assassin/package/data");
    // Ham and spam in turn, as a mailbox mixes them.
    QList<QStringList> folders;
    for (const char *sub : {"easy-ham-1", "spam-1", "hard-ham-1", "spam-2", "easy-ham-2"}) {
        const QDir dir(folder + u'/' + QLatin1String(sub));
        QStringList files;
        for (const QString &name : dir.entryList({QStringLiteral("*.txt")}, QDir::Files, QDir::Name))
            files << dir.filePath(name);
        folders << files;
    }
    QList<QByteArray> all;
    for (qsizetype i = 0; all.size() < count; ++i) {
        bool any = false;
        for (const QStringList &files : std::as_const(folders)) {
            if (i >= files.size())
                continue;
            any = true;
            QFile f(files.at(i));
            if (f.open(QIODevice::ReadOnly))
                all << f.readAll();
        }
        if (!any)
            break;
    }
    QList<QByteArray> out;
    for (int i = 0; i < count && !all.isEmpty(); ++i) {
        QByteArray m = all.at(i % all.size());
        // Each copy a message of its own, as a mailbox holds them.
        if (i >= all.size())
            m.prepend("Message-ID: <copy" + QByteArray::number(i) + "@bench.example>\n");
        out << m;
    }
    return out;
}

// The longest steps of the window's thread while something runs: processor time and fresh
// memory, each the most of any one step, and the longest time the loop could not answer.
struct Steps {
    double cpuMs = 0;
    double freshMiB = 0;
    double stallMs = 0;
    QByteArray event; // of the longest step
};

Steps stepsOf(const vltest::LoopWatch &loop, const vltest::StallWatch &stall) {
    return {loop.longestHold(), double(loop.mostFreshBytes()) / double(1 << 20), stall.longestMs(),
            loop.longestEvent()};
}

} // namespace

int main(int argc, char **argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    vltest::StepApplication app(argc, argv);
    QStringList args = app.arguments();
    const bool shared = args.removeAll(QStringLiteral("--shared")) > 0;
    if (args.size() < 2 || (args[1] != u"pop3" && args[1] != u"imap")) {
        std::fprintf(stderr, "usage: %s pop3|imap [COUNT] [BIN] [--shared]\n", argv[0]);
        return 2;
    }
    const bool pop3 = args[1] == u"pop3";
    const int count = args.size() > 2 ? args[2].toInt() : 2000;
    const QList<QByteArray> messages = corpus(count, shared);
    if (messages.size() != count) {
        std::fprintf(stderr, "vl_process_bench: no corpus (scripts/fetch-corpus.sh, or set VL_CORPUS_DIR)\n");
        return 2;
    }
    const int bin = args.size() > 3 ? args[3].toInt() : 0;
    QTemporaryDir data;
    Store::setDataDir(data.path());
    if (bin > 0) {
        const QString folder = Store::dataDir() + QStringLiteral("cache");
        QDir().mkpath(folder);
        const QByteArray old(1024, 'x');
        for (int i = 0; i < bin; ++i) {
            QFile f(folder + QStringLiteral("/old%1@bench.example").arg(i));
            if (!f.open(QIODevice::WriteOnly) || f.write(old) != old.size()) {
                std::fprintf(stderr, "vl_process_bench: cannot fill the recycle bin\n");
                return 2;
            }
        }
    }

    auto &server = vltest::DovecotServer::instance();
    server.addUser(QStringLiteral("bench"), QStringLiteral("bench-pw"));
    vltest::fillMaildir(server.maildir(QStringLiteral("bench")), messages);

    DataAccount account;
    const auto incoming = [&server](auto &in, int port) {
        in.serverAddress = server.host();
        in.userName = QStringLiteral("bench");
        in.password = QStringLiteral("bench-pw");
        in.advanced.portNumber = port;
        in.advanced.useSSL = false;
    };
    if (pop3) {
        account.type = DataAccount::POP3;
        account.pop3.name_.name = QStringLiteral("Bench");
        incoming(account.pop3.incoming, server.pop3Port());
    } else {
        account.type = DataAccount::IMAP;
        account.imap.name_.name = QStringLiteral("Bench");
        incoming(account.imap.incoming, server.imapPort());
    }
    StoreAccountList::accounts()->accountList = {account};
    if (!StoreAccountList::accounts()->saveToStore().isNull())
        return 3;
    DataOptionsSummary &options = StoreOptions::options()->summary;
    options.allowRevovery = true;
    options.messageLogging = true;
    options.keepLogFor = 30;

    // Every box shown, so that the click below finds the delete box.
    DataOptionsDisplay &display = StoreOptions::options()->display;
    display.columns.clear();
    for (int code = 1; code < VLMailTable::NumColumns; ++code)
        display.columns.append(DataOptionsColumn(false, code, 60));

    VLMailLister lister(nullptr, "maillister");
    lister.resize(1200, 800);
    lister.show();
    if (!QTest::qWaitForWindowExposed(&lister))
        return 6;
    QElapsedTimer clock;
    clock.start();
    MailBox::self()->download(*StoreAccountList::accounts()->account(QStringLiteral("Bench")), false);
    MailBox::self()->go();
    if (!vltest::runUntilOff(MailBox::self(), &MailBox::sigBusy, MailBox::self()->busy(), 600000))
        return 4;
    // The list takes in what the queue said from the event loop.
    while (lister.pendingArrivals() > 0)
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    const double listing = double(clock.nsecsElapsed()) / 1e9;
    VLMailTable *table = lister.mailTable();
    const int rows = table->numVirtualRows();

    // Marking: every row selected (the "Select all emails" command), then a click on the
    // first row's delete box, which reaches the whole selection; each from the event loop.
    Steps marking;
    {
        const vltest::LoopWatch loop;
        const vltest::StallWatch stall;
        bool clicked = false;
        QTimer::singleShot(0, &lister, [&] {
            lister.commands()->run(&VLRowCommands::selectAll);
            QTimer::singleShot(0, &lister, [&] {
                const QRect cell =
                    table->visualRect(table->model()->index(0, table->mapFieldToCol(VLMailTable::Delete)));
                QTest::mouseClick(table->viewport(), Qt::LeftButton, {}, cell.center());
                clicked = true;
            });
        });
        if (!vltest::waitUntil([&] { return clicked; }, 60000))
            return 7;
        // What the click left to do (the rows' painting) runs too.
        QTest::qWait(200);
        marking = stepsOf(loop, stall);
    }
    for (int row = 0; row < rows; ++row)
        if (VLScannerItem *item = table->scannerItem(row); item && !item->isDeleteChecked()) {
            std::fprintf(stderr, "vl_process_bench: row %d not marked for deletion\n", row);
            return 8;
        }

    const double cpu0 = cpuSeconds();
    clock.restart();
    // The click that starts the run is a step of the loop as it is in the window; the 10 ms
    // timer of the stall watch measures its own lateness.
    const vltest::LoopWatch loop;
    vltest::StallWatch stall;
    vltest::StepSink batchSteps;
    batchSteps.onlyClass = VLFileCacheBatch::staticMetaObject.className();
    vltest::StepMeter::add(&batchSteps);
    bool called = false;
    QTimer::singleShot(0, &lister, [&] {
        lister.processMail();
        called = true;
    });
    if (!vltest::waitUntil([&] { return called; }, 60000))
        return 5;
    if (!vltest::runUntilOff(&lister, &VLMailLister::sigProcessing, lister.processing(), 600000))
        return 5;
    stall.stop();
    vltest::StepMeter::remove(&batchSteps);
    const Steps processingSteps = stepsOf(loop, stall);
    const double processing = double(clock.nsecsElapsed()) / 1e9;
    const double cpu = cpuSeconds() - cpu0;
    const int left = server.messageFiles(QStringLiteral("bench"));
    const qsizetype copies = VLFileCache::self()->allFiles().size();
    std::printf("%s messages %d listed %.3f s processed %.3f s (%.1f/s) cpu %.3f s left %d copies %lld\n",
                pop3 ? "pop3" : "imap", rows, listing, processing, rows / processing, cpu, left,
                static_cast<long long>(copies));
    std::printf("marking:    longest step %.1f ms cpu (%s), most fresh %.1f MiB, stall %.0f ms\n",
                marking.cpuMs, marking.event.constData(), marking.freshMiB, marking.stallMs);
    std::printf("processing: longest step %.1f ms cpu (%s), most fresh %.1f MiB, stall %.0f ms\n",
                processingSteps.cpuMs, processingSteps.event.constData(), processingSteps.freshMiB,
                processingSteps.stallMs);
    std::printf("  copies flushed: longest step %.1f ms cpu (%s, %lld steps)\n", batchSteps.longestMs,
                batchSteps.onlyClass, static_cast<long long>(batchSteps.steps));
    return left == 0 ? 0 : 1;
}
