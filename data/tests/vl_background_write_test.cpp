// A file written on a thread of its own: the owner's thread only hands changes over and never
// waits for a write; the changes are carried out in order before the write that takes them; a
// write asked for while one runs is one write after it, with every change handed over by then;
// finish() and writeNow() are the waits the program's end makes.

#include "data/vl_background_write.h"

#include "GuiHelpers.h"

#include <QCoreApplication>
#include <QObject>

#include <gtest/gtest.h>

#include <condition_variable>
#include <memory>
#include <mutex>
#include <stdexcept>
#include <thread>
#include <vector>

namespace {

// What the writer owns: the state the changes build, and each write's copy of it. A write
// can be held at its start until the test lets it go.
class Model {
public:
    std::vector<int> state;
    std::vector<std::vector<int>> written;
    std::vector<std::thread::id> writers;
    bool fail = false;

    bool write() {
        {
            std::unique_lock lock(m_mutex);
            m_writing = true;
            m_changed.notify_all();
            m_changed.wait(lock, [this] { return !m_held; });
            m_writing = false;
        }
        written.push_back(state);
        writers.push_back(std::this_thread::get_id());
        return !fail;
    }
    void hold() {
        const std::lock_guard lock(m_mutex);
        m_held = true;
    }
    void release() {
        const std::lock_guard lock(m_mutex);
        m_held = false;
        m_changed.notify_all();
    }
    // Waits until a write is held at its start.
    bool waitForHeldWrite() {
        std::unique_lock lock(m_mutex);
        return m_changed.wait_for(lock, std::chrono::seconds(10), [this] { return m_writing; });
    }

private:
    std::mutex m_mutex;
    std::condition_variable m_changed;
    bool m_held = false;
    bool m_writing = false;
};

struct Writer {
    Model model;
    VLBackgroundWrite writing{[this] { return model.write(); }};

    void add(int value) {
        writing.change([this, value] { model.state.push_back(value); });
    }
};

TEST(VLBackgroundWrite, TheOwnerNeverWaitsAndAWriteAskedMeanwhileIsOneWriteAfterWithTheLatestState) {
    Writer w;
    std::vector<QString> calls;
    QObject context;
    const auto call = [&calls](const char *name) {
        return [&calls, name](bool ok) {
            calls.push_back(QString::fromLatin1(name) +
                            (ok ? QStringLiteral(" ok") : QStringLiteral(" failed")));
        };
    };

    w.model.hold();
    w.add(1);
    w.writing.writeLater(&context, call("first"));
    ASSERT_TRUE(w.model.waitForHeldWrite());
    EXPECT_TRUE(w.writing.busy());
    // The write is held on its thread, and this thread goes on: changes and asks queue up.
    w.add(2);
    w.writing.writeLater(&context, call("second"));
    w.add(3);
    w.writing.writeLater(&context, call("third"));
    EXPECT_TRUE(w.writing.pending());
    w.model.release();

    ASSERT_TRUE(vltest::waitUntil([&] { return calls.size() == 3; }));
    EXPECT_EQ(calls, (std::vector<QString>{QStringLiteral("first ok"), QStringLiteral("second ok"),
                                           QStringLiteral("third ok")}));
    EXPECT_EQ(w.model.written, (std::vector<std::vector<int>>{{1}, {1, 2, 3}})) << "two writes, not three";
    for (const std::thread::id &writer : w.model.writers)
        EXPECT_NE(writer, std::this_thread::get_id());
    EXPECT_FALSE(w.writing.busy());
    EXPECT_FALSE(w.writing.pending());
}

TEST(VLBackgroundWrite, TheResultReachesOnlyThoseStillThere) {
    Writer w;
    std::vector<bool> results;
    auto gone = std::make_unique<QObject>();
    QObject stays;
    w.model.fail = true;
    w.writing.writeLater(gone.get(), [&results](bool ok) { results.push_back(ok); });
    w.writing.writeLater(&stays, [&results](bool ok) { results.push_back(ok); });
    gone.reset();
    ASSERT_TRUE(vltest::waitUntil([&] { return !results.empty(); }));
    QCoreApplication::processEvents();
    EXPECT_EQ(results, std::vector<bool>{false});

    // A change that throws is a failed write, and the next write goes on from there.
    results.clear();
    w.model.fail = false;
    w.writing.change([] { throw std::runtime_error("broken change"); });
    w.writing.writeLater(&stays, [&results](bool ok) { results.push_back(ok); });
    w.add(7);
    w.writing.writeLater(&stays, [&results](bool ok) { results.push_back(ok); });
    ASSERT_TRUE(vltest::waitUntil([&] { return results.size() == 2; }));
    EXPECT_FALSE(results.front());
    EXPECT_TRUE(results.back());
    EXPECT_EQ(w.model.state, std::vector<int>{7});
}

// The program's end: the write under way and the one folded behind it are waited for, then
// what was handed over since is written here.
TEST(VLBackgroundWrite, FinishWaitsForBothWritesAndWriteNowWritesTheRestHere) {
    Writer w;
    bool told = false;
    w.model.hold();
    w.add(1);
    w.writing.writeLater();
    ASSERT_TRUE(w.model.waitForHeldWrite());
    w.add(2);
    w.writing.writeLater(nullptr, [&told](bool) { told = true; });
    std::thread releaser([&w] {
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
        w.model.release();
    });
    EXPECT_TRUE(w.writing.finish());
    releaser.join();
    EXPECT_EQ(w.model.written, (std::vector<std::vector<int>>{{1}, {1, 2}}));
    EXPECT_FALSE(w.writing.busy());
    EXPECT_FALSE(told) << "never within the call";
    ASSERT_TRUE(vltest::waitUntil([&] { return told; }));

    w.add(3);
    EXPECT_TRUE(w.writing.writeNow());
    EXPECT_EQ(w.model.written.back(), (std::vector<int>{1, 2, 3}));
    EXPECT_EQ(w.model.writers.back(), std::this_thread::get_id());
}

} // namespace
