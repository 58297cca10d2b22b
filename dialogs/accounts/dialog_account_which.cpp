/*
 * Asks for the type of account to add with three radio buttons, and ends the dialog with the
 * chosen type as its result code instead of the usual Accepted.
 */
#include "dialogs/accounts/dialog_account_which.h"

#include "data/data_radio_set.h"
#include "dialogs/framework/vl_rt_label.h"

#include <QGroupBox>
#include <QLayout>
#include <QRadioButton>
#include <QVBoxLayout>

DialogAccountWhich::DialogAccountWhich(QWidget *parent, const char *name)
    : VLDialog(QStringLiteral("Select an account type"), parent, name) {
    layout()->setContentsMargins(20, 20, 20, 20);
    layout()->setSpacing(10);
    layout()->addWidget(
        new VLRTLabel(QStringLiteral("Which type of mail account would you like to add"), this, false));
    auto *group = new QGroupBox(this);
    auto *column = new QVBoxLayout(group);
    auto *pop3 = new QRadioButton(QStringLiteral("&POP3"), group);
    auto *hotmail = new QRadioButton(QStringLiteral("&Hotmail"), group);
    auto *imap = new QRadioButton(QStringLiteral("&IMAP"), group);
    column->addWidget(pop3);
    column->addWidget(hotmail);
    column->addWidget(imap);
    layout()->addWidget(group);
    // A taller window leaves the space below the choices instead of spreading them apart.
    static_cast<QVBoxLayout *>(layout())->addStretch(1);
    // Numbered by type, not by the order shown.
    m_types = new DataRadioSet(this, pop3, imap, hotmail);
    // Strong focus lets each choice be reached with Tab as well as with a click.
    for (QRadioButton *button : {pop3, hotmail, imap})
        button->setFocusPolicy(Qt::StrongFocus);
    addOKCancel();
}

void DialogAccountWhich::accept() {
    // done makes exec return the type itself. For example, choosing Hotmail returns 3 rather than
    // 1, because DataRadioSet numbers the buttons by the order they were passed in.
    done(m_types->value());
}
