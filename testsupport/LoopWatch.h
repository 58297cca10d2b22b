#pragma once
// Watches this thread's event loop while a test runs: the most processor time one step of the
// loop took (StepMeter.h: one delivered event), and the most pages of memory one step touched
// for the first time (its minor page faults). A handler that holds the loop shows as one long
// step; a stream read in many small steps passes however fast it runs; a machine busy with
// other programs mostly only delays the steps (a virtual machine may still charge the thread
// for its host's work: HoldCheck.h). Fresh memory is counted apart because its cost differs
// most between machines: a page touched for the first time costs ~1 µs on a bare machine and
// ~10 µs or more on a virtual one, so a step that copies 16 MiB at once may pass the time bound
// on one machine and fail it on the next, but touches the same pages on both.

#include "StepMeter.h"

#include <QByteArray>
#include <QtGlobal>

#include <unistd.h>

#include <algorithm>
#include <limits>
namespace vltest {

class LoopWatch {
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
    // Every allocation being fresh memory under the quarantine (below), a step's time there
    // follows what the machine charges for a new page; beside the fuzz targets and seven other
    // sanitizer tests, a flood's steps, which take ~10 MB each, were seen to cost over a second
    // (40 ms when the machine is quiet). The bound still catches a client that never hands the
    // loop back; the plain build holds the tight one.
    static constexpr double kLimitMs = 5000;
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
        if (!StepMeter::installed())
            qFatal("LoopWatch: the application is not a vltest::StepApplication; no step would be measured");
        StepMeter::add(&m_sink);
    }
    ~LoopWatch() {
        StepMeter::remove(&m_sink);
    }
    LoopWatch(const LoopWatch &) = delete;
    LoopWatch &operator=(const LoopWatch &) = delete;

    // The most processor time of this thread that one step took, in ms.
    [[nodiscard]] double longestHold() const {
        return std::max(m_sink.longestMs, StepMeter::openMs());
    }
    // The most memory this thread touched for the first time in one step, in bytes.
    [[nodiscard]] qint64 mostFreshBytes() const {
        return std::max(m_sink.mostFaults, StepMeter::openFaults()) * pageSize();
    }
    // The event of the longest step, as "receiver's class/event type".
    [[nodiscard]] QByteArray longestEvent() const {
        return QByteArray(m_sink.longestClass) + '/' + QByteArray::number(m_sink.longestType);
    }
    // The steps seen so far.
    [[nodiscard]] qint64 steps() const {
        return m_sink.steps;
    }

private:
    static qint64 pageSize() {
        static const qint64 size = qint64(sysconf(_SC_PAGESIZE));
        return size;
    }

    StepSink m_sink;
};

} // namespace vltest
