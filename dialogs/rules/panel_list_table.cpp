/*
 * Implements the shared record table: rows mirror a subclass's copy of its records through the
 * pure virtual accessors, and the slots turn clicks, double clicks and check toggles into record
 * edits. Each edit by the user ends in sigChanged. Refilling and reshowing rows run under a
 * QSignalBlocker so the table's own cell signals do not count as edits. setButtons wires all the
 * slots. Until it runs, m_edit and m_remove stay null and slotCurrent skips them.
 */
#include "dialogs/rules/panel_list_table.h"

#include "dialogs/rules/list_table_p.h"

#include <QPushButton>
#include <QSignalBlocker>

#include <algorithm>

PanelListTable::PanelListTable(QWidget *parent, const char *name) : QTableWidget(parent) {
    setObjectName(QLatin1String(name));
    listtable::setup(this);
}

// Cell signals are connected here as well, so the table reacts to nothing until it has buttons.
// Edit and Remove start disabled.
void PanelListTable::setButtons(QPushButton *add, QPushButton *edit, QPushButton *remove) {
    m_edit = edit;
    m_remove = remove;
    connect(this, &QTableWidget::currentCellChanged, this, &PanelListTable::slotCurrent);
    connect(this, &QTableWidget::cellChanged, this, &PanelListTable::slotValueChanged);
    connect(this, &QTableWidget::cellDoubleClicked, this, &PanelListTable::slotProperties);
    connect(add, &QPushButton::clicked, this, &PanelListTable::slotAdd);
    connect(remove, &QPushButton::clicked, this, &PanelListTable::slotRemove);
    connect(edit, &QPushButton::clicked, this, &PanelListTable::slotProperties);
    remove->setEnabled(false);
    edit->setEnabled(false);
}

// The blocker also silences currentCellChanged, which is why slotCurrent is called at the end to
// set the buttons and report the current row.
void PanelListTable::showRecords() {
    // Owners save on sigChanged; filling the table is no change.
    const QSignalBlocker block(this);
    setRowCount(0);
    setRowCount(recordCount());
    for (int row = 0; row < rowCount(); ++row)
        showRow(row);
    slotCurrent();
}

void PanelListTable::readChecks() {
    // Only indexes with both a record and a row are read, in case the two counts differ.
    const int rows = std::min(recordCount(), rowCount());
    for (int row = 0; row < rows; ++row)
        refreshDisabled(row);
}

void PanelListTable::showRow(int row) {
    const QSignalBlocker block(this);
    // Blocked so that writing the check item does not come back through cellChanged as a toggle by
    // the user.
    listtable::setRow(this, row, recordDisabled(row), recordText(row));
}

void PanelListTable::refreshDisabled(int row) {
    if (row < 0 || row >= recordCount() || !item(row, listtable::Check))
        return;
    // Written only when it differs: the copy stays shared with the last saved list.
    const bool disabled = listtable::rowDisabled(this, row);
    if (recordDisabled(row) != disabled)
        setRecordDisabled(row, disabled);
}

void PanelListTable::slotCurrent() {
    // reportRecord also receives -1 and rows without a record, so overrides must accept both.
    const bool current = currentRow() >= 0;
    if (m_edit)
        m_edit->setEnabled(current);
    if (m_remove)
        m_remove->setEnabled(current);
    reportRecord(currentRow());
}

void PanelListTable::slotValueChanged(int row, int column) {
    if (column != listtable::Check)
        return;
    // A toggle on a row without a record is still reported but changes nothing and emits no
    // sigChanged.
    if (row < 0 || row >= recordCount()) {
        reportRecord(row);
        return;
    }
    refreshDisabled(row);
    reportRecord(row);
    emit sigChanged();
}

void PanelListTable::slotAdd() {
    // A cancelled dialog leaves table and copy alone. On success the record is already appended,
    // so with 3 records the new row is 3, matching its index.
    if (!addRecord())
        return;
    const int row = rowCount();
    {
        // Blocked so the empty row emits nothing before showRow fills it.
        const QSignalBlocker block(this);
        insertRow(row);
        rowInserted(row);
    }
    showRow(row);
    recordAdded(row);
    emit sigChanged();
}

void PanelListTable::slotProperties() {
    const int row = currentRow();
    if (row < 0 || row >= recordCount())
        return;
    // The shown check goes into the copy before the dialog opens, so the dialog edits the record
    // as displayed.
    refreshDisabled(row);
    if (!editRecord(row))
        return;
    showRow(row);
    reportRecord(row);
    emit sigChanged();
}

void PanelListTable::slotRemove() {
    // By position: with two equal records the row and the record removed are the same one.
    const int row = currentRow();
    if (row < 0 || row >= recordCount())
        return;
    removeRecordRow(row);
}

void PanelListTable::removeRecordRow(int row) {
    removeRecord(row);
    {
        const QSignalBlocker block(this);
        removeRow(row);
    }
    // The blocked removal emitted no currentCellChanged, so buttons and report are refreshed here.
    slotCurrent();
    emit sigChanged();
}
