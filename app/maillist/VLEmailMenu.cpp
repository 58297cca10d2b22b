#include "app/maillist/VLEmailMenu.h"

#include <QAction>

VLEmailMenu::VLEmailMenu(QWidget *parent, VLRowCommands *commands) : QMenu(parent), m_commands(commands) {
    // The rows are taken as the menu opens, before anything can move them.
    connect(this, &QMenu::aboutToShow, this, [this] { m_aim = m_commands->aim(); });
    for (const VLRowCommands::Entry &entry : VLRowCommands::entries()) {
        // Owned by the menu, so the entries go with it.
        auto *action = new QAction(QString::fromLatin1(entry.text), this);
        // Only shown: the window-wide bindings of these keys belong to the main window, and a
        // second window shortcut on the same key would silence both.
        action->setShortcut(QKeySequence(entry.key));
        action->setShortcutContext(Qt::WidgetShortcut);
        action->setObjectName(QString::fromLatin1(entry.name));
        connect(action, &QAction::triggered, this,
                [this, command = entry.command] { (m_commands->*command)(m_aim); });
        addAction(action);
        m_entries.append(action);
    }
}
