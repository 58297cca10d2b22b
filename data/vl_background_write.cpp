#include "vl_background_write.h"

#include <QCoreApplication>
#include <QMetaObject>

#include <cstdio>
#include <exception>
#include <memory>
#include <utility>

VLBackgroundWrite::VLBackgroundWrite(std::function<bool()> write, std::function<void(bool)> written)
    : m_write(std::move(write)), m_written(std::move(written)) {}

VLBackgroundWrite::~VLBackgroundWrite() = default;

void VLBackgroundWrite::change(Change change) {
    m_changes.push_back(std::move(change));
}

void VLBackgroundWrite::writeLater(QObject *context, std::function<void(bool)> done) {
    if (done)
        m_asked.push_back({context, context != nullptr, std::move(done)});
    if (busy()) {
        m_again = true;
        return;
    }
    start(false);
}

bool VLBackgroundWrite::finish() {
    // A write folded behind the one under way starts as that one is taken over.
    while (busy())
        m_thread.finish();
    return m_ok;
}

bool VLBackgroundWrite::writeNow() {
    finish();
    start(true);
    return m_ok;
}

void VLBackgroundWrite::start(bool here) {
    m_again = false;
    m_running = std::exchange(m_asked, {});
    // Shared, so that the thread's function can be copied; the changes end on the thread that
    // carries them out, and whatever they held (a log's dropped entries) with them.
    auto changes = std::make_shared<std::vector<Change>>(std::exchange(m_changes, {}));
    if (!here && m_thread.start([this, changes] { run(*changes); }, [this] { over(); }))
        return;
    run(*changes);
    over();
}

void VLBackgroundWrite::run(std::vector<Change> &changes) {
    // Nothing may leave the writer's thread: a write that failed this way is a failed write.
    try {
        for (Change &change : changes)
            change();
        changes.clear();
        m_ok = m_write();
    } catch (const std::exception &e) {
        std::fprintf(stderr, "VLBackgroundWrite: %s\n", e.what());
        m_ok = false;
    } catch (...) {
        std::fprintf(stderr, "VLBackgroundWrite: unknown exception\n");
        m_ok = false;
    }
}

void VLBackgroundWrite::over() {
    const bool ok = m_ok;
    std::vector<Waiting> waiting = std::exchange(m_running, {});
    if (m_written)
        m_written(ok);
    if (m_again && !busy())
        start(false);
    tell(waiting, ok);
}

void VLBackgroundWrite::tell(std::vector<Waiting> &waiting, bool ok) {
    QCoreApplication *const app = QCoreApplication::instance();
    for (Waiting &one : waiting) {
        if (one.hasContext && !one.context)
            continue;
        if (app == nullptr) {
            one.done(ok);
            continue;
        }
        QObject *const target = one.hasContext ? one.context.data() : app;
        QMetaObject::invokeMethod(
            target, [done = std::move(one.done), ok] { done(ok); }, Qt::QueuedConnection);
    }
}
