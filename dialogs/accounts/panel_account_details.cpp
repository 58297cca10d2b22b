/*
 * Builds the tabbed account editors for the three account kinds. Each constructor adds its pages
 * to itself in tab order: name, incoming and, for POP3 and IMAP, outgoing. load and save then hand
 * each section of the details record to the page that edits it. The HotMail editor has no outgoing
 * page, so it touches only the name and incoming sections.
 */
#include "dialogs/accounts/panel_account_details.h"

#include "data/data_account_details_hotmail.h"
#include "data/data_account_details_imap.h"
#include "data/data_account_details_pop3.h"
#include "dialogs/accounts/panel_account_incoming.h"
#include "dialogs/accounts/panel_account_name.h"
#include "dialogs/accounts/panel_account_outgoing.h"

namespace {

// Tab labels shared by the three editors; each ampersand marks that tab's shortcut letter.
QString nameLabel() {
    return QStringLiteral("&Mail Account");
}
QString incomingLabel() {
    return QStringLiteral("&Incoming Mail");
}
QString outgoingLabel() {
    return QStringLiteral("&Bounce and Outgoing Mail");
}

// Creates a page parented to the tab widget and adds it as a tab, passing the page once as each of
// addPanel's first two arguments. It returns the page so that a constructor initializer can keep
// the pointer.
template <typename Page> Page *addPage(PanelTabWidget *tabs, const char *name, const QString &label) {
    auto *page = new Page(tabs, name);
    tabs->addPanel(page, page, label);
    return page;
}

} // namespace

// Members are initialized in declaration order, which is also the order the tabs are added;
// reordering the member declarations would reorder the tabs.
PanelAccountDetailsPOP3::PanelAccountDetailsPOP3(QWidget *parent, const char *name)
    : PanelTabWidget(parent, name), m_name(addPage<PanelAccountName>(this, "name", nameLabel())),
      m_incoming(addPage<PanelAccountIncomingPOP3>(this, "incoming", incomingLabel())),
      m_outgoing(addPage<PanelAccountOutgoing>(this, "outgoing", outgoingLabel())) {}

// Each page is given only its own section of the record.
void PanelAccountDetailsPOP3::load(const DataAccountDetailsPOP3 &record) {
    m_name->load(record.name_);
    m_incoming->load(record.incoming);
    m_outgoing->load(record.outgoing);
}

void PanelAccountDetailsPOP3::save(DataAccountDetailsPOP3 &record) const {
    m_name->save(record.name_);
    m_incoming->save(record.incoming);
    m_outgoing->save(record.outgoing);
}

PanelAccountDetailsIMAP::PanelAccountDetailsIMAP(QWidget *parent, const char *name)
    : PanelTabWidget(parent, name), m_name(addPage<PanelAccountName>(this, "name", nameLabel())),
      m_incoming(addPage<PanelAccountIncomingIMAP>(this, "incoming", incomingLabel())),
      m_outgoing(addPage<PanelAccountOutgoing>(this, "outgoing", outgoingLabel())) {}

void PanelAccountDetailsIMAP::load(const DataAccountDetailsIMAP &record) {
    m_name->load(record.name_);
    m_incoming->load(record.incoming);
    m_outgoing->load(record.outgoing);
}

void PanelAccountDetailsIMAP::save(DataAccountDetailsIMAP &record) const {
    m_name->save(record.name_);
    m_incoming->save(record.incoming);
    m_outgoing->save(record.outgoing);
}

// No outgoing page is created, so the tabs are name and incoming only.
PanelAccountDetailsHotMail::PanelAccountDetailsHotMail(QWidget *parent, const char *name)
    : PanelTabWidget(parent, name), m_name(addPage<PanelAccountName>(this, "name", nameLabel())),
      m_incoming(addPage<PanelAccountIncomingHotMail>(this, "incoming", incomingLabel())) {}

// The HotMail record's outgoing mail, if it has any, is neither read nor written here.
void PanelAccountDetailsHotMail::load(const DataAccountDetailsHotMail &record) {
    m_name->load(record.name_);
    m_incoming->load(record.incoming);
}

void PanelAccountDetailsHotMail::save(DataAccountDetailsHotMail &record) const {
    m_name->save(record.name_);
    m_incoming->save(record.incoming);
}
