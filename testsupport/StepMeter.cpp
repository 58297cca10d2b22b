#include "StepMeter.h"

#include <QAbstractEventDispatcher>
#include <QThread>

#include <sys/resource.h>

#include <algorithm>
#include <cstring>
#include <ctime>

namespace vltest {

namespace {

bool g_installed = false;
QList<StepSink *> g_sinks;
// Events being delivered on the main thread, one inside the other.
int g_depth = 0;
// The step under way: where the thread's clock and fault count stood when it began.
bool g_open = false;
double g_startMs = 0;
qint64 g_startFaults = 0;
// The event that began it (a step split by a nested loop keeps its outermost event).
const char *g_class = "";
int g_type = 0;

void begin() {
    g_open = true;
    g_startMs = StepMeter::threadMs();
    g_startFaults = StepMeter::threadFaults();
}

void end() {
    if (!g_open)
        return;
    g_open = false;
    const double ms = StepMeter::threadMs() - g_startMs;
    const qint64 faults = StepMeter::threadFaults() - g_startFaults;
    for (StepSink *sink : std::as_const(g_sinks)) {
        if (sink->onlyClass && std::strcmp(sink->onlyClass, g_class) != 0)
            continue;
        if (ms > sink->longestMs) {
            sink->longestMs = ms;
            sink->longestClass = g_class;
            sink->longestType = g_type;
        }
        sink->mostFaults = std::max(sink->mostFaults, faults);
        ++sink->steps;
    }
}

} // namespace

bool StepMeter::installed() {
    return g_installed;
}

void StepMeter::add(StepSink *sink) {
    g_sinks.append(sink);
}

void StepMeter::remove(StepSink *sink) {
    g_sinks.removeOne(sink);
}

double StepMeter::openMs() {
    return g_open ? threadMs() - g_startMs : 0;
}

qint64 StepMeter::openFaults() {
    return g_open ? threadFaults() - g_startFaults : 0;
}

void StepMeter::enter(const QObject *receiver, const QEvent *event) {
    if (g_depth++ != 0 || g_sinks.isEmpty())
        return;
    g_class = receiver->metaObject()->className();
    g_type = int(event->type());
    begin();
}

void StepMeter::leave() {
    if (--g_depth == 0)
        end();
}

void StepMeter::turn() {
    // A loop running inside a handler: what the handler did up to here was one step, and its
    // part after the nested loop returns is another.
    if (g_depth == 0)
        return;
    end();
    if (!g_sinks.isEmpty())
        begin();
}

double StepMeter::threadMs() {
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return double(t.tv_sec) * 1e3 + double(t.tv_nsec) / 1e6;
}

qint64 StepMeter::threadFaults() {
    rusage u{};
    getrusage(RUSAGE_THREAD, &u);
    return qint64(u.ru_minflt);
}

StepApplication::StepApplication(int &argc, char **argv) : QApplication(argc, argv) {
    g_installed = true;
    // Each turn of a loop on this thread, the outermost one's as well, starts in the
    // dispatcher: a turn inside a step marks a nested loop.
    if (QAbstractEventDispatcher *dispatcher = QAbstractEventDispatcher::instance()) {
        connect(dispatcher, &QAbstractEventDispatcher::awake, this, &StepMeter::turn, Qt::DirectConnection);
        connect(dispatcher, &QAbstractEventDispatcher::aboutToBlock, this, &StepMeter::turn,
                Qt::DirectConnection);
    }
}

bool StepApplication::notify(QObject *receiver, QEvent *event) {
    // Worker threads' events are theirs: only the main thread's loop is the window's.
    if (QThread::currentThread() != thread())
        return QApplication::notify(receiver, event);
    StepMeter::enter(receiver, event);
    const bool done = QApplication::notify(receiver, event);
    StepMeter::leave();
    return done;
}

} // namespace vltest
