#include "vl_background_load.h"

#include <QCoreApplication>
#include <QMetaObject>

#include <algorithm>
#include <cstdio>
#include <exception>
#include <system_error>
#include <utility>
#include <vector>

namespace {

// Every load with a thread not yet joined, for the application's end.
std::vector<VLBackgroundLoad *> &withThreads() {
    static std::vector<VLBackgroundLoad *> all;
    return all;
}

// The application's end joins the threads. Its routines run once and are then forgotten:
// each application is asked anew.
bool g_joinAtExit = false;

} // namespace

VLBackgroundLoad::~VLBackgroundLoad() {
    if (m_thread.joinable())
        m_thread.join();
    std::erase(withThreads(), this);
}

bool VLBackgroundLoad::start(std::function<void()> read, std::function<void()> take) {
    QCoreApplication *const app = QCoreApplication::instance();
    if (app == nullptr || m_started)
        return false;
    const std::uint64_t number = ++m_reads;
    try {
        m_thread = std::thread([this, app, number, read = std::move(read)] {
            // Nothing may leave the thread: a read that failed this way still reports, and
            // its owner takes over what it made.
            try {
                read();
            } catch (const std::exception &e) {
                std::fprintf(stderr, "VLBackgroundLoad: %s\n", e.what());
            } catch (...) {
                std::fprintf(stderr, "VLBackgroundLoad: unknown exception\n");
            }
            QMetaObject::invokeMethod(
                app, [this, number] { handOver(number); }, Qt::QueuedConnection);
        });
    } catch (const std::system_error &error) {
        std::fprintf(stderr, "VLBackgroundLoad::start: no thread (%s)\n", error.what());
        return false;
    }
    m_take = std::move(take);
    m_started = true;
    if (std::find(withThreads().begin(), withThreads().end(), this) == withThreads().end())
        withThreads().push_back(this);
    if (!std::exchange(g_joinAtExit, true))
        qAddPostRoutine(&VLBackgroundLoad::joinAll);
    return true;
}

void VLBackgroundLoad::joinAll() {
    g_joinAtExit = false;
    for (VLBackgroundLoad *load : withThreads())
        if (load->m_thread.joinable())
            load->m_thread.join();
}

void VLBackgroundLoad::handOver(std::uint64_t number) {
    if (!m_started || number != m_reads)
        return;
    takeOver();
    release();
}

void VLBackgroundLoad::finish() {
    if (!m_started)
        return;
    takeOver();
    releaseLater();
}

void VLBackgroundLoad::takeOver() {
    if (m_thread.joinable())
        m_thread.join();
    std::erase(withThreads(), this);
    m_started = false;
    const std::function<void()> take = std::exchange(m_take, nullptr);
    take();
}

void VLBackgroundLoad::whenDone(QObject *context, std::function<void()> then) {
    if (!m_started && m_waiting.empty()) {
        then();
        return;
    }
    m_waiting.push_back({context, std::move(then)});
    if (!m_started)
        releaseLater();
}

void VLBackgroundLoad::releaseLater() {
    // Queued to an application that still runs: the rest goes with it.
    if (m_waiting.empty() || m_releaseQueuedTo)
        return;
    QCoreApplication *const app = QCoreApplication::instance();
    if (app == nullptr) {
        release();
        return;
    }
    // Not within the call that needed the data at once: a caller in the middle of its own
    // work is not called back into.
    m_releaseQueuedTo = app;
    QMetaObject::invokeMethod(
        app, [this] { release(); }, Qt::QueuedConnection);
}

void VLBackgroundLoad::release() {
    m_releaseQueuedTo = nullptr;
    // One at a time from the front: whoever asks meanwhile goes behind those still waiting.
    while (!m_started && !m_waiting.empty()) {
        const Waiting waiting = std::move(m_waiting.front());
        m_waiting.pop_front();
        if (waiting.context)
            waiting.then();
    }
}
