/*
 * Edits an account's list of extra addresses and its choice for a bounce whose address can't be
 * determined. The constructor lays out a checkable group holding the address field, buttons, list
 * and bounce choices. slotAddressChanged keeps the buttons enabled to match the field and list,
 * and runs after construction, each edit, each row change and each load. load and save copy the
 * group, the bounce choice and the list to or from the record.
 */
#include "dialogs/accounts/panel_account_addresses.h"

#include "data/data_account_addresses.h"
#include "data/data_radio_set.h"
#include "dialogs/accounts/account_dialogs_p.h"
#include "dialogs/framework/vl_rt_label.h"

#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

PanelAccountAddresses::PanelAccountAddresses(QWidget *parent, const char *name) : QWidget(parent) {
    setObjectName(QLatin1String(name));
    auto *top = new QVBoxLayout(this);
    top->setContentsMargins(20, 20, 20, 20);
    top->setSpacing(10);
    top->addWidget(
        new VLRTLabel(QStringLiteral("If you want to bounce messages from an email account that has "
                                     "multiple email addresses, then you will have to list the "
                                     "addresses here to help Velloran determine which address each "
                                     "message should be send to."),
                      this, false));
    m_multiple = new QGroupBox(QStringLiteral("The account has &multiple email addresses"), this);
    m_multiple->setObjectName(QStringLiteral("multiple"));
    // Unchecking a checkable QGroupBox disables every widget inside it, so the address editor and
    // bounce choices are only usable while the box is checked.
    m_multiple->setCheckable(true);
    // Stretch 1 gives this group the page's spare height.
    top->addWidget(m_multiple, 1);

    auto *inside = new QVBoxLayout(m_multiple);
    inside->setSpacing(10);
    auto *addresses = new QGridLayout;
    addresses->setSpacing(10);
    inside->addLayout(addresses, 1);
    m_address = new QLineEdit(m_multiple);
    m_address->setObjectName(QStringLiteral("address"));
    m_add = new QPushButton(QStringLiteral("&Add"), m_multiple);
    m_add->setObjectName(QStringLiteral("add"));
    m_replace = new QPushButton(QStringLiteral("Re&place"), m_multiple);
    m_replace->setObjectName(QStringLiteral("replace"));
    m_delete = new QPushButton(QStringLiteral("&Delete"), m_multiple);
    m_delete->setObjectName(QStringLiteral("delete "));
    m_list = new QListWidget(m_multiple);
    m_list->setObjectName(QStringLiteral("addressList"));
    // Reached with the mouse only: it is not one of the keyboard stops.
    m_list->setFocusPolicy(Qt::ClickFocus);
    // The field spans columns 0 to 2 of row 0, the buttons sit in row 2, and the list fills column
    // 3 across all three rows.
    addresses->addWidget(m_address, 0, 0, 1, 3);
    // The empty stretching row 1 pushes the buttons down so they line up with the bottom of the
    // list.
    addresses->setRowStretch(1, 1);
    addresses->addWidget(m_add, 2, 0);
    addresses->addWidget(m_replace, 2, 1);
    addresses->addWidget(m_delete, 2, 2);
    addresses->addWidget(m_list, 0, 3, 3, 1);

    inside->addWidget(
        new VLRTLabel(QStringLiteral("If you want to bounce a message and the address it was sent to "
                                     "cannot be determined then Velloran should:"),
                      m_multiple, false));
    auto *bounce = new QGridLayout;
    bounce->setSpacing(10);
    inside->addLayout(bounce);
    auto *ask = new QRadioButton(QStringLiteral("As&k"), m_multiple);
    ask->setObjectName(QStringLiteral("bounceAsk"));
    auto *assume = new QRadioButton(QStringLiteral("Assume it was &sent to"), m_multiple);
    assume->setObjectName(QStringLiteral("bounceAssume"));
    auto *skip = new QRadioButton(QStringLiteral("Skip the &bounce"), m_multiple);
    skip->setObjectName(QStringLiteral("bounceSkip"));
    m_assume = new QComboBox(m_multiple);
    m_assume->setObjectName(QStringLiteral("assumeAddress"));
    bounce->addWidget(ask, 0, 0);
    bounce->addWidget(assume, 1, 0);
    bounce->addWidget(skip, 2, 0);
    // The combo spans the three radio rows beside them.
    bounce->addWidget(m_assume, 0, 1, 3, 1);
    // The order passed here, not the grid order, fixes which stored value each bounce button
    // stands for.
    m_bounceType = new DataRadioSet(this, ask, assume, skip);

    // The list is left out of the tab order, which matches its click-only focus.
    VLPanel::setTabOrder(m_multiple, m_address, m_add, m_replace, m_delete, ask, assume, m_assume, skip);
    connect(m_address, &QLineEdit::textChanged, this, &PanelAccountAddresses::slotAddressChanged);
    // currentRowChanged carries a row number that the slot ignores; Qt allows a slot with fewer
    // arguments.
    connect(m_list, &QListWidget::currentRowChanged, this, &PanelAccountAddresses::slotAddressChanged);
    connect(m_list, &QListWidget::itemDoubleClicked, this, &PanelAccountAddresses::slotAddressDoubleClick);
    // Run once so the buttons start out matching an empty field and an empty list, which leaves
    // all three disabled.
    slotAddressChanged();
}

void PanelAccountAddresses::slotAddressChanged() {
    // Add needs typed text, Replace needs text and a current row, and Delete needs a current row.
    // For example, an empty field with a row selected enables only Delete.
    const bool typed = !m_address->text().isEmpty();
    const bool current = m_list->currentItem() != nullptr;
    m_add->setEnabled(typed);
    m_replace->setEnabled(typed && current);
    m_delete->setEnabled(current);
}

void PanelAccountAddresses::slotAddressDoubleClick() {
    const QListWidgetItem *item = m_list->currentItem();
    if (!item)
        return;
    // setText already re-runs slotAddressChanged through textChanged; the three calls after it
    // then enable every button, even when the item's text is empty.
    m_address->setText(item->text());
    m_add->setEnabled(true);
    m_replace->setEnabled(true);
    m_delete->setEnabled(true);
}

void PanelAccountAddresses::load(const DataAccountAddresses &record) {
    Data::load(record.multiple, m_multiple);
    Data::load(record.bounceType, m_bounceType);
    Data::load(record.addressList, m_list);
    // The loaded list and field replace what the buttons were last set for, so their state is
    // worked out again.
    slotAddressChanged();
}

void PanelAccountAddresses::save(DataAccountAddresses &record) const {
    Data::save(record.multiple, m_multiple);
    Data::save(record.bounceType, m_bounceType);
    Data::save(record.addressList, m_list);
}

// No help key is passed to addPanel, unlike the account details dialogs.
DialogAccountAddresses::DialogAccountAddresses(QWidget *parent, const char *name)
    : VLDialog(account_dialogs::advancedCaption(), parent, name),
      m_panel(account_dialogs::addPanel<PanelAccountAddresses>(this)) {}
