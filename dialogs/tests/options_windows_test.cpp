// The options dialog and the mail-client dialog on a real X display: every tab walks its
// tab chain in order with clash-free mnemonics, the client dialog works from the keyboard,
// and an interface script run as the main window runs the dialog changes exactly what it
// touched in the options file. A picture of every tab and of the client dialog goes to the
// build's screenshots folder.
#include "dialogs/application/dialog_email_client.h"
#include "dialogs/options/dialog_options.h"
#include "dialogs/options/panel_options.h"

#include "trial/trial_runner.h"

#include "GuiHelpers.h"
#include "options_fixture.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <utility>

namespace {

// Each test builds its own dialog on the stack, installs any fixture it needs, keeps a
// RecordingSoundPlayer alive for its whole run and activates the window before sending keys, since
// focus and mnemonic checks need a real active window. The tab test runs once per row of a table,
// where each row pairs a page name, a picture name and the expected focus order. The script test
// copies the stored record, applies by hand the edits the script should make and writes both
// through the same save path, so any extra or missing change shows as a text difference. kShare is
// evaluated during static initialisation, before any test runs.
[[maybe_unused]] const bool kShare = optionstest::useShare("options_share");

using optionstest::at;
using optionstest::RecordingSoundPlayer;

// Walks a nullptr-terminated array of C strings; an array holding only nullptr gives an empty
// list.
QStringList names(const char *const *list) {
    QStringList out;
    for (; *list; ++list)
        out << QLatin1String(*list);
    return out;
}

// Expected focus order from the general page's first widget. The trailing nullptr is the
// terminator that names() stops on, so it must stay last.
const char *const kGeneralChain[] = {"launchAfterProcess",
                                     "specify_client",
                                     "minimiseAfterProcess",
                                     "playSoundOnNewMail",
                                     "newMailSound",
                                     "displaySplash",
                                     "checkPeriodically",
                                     "checkInterval",
                                     "minimizeOnClose",
                                     "systrayOnMinimize",
                                     "minimizeOnStartup",
                                     "checkOnStartup",
                                     "spamThrottle",
                                     "OK",
                                     "Cancel",
                                     "Customizing_Options",
                                     nullptr};
// Display page order: the table ("columns") is followed by the up and down buttons before the
// dialog buttons.
const char *const kDisplayChain[] = {
    "unreadBold",   "unreadColored",       "unreadColor", "readDisplay", "readColored", "readColor",
    "largeButtons", "captionButtons",      "columns",     "up",          "down",        "OK",
    "Cancel",       "Customizing_Options", nullptr};
// Summary page order; the same three dialog buttons close every chain.
const char *const kSummaryChain[] = {"messageLogging",
                                     "keepLogFor",
                                     "clearLogs",
                                     "emailSummary",
                                     "emailSummaryEvery",
                                     "allowRecovery",
                                     "emptyBin",
                                     "advanced",
                                     "outgoingEmailAddress",
                                     "outgoingEmailServer",
                                     "OK",
                                     "Cancel",
                                     "Customizing_Options",
                                     nullptr};

// page is the panel page's object name and also the test's name suffix, shot is the picture file
// name, and chain is the nullptr-terminated expected order.
struct TabCase {
    const char *page;
    const char *shot;
    const char *const *chain;
};

class OptionsTabs : public ::testing::TestWithParam<TabCase> {};

TEST_P(OptionsTabs, TabChainMnemonicsAndPicture) {
    const TabCase &c = GetParam();
    RecordingSoundPlayer player(true);
    optionstest::installFixture("options_full.vlp");
    DialogOptions dialog(nullptr, "options");
    dialog.loadFromStore();
    dialog.resize(900, 600);
    ASSERT_TRUE(vltest::activate(&dialog));
    // Pages are found by object name inside the panel, so a row's page must match a child's name
    // exactly.
    QWidget *page = at<QWidget>(dialog.panel(), QLatin1String(c.page));
    dialog.panel()->setCurrentWidget(page);
    // Focus starts on the page's first widget, so the measured chain begins where the expected one
    // does.
    dynamic_cast<VLPanel *>(page)->focusFirstWidget();

    const QStringList expected = names(c.chain);
    // Only the leading entries are compared; widgets after the last expected name are not checked.
    EXPECT_EQ(vltest::tabChain(&dialog).mid(0, expected.size()), expected);
    EXPECT_EQ(vltest::mnemonicClashes(&dialog), QStringList{});
    EXPECT_EQ(vltest::missingMnemonics(&dialog), QStringList{});
    // An empty path from saveScreenshot means no picture was written.
    EXPECT_FALSE(vltest::saveScreenshot(&dialog, QLatin1String(c.shot)).isEmpty());
}

const TabCase kTabs[] = {
    {"general", "options_general", kGeneralChain},
    {"display", "options_display", kDisplayChain},
    {"summary", "options_summary", kSummaryChain},
};

// Names each instance by its page, for example
// Options/OptionsTabs.TabChainMnemonicsAndPicture/general.
INSTANTIATE_TEST_SUITE_P(Options, OptionsTabs, ::testing::ValuesIn(kTabs),
                         [](const auto &info) { return std::string(info.param.page); });

TEST(OptionsWindows, TabMnemonicsRaiseTheirPages) {
    RecordingSoundPlayer player(true);
    DialogOptions dialog(nullptr, "options");
    ASSERT_TRUE(vltest::activate(&dialog));
    // Each letter is pressed in turn, and each wait allows up to 2000 ms for the named page to
    // become current; a failure reports the page name.
    for (const auto &entry :
         {std::pair{'s', "summary"}, std::pair{'d', "display"}, std::pair{'g', "general"}}) {
        const char letter = entry.first;
        const char *const page = entry.second; // captured below, so not a structured binding
        vltest::pressMnemonic(&dialog, QLatin1Char(letter));
        EXPECT_TRUE(vltest::waitUntil(
            [&] {
                return dialog.panel()->currentWidget() == at<QWidget>(dialog.panel(), QLatin1String(page));
            },
            2000))
            << page;
    }
}

// Alt+C on the general page is the mail program's "Specify", nothing else: the splash screen
// box keeps its tick.
TEST(OptionsWindows, AltCOpensTheMailProgramChooser) {
    RecordingSoundPlayer player(true);
    DialogOptions dialog(nullptr, "options");
    // Default options rather than a fixture, so the splash box holds its default state.
    dialog.load(DataOptions());
    ASSERT_TRUE(vltest::activate(&dialog));
    auto *splash = at<QCheckBox>(dialog.panel(), QStringLiteral("general/displaySplash"));
    const bool splashBefore = splash->isChecked();
    bool opened = false;
    // The handler is registered before the key press because the chooser runs modally; rejecting
    // it lets that modal loop return so the test can go on.
    vltest::whenModal(QStringLiteral("client"), [&](QWidget *w) {
        opened = true;
        static_cast<QDialog *>(w)->reject();
    });
    vltest::pressMnemonic(&dialog, QLatin1Char('c'));
    // A button's Alt key shows the press before it clicks.
    EXPECT_TRUE(vltest::waitUntil([&] { return opened; }, 3000));
    // A changed tick here would mean Alt+C also reached the splash screen box.
    EXPECT_EQ(splash->isChecked(), splashBefore);
}

TEST(OptionsWindows, ColumnTickedAndMovedFromTheKeyboard) {
    RecordingSoundPlayer player(true);
    DialogOptions dialog(nullptr, "options");
    DataOptions options; // no stored columns: the defaults, Bounce (second row) hidden
    dialog.load(options);
    ASSERT_TRUE(vltest::activate(&dialog));
    vltest::pressMnemonic(&dialog, QLatin1Char('d'));
    auto *table = at<QTableWidget>(dialog.panel(), QStringLiteral("display/columns/columns"));
    table->setFocus();
    ASSERT_TRUE(vltest::waitUntil([&] { return QApplication::focusWidget() == table; }, 2000));
    // Starting at row 0, Down moves to row 1 and Space ticks that row's box.
    table->setCurrentCell(0, 0);
    QTest::keyClick(table, Qt::Key_Down);
    QTest::keyClick(table, Qt::Key_Space);
    EXPECT_EQ(table->item(1, 0)->checkState(), Qt::Checked);
    // Tab on to the up button and press it: Bounce moves to the top.
    QTest::keyClick(table, Qt::Key_Tab);
    // Tab from the table must land on the up button; otherwise the Space below would press
    // something else.
    ASSERT_EQ(QApplication::focusWidget(), at<QWidget>(dialog.panel(), QStringLiteral("columnorder/up")));
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Space);
    DataOptions saved;
    dialog.save(saved);
    // Every column stays in the saved list, ticked or not; moving Bounce up puts code 2 first and
    // keeps it enabled.
    ASSERT_EQ(saved.display.columns.size(), 17);
    EXPECT_EQ(saved.display.columns[0].code, 2);
    EXPECT_FALSE(saved.display.columns[0].disable);
}

