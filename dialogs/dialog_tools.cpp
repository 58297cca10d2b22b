/*
 * Puts the spam tools panel in a dialog with OK, Cancel and Help. OK writes the stores only after
 * loadFromStore, and a failed write warns and keeps the dialog open. The panel's sigEnableHelp
 * switches the Help button on and off. slotHelp sends the panel's current help key to the help
 * launcher.
 */
#include "dialog_tools.h"

#include "panel_tools.h"
#include "vl_help.h"

#include <QLayout>

#include <cstdio>

DialogTools::DialogTools(QWidget *parent, const char *name)
    : VLDialog(QStringLiteral("Spam Tools"), parent, name) {
    m_panel = new PanelTools(this, "panel");
    layout()->addWidget(m_panel);
    // Passing this gives a Help button named "help", and a press calls slotHelp below.
    addOKCancel(this);
    connect(m_panel, &PanelTools::sigEnableHelp, this, &DialogTools::slotEnableHelp);
}

void DialogTools::loadFromStore() {
    m_panel->loadFromStore();
    m_fromStore = true;
    m_saved = false;
}

// After an OK has written the stores, a null string is returned and nothing is written again.
QString DialogTools::saveToStore() {
    if (m_saved)
        return QString();
    return m_panel->saveToStore();
}

void DialogTools::accept() {
    if (m_fromStore) {
        const QString error = m_panel->saveToStore();
        if (!error.isNull()) {
            warnNotSaved(this, QStringLiteral("spam tool settings"), error);
            return;
        }
        m_saved = true;
    }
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

// An empty key from the panel shows no help.
void DialogTools::slotHelp() {
    const QByteArray key = m_panel->helpKey();
    fprintf(stderr, "DialogTools::slotHelp: called: %s\n", key.constData());
    if (!key.isEmpty())
        VLHelp::self()->slotHelp(key.constData());
}

void DialogTools::slotEnableHelp(bool enable) {
    fprintf(stderr, "DialogTools::slotEnableHelp: enable=%d\n", int(enable));
    enableHelp(enable);
}
