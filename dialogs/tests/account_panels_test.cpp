// The account editor pages on their own: what each shows for a stored record, what it saves
// back untouched and after a change, and the small rules between their controls.
#include "data/data_account_addresses.h"
#include "data/data_account_details_hotmail.h"
#include "data/data_account_details_pop3.h"
#include "data/data_radio_set.h"
#include "dialogs/accounts/dialog_account_details.h"
#include "dialogs/accounts/panel_account_addresses.h"
#include "dialogs/accounts/panel_account_advanced.h"
#include "dialogs/accounts/panel_account_advanced_server.h"
#include "dialogs/accounts/panel_account_advanced_smtp.h"
#include "dialogs/accounts/panel_account_incoming.h"
#include "dialogs/accounts/panel_account_outgoing.h"
#include "dialogs/framework/vl_default_button.h"
#include "dialogs/framework/vl_help.h"

#include "GuiHelpers.h"
#include "TestNames.h"
#include "account_fixture.h"

#include <gtest/gtest.h>

#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QTabWidget>
#include <QTest>

#include <memory>

namespace {

using accounttest::xml;
using vltest::child;

// ---------------------------------------------------------------- ports

enum class Protocol { POP3, IMAP, SMTP };

// One of the three pages with a port field, loaded with a port and SSL state.
struct PortPage {
    // Owns the panel. Both save functions hold a raw pointer to that same panel, so they may only
    // be called while this member still holds it.
    std::unique_ptr<QWidget> widget;
    // loadPort sets exactly one of saveServer and saveSMTP, and the other stays empty.
    std::function<DataAccountAdvancedServer()> saveServer; // POP3 and IMAP
    std::function<DataAccountAdvancedSMTP()> saveSMTP;

