/*
 * Ties a button to a line edit and a default text. Each edit change or new default recomputes
 * whether the button is enabled. A press writes the default into the edit.
 */
#include "dialogs/framework/vl_default_button.h"

#include <QLineEdit>

VLDefaultButton::VLDefaultButton(const QString &text, QWidget *parent, const char *name)
    : QPushButton(text, parent) {
    setObjectName(QLatin1String(name));
    connect(this, &QPushButton::clicked, this, &VLDefaultButton::slotClicked);
}

VLDefaultButton::VLDefaultButton(QWidget *parent, const char *name)
    : VLDefaultButton(QString(), parent, name) {}

void VLDefaultButton::setLineEdit(QLineEdit *edit) {
    m_edit = edit;
    // The button keeps its current enabled state until the next change or setDefault.
    connect(edit, &QLineEdit::textChanged, this, &VLDefaultButton::slotChanged);
}

void VLDefaultButton::setDefault(const QString &text) {
    m_default = text;
    slotChanged();
}

void VLDefaultButton::slotChanged() {
    // Without a line edit the enabled state is left untouched.
    if (m_edit)
        setEnabled(m_edit->text() != m_default);
}

void VLDefaultButton::slotClicked() {
    if (m_edit)
        m_edit->setText(m_default);
    // This disables the button even when no line edit is set.
    setEnabled(false);
}
