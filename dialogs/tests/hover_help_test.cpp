// Hover help read from fixture files of the test data's "share" folder: texts follow the
// pointer into and out of their widgets, the last instance is the only one, and a missing
// or broken file, a destroyed browser or a destroyed widget only ever cost the help.
#include "dialogs/tools/panel_help.h"

#include "GuiHelpers.h"

#include <QCoreApplication>
#include <QEnterEvent>
#include <QFile>
#include <QPointer>
#include <QPushButton>
#include <QTextBrowser>

#include <memory>

#include <gtest/gtest.h>

using namespace Qt::Literals::StringLiterals;

namespace {

// Sends the enter event straight to the widget, so it is handled before the next check runs and no
// real pointer is needed. The local, scene and global positions are all the same point inside the
// widget.
void enter(QWidget *w) {
    QEnterEvent event(QPointF(1, 1), QPointF(1, 1), QPointF(1, 1));
    QCoreApplication::sendEvent(w, &event);
}

// A bare Leave event, sent straight to the widget in the same way as enter().
void leave(QWidget *w) {
    QEvent event(QEvent::Leave);
    QCoreApplication::sendEvent(w, &event);
}

class HoverHelp : public ::testing::Test {
protected:
    // Each test starts with no PanelHelp instance and four buttons. Their object names are alpha,
    // beta, gamma and an empty one.
    void SetUp() override {
        // A help file name given to addHelpList is looked up below this folder, under "data". The
        // trace expected further down shows the resolved path.
        qputenv("VL_SHAREDIR", VL_TEST_DATA_DIR "/share");
        // Deletes any instance left by an earlier test, so every test starts with instance()
        // returning null. The test that reads a file before creating an instance asserts this.
        delete PanelHelp::instance();
        for (const char *name : {"alpha", "beta", "gamma", ""}) {
            auto *button = new QPushButton(&window);
            button->setObjectName(QLatin1String(name));
            buttons << button;
        }
    }
    // Runs before the members are destroyed, so the instance goes while the window, browser and
    // buttons still exist.
    void TearDown() override { delete PanelHelp::instance(); }

    // Plain text only, so formatting such as bold does not change what is compared.
    QString shown() const { return browser->toPlainText(); }

