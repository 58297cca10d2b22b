/*
 * Gives the table's rows new verdicts a time slice at a time. start opens a scanner session, or
 * finishes the one a pass under way had, and arms a zero-delay single-shot timer. Each slice holds
 * the table's painting and calls work until its clock is spent, rearming the timer if the pass is
 * not over. Each scanned row takes the message that lookAhead rebuilt and queued for it. A
 * finished pass clears its state, finishes the scanner and releases painting before sigDone.
 */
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
    m_ahead.clear();
    m_nextAhead = 0;
    m_pass.begin(m_table);
    m_sliceTimer.start();
}

void VLRescan::finish() {
    if (!m_busy)
        return;
    m_sliceTimer.stop();
    // With no clock, work runs the whole remaining pass before returning.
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
    // Keeps at most kAhead places queued past next(): with next() at 10, places up to 41 are
    // queued.
    while (m_nextAhead < m_pass.size() && m_nextAhead - m_pass.next() < kAhead) {
        const qsizetype at = m_nextAhead++;
        if (const VLScannerItem *item = m_pass.at(at).find(m_table)) {
            m_ahead.emplace_back(at, item->message());
            scanner.scanAhead(m_ahead.back().second, VLScanner::ListedRows);
        }
    }
}

bool VLRescan::work(const QElapsedTimer *clock) {
    VLScanner &scanner = VLScanner::self();
    const bool over = m_pass.run(
        [&](const VLRowRef &, VLScannerItem *item) {
            // The place of the row just handed in, one before next().
            const qsizetype at = m_pass.next() - 1;
            lookAhead();
            // A row whose item was gone when lookAhead reached it has nothing queued, so the front
            // belongs to a later place and stays.
            if (m_ahead.empty() || m_ahead.front().first != at)
                return; // gone before its message was rebuilt
            const DataEmailMessage message = std::move(m_ahead.front().second);
            m_ahead.pop_front();
            if (!item)
                return; // gone since
            // A row not yet counted at the end of its list stays new.
            const bool isNew = item->status().isNew;
            scanner.scan(message, item->status());
            item->status().isNew = isNew;
            m_rescanned(item);
            item->statusCell()->setText(item->status().status);
        },
        clock, m_sliceMs);
    if (!over)
        return false;
    m_busy = false;
    m_pass.clear();
    m_ahead.clear();
    scanner.finish();
    m_table->endPaintHold();
    Q_EMIT sigDone();
    return true;
}
