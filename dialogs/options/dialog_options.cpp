/*
 * Wraps the options tab panel in a dialog, forwarding its Summary requests and its load and save
 * calls. Saving to the store goes through the base's saveOnce and savedOnAccept with the panel's
 * saveToStore, so OK closes only when that helper reports success.
 */
#include "dialogs/options/dialog_options.h"

#include "dialogs/options/panel_options.h"
#include "dialogs/options/panel_options_summary.h"

#include <QLayout>

DialogOptions::DialogOptions(QWidget *parent, const char *name)
    : VLDialog(QStringLiteral("Options"), parent, name), m_panel(new PanelOptions(this, "panel")) {
    layout()->addWidget(m_panel);
    addOKCancel("Customizing_Options");
    // Signal-to-signal connections, so listeners of the dialog get the tab's requests directly.
    connect(m_panel->summary(), &PanelOptionsSummary::sigClearLogs, this, &DialogOptions::sigClearLogs);
    connect(m_panel->summary(), &PanelOptionsSummary::sigEmptyBin, this, &DialogOptions::sigEmptyBin);
}

void DialogOptions::loadFromStore() {
    m_panel->loadFromStore();
    loadedFromStore();
}

QString DialogOptions::saveToStore() {
    return saveOnce([this] { return m_panel->saveToStore(); });
}

void DialogOptions::accept() {
    if (savedOnAccept([this] { return m_panel->saveToStore(); }, QStringLiteral("options")))
        VLDialog::accept();
}

void DialogOptions::load(const DataOptions &options) {
    m_panel->load(options);
}

void DialogOptions::save(DataOptions &options) const {
    m_panel->save(options);
}
