/*
 * Shows the account list as a read-only three-column table beside Add, Remove and Properties
 * buttons. The panel works on its own copy of the list: load copies a list in and rebuilds the
 * rows, the buttons change the copy and the table rows together, and save copies the list back
 * out. loadFromStore and saveToStore do the same against the store's account list, keeping what
 * loadFromStore got for the later save. Adding and editing go through the details dialog for the
 * account's type, which receives the other accounts' names.
 */
#include "dialogs/accounts/panel_account_list.h"

#include "data/store_account_list.h"
#include "dialogs/accounts/dialog_account_details.h"
#include "dialogs/accounts/dialog_account_which.h"
#include "dialogs/framework/vl_dialog.h"

#include <QGridLayout>
#include <QHeaderView>
#include <QPushButton>
#include <QSignalBlocker>
#include <QStyle>
#include <QTableWidget>

#include <algorithm>

#include <cstdio>

namespace {

// Every button goes in column 1, beside the table that spans column 0; the icon is looked up under
// the :/vlImages/ resource prefix.
QPushButton *addButton(QWidget *panel, QGridLayout *grid, int row, const QString &text, const char *name,
                       const char *icon) {
    auto *button = new QPushButton(QIcon(QStringLiteral(":/vlImages/") + QLatin1String(icon)), text, panel);
    button->setObjectName(QLatin1String(name));
    grid->addWidget(button, row, 1);
    return button;
}

// Runs a details dialog on the record; true when it was accepted and saved into it. A new
// account (load false) shows the panels as they start.
template <typename Dialog, typename Record>
bool editDetails(QWidget *parent, Record &record, bool load, const QStringList &taken) {
    // An existing account fills the dialog first and also passes its current name; taken already
    // leaves out that account's own name.
    Dialog dialog(parent, "propertiesDlg");
    if (load) {
        dialog.load(record);
        dialog.refuseNames(taken, record.name_.name);
    } else {
        dialog.refuseNames(taken);
    }
    // On cancel the record is left untouched and the caller changes nothing.
    if (dialog.exec() != QDialog::Accepted)
        return false;
    dialog.save(record);
    return true;
}

// Picks the dialog and the record section by type. Any value that is not one of the three types
// edits nothing and returns false, so slotAdd then adds nothing.
bool editAccount(QWidget *parent, DataAccount &account, int type, bool load, const QStringList &taken) {
    switch (type) {
    case DataAccount::POP3:
        return editDetails<DialogAccountDetailsPOP3>(parent, account.pop3, load, taken);
    case DataAccount::IMAP:
        return editDetails<DialogAccountDetailsIMAP>(parent, account.imap, load, taken);
    case DataAccount::HotMail:
        return editDetails<DialogAccountDetailsHotMail>(parent, account.hotmail, load, taken);
    default:
        return false;
    }
}

// A column is never made wider than this for one long entry (a five-thousand-letter name
// would push the buttons off the screen); such a cell is elided instead.
constexpr int kWidestColumn = 220;

} // namespace

PanelAccountList::PanelAccountList(QWidget *parent, const char *name) : QWidget(parent) {
    setObjectName(QLatin1String(name));
    auto *grid = new QGridLayout(this);
    grid->setContentsMargins(20, 20, 20, 20);
    grid->setSpacing(10);

    m_table = new QTableWidget(0, 3, this);
    m_table->setObjectName(QStringLiteral("accounts"));
    m_table->setHorizontalHeaderLabels(
        {QStringLiteral("Account"), QStringLiteral("Server"), QStringLiteral("User Name")});
    m_table->verticalHeader()->hide();
    m_table->setShowGrid(false);
    m_table->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_table->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_table->setSelectionMode(QAbstractItemView::SingleSelection);
    // Only the last column stretches; fitColumns sets the widths of the first two.
    m_table->horizontalHeader()->setSectionResizeMode(2, QHeaderView::Stretch);
    // Tab leaves the table for the buttons; the arrows move between rows.
    m_table->setTabKeyNavigation(false);
    // The table spans rows 0 to 3, so the three buttons and the stretching row 3 stack beside it.
    grid->addWidget(m_table, 0, 0, 4, 1);
    // Called once while the table is empty, so that the minimum width already leaves room for
    // typical names.
    fitColumns();

    m_add = addButton(this, grid, 0, QStringLiteral("&Add"), "add", "plus.png");
    m_remove = addButton(this, grid, 1, QStringLiteral("&Remove"), "remove", "x.png");
    m_properties = addButton(this, grid, 2, QStringLiteral("&Properties"), "properties", "magnify.png");
    grid->setRowStretch(3, 1);
    // Remove and Properties stay disabled until slotCurrent enables them.
    m_remove->setEnabled(false);
    m_properties->setEnabled(false);
    QWidget::setTabOrder(m_table, m_add);
    QWidget::setTabOrder(m_add, m_remove);
    QWidget::setTabOrder(m_remove, m_properties);

    connect(m_table, &QTableWidget::currentCellChanged, this, &PanelAccountList::slotCurrent);
    connect(m_table, &QTableWidget::cellDoubleClicked, this, &PanelAccountList::slotProperties);
    connect(m_add, &QPushButton::clicked, this, &PanelAccountList::slotAdd);
    connect(m_remove, &QPushButton::clicked, this, &PanelAccountList::slotRemove);
    connect(m_properties, &QPushButton::clicked, this, &PanelAccountList::slotProperties);
}

// Rebuilds the three items of one row from the account at the same index in m_list; the row must
// already exist. The items are selectable but not editable.
void PanelAccountList::showRow(int row) {
    const DataAccount &account = m_list.accountList.at(row);
    const QString texts[] = {account.name(), account.server(), account.user()};
    for (int column = 0; column < 3; ++column) {
        auto *item = new QTableWidgetItem(texts[column]);
        item->setFlags(Qt::ItemIsSelectable | Qt::ItemIsEnabled);
        m_table->setItem(row, column, item);
    }
}

