// The step meter that every hold bound leans on: one event's cost is one step, a stream of
// small steps stays small however long it runs, and a loop nested in a handler does not make
// the handler one long step. Built into an offscreen and an X program: the two platforms run
// different event dispatchers.
#include "GuiHelpers.h"
#include "LoopWatch.h"

#include <gtest/gtest.h>

#include <QEventLoop>
#include <QTimer>

#include <cstdlib>
#include <cstring>
#include <functional>

namespace {

using vltest::LoopWatch;
using vltest::StepMeter;

// Burns this thread's processor time.
void spin(double ms) {
    const double until = StepMeter::threadMs() + ms;
    volatile unsigned sink = 0;
    while (StepMeter::threadMs() < until)
        sink = sink + 1;
}

// Runs the scenario from the event loop under a fresh watch; what the watch saw.
struct Seen {
    double longestMs;
    qint64 freshBytes;
    qint64 steps;
};
Seen watched(const std::function<void(bool &done)> &scenario) {
    const LoopWatch watch;
    bool done = false;
    QTimer::singleShot(0, [&] { scenario(done); });
    EXPECT_TRUE(vltest::waitUntil([&] { return done; }, 10000));
    return {watch.longestHold(), watch.mostFreshBytes(), watch.steps()};
}

TEST(StepMeter, OneLongHandlerIsOneLongStep) {
    const Seen seen = watched([](bool &done) {
        spin(150);
        done = true;
    });
    EXPECT_GE(seen.longestMs, 150);
}

TEST(StepMeter, FreshMemoryOfOneStepIsCounted) {
    constexpr size_t kBytes = 16 << 20;
    const Seen seen = watched([](bool &done) {
        char *block = static_cast<char *>(std::malloc(kBytes));
        for (size_t i = 0; i < kBytes; i += 4096)
            block[i] = 1;
        std::free(block);
        done = true;
    });
    EXPECT_GE(seen.freshBytes, qint64(kBytes) - (1 << 20));
}

TEST(StepMeter, AStreamOfShortStepsStaysShortHoweverLong) {
    // 300 ms of work in 60 turns of the loop, each queued by the one before.
    const Seen seen = watched([](bool &done) {
        auto left = std::make_shared<int>(60);
        auto step = std::make_shared<std::function<void()>>();
        *step = [left, step, &done] {
            spin(5);
            if (--*left == 0) {
                done = true;
                *step = nullptr; // ends the cycle of the function holding itself
                return;
            }
            QTimer::singleShot(0, *step);
        };
        (*step)();
    });
    EXPECT_GE(seen.steps, 60);
    EXPECT_LT(seen.longestMs, 50);
}

TEST(StepMeter, ALoopNestedInAHandlerSplitsItsStep) {
    // A handler waits 300 ms in a loop of its own, whose timer works 5 ms at each of its turns:
    // every turn is a step, not the handler as a whole.
    const Seen seen = watched([](bool &done) {
        QEventLoop loop;
        QTimer work;
        QObject::connect(&work, &QTimer::timeout, &work, [] { spin(5); });
        work.start(10);
        QTimer::singleShot(300, &loop, &QEventLoop::quit);
        loop.exec();
        done = true;
    });
    EXPECT_LT(seen.longestMs, 50);
}

} // namespace
