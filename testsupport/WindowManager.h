#pragma once
// A window manager (openbox) on the test's own X display, for the scenarios that need one:
// frames, maximising and minimising are its work, and keyboard focus moves between windows
// as a user's desktop moves it. Started by the constructor, stopped (its own pid only) by
// the destructor.

#include <QProcess>

namespace vltest {

class WindowManager {
public:
    // Starts openbox on $DISPLAY and waits (bounded) until it has announced itself.
    WindowManager();
    ~WindowManager();
    WindowManager(const WindowManager &) = delete;
    WindowManager &operator=(const WindowManager &) = delete;

    // Whether it started and announced itself.
    [[nodiscard]] bool running() const { return m_running; }

    // True once some window manager has announced itself on the display's root window.
    static bool announced();

private:
    QProcess m_process;
    bool m_running = false;
};

} // namespace vltest
