/*
 * PanelSideEmails lays out a wrapping label, add, edit, remove, options and help buttons over an
 * email-match table, and binds that table to one StoreListEmailMatch, which the friends and
 * blacklist subclasses choose in loadFromStore. The first loadList fills the table and keeps a
 * copy in m_loaded; later calls go through m_reload, whose callback is reload. An edit in the
 * table raises sigChanged, and writeList applies the difference between m_loaded and the table to
 * the store's current list before saving. writeList does nothing until a loadList has run.
 */
#include "dialogs/tools/panel_side_emails.h"

#include "data/store_list_matches.h"
#include "dialogs/framework/vl_help.h"
#include "dialogs/framework/vl_rt_label.h"
#include "dialogs/rules/list_edits.h"
#include "dialogs/rules/list_table_p.h"
#include "dialogs/rules/panel_list_email_match.h"
#include "dialogs/tools/dialog_tools.h"
#include "dialogs/tools/pane_reload_p.h"
#include "dialogs/tools/tools_actions_box_p.h"

#include <QAbstractTextDocumentLayout>
#include <QApplication>
#include <QGridLayout>
#include <QIcon>
#include <QPushButton>
#include <QScrollBar>

#include <cmath>
#include <cstdio>

PanelSideEmails::PanelSideEmails(const char *listTitle, const char *labelText, const char *helpKey,
                                 QWidget *parent, const char *name)
    : QWidget(parent) {
    setObjectName(QLatin1String(name));
    auto *label = new VLRTLabel(QString::fromUtf8(labelText), this, false);
    // The pane is as narrow as the user makes the side panel: the sentence wraps to the
    // pane's width and the label grows to the lines that takes.
    label->setMinimumWidth(0);
    // The height follows the laid-out text and is rounded up so the last line is not cut: a
    // document 37.2 pixels high gives a fixed height of 38. The label is the context object, so
    // the connection ends with it.
    connect(label->document()->documentLayout(), &QAbstractTextDocumentLayout::documentSizeChanged, label,
            [label](const QSizeF &size) { label->setFixedHeight(int(std::ceil(size.height()))); });
    m_add = newIconButton(QStringLiteral("&Add"), "plus.png", "add", this);
    m_edit = newIconButton(QStringLiteral("&Edit"), "magnify.png", "edit", this);
    m_remove = newIconButton(QStringLiteral("&Remove"), "x.png", "remove", this);
    m_options = newIconButton(QStringLiteral("&Options"), "options.png", "options", this);
    m_list = new PanelListEmailMatch(listTitle, this, "emails");
    m_help = new VLHelpPushButton(this, helpKey);

    auto *grid = new QGridLayout(this);
    grid->setContentsMargins(20, 20, 20, 20);
    grid->setSpacing(10);
    // Row 0 holds the label across all four columns; column 0 takes the spare width, which pushes
    // the buttons to the right, and row 3 gives the table the spare height.
    grid->addWidget(label, 0, 0, 1, 4);
    grid->addWidget(m_add, 1, 1);
    grid->addWidget(m_edit, 1, 2);
    grid->addWidget(m_remove, 1, 3);
    grid->addWidget(m_options, 2, 2);
    grid->addWidget(m_help, 2, 3);
    grid->addWidget(m_list, 3, 0, 1, 4);
    grid->setColumnStretch(0, 1);
    grid->setRowStretch(3, 1);
    VLPanel::setTabOrder(m_add, m_edit, m_remove, m_options, m_help, nullptr);

    // The table is given add, edit and remove only; options is connected to slotOptions instead.
    m_list->setButtons(m_add, m_edit, m_remove, nullptr);
    connect(m_list, &PanelListEmailMatch::sigChanged, this, &PanelSideEmails::slotChanged);
    connect(m_options, &QPushButton::clicked, this, &PanelSideEmails::slotOptions);

    m_reload = new PaneReload(this, [this] { reload(); });
    // The warning names the list in lower case, so "Friends list" becomes "friends list".
    m_saveWarning = new PaneSaveWarning(this, QString::fromUtf8(listTitle).toLower());
}

void PanelSideEmails::loadList(StoreListEmailMatch *store) {
    // The test is on m_store, not on the argument: m_store is replaced before a reload is
    // requested, so the reload reads the store passed last.
    const bool first = !m_store;
    m_store = store;
    if (first) {
        m_saveWarning->watch(store);
        m_list->load(*m_store);
        // m_loaded is the base from which writeList measures the user's edits.
        m_loaded = m_list->list();
        return;
    }
    m_reload->request();
}