TEST(OptionsWindows, ClientDialogFromTheKeyboard) {
    DialogEmailClient dialog(nullptr, "client");
    // Starts with the preconfigured choice selected and no command, so the command field begins
    // disabled.
    dialog.setup(false, QStringLiteral("KMail"), QString());
    ASSERT_TRUE(vltest::activate(&dialog));
    EXPECT_EQ(vltest::mnemonicClashes(&dialog), QStringList{});
    EXPECT_EQ(vltest::missingMnemonics(&dialog), QStringList{});
    at<QWidget>(&dialog, QStringLiteral("usePreconfigured"))->setFocus();
    // Focus is set on the first radio button so the chain is read from the start of the dialog.
    EXPECT_EQ(vltest::tabChain(&dialog).mid(0, 5),
              (QStringList{QStringLiteral("usePreconfigured"), QStringLiteral("preconfigured"),
                           QStringLiteral("useSpecified"), QStringLiteral("OK"), QStringLiteral("Cancel")}))
        << "the disabled command field and \"...\" are skipped";
    EXPECT_FALSE(vltest::saveScreenshot(&dialog, QStringLiteral("options_client")).isEmpty());

    // Tab to the second button, choose it with Space, type a command, confirm with Return.
    at<QWidget>(&dialog, QStringLiteral("useSpecified"))->setFocus();
    // Space selects the focused second radio button, which enables the command field that Tab then
    // reaches.
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Space);
    EXPECT_TRUE(at<QWidget>(&dialog, QStringLiteral("specified"))->isEnabled());
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    EXPECT_EQ(QApplication::focusWidget(), at<QWidget>(&dialog, QStringLiteral("specified")));
    QTest::keyClicks(QApplication::focusWidget(), QStringLiteral("mutt"));
    // Return in the line edit triggers the default button, accepting the dialog.
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
    EXPECT_EQ(dialog.result(), QDialog::Accepted);
    bool useSpecified = false;
    QString preconfigured, specified;
    dialog.results(useSpecified, preconfigured, specified);
    EXPECT_TRUE(useSpecified);
    EXPECT_EQ(specified, QStringLiteral("mutt"));
    // The preconfigured choice is kept even though the specified command is used.
    EXPECT_EQ(preconfigured, QStringLiteral("KMail"));
}