    QLineEdit *port() const { return child<QLineEdit>(widget.get(), QStringLiteral("portNumber")); }
    QCheckBox *ssl() const { return child<QCheckBox>(widget.get(), QStringLiteral("useSSL")); }
    // Takes the first VLDefaultButton found under the page, so each page is expected to have just
    // one.
    VLDefaultButton *useDefault() const { return widget->findChild<VLDefaultButton *>(); }
    // Chooses the SMTP saver whenever it is set and otherwise calls saveServer. Calling it on a
    // page with neither set would throw std::bad_function_call.
    int savedPort() const { return saveSMTP ? saveSMTP().portNumber : saveServer().portNumber; }
};

// Loads a record of the page's kind with that port and SSL state.
template <typename Panel, typename Record> PortPage loadPort(PortPage page, int port, bool ssl) {
    // Created without a parent. Ownership passes to page.widget once the record is loaded.
    auto *panel = new Panel(nullptr, "panel");
    Record record;
    record.portNumber = port;
    record.useSSL = ssl;
    panel->load(record);
    page.widget.reset(panel);
    // The record is captured by value, so every call saves onto a fresh copy of what was loaded.
    // Fields the panel does not write therefore come back as loaded, and repeated calls do not
    // build on each other.
    auto save = [panel, record] {
        Record copy = record;
        panel->save(copy);
        return copy;
    };
    // Chosen at compile time. Only the SMTP record matches saveSMTP, and POP3 and IMAP records are
    // converted to DataAccountAdvancedServer for the shared saver.
    if constexpr (std::is_same_v<Record, DataAccountAdvancedSMTP>)
        page.saveSMTP = save;
    else
        page.saveServer = [save] { return DataAccountAdvancedServer(save()); };
    // PortPage holds a unique_ptr, so it can only be moved out, never copied.
    return page;
}

// SMTP is reached through the default branch, so any other enum value would also open the SMTP
// page.
PortPage openPort(Protocol protocol, int port, bool ssl) {
    switch (protocol) {
    case Protocol::POP3:
        return loadPort<PanelAccountAdvancedPOP3, DataAccountAdvancedPOP3>({}, port, ssl);
    case Protocol::IMAP:
        return loadPort<PanelAccountAdvancedIMAP, DataAccountAdvancedIMAP>({}, port, ssl);
    default:
        return loadPort<PanelAccountAdvancedSMTP, DataAccountAdvancedSMTP>({}, port, ssl);
    }
}

// stored is written into the record, shown is the expected field text, and defaultEnabled is the
// expected state of the "Use default" button.
struct PortCase {
    std::string name;
    Protocol protocol;
    int stored;
    bool ssl;
    const char *shown;
    bool defaultEnabled;
};

// Lets gtest print a row by its name instead of dumping its bytes.
void PrintTo(const PortCase &c, std::ostream *os) {
    *os << c.name;
}

class Port : public ::testing::TestWithParam<PortCase> {};

// An untouched field saves what was stored, also the 0 shown as the standard port and
// numbers no server listens on.
TEST_P(Port, ShowsTheStoredOrStandardPortAndSavesTheStoredOne) {
    const PortCase &c = GetParam();
    PortPage page = openPort(c.protocol, c.stored, c.ssl);
    // A stored 0 is shown as the standard port for the SSL state. For example, POP3 with 0 and SSL
    // shows "995".
    EXPECT_EQ(page.port()->text(), QLatin1String(c.shown));
    EXPECT_EQ(page.ssl()->isChecked(), c.ssl);
    // The button is off whenever the field already shows the standard port, whether the record
    // stored 0 or that port itself.
    EXPECT_EQ(page.useDefault()->isEnabled(), c.defaultEnabled);
    // The saved port is what was stored, not what is shown. "POP3 unset plain" shows "110" but
    // saves 0.
    EXPECT_EQ(page.savedPort(), c.stored);
}

// The negative and huge rows show that load copies any number into the field as text, with no
// range check, and treats it as an own port.
const PortCase kPorts[] = {
    {"POP3 unset plain", Protocol::POP3, 0, false, "110", false},
    {"POP3 unset SSL", Protocol::POP3, 0, true, "995", false},
    {"POP3 own port", Protocol::POP3, 1110, false, "1110", true},
    {"POP3 standard port stored", Protocol::POP3, 110, false, "110", false},
    {"IMAP unset plain", Protocol::IMAP, 0, false, "143", false},
    {"IMAP unset SSL", Protocol::IMAP, 0, true, "993", false},
    {"IMAP negative port", Protocol::IMAP, -5, true, "-5", true},
    {"IMAP huge port", Protocol::IMAP, 99999999, false, "99999999", true},
    {"SMTP unset plain", Protocol::SMTP, 0, false, "25", false},
    {"SMTP unset SSL", Protocol::SMTP, 0, true, "465", false},
    {"SMTP own port with SSL", Protocol::SMTP, 2525, true, "2525", true},
};
// The fourth argument gives gtest the name generator used for each row's test name.
INSTANTIATE_TEST_SUITE_P(Accounts, Port, ::testing::ValuesIn(kPorts), vltest::RowName());

struct ToggleCase {
    std::string name;
    Protocol protocol;
    // plain and secure are the standard port texts of the protocol without and with SSL.
    const char *plain;
    const char *secure;
};

void PrintTo(const ToggleCase &c, std::ostream *os) {
    *os << c.name;
}

class SslToggle : public ::testing::TestWithParam<ToggleCase> {};

// Switching SSL replaces a typed port by the standard one of the new state, and that port
// is saved as a number; "Use default" puts the standard port back after typing.
TEST_P(SslToggle, ReplacesATypedPortAndSavesTheNewStandardPort) {
    const ToggleCase &c = GetParam();
    // Starts from an unset port without SSL, so the field shows the plain standard port.
    PortPage page = openPort(c.protocol, 0, false);
    page.port()->setText(QStringLiteral("1110"));
    // Typing any port other than the standard one enables "Use default".
    EXPECT_TRUE(page.useDefault()->isEnabled());
    // Ticking SSL throws the typed 1110 away instead of keeping it.
    page.ssl()->setChecked(true);
    EXPECT_EQ(page.port()->text(), QLatin1String(c.secure));
    EXPECT_FALSE(page.useDefault()->isEnabled());
    // Unlike the untouched case, the field text has changed, so its number is saved. For POP3,
    // "995" converts to 995, not the stored 0.
    EXPECT_EQ(page.savedPort(), QByteArray(c.secure).toInt());
    page.ssl()->setChecked(false);
    EXPECT_EQ(page.port()->text(), QLatin1String(c.plain));

    // Text that is not a number gives 0, which is also the value meaning "standard port" in the
    // record.
    page.port()->setText(QStringLiteral("abc"));
    EXPECT_EQ(page.savedPort(), 0) << "text that is no number saves as 0";
    // Puts the standard port for the current state (SSL off) back and disables the button again.
    page.useDefault()->click();
    EXPECT_EQ(page.port()->text(), QLatin1String(c.plain));
    EXPECT_FALSE(page.useDefault()->isEnabled());
}

const ToggleCase kToggles[] = {
    {"POP3", Protocol::POP3, "110", "995"},
    {"IMAP", Protocol::IMAP, "143", "993"},
    {"SMTP", Protocol::SMTP, "25", "465"},
};
INSTANTIATE_TEST_SUITE_P(Accounts, SslToggle, ::testing::ValuesIn(kToggles), vltest::RowName());

// ---------------------------------------------------------------- login methods

TEST(AccountLogin, SecureLoginMethodsShowWhatIsStoredAndKeepWhatNamesNoButton) {
    // stored is the record's authType. apop and msn are the radio states expected after load.
    struct Case {
        int stored;
        bool apop, msn;
    };
    // 0 selects no method, 1 selects APOP and 2 selects MSN SPA. The unknown 7 selects nothing but
    // is still saved back as 7.
    for (const Case c :
         {Case{0, false, false}, Case{1, true, false}, Case{2, false, true}, Case{7, false, false}}) {
        PanelAccountAdvancedPOP3 panel(nullptr, "panel");
        DataAccountAdvancedPOP3 record;
        record.authType = c.stored;
        panel.load(record);
        EXPECT_EQ(child<QRadioButton>(&panel, QStringLiteral("useAPOP"))->isChecked(), c.apop) << c.stored;
        EXPECT_EQ(child<QRadioButton>(&panel, QStringLiteral("useMSNSPA"))->isChecked(), c.msn) << c.stored;
        // Saved onto a copy of the loaded record, so the untouched panel must leave authType as
        // stored.
        DataAccountAdvancedPOP3 saved = record;
        panel.save(saved);
        EXPECT_EQ(saved.authType, c.stored);
        // Secure login is switched on before MSN SPA is clicked. The save then writes 2 over any
        // stored value, including 7. saved is reused without a reset, so only authType is checked.
        panel.secureAuthBox()->setChecked(true);
        child<QRadioButton>(&panel, QStringLiteral("useMSNSPA"))->click();
        panel.save(saved);
        EXPECT_EQ(saved.authType, 2) << "a chosen method is saved";
    }
    // A default IMAP record loads with no secure login and CRAM unchecked.
    PanelAccountAdvancedIMAP imap(nullptr, "panel");
    DataAccountAdvancedIMAP record;
    imap.load(record);
    EXPECT_FALSE(child<QRadioButton>(&imap, QStringLiteral("useCRAM"))->isChecked());
    EXPECT_FALSE(imap.secureAuthBox()->isChecked());
    DataAccountAdvancedIMAP saved;
    saved.authType = 5;
    // Saving onto a record holding authType 5 must give back the default record. The panel writes
    // authType from its own state instead of keeping the target's value.
    imap.save(saved);
    EXPECT_EQ(xml(saved), xml(record));
}

struct SmtpLoginCase {
    std::string name;
    // authUsing and userName go into the record. The three flags are the expected radio states and
    // grid state after load.
    int authUsing;
    const char *userName;
    bool asIncoming, specified, gridEnabled;
};

void PrintTo(const SmtpLoginCase &c, std::ostream *os) {
    *os << c.name;
}

class SmtpLogin : public ::testing::TestWithParam<SmtpLoginCase> {};

TEST_P(SmtpLogin, TheLoginFieldsAreOpenWhenTheSenderUsesThem) {
    const SmtpLoginCase &c = GetParam();
    PanelAccountAdvancedSMTP panel(nullptr, "smtp");
    DataAccountAdvancedSMTP record;
    record.authUsing = c.authUsing;
    record.authUserName = QLatin1String(c.userName);
    panel.load(record);
    EXPECT_EQ(child<QRadioButton>(&panel, QStringLiteral("authAsIncoming"))->isChecked(), c.asIncoming);
    EXPECT_EQ(child<QRadioButton>(&panel, QStringLiteral("authSpecified"))->isChecked(), c.specified);
    EXPECT_EQ(panel.grid()->isEnabled(), c.gridEnabled);
    // Saved onto a default record, so the comparison shows the panel writes every login field
    // itself, the stale user name included.
    DataAccountAdvancedSMTP saved;
    panel.save(saved);
    EXPECT_EQ(xml(saved), xml(record));
}

// The grid opens for 2, and also when no radio is chosen but a user name is stored. The "incoming
// login" row keeps its grid closed even though it has a name.
const SmtpLoginCase kSmtpLogins[] = {
    {"cleared", 0, "", false, false, false},
    {"incoming login", 1, "stale", true, false, false},
    {"own login", 2, "relay", false, true, true},
    {"imported with a user name", 0, "relay", false, false, true},
    {"unknown number with a user name", 9, "relay", false, false, true},
    {"unknown number", 9, "", false, false, false},
};
INSTANTIATE_TEST_SUITE_P(Accounts, SmtpLogin, ::testing::ValuesIn(kSmtpLogins), vltest::RowName());

TEST(AccountLogin, ChoosingTheLoginOpensOrClosesItsFieldsAndEveryFieldIsSaved) {
    PanelAccountAdvancedSMTP panel(nullptr, "smtp");
    // A default record leaves authentication unticked, which disables the login choice inside the
    // group.
    panel.load(DataAccountAdvancedSMTP());
    auto *group = child<QGroupBox>(&panel, QStringLiteral("useSMTPAuth"));
    EXPECT_FALSE(child<QRadioButton>(&panel, QStringLiteral("authSpecified"))->isEnabled());
    // The group must be ticked before the radio can be clicked into effect.
    group->setChecked(true);
    child<QRadioButton>(&panel, QStringLiteral("authSpecified"))->click();
    EXPECT_TRUE(panel.grid()->isEnabled());
    child<QLineEdit>(&panel, QStringLiteral("userName"))->setText(QStringLiteral("relay"));
    child<QLineEdit>(&panel, QStringLiteral("password"))->setText(QStringLiteral("pw"));
    EXPECT_EQ(child<QLineEdit>(&panel, QStringLiteral("password"))->echoMode(), QLineEdit::Password);
    child<QCheckBox>(&panel, QStringLiteral("useOnlySecure"))->setChecked(true);
    DataAccountAdvancedSMTP saved;
    panel.save(saved);
    EXPECT_EQ(saved.authUsing, 2);
    EXPECT_EQ(saved.authUserName, QStringLiteral("relay"));
    // The password is saved even though rememberPassword stays false.
    EXPECT_EQ(saved.authPassword, QStringLiteral("pw")) << "kept whether or not it is to be remembered";
    EXPECT_FALSE(saved.rememberPassword);
    EXPECT_TRUE(saved.useOnlySecure);
    // Choosing the incoming login closes the grid, but its typed values stay in the widgets.
    child<QRadioButton>(&panel, QStringLiteral("authAsIncoming"))->click();
    EXPECT_FALSE(panel.grid()->isEnabled());
    panel.save(saved);
    EXPECT_EQ(saved.authUsing, 1);

    // The group's own check closes everything in it; opening it again keeps the grid as
    // the login choice left it.
    group->setChecked(false);
    EXPECT_FALSE(child<QRadioButton>(&panel, QStringLiteral("authSpecified"))->isEnabled());
    group->setChecked(true);
    EXPECT_TRUE(child<QRadioButton>(&panel, QStringLiteral("authSpecified"))->isEnabled());
    // The grid follows the radio choice, which is still "as incoming", not the group's check.
    EXPECT_FALSE(panel.grid()->isEnabled());
}

// A new account stores no login choice; ticking authentication without making one must not
// leave the sender logging in with an empty name.
TEST(AccountLogin, TickingAuthenticationWithoutAChoiceTakesTheFirst) {
    struct Case {
        const char *what;
        int stored;
        // stored is authUsing before load, specifiedMode calls setAsSpecified, and saved is the
        // authUsing expected after ticking the group.
        bool specifiedMode;
        int saved;
    };
    // An unset or unknown choice is saved as 1, the incoming login, while 1 and 2 are kept. In
    // specified mode a stored 0 becomes 2 instead.
    const Case cases[] = {
        {"new account", 0, false, 1},       {"unknown number", 9, false, 1},
        {"own login kept", 2, false, 2},    {"incoming login kept", 1, false, 1},
        {"new summary server", 0, true, 2},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        PanelAccountAdvancedSMTP panel(nullptr, "smtp");
        // Specified mode is set before load, so load already sees it.
        if (c.specifiedMode)
            panel.setAsSpecified();
        DataAccountAdvancedSMTP record;
        record.authUsing = c.stored;
        panel.load(record);
        auto *group = child<QGroupBox>(&panel, QStringLiteral("useSMTPAuth"));
        // Default records have useSMTPAuth off, so every row starts with the group unticked.
        ASSERT_FALSE(group->isChecked());
        group->setChecked(true);
        // Hidden in specified mode, where the choice is always the login typed here.
        const bool asIncoming = child<QRadioButton>(&panel, QStringLiteral("authAsIncoming"))->isChecked();
        // Outside specified mode, the "as incoming" radio must be on exactly when 1 is to be
        // saved.
        EXPECT_TRUE(c.specifiedMode || asIncoming == (c.saved == 1));
        // Saved onto a copy of the loaded record, so useSMTPAuth and authUsing must come from the
        // panel.
        DataAccountAdvancedSMTP saved = record;
        panel.save(saved);
        EXPECT_TRUE(saved.useSMTPAuth);
        EXPECT_EQ(saved.authUsing, c.saved);
    }
}

TEST(AccountLogin, SpecifiedModeAlwaysUsesTheLoginTypedHere) {
    struct Case {
        int stored, saved;
    };
    // Stored 1 is rewritten to 2. A stored 0 stays 0 here, because the group is never ticked,
    // unlike the last row of the previous test.
    for (const Case c : {Case{1, 2}, Case{2, 2}, Case{0, 0}}) {
        DialogAccountAdvancedSMTP dialog(nullptr, "smtp");
        dialog.setAsSpecified();
        DataAccountAdvancedSMTP record;
        record.authUsing = c.stored;
        dialog.load(record);
        // The dialog is driven through its panel, which holds the login controls.
        PanelAccountAdvancedSMTP *panel = dialog.panel();
        EXPECT_TRUE(child<QRadioButton>(panel, QStringLiteral("authAsIncoming"))->isHidden());
        EXPECT_TRUE(child<QRadioButton>(panel, QStringLiteral("authSpecified"))->isHidden());
        // The grid is open for every stored value, 0 included, since there is no radio left to
        // close it.
        EXPECT_TRUE(panel->grid()->isEnabled()) << c.stored;
        DataAccountAdvancedSMTP saved = record;
        dialog.save(saved);
        EXPECT_EQ(saved.authUsing, c.saved) << c.stored;
    }
    PanelAccountAdvancedSMTP fresh(nullptr, "smtp");
    fresh.setAsSpecified();
    DataAccountAdvancedSMTP saved;
    fresh.save(saved);
    // Even with nothing loaded, specified mode saves 2 onto a default record.
    EXPECT_EQ(saved.authUsing, 2) << "a panel never loaded";
}

// ---------------------------------------------------------------- bounce and addresses

TEST(AccountBounce, TheMethodIsShownAndAnUnknownNumberKept) {
    struct Case {
        int stored;
        // Object name of the one radio expected to be on.
        const char *checked; // nullptr: none
    };
    // 0 and -1 leave every radio off. 1, 2 and 3 each check one radio.
    for (const Case c : {Case{0, nullptr}, Case{-1, nullptr}, Case{1, "useRemoteOnly"},
                         Case{2, "useLocalOnly"}, Case{3, "useRemoteWithLocal"}}) {
        PanelAccountAdvancedBounce panel(nullptr, "bounce");
        DataAccountAdvancedBounce record;
        record.useServers = c.stored;
        panel.load(record);
        // Every radio on the page is checked, so a second radio turned on would also fail.
        for (QRadioButton *radio : panel.findChildren<QRadioButton *>())
            EXPECT_EQ(radio->isChecked(), c.checked && radio->objectName() == QLatin1String(c.checked))
                << c.stored << " " << radio->objectName().toStdString();
        // Saved onto a default record, so even -1 must be written back from the panel, not left
        // from the target.
        DataAccountAdvancedBounce saved;
        panel.save(saved);
        EXPECT_EQ(saved.useServers, c.stored);
    }
}

TEST(AccountAdvancedOutgoing, ShowsTheSmtpTabFirstAndRoundTripsBothTabs) {
    DialogAccountAdvanced dialog(nullptr, "");
    // A dialog created with an empty name has no title and files its geometry under "unnamed".
    EXPECT_TRUE(dialog.windowTitle().isEmpty());
    EXPECT_EQ(dialog.geometryKey(), QStringLiteral("unnamed"));
    QTabWidget *tabs = dialog.panel()->tabber();
    ASSERT_EQ(tabs->count(), 2);
    EXPECT_EQ(tabs->currentWidget(), dialog.panel()->smtp());
    // '&' is removed so the mnemonic marker does not affect the label comparison.
    EXPECT_EQ(tabs->tabText(0).remove(QLatin1Char('&')), QStringLiteral("Outgoing Mail (SMTP)"));
    EXPECT_EQ(tabs->tabText(1).remove(QLatin1Char('&')), QStringLiteral("Bouncing Details"));
    // The outgoing dialog uses the SMTP page in its normal mode, with both login radios.
    EXPECT_FALSE(dialog.panel()->smtp()->isSpecified());

    // Non-default values in both tabs, so a tab that failed to load or save would show in the
    // comparison.
    DataAccountAdvanced record;
    record.SMTP.portNumber = 587;
    record.SMTP.authUsing = 2;
    record.SMTP.authUserName = QStringLiteral("relay");
    record.bounce.useServers = 3;
    dialog.load(record);
    DataAccountAdvanced saved;
    dialog.save(saved);
    EXPECT_EQ(xml(saved), xml(record));
}

TEST(AccountAddresses, ButtonsFollowTheFieldAndTheCurrentItem) {
    PanelAccountAddresses panel(nullptr, "panel");
    DataAccountAddresses record;
    record.multiple = true;
    record.addressList = QStringList{QStringLiteral("b@x.example"), QStringLiteral("a@x.example")};
    record.bounceType = 0;
    record.assumeAddress = QStringLiteral("kept@x.example");
    panel.load(record);
    // Shown and exposed so that the mouse events below reach a laid-out list.
    panel.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&panel));

    auto *address = child<QLineEdit>(&panel, QStringLiteral("address"));
    auto *list = child<QListWidget>(&panel, QStringLiteral("addressList"));
    auto *add = child<QPushButton>(&panel, QStringLiteral("add"));
    auto *replace = child<QPushButton>(&panel, QStringLiteral("replace"));
    // The object name really ends in a space.
    auto *remove = child<QPushButton>(&panel, QStringLiteral("delete "));
    // Returns the add, replace and remove button states in that order.
    auto states = [&] {
        return std::array<bool, 3>{add->isEnabled(), replace->isEnabled(), remove->isEnabled()};
    };
    using S = std::array<bool, 3>;
    // Empty field and no current item: all three buttons are off.
    EXPECT_EQ(states(), (S{false, false, false}));
    address->setText(QStringLiteral("c"));
    EXPECT_EQ(states(), (S{true, false, false}));
    // A current item enables replace and remove. Add only needs text in the field.
    list->setCurrentRow(1);
    EXPECT_EQ(states(), (S{true, true, true}));
    address->clear();
    // Remove depends only on the current item.
    EXPECT_EQ(states(), (S{false, false, true}));
    // A double click copies the item into the field.
    const QPoint first = list->visualItemRect(list->item(0)).center();
    // A click, then a press, then a double click on the same point make the list see a double
    // click on item 0.
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, first);
    QTest::mousePress(list->viewport(), Qt::LeftButton, {}, first);
    QTest::mouseDClick(list->viewport(), Qt::LeftButton, {}, first);
    EXPECT_EQ(address->text(), QStringLiteral("b@x.example"));
    EXPECT_EQ(states(), (S{true, true, true}));
    // Nothing is wired to the buttons: the list stays as loaded.
    add->click();
    remove->click();
    // Neither click changed the list.
    EXPECT_EQ(list->count(), 2);
    // Load leaves the assumed-address choice empty.
    EXPECT_EQ(child<QComboBox>(&panel, QStringLiteral("assumeAddress"))->count(), 0);

    DataAccountAddresses saved;
    // assumeAddress is preset to the record's value, so the comparison does not depend on what the
    // empty combo box writes.
    saved.assumeAddress = QStringLiteral("kept@x.example");
    panel.save(saved);
    EXPECT_EQ(xml(saved), xml(record));
    child<QRadioButton>(&panel, QStringLiteral("bounceSkip"))->click();
    panel.save(saved);
    // The skip choice is saved as 3, and assumeAddress keeps its value after the second save.
    EXPECT_EQ(saved.bounceType, 3);
    EXPECT_EQ(saved.assumeAddress, QStringLiteral("kept@x.example"));
}

