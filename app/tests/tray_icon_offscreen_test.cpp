// The tray icon without an X display: the dock window's life, tool tip, pictures, blinking
// and the routing of mouse events, all of which work the same whether a tray exists or not.
#include "app/desktop/RKTrayIcon.h"
#include "app/desktop/RKTrayIconPrivate.h"

#include "GuiHelpers.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QMenu>
#include <QMouseEvent>
#include <QSignalSpy>
#include <QTest>
#include <QTimer>

namespace {

// Fills a whole pixmap with one colour, so a test can tell pictures apart by colour alone; the
// default is 16x16.
QPixmap filled(QColor c, int w = 16, int h = 16) {
    QPixmap p(w, h);
    p.fill(c);
    return p;
}

// Compares pixels, not pixmap handles: both sides go through ARGB32, so two pixmaps with the same
// pixels but different internal formats still count as equal.
bool same(const QPixmap &a, const QPixmap &b) {
    return a.toImage().convertToFormat(QImage::Format_ARGB32) ==
           b.toImage().convertToFormat(QImage::Format_ARGB32);
}

// Counts top-level widgets named "rkdock", which is how show() and hide() are seen to create and
// destroy the dock window.
int dockWindows() {
    int n = 0;
    for (QWidget *w : QApplication::topLevelWidgets())
        n += w->objectName() == QStringLiteral("rkdock") ? 1 : 0;
    return n;
}

// Each test gets a fresh icon with a red normal picture, a blue blink picture and no popup menu.
// Members are built in declaration order, so both pixmaps exist before the icon is constructed
// from them.
class TrayIcon : public ::testing::Test {
protected:
    QPixmap normal = filled(Qt::red);
    QPixmap blinking = filled(Qt::blue);
    RKTrayIcon icon{normal, blinking, QStringLiteral("VelloranPro"), nullptr};
};

// hide() before any show() must not crash or create a window, and a second show() must reuse the
// existing dock window rather than add another.
TEST_F(TrayIcon, ShowTwiceMakesOneDockWindowAndHideWithoutOneDoesNothing) {
    EXPECT_EQ(dockWindows(), 0);
    icon.hide();
    EXPECT_EQ(icon.dockWindow(), nullptr);
    icon.show();
    icon.show();
    EXPECT_EQ(dockWindows(), 1);
    EXPECT_EQ(icon.dockWindow()->side(), 22);
    EXPECT_EQ(icon.dockWindow()->size(), QSize(22, 22));
    // isDocked() reports a real tray embedding; without an X display the window exists but is
    // never docked.
    EXPECT_FALSE(icon.isDocked()); // no display, no tray
    icon.hide();
    EXPECT_EQ(dockWindows(), 0);
    icon.hide();
    EXPECT_EQ(icon.dockWindow(), nullptr);
}

TEST_F(TrayIcon, ToolTipIsAppliedAtShowAndAnEmptyOneRemovesIt) {
    icon.show();
    EXPECT_EQ(icon.dockWindow()->toolTip(), QStringLiteral("VelloranPro"));
    // Tool tips are requested even while the window is inactive, which a tray window almost always
    // is.
    EXPECT_TRUE(icon.dockWindow()->testAttribute(Qt::WA_AlwaysShowToolTips));
    icon.setToolTip(QString());
    EXPECT_TRUE(icon.dockWindow()->toolTip().isEmpty());
    EXPECT_TRUE(icon.toolTip().isEmpty());
    icon.setToolTip(QStringLiteral("3 new"));
    EXPECT_EQ(icon.dockWindow()->toolTip(), QStringLiteral("3 new"));
    // The tool tip is also readable through the Qt property system under this name, and it gives
    // the same value as toolTip().
    EXPECT_EQ(icon.property("toolTipString").toString(), QStringLiteral("3 new"));
}

TEST_F(TrayIcon, PictureSetWhileHiddenShowsAtTheNextShow) {
    const QPixmap green = filled(Qt::green);
    // The picture is set before show() creates the dock window, so the icon must keep it and apply
    // it when the window is made.
    icon.setIcon(green);
    icon.show();
    EXPECT_TRUE(same(icon.dockWindow()->shownPixmap(), green));
    const QPixmap yellow = filled(Qt::yellow);
    icon.setIcon(yellow);
    EXPECT_TRUE(same(icon.dockWindow()->shownPixmap(), yellow));
    EXPECT_TRUE(same(icon.icon(), yellow));
}

TEST_F(TrayIcon, BlinkAlternatesEveryTickAndStoppingLeavesTheNormalPicture) {
    icon.show();
    // Found by object name, so the timer must stay a child of the icon named "blinkTimer".
    auto *timer = icon.findChild<QTimer *>(QStringLiteral("blinkTimer"));
    ASSERT_NE(timer, nullptr);
    // One entry per timer tick: true when the normal picture was on screen just after that tick.
    QList<bool> shownNormal;
    // Connected after the icon's own slot, so it sees the picture of each tick.
    QObject::connect(timer, &QTimer::timeout, &icon,
                     [&] { shownNormal << same(icon.dockWindow()->shownPixmap(), normal); });
    icon.setBlinking(true);
    EXPECT_TRUE(timer->isActive());
    EXPECT_EQ(timer->interval(), 750);
    // Three ticks at 750 ms take about 2.25 s; the 20 s limit only guards a stalled event loop.
    ASSERT_TRUE(vltest::waitUntil([&] { return shownNormal.size() >= 3; }, 20000));
    // Only the first three ticks are compared, because more may have fired by the time the wait
    // returns.
    EXPECT_EQ(shownNormal.mid(0, 3), (QList<bool>{true, false, true}));

    icon.blink(); // now on the blink picture
    EXPECT_TRUE(same(icon.icon(), blinking));
    // Stopping restores the normal picture whichever phase the blink was in, both in icon() and on
    // the dock window.
    icon.setBlinking(false);
    EXPECT_FALSE(timer->isActive());
    EXPECT_TRUE(same(icon.icon(), normal));
    EXPECT_TRUE(same(icon.dockWindow()->shownPixmap(), normal));
}

// A null pixmap and a 0x5 one (zero width, so null) are both replaced by 16x16 fallbacks. The
// normal fallback is white at its centre, and after two blink() calls the picture shown is the
// gray fallback. Only the centre pixel is checked.
TEST(TrayIconFallback, EmptyPicturesBecomeSixteenSquare) {
    RKTrayIcon given(QPixmap(), QPixmap(0, 5), QString(), nullptr);
    EXPECT_EQ(given.icon().size(), QSize(16, 16));
    EXPECT_EQ(given.icon().toImage().pixelColor(8, 8), QColor(Qt::white));
    given.blink();
    given.blink();
    EXPECT_EQ(given.icon().size(), QSize(16, 16));
    EXPECT_EQ(given.icon().toImage().pixelColor(8, 8), QColor(Qt::gray));

    // A default-constructed icon also gets the 16x16 fallback, an empty tool tip and no popup
    // menu.
    RKTrayIcon plain;
    EXPECT_EQ(plain.icon().size(), QSize(16, 16));
    EXPECT_TRUE(plain.toolTip().isEmpty());
    EXPECT_EQ(plain.popup(), nullptr);
}

// Mouse events that reach the dock window end up as the icon's signals.
struct MouseCase {
    // Also becomes the gtest parameter name, so it may hold only letters, digits and underscores.
    std::string name;
    QEvent::Type type;
    Qt::MouseButton button;
    int clicked;       // clicked() emitted
    int doubleClicked; // doubleClicked() emitted
};

// Makes gtest print the case name rather than the struct's raw bytes in failure messages.
void PrintTo(const MouseCase &c, std::ostream *os) {
    *os << c.name;
}

class Mouse : public ::testing::TestWithParam<MouseCase> {};

// The event goes straight to the dock window through Qt and skips X entirely. The local position
// (5,6) and the global one (105,106) differ, so the checks prove that the signals carry the global
// position.
TEST_P(Mouse, ReachesTheIconAsItsSignals) {
    const MouseCase &c = GetParam();
    RKTrayIcon icon(filled(Qt::red), filled(Qt::blue), QString(), nullptr);
    icon.show();
    QSignalSpy clicked(&icon, &RKTrayIcon::clicked);
    QSignalSpy doubled(&icon, &RKTrayIcon::doubleClicked);
    QMouseEvent e(c.type, QPointF(5, 6), QPointF(105, 106), c.button, c.button, Qt::NoModifier);
    QApplication::sendEvent(icon.dockWindow(), &e);
    EXPECT_EQ(clicked.count(), c.clicked);
    EXPECT_EQ(doubled.count(), c.doubleClicked);
    if (c.clicked) {
        EXPECT_EQ(clicked.at(0).at(0).toPoint(), QPoint(105, 106));
        EXPECT_EQ(clicked.at(0).at(1).toInt(), int(c.button));
    }
    if (c.doubleClicked) {
        EXPECT_EQ(doubled.at(0).at(0).toPoint(), QPoint(105, 106));
    }
}

// Left and middle presses emit clicked(). A right press with no menu, the back button and any
// release emit nothing. Only a left double-click emits doubleClicked().
INSTANTIATE_TEST_SUITE_P(
    Buttons, Mouse,
    ::testing::Values(MouseCase{"left_press", QEvent::MouseButtonPress, Qt::LeftButton, 1, 0},
                      MouseCase{"middle_press", QEvent::MouseButtonPress, Qt::MiddleButton, 1, 0},
                      MouseCase{"right_press_without_menu", QEvent::MouseButtonPress, Qt::RightButton, 0, 0},
                      MouseCase{"back_button_press", QEvent::MouseButtonPress, Qt::BackButton, 0, 0},
                      MouseCase{"left_double", QEvent::MouseButtonDblClick, Qt::LeftButton, 0, 1},
                      MouseCase{"right_double", QEvent::MouseButtonDblClick, Qt::RightButton, 0, 0},
                      MouseCase{"left_release", QEvent::MouseButtonRelease, Qt::LeftButton, 0, 0}),
    [](const auto &info) { return info.param.name; });

// With a popup menu set, a right press opens that menu and emits no clicked().
TEST(TrayIconMenu, RightPressPopsTheMenu) {
    QMenu menu;
    menu.addAction(QStringLiteral("Options"));
    RKTrayIcon icon(filled(Qt::red), filled(Qt::blue), QString(), &menu);
    icon.show();
    QSignalSpy clicked(&icon, &RKTrayIcon::clicked);
    QMouseEvent e(QEvent::MouseButtonPress, QPointF(5, 6), QPointF(105, 106), Qt::RightButton,
                  Qt::RightButton, Qt::NoModifier);
    QApplication::sendEvent(icon.dockWindow(), &e);
    EXPECT_TRUE(vltest::waitUntil([&] { return menu.isVisible(); }, 5000));
    EXPECT_EQ(clicked.count(), 0);
    // Closed here so the popup is not still open when the icon and the menu are destroyed.
    menu.close();
}

// Closing the dock window directly must report closed() exactly once.
TEST(TrayIconClose, ClosingTheDockWindowEmitsClosed) {
    RKTrayIcon icon;
    icon.show();
    QSignalSpy closed(&icon, &RKTrayIcon::closed);
    icon.dockWindow()->close();
    EXPECT_EQ(closed.count(), 1);
}

} // namespace
