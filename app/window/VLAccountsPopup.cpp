/*
 * Provides a menu that refills itself on every aboutToShow: a clear, then two fixed entries, a
 * separator, and one entry per account, whose id is its position in the list at that moment.
 * Triggering an entry calls slotCheckAccount, which turns the id into a selector string and emits
 * sigCheckAccount with it.
 */
#include "app/window/VLAccountsPopup.h"

#include "data/store_account_list.h"

#include <cstdio>

VLAccountsPopup::VLAccountsPopup(QWidget *parent, const QString &name) : QMenu(parent) {
    setObjectName(name);
    connect(this, &QMenu::aboutToShow, this, &VLAccountsPopup::rebuild);
}

void VLAccountsPopup::rebuild() {
    std::fprintf(stderr, "VLAccountsPopup::show: called\n");
    // Without the clear, each opening would append another full set of entries.
    clear();
    const auto add = [this](const QString &text, int id) {
        // Plain text: an account name with "&" must not turn into a mnemonic.
        QString shown = text;
        shown.replace(u'&', QStringLiteral("&&"));
        QAction *action = addAction(shown);
        // The id is captured by value, so each action keeps the number it was built with.
        connect(action, &QAction::triggered, this, [this, id] { slotCheckAccount(id); });
    };
    add(tr("Default Accounts"), DefaultAccountsId);
    add(tr("All Accounts"), AllAccountsId);
    addSeparator();
    const QList<DataAccount> &accounts = StoreAccountList::accounts()->accountList;
    for (int i = 0; i < accounts.size(); ++i)
        add(accounts[i].name(), i);
}

void VLAccountsPopup::slotCheckAccount(int id) {
    if (id == DefaultAccountsId) {
        emit sigCheckAccount(QString(kDefaultAccountsSelector));
        return;
    }
    if (id == AllAccountsId) {
        emit sigCheckAccount(QString(kAllAccountsSelector));
        return;
    }
    const QList<DataAccount> &accounts = StoreAccountList::accounts()->accountList;
    // The account list may have changed since the menu was built, so the position is checked
    // against the list as it is now.
    if (id < 0 || id >= accounts.size())
        return;
    emit sigCheckAccount(accounts[id].name());
}
