// The spam-tools dialog over 10,000 friends, 10,000 blacklist entries and 500 filters, from
// construction and loadFromStore until it is shown; and one edit in the blacklist side pane
// over the same 10,000 entries (a check toggled) until the event loop is idle again, the
// pane's deferred reload included. Trace lines go to /dev/null while it runs.

#include "data/store.h"
#include "data/store_list_filters.h"
#include "data/store_list_matches.h"
#include "data/store_tools.h"
#include "dialogs/rules/panel_list_email_match.h"
#include "dialogs/tools/dialog_tools.h"
#include "dialogs/tools/panel_side_emails.h"

#include <QApplication>
#include <QTableWidget>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <cstdio>

namespace {

// Both address lists get this many entries, and the side-pane benchmark edits row entryCount / 2,
// which is row 5000.
constexpr int entryCount = 10000;
constexpr int filterCount = 500;

// Builds one list of entryCount entries, mixed in order. 7919 shares no factor with 10000 because
// it is odd and does not end in 0 or 5, so n takes every value from 0 to 9999 exactly once: i = 1
// gives 7919 and i = 2 gives 5838. As a result, 1000 entries are wildcards and every n divisible
// by 13 is disabled.
DataListEmailMatch addresses(const char *user) {
    DataListEmailMatch list;
    for (int i = 0; i < entryCount; ++i) {
        DataEmailMatch e;
        const int n = (i * 7919) % entryCount;
        e.wildcard = n % 10 == 0;
        e.address =
            e.wildcard ? QStringLiteral("*@domain%1.example").arg(n)
                       : QStringLiteral("%1%2@domain%3.example").arg(QLatin1String(user)).arg(n).arg(n % 977);
        e.disabled = n % 13 == 0;
        e.lastUsed = 1700000000 + n;
        list.entries.append(e);
    }
    return list;
}

// Points the store at a temporary data directory and fills four stores before either benchmark
// runs.
struct Fixture {
    QTemporaryDir dir;

    Fixture() {
        Store::setDataDir(dir.path());
        // The assignment goes through the store's DataListEmailMatch base, so only the record's
        // members are replaced.
        static_cast<DataListEmailMatch &>(*StoreListEmailMatch::friends()) = addresses("friend");
        static_cast<DataListEmailMatch &>(*StoreListEmailMatch::blacklist()) = addresses("spammer");
        DataListEmailFilter filters;
        for (int i = 0; i < filterCount; ++i) {
            DataEmailFilter f;
            f.filterName = QStringLiteral("Filter %1").arg(i);
            // The two numbers run from 1 to 7 and from 1 to 5.
            f.rules = {DataEmailFilterRule(1 + i % 7, 1 + i % 5, QStringLiteral("word%1").arg(i))};
            filters.filters.append(f);
        }
        static_cast<DataListEmailFilter &>(*StoreListEmailFilter::filter()) = filters;
        for (Store *s : {static_cast<Store *>(StoreListEmailMatch::friends()),
                         static_cast<Store *>(StoreListEmailMatch::blacklist()),
                         static_cast<Store *>(StoreListEmailFilter::filter()),
                         static_cast<Store *>(StoreTools::tools())}) {
            // Each of the four stores is marked unchanged, then saveToStore is called and its
            // result is ignored.
            s->setChanged(false);
            (void)s->saveToStore();
        }
    }
};

// This is a function-local static, so it is built on the first call only and both benchmarks share
// one data directory.
Fixture &fixture() {
    static Fixture f;
    return f;
}

void BM_DialogLoadFromStoreToShown(benchmark::State &state) {
    fixture();
    // Each iteration builds a fresh dialog. Its destructor runs at the end of the body, after
    // ResumeTiming, so destruction is timed as well.
    for (auto _ : state) {
        DialogTools dialog(nullptr, "tools");
        dialog.loadFromStore();
        dialog.show();
        // Handles the pending events once, so the show takes effect before isVisible is read.
        QCoreApplication::processEvents();
        benchmark::DoNotOptimize(dialog.isVisible());
        state.PauseTiming();
        dialog.hide();
        state.ResumeTiming();
    }
}
BENCHMARK(BM_DialogLoadFromStoreToShown)->Unit(benchmark::kMillisecond)->Iterations(10);

void BM_SidePaneEditToIdle(benchmark::State &state) {
    fixture();
    PanelSideBlacklist pane(nullptr, "blacklist");
    pane.loadFromStore();
    // Every changed signal from the blacklist store reloads the pane, and processEvents in the
    // loop lets that reload run.
    QObject::connect(StoreListEmailMatch::blacklist(), &Store::changed, &pane,
                     &PanelSideBlacklist::loadFromStore);
    pane.resize(420, 600);
    pane.show();
    QCoreApplication::processEvents();
    PanelListEmailMatch *list = pane.listEmailMatch();
    list->setCurrentCell(entryCount / 2, 2);
    for (auto _ : state) {
        // Column 1 holds the check. The item is fetched anew each iteration, and toggling it
        // alternates the state, so 20 iterations end in the state they began with.
        QTableWidgetItem *check = list->item(entryCount / 2, 1);
        check->setCheckState(check->checkState() == Qt::Checked ? Qt::Unchecked : Qt::Checked);
        QCoreApplication::processEvents();
        benchmark::DoNotOptimize(list->rowCount());
    }
}
BENCHMARK(BM_SidePaneEditToIdle)->Unit(benchmark::kMillisecond)->Iterations(20);

} // namespace

int main(int argc, char **argv) {
    // These variables are set before QApplication is constructed. The offscreen platform needs no
    // display.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    qputenv("VL_SHAREDIR", VL_SOURCE_DIR "/share");
    // The dialog remembers its geometry in the user's settings: never in the real home.
    QTemporaryDir home;
    // The settings written by the dialog land in the temporary home, which is deleted when main
    // returns.
    qputenv("HOME", home.path().toLocal8Bit());
    qputenv("XDG_CONFIG_HOME", (home.path() + QStringLiteral("/.config")).toLocal8Bit());
    QApplication app(argc, argv);
    // Standard error is redirected only after QApplication exists. The benchmark table is written
    // to standard output, so it stays visible.
    std::FILE *quiet = std::freopen("/dev/null", "w", stderr);
    (void)quiet;
    // Removes the library's own flags from argc and argv.
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
