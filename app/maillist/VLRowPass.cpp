#include "app/maillist/VLRowPass.h"

#include "app/maillist/VLMailTable.h"
#include "app/maillist/VLScannerItem.h"

VLRowRef VLRowRef::of(const VLScannerItem *item) {
    return item ? VLRowRef{item->key(), item->serial()} : VLRowRef{};
}

VLScannerItem *VLRowRef::find(const VLMailTable *table) const {
    // A row in the table is its item's there: one taken out or deleted with its row is not.
    // (Its place is not looked up: that may cost a search of the whole table.)
    VLScannerItem *item = VLScannerItem::findMessage(key);
    return item && item->serial() == serial && item->tableWidget() == table ? item : nullptr;
}

void VLRowPass::begin(const VLMailTable *table, const std::function<bool(const VLScannerItem *)> &take) {
    m_table = table;
    m_rows.clear();
    m_next = 0;
    const int rows = table->numVirtualRows();
    m_rows.reserve(rows);
    for (int row = 0; row < rows; ++row)
        if (const VLScannerItem *item = table->scannerItem(row); item && (!take || take(item)))
            m_rows.append(VLRowRef::of(item));
}

bool VLRowPass::run(const Step &step, const QElapsedTimer *clock, int sliceMs, int lookEvery) {
    for (int steps = 0; m_next < m_rows.size(); ++steps) {
        if (clock && steps > 0 && steps % lookEvery == 0 && clock->elapsed() >= sliceMs)
            return false;
        const VLRowRef &row = m_rows.at(m_next++);
        step(row, row.find(m_table));
    }
    return true;
}

void VLRowPass::clear() {
    m_rows.clear();
    m_next = 0;
}