// ---------------------------------------------------------------- account pages

TEST(AccountPages, TheProtocolNamesItsServerAndAdvancedButton) {
    PanelAccountIncomingPOP3 pop3(nullptr, "incoming");
    PanelAccountIncomingIMAP imap(nullptr, "incoming");
    // Both incoming pages share object names and differ only in the protocol word in their texts.
    for (auto [panel, word] : {std::pair<QWidget *, const char *>{&pop3, "POP3"}, {&imap, "IMAP"}}) {
        QStringList labels;
        for (QLabel *label : panel->findChildren<QLabel *>())
            labels << label->text().remove(QLatin1Char('&'));
        // Labels are collected from the whole page, with mnemonic markers removed, and must
        // contain the protocol's server label.
        EXPECT_TRUE(labels.contains(QStringLiteral("%1 Server Address").arg(QLatin1String(word))));
        EXPECT_EQ(
            child<QPushButton>(panel, QStringLiteral("advancedPOP3IMAP"))->text().remove(QLatin1Char('&')),
            QStringLiteral("Advanced %1 Configuration").arg(QLatin1String(word)));
        EXPECT_EQ(child<QLineEdit>(panel, QStringLiteral("password"))->echoMode(), QLineEdit::Password);
    }
}

// The advanced settings of an account reach the record only through the account editor's
// OK: accepted under a cancelled editor they are dropped with the rest.
TEST(AccountPages, AnAcceptedAdvancedDialogUnderACancelledEditorChangesNothing) {
    // Snapshot of the fixture's POP3 record, used to show a cancelled editor leaves it as it was.
    DataAccountDetailsPOP3 record = accounttest::pop3Account(QStringLiteral("Work")).pop3;
    const QString before = xml(record);
    // The rejected run goes first, so the accepted run loads a record that is still unchanged.
    for (const bool acceptEditor : {false, true}) {
        DialogAccountDetailsPOP3 dialog(nullptr, "propertiesDlg");
        dialog.load(record);
        QString advancedName;
        // The outer handler sets up the inner one before clicking, so the inner one is in place
        // when the advanced dialog opens from that click.
        vltest::whenModal(QStringLiteral("propertiesDlg"), [&](QWidget *w) {
            vltest::whenModal(QStringLiteral("advancedPOP3"), [&](QWidget *advanced) {
                advancedName = advanced->windowTitle();
                child<QCheckBox>(advanced, QStringLiteral("useSSL"))->setChecked(true);
                static_cast<QDialog *>(advanced)->accept();
            });
            child<QPushButton>(w, QStringLiteral("advancedPOP3IMAP"))->click();
            if (acceptEditor)
                static_cast<QDialog *>(w)->accept();
            else
                static_cast<QDialog *>(w)->reject();
        });
        // Returns when the handler accepts or rejects the editor.
        const int result = dialog.exec();
        EXPECT_EQ(advancedName, QStringLiteral("Advanced account options"));
        // Only an accepted editor writes its pages, the advanced ones included, into the record.
        if (result == QDialog::Accepted)
            dialog.save(record);
        if (!acceptEditor) {
            EXPECT_EQ(xml(record), before);
        } else {
            EXPECT_TRUE(record.incoming.advanced.useSSL);
            // Ticking SSL put the SSL standard port into the field, and that number is what gets
            // saved.
            EXPECT_EQ(record.incoming.advanced.portNumber, 995);
        }
    }
}

