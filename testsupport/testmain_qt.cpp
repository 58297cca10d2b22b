// GoogleTest main for test binaries that need Qt: one application object on the main thread,
// alive for every test; the offscreen platform unless a display is set. Built with
// VL_TEST_XVFB, it starts a private X server first and runs on it (xcb), its screen sized
// by VL_TEST_SCREEN when set.
#include <gtest/gtest.h>

#include "StepMeter.h"

#include <QDir>
#include <QTemporaryDir>

#include <csignal>
#include <cstdio>

#ifdef VL_TEST_XVFB
#include "XvfbServer.h"
#endif

int main(int argc, char **argv) {
    ::testing::InitGoogleTest(&argc, argv);
    // Test discovery only lists names: no application object, no display needed.
    if (GTEST_FLAG_GET(list_tests))
        return RUN_ALL_TESTS();
    std::signal(SIGPIPE, SIG_IGN);
#ifdef VL_TEST_XVFB
    // The screen is 1024x768 unless VL_TEST_SCREEN names another as WIDTHxHEIGHT.
    int width = 1024;
    int height = 768;
    const QList<QByteArray> screen = qgetenv("VL_TEST_SCREEN").split('x');
    if (screen.size() == 2 && screen[0].toInt() > 0 && screen[1].toInt() > 0) {
        width = screen[0].toInt();
        height = screen[1].toInt();
    }
    vltest::XvfbServer xvfb;
    try {
        xvfb.start(width, height);
    } catch (const std::exception &e) {
        std::fprintf(stderr, "testmain: %s\n", e.what());
        return 1;
    }
    qputenv("DISPLAY", QByteArray::fromStdString(xvfb.display()));
    qputenv("QT_QPA_PLATFORM", "xcb");
#endif
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM") && qEnvironmentVariableIsEmpty("DISPLAY"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QTemporaryDir runtimeDir(QDir::tempPath() + QLatin1String("/vl-runtime-XXXXXX"));
    if (qEnvironmentVariableIsEmpty("XDG_RUNTIME_DIR") && runtimeDir.isValid()) {
        QFile::setPermissions(runtimeDir.path(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        qputenv("XDG_RUNTIME_DIR", runtimeDir.path().toLocal8Bit());
    }
    // Settings files and the user's data land in a home of this process's own, never in the
    // real one, and processes running side by side never share them. Set before the first
    // QSettings, which fixes its folders for the life of the process.
    QTemporaryDir home(QDir::tempPath() + QLatin1String("/vl-home-XXXXXX"));
    if (home.isValid()) {
        qputenv("HOME", home.path().toLocal8Bit());
        qputenv("XDG_CONFIG_HOME", (home.path() + QLatin1String("/.config")).toLocal8Bit());
        qputenv("XDG_DATA_HOME", (home.path() + QLatin1String("/.local/share")).toLocal8Bit());
    }
    // Every event the main thread delivers is measured, for the tests that bound a step.
    vltest::StepApplication app(argc, argv);
    return RUN_ALL_TESTS();
}
