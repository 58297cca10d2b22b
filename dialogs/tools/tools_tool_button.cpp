/*
 * Builds one checkable page button and connects it to the tools panel. A click asks the panel to
 * raise the page the button was made for. Every change of the check state goes to the panel's
 * slotToggled, so a click that flips the state reaches both.
 */
#include "dialogs/tools/tools_tool_button.h"

#include "dialogs/tools/panel_tools.h"

#include <QIcon>
#include <QPixmap>

ToolsToolButton::ToolsToolButton(const char *imageBase, const QString &textLabel, PanelTools *tools,
                                 QWidget *page, QWidget *parent, const char *name)
    : QToolButton(parent), m_tools(tools), m_page(page) {
    setObjectName(QLatin1String(name));
    const QString base = QStringLiteral(":/vlImages/") + QLatin1String(imageBase);
    QIcon icon;
    icon.addPixmap(QPixmap(base + QStringLiteral("Normal.png")), QIcon::Normal, QIcon::Off);
    icon.addPixmap(QPixmap(base + QStringLiteral("Active.png")), QIcon::Active, QIcon::Off);
    setIcon(icon);
    setIconSize(QSize(32, 32));
    setText(textLabel);
    setToolButtonStyle(Qt::ToolButtonTextUnderIcon);
    setCheckable(true);
    setAutoRaise(true);
    // Fills the width of the tool box while its height stays fixed.
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    connect(this, &QToolButton::clicked, this, &ToolsToolButton::slotClicked);
    connect(this, &QToolButton::toggled, tools, &PanelTools::slotToggled);
}

void ToolsToolButton::slotClicked() {
    m_tools->raisePage(m_page);
}