TEST(AccountPages, CancellingTheAdvancedDialogsLeavesTheCopies) {
    DataAccountDetailsPOP3 record = accounttest::pop3Account(QStringLiteral("Work")).pop3;
    // A non-default SMTP port, so a change to 26 that got through would show in the comparison.
    record.outgoing.advanced.SMTP.portNumber = 2525;
    const QString before = xml(record);
    DialogAccountDetailsPOP3 dialog(nullptr, "propertiesDlg");
    dialog.load(record);
    vltest::whenModal(QStringLiteral("propertiesDlg"), [&](QWidget *w) {
        vltest::whenModal(QStringLiteral("advancedPOP3"), [&](QWidget *advanced) {
            child<QCheckBox>(advanced, QStringLiteral("useSSL"))->setChecked(true);
            static_cast<QDialog *>(advanced)->reject();
        });
        child<QPushButton>(w, QStringLiteral("advancedPOP3IMAP"))->click();
        // The outgoing dialog has no name: the one modal window that opens next.
        vltest::whenModal(QString(), [&](QWidget *advanced) {
            child<QLineEdit>(advanced, QStringLiteral("portNumber"))->setText(QStringLiteral("26"));
            static_cast<QDialog *>(advanced)->reject();
        });
        // The outgoing page is found by object name inside the editor.
        auto *outgoing = child<PanelAccountOutgoing>(w, QStringLiteral("outgoing"));
        outgoing->advancedButton()->click();
        // Bouncing may be switched on without an address: nothing is refused.
        child<QCheckBox>(outgoing, QStringLiteral("enableBounce"))->setChecked(true);
        // The editor is accepted with both advanced dialogs cancelled.
        static_cast<QDialog *>(w)->accept();
    });
    ASSERT_EQ(dialog.exec(), QDialog::Accepted);
    dialog.save(record);
    EXPECT_TRUE(record.outgoing.enableBounce);
    // Undoes the one intended change, so every other field must equal the snapshot.
    record.outgoing.enableBounce = false;
    EXPECT_EQ(xml(record), before);
}

