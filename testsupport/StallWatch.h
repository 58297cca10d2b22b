#pragma once
// The longest time this thread's event loop could not answer, in wall time: a 10 ms timer
// that measures its own lateness. A loaded machine lengthens it (LoopWatch counts the
// thread's own processor time instead); the benchmarks report both.

#include <QElapsedTimer>
#include <QObject>
#include <QTimer>

#include <algorithm>

namespace vltest {

class StallWatch : public QObject {
public:
    // Starts watching at once.
    StallWatch() {
        m_timer.setTimerType(Qt::PreciseTimer);
        connect(&m_timer, &QTimer::timeout, this, [this] {
            m_longestNs = std::max(m_longestNs, m_sinceTick.nsecsElapsed() - kTickNs);
            m_sinceTick.start();
        });
        m_sinceTick.start();
        m_timer.start(int(kTickNs / 1'000'000));
    }

    void stop() { m_timer.stop(); }
    // Counts a hold the watch could not see, such as a call made before the loop ran again.
    void note(qint64 heldNs) { m_longestNs = std::max(m_longestNs, heldNs); }
    [[nodiscard]] double longestMs() const { return double(m_longestNs) / 1e6; }

private:
    static constexpr qint64 kTickNs = 10'000'000;
    QTimer m_timer;
    QElapsedTimer m_sinceTick;
    qint64 m_longestNs = 0;
};

} // namespace vltest
