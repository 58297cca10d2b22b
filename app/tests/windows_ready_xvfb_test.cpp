// Every window and dialog of the application opened as the user opens it, on a real X
// display: the keyboard focus is in its first field, so typing goes where the user looks,
// and within each window (on each of its tabs and pages) no two controls share a mnemonic,
// so every Alt key does one thing. A picture of each window at its opening size goes to
// the build's screenshots folder.

#include "data_folder.h"

#include "app/messages/VLMessageViewer.h"
#include "app/messages/VLQuickReply.h"
#include "app/messages/VLStatistics.h"
#include "app/window/VLMainWindow.h"
#include "data/data_email.h"
#include "data/store_account_list.h"
#include "data/store_options.h"
#include "dialogs/accounts/dialog_account_details.h"
#include "dialogs/accounts/dialog_account_list.h"
#include "dialogs/accounts/dialog_account_which.h"
#include "dialogs/accounts/panel_account_addresses.h"
#include "dialogs/accounts/panel_account_advanced.h"
#include "dialogs/accounts/panel_account_advanced_server.h"
#include "dialogs/accounts/panel_account_advanced_smtp.h"
#include "dialogs/application/dialog_about.h"
#include "dialogs/application/dialog_email_client.h"
#include "dialogs/application/dialog_login.h"
#include "dialogs/application/dialog_restore.h"
#include "dialogs/options/dialog_options.h"
#include "dialogs/rules/panel_email_filter.h"
#include "dialogs/rules/panel_email_match.h"
#include "dialogs/rules/panel_list_match_options.h"
#include "dialogs/tools/dialog_tools.h"
#include "dialogs/tools/panel_tools.h"
#include "dialogs/tools/panel_tools_origin_server.h"
#include "dialogs/tools/tools_tool_button.h"
#include "proto/SMTPSender.h"

#include "GuiHelpers.h"

#include <QAction>
#include <QApplication>
#include <QMap>
#include <QMenu>
#include <QTabWidget>
#include <QTest>

#include <functional>
#include <memory>

#include <gtest/gtest.h>

