/*
 * Builds the port row of an advanced server page and keeps its field and "Use default" button in
 * step with the standard port. add lays out the label, field and button, showStandard runs when
 * SSL changes, and loaded runs after the stored port is in the field.
 */
#include "dialogs/accounts/account_port_row_p.h"

#include "data/data.h"
#include "dialogs/framework/vl_default_button.h"

#include <QBoxLayout>
#include <QLabel>
#include <QLineEdit>

AccountPortRow AccountPortRow::add(QWidget *panel, QBoxLayout *top) {
    AccountPortRow row;
    auto *line = new QHBoxLayout;
    line->setSpacing(10);
    top->addLayout(line);
    auto *label = new QLabel(QStringLiteral("Server port &number"), panel);
    row.port = new QLineEdit(panel);
    row.port->setObjectName(QStringLiteral("portNumber"));
    // The "&n" mnemonic of the label moves focus to the field.
    label->setBuddy(row.port);
    row.useDefault = new VLDefaultButton(QStringLiteral("Use &default"), panel, "");
    row.useDefault->setLineEdit(row.port);
    line->addWidget(label);
    line->addWidget(row.port);
    line->addWidget(row.useDefault);
    return row;
}

void AccountPortRow::showStandard(const QString &standard) {
    port->setText(standard);
    useDefault->setDefault(standard);
}

void AccountPortRow::loaded(int stored, const QString &standard) {
    // The default button is updated even when a real port is stored, so "Use default" still offers
    // the standard port for the current SSL state.
    useDefault->setDefault(standard);
    if (stored == 0) {
        port->setText(standard);
        Data::markLoaded(port);
    }
}