TEST(AccountPages, DetailsDialogsHaveTheirTabsCaptionsAndHelpKeys) {
    struct Expected {
        VLDialog *dialog;
        QTabWidget *tabs;
        const char *caption;
        const char *helpKey;
        // Expected tab labels, without mnemonic markers.
        QStringList labels;
    };
    DialogAccountDetailsPOP3 pop3(nullptr, "propertiesDlg");
    DialogAccountDetailsIMAP imap(nullptr, "propertiesDlg");
    DialogAccountDetailsHotMail hotmail(nullptr, "propertiesDlg");
    const QStringList three{QStringLiteral("Mail Account"), QStringLiteral("Incoming Mail"),
                            QStringLiteral("Bounce and Outgoing Mail")};
    // Hotmail has only the first two tabs, with no outgoing page.
    const Expected all[] = {
        {&pop3, pop3.panel(), "Account details for a POP3/SMTP account", "How_to_add_a_POP3_account_manually",
         three},
        {&imap, imap.panel(), "Account details for an IMAP/SMTP account", "How_to_add_an_IMAP_account",
         three},
        {&hotmail, hotmail.panel(), "Account details for a HotMail account", "How_to_add_a_Hotmail_account",
         three.mid(0, 2)},
    };
    for (const Expected &e : all) {
        EXPECT_EQ(e.dialog->windowTitle(), QLatin1String(e.caption));
        // A fatal check, since the next line dereferences the button.
        ASSERT_NE(e.dialog->helpButton(), nullptr);
        // The help key is carried as the help button's object name.
        EXPECT_EQ(e.dialog->helpButton()->objectName(), QLatin1String(e.helpKey));
        QStringList labels;
        for (int i = 0; i < e.tabs->count(); ++i)
            labels << e.tabs->tabText(i).remove(QLatin1Char('&'));
        EXPECT_EQ(labels, e.labels);
        // Each dialog opens on its first tab.
        EXPECT_EQ(e.tabs->currentIndex(), 0);
    }
}

