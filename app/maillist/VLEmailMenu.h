#pragma once
// The menu of commands on the listed messages. One instance sits in the main window's menu
// bar as "&Email", another pops up over the mail table; each is made from the row commands'
// list of entries, and an entry acts on the rows chosen when the menu opened: rows that have
// left by the time it is chosen are not replaced by those that took their place.

#include "app/maillist/VLRowCommands.h"

#include <QList>
#include <QMenu>

class QAction;

class VLEmailMenu : public QMenu {
    Q_OBJECT
public:
    // commands outlives the menu.
    VLEmailMenu(QWidget *parent, VLRowCommands *commands);

    // The entries, in menu order.
    [[nodiscard]] const QList<QAction *> &entries() const { return m_entries; }

private:
    VLRowCommands *m_commands;
    // The rows the menu was last opened for.
    VLRowCommands::Aim m_aim;
    QList<QAction *> m_entries;
};
