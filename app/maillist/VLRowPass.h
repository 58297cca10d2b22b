#pragma once
// A pass over the rows of the mail table, a slice at a time from the event loop, and the one
// way of following a row while the table changes under it. A row is named by what it shows
// and which row it is (VLRowRef): found again wherever a sort or a removal moved it, and not
// at all once it has left, even when a later row shows a message under the same key. The
// pass is over the rows listed when it began; rows that come meanwhile are not in it.

#include <QElapsedTimer>
#include <QList>
#include <QString>

#include <functional>

class VLMailTable;
class VLScannerItem;

struct VLRowRef {
    QString key;        // the row's VLScannerItem::key()
    quint64 serial = 0; // the row's VLScannerItem::serial()

    // The row of item (none for null).
    static VLRowRef of(const VLScannerItem *item);
    // The row, while it is still in table; else null.
    [[nodiscard]] VLScannerItem *find(const VLMailTable *table) const;
};

class VLRowPass {
public:
    // About this much work at a time between turns of the event loop: short enough that
    // painting and input are served, long enough that a pass over a big list ends soon. What
    // else the list works through in slices takes the same.
    static constexpr int kSliceMs = 12;

    // Each row's work: the row as the pass began, and its item now, or null once it has left.
    using Step = std::function<void(const VLRowRef &row, VLScannerItem *item)>;

    // Begins a pass over the rows table holds now, those for which take says yes (all
    // without it).
    void begin(const VLMailTable *table, const std::function<bool(const VLScannerItem *)> &take = {});
    // Gives the next rows their step until every row has had it (true) or, with a clock, the
    // slice of sliceMs is spent (false; the next call goes on). At least one row is taken
    // each call; the clock is looked at every lookEvery rows.
    bool run(const Step &step, const QElapsedTimer *clock = nullptr, int sliceMs = 0, int lookEvery = 1);
    void clear();

    // The rows of the pass, and the place of the next one to have its step.
    [[nodiscard]] qsizetype size() const { return m_rows.size(); }
    [[nodiscard]] qsizetype next() const { return m_next; }
    [[nodiscard]] const VLRowRef &at(qsizetype i) const { return m_rows.at(i); }

private:
    const VLMailTable *m_table = nullptr;
    QList<VLRowRef> m_rows;
    qsizetype m_next = 0;
};
