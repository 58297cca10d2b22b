/*
 * Tracks which panel belongs to each tab page. When a page becomes current, that panel's first
 * widget gets the focus.
 */
#include "dialogs/framework/panel_tab_widget.h"

#include <cstdio>

PanelTabWidget::PanelTabWidget(QWidget *parent, const char *name) : QTabWidget(parent) {
    setObjectName(QLatin1String(name));
    // When the last tab is removed, the index is -1 and widget() returns null. No panel is found,
    // so nothing is focused.
    connect(this, &QTabWidget::currentChanged, this,
            [this](int index) { slotCurrentChanged(widget(index)); });
}

void PanelTabWidget::addPanel(QWidget *page, VLPanel *panel, const QString &label) {
    addTab(page, label);
    // Adding the same page again replaces the panel remembered for it.
    m_panels.insert(page, panel);
}

void PanelTabWidget::slotCurrentChanged(QWidget *page) {
    VLPanel *panel = m_panels.value(page);
    std::fprintf(stderr, "PanelTabWidget::slotCurrentChanged: current=%p widget=%p\n",
                 static_cast<void *>(page), static_cast<void *>(panel));
    // A page added without addPanel has no panel, and the focus is left as it is.
    if (panel)
        panel->focusFirstWidget();
}
