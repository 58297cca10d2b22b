#pragma once
// What a window benchmark runs in: a display of its own and settings and data in folders of
// the run's own, never the user's.

#include "data/store.h"

#include "XvfbServer.h"

#include <QTemporaryDir>

namespace vlbench {

struct WindowEnvironment {
    WindowEnvironment() {
        x.start();
        qputenv("DISPLAY", x.display().c_str());
        qputenv("QT_QPA_PLATFORM", "xcb");
        qputenv("VL_SHAREDIR", VL_SOURCE_DIR "/share");
        qputenv("HOME", home.path().toLocal8Bit());
        qputenv("XDG_CONFIG_HOME", (home.path() + QStringLiteral("/.config")).toLocal8Bit());
        Store::setDataDir(data.path() + u'/');
    }

    vltest::XvfbServer x;
    QTemporaryDir home;
    QTemporaryDir data;
};

} // namespace vlbench
