// Every account dialog and tab on a real X display: the keyboard chain of its controls,
// mnemonics that never clash, and a picture of it under the build's screenshots folder.
#include "data/data_account_addresses.h"
#include "dialogs/accounts/dialog_account_details.h"
#include "dialogs/accounts/dialog_account_list.h"
#include "dialogs/accounts/dialog_account_which.h"
#include "dialogs/accounts/panel_account_addresses.h"
#include "dialogs/accounts/panel_account_advanced.h"
#include "dialogs/accounts/panel_account_advanced_server.h"
#include "dialogs/accounts/panel_account_advanced_smtp.h"

#include "GuiHelpers.h"
#include "TestNames.h"
#include "account_fixture.h"

#include <gtest/gtest.h>

#include <QLineEdit>
#include <QListWidget>
#include <QTabWidget>
#include <QTableWidget>

#include <memory>

namespace {

using vltest::child;

// Turns C strings into a QStringList through Latin-1.
QStringList names(std::initializer_list<const char *> list) {
    QStringList out;
    for (const char *name : list)
        out << QLatin1String(name);
    return out;
}

// A POP3 account whose advanced pages enable every control: an own port, secure login on,
// the login typed for SMTP.
DataAccountDetailsPOP3 fullPop3() {
    DataAccountDetailsPOP3 d = accounttest::pop3Account(QStringLiteral("Work")).pop3;
    d.incoming.advanced.portNumber = 1110;
    d.incoming.advanced.useSecureAuth = true;
    // 1 is the value the POP3 page shows as APOP.
    d.incoming.advanced.authType = 1;
    d.outgoing.emailAddress = QStringLiteral("ada@brindlecot.example");
    d.outgoing.serverAddress = QStringLiteral("smtp.brindlecot.example");
    d.outgoing.advanced.SMTP.portNumber = 587;
    d.outgoing.advanced.SMTP.useSMTPAuth = true;
    // 2 selects the login typed for SMTP, which opens the user name and password fields.
    d.outgoing.advanced.SMTP.authUsing = 2;
    d.outgoing.advanced.SMTP.authUserName = QStringLiteral("relay");
    // 1 selects the useRemoteOnly radio.
    d.outgoing.advanced.bounce.useServers = 1;
    return d;
}

struct WindowCase {
    std::string name;
    // Returns a new dialog. The test takes ownership and deletes it.
    std::function<VLDialog *()> make;
    // tab selects a page of the first tab widget found under the dialog.
    int tab;             // page of the dialog's tab widget "panel" or "tabber"; -1 none
    QStringList chain;   // the controls from the first one, before the button row
    QStringList buttons; // the button row
};

void PrintTo(const WindowCase &c, std::ostream *os) {
    *os << c.name;
}

const QStringList kOkCancel = names({"OK", "Cancel"});

std::vector<WindowCase> windows() {
    // Each dialog maker is shared by several rows but builds a fresh dialog on every call.
    auto pop3 = [] {
        auto *d = new DialogAccountDetailsPOP3(nullptr, "propertiesDlg");
        d->load(fullPop3());
        return static_cast<VLDialog *>(d);
    };
    auto imap = [] {
        auto *d = new DialogAccountDetailsIMAP(nullptr, "propertiesDlg");
        DataAccountDetailsIMAP record;
        record.name_.name = QStringLiteral("College");
        d->load(record);
        return static_cast<VLDialog *>(d);
    };
    auto hotmail = [] {
        auto *d = new DialogAccountDetailsHotMail(nullptr, "propertiesDlg");
        DataAccountDetailsHotMail record;
        record.name_.name = QStringLiteral("Web mail");
        record.incoming.userName = QStringLiteral("ada@hotmail.example");
        d->load(record);
        return static_cast<VLDialog *>(d);
    };
    auto outgoing = [] {
        auto *d = new DialogAccountAdvanced(nullptr, "");
        d->load(fullPop3().outgoing.advanced);
        return static_cast<VLDialog *>(d);
    };
    // The third name is the help button, whose object name is the help key.
    const QStringList pop3Buttons = names({"OK", "Cancel", "How_to_add_a_POP3_account_manually"});
    const QStringList nameChain = names({"name", "inDefault"});
    // The SMTP tab's chain passes through both login radios and then the grid fields.
    const QStringList smtpChain =
        names({"portNumber", "Use default", "useSSL", "useSMTPAuth", "authAsIncoming", "authSpecified",
               "userName", "password", "rememberPassword", "useOnlySecure"});
    return {
        {"list",
         [] {
             auto *d = new DialogAccountList(nullptr, "accountList");
             d->load(accounttest::awkwardList());
             // Gives the table a current cell, as when a row has been picked.
             d->panel()->table()->setCurrentCell(0, 0);
             return static_cast<VLDialog *>(d);
         },
         -1, names({"accounts", "add", "remove", "properties"}), names({"OK", "Cancel", "Account_setup"})},
        {"which", [] { return static_cast<VLDialog *>(new DialogAccountWhich(nullptr, "accountwhich")); }, -1,
         names({"POP3", "Hotmail", "IMAP"}), kOkCancel},
        {"details POP3 name", pop3, 0, nameChain, pop3Buttons},
        {"details POP3 incoming", pop3, 1,
         names({"serverAddress", "userName", "password", "rememberPassword", "advancedPOP3IMAP"}),
         pop3Buttons},
        {"details POP3 outgoing", pop3, 2,
         names({"enableBounce", "emailAddress", "serverAddress", "Advanced Bouncing Options"}), pop3Buttons},
        {"details IMAP incoming", imap, 1,
         names({"serverAddress", "userName", "password", "rememberPassword", "advancedPOP3IMAP"}),
         names({"OK", "Cancel", "How_to_add_an_IMAP_account"})},
        {"details Hotmail name", hotmail, 0, nameChain,
         names({"OK", "Cancel", "How_to_add_a_Hotmail_account"})},
        {"details Hotmail incoming", hotmail, 1, names({"userName", "password", "rememberPassword"}),
         names({"OK", "Cancel", "How_to_add_a_Hotmail_account"})},
        {"advanced POP3",
         [] {
             auto *d = new DialogAccountAdvancedPOP3(nullptr, "advancedPOP3");
             d->load(fullPop3().incoming.advanced);
             return static_cast<VLDialog *>(d);
         },
         -1, names({"portNumber", "Use default", "useSSL", "useSecureAuth", "useAPOP", "useMSNSPA"}),
         kOkCancel},
        {"advanced IMAP",
         [] {
             auto *d = new DialogAccountAdvancedIMAP(nullptr, "advancedIMAP");
             DataAccountAdvancedIMAP record;
             record.portNumber = 1143;
             record.useSecureAuth = true;
             d->load(record);
             return static_cast<VLDialog *>(d);
         },
         -1, names({"portNumber", "Use default", "useSSL", "useSecureAuth", "useCRAM"}), kOkCancel},
        {"advanced outgoing SMTP", outgoing, 0, smtpChain, kOkCancel},
        {"advanced outgoing bounce", outgoing, 1,
         names({"useRemoteOnly", "useLocalOnly", "useRemoteWithLocal"}), kOkCancel},
        {"SMTP specified",
         [] {
             auto *d = new DialogAccountAdvancedSMTP(nullptr, "smtp");
             // Set before load. Its chain below skips the two login radios that specified mode
             // hides.
             d->setAsSpecified();
             d->load(fullPop3().outgoing.advanced.SMTP);
             return static_cast<VLDialog *>(d);
         },
         -1,
         names({"portNumber", "Use default", "useSSL", "useSMTPAuth", "userName", "password",
                "rememberPassword", "useOnlySecure"}),
         kOkCancel},
        {"addresses",
         [] {
             auto *d = new DialogAccountAddresses(nullptr, "addresses");
             DataAccountAddresses record;
             record.multiple = true;
             record.addressList = QStringList{QStringLiteral("ada@brindlecot.example"),
                                              QStringLiteral("ada.lovelace@brindlecot.example")};
             record.bounceType = 2;
             d->load(record);
             // Every button enabled: a typed address and a current item.
             child<QLineEdit>(d, QStringLiteral("address"))->setText(QStringLiteral("a@brindlecot.example"));
             child<QListWidget>(d, QStringLiteral("addressList"))->setCurrentRow(0);
             return static_cast<VLDialog *>(d);
         },
         -1,
         names({"multiple", "address", "add", "replace", "delete ", "bounceAsk", "bounceAssume",
                "assumeAddress", "bounceSkip"}),
         kOkCancel},
    };
}

class AccountWindow : public ::testing::TestWithParam<WindowCase> {};

TEST_P(AccountWindow, ChainsItsControlsWithoutClashingMnemonics) {
    const WindowCase &c = GetParam();
    // Owns the dialog that make() returned.
    std::unique_ptr<VLDialog> dialog(c.make());
    dialog->resize(dialog->sizeHint());
    dialog->show();
    ASSERT_TRUE(vltest::activate(dialog.get()));
    // Only rows with a tab switch pages. The others use the page shown at start.
    if (c.tab >= 0) {
        auto *tabs = dialog->findChild<QTabWidget *>();
        ASSERT_NE(tabs, nullptr);
        tabs->setCurrentIndex(c.tab);
    }
    // The first control of the page shown: what a panel focuses when it appears.
    QWidget *first = nullptr;
    // Names such as serverAddress and userName appear on more than one tab. Requiring visibility
    // picks the control on the page now shown, and requiring tab focus skips labels and other
    // controls that cannot take focus.
    for (QWidget *w : dialog->findChildren<QWidget *>()) {
        if (vltest::widgetName(w) == c.chain.first() && w->isVisible() && (w->focusPolicy() & Qt::TabFocus)) {
            first = w;
            break;
        }
    }
    ASSERT_NE(first, nullptr);
    first->setFocus();
    // Focus arrives through the window system, so the test waits for it, bounded by 3000, before
    // reading the chain.
    ASSERT_TRUE(vltest::waitUntil([&] { return first->hasFocus(); }, 3000));

    const QStringList chain = vltest::tabChain(dialog.get());
    // Only the first controls plus the button row are compared, so anything the chain reaches
    // after them is ignored.
    EXPECT_EQ(chain.mid(0, c.chain.size() + c.buttons.size()), c.chain + c.buttons);
    EXPECT_EQ(vltest::mnemonicClashes(dialog.get()), QStringList{});
    EXPECT_EQ(vltest::missingMnemonics(dialog.get()), QStringList{});
    // The screenshot is named from the row name. A non-empty result is expected, which the test
    // takes to mean the picture was saved.
    EXPECT_FALSE(vltest::saveScreenshot(dialog.get(), QStringLiteral("accounts_") +
                                                          QString::fromStdString(vltest::testName(c.name)))
                     .isEmpty());
}

// windows() runs once when the suite is set up, and each row's make runs later, inside its own
// test.
INSTANTIATE_TEST_SUITE_P(Accounts, AccountWindow, ::testing::ValuesIn(windows()), vltest::RowName());

} // namespace
