/*
 * Builds the incoming-server pages. The POP3 and IMAP pages share a base that lays out the server
 * address, the login rows and an advanced button. Each subclass holds a copy of its protocol's
 * advanced record: load takes it from the incoming record, the button runs the advanced dialog on
 * it, and save writes it back. The HotMail page has only the login rows. The subclasses chain the
 * tab order from their own constructors, after the base has built every widget.
 */
#include "dialogs/accounts/panel_account_incoming.h"

#include "data/data_account_incoming_hotmail.h"
#include "data/data_account_incoming_pop3imap.h"
#include "dialogs/accounts/panel_account_advanced_server.h"

#include <QCheckBox>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

namespace {

// The three login widgets that addLoginRows creates, returned so that each page can keep its own
// pointers to them.
struct LoginRows {
    QLineEdit *user;
    QLineEdit *password;
    QCheckBox *remember;
};

// User name, password and the remember box from that grid row down.
LoginRows addLoginRows(QWidget *panel, QGridLayout *grid, int row) {
    // Uses three grid rows: row for the user name, row+1 for the password, and row+2 for the
    // remember box beside an empty label cell. With row 1 that is rows 1 to 3.
    auto *userLabel = new QLabel(QStringLiteral("&User name"), panel);
    auto *user = new QLineEdit(panel);
    user->setObjectName(QStringLiteral("userName"));
    userLabel->setBuddy(user);
    auto *passwordLabel = new QLabel(QStringLiteral("&Password"), panel);
    auto *password = new QLineEdit(panel);
    password->setObjectName(QStringLiteral("password"));
    password->setEchoMode(QLineEdit::Password);
    passwordLabel->setBuddy(password);
    auto *remember = new QCheckBox(QStringLiteral("&Remember Password"), panel);
    remember->setObjectName(QStringLiteral("rememberPassword"));
    grid->addWidget(userLabel, row, 0);
    grid->addWidget(user, row, 1);
    grid->addWidget(passwordLabel, row + 1, 0);
    grid->addWidget(password, row + 1, 1);
    grid->addWidget(new QWidget(panel), row + 2, 0);
    grid->addWidget(remember, row + 2, 1);
    return {user, password, remember};
}

// Every page's grid uses the same 20-pixel margins and 10-pixel spacing.
QGridLayout *panelGrid(QWidget *panel) {
    auto *grid = new QGridLayout(panel);
    grid->setContentsMargins(20, 20, 20, 20);
    grid->setSpacing(10);
    return grid;
}

// Runs the protocol's advanced dialog on the page's copy; only OK changes the copy.
template <typename Dialog, typename Record>
void editAdvanced(QWidget *panel, const char *name, Record &copy) {
    // The dialog lives only for this call, and exec blocks until it closes. On cancel the copy
    // stays exactly as it was.
    Dialog dialog(panel, name);
    dialog.load(copy);
    if (dialog.exec() == QDialog::Accepted)
        dialog.save(copy);
}

} // namespace

PanelAccountIncomingPOP3IMAP::PanelAccountIncomingPOP3IMAP(const char *protocolWord, QWidget *parent,
                                                           const char *name)
    : QWidget(parent) {
    setObjectName(QLatin1String(name));
    const QString word = QLatin1String(protocolWord);
    auto *grid = panelGrid(this);
    // %1 becomes the protocol word, giving for example "POP3 &Server Address"; the same word goes
    // into the advanced button's text.
    auto *serverLabel = new QLabel(QStringLiteral("%1 &Server Address").arg(word), this);
    m_server = new QLineEdit(this);
    m_server->setObjectName(QStringLiteral("serverAddress"));
    serverLabel->setBuddy(m_server);
    grid->addWidget(serverLabel, 0, 0);
    grid->addWidget(m_server, 0, 1);
    // The login rows take grid rows 1 to 3, under the server address.
    const LoginRows login = addLoginRows(this, grid, 1);
    m_user = login.user;
    m_password = login.password;
    m_remember = login.remember;
    // Row 4 is empty and stretches, which pushes the advanced button in row 5 to the bottom.
    grid->setRowStretch(4, 1);
    m_advanced = new QPushButton(QStringLiteral("&Advanced %1 Configuration").arg(word), this);
    m_advanced->setObjectName(QStringLiteral("advancedPOP3IMAP"));
    grid->addWidget(m_advanced, 5, 1);
    // showAdvanced is pure virtual here, so a click runs the subclass's override.
    connect(m_advanced, &QPushButton::clicked, this, &PanelAccountIncomingPOP3IMAP::showAdvanced);
}

