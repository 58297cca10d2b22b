/*
 * Fills, filters and sorts the mail-log table, and keeps its column widths across sessions. Cells
 * go into rows the caller has already created through add. display then hides the rows older than
 * the chosen period. A header click sorts the rows and applies that filter again, since hidden
 * state belongs to a row position. The hidden Ident column of the current row decides what
 * sigCanRestore reports.
 */
#include "app/messages/VLMailLogPage.h"

#include "app/maillist/VLDateItem.h"
#include "app/records/app_clock.h"
#include "app/records/vl_file_cache.h"

#include "data/data_email.h"
#include "data/time_units.h"
#include "data/vl_settings.h"

#include <QHeaderView>
#include <QSignalBlocker>

#include <iterator>

namespace {

// How far before today's midnight each period starts.
constexpr qint64 kPeriodStart[] = {0, 6 * kSecondsPerDay, 13 * kSecondsPerDay, 27 * kSecondsPerDay,
                                   55 * kSecondsPerDay};

const QString kStatisticsGroup = QStringLiteral("statistics");
const QString kWidths = QStringLiteral("columnWidths");

QTableWidgetItem *textCell(const QString &text) {
    auto *cell = new QTableWidgetItem(text);
    cell->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable);
    return cell;
}

// YES when the record's logging bits include bit, NO otherwise.
QTableWidgetItem *flagCell(int logging, int bit) {
    return textCell((logging & bit) ? QStringLiteral("YES") : QStringLiteral("NO"));
}

} // namespace

VLMailLogPage::VLMailLogPage(QWidget *parent, const char *name) : QTableWidget(0, ColumnCount, parent) {
    setObjectName(QLatin1String(name));
    setHorizontalHeaderLabels({QStringLiteral("First Processed"), QStringLiteral("From"),
                               QStringLiteral("To"), QStringLiteral("Subject"), QStringLiteral("Status"),
                               QStringLiteral("Bounced"), QStringLiteral("Deleted"),
                               QStringLiteral("Reported"), QStringLiteral("Ident")});
    verticalHeader()->hide();
    setSelectionBehavior(QAbstractItemView::SelectRows);
    setSelectionMode(QAbstractItemView::ExtendedSelection);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    // One line a record, however long its sender or subject.
    setWordWrap(false);
    horizontalHeader()->setSectionsMovable(true);
    horizontalHeader()->setSectionsClickable(true);
    horizontalHeader()->setSortIndicatorShown(false);
    // The identifier is kept for slotCurrent but never shown.
    setColumnHidden(Ident, true);

    VLSettings settings;
    settings.beginGroup(kStatisticsGroup);
    const QStringList widths = settings.value(kWidths).toStringList();
    settings.endGroup();
    // A stored list shorter than the columns leaves the rest at their defaults; extra entries are
    // ignored.
    for (int column = 0; column < widths.size() && column < ColumnCount; ++column) {
        bool ok = false;
        const int width = widths.at(column).toInt(&ok);
        // An entry that is no width keeps the column's default instead of collapsing it.
        if (ok && width >= 0)
            setColumnWidth(column, width);
    }

    connect(horizontalHeader(), &QHeaderView::sectionClicked, this, &VLMailLogPage::slotClickHeader);
    // Only the new row matters; the previous cell is dropped.
    connect(this, &QTableWidget::currentCellChanged, this,
            [this](int row, int column, int, int) { slotCurrent(row, column); });
}

VLMailLogPage::~VLMailLogPage() {
    QStringList widths;
    // Every column is saved, the hidden Ident column too, so the positions line up when they are
    // read back.
    for (int column = 0; column < ColumnCount; ++column)
        widths.append(QString::number(columnWidth(column)));
    VLSettings settings;
    settings.beginGroup(kStatisticsGroup);
    settings.setValue(kWidths, widths);
    settings.endGroup();
}

void VLMailLogPage::add(const DataEmailSummary *record, int row) {
    // The row must already exist. add never grows the table, and an out-of-range row is silently
    // skipped.
    if (row < 0 || row >= rowCount())
        return;
    setItem(row, FirstProcessed, new VLDateItem(qint64(record->processed)));
    setItem(row, From, textCell(record->encFrom));
    setItem(row, To, textCell(record->to));
    setItem(row, Subject, textCell(record->encSubject));
    setItem(row, Status, textCell(record->status));
    setItem(row, Bounced, flagCell(record->logging, DataEmailStatus::LogBounce));
    setItem(row, Deleted, flagCell(record->logging, DataEmailStatus::LogDelete));
    setItem(row, Reported, flagCell(record->logging, DataEmailStatus::LogTMReport));
    setItem(row, Ident, textCell(record->ident));
}

void VLMailLogPage::display(int period) {
    if (period >= 0)
        m_period = period;
    const qint64 now = AppClock::now();
    // Midnight of today, counted in whole days from the epoch, so a period starts on a day
    // boundary and not at the current time of day.
    const qint64 start = now - now % kSecondsPerDay;
    const bool known = m_period >= 0 && m_period < int(std::size(kPeriodStart));
    // Example: period 1 puts the threshold six days before today's midnight, so today and the six
    // days before it (a week) stay shown. An unknown period gives threshold 0, which hides nothing
    // dated.
    const qint64 threshold = known ? start - kPeriodStart[m_period] : 0;
    // Signals are held and painting is off while many rows change, then the view is repainted
    // once.
    const QSignalBlocker blocker(this);
    setUpdatesEnabled(false);
    for (int row = 0; row < rowCount(); ++row) {
        const auto *date = dynamic_cast<const VLDateItem *>(item(row, FirstProcessed));
        // A row with no date cell counts as time 0, so it stays shown only when nothing is
        // filtered.
        const qint64 time = date ? date->time() : 0;
        setRowHidden(row, time < threshold);
    }
    setUpdatesEnabled(true);
    viewport()->update();
}

void VLMailLogPage::slotClickHeader(int column) {
    Qt::SortOrder order = Qt::AscendingOrder;
    // A new column sorts ascending. The same column again sorts descending and is forgotten, so a
    // third click sorts ascending again.
    if (column != m_sortedColumn) {
        m_sortedColumn = column;
    } else {
        order = Qt::DescendingOrder;
        m_sortedColumn = -1;
    }
    sortItems(column, order);
    horizontalHeader()->setSortIndicatorShown(true);
    horizontalHeader()->setSortIndicator(column, order);
    // Hidden rows are held by position, and the rows have moved.
    display(-1);
}

void VLMailLogPage::slotCurrent(int row, int) {
    const QTableWidgetItem *cell = row >= 0 ? item(row, Ident) : nullptr;
    const QString ident = cell ? cell->text() : QString();
    if (!ident.isEmpty() && VLFileCache::self()->exists(ident))
        Q_EMIT sigCanRestore(ident);
    else
        Q_EMIT sigCanRestore(QString());
}
