#include "WindowManager.h"

#include "GuiHelpers.h"

// Xlib after Qt: its macros clash with Qt's names.
#include <X11/Xatom.h>
#include <X11/Xlib.h>

namespace vltest {

WindowManager::WindowManager() {
    m_process.setProgram(QStringLiteral("openbox"));
    m_process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    m_process.start();
    m_running = m_process.waitForStarted(10000) && waitUntil(announced, 20000) && takesWindows(20000);
}

WindowManager::~WindowManager() {
    if (m_process.state() == QProcess::NotRunning)
        return;
    m_process.terminate();
    if (!m_process.waitForFinished(5000))
        m_process.kill();
    m_process.waitForFinished(5000);
}

bool WindowManager::announced() {
    Display *display = XOpenDisplay(nullptr);
    if (!display)
        return false;
    const Atom check = XInternAtom(display, "_NET_SUPPORTING_WM_CHECK", False);
    Atom type = 0;
    int format = 0;
    unsigned long items = 0;
    unsigned long after = 0;
    unsigned char *data = nullptr;
    const bool found = XGetWindowProperty(display, DefaultRootWindow(display), check, 0, 1, False, XA_WINDOW,
                                          &type, &format, &items, &after, &data) == Success &&
                       items == 1;
    if (data)
        XFree(data);
    XCloseDisplay(display);
    return found;
}

bool WindowManager::takesWindows(int timeoutMs) {
    Display *display = XOpenDisplay(nullptr);
    if (!display)
        return false;
    const Window root = DefaultRootWindow(display);
    const Window probe = XCreateSimpleWindow(display, root, 0, 0, 1, 1, 0, 0, 0);
    // A user time of zero asks the manager not to focus the probe: the test's own windows come
    // next, and focus moving back as the probe goes would race with them.
    const unsigned long zero = 0;
    XChangeProperty(display, probe, XInternAtom(display, "_NET_WM_USER_TIME", False), XA_CARDINAL, 32,
                    PropModeReplace, reinterpret_cast<const unsigned char *>(&zero), 1);
    XMapWindow(display, probe);
    XSync(display, False);
    const Atom wmState = XInternAtom(display, "WM_STATE", False);
    const Atom wake = XInternAtom(display, "_VL_TEST_WAKE", False);
    const auto framed = [&] {
        Atom type = 0;
        int format = 0;
        unsigned long items = 0;
        unsigned long after = 0;
        unsigned char *data = nullptr;
        const bool found = XGetWindowProperty(display, probe, wmState, 0, 2, False, AnyPropertyType, &type,
                                              &format, &items, &after, &data) == Success &&
                           items > 0;
        if (data)
            XFree(data);
        if (found)
            return true;
        // A manager still starting can hold the probe's map request in a queue of its own
        // and sleep on it until the X server next tells it something: a change to a property
        // of the root window, which every manager listens to, is such a thing.
        XChangeProperty(display, root, wake, XA_CARDINAL, 32, PropModeReplace,
                        reinterpret_cast<const unsigned char *>(&zero), 1);
        XSync(display, False);
        return false;
    };
    const bool taken = waitUntil(framed, timeoutMs);
    XDestroyWindow(display, probe);
    XDeleteProperty(display, root, wake);
    XCloseDisplay(display);
    return taken;
}

} // namespace vltest
