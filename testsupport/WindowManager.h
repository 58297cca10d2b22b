#pragma once
// A window manager (openbox) on the test's own X display, for the scenarios that need one:
// frames, maximising and minimising are its work, and keyboard focus moves between windows
// as a user's desktop moves it. Started by the constructor, stopped (its own pid only) by
// the destructor.

#include <QProcess>

namespace vltest {

class WindowManager {
public:
    // Starts openbox on $DISPLAY and waits (bounded) until it has announced itself and has
    // framed a window of the fixture's own: announced, a manager may still be starting, and a
    // window mapped then can stay unmapped, unseen by the test, for as long as the display is
    // otherwise quiet.
    WindowManager();
    ~WindowManager();
    WindowManager(const WindowManager &) = delete;
    WindowManager &operator=(const WindowManager &) = delete;

    // Whether it started, announced itself and takes windows.
    [[nodiscard]] bool running() const { return m_running; }

    // True once some window manager has announced itself on the display's root window.
    static bool announced();

private:
    // Maps a small window of its own and waits (bounded, on the event loop) until the manager
    // has taken it, then destroys it.
    static bool takesWindows(int timeoutMs);

    QProcess m_process;
    bool m_running = false;
};

} // namespace vltest
