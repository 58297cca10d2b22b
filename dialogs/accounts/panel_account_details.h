/*
 * Declares one tabbed editor per account kind. Each editor keeps pointers to the pages it created,
 * so that load and save can reach them; the pages themselves are children of the tab widget.
 */
#pragma once
// One mail account on tabs: its name, its incoming server and (POP3, IMAP) its outgoing
// mail, each tab a section of the details record.

#include "dialogs/framework/panel_tab_widget.h"

class DataAccountDetailsHotMail;
class DataAccountDetailsIMAP;
class DataAccountDetailsPOP3;
class PanelAccountIncomingHotMail;
class PanelAccountIncomingIMAP;
class PanelAccountIncomingPOP3;
class PanelAccountName;
class PanelAccountOutgoing;

class PanelAccountDetailsPOP3 : public PanelTabWidget {
    Q_OBJECT
public:
    PanelAccountDetailsPOP3(QWidget *parent, const char *name);
    void load(const DataAccountDetailsPOP3 &record);
    void save(DataAccountDetailsPOP3 &record) const;
    // The name page is the only page reachable from outside the editor.
    [[nodiscard]] PanelAccountName *namePage() const { return m_name; }

private:
    // Pages owned by this widget as their Qt parent, declared in tab order, which the
    // constructor's initializer list follows.
    PanelAccountName *m_name;
    PanelAccountIncomingPOP3 *m_incoming;
    PanelAccountOutgoing *m_outgoing;
};

class PanelAccountDetailsIMAP : public PanelTabWidget {
    Q_OBJECT
public:
    PanelAccountDetailsIMAP(QWidget *parent, const char *name);
    void load(const DataAccountDetailsIMAP &record);
    void save(DataAccountDetailsIMAP &record) const;
    [[nodiscard]] PanelAccountName *namePage() const { return m_name; }

private:
    PanelAccountName *m_name;
    PanelAccountIncomingIMAP *m_incoming;
    PanelAccountOutgoing *m_outgoing;
};

class PanelAccountDetailsHotMail : public PanelTabWidget {
    Q_OBJECT
public:
    PanelAccountDetailsHotMail(QWidget *parent, const char *name);
    void load(const DataAccountDetailsHotMail &record);
    void save(DataAccountDetailsHotMail &record) const;
    [[nodiscard]] PanelAccountName *namePage() const { return m_name; }

private:
    PanelAccountName *m_name;
    // HotMail accounts have no outgoing page to point to.
    PanelAccountIncomingHotMail *m_incoming;
};
