#pragma once
// Bounds what a whole scenario holds the event loop for, as LoopWatch measures it, on
// machines whose own clock for a thread is not to be trusted alone: on a loaded or virtual
// machine a step's processor time grows with the host's other work (a thread was seen charged
// 30-40 ms with no work of its own), so a hold over the limit is taken again on a fresh run,
// and only a scenario that holds the loop both times fails. The fresh memory a step touches is
// the same on any machine and is bounded at the first run.

#include "LoopWatch.h"

#include <gtest/gtest.h>

namespace vltest {

// What one run of a scenario held the loop for.
struct Held {
    double longestHoldMs = 0;
    qint64 mostFreshBytes = 0;
};

// Plays the scenario (play sets it up afresh, runs it under its own LoopWatch and returns
// what the watch saw), and plays it again when its hold was over the limit.
template <typename Play> void expectWithinBounds(Play play) {
    const Held first = play();
    EXPECT_LT(first.mostFreshBytes, LoopWatch::kFreshLimitBytes);
    if (first.longestHoldMs < LoopWatch::kLimitMs)
        return;
    const Held second = play();
    EXPECT_LT(second.longestHoldMs, LoopWatch::kLimitMs) << "first reading " << first.longestHoldMs << " ms";
}

} // namespace vltest