void PanelSideEmails::reload() {
    if (!m_store)
        return;
    // The row the user was on stays current, found by its entry; the view stays where it was.
    const int row = m_list->currentRow();
    // The row is also checked against the entries, so a current row outside the list counts as
    // none.
    const bool hadRow = row >= 0 && row < m_list->list().entries.size();
    const DataEmailMatch current = hadRow ? m_list->list().entries.at(row) : DataEmailMatch();
    const int scroll = m_list->verticalScrollBar()->value();

    m_list->load(*m_store);
    m_loaded = m_list->list();

    if (hadRow && m_list->rowCount() > 0) {
        const QList<DataEmailMatch> &entries = m_loaded.entries;
        int found = -1;
        for (int i = 0; i < entries.size(); ++i) {
            // An entry is the same only when both address and wildcard match; the first such entry
            // wins.
            if (entries.at(i).address == current.address && entries.at(i).wildcard == current.wildcard) {
                found = i;
                break;
            }
        }
        // Entry gone: the same position, clamped to the table, so row 7 in a table that now has 5
        // rows gives row 4.
        if (found < 0)
            found = qMin(row, m_list->rowCount() - 1);
        m_list->setCurrentCell(found, listtable::Text);
    }
    // Set last, so the view stays where it was even after setCurrentCell moved the current row.
    m_list->verticalScrollBar()->setValue(scroll);
}

void PanelSideEmails::writeList(unsigned delayMs) {
    if (!m_store)
        return;
    DataListEmailMatch edited;
    m_list->save(edited);
    // Only the list part of the store object is assigned; the edits measured from m_loaded to the
    // table are applied to the store's list as it is now.
    static_cast<DataListEmailMatch &>(*m_store) = applyListEdits(*m_store, m_loaded, edited);
    // Later edits are measured from what the table now shows, whether or not the reload
    // has come yet.
    m_loaded = edited;
    m_store->setChanged(true);
    m_saveWarning->expect();
    // A positive delay leaves the file write to saveDelayed; 0 writes at once and drops the
    // result.
    if (delayMs > 0)
        m_store->saveDelayed(delayMs);
    else
        (void)m_store->saveToStore();
}

void PanelSideEmails::openTools(const char *page) {
    // The dialog loads from the stores before exec, and raisePage picks the page by a name such as
    // "friends".
    DialogTools dialog(this, "tools");
    dialog.loadFromStore();
    dialog.raisePage(page);
    // Cancelling writes nothing.
    if (dialog.exec() != QDialog::Accepted)
        return;
    // On accept the dialog's data is saved, and then both address lists are written at once; all
    // results are ignored.
    dialog.saveToStore();
    (void)StoreListEmailMatch::friends()->saveToStore();
    (void)StoreListEmailMatch::blacklist()->saveToStore();
}

PanelSideFriends::PanelSideFriends(QWidget *parent, const char *name)
    : PanelSideEmails("Friends list",
                      "Any email received from a checked email address in this list will automatically be "
                      "marked as legitimate",
                      "How_to_manage_the_Friends_list", parent, name) {}

// Every table edit is saved after kListSaveDelayMs.
void PanelSideFriends::slotChanged() {
    writeList(kListSaveDelayMs);
}

void PanelSideFriends::slotOptions() {
    openTools("friends");
}

void PanelSideFriends::loadFromStore() {
    loadList(StoreListEmailMatch::friends());
}

// An explicit save writes at once.
void PanelSideFriends::saveToStore() {
    writeList(0);
}

PanelSideBlacklist::PanelSideBlacklist(QWidget *parent, const char *name)
    : PanelSideEmails("Blacklist",
                      "Any message received from a checked email address in this list will automatically be "
                      "marked for deletion",
                      "How_to_manage_the_Blacklist", parent, name) {}

// As for friends: table edits are saved after a delay, explicit saves at once, and options opens
// the blacklist page.
void PanelSideBlacklist::slotChanged() {
    writeList(kListSaveDelayMs);
}

void PanelSideBlacklist::slotOptions() {
    openTools("blacklist");
}

void PanelSideBlacklist::loadFromStore() {
    loadList(StoreListEmailMatch::blacklist());
}

void PanelSideBlacklist::saveToStore() {
    writeList(0);
}