// The options file as the store writes it for a record.
QByteArray fileFor(const DataOptions &record) {
    // The temporary folder is deleted when this function returns, so the file is read inside the
    // return expression, before that happens.
    QTemporaryDir dir;
    // A null string from saveToFile means the write succeeded.
    EXPECT_TRUE(record.saveToFile(QStringLiteral("options"), "vlp", dir.path() + QLatin1Char('/')).isNull());
    return optionstest::fileBytes(dir.path() + QStringLiteral("/options.vlp"));
}

TEST(OptionsWindows, ScriptedChangesOnEveryTabAreAllTheFileGets) {
    RecordingSoundPlayer player(true);
    optionstest::installFixture("options_full.vlp");
    // A copy of the record the fixture installed; only the edits below should differ in the file.
    DataOptions expected = *optionstest::store();
    expected.general.displaySplash = false;
    expected.general.useSpecifiedClient = false;
    expected.general.specifiedClient = QStringLiteral("mutt -y");
    expected.display.unreadBold = false;
    expected.display.columns[5].disable = false; // "Blacklist", sixth in the stored order
    // Guards the index: if the stored order changes, the test stops here instead of clearing the
    // wrong column.
    ASSERT_EQ(expected.display.columns[5].code, 3);
    expected.summary.outgoingEmailServer = QStringLiteral("smtp2.brindlecot.example");
    expected.summary.allowRevovery = false;

    // As the main window runs it: a named dialog over the window, loaded from the store,
    // saved only when accepted.
    QWidget mainWindow;
    mainWindow.resize(640, 480);
    mainWindow.show();
    DialogOptions dialog(&mainWindow, "options");
    dialog.loadFromStore();
    // The runner drives the dialog from inside the event loop that exec() starts below, so it is
    // started before exec().
    TrialRunner runner(&dialog);
    ASSERT_TRUE(runner.load(QStringLiteral(VL_TEST_DATA_DIR "/options_edit_each_tab.xml")))
        << runner.error().toStdString();
    QTimer bound;
    bound.setSingleShot(true);
    // Uses the dialog as the connection's context, so the timeout does nothing once the dialog is
    // gone. It rejects modal widgets until none is left, which makes exec() return.
    QObject::connect(&bound, &QTimer::timeout, &dialog, [] {
        ADD_FAILURE() << "the script did not end in time";
        while (QWidget *modal = QApplication::activeModalWidget())
            static_cast<QDialog *>(modal)->reject();
    });
    bound.start(60000);
    runner.start();
    const int result = dialog.exec();
    // The script's verdict is checked before the dialog result, so a script failure reports its
    // own error.
    EXPECT_EQ(runner.stop(), TrialRunner::Passed) << runner.error().toStdString();
    ASSERT_EQ(result, QDialog::Accepted);
    // Mirrors the main window: the dialog saves only after it is accepted, and a null return means
    // the save succeeded.
    EXPECT_TRUE(dialog.saveToStore().isNull());

    // Compared as text so a failure prints a readable difference between the two files.
    EXPECT_EQ(QString::fromUtf8(optionstest::fileBytes(optionstest::optionsFile())),
              QString::fromUtf8(fileFor(expected)));
}

} // namespace
