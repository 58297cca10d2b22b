#pragma once
// Watches this thread's event loop while a test runs: a 10 ms timer notes at every tick how
// much processor time the thread spent since the tick before. A handler that holds the loop
// shows as processor time between two ticks; a machine busy with other programs only delays
// the ticks, so a loaded machine does not fail the check.

#include <QObject>
#include <QTimer>

#include <algorithm>
#include <ctime>

namespace vltest {

class LoopWatch : public QObject {
public:
    // The longest hold a test accepts. The sanitizers make every step several times slower,
    // including the single steps that cannot yield (freeing a million listed ids at once, a
    // TLS handshake), and their tests share the machine with the fuzz targets, under which
    // even a thread's own processor time for one step was seen to grow tenfold.
#if defined(__SANITIZE_ADDRESS__)
    static constexpr double kLimitMs = 800;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
    static constexpr double kLimitMs = 800;
#else
    static constexpr double kLimitMs = 100;
#endif
#else
    static constexpr double kLimitMs = 100;
#endif

    LoopWatch() {
        m_timer.setTimerType(Qt::PreciseTimer);
        connect(&m_timer, &QTimer::timeout, this, [this] {
            const double now = threadMs();
            m_longest = std::max(m_longest, now - m_last);
            m_last = now;
            ++m_ticks;
        });
        m_last = threadMs();
        m_timer.start(10);
    }

    // The longest stretch of this thread's processor time between two ticks, in ms.
    [[nodiscard]] double longestHold() const {
        return std::max(m_longest, threadMs() - m_last);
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

    QTimer m_timer;
    double m_last = 0;
    double m_longest = 0;
    int m_ticks = 0;
};

} // namespace vltest
