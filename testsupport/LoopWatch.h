#pragma once
// Watches this thread's event loop while a test runs: a 10 ms timer notes at every tick how
// much processor time the thread spent since the tick before, and how many pages of memory it
// touched for the first time (its minor page faults). A handler that holds the loop shows as
// processor time between two ticks; a machine busy with other programs mostly only delays the
// ticks (a virtual machine may still charge the thread for its host's work: HoldCheck.h). Fresh memory is
// counted apart because its cost differs most between machines: a page touched for the first time costs ~1 µs
// on a bare machine and ~10 µs or more on a virtual one, so a step that copies 16 MiB at once may pass the
// time bound on one machine and fail it on the next, but touches the same pages on both.

#include <QObject>
#include <QTimer>

#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <ctime>
#include <limits>

namespace vltest {

class LoopWatch : public QObject {
public:
    // The longest hold a test accepts, and the most fresh memory one step may touch. The
    // sanitizers make every step several times slower, including the single steps that cannot
    // yield (freeing a million listed ids at once, a TLS handshake), and their tests share the
    // machine with the fuzz targets, under which even a thread's own processor time for one
    // step was seen to grow tenfold. AddressSanitizer also never hands freed memory straight
    // back (its quarantine) and keeps a shadow of every page, so its steps touch more pages.
#if defined(__SANITIZE_ADDRESS__)
#define VL_LOOPWATCH_SANITIZED 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define VL_LOOPWATCH_SANITIZED 1
#endif
#endif
#ifdef VL_LOOPWATCH_SANITIZED
    static constexpr double kLimitMs = 800;
    // Its quarantine keeps every freed block from being used again, so under it every
    // allocation is fresh memory, however small and short-lived: the count measures how much
    // a step allocates in all, not what it copies, and a TLS peer on the same thread alone
    // passes tens of megabytes. The plain build holds the bound.
    static constexpr qint64 kFreshLimitBytes = std::numeric_limits<qint64>::max();
#else
    static constexpr double kLimitMs = 100;
    static constexpr qint64 kFreshLimitBytes = 4 * 1024 * 1024;
#endif
#undef VL_LOOPWATCH_SANITIZED

    LoopWatch() {
        m_timer.setTimerType(Qt::PreciseTimer);
        connect(&m_timer, &QTimer::timeout, this, [this] {
            const double now = threadMs();
            const qint64 faults = threadFaults();
            m_longest = std::max(m_longest, now - m_last);
            m_mostFaults = std::max(m_mostFaults, faults - m_lastFaults);
            m_last = now;
            m_lastFaults = faults;
            ++m_ticks;
        });
        m_last = threadMs();
        m_lastFaults = threadFaults();
        m_timer.start(10);
    }

    // The longest stretch of this thread's processor time between two ticks, in ms.
    [[nodiscard]] double longestHold() const {
        return std::max(m_longest, threadMs() - m_last);
    }
    // The most memory this thread touched for the first time between two ticks, in bytes.
    [[nodiscard]] qint64 mostFreshBytes() const {
        return std::max(m_mostFaults, threadFaults() - m_lastFaults) * pageSize();
    }
    [[nodiscard]] int ticks() const {
        return m_ticks;
    }

private:
    static double threadMs() {
        timespec t{};
        clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
        return double(t.tv_sec) * 1e3 + double(t.tv_nsec) / 1e6;
    }
    static qint64 threadFaults() {
        rusage u{};
        getrusage(RUSAGE_THREAD, &u);
        return qint64(u.ru_minflt);
    }
    static qint64 pageSize() {
        static const qint64 size = qint64(sysconf(_SC_PAGESIZE));
        return size;
    }

    QTimer m_timer;
    double m_last = 0;
    double m_longest = 0;
    qint64 m_lastFaults = 0;
    qint64 m_mostFaults = 0;
    int m_ticks = 0;
};

} // namespace vltest
