// The main window's size and layout between runs, on a real X server with a window manager
// (openbox), which is what frames, maximises and minimises windows: the first start opens
// inside the screen and, where the screen allows, wide enough that no column of the mail list
// is cut; a minimised start keeps the stored layout (and the window then stores it back
// unchanged), and a window maximised at the end comes back maximised.

#include "data_folder.h"
#include "mail_rows.h"

#include "app/maillist/VLMailTable.h"
#include "app/messages/VLMessageDisplay.h"
#include "app/window/VLMainWindow.h"
#include "app/window/VLSidePanel.h"
#include "data/store_account_list.h"
#include "data/store_options.h"
#include "data/vl_settings.h"

#include "GuiHelpers.h"
#include "WindowManager.h"

#include <QGuiApplication>
#include <QLabel>
#include <QScreen>
#include <QSplitter>
#include <QTest>

#include <gtest/gtest.h>

#include <memory>

namespace {

using namespace Qt::StringLiterals;

const apptest::DataFolder &folder() {
    static apptest::DataFolder f;
    return f;
}

// One openbox on the test's display for the whole binary, stopped with it.
vltest::WindowManager &windowManager() {
    static vltest::WindowManager wm;
    return wm;
}

struct StoredLayout {
    QStringList geometry;
    bool maximized = false;
    bool preview = true;
    bool side = false;
    QStringList splitlr;
    QStringList splittb;
};

StoredLayout readLayout() {
    VLSettings settings;
    settings.beginGroup(u"mainwindow"_s);
    StoredLayout out;
    out.geometry = settings.value(u"geometry"_s).toStringList();
    out.maximized = settings.value(u"maximized"_s).toBool();
    out.preview = settings.value(u"preview"_s, true).toBool();
    out.side = settings.value(u"side"_s, false).toBool();
    out.splitlr = settings.value(u"splitlr"_s).toStringList();
    out.splittb = settings.value(u"splittb"_s).toStringList();
    return out;
}

void writeLayout(const StoredLayout &layout) {
    VLSettings settings;
    settings.remove(u"mainwindow"_s);
    settings.beginGroup(u"mainwindow"_s);
    if (!layout.geometry.isEmpty())
        settings.setValue(u"geometry"_s, layout.geometry);
    settings.setValue(u"maximized"_s, layout.maximized);
    settings.setValue(u"preview"_s, layout.preview);
    settings.setValue(u"side"_s, layout.side);
    if (!layout.splitlr.isEmpty())
        settings.setValue(u"splitlr"_s, layout.splitlr);
    if (!layout.splittb.isEmpty())
        settings.setValue(u"splittb"_s, layout.splittb);
}

void clearLayout() {
    VLSettings settings;
    settings.remove(u"mainwindow"_s);
}

class MainWindowLayout : public ::testing::Test {
protected:
    void SetUp() override {
        folder();
        ASSERT_TRUE(windowManager().running()) << "openbox did not start";
        StoreAccountList::accounts()->accountList.clear();
        DataOptions &options = *StoreOptions::options();
        options.general.checkOnStartup = false;
        options.general.systrayOnMinimize = false;
        options.general.minimizeOnClose = false;
    }
};

TEST_F(MainWindowLayout, TheFirstStartOpensWithNoColumnCutInsideTheScreen) {
    const QRect available = QGuiApplication::primaryScreen()->availableGeometry();
    ASSERT_EQ(QGuiApplication::primaryScreen()->geometry().size(), QSize(1280, 1024));
    DataOptionsDisplay &display = StoreOptions::options()->display;
    display.columns.clear(); // the default columns and shares
    display.unreadBold = true;
    for (const bool side : {false, true}) {
        SCOPED_TRACE(side ? "side panel shown" : "side panel hidden");
        // Nothing stored but whether the side panel shows.
        StoredLayout first;
        first.side = side;
        writeLayout(first);
        {
            VLMainWindow window;
            window.show();
            ASSERT_TRUE(vltest::waitExposed(&window));
            // The window manager puts its frame around the window once it maps it.
            ASSERT_TRUE(vltest::waitUntil([&] { return window.frameGeometry() != window.geometry(); }));
            EXPECT_EQ(window.sidePanel()->isVisible(), side);
            EXPECT_GE(window.width(), 1000);
            EXPECT_GE(window.height(), 700);
            EXPECT_TRUE(available.contains(window.frameGeometry()))
                << "frame " << window.frameGeometry().x() << ',' << window.frameGeometry().y() << ' '
                << window.frameGeometry().width() << 'x' << window.frameGeometry().height();
            auto *table = window.findChild<VLMailTable *>(u"mailtable"_s);
            ASSERT_NE(table, nullptr);
            apptest::addWidestRows(*table);
            // The last row made current: its subject goes over the preview, whole.
            table->setCurrentCell(table->rowCount() - 1, table->mapFieldToCol(VLMailTable::Subject));
            const auto *subject = window.messageDisplay()->findChild<QLabel *>(u"subject"_s);
            ASSERT_NE(subject, nullptr);
            EXPECT_TRUE(vltest::waitUntil([&] {
                return !subject->text().isEmpty() && subject->width() >= subject->sizeHint().width();
            })) << '"'
                << subject->text().toStdString() << "\" " << subject->width() << " wide";
            if (!side) {
                EXPECT_GE(window.width(), window.sizeHint().width()) << "the screen holds the whole wish";
                EXPECT_EQ(apptest::cutColumns(*table), QStringList())
                    << "window " << window.width() << " wide";
            } else {
                // The list's wish and the panel's beside it are more than this screen has: the
                // window takes all of its width.
                EXPECT_GE(window.sizeHint().width(),
                          table->sizeHint().width() + window.sidePanel()->sizeHint().width());
                EXPECT_GE(window.frameGeometry().width(), available.width() - 20);
            }
            EXPECT_FALSE(vltest::saveScreenshot(&window, side ? u"main_window_first_start_side"_s
                                                              : u"main_window_first_start"_s)
                             .isEmpty());
        }
        const StoredLayout stored = readLayout();
        ASSERT_EQ(stored.geometry.size(), 4);
        EXPECT_GE(stored.geometry[2].toInt(), 1000);
        EXPECT_GE(stored.geometry[3].toInt(), 700);
        EXPECT_EQ(stored.side, side);
    }
}

TEST_F(MainWindowLayout, AMinimisedStartKeepsTheStoredLayout) {
    StoredLayout layout;
    layout.geometry = QStringList{u"60"_s, u"40"_s, u"900"_s, u"640"_s};
    layout.preview = false;
    layout.side = true;
    layout.splitlr = QStringList{u"640"_s, u"250"_s};
    layout.splittb = QStringList{u"400"_s, u"200"_s};
    writeLayout(layout);
    {
        VLMainWindow window;
        window.showMinimized();
        ASSERT_TRUE(vltest::waitUntil([&] { return window.isMinimized() && window.isVisible(); }));
        EXPECT_EQ(window.size(), QSize(900, 640));
        EXPECT_FALSE(window.messageDisplay()->isVisibleTo(&window)) << "the preview stays hidden";
        EXPECT_TRUE(window.sidePanel()->isVisibleTo(&window)) << "the side panel stays shown";
    }
    const StoredLayout stored = readLayout();
    EXPECT_EQ(stored.geometry, layout.geometry) << "the destructor writes back what it read";
    EXPECT_FALSE(stored.preview);
    EXPECT_TRUE(stored.side);
    EXPECT_FALSE(stored.maximized);
    EXPECT_EQ(stored.splittb, layout.splittb) << "a hidden panel's sizes stay";
}

TEST_F(MainWindowLayout, AWindowLeftMaximisedComesBackMaximised) {
    clearLayout();
    QRect normal;
    {
        VLMainWindow window;
        window.show();
        ASSERT_TRUE(vltest::waitExposed(&window));
        ASSERT_TRUE(vltest::waitUntil([&] { return window.frameGeometry() != window.geometry(); }));
        normal = window.geometry();
        window.showMaximized();
        ASSERT_TRUE(vltest::waitUntil([&] { return window.isMaximized(); }));
    }
    StoredLayout stored = readLayout();
    EXPECT_TRUE(stored.maximized);
    ASSERT_EQ(stored.geometry.size(), 4);
    EXPECT_EQ(stored.geometry[2].toInt(), normal.width()) << "the normal size is what is kept";

    {
        VLMainWindow window;
        window.show();
        ASSERT_TRUE(vltest::waitUntil([&] { return window.isMaximized() && window.isVisible(); }));
        const QRect available = QGuiApplication::primaryScreen()->availableGeometry();
        EXPECT_TRUE(vltest::waitUntil([&] {
            return window.frameGeometry().width() >= available.width() - 2;
        })) << window.frameGeometry().width();
    }
    // Started minimised, it is maximised underneath: brought back, it opens maximised.
    {
        VLMainWindow window;
        window.showMinimized();
        EXPECT_EQ(window.windowState(), Qt::WindowMinimized | Qt::WindowMaximized);
        ASSERT_TRUE(vltest::waitUntil([&] { return window.isMinimized() && window.isVisible(); }));
    }
    stored = readLayout();
    EXPECT_TRUE(stored.maximized);
}

} // namespace
