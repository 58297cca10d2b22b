#pragma once
// The accounts dialog: the account list panel with OK, Cancel and Help.

#include "dialogs/accounts/panel_account_list.h"
#include "dialogs/framework/vl_dialog.h"

class DialogAccountList : public VLDialog {
    Q_OBJECT
public:
    DialogAccountList(QWidget *parent, const char *name);
    void load(const DataAccountList &list) { m_panel->load(list); }
    void save(DataAccountList &list) const { m_panel->save(list); }
    // After loadFromStore, OK writes the store and stays open with a warning when that
    // fails; saveToStore then has nothing left to write.
    void loadFromStore();
    QString saveToStore();
    [[nodiscard]] PanelAccountList *panel() const { return m_panel; }

public slots:
    void accept() override;

private:
    PanelAccountList *m_panel;
};
