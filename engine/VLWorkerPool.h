#pragma once
// The fixed set of workers behind a lookup service: a job starts on an idle worker, or waits
// in a queue while every worker is busy, and a worker whose job has ended takes the next
// waiting one. The owner is told when a job has started and when nothing runs or waits any
// more, once at the end of a run of jobs.

#include <QHash>
#include <QList>
#include <QString>

#include <functional>
#include <list>
#include <utility>

template <typename Worker, typename Job> class VLWorkerPool {
public:
    // Starts the job on the worker; false when there was nothing to do for it, and the
    // worker stays idle. The job may also end inside this call (an error reported at once):
    // the owner then reports its end as for any other, before the call returns.
    using Start = std::function<bool(Worker *, const Job &)>;
    // Told true when a job has started, false when no job runs or waits any more.
    using BusyChanged = std::function<void(bool)>;
    // What a job is for: a job submitted while another for the same waits takes its place
    // in the queue, so that asking again never makes the queue longer. Without it every job
    // waits on its own.
    using Key = std::function<QString(const Job &)>;

    VLWorkerPool(Start start, BusyChanged busyChanged, Key key = Key())
        : m_start(std::move(start)), m_busyChanged(std::move(busyChanged)), m_key(std::move(key)) {}

    // One more worker, idle; not owned.
    void addWorker(Worker *worker) { m_idle.append(worker); }

    // Starts the job on an idle worker, or queues it while every worker is busy. False when
    // the job was offered an idle worker and did not start or ended at once: nothing runs or
    // waits for it.
    bool submit(const Job &job) {
        if (m_idle.isEmpty()) {
            enqueue(job);
            return true;
        }
        Worker *worker = m_idle.takeFirst();
        if (!begin(worker, job)) {
            m_idle.append(worker);
            return false;
        }
        m_busyChanged(true);
        return true;
    }

    // The worker's job has ended: the worker takes the next waiting job that starts (the ones
    // that do not start are dropped), else it goes idle. True when it took one. Tells the
    // owner nothing, so that the owner can report the ended job first, with the pool
    // settled for any call back into it; reportBusy follows.
    [[nodiscard]] bool recycle(Worker *worker) {
        if (worker == m_starting) {
            // Ended inside its own start call: the start decides where the worker goes.
            m_startEnded = true;
            m_skipReport = true;
            return false;
        }
        m_running.removeOne(worker);
        while (!m_queue.empty())
            if (begin(worker, takeFirst()))
                return true;
        m_idle.append(worker);
        return false;
    }
    // After recycle: tells true when the worker took a job, else false once nothing runs
    // or waits.
    void reportBusy(bool tookJob) {
        if (std::exchange(m_skipReport, false))
            return;
        if (tookJob)
            m_busyChanged(true);
        else if (!busy())
            m_busyChanged(false);
    }
    // recycle and reportBusy at once, for an owner with nothing to report in between.
    void jobEnded(Worker *worker) { reportBusy(recycle(worker)); }

    // Drops the waiting jobs; running ones go on. Tells false when that leaves nothing.
    void dropQueue() {
        dropQueue([](const Job &) { return true; });
    }
    // Drops the waiting jobs that drop() holds true for. The number dropped.
    template <typename Predicate> int dropQueue(Predicate drop) {
        int dropped = 0;
        for (auto it = m_queue.begin(); it != m_queue.end();) {
            if (drop(it->second)) {
                m_waiting.remove(it->first);
                it = m_queue.erase(it);
                ++dropped;
            } else {
                ++it;
            }
        }
        if (dropped > 0 && !busy())
            m_busyChanged(false);
        return dropped;
    }

    // True while any job runs or waits.
    [[nodiscard]] bool busy() const { return !m_running.isEmpty() || !m_queue.empty(); }
    // Jobs waiting for a worker.
    [[nodiscard]] int queued() const { return static_cast<int>(m_queue.size()); }

private:
    using Queue = std::list<std::pair<QString, Job>>;

    // True when the job runs on the worker after its start.
    bool begin(Worker *worker, const Job &job) {
        // A start may start another job before it returns (its owner's receivers may): each
        // start keeps its own marks.
        Worker *const outerStarting = std::exchange(m_starting, worker);
        const bool outerEnded = std::exchange(m_startEnded, false);
        const bool started = m_start(worker, job);
        const bool ended = m_startEnded;
        m_starting = outerStarting;
        m_startEnded = outerEnded;
        if (!started || ended)
            return false;
        m_running.append(worker);
        return true;
    }

    void enqueue(const Job &job) {
        if (!m_key) {
            m_queue.emplace_back(QString(), job);
            return;
        }
        QString key = m_key(job);
        const auto waiting = m_waiting.constFind(key);
        if (waiting != m_waiting.constEnd()) {
            // The newer job, in the older one's place: it has waited that long already.
            waiting.value()->second = job;
            return;
        }
        m_queue.emplace_back(key, job);
        m_waiting.insert(std::move(key), std::prev(m_queue.end()));
    }

    Job takeFirst() {
        Job job = std::move(m_queue.front().second);
        if (m_key)
            m_waiting.remove(m_queue.front().first);
        m_queue.pop_front();
        return job;
    }

    Start m_start;
    BusyChanged m_busyChanged;
    Key m_key;
    QList<Worker *> m_idle;
    QList<Worker *> m_running;
    // Oldest first, each with its key (empty without a key function).
    Queue m_queue;
    // The waiting job of each key, when there is a key function.
    QHash<QString, typename Queue::iterator> m_waiting;
    // The worker whose start call runs, and whether its job ended inside it.
    Worker *m_starting = nullptr;
    bool m_startEnded = false;
    // The next reportBusy belongs to a job that ended inside its start: the start reports.
    bool m_skipReport = false;
};
