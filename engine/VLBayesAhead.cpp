/*
 * A single worker thread works out verdicts on messages ahead of need. submit puts each job on two
 * lists: m_jobs, the jobs still to be claimed (at most kMaxJobs), and m_queue, the worker's order
 * of work. take and forget find a job by its texts and drop it together with the jobs asked before
 * it in its lane. A dropped job is only marked, so the worker skips it when it reaches it. All
 * state is shared under m_mutex: m_wake wakes the worker, and m_done wakes a take waiting on a job
 * that is running.
 */
#include "VLBayesAhead.h"

#include <deque>
#include <utility>

// Matches by shared data and size, not content: a copy sharing the message's QString data matches,
// but an equal text built apart does not.
bool VLBayesAhead::Job::is(const QString &h, const QString &b) const {
    return headers.constData() == h.constData() && headers.size() == h.size() &&
           body.constData() == b.constData() && body.size() == b.size();
}

VLBayesAhead::VLBayesAhead(Evaluate evaluate)
    : m_evaluate(std::move(evaluate)), m_worker([this] { run(); }) {}

// Stop is set and the jobs are dropped under the lock before the wake-up, so the worker returns at
// its next wait; join also waits for any evaluation under way.
VLBayesAhead::~VLBayesAhead() {
    {
        const std::lock_guard lock(m_mutex);
        m_stop = true;
        for (const std::shared_ptr<Job> &job : m_jobs)
            drop(*job);
        m_jobs.clear();
        m_queue.clear();
    }
    m_wake.notify_all();
    m_worker.join();
}

void VLBayesAhead::submit(const QString &headers, const QString &body, int lane) {
    auto job = std::make_shared<Job>();
    job->headers = headers;
    job->body = body;
    job->lane = lane;
    {
        const std::lock_guard lock(m_mutex);
        // At the bound the oldest job goes; it stays in m_queue marked Dropped, and the worker
        // skips it there.
        if (m_jobs.size() >= kMaxJobs) {
            drop(*m_jobs.front());
            m_jobs.pop_front();
        }
        m_jobs.push_back(job);
        m_queue.push_back(std::move(job));
    }
    m_wake.notify_one();
}

void VLBayesAhead::drop(Job &job) {
    job.state = State::Dropped;
    // The worker copied what it reads; nobody finds a dropped job by its text any more.
    job.headers = QString();
    job.body = QString();
}

// Called with m_mutex held, by take and forget.
std::shared_ptr<VLBayesAhead::Job> VLBayesAhead::detach(const QString &headers, const QString &body) {
    for (auto it = m_jobs.begin(); it != m_jobs.end(); ++it) {
        if (!(*it)->is(headers, body))
            continue;
        std::shared_ptr<Job> job = *it;
        // The other lanes' jobs before it are still to be scanned.
        for (auto before = m_jobs.begin(); before != it; ++before)
            if ((*before)->lane == job->lane)
                drop(**before);
        m_jobs.erase(it);
        // Removes the same-lane jobs just dropped, so pending() no longer counts them.
        std::erase_if(m_jobs, [](const std::shared_ptr<Job> &j) { return j->state == State::Dropped; });
        return job;
    }
    return nullptr;
}

std::optional<VLBayesAhead::Result> VLBayesAhead::take(const QString &headers, const QString &body) {
    std::unique_lock lock(m_mutex);
    const std::shared_ptr<Job> job = detach(headers, body);
    if (!job)
        return std::nullopt;
    if (job->state == State::Queued) {
        // Not started: the caller works it out at once rather than wait behind the worker.
        drop(*job);
        return std::nullopt;
    }
    // The worker sets Done and notifies m_done; the job was already detached, so clear and the
    // destructor cannot drop it meanwhile.
    m_done.wait(lock, [&] { return job->state != State::Running; });
    if (job->state != State::Done)
        return std::nullopt;
    const Result result = job->result;
    drop(*job);
    return result;
}

void VLBayesAhead::forget(const QString &headers, const QString &body) {
    const std::lock_guard lock(m_mutex);
    if (const std::shared_ptr<Job> job = detach(headers, body))
        drop(*job);
}

void VLBayesAhead::clear() {
    const std::lock_guard lock(m_mutex);
    for (const std::shared_ptr<Job> &job : m_jobs)
        drop(*job);
    m_jobs.clear();
    m_queue.clear();
}

std::size_t VLBayesAhead::pending() const {
    const std::lock_guard lock(m_mutex);
    return m_jobs.size();
}

// Dropped jobs left in m_queue do not count, since the worker will skip them.
bool VLBayesAhead::idle() const {
    const std::lock_guard lock(m_mutex);
    if (m_running)
        return false;
    for (const std::shared_ptr<Job> &job : m_queue)
        if (job->state == State::Queued)
            return false;
    return true;
}

void VLBayesAhead::run() {
    std::unique_lock lock(m_mutex);
    for (;;) {
        m_wake.wait(lock, [&] { return m_stop || !m_queue.empty(); });
        if (m_stop)
            return;
        const std::shared_ptr<Job> job = std::move(m_queue.front());
        m_queue.pop_front();
        if (job->state != State::Queued)
            continue;
        job->state = State::Running;
        m_running = true;
        const QString headers = job->headers;
        const QString body = job->body;
        // The evaluation runs unlocked, so take and submit do not wait on it; the texts were
        // copied first because drop clears the job's texts.
        lock.unlock();
        const Result result = m_evaluate(headers, body);
        lock.lock();
        m_running = false;
        // A result is stored only for a job not dropped while it ran.
        if (job->state == State::Running) {
            job->state = State::Done;
            job->result = result;
        }
        m_done.notify_all();
    }
}
