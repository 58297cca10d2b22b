#pragma once
// Verdicts of the Bayes classifier worked out ahead, on a thread of their own, for messages
// that are waiting to be scanned: the mail list hands each message over as it arrives, and
// the scan that comes later takes the verdict ready-made instead of tokenising the message
// on the window's thread. Jobs are asked for in lanes, each scanned in the order it was
// asked (new mail arriving, a pass over the listed rows), and the lanes run side by side; a
// scan takes its own job and drops the ones asked before it in its lane, which no scan will
// take any more. A job nobody
// has started yet is taken back by the scan that wants it and worked out there, so a scan
// never waits for more than the one job the worker holds.
//
// A job is found again by the identity of the message's text: the same shared buffers of its
// header block and body. The job holds a reference to both, so neither can change or be
// freed and reused while it waits, and an equal pair of buffers is the same text.

#include <QString>

#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <thread>

class VLBayesAhead {
public:
    struct Result {
        float score = 0.0f;
        // Tokens that carried evidence: 0 tells "nothing known" apart from "legitimate".
        unsigned int counted = 0;
        // False when the evaluation failed: the caller treats the message as undecided.
        bool ok = false;
        // Which training data the verdict was worked out on (the owner's count of changes).
        std::uint64_t generation = 0;
    };
    // Works out one verdict from the message's header block and body; runs on the worker
    // thread, so it must guard the data it reads itself.
    using Evaluate = std::function<Result(const QString &headers, const QString &body)>;

    explicit VLBayesAhead(Evaluate evaluate);
    // Drops what waits and joins the worker once its job is over.
    ~VLBayesAhead();

    VLBayesAhead(const VLBayesAhead &) = delete;
    VLBayesAhead &operator=(const VLBayesAhead &) = delete;

    // Asks for the verdict on this text in that lane; headers and body as the message holds
    // them.
    void submit(const QString &headers, const QString &body, int lane = 0);
    // The verdict on this text when it was asked for and worked out (waiting while the worker
    // is on it), else nothing: not asked for, or taken back unstarted, and the caller works
    // it out. Either way the job and every job asked before it in its lane are gone.
    [[nodiscard]] std::optional<Result> take(const QString &headers, const QString &body);
    // Drops the job of this text, if any, and every job asked before it in its lane.
    void forget(const QString &headers, const QString &body);
    // Drops every job; one being worked out ends unseen.
    void clear();
    // Jobs asked for and not yet taken or dropped.
    [[nodiscard]] std::size_t pending() const;
    // Whether the worker has nothing left to work out.
    [[nodiscard]] bool idle() const;

    // More jobs than this waiting is a sign that nobody takes them: the oldest go.
    static constexpr std::size_t kMaxJobs = 100'000;

private:
    enum class State { Queued, Running, Done, Dropped };
    struct Job {
        QString headers;
        QString body;
        int lane = 0;
        State state = State::Queued;
        Result result;
        [[nodiscard]] bool is(const QString &h, const QString &b) const;
    };

    void run();
    // The job of this text among m_jobs, with everything before it dropped; null when none.
    std::shared_ptr<Job> detach(const QString &headers, const QString &body);
    void drop(Job &job);

    Evaluate m_evaluate;
    mutable std::mutex m_mutex;
    std::condition_variable m_wake; // for the worker: a job to do, or the end
    std::condition_variable m_done; // for a taker: the worker's job is over
    // Every job still to be taken, in the order asked; the worker's queue is its Queued ones.
    std::deque<std::shared_ptr<Job>> m_jobs;
    std::deque<std::shared_ptr<Job>> m_queue;
    bool m_running = false;
    bool m_stop = false;
    std::thread m_worker;
};
