/*
 * Builds the advanced incoming-server pages for POP3 and IMAP from one base. The base takes each
 * protocol's two standard ports and one or two secure-authentication methods. It lays out the port
 * row, the SSL box and the method group. The SSL box drives the port row through changeUseSSL. The
 * subclasses only supply the protocol's ports and methods and forward load and save to loadServer
 * and saveServer.
 */
#include "dialogs/accounts/panel_account_advanced_server.h"

#include "data/data_account_advanced_imap.h"
#include "data/data_account_advanced_pop3.h"
#include "data/data_radio_set.h"
#include "dialogs/accounts/account_dialogs_p.h"
#include "dialogs/accounts/account_port_row_p.h"
#include "dialogs/framework/vl_default_button.h"
#include "dialogs/framework/vl_rt_label.h"

#include <QCheckBox>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QRadioButton>
#include <QVBoxLayout>

// The port strings are kept as QString so standardPort can hand them to the port row directly;
// second may be null for a protocol with one method.
PanelAccountAdvancedServer::PanelAccountAdvancedServer(const char *plainPort, const char *sslPort,
                                                       Method first, const Method *second, QWidget *parent,
                                                       const char *name)
    : QWidget(parent), m_plainPort(QLatin1String(plainPort)), m_sslPort(QLatin1String(sslPort)) {
    setObjectName(QLatin1String(name));
    auto *top = new QVBoxLayout(this);
    top->setContentsMargins(20, 20, 20, 20);
    top->setSpacing(10);
    top->addWidget(new VLRTLabel(account_dialogs::caveatText(), this, false));

    // The row goes in before the SSL box so it appears above it and comes first in the tab order.
    m_portRow = AccountPortRow::add(this, top);

    m_ssl = new QCheckBox(QStringLiteral("This server requires a secure connection (&SSL)"), this);
    m_ssl->setObjectName(QStringLiteral("useSSL"));
    top->addWidget(m_ssl);

    m_secureAuth = new QGroupBox(QStringLiteral("Use secure au&thentication"), this);
    m_secureAuth->setObjectName(QStringLiteral("useSecureAuth"));
    m_secureAuth->setCheckable(true);
    auto *strip = new QHBoxLayout(m_secureAuth);
    m_method1 = new QRadioButton(QLatin1String(first.text), m_secureAuth);
    m_method1->setObjectName(QLatin1String(first.name));
    strip->addWidget(m_method1);
    if (second) {
        m_method2 = new QRadioButton(QLatin1String(second->text), m_secureAuth);
        m_method2->setObjectName(QLatin1String(second->name));
        strip->addWidget(m_method2);
    }
    strip->addStretch(1);
    top->addWidget(m_secureAuth);
    top->addStretch(1);
    // Buttons are numbered by the order passed, so first is stored as the first value and second
    // as the next.
    m_methods = new DataRadioSet(this, m_method1, m_method2);

    VLPanel::setTabOrder(m_portRow.port, m_portRow.useDefault, m_ssl, m_secureAuth, m_method1, m_method2);
    // toggled fires on clicks and on programmatic checks, so any change of the box resets the port
    // field.
    connect(m_ssl, &QCheckBox::toggled, this, &PanelAccountAdvancedServer::changeUseSSL);
}

// For POP3, true gives "995" and false gives "110"; for IMAP, "993" and "143".
QString PanelAccountAdvancedServer::standardPort(bool ssl) const {
    return ssl ? m_sslPort : m_plainPort;
}

void PanelAccountAdvancedServer::changeUseSSL(bool on) {
    // A changed transport makes any port typed for the other one wrong.
    m_portRow.showStandard(standardPort(on));
}

void PanelAccountAdvancedServer::loadServer(const DataAccountAdvancedServer &record) {
    // Loaded before the port. If setting the SSL box emits toggled, changeUseSSL overwrites the
    // field, and loading the port after it puts the stored number back.
    Data::load(record.useSSL, m_ssl);
    Data::load(record.useSecureAuth, m_secureAuth);
    Data::load(record.authType, m_methods);
    Data::load(record.portNumber, m_portRow.port);
    // Uses the stored SSL state, not the box. For example, an IMAP record with SSL on and port 0
    // shows "993".
    m_portRow.loaded(record.portNumber, standardPort(record.useSSL));
}

void PanelAccountAdvancedServer::saveServer(DataAccountAdvancedServer &record) const {
    Data::save(record.useSSL, m_ssl);
    Data::save(record.useSecureAuth, m_secureAuth);
    Data::save(record.authType, m_methods);
    // The field's text is what gets saved, so a port typed here or a standard port put in by
    // changeUseSSL both reach the record.
    Data::save(record.portNumber, m_portRow.port);
}

// ---------------------------------------------------------------- POP3 and IMAP

namespace {
// A named object, because the base constructor takes the second method as a pointer so that IMAP
// can pass none.
const PanelAccountAdvancedServer::Method kMSN{"useMSNSPA", "&MSN SPA"};
}

PanelAccountAdvancedPOP3::PanelAccountAdvancedPOP3(QWidget *parent, const char *name)
    : PanelAccountAdvancedServer("110", "995", {"useAPOP", "&APOP"}, &kMSN, parent, name) {}

void PanelAccountAdvancedPOP3::load(const DataAccountAdvancedPOP3 &record) {
    // The POP3 record is passed as the shared server record, so the same loadServer fills it.
    loadServer(record);
}

void PanelAccountAdvancedPOP3::save(DataAccountAdvancedPOP3 &record) const {
    saveServer(record);
}

PanelAccountAdvancedIMAP::PanelAccountAdvancedIMAP(QWidget *parent, const char *name)
    : PanelAccountAdvancedServer("143", "993", {"useCRAM", "&CRAM/MD5"}, nullptr, parent, name) {}

void PanelAccountAdvancedIMAP::load(const DataAccountAdvancedIMAP &record) {
    loadServer(record);
}

void PanelAccountAdvancedIMAP::save(DataAccountAdvancedIMAP &record) const {
    saveServer(record);
}

// Both advanced server dialogs share the advanced caption and pass no help key.
DialogAccountAdvancedPOP3::DialogAccountAdvancedPOP3(QWidget *parent, const char *name)
    : VLDialog(account_dialogs::advancedCaption(), parent, name),
      m_panel(account_dialogs::addPanel<PanelAccountAdvancedPOP3>(this)) {}

DialogAccountAdvancedIMAP::DialogAccountAdvancedIMAP(QWidget *parent, const char *name)
    : VLDialog(account_dialogs::advancedCaption(), parent, name),
      m_panel(account_dialogs::addPanel<PanelAccountAdvancedIMAP>(this)) {}
