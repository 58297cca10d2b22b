// Verdicts worked out ahead on a thread of their own: a scan takes its own job's result, the
// jobs asked before it in its lane go, an unstarted job is taken back rather than waited for,
// and a job is known by its texts' buffers, not by equal contents.

#include "VLBayesAhead.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <set>
#include <thread>

using namespace Qt::StringLiterals;

namespace {

// An evaluation that scores a text by its body's length and counts what it worked out;
// a body named in `held` waits until it is released.
class Evaluations {
public:
    VLBayesAhead::Result operator()(const QString &, const QString &body) {
        std::unique_lock lock(m_mutex);
        m_started.insert(body);
        m_changed.notify_all();
        m_changed.wait(lock, [&] { return !m_held.contains(body); });
        ++m_done;
        VLBayesAhead::Result r;
        r.ok = true;
        r.score = float(body.size()) / 100.0f;
        r.counted = unsigned(body.size());
        return r;
    }
    void hold(const QString &body) {
        const std::lock_guard lock(m_mutex);
        m_held.insert(body);
    }
    void release(const QString &body) {
        const std::lock_guard lock(m_mutex);
        m_held.erase(body);
        m_changed.notify_all();
    }
    void waitStarted(const QString &body) {
        std::unique_lock lock(m_mutex);
        ASSERT_TRUE(
            m_changed.wait_for(lock, std::chrono::seconds(10), [&] { return m_started.contains(body); }));
    }
    bool started(const QString &body) {
        const std::lock_guard lock(m_mutex);
        return m_started.contains(body);
    }

private:
    std::mutex m_mutex;
    std::condition_variable m_changed;
    std::set<QString> m_held;
    std::set<QString> m_started;
    int m_done = 0;
};

bool waitIdle(const VLBayesAhead &ahead) {
    for (int i = 0; i < 1000 && !ahead.idle(); ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    return ahead.idle();
}

} // namespace

TEST(BayesAhead, AScanTakesItsOwnResultAndTheJobsAskedBeforeItGo) {
    Evaluations evaluations;
    VLBayesAhead ahead([&](const QString &h, const QString &b) { return evaluations(h, b); });
    const QString headers = u"Subject: x"_s;
    const QString a = u"a"_s, bb = u"bb"_s, ccc = u"ccc"_s;
    ahead.submit(headers, a);
    ahead.submit(headers, bb);
    ahead.submit(headers, ccc);
    ASSERT_TRUE(waitIdle(ahead));
    EXPECT_EQ(ahead.pending(), 3u);

    // A text equal to one asked for, in buffers of its own, is not that job.
    const QString equal = QString(ccc.constData(), ccc.size());
    EXPECT_FALSE(ahead.take(headers, equal).has_value());
    EXPECT_EQ(ahead.pending(), 3u);

    // A copy sharing the buffers is; the job asked before it goes with it.
    const QString copy = bb;
    const std::optional<VLBayesAhead::Result> b = ahead.take(headers, copy);
    ASSERT_TRUE(b.has_value());
    EXPECT_TRUE(b->ok);
    EXPECT_EQ(b->counted, 2u);
    EXPECT_EQ(ahead.pending(), 1u);
    EXPECT_FALSE(ahead.take(headers, a).has_value());
    EXPECT_FALSE(ahead.take(headers, bb).has_value()) << "taken twice";

    // Forgetting drops the job unseen.
    ahead.forget(headers, ccc);
    EXPECT_EQ(ahead.pending(), 0u);
    EXPECT_FALSE(ahead.take(headers, ccc).has_value());
}

// New mail and a pass over the listed rows are scanned side by side: a scan in one lane
// leaves the other lane's older jobs to their own scans.
TEST(BayesAhead, AScanDropsOnlyTheOlderJobsOfItsOwnLane) {
    Evaluations evaluations;
    VLBayesAhead ahead([&](const QString &h, const QString &b) { return evaluations(h, b); });
    const QString headers = u"Subject: x"_s;
    const QString mail1 = u"a"_s, row1 = u"bb"_s, mail2 = u"ccc"_s, row2 = u"dddd"_s;
    ahead.submit(headers, mail1, 0);
    ahead.submit(headers, row1, 1);
    ahead.submit(headers, mail2, 0);
    ahead.submit(headers, row2, 1);
    ASSERT_TRUE(waitIdle(ahead));

    ASSERT_TRUE(ahead.take(headers, mail2).has_value());
    EXPECT_EQ(ahead.pending(), 2u);
    EXPECT_FALSE(ahead.take(headers, mail1).has_value()) << "older in its own lane";
    const std::optional<VLBayesAhead::Result> r = ahead.take(headers, row1);
    ASSERT_TRUE(r.has_value());
    EXPECT_EQ(r->counted, 2u);
    EXPECT_TRUE(ahead.take(headers, row2).has_value());
    EXPECT_EQ(ahead.pending(), 0u);
}

TEST(BayesAhead, AnUnstartedJobIsTakenBackAndARunningOneIsWaitedFor) {
    Evaluations evaluations;
    VLBayesAhead ahead([&](const QString &h, const QString &b) { return evaluations(h, b); });
    const QString headers = u"Subject: x"_s;
    const QString first = u"first"_s, second = u"second"_s, third = u"third"_s;
    evaluations.hold(first);
    evaluations.hold(third);
    ahead.submit(headers, first);
    ahead.submit(headers, second);
    ahead.submit(headers, third);
    evaluations.waitStarted(first);

    // The worker is held in the first job: the second waits behind it and comes back at once
    // for its scan to work out, and the first, asked before it, ends unseen.
    EXPECT_FALSE(ahead.take(headers, second).has_value());
    evaluations.release(first);
    evaluations.waitStarted(third);
    EXPECT_FALSE(evaluations.started(second));

    // The third is running: its scan waits for it.
    std::thread releaser([&] {
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
        evaluations.release(third);
    });
    const std::optional<VLBayesAhead::Result> r = ahead.take(headers, third);
    releaser.join();
    ASSERT_TRUE(r.has_value());
    EXPECT_EQ(r->counted, 5u);
    EXPECT_EQ(ahead.pending(), 0u);
    EXPECT_TRUE(waitIdle(ahead));
}

TEST(BayesAhead, EndingWithJobsWaitingLeavesThemUnworked) {
    Evaluations evaluations;
    const QString headers = u"Subject: x"_s;
    const QString first = u"first"_s, second = u"second"_s;
    evaluations.hold(first);
    {
        VLBayesAhead ahead([&](const QString &h, const QString &b) { return evaluations(h, b); });
        ahead.submit(headers, first);
        ahead.submit(headers, second);
        evaluations.waitStarted(first);
        std::thread releaser([&] {
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
            evaluations.release(first);
        });
        ahead.clear();
        EXPECT_EQ(ahead.pending(), 0u);
        releaser.join();
    }
    EXPECT_FALSE(evaluations.started(second));
}