// Whatever a record holds, an editor confirmed without changes gives it back as it was.
TEST(AccountPages, AwkwardStoredValuesSurviveEveryDetailsDialogUntouched) {
    const DataAccountList list = accounttest::awkwardList();
    for (const DataAccount &account : list.accountList) {
        // Each dialog saves into a copy of the account it loaded, never into the list itself.
        DataAccount copy = account;
        // Hotmail, and any type other than POP3 or IMAP, goes through the Hotmail dialog.
        switch (account.type) {
        case DataAccount::POP3: {
            DialogAccountDetailsPOP3 dialog(nullptr, "propertiesDlg");
            dialog.load(account.pop3);
            dialog.save(copy.pop3);
            break;
        }
        case DataAccount::IMAP: {
            DialogAccountDetailsIMAP dialog(nullptr, "propertiesDlg");
            dialog.load(account.imap);
            dialog.save(copy.imap);
            break;
        }
        default: {
            DialogAccountDetailsHotMail dialog(nullptr, "propertiesDlg");
            dialog.load(account.hotmail);
            dialog.save(copy.hotmail);
        }
        }
        // Failures name the account by at most its first 20 characters.
        EXPECT_EQ(xml(copy), xml(account)) << account.name().left(20).toStdString();
    }
}

} // namespace
