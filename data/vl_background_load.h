#pragma once
// A data file read on a thread of its own, so that a long-used one never holds the window.
// The read builds its result apart from everything else; its owner takes the result over on
// the application's thread once the read has ended, in an event of its own, or at once
// (waiting for the thread) where a caller cannot wait. A caller that can wait asks to be
// called back once the result is in. Until the take-over nothing but the read touches what
// it builds.

#include <QObject>
#include <QPointer>

#include <cstdint>
#include <deque>
#include <functional>
#include <thread>

class VLBackgroundLoad {
public:
    VLBackgroundLoad() = default;
    // Waits for a read under way; its result is not taken over.
    ~VLBackgroundLoad();
    VLBackgroundLoad(const VLBackgroundLoad &) = delete;
    VLBackgroundLoad &operator=(const VLBackgroundLoad &) = delete;

    // Runs read on a thread of its own, then take on the application's thread (an exception
    // read lets out is traced, and take runs all the same). False, with nothing run, when no
    // application runs, a read is under way already or no thread can be had: the caller
    // reads where it is. Called on the application's thread, as every call here is.
    bool start(std::function<void()> read, std::function<void()> take);
    // Whether a read was started and its result is not taken over yet.
    [[nodiscard]] bool busy() const { return m_started; }
    // Takes the result of a read under way over now, waiting for the read to end; nothing
    // when none is. Those waiting for it are called from the event loop afterwards.
    void finish();
    // Calls then once no read is under way: within this call when none is and nobody asked
    // before is still waiting, else from the event loop after the take-over, in the order
    // asked. Not at all once context is gone.
    void whenDone(QObject *context, std::function<void()> then);

private:
    struct Waiting {
        QPointer<QObject> context;
        std::function<void()> then;
    };

    void handOver(std::uint64_t number);
    void takeOver();
    void releaseLater();
    void release();
    // The application's end: every read under way ends before the application it reports
    // to; its result waits for a take-over that may still come.
    static void joinAll();

    std::thread m_thread;
    std::function<void()> m_take;
    bool m_started = false;
    // Counts the reads: the hand-over of a read taken over already finds another number.
    std::uint64_t m_reads = 0;
    std::deque<Waiting> m_waiting;
    // The application those waiting are to be called from, once a take-over queued it.
    QPointer<QObject> m_releaseQueuedTo;
};
