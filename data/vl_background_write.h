#pragma once
// A data file written on a thread of its own, so that handing a write over costs the window
// the same for a file of ten lines as of a million. What the file is made from belongs to
// the writer: its owner hands it changes, which the writer's thread carries out in the order
// given before its next write; between writes, with no write under way, the owner's thread
// may reach it too. One write runs at a time: a write asked for while one runs is folded into
// one write after it, with every change handed over by then. Without an application, or
// without a thread to spare, a write is made where it is asked for.

#include "data/vl_background_load.h"

#include <QObject>
#include <QPointer>

#include <functional>
#include <vector>

class VLBackgroundWrite {
public:
    using Change = std::function<void()>;

    // write makes the file from what the changes built: on the writer's thread, or on the
    // caller's where a write is made at once; true when the file is in place. written, when
    // given, runs on the application's thread after each write, with its result, before a
    // write folded behind it starts.
    explicit VLBackgroundWrite(std::function<bool()> write, std::function<void(bool)> written = {});
    // Waits for a write under way; what was handed over since is not written.
    ~VLBackgroundWrite();
    VLBackgroundWrite(const VLBackgroundWrite &) = delete;
    VLBackgroundWrite &operator=(const VLBackgroundWrite &) = delete;

    // Hands a change over, to be carried out before the next write. Every call here is made
    // on the application's thread (or, without one, the only thread that writes).
    void change(Change change);
    // Whether changes were handed over that no write has taken yet.
    [[nodiscard]] bool pending() const { return !m_changes.empty(); }
    // Asks for a write of everything handed over so far: it starts now unless one runs, else
    // once that one is over. done, when given, runs with the write's result from context's
    // event loop once it is over (never within this call; not at all once context is gone), or
    // at once after a write made here without an application.
    void writeLater(QObject *context = nullptr, std::function<void(bool)> done = {});
    // Whether a write runs on its thread.
    [[nodiscard]] bool busy() const { return m_thread.busy(); }
    // Waits for the write under way and for one folded behind it. Those waiting for them are
    // called from the event loop. The result of the last write, true when none was made.
    bool finish();
    // finish(), then carries out here what was handed over since and writes: the program's
    // end, or a caller that needs the file on disk now. The write's result.
    bool writeNow();

private:
    struct Waiting {
        QPointer<QObject> context;
        bool hasContext = false;
        std::function<void(bool)> done;
    };

    // Gives what was handed over and asked for so far to a write: on its thread, or here with
    // here or where no thread can be had.
    void start(bool here);
    void run(std::vector<Change> &changes);
    // The write is over, on the application's thread.
    void over();
    static void tell(std::vector<Waiting> &waiting, bool ok);

    std::function<bool()> m_write;
    std::function<void(bool)> m_written;
    // Handed over and not yet given to a write.
    std::vector<Change> m_changes;
    // Those waiting for the next write, and for the one under way.
    std::vector<Waiting> m_asked;
    std::vector<Waiting> m_running;
    bool m_again = false;
    // Set by the write, read once it has been taken over.
    bool m_ok = true;
    VLBackgroundLoad m_thread;
};
