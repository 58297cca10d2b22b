/*
 * Builds the outgoing-server page: a port row, the SSL box and a checkable authentication group.
 * Inside the group, two radio buttons wrapped in a DataRadioSet choose between borrowing the
 * incoming login (value 1) and the name and password typed in the grid below (value 2). Toggling
 * SSL makes the port row show that choice's standard port, and the radio set's value enables or
 * disables the grid. load fills the widgets and then sets the grid and port row from the record;
 * save copies the widgets back and, in specified mode, turns a borrowed login into a typed one.
 */
#include "dialogs/accounts/panel_account_advanced_smtp.h"

#include "data/data_account_advanced_smtp.h"
#include "data/data_radio_set.h"
#include "dialogs/accounts/account_dialogs_p.h"
#include "dialogs/accounts/account_port_row_p.h"
#include "dialogs/framework/vl_default_button.h"

#include <QCheckBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QRadioButton>
#include <QVBoxLayout>

namespace {
// Values the DataRadioSet takes for the two radio buttons, in the order they are passed to it; the
// code treats any other value as no choice made.
constexpr int kAsIncoming = 1;
constexpr int kSpecified = 2;

// Standard SMTP ports the port row offers: 465 with SSL, 25 without.
QString standardPort(bool ssl) {
    return ssl ? QStringLiteral("465") : QStringLiteral("25");
}
} // namespace

PanelAccountAdvancedSMTP::PanelAccountAdvancedSMTP(QWidget *parent, const char *name) : QWidget(parent) {
    setObjectName(QLatin1String(name));
    auto *top = new QVBoxLayout(this);
    top->setContentsMargins(20, 20, 20, 20);
    top->setSpacing(10);

    m_portRow = AccountPortRow::add(this, top);

    m_ssl = new QCheckBox(QStringLiteral("This server required a secure connection (SS&L)"), this);
    m_ssl->setObjectName(QStringLiteral("useSSL"));
    top->addWidget(m_ssl);

    m_smtpAuth = new QGroupBox(QStringLiteral("My SMTP server requires auth&entication"), this);
    m_smtpAuth->setObjectName(QStringLiteral("useSMTPAuth"));
    m_smtpAuth->setCheckable(true);
    // Starts checked, so a fresh panel asks for authentication until load sets the stored value.
    m_smtpAuth->setChecked(true);
    top->addWidget(m_smtpAuth);
    auto *column = new QVBoxLayout(m_smtpAuth);
    m_asIncoming =
        new QRadioButton(QStringLiteral("Use the same settings as my &incoming mail server"), m_smtpAuth);
    m_asIncoming->setObjectName(QStringLiteral("authAsIncoming"));
    m_specifiedLogin = new QRadioButton(QStringLiteral("Log &on using"), m_smtpAuth);
    m_specifiedLogin->setObjectName(QStringLiteral("authSpecified"));
    column->addWidget(m_asIncoming);
    column->addWidget(m_specifiedLogin);

    // The user name, password and remember box sit in one widget so that changeAuthUsing can
    // enable or disable them together.
    m_grid = new QWidget(m_smtpAuth);
    m_grid->setObjectName(QStringLiteral("grid"));
    auto *grid = new QGridLayout(m_grid);
    grid->setContentsMargins(20, 20, 20, 20);
    grid->setSpacing(10);
    auto *userLabel = new QLabel(QStringLiteral("&User name"), m_grid);
    m_userName = new QLineEdit(m_grid);
    m_userName->setObjectName(QStringLiteral("userName"));
    userLabel->setBuddy(m_userName);
    auto *passwordLabel = new QLabel(QStringLiteral("&Password"), m_grid);
    m_password = new QLineEdit(m_grid);
    m_password->setObjectName(QStringLiteral("password"));
    m_password->setEchoMode(QLineEdit::Password);
    passwordLabel->setBuddy(m_password);
    m_remember = new QCheckBox(QStringLiteral("&Remember Password"), m_grid);
    m_remember->setObjectName(QStringLiteral("rememberPassword"));
    grid->addWidget(userLabel, 0, 0);
    grid->addWidget(m_userName, 0, 1);
    grid->addWidget(passwordLabel, 1, 0);
    grid->addWidget(m_password, 1, 1);
    // An empty widget fills the label column so that the remember box lines up under the two
    // fields.
    grid->addWidget(new QWidget(m_grid), 2, 0);
    grid->addWidget(m_remember, 2, 1);
    column->addWidget(m_grid);

    m_onlySecure = new QCheckBox(QStringLiteral("Use only se&cure authentication protocols"), m_smtpAuth);
    m_onlySecure->setObjectName(QStringLiteral("useOnlySecure"));
    column->addWidget(m_onlySecure);

    // Wraps the two radio buttons so the choice can be read, loaded and saved as one number.
    m_authUsing = new DataRadioSet(this, m_asIncoming, m_specifiedLogin);

    VLPanel::setTabOrder(m_portRow.port, m_portRow.useDefault, m_ssl, m_smtpAuth, m_asIncoming,
                         m_specifiedLogin, m_userName, m_password, m_remember, m_onlySecure);
    connect(m_ssl, &QCheckBox::toggled, this, &PanelAccountAdvancedSMTP::changeUseSSL);
    connect(m_authUsing, &DataRadioSet::sigValueChanged, this, &PanelAccountAdvancedSMTP::changeAuthUsing);
    // A new account's record names no login; asking for authentication without choosing one
    // would have every send log in with an empty name, so the first choice is taken.
    connect(m_smtpAuth, &QGroupBox::toggled, this, [this](bool on) {
        // Example: a record with authUsing 0 is loaded with authentication off; checking the group
        // sees 0, neither 1 nor 2, and checks the first button. Turning the group off changes
        // nothing here.
        if (on && m_authUsing->value() != kAsIncoming && m_authUsing->value() != kSpecified)
            m_asIncoming->setChecked(true);
    });
}

