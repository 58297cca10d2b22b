/*
 * Placement, check timing and close or minimise handling, worked out from plain values so no
 * window is needed; only startCheckTimer touches a Qt object, starting it with the period
 * checkPeriod returns.
 */
#include "app/window/VLWindowRules.h"

#include <QTimer>

#include <algorithm>
#include <limits>

namespace VLWindowRules {

// Each side is the larger of the minimum and the hint, cut to the available area less the frame,
// never below 100: a 800 by 600 hint on a 1920 by 1040 area at the origin gives 1000 by 700 at
// 460, 170.
QRect firstGeometry(const QSize &contentHint, const QRect &available) {
    // A title bar and borders go around the size asked for.
    constexpr int kFrameWidth = 16;
    constexpr int kFrameHeight = 48;
    const int w =
        std::max(std::min(std::max(1000, contentHint.width()), available.width() - kFrameWidth), 100);
    const int h =
        std::max(std::min(std::max(700, contentHint.height()), available.height() - kFrameHeight), 100);
    return {available.x() + std::max((available.width() - w) / 2, 0),
            available.y() + std::max((available.height() - h) / 2, 0), w, h};
}

QRect clampGeometry(const QRect &stored, const QSize &desktop) {
    int x = stored.x();
    int y = stored.y();
    int w = stored.width();
    int h = stored.height();
    const int dw = desktop.width();
    const int dh = desktop.height();
    // A side of 99 or less counts as nothing stored and takes the 900 by 650 default before the
    // desktop checks below.
    if (w <= 99)
        w = 900;
    if (h <= 99)
        h = 650;
    if (x < 0)
        x = 48;
    if (y < 0)
        y = 48;
    // On a 1920-wide desktop a stored x of 1900 becomes 1872, leaving 48 pixels to grab.
    if (x >= dw - 48)
        x = dw - 48;
    if (y >= dh - 48)
        y = dh - 48;
    if (w > dw)
        w = dw - 96;
    if (h > dh)
        h = dh - 96;
    return {x, y, w, h};
}

std::optional<int> checkPeriod(bool checkPeriodically, int checkIntervalMinutes) {
    if (!checkPeriodically)
        return std::nullopt;
    // A timer counts int milliseconds: longer intervals would wrap to a tiny or negative
    // period, so they stop at the longest one that fits.
    constexpr int longest = std::numeric_limits<int>::max() / 60'000;
    // With a 32-bit int the cap is 35791 minutes, whose 2147460000 ms still fit; zero or negative
    // minutes give the 60-second floor.
    return std::max(std::min(checkIntervalMinutes, longest) * 60, 60);
}

std::optional<int> startCheckTimer(QTimer &timer, bool checkPeriodically, int checkIntervalMinutes) {
    const auto period = checkPeriod(checkPeriodically, checkIntervalMinutes);
    if (period) {
        timer.setSingleShot(false);
        timer.start(*period * 1000);
    }
    return period;
}

// Exit wins over minimizeOnClose.
WindowAction decide(WindowEvent event, const WindowState &state) {
    switch (event) {
    case WindowEvent::Close:
        if (state.exiting || !state.minimizeOnClose)
            return WindowAction::Quit;
        return state.docked ? WindowAction::Hide : WindowAction::Minimise;
    case WindowEvent::Minimised:
        return state.systrayOnMinimize && state.docked ? WindowAction::Hide : WindowAction::None;
    case WindowEvent::TrayLost:
        return state.hidden ? WindowAction::ShowMinimised : WindowAction::None;
    }
    return WindowAction::None;
}

} // namespace VLWindowRules