namespace {

using namespace Qt::StringLiterals;

// A function-local static, so the data folder is made on the first call and shared by every case
// for the rest of the run.
const apptest::DataFolder &folder() {
    static apptest::DataFolder f;
    return f;
}

// The case's name names the test and its screenshot. open builds a new top-level widget, and the
// caller takes ownership of it.
struct WindowCase {
    const char *name;
    std::function<QWidget *()> open;
    // The object name of the widget that must have the focus once the window is up.
    const char *focus;
};

// Lets gtest print a case as just its name instead of its raw bytes.
void PrintTo(const WindowCase &c, std::ostream *os) {
    *os << c.name;
}

// Clashing mnemonics on what the window shows now and on every tab it can show, each named
// after where it was found.
void noteClashes(QWidget *window, const QString &where, QStringList &out) {
    // First checks the controls the window shows right now.
    for (const QString &clash : vltest::mnemonicClashes(window))
        if (!out.contains(clash))
            out << where + u": "_s + clash;
    // Tab widgets hidden within the window are skipped, since none of their pages can be reached.
    for (QTabWidget *tabs : window->findChildren<QTabWidget *>()) {
        if (!tabs->isVisibleTo(window))
            continue;
        // The current tab is put back afterwards, so later checks start from the page the window
        // opened on.
        const int was = tabs->currentIndex();
        for (int i = 0; i < tabs->count(); ++i) {
            tabs->setCurrentIndex(i);
            for (const QString &clash : vltest::mnemonicClashes(window))
                if (!out.contains(clash))
                    out << where + u"/"_s + tabs->tabText(i).remove(u'&') + u": "_s + clash;
        }
        tabs->setCurrentIndex(was);
    }
}

// Each of the window's menus is a popup of its own, where a letter picks one item.
void noteMenuClashes(QWidget *window, QStringList &out) {
    // Each menu is checked on its own. Visible, non-separator actions are grouped by mnemonic
    // letter, and any letter shared by more than one action is reported with the menu's title and
    // their texts.
    for (QMenu *menu : window->findChildren<QMenu *>()) {
        QMap<QChar, QStringList> byLetter;
        for (const QAction *action : menu->actions())
            if (action->isVisible() && !action->isSeparator())
                if (const QChar m = vltest::mnemonicOf(action->text()); !m.isNull())
                    byLetter[m] << action->text();
        for (auto it = byLetter.cbegin(); it != byLetter.cend(); ++it)
            if (it.value().size() > 1)
                out << u"menu "_s + menu->title().remove(u'&') + u": "_s + it.key() + u": "_s +
                           it.value().join(u", "_s);
    }
}

// The same over every page the spam tools open by their buttons, as a click opens them
// (the page's group of buttons opens too), and over the window's menus.
QStringList allClashes(QWidget *window) {
    QStringList out;
    noteClashes(window, u"as opened"_s, out);
    noteMenuClashes(window, out);
    // For each spam-tools panel, every tool button's page is raised by its object name, as a click
    // would, and the window is checked again with that page showing.
    for (PanelTools *tools : window->findChildren<PanelTools *>()) {
        for (ToolsToolButton *button : tools->findChildren<ToolsToolButton *>()) {
            const QByteArray page = button->page()->objectName().toLatin1();
            tools->raisePage(page.constData());
            noteClashes(window, QString::fromLatin1(page), out);
        }
    }
    return out;
}

// Only the header fields are set; the sender and subject are long.
DataEmailMessage someMessage() {
    DataEmailMessage message;
    message.encFrom = u"Mallory Example-Longname <mallory.longname@mail.example.org>"_s;
    message.to = u"carol@example.org"_s;
    message.encSubject = u"Quarterly figures for the north-east region, with the attachments you asked for"_s;
    message.subject = message.encSubject;
    message.date = u"Mon, 2 Jan 2006 10:20:30 -0800"_s;
    return message;
}

class WindowsReady : public ::testing::TestWithParam<WindowCase> {
protected:
    // Calling folder() makes sure the shared data folder exists before any window is built.
    // Emptying the account list means each window opens with no accounts, whatever earlier cases
    // added.
    void SetUp() override {
        folder();
        StoreAccountList::accounts()->accountList.clear();
    }
};

TEST_P(WindowsReady, OpensWithFocusInItsFirstFieldAndOneControlPerMnemonic) {
    const WindowCase &c = GetParam();
    // The window is owned here and deleted when the test ends.
    std::unique_ptr<QWidget> window(c.open());
    ASSERT_NE(window, nullptr);
    window->show();
    // The focus can only be judged once the window is exposed and active, so failing either step
    // ends the case.
    ASSERT_TRUE(vltest::waitExposed(window.get()));
    ASSERT_TRUE(vltest::activate(window.get()));
    const QString expected = QString::fromLatin1(c.focus);
    // Polls with a limit of 3000 until the focus widget belongs to this window and carries the
    // expected object name.
    EXPECT_TRUE(vltest::waitUntil(
        [&] {
            QWidget *focus = QApplication::focusWidget();
            return focus && focus->window() == window.get() && vltest::widgetName(focus) == expected;
        },
        3000))
        << "focus on " << vltest::widgetName(QApplication::focusWidget()).toStdString();
    // A non-empty result from saveScreenshot counts as a saved picture.
    EXPECT_FALSE(vltest::saveScreenshot(window.get(), u"window_"_s + QLatin1String(c.name)).isEmpty());
    // Any clash found, on any tab, page or menu, shows up as text in the failed comparison.
    EXPECT_EQ(allClashes(window.get()), QStringList());
    window->close();
}

// Names each instance after its case, which keeps test names readable in reports and filters.
std::string caseName(const ::testing::TestParamInfo<WindowCase> &info) {
    return info.param.name;
}

// The windows as the application builds them, with the object names it gives them.
INSTANTIATE_TEST_SUITE_P(
    Application, WindowsReady,
    ::testing::Values(
        WindowCase{"account_list", [] { return new DialogAccountList(nullptr, "accountsDlg"); }, "accounts"},
        WindowCase{"account_type", [] { return new DialogAccountWhich(nullptr, "whichDlg"); }, "POP3"},
        WindowCase{"account_pop3", [] { return new DialogAccountDetailsPOP3(nullptr, "propertiesDlg"); },
                   "name"},
        WindowCase{"account_imap", [] { return new DialogAccountDetailsIMAP(nullptr, "propertiesDlg"); },
                   "name"},
        WindowCase{"account_hotmail",
                   [] { return new DialogAccountDetailsHotMail(nullptr, "propertiesDlg"); }, "name"},
        WindowCase{"advanced_pop3", [] { return new DialogAccountAdvancedPOP3(nullptr, "advancedDlg"); },
                   "portNumber"},
        WindowCase{"advanced_imap", [] { return new DialogAccountAdvancedIMAP(nullptr, "advancedDlg"); },
                   "portNumber"},
        WindowCase{"advanced_bouncing", [] { return new DialogAccountAdvanced(nullptr, "advancedDlg"); },
                   "portNumber"},
        WindowCase{"advanced_smtp", [] { return new DialogAccountAdvancedSMTP(nullptr, "smtpDlg"); },
                   "portNumber"},
        WindowCase{"account_addresses", [] { return new DialogAccountAddresses(nullptr, "addressesDlg"); },
                   "multiple"},
        WindowCase{"login", [] { return new DialogLogin(nullptr, "loginDlg"); }, "name"},
        WindowCase{"login_pop3", [] { return new DialogLoginPOP3(nullptr, "pop3login"); }, "name"},
        WindowCase{"login_imap", [] { return new DialogLoginIMAP(nullptr, "imaplogin"); }, "name"},
        WindowCase{"options", [] { return new DialogOptions(nullptr, "optionsDlg"); }, "launchAfterProcess"},
        WindowCase{"email_client", [] { return new DialogEmailClient(nullptr, "clientDlg"); },
                   "usePreconfigured"},
        WindowCase{"tools", [] { return new DialogTools(nullptr, "toolsDlg"); }, "emaillist"},
        WindowCase{"filter", [] { return new DialogEmailFilter(nullptr, "filterDlg"); }, "name"},
        WindowCase{"address", [] { return new DialogEmailMatch(u"Add friend"_s, nullptr, "matchDlg"); },
                   "plain"},
        WindowCase{"list_options", [] { return new DialogListMatchOptions(nullptr, "listOptionsDlg"); },
                   "expireemail"},
        WindowCase{"origin_server", [] { return new DialogToolsOriginServer(nullptr, "serverDlg"); }, "name"},
        WindowCase{"about", [] { return new DialogAbout(nullptr, "aboutDlg"); }, "ok"},
        WindowCase{"restore",
                   [] {
                       // The restore dialog is built around an SMTPSender taken from
                       // SMTPSender::self under a fixed key.
                       return new DialogRestore(SMTPSender::self("__windows__"), u"Restoring"_s, nullptr,
                                                "restoreDlg");
                   },
                   "cancel"},
        WindowCase{"statistics", [] { return new VLStatistics(nullptr, "statistics"); }, "showFor"},
        WindowCase{"message_viewer",
                   [] {
                       // The viewer is given its message after it is built, while the quick reply
                       // takes the message in its constructor.
                       auto *viewer = new VLMessageViewer(nullptr, "viewer");
                       viewer->setMessage(someMessage());
                       return viewer;
                   },
                   "normal"},
        WindowCase{"quick_reply", [] { return new VLQuickReply(someMessage(), nullptr, "quickreply"); },
                   "body"},
        WindowCase{"main_window", [] { return new VLMainWindow; }, "mailtable"}),
    caseName);

} // namespace