void PanelAccountList::fitColumns() {
    const QFontMetrics metrics = m_table->fontMetrics();
    // A cell's text sits inside the focus frame's margin on either side, plus a pixel.
    const int padding =
        2 * (m_table->style()->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, m_table) + 1) + 4;
    // Room for a typical server or user name even while the list is empty, so that the
    // first account added does not arrive clipped.
    const int typical = metrics.horizontalAdvance(QStringLiteral("mail.provider.example.com")) + padding;
    const QHeaderView *header = m_table->horizontalHeader();
    int total = 0;
    for (int column = 0; column < m_table->columnCount(); ++column) {
        // Each column starts from its header's size hint and grows to fit its widest cell text
        // plus padding.
        int width = header->sectionSizeHint(column);
        for (int row = 0; row < m_table->rowCount(); ++row) {
            if (const QTableWidgetItem *item = m_table->item(row, column))
                width = std::max(width, metrics.horizontalAdvance(item->text()) + padding);
        }
        // The server and user columns are never narrower than the typical server name.
        if (column > 0)
            width = std::max(width, typical);
        // Example: with a header hint of 60 and a widest cell of 400, the width is min(400,
        // max(220, 60)) = 220; a header wider than 220 raises the cap to the header's width.
        width = std::min(width, std::max(kWidestColumn, header->sectionSizeHint(column)));
        // The last column stretches over what is left, which the minimum width keeps at
        // least this wide.
        if (column + 1 < m_table->columnCount())
            m_table->setColumnWidth(column, width);
        // The last column's width still counts toward the total, so the minimum width covers it
        // too.
        total += width;
    }
    const int scrollBar = m_table->style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, m_table);
    // The minimum width is the sum of the columns, plus the frame on both sides and room for a
    // vertical scroll bar.
    m_table->setMinimumWidth(total + 2 * m_table->frameWidth() + scrollBar);
}

void PanelAccountList::load(const DataAccountList &list) {
    // The panel keeps a copy; nothing reaches the caller's list until save.
    m_list = list;
    {
        // Signals are blocked while the rows are rebuilt, so currentCellChanged cannot reach
        // slotCurrent and enable the buttons during a load.
        const QSignalBlocker block(m_table);
        m_table->setRowCount(int(m_list.accountList.size()));
        for (int row = 0; row < m_table->rowCount(); ++row)
            showRow(row);
    }
    fitColumns();
}

void PanelAccountList::save(DataAccountList &list) const {
    list = m_list;
}

// Keeps what the store returns so that saveToStore writes back to the same list.
void PanelAccountList::loadFromStore() {
    m_store = StoreAccountList::accounts();
    load(*m_store);
}

QString PanelAccountList::saveToStore() {
    // Without an earlier loadFromStore there is nothing to save to; a null string means no error.
    if (!m_store)
        return QString();
    save(*m_store);
    // The store is flagged as changed on every save, whether or not anything was edited.
    m_store->setChanged(true);
    const QString error = m_store->saveToStore();
    // A non-null string is an error message: it is printed to stderr, shown in a warning and also
    // returned.
    if (!error.isNull()) {
        std::fprintf(stderr, "PanelAccountList::saveToStore: %s\n", qPrintable(error));
        VLDialog::warnNotSaved(this, QStringLiteral("account changes"), error);
    }
    return error;
}

// Returns the names of all accounts except the one at index skip; -1 matches no index, so every
// name is returned.
QStringList PanelAccountList::namesExcept(int skip) const {
    QStringList names;
    for (int i = 0; i < m_list.accountList.size(); ++i)
        if (i != skip)
            names.append(m_list.accountList.at(i).name());
    return names;
}

// Any change of the current cell enables both buttons; nothing here turns them off again.
void PanelAccountList::slotCurrent() {
    m_remove->setEnabled(true);
    m_properties->setEnabled(true);
}

void PanelAccountList::slotAdd() {
    DataAccount account;
    int type = 0;
    {
        // The chooser's exec result is taken as the account type; the block destroys the chooser
        // before the details dialog opens.
        DialogAccountWhich which(this, "accountwhich");
        type = which.exec();
    }
    if (!editAccount(this, account, type, false, namesExcept(-1)))
        return;
    // The type is stored only after the dialog is accepted. The account goes at the end of both
    // the list and the table, so their indexes stay equal.
    account.type = type;
    m_list.accountList.append(account);
    const int row = m_table->rowCount();
    {
        const QSignalBlocker block(m_table);
        m_table->insertRow(row);
        showRow(row);
    }
    fitColumns();
    // Makes the new row current and enables Remove and Properties for it.
    m_table->setCurrentCell(row, 0);
    slotCurrent();
}

void PanelAccountList::slotProperties() {
    // The table row is also the index into m_list, because rows and accounts are always added and
    // removed together.
    const int row = m_table->currentRow();
    if (row < 0 || row >= m_list.accountList.size())
        return;
    DataAccount &account = m_list.accountList[row];
    // Edits the account in place with its stored type; the names to refuse are those of every
    // other row.
    if (!editAccount(this, account, account.type, true, namesExcept(row)))
        return;
    showRow(row);
    fitColumns();
}

void PanelAccountList::slotRemove() {
    const int row = m_table->currentRow();
    if (row < 0 || row >= m_list.accountList.size())
        return;
    // The account and its row are removed at the same index, which keeps the two in step.
    m_list.accountList.removeAt(row);
    m_table->removeRow(row);
}
