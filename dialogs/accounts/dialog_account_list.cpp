/*
 * Wraps the account list panel in a dialog with OK, Cancel and Help. Store loading and saving go
 * through VLDialog's loadedFromStore, saveOnce and savedOnAccept, each given the panel's own store
 * call.
 */
#include "dialogs/accounts/dialog_account_list.h"

#include "dialogs/accounts/account_dialogs_p.h"

DialogAccountList::DialogAccountList(QWidget *parent, const char *name)
    : VLDialog(QStringLiteral("Accounts"), parent, name),
      m_panel(account_dialogs::addPanel<PanelAccountList>(this, "Account_setup")) {}

void DialogAccountList::loadFromStore() {
    m_panel->loadFromStore();
    loadedFromStore();
}

QString DialogAccountList::saveToStore() {
    return saveOnce([this] { return m_panel->saveToStore(); });
}

void DialogAccountList::accept() {
    // The panel says what failed.
    if (savedOnAccept([this] { return m_panel->saveToStore(); }))
        VLDialog::accept();
}
