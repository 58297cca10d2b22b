/*
 * PanelToolsEmails is a titled page with an email-match table, add, edit, remove and options
 * buttons, and an Action group that starts with an empty column layout. PanelToolsFriends and
 * PanelToolsBlacklist fill that group with their own labels, radio buttons and check boxes, and
 * map these to their section of the tools record in load and save. The table part goes through
 * loadList and saveList against a StoreListEmailMatch: each loadList fills the table at once, and
 * saveList applies the edits made since the last load or save to the store and saves it
 * immediately.
 */
#include "dialogs/tools/panel_tools_emails.h"

#include "data/data_radio_set.h"
#include "data/data_tools.h"
#include "data/store_list_matches.h"
#include "dialogs/framework/vl_rt_label.h"
#include "dialogs/rules/list_edits.h"
#include "dialogs/tools/tools_actions_box_p.h"

#include <QCheckBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QIcon>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

PanelToolsEmails::PanelToolsEmails(const char *listCaption, const char *title, QWidget *parent,
                                   const char *name)
    : PanelTitled(title, parent, name) {
    // Every control goes into the body widget of the titled page, not into the page itself.
    QWidget *body = widget();
    m_list = new PanelListEmailMatch(listCaption, body, "emaillist");
    m_add = newIconButton(QStringLiteral("&Add"), "plus.png", "add", body);
    m_edit = newIconButton(QStringLiteral("&Edit"), "magnify.png", "edit", body);
    m_remove = newIconButton(QStringLiteral("Remo&ve"), "x.png", "remove", body);
    m_options = newIconButton(QStringLiteral("&Options"), "options.png", "options", body);

    m_grid = new QGridLayout(body);
    m_grid->setContentsMargins(0, 0, 0, 0);
    m_grid->setSpacing(10);
    m_action = new QGroupBox(QStringLiteral("Ac&tion"), body);
    m_action->setObjectName(QStringLiteral("action"));
    // The layout is not kept in a member; the subclasses reach it through m_action->layout().
    new QVBoxLayout(m_action);

    // The table spans rows 0 to 4 of column 0; row 3 is the stretching gap above the Action group,
    // which spans columns 1 to 3 of row 4.
    m_grid->addWidget(m_list, 0, 0, 5, 1);
    m_grid->addWidget(m_add, 0, 1);
    m_grid->addWidget(m_edit, 1, 1);
    m_grid->addWidget(m_remove, 2, 1);
    m_grid->addWidget(m_options, 0, 3);
    m_grid->addWidget(m_action, 4, 1, 1, 3);
    m_grid->setRowStretch(3, 1);
    m_grid->setColumnStretch(0, 1);

    // Unlike the side panes, this page hands options to the table as its fourth button.
    m_list->setButtons(m_add, m_edit, m_remove, m_options);
}

void PanelToolsEmails::loadList(StoreListEmailMatch *store) {
    // Every call loads at once; there is no deferred reload here.
    m_store = store;
    m_list->load(*store);
    m_loaded = m_list->list();
}

QString PanelToolsEmails::saveList() {
    // Before any loadList there is nothing to save, and the result is empty, meaning no error.
    if (!m_store)
        return QString();
    DataListEmailMatch edited;
    m_list->save(edited);
    // The edits from m_loaded to the table are applied to the store's list as it is now, and only
    // the list part of the store is assigned.
    const DataListEmailMatch merged = applyListEdits(*m_store, m_loaded, edited);
    static_cast<DataListEmailMatch &>(*m_store) = merged;
    // The next save measures its edits from this table state.
    m_loaded = edited;
    m_store->setChanged(true);
    // The list is saved at once, and the store's result becomes the page's error text, which
    // PanelTools collects.
    return m_store->saveToStore();
}

PanelToolsFriends::PanelToolsFriends(QWidget *parent, const char *name)
    : PanelToolsEmails("Friends list", "Friend&s List", parent, name) {
    auto *box = static_cast<QVBoxLayout *>(m_action->layout());
    box->addWidget(new VLRTLabel(QStringLiteral("When an email is from a person in your friends list :-"),
                                 m_action, false));
    QRadioButton *display = newRadioButton(QStringLiteral("&Display the Email"), "display", m_action);
    QRadioButton *hide = newRadioButton(QStringLiteral("Hide the E&mail"), "hide", m_action);
    box->addWidget(display);
    box->addWidget(hide);
    // The set maps the two radios to friends.action in load and save.
    m_radio = new DataRadioSet(this, display, hide);
    VLPanel::setTabOrder(m_add, m_edit, m_remove, m_options, display, hide, nullptr);
}

void PanelToolsFriends::load(const DataToolsFriends &friends) {
    Data::load(friends.action, m_radio);
}

void PanelToolsFriends::save(DataToolsFriends &friends) const {
    Data::save(friends.action, m_radio);
}

void PanelToolsFriends::loadFromStore() {
    loadList(StoreListEmailMatch::friends());
}

QString PanelToolsFriends::saveToStore() {
    return saveList();
}

PanelToolsBlacklist::PanelToolsBlacklist(QWidget *parent, const char *name)
    : PanelToolsEmails("Blacklist", "&Blacklist", parent, name) {
    auto *box = static_cast<QVBoxLayout *>(m_action->layout());
    box->addWidget(new VLRTLabel(QStringLiteral("When an email is from a person in your blocklist :-"),
                                 m_action, false));
    m_delete = newCheckBox(QStringLiteral("Mark email for &deletion"), "delete", m_action);
    m_bounce = newCheckBox(QStringLiteral("Mark email for boun&cing"), "bounce", m_action);
    box->addWidget(m_delete);
    box->addWidget(m_bounce);
    box->addWidget(new VLRTLabel(QStringLiteral("Perform the action :-"), m_action, false));
    // These radios reuse the object names "display" and "hide" from the friends page, with other
    // labels.
    QRadioButton *display =
        newRadioButton(QStringLiteral("On \"&Process Mail\" (recommended)"), "display", m_action);
    QRadioButton *hide =
        newRadioButton(QStringLiteral("Automatically (&without notification)"), "hide", m_action);
    box->addWidget(display);
    box->addWidget(hide);
    m_radio = new DataRadioSet(this, display, hide);
    VLPanel::setTabOrder(m_add, m_edit, m_remove, m_options, m_delete, m_bounce, display, hide, nullptr);
}

void PanelToolsBlacklist::load(const DataToolsBlacklist &blacklist) {
    // load and save handle the check boxes and the radio set field by field, in the same order.
    Data::load(blacklist.markDelete, m_delete);
    Data::load(blacklist.markBounce, m_bounce);
    Data::load(blacklist.action, m_radio);
}

void PanelToolsBlacklist::save(DataToolsBlacklist &blacklist) const {
    Data::save(blacklist.markDelete, m_delete);
    Data::save(blacklist.markBounce, m_bounce);
    Data::save(blacklist.action, m_radio);
}

void PanelToolsBlacklist::loadFromStore() {
    loadList(StoreListEmailMatch::blacklist());
}

QString PanelToolsBlacklist::saveToStore() {
    return saveList();
}