// Hides both radio buttons so the grid is the only login left; load reads the flag to keep the
// grid enabled, and save reads it to rewrite a borrowed login.
void PanelAccountAdvancedSMTP::setAsSpecified() {
    m_specified = true;
    m_asIncoming->hide();
    m_specifiedLogin->hide();
}

// Only the typed-login value 2 enables the grid; 1, 0 or any other value disables it.
void PanelAccountAdvancedSMTP::changeAuthUsing(int value) {
    m_grid->setEnabled(value == kSpecified);
}

// Hands the port row the standard port for the new SSL state, 465 when on and 25 when off.
void PanelAccountAdvancedSMTP::changeUseSSL(bool on) {
    m_portRow.showStandard(standardPort(on));
}

// Every field is loaded before the grid's state is set, so the rule below has the last word over
// whatever the loads trigger.
void PanelAccountAdvancedSMTP::load(const DataAccountAdvancedSMTP &record) {
    Data::load(record.useSSL, m_ssl);
    Data::load(record.useSMTPAuth, m_smtpAuth);
    Data::load(record.authUsing, m_authUsing);
    Data::load(record.authUserName, m_userName);
    Data::load(record.authPassword, m_password);
    Data::load(record.rememberPassword, m_remember);
    Data::load(record.useOnlySecure, m_onlySecure);
    Data::load(record.portNumber, m_portRow.port);
    // The sender logs in with the incoming server's login only for 1; any other stored
    // value (an imported account's 0) uses the name and password of this record, so they
    // stay editable when one is stored.
    const bool ownLogin =
        record.authUsing == kSpecified || (record.authUsing != kAsIncoming && !record.authUserName.isEmpty());
    // Example: authUsing 0 with a stored user name gives true and an enabled grid; authUsing 0
    // with an empty name gives false; 1 gives false whatever the name.
    m_grid->setEnabled(ownLogin);
    // The port row gets the stored port together with the standard port for the stored SSL choice.
    m_portRow.loaded(record.portNumber, standardPort(record.useSSL));
    // Specified mode overrides the rule above, because with the radio buttons hidden the typed
    // login is the only one.
    if (m_specified)
        m_grid->setEnabled(true);
}

// Every widget is copied back first, since the rewrite below tests the authUsing value just saved.
void PanelAccountAdvancedSMTP::save(DataAccountAdvancedSMTP &record) const {
    Data::save(record.useSSL, m_ssl);
    Data::save(record.useSMTPAuth, m_smtpAuth);
    Data::save(record.authUsing, m_authUsing);
    Data::save(record.authUserName, m_userName);
    Data::save(record.authPassword, m_password);
    Data::save(record.rememberPassword, m_remember);
    Data::save(record.useOnlySecure, m_onlySecure);
    Data::save(record.portNumber, m_portRow.port);
    // Without an incoming server the borrowed login would be empty: use the one typed here.
    if (m_specified && record.authUsing == kAsIncoming)
        record.authUsing = kSpecified;
}

// The panel is created inside this dialog by account_dialogs::addPanel; the dialog's load, save
// and setAsSpecified all forward to it.
DialogAccountAdvancedSMTP::DialogAccountAdvancedSMTP(QWidget *parent, const char *name)
    : VLDialog(account_dialogs::advancedCaption(), parent, name),
      m_panel(account_dialogs::addPanel<PanelAccountAdvancedSMTP>(this)) {}
