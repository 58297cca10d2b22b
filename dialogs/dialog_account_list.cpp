/*
 * Puts the account list panel in a dialog whose OK writes the stores, but only after
 * loadFromStore.
 */
#include "dialog_account_list.h"

#include "account_dialogs_p.h"

DialogAccountList::DialogAccountList(QWidget *parent, const char *name)
    : VLDialog(QStringLiteral("Accounts"), parent, name),
      m_panel(account_dialogs::addPanel<PanelAccountList>(this, "Account_setup")) {}

void DialogAccountList::loadFromStore() {
    m_panel->loadFromStore();
    m_fromStore = true;
    m_saved = false;
}

// Once an OK has written the stores, this returns a null string and writes nothing.
QString DialogAccountList::saveToStore() {
    if (m_saved)
        return QString();
    return m_panel->saveToStore();
}

// A failed write leaves m_saved false and keeps the dialog open for another try.
void DialogAccountList::accept() {
    if (m_fromStore) {
        // The panel has said what failed.
        if (!m_panel->saveToStore().isNull())
            return;
        m_saved = true;
    }
    VLDialog::accept();
}
