/*
 * Provides a QAction given its shortcut and object name at construction, and toolButton, which
 * finds the button a toolbar made for it.
 */
#include "app/window/VLAction.h"

#include <QToolBar>
#include <QToolButton>

VLAction::VLAction(const QIcon &icon, const QString &text, const QKeySequence &shortcut, QObject *parent,
                   const QString &name)
    : QAction(icon, text, parent) {
    setShortcut(shortcut);
    setObjectName(name);
}

QToolButton *VLAction::toolButton() const {
    const QList<QObject *> containers = associatedObjects();
    // Walks the containers from last to first, sets the first toolbar button found to auto-raise
    // and returns it. If the action is on no toolbar, the result is nullptr.
    for (auto it = containers.crbegin(); it != containers.crend(); ++it) {
        auto *bar = qobject_cast<QToolBar *>(*it);
        if (!bar)
            continue;
        if (auto *button = qobject_cast<QToolButton *>(bar->widgetForAction(const_cast<VLAction *>(this)))) {
            button->setAutoRaise(true);
            return button;
        }
    }
    return nullptr;
}