void PanelAccountIncomingPOP3IMAP::chainTabs() {
    VLPanel::setTabOrder(m_server, m_user, m_password, m_remember, m_advanced);
}

// Only the four shared fields are handled here; the subclasses handle the advanced settings.
void PanelAccountIncomingPOP3IMAP::load(const DataAccountIncomingPOP3IMAP &record) {
    Data::load(record.serverAddress, m_server);
    Data::load(record.userName, m_user);
    Data::load(record.password, m_password);
    Data::load(record.rememberPassword, m_remember);
}

void PanelAccountIncomingPOP3IMAP::save(DataAccountIncomingPOP3IMAP &record) const {
    Data::save(record.serverAddress, m_server);
    Data::save(record.userName, m_user);
    Data::save(record.password, m_password);
    Data::save(record.rememberPassword, m_remember);
}

PanelAccountIncomingPOP3::PanelAccountIncomingPOP3(QWidget *parent, const char *name)
    : PanelAccountIncomingPOP3IMAP("POP3", parent, name) {
    // Called once the base has created every widget that the chain links.
    chainTabs();
}

void PanelAccountIncomingPOP3::load(const DataAccountIncomingPOP3 &record) {
    PanelAccountIncomingPOP3IMAP::load(record);
    // Here m_advanced is this class's advanced record, not the base's button of the same name,
    // which is private to the base.
    m_advanced = record.advanced;
}

void PanelAccountIncomingPOP3::save(DataAccountIncomingPOP3 &record) const {
    PanelAccountIncomingPOP3IMAP::save(record);
    record.advanced = m_advanced;
}

// Edits the page's copy only; the change reaches the POP3 record when save runs.
void PanelAccountIncomingPOP3::showAdvanced() {
    editAdvanced<DialogAccountAdvancedPOP3>(this, "advancedPOP3", m_advanced);
}

PanelAccountIncomingIMAP::PanelAccountIncomingIMAP(QWidget *parent, const char *name)
    : PanelAccountIncomingPOP3IMAP("IMAP", parent, name) {
    chainTabs();
}

void PanelAccountIncomingIMAP::load(const DataAccountIncomingIMAP &record) {
    PanelAccountIncomingPOP3IMAP::load(record);
    m_advanced = record.advanced;
}

void PanelAccountIncomingIMAP::save(DataAccountIncomingIMAP &record) const {
    PanelAccountIncomingPOP3IMAP::save(record);
    record.advanced = m_advanced;
}

// Same as the POP3 page, but with the IMAP dialog and the IMAP record copy.
void PanelAccountIncomingIMAP::showAdvanced() {
    editAdvanced<DialogAccountAdvancedIMAP>(this, "advancedIMAP", m_advanced);
}

PanelAccountIncomingHotMail::PanelAccountIncomingHotMail(QWidget *parent, const char *name)
    : QWidget(parent) {
    setObjectName(QLatin1String(name));
    auto *grid = panelGrid(this);
    // The login rows start at row 0 because there is no server field; row 3 below them stretches.
    const LoginRows login = addLoginRows(this, grid, 0);
    m_user = login.user;
    m_password = login.password;
    m_remember = login.remember;
    grid->setRowStretch(3, 1);
    VLPanel::setTabOrder(m_user, m_password, m_remember);
}

void PanelAccountIncomingHotMail::load(const DataAccountIncomingHotMail &record) {
    Data::load(record.userName, m_user);
    Data::load(record.password, m_password);
    Data::load(record.rememberPassword, m_remember);
}

void PanelAccountIncomingHotMail::save(DataAccountIncomingHotMail &record) const {
    Data::save(record.userName, m_user);
    Data::save(record.password, m_password);
    Data::save(record.rememberPassword, m_remember);
}
