/*
 * Wraps the tools panel in the "Spam Tools" dialog with OK and Cancel, passing load, save and page
 * raising straight to the panel. OK saves through savedOnAccept and closes only when that reports
 * success. The panel's help signal enables or disables the dialog's help.
 */
#include "dialogs/tools/dialog_tools.h"

#include "dialogs/framework/vl_help.h"
#include "dialogs/tools/panel_tools.h"

#include <QLayout>

#include <cstdio>

DialogTools::DialogTools(QWidget *parent, const char *name)
    : VLDialog(QStringLiteral("Spam Tools"), parent, name) {
    m_panel = new PanelTools(this, "panel");
    layout()->addWidget(m_panel);
    addOKCancel(this);
    connect(m_panel, &PanelTools::sigEnableHelp, this, &DialogTools::slotEnableHelp);
}

void DialogTools::loadFromStore() {
    m_panel->loadFromStore();
    loadedFromStore();
}

QString DialogTools::saveToStore() {
    // saveOnce wraps the panel's save, so after a successful OK a later call has nothing left to
    // write.
    return saveOnce([this] { return m_panel->saveToStore(); });
}

void DialogTools::accept() {
    if (savedOnAccept([this] { return m_panel->saveToStore(); }, QStringLiteral("spam tool settings")))
        VLDialog::accept();
}

void DialogTools::load(const DataTools &tools) {
    m_panel->load(tools);
}

void DialogTools::save(DataTools &tools) {
    m_panel->save(tools);
}

void DialogTools::raisePage(const char *name) {
    m_panel->raisePage(name);
}

void DialogTools::slotHelp() {
    const QByteArray key = m_panel->helpKey();
    fprintf(stderr, "DialogTools::slotHelp: called: %s\n", key.constData());
    // An empty key means the shown page has no help topic, so nothing is opened.
    if (!key.isEmpty())
        VLHelp::self()->slotHelp(key.constData());
}

void DialogTools::slotEnableHelp(bool enable) {
    fprintf(stderr, "DialogTools::slotEnableHelp: enable=%d\n", int(enable));
    enableHelp(enable);
}
