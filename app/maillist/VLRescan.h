#pragma once
// New verdicts for every row once the rules changed (a list, a filter, the tools' settings),
// worked through a slice at a time from the event loop, so that a big list does not hold the
// window for the seconds a pass takes. The rows are those listed when the pass began
// (VLRowPass): rows that leave meanwhile are passed over, and rows that come meanwhile were
// judged under the new rules already. A few rows ahead of the one scanned have their
// classifier's verdict worked out on its own thread.

#include "app/maillist/VLRowPass.h"

#include "data/data_email.h"

#include <QElapsedTimer>
#include <QObject>
#include <QTimer>

#include <deque>
#include <functional>
#include <utility>

class VLMailTable;
class VLScannerItem;

class VLRescan : public QObject {
    Q_OBJECT
public:
    // Rows whose verdict is asked for ahead of the one scanned.
    static constexpr int kAhead = 32;

    // rescanned: what the owner does to each row after its scan (its hiding).
    VLRescan(VLMailTable *table, std::function<void(VLScannerItem *)> rescanned, QObject *parent);

    // Begins a pass over every row; a pass under way begins again at its first row under
    // the rules as they are now.
    void start();
    // Carries a pass under way to its end now, for whoever acts on the verdicts.
    void finish();
    [[nodiscard]] bool busy() const { return m_busy; }
    // How long one slice may work (for tests: 0 scans one row per slice).
    void setSliceMs(int ms) { m_sliceMs = ms; }

Q_SIGNALS:
    // The pass is over: every row listed at its start that is still listed has its verdict.
    void sigDone();

private:
    // Works until the pass is over (true) or, with a clock, the slice is spent.
    bool work(const QElapsedTimer *clock);
    void slice();
    // Rebuilds the next rows' messages and asks for their verdicts ahead.
    void lookAhead();

    VLMailTable *m_table;
    std::function<void(VLScannerItem *)> m_rescanned;
    QTimer m_sliceTimer;
    int m_sliceMs = VLRowPass::kSliceMs;
    bool m_busy = false;
    VLRowPass m_pass;
    qsizetype m_nextAhead = 0;
    // The messages of the rows just ahead (by their places in the pass), as rebuilt for their
    // verdicts ahead: the scan takes the same texts.
    std::deque<std::pair<qsizetype, DataEmailMessage>> m_ahead;
};
