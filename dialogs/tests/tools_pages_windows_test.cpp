// The spam-tools pages in a window on a real X display: each page and learning tab walks its
// tab chain in order and has clash-free mnemonics, raising the learning page focuses the
// tab that shows, and the DNS page is driven by a replayed interface script. A picture of
// every page, tab and the server editor goes to the build's screenshots folder.
#include "tools_pages_fixture.h"

#include "dialogs/framework/vl_dialog.h"
#include "dialogs/tools/panel_tools_origin_server.h"

#include "trial/trial_runner.h"

#include "GuiHelpers.h"

#include <QApplication>
#include <QCheckBox>
#include <QLayout>
#include <QTabWidget>
#include <QTableWidget>
#include <QTest>
#include <QTimer>
#include <QVBoxLayout>

using namespace toolstest;

namespace {

// A page alone in a dialog with the standard button row, as the tools dialog shows it.
class PageWindow : public VLDialog {
public:
    // Builds the page and adds it to the dialog layout before addOKCancel creates the button row,
    // so the expected chains below list OK after the page's own widgets. The static_cast assumes
    // VLDialog's layout is a box layout, so the margin layout is appended to it.
    explicit PageWindow(Page kind)
        : VLDialog(QStringLiteral("Spam Tools"), nullptr, "toolspage"), kind(kind) {
        page = makePage(kind, this);
        // The tools dialog keeps its page stack 10 pixels in from the edges.
        auto *margin = new QVBoxLayout;
        margin->setContentsMargins(10, 10, 10, 10);
        margin->addWidget(page);
        static_cast<QBoxLayout *>(layout())->addLayout(margin);
        addOKCancel("How_to_customize_the_tools");
    }
    Page kind;
    QWidget *page;
};

// Copies names up to the first null pointer, so every list passed in must end with nullptr. For
// example, kSpamCopChain gives three names, and a list whose first entry is null gives an empty
// QStringList.
QStringList names(const char *const *list) {
    QStringList out;
    for (; *list; ++list)
        out << QLatin1String(*list);
    return out;
}

struct ChainCase {
    Page page;
    const char *tab; // learning tab to raise, or null
    const char *shot;
    const char *const *chain;
};

const char *const kOriginChain[] = {"checkdns",
                                    "servers",
                                    "add",
                                    "edit",
                                    "delete",
                                    "up",
                                    "down",
                                    "addToBlacklist",
                                    "markForDeletion",
                                    "markForBoucing",
                                    "display",
                                    "hide",
                                    "onprocess",
                                    "automatic",
                                    "OK",
                                    "Cancel",
                                    "How_to_customize_the_tools",
                                    nullptr};
const char *const kVirusChain[] = {"possible", "mp1", "mp2", "known", "mk1", "mk2", "OK", nullptr};
const char *const kLearnChain[] = {"teach",      "limitarchive", "maxarchivesize", "markblacklist",
                                   "markdelete", "markbounce",   "marktallowmark", "markspamcop",
                                   "addfriend",  "OK",           nullptr};
const char *const kSpamChain[] = {"doaction",     "markblacklist", "markdelete", "markbounce",
                                  "displayemail", "colorrow",      "up",         "down",
                                  "OK",           nullptr};
const char *const kLegitChain[] = {"doaction", "markfriend", "displayemail", "colorrow",
                                   "up",       "down",       "OK",           nullptr};
const char *const kSpamCopChain[] = {"enablespamcop", "email", "OK", nullptr};
const char *const kTMChain[] = {"enabletm",        "account",        "password", "addToBlacklist",
                                "markForDeletion", "markForBoucing", "display",  "hide",
                                "onprocess",       "automatic",      "OK",       nullptr};

class PageWindows : public ::testing::TestWithParam<ChainCase> {};

// Fills the page with non-default data: checkboxes switched on, two DNS servers, colours, an
// address and an account. The chain check and the screenshot therefore run against a loaded page
// rather than an empty one.
TEST_P(PageWindows, TabChainMnemonicsAndPicture) {
    const ChainCase &c = GetParam();
    PageWindow window(c.page);
    DataTools tools = clearedTools();
    tools.origin.checkDNS = tools.virus.markPossible = tools.virus.markKnown = true;
    tools.spamcop.enableSpamCop = tools.tm.enableTM = true;
    tools.origin.DNSRBLServers = {server("Spamhaus Zen", "zen.example.org"),
                                  server("Composite blocking list", "cbl.example.org", true)};
    tools.origin.displayOrHide = tools.origin.whence = tools.tm.displayOrHide = tools.tm.whence = 1;
    tools.learning.learn.teach = tools.learning.spam.colorRow = tools.learning.legit.colorRow = true;
    tools.learning.spam.useColor = QStringLiteral("#ff9696");
    tools.learning.legit.useColor = QStringLiteral("#96ff96");
    tools.spamcop.email = QStringLiteral("submit.abc@spam.example");
    tools.tm.account = QStringLiteral("100234");
    tools.tm.password = QStringLiteral("secret");
    loadPage(c.page, window.page, tools);
    // Puts the servers table's current cell in the first row before the window is shown.
    if (c.page == Page::Origin)
        at<QTableWidget>(window.page, QStringLiteral("servers/servers"))->setCurrentCell(0, 2);
    window.resize(660, 600);
    // The window must be active before a tab is raised and focus is placed. A failed activation
    // stops the case here.
    ASSERT_TRUE(vltest::activate(&window));
    // Raising the tab before focusFirstWidget makes the chain start in the tab that is shown.
    if (c.tab)
        at<QTabWidget>(window.page, QStringLiteral("tabber"))
            ->setCurrentWidget(at(window.page, QLatin1String(c.tab)));
    dynamic_cast<VLPanel *>(window.page)->focusFirstWidget();

    const QStringList expected = names(c.chain);
    // mid() keeps only as many chain entries as were expected. A chain shorter than the list comes
    // back whole and makes the comparison fail.
    EXPECT_EQ(vltest::tabChain(&window).mid(0, expected.size()), expected);
    EXPECT_EQ(vltest::mnemonicClashes(&window), QStringList{});
    EXPECT_EQ(vltest::missingMnemonics(&window), QStringList{});
    // A non-empty return is taken to mean that the picture was written.
    EXPECT_FALSE(vltest::saveScreenshot(&window, QLatin1String(c.shot)).isEmpty());
}

const ChainCase kChains[] = {
    {Page::Origin, nullptr, "tools_origin", kOriginChain},
    {Page::Virus, nullptr, "tools_virus", kVirusChain},
    {Page::Learning, "learn", "tools_learning_learn", kLearnChain},
    {Page::Learning, "spam", "tools_learning_spam", kSpamChain},
    {Page::Learning, "legit", "tools_learning_legit", kLegitChain},
    {Page::SpamCop, nullptr, "tools_spamcop", kSpamCopChain},
    {Page::TM, nullptr, "tools_tm", kTMChain},
};

// The shot string becomes the test name, so each case needs a distinct shot made only of letters,
// digits and underscores.
INSTANTIATE_TEST_SUITE_P(Tools, PageWindows, ::testing::ValuesIn(kChains),
                         [](const auto &info) { return std::string(info.param.shot); });

// Focus is deliberately left on a checkbox in the learn tab while the spam tab is shown. The test
// then checks that focusFirstWidget writes its trace line and moves focus to spam/doaction within
// 5000 ms.
TEST(ToolsWindows, RaisingTheLearningPageFocusesTheShownTab) {
    PageWindow window(Page::Learning);
    ASSERT_TRUE(vltest::activate(&window));
    auto *tabber = at<QTabWidget>(window.page, QStringLiteral("tabber"));
    tabber->setCurrentWidget(at(window.page, QStringLiteral("spam")));
    at<QCheckBox>(window.page, QStringLiteral("learn/teach"))->setFocus();
    // Capture starts just before the call and GetCapturedStderr ends it right after, so only
    // output from focusFirstWidget is searched.
    testing::internal::CaptureStderr();
    dynamic_cast<VLPanel *>(window.page)->focusFirstWidget();
    const std::string trace = testing::internal::GetCapturedStderr();
    EXPECT_NE(trace.find("PanelToolsLearning::focusFirstWidget: called\n"), std::string::npos);
    EXPECT_TRUE(vltest::waitUntil(
        [&] { return QApplication::focusWidget() == at(window.page, QStringLiteral("spam/doaction")); },
        5000));
}

// Checks the server editor's mnemonics, then presses the 'd' mnemonic and waits up to 2000 ms for
// focus to reach the domain field. Return in that field must accept the dialog.
TEST(ToolsWindows, ServerEditorFromTheKeyboard) {
    DialogToolsOriginServer dialog(nullptr, "originserver");
    dialog.load(server("Spamhaus Zen", "zen.example.org"));
    ASSERT_TRUE(vltest::activate(&dialog));
    EXPECT_EQ(vltest::mnemonicClashes(&dialog), QStringList{});
    EXPECT_EQ(vltest::missingMnemonics(&dialog), QStringList{});
    vltest::pressMnemonic(&dialog, QLatin1Char('d'));
    EXPECT_TRUE(vltest::waitUntil(
        [&] { return QApplication::focusWidget() == at(&dialog, QStringLiteral("domain")); }, 2000));
    EXPECT_FALSE(vltest::saveScreenshot(&dialog, QStringLiteral("tools_originserver")).isEmpty());
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
    EXPECT_EQ(dialog.result(), QDialog::Accepted);
}

// Runs the scripted interface steps against a page holding servers One and Two, then saves the
// page and compares the result field by field.
TEST(ToolsWindows, ScriptAddsMovesAndUnticksAServer) {
    PageWindow window(Page::Origin);
    DataTools tools = clearedTools();
    tools.origin.checkDNS = true;
    tools.origin.DNSRBLServers = {server("One", "one.example"), server("Two", "two.example")};
    loadPage(Page::Origin, window.page, tools);

    TrialRunner runner(&window);
    // The script path is resolved from the build's test data folder. A load failure stops the test
    // and prints the runner's error.
    ASSERT_TRUE(runner.load(QStringLiteral(VL_TEST_DATA_DIR "/tools_origin_add_server.xml")))
        << runner.error().toStdString();
    // However the run ends, exec() returns.
    QTimer bound;
    // One-shot guard: if the script has not finished after 60000 ms, it records a failure and
    // rejects modal widgets until none is active. Nested dialogs are closed from the top down, so
    // window.exec() still returns.
    bound.setSingleShot(true);
    // Passing &window as the context disconnects the lambda once the window is destroyed.
    QObject::connect(&bound, &QTimer::timeout, &window, [] {
        ADD_FAILURE() << "the script did not end in time";
        while (QWidget *modal = QApplication::activeModalWidget())
            static_cast<QDialog *>(modal)->reject();
    });
    bound.start(60000);
    // The runner starts before exec() because exec() blocks, and the script plays inside that
    // event loop.
    runner.start();
    const int result = window.exec();
    EXPECT_EQ(runner.stop(), TrialRunner::Passed) << runner.error().toStdString();
    // Only an accepted window leaves page state worth saving, so the comparison is skipped
    // otherwise.
    ASSERT_EQ(result, QDialog::Accepted);

    // Saving into cleared data means every field that differs comes from the page.
    DataTools saved = clearedTools();
    savePage(Page::Origin, window.page, saved);
    DataTools expected = clearedTools();
    expected.origin.checkDNS = true;
    // Expected order is One, Zen, Two: the script adds Zen and moves it between the existing
    // servers.
    expected.origin.DNSRBLServers = {server("One", "one.example"), server("Zen", "zen.example.org", true),
                                     server("Two", "two.example")};
    // differences() lists the fields that disagree, and an empty list means the origin data
    // matches.
    EXPECT_EQ(differences(expected.origin, saved.origin), QStringList{});
}

} // namespace