    QWidget window;
    // A child of the window. One test deletes it and sets this pointer to null, so shown() must
    // not be called after that.
    QTextBrowser *browser = new QTextBrowser(&window);
    // Same order as the names in SetUp: 0 alpha, 1 beta, 2 gamma, 3 the nameless button.
    QList<QWidget *> buttons;
};

TEST_F(HoverHelp, EnterShowsTheTextLeaveClearsItTheLaterEntryWins) {
    PanelHelp *help = PanelHelp::create(&window, browser);
    PanelHelp::addHelpList("hover_fixture.help", buttons);
    // "gamma" has no widget entry; the entry without a name goes to the widget without one.
    EXPECT_EQ(help->count(), 3);

    enter(buttons[0]);
    EXPECT_EQ(shown(), QStringLiteral("Alpha first"));
    // The bold markup is visible only in the HTML; plain text hides it.
    EXPECT_TRUE(browser->toHtml().contains(QStringLiteral("font-weight")));
    leave(buttons[0]);
    EXPECT_EQ(shown(), QString());

    enter(buttons[1]);
    EXPECT_EQ(shown(), QStringLiteral("Beta late"));
    // No entry: the browser keeps what it shows.
    enter(buttons[2]);
    EXPECT_EQ(shown(), QStringLiteral("Beta late"));
    // Leaving clears whatever was set meanwhile.
    browser->setText(QStringLiteral("something else"));
    // The leave goes to beta, although gamma was entered last. Enter and leave are not paired per
    // widget.
    leave(buttons[1]);
    EXPECT_EQ(shown(), QString());
    enter(buttons[3]);
    EXPECT_EQ(shown(), QStringLiteral("nameless"));
}

TEST_F(HoverHelp, CreatingAgainDropsTheFirstInstanceAndItsTexts) {
    // A QPointer becomes null when its object is deleted, so the test can see that the first
    // instance was destroyed.
    QPointer<PanelHelp> first = PanelHelp::create(&window, browser);
    first->addHelp(buttons[2], QStringLiteral("from the first"));
    PanelHelp *second = PanelHelp::create(&window, browser);
    EXPECT_TRUE(first.isNull());
    EXPECT_EQ(PanelHelp::instance(), second);
    // Only one PanelHelp is left among the window's children.
    EXPECT_EQ(window.findChildren<PanelHelp *>().size(), 1);
    enter(buttons[2]);
    EXPECT_EQ(shown(), QString());
}

TEST_F(HoverHelp, AFileReadBeforeAnyInstanceAttachesNothing) {
    // A file read now has no instance to attach its texts to, and nothing is kept for a later one.
    ASSERT_EQ(PanelHelp::instance(), nullptr);
    PanelHelp::addHelpList("hover_fixture.help", buttons);
    PanelHelp *help = PanelHelp::create(&window, browser);
    EXPECT_EQ(help->count(), 0);
    enter(buttons[0]);
    EXPECT_EQ(shown(), QString());
}

TEST_F(HoverHelp, MissingOrBrokenFilesAreTracedAndAttachNothing) {
    PanelHelp *help = PanelHelp::create(&window, browser);
    testing::internal::CaptureStderr();
    PanelHelp::addHelpList("no_such.help", buttons);
    PanelHelp::addHelpList("hover_broken.help", buttons);
    const std::string trace = testing::internal::GetCapturedStderr();
    // The missing file is reported with its full resolved path. The broken one is reported by the
    // name as given.
    EXPECT_NE(trace.find("PanelHelp::addHelp: " VL_TEST_DATA_DIR "/share/data/no_such.help: cannot open\n"),
              std::string::npos)
        << trace;
    EXPECT_NE(trace.find("PanelHelp::addHelp: hover_broken.help: cannot parse\n"), std::string::npos)
        << trace;
    EXPECT_EQ(help->count(), 0);
}

TEST_F(HoverHelp, ADestroyedBrowserOrWidgetIsNeverTouched) {
    PanelHelp *help = PanelHelp::create(&window, browser);
    PanelHelp::addHelpList("hover_fixture.help", buttons);
    delete browser;
    browser = nullptr;
    enter(buttons[0]);
    leave(buttons[0]);
    // The browser is gone but the widgets remain, so all three entries stay.
    EXPECT_EQ(help->count(), 3);
    // Deleting a widget drops its entry: 3 becomes 2.
    delete buttons.takeFirst();
    EXPECT_EQ(help->count(), 2);
    // Deleting the instance after its widgets went must not reach them either.
    delete help;
    EXPECT_EQ(PanelHelp::instance(), nullptr);
}

TEST(HoverHelpReader, ReadsWidgetEntriesOnlyAndRefusesWhatIsNoXml) {
    // Only "widget" elements count, and a later entry with the same name replaces an earlier one.
    // So "a" ends as "w", the "x<b>y</b>" text is discarded, and "other" is ignored.
    const auto texts = readHoverHelp("<r><widget name='a'>x<b>y</b></widget><other name='b'>z</other>"
                                     "<widget name='a'>w</widget></r>");
    ASSERT_TRUE(texts.has_value());
    EXPECT_EQ(texts->size(), 1);
    EXPECT_EQ(texts->value(QStringLiteral("a")), QStringLiteral("w"));
    // The inputs are empty text, an unclosed root, text that is not XML, and mismatched tags.
    for (const char *bad : {"", "<r>", "not xml", "<r><widget name='a'>x</r>"})
        EXPECT_FALSE(readHoverHelp(bad).has_value()) << bad;
}

TEST(HoverHelpReader, TheInstalledToolsFileHasOneEntryPerPageButton) {
    // Reads the installed file from the source tree, not a test fixture.
    QFile file(QStringLiteral(VL_SOURCE_DIR "/share/data/panel_tools.help"));
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const auto texts = readHoverHelp(file.readAll());
    ASSERT_TRUE(texts.has_value());
    // The expected names are in alphabetical order.
    EXPECT_EQ(texts->keys(), (QStringList{u"blacklist"_s, u"filter"_s, u"friends"_s, u"learning"_s,
                                          u"origin"_s, u"spamcop"_s, u"tm"_s, u"virus"_s}));
    for (const QString &text : *texts)
        EXPECT_FALSE(text.trimmed().isEmpty());
}

} // namespace
