#include "app/maillist/VLRescan.h"

#include "app/maillist/VLMailTable.h"
#include "app/maillist/VLScannerItem.h"
#include "engine/VLScanner.h"

VLRescan::VLRescan(VLMailTable *table, std::function<void(VLScannerItem *)> rescanned, QObject *parent)
    : QObject(parent), m_table(table), m_rescanned(std::move(rescanned)) {
    m_sliceTimer.setSingleShot(true);
    m_sliceTimer.setInterval(0);
    connect(&m_sliceTimer, &QTimer::timeout, this, &VLRescan::slice);
}

void VLRescan::start() {
    VLScanner &scanner = VLScanner::self();
    if (m_busy)
        // What the rows scanned so far changed in the lists is saved; the colours are taken anew.
        scanner.finish();
    else
        scanner.begin();
    m_busy = true;
    m_keys.clear();
    m_ahead.clear();
    m_next = m_nextAhead = 0;
    const int rows = m_table->numVirtualRows();
    m_keys.reserve(rows);
    for (int row = 0; row < rows; ++row)
        if (const VLScannerItem *item = m_table->scannerItem(row))
            m_keys.append(item->key());
    m_sliceTimer.start();
}

void VLRescan::finish() {
    if (!m_busy)
        return;
    m_sliceTimer.stop();
    work(nullptr);
}

void VLRescan::slice() {
    QElapsedTimer clock;
    clock.start();
    m_table->holdPaintingAWhile();
    if (!work(&clock))
        m_sliceTimer.start();
}

void VLRescan::lookAhead() {
    VLScanner &scanner = VLScanner::self();
    while (m_nextAhead < m_keys.size() && m_nextAhead - m_next < kAhead) {
        const QString &key = m_keys.at(m_nextAhead++);
        if (const VLScannerItem *item = VLScannerItem::findMessage(key)) {
            m_ahead.emplace_back(key, item->message());
            scanner.scanAhead(m_ahead.back().second, VLScanner::ListedRows);
        }
    }
}

bool VLRescan::work(const QElapsedTimer *clock) {
    VLScanner &scanner = VLScanner::self();
    // At least one row a slice, then as many as the slice allows.
    for (bool first = true; m_next < m_keys.size(); first = false) {
        if (!first && clock && clock->elapsed() >= m_sliceMs)
            return false;
        lookAhead();
        const QString &key = m_keys.at(m_next++);
        if (m_ahead.empty() || m_ahead.front().first != key)
            continue; // gone before its message was rebuilt
        const DataEmailMessage message = std::move(m_ahead.front().second);
        m_ahead.pop_front();
        VLScannerItem *item = VLScannerItem::findMessage(key);
        if (!item)
            continue; // gone since
        // A row not yet counted at the end of its list stays new.
        const bool isNew = item->status().isNew;
        scanner.scan(message, item->status());
        item->status().isNew = isNew;
        m_rescanned(item);
        item->statusCell()->setText(item->status().status);
    }
    m_busy = false;
    m_keys.clear();
    m_ahead.clear();
    scanner.finish();
    m_table->endPaintHold();
    Q_EMIT sigDone();
    return true;
}
