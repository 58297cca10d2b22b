/*
 * Keeps each mail-table row's model and its cells in step with the table. A static map from a
 * message's key to the newest row made for it lets other code find a row, and the serial drawn at
 * construction tells apart rows under the same key. insertTableRow puts the item in column 0 and
 * each cell at its code's column with signals blocked, then repaints once. removeTableRow takes
 * them out again without deleting them, and m_placed decides whether the destructor deletes the
 * cells itself. The box setters, verdict methods and learning ticks change the check cells and the
 * junk and legitimate flags, while updateTableRow refills the cells from the packed message and
 * the status.
 */
#include "app/maillist/VLScannerItem.h"

#include "app/maillist/VLCheckTableItem.h"
#include "app/maillist/VLDateItem.h"
#include "app/maillist/VLLearningItem.h"
#include "app/maillist/VLMailTable.h"
#include "app/maillist/VLSizeItem.h"
#include "app/maillist/VLStatusItem.h"
#include "app/maillist/VLTableItem.h"
#include "data/store_tools.h"

#include <QSignalBlocker>

#include <cstdio>

// One row per key: inserting a later row for the same key replaces the entry, and a destructor
// erases the entry only while it still points at its own item.
QHash<QString, VLScannerItem *> VLScannerItem::m_messageMap;

namespace {

// The flags leave out Qt::ItemIsEditable, so these cells can be selected but not edited in place.
VLTextItem *textCell() {
    auto *cell = new VLTextItem;
    cell->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable);
    return cell;
}

// Report and SpamCop boxes may have been removed for good and left null, so every change to them
// goes through this check.
void check(VLCheckTableItem *box, bool on) {
    if (box)
        box->setChecked(on);
}

} // namespace

// m_learning is built from m_status, which is declared earlier in the class and so is already
// constructed when this initializer runs; keep that declaration order.
VLScannerItem::VLScannerItem(VLMailTable *table, const QString &account, const DataEmailMessage &message)
    : QTableWidgetItem(Type), m_table(table), m_account(account), m_message(message), m_key(message.unique()),
      m_size(new VLSizeItem(message)), m_sent(new VLDateItem), m_statusCell(new VLStatusItem(this)),
      m_accountCell(textCell()), m_from(textCell()), m_subject(textCell()), m_delete(new VLCheckTableItem),
      m_bounce(new VLCheckTableItem), m_blacklist(new VLCheckTableItem), m_friends(new VLCheckTableItem),
      m_report(new VLCheckTableItem), m_spamCop(new VLCheckTableItem),
      m_learning(new VLLearningItem(table, QString(), m_status)) {
    // The counter only grows, so no two items share a serial. The first item gets 1, which leaves
    // 0, VLRowRef's default and the serial of the ref of null, meaning no row.
    static quint64 made = 0;
    m_serial = ++made;
    setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable);
    // Overwrites any older row's entry: when a message is listed again, findMessage returns the
    // newer row.
    m_messageMap.insert(m_key, this);
}

VLScannerItem::~VLScannerItem() {
    // A newer row of the same message may have taken the key over.
    const auto entry = m_messageMap.constFind(m_key);
    if (entry != m_messageMap.cend() && entry.value() == this)
        m_messageMap.erase(entry);
    // Placed cells belong to the table, which deletes them with the row.
    if (!m_placed)
        for (const Placed &p : cells())
            delete p.cell;
}

// A shared empty identity stands in when none was set, so callers always get a valid reference.
const AccountIdentity &VLScannerItem::listedFrom() const {
    static const AccountIdentity none;
    return m_listedFrom ? *m_listedFrom : none;
}

void VLScannerItem::setListedFrom(const AccountIdentity &identity) {
    // Rows come a mailbox at a time: the identity of the row before is almost always this one.
    static std::weak_ptr<const AccountIdentity> last;
    // Only the rows holding the last identity keep it alive; once they are all gone, lock() yields
    // null and a fresh copy is made. Example: rows from mailboxes A, A, B, A make three shared
    // copies: A, then B, then A again.
    std::shared_ptr<const AccountIdentity> shared = last.lock();
    if (!shared || *shared != identity) {
        shared = std::make_shared<const AccountIdentity>(identity);
        last = shared;
    }
    m_listedFrom = std::move(shared);
}

VLScannerItem *VLScannerItem::findMessage(const QString &unique) {
    // value() with a default inserts nothing for a key that has no row and returns null.
    return m_messageMap.value(unique, nullptr);
}

VLScannerItem *VLScannerItem::findShowing(const DataEmailMessage &message) {
    VLScannerItem *item = findMessage(message.unique());
    return item && item->shows(message) ? item : nullptr;
}

bool VLScannerItem::shows(const DataEmailMessage &message) const {
    // A field counts as different only when both sides know it. Example: a listedSize of 1200
    // against -1 does not differ, while 1200 against 1300 does and makes shows() false.
    const auto differ = [](auto mine, auto theirs, auto unknown) {
        return mine != unknown && theirs != unknown && mine != theirs;
    };
    return m_message.identifier() == message.identifier() &&
           !differ(m_message.listedSize, message.listedSize, qint64(-1)) &&
           !differ(m_message.uidValidity, message.uidValidity, quint32(0));
}

VLScannerItem::Cells VLScannerItem::cells() const {
    // The eleven cells every row has come first; up to six optional ones follow, 17 at most, which
    // fits the array's inline size.
    Cells out{{m_size, VLMailTable::Size},           {m_sent, VLMailTable::Sent},
              {m_statusCell, VLMailTable::Status},   {m_accountCell, VLMailTable::Account},
              {m_from, VLMailTable::From},           {m_subject, VLMailTable::Subject},
              {m_delete, VLMailTable::Delete},       {m_bounce, VLMailTable::Bounce},
              {m_blacklist, VLMailTable::Blacklist}, {m_friends, VLMailTable::Friends},
              {m_learning, VLMailTable::Learning}};
    // Cells made only while their column shows, and boxes removed for good.
    const Placed optional[] = {{m_to, VLMailTable::To},           {m_priority, VLMailTable::Priority},
                               {m_arrived, VLMailTable::Arrived}, {m_attachments, VLMailTable::Attachments},
                               {m_report, VLMailTable::Report},   {m_spamCop, VLMailTable::SpamCop}};
    for (const Placed &placed : optional)
        if (placed.cell)
            out.append(placed);
    return out;
}

// ---------------------------------------------------------------- the row in the table

void VLScannerItem::insertTableRow(int row, bool showHidden) {
    // Placing again takes the cells out of their old place first, then the item itself, the order
    // the class requires.
    if (m_placed)
        removeTableRow();
    if (QTableWidget *owner = tableWidget())
        owner->takeItem(owner->row(this), column());
    // The row is out of the table here, as matchShownColumns requires, so dropping a cell cannot
    // leave the table holding it.
    matchShownColumns();
    // Example: placing at row 41 makes the table 42 rows.
    m_table->setNumVirtualRows(row + 1);
    {
        // Placing is no user's change: the table's change signal stays silent, and the view
        // learns of the new cells from one repaint of the row instead of a signal per cell.
        const QSignalBlocker quietTable(m_table);
        const QSignalBlocker quietModel(m_table->model());
        m_table->setItem(row, 0, this);
        for (const Placed &p : cells()) {
            const int col = m_table->mapFieldToCol(p.code);
            // Column 0 is the item's own, and a code with no column gives no position above 0;
            // such a cell is not placed.
            if (col > 0)
                m_table->setItem(row, col, p.cell);
        }
    }
    m_placed = true;
    // Hidden only once the row is in place, so hideRow acts on a filled row.
    if (m_status.hide && !showHidden)
        m_table->hideRow(row);
    // The signals were blocked while placing, so this single repaint is what shows the new cells.
    repaintTableRow();
}

void VLScannerItem::matchShownColumns() {
    bool made = false;
    const auto match = [&](auto *&cell, int code, auto make) {
        const int col = m_table->mapFieldToCol(code);
        // A column counts as shown only when it is mapped and not hidden; made records whether any
        // cell was created, so filling runs only when needed.
        const bool shown = col > 0 && !m_table->isColumnHidden(col);
        if (shown && !cell) {
            cell = make();
            made = true;
        } else if (!shown && cell) {
            delete cell;
            cell = nullptr;
        }
    };
    match(m_to, VLMailTable::To, textCell);
    match(m_priority, VLMailTable::Priority, textCell);
    match(m_arrived, VLMailTable::Arrived, [] { return new VLDateItem; });
    match(m_attachments, VLMailTable::Attachments, textCell);
    // What they show never changes, so a new cell is filled at once, wherever the row is in
    // being filled.
    if (made)
        fillShowOnlyCells();
}

void VLScannerItem::fillShowOnlyCells() {
    if (m_to)
        m_to->setText(m_message.showTo());
    if (m_priority)
        m_priority->setText(m_message.priority);
    if (m_arrived)
        m_arrived->setDate(m_message.arrived);
    if (m_attachments)
        m_attachments->setText(m_message.attachments ? QStringLiteral("Yes") : QStringLiteral("None"));
}

void VLScannerItem::removeTableRow() {
    const QSignalBlocker quiet(m_table);
    // -1 when the item is not in this table; each cell then falls back to its own row and column.
    const int row = tableWidget() == m_table ? this->row() : -1;
    for (const Placed &p : cells()) {
        // Cells never placed, or already taken out, are left alone.
        if (p.cell->tableWidget() != m_table)
            continue;
        // The cell is where its code's column is, in this item's row; searching the table
        // for it would cost a scan of every cell.
        const int col = m_table->mapFieldToCol(p.code);
        // The direct lookup is a single cell read; the fallback covers a cell that is no longer at
        // its code's column in this row.
        if (row >= 0 && m_table->item(row, col) == p.cell)
            m_table->takeItem(row, col);
        else
            m_table->takeItem(p.cell->row(), p.cell->column());
    }
    m_placed = false;
}

void VLScannerItem::updateTableRow() {
    {
        // Filling is no user's change, and the row is repainted once at the end.
        const QSignalBlocker quietTable(m_table);
        // m_table may be null here; a QSignalBlocker on null blocks nothing.
        const QSignalBlocker quietModel(m_table ? m_table->model() : nullptr);
        m_statusCell->setText(m_status.status);
        m_accountCell->setText(m_account);
        m_sent->setDate(m_message.date);
        m_from->setText(m_message.encFrom);
        m_subject->setText(m_message.encSubject);
        fillShowOnlyCells();
    }

    // The boxes the verdict asks for are checked, unless the user set or cleared them: the
    // row is filled again after a late lookup answer and after an options change, and what
    // the user chose stays.
    if (m_status.delete_ == 1)
        m_delete->offer(true);
    if (m_status.bounce == 1)
        m_bounce->offer(true);
    if (m_status.isFriend || m_status.markFriend)
        m_friends->offer(true);
    if (m_status.isBlacklist || m_status.markBlacklist)
        m_blacklist->offer(true);

    // The learning ticks are only ever set here, never cleared, so a refill keeps the user's
    // ticks.
    if (m_status.learnSpam)
        m_learning->setChecked1(true);
    if (m_status.learnLegit)
        m_learning->setChecked2(true);

    // The logging bits take precedence. Only when neither verdict bit is set do the learning
    // fields decide; for example, with LogJunkVerdicts alone the row is junk whatever learnLegit
    // says.
    m_legitimate = (m_status.logging & DataEmailStatus::LogLegitVerdicts) != 0;
    m_junk = (m_status.logging & DataEmailStatus::LogJunkVerdicts) != 0;
    if (!m_legitimate && !m_junk) {
        m_legitimate = m_status.learnLegit != 0;
        m_junk = m_status.learnSpam != 0;
    }
    repaintTableRow();
}

void VLScannerItem::repaintTableRow() {
    // Nothing to paint unless the item sits in this table and the table is painting now; a hidden
    // row is skipped too.
    if (tableWidget() != m_table || !m_table->paintsNow())
        return;
    const int row = this->row();
    if (row < 0 || m_table->isRowHidden(row))
        return;
    QWidget *viewport = m_table->viewport();
    // Only the strip of this row is invalidated: from x 0 across the viewport's full width, at the
    // row's position and height.
    viewport->update(0, m_table->rowViewportPosition(row), viewport->width(), m_table->rowHeight(row));
}

void VLScannerItem::setMessageRead() {
    m_messageRead = true;
    repaintTableRow();
}

// ---------------------------------------------------------------- boxes

bool VLScannerItem::isDeleteChecked() const {
    return m_delete->isChecked();
}

bool VLScannerItem::isBounceChecked() const {
    return m_bounce->isChecked();
}

bool VLScannerItem::isBlacklistChecked() const {
    return m_blacklist->isChecked();
}

bool VLScannerItem::isFriendChecked() const {
    return m_friends->isChecked();
}

bool VLScannerItem::isReportChecked() const {
    return m_report && m_report->isChecked();
}

bool VLScannerItem::isSpamCopChecked() const {
    return m_spamCop && m_spamCop->isChecked();
}

void VLScannerItem::setDeleteChecked(const QString &, bool on) {
    m_delete->setChecked(on);
}

void VLScannerItem::setBounceChecked(const QString &, bool on) {
    m_bounce->setChecked(on);
}

void VLScannerItem::setReportChecked(const QString &, bool on) {
    check(m_report, on);
}

void VLScannerItem::setSpamCopChecked(const QString &, bool on) {
    check(m_spamCop, on);
}

bool VLScannerItem::isFromSender(const QString &address) const {
    // A null address matches every row, but an empty string that is not null goes on to the
    // comparisons below.
    if (address.isNull())
        return true;
    // Without a bare address, the whole From value must match exactly, case included.
    if (m_message.rawFrom.isEmpty())
        return address == m_message.from;
    return address.compare(m_message.rawFrom, Qt::CaseInsensitive) == 0;
}

void VLScannerItem::setBlacklistChecked(const QString &address, bool on) {
    if (!isFromSender(address))
        return;
    m_blacklist->setChecked(on);
    // Turning the box off touches nothing else; turning it on also clears Friends, ticks Delete
    // and makes the verdict junk.
    if (!on)
        return;
    m_friends->setChecked(false);
    m_delete->setChecked(true);
    m_junk = true;
    m_legitimate = false;
}

void VLScannerItem::setFriendChecked(const QString &address, bool on) {
    if (!isFromSender(address))
        return;
    m_friends->setChecked(on);
    // Turning the box on clears every box that acts against the message, and the spam learning
    // tick, then makes the verdict legitimate.
    if (!on)
        return;
    m_blacklist->setChecked(false);
    m_delete->setChecked(false);
    m_bounce->setChecked(false);
    check(m_report, false);
    check(m_spamCop, false);
    m_learning->setChecked1(false);
    m_legitimate = true;
    m_junk = false;
}

void VLScannerItem::markForDeletion() {
    m_delete->setChecked(true);
}

void VLScannerItem::markForBouncing() {
    m_bounce->setChecked(true);
}

void VLScannerItem::clearReportChecked() {
    check(m_report, false);
}

void VLScannerItem::clearSpamCopChecked() {
    check(m_spamCop, false);
}

void VLScannerItem::disableReport() {
    if (!m_report)
        return;
    // The reported state is written into the status before the box is deleted, because once it is
    // gone isReportChecked reads false.
    if (m_report->isChecked())
        m_status.logging |= DataEmailStatus::LogTMReport;
    if (QTableWidget *owner = m_report->tableWidget()) {
        const QSignalBlocker quiet(owner);
        // takeItem hands ownership back, so the delete below is what frees the cell; the blocker
        // keeps the removal from reaching the table's change signal.
        owner->takeItem(owner->row(m_report), owner->column(m_report));
    }
    delete m_report;
    m_report = nullptr;
}

void VLScannerItem::disableSpamCop() {
    if (!m_spamCop)
        return;
    if (QTableWidget *owner = m_spamCop->tableWidget()) {
        const QSignalBlocker quiet(owner);
        owner->takeItem(owner->row(m_spamCop), owner->column(m_spamCop));
    }
    delete m_spamCop;
    m_spamCop = nullptr;
}

// ---------------------------------------------------------------- verdicts

void VLScannerItem::showStatusText() {
    // A verdict is no user's change of a cell: the table's change signal stays silent, while
    // the view still repaints the cell.
    const QSignalBlocker quiet(m_statusCell->tableWidget());
    m_statusCell->setText(m_status.status);
}

void VLScannerItem::setAsJunk() {
    const DataToolsLearning &learning = StoreTools::tools()->learning;
    if (learning.learn.markBlacklist)
        m_blacklist->setChecked(true);
    if (learning.learn.markDelete)
        m_delete->setChecked(true);
    if (learning.learn.markBounce)
        m_bounce->setChecked(true);
    if (learning.learn.markTallowmark)
        check(m_report, true);
    if (learning.learn.markSpamCop)
        check(m_spamCop, true);
    // A verdict other than none or legitimate keeps its text and class; only the boxes and the
    // flags change. The row colour stays empty unless both spam options ask for it.
    if (m_status.klass == DataEmailStatus::KlassNone || m_status.klass == DataEmailStatus::KlassLegit) {
        m_status.status = tr("Junk");
        m_status.klass = DataEmailStatus::KlassJunk;
        m_status.bgColor =
            learning.spam.doAction && learning.spam.colorRow ? learning.spam.useColor : QString();
    }
    m_legitimate = false;
    m_junk = true;
    showStatusText();
}

void VLScannerItem::setAsLegitimate() {
    const DataToolsLearning &learning = StoreTools::tools()->learning;
    {
        // With the table's change signal blocked, these box changes are not taken for user clicks.
        const QSignalBlocker quiet(m_table);
        if (learning.learn.addFriend)
            m_friends->setChecked(true);
        m_blacklist->setChecked(false);
        m_delete->setChecked(false);
        check(m_report, false);
        check(m_spamCop, false);
        m_bounce->setChecked(false);
    }
    if (m_status.klass == DataEmailStatus::KlassNone || m_status.klass == DataEmailStatus::KlassJunk) {
        m_status.status = tr("Legitimate");
        m_status.klass = DataEmailStatus::KlassLegit;
        m_status.bgColor =
            learning.legit.doAction && learning.legit.colorRow ? learning.legit.useColor : QString();
    }
    m_legitimate = true;
    m_junk = false;
    showStatusText();
}

void VLScannerItem::setAsUnknown() {
    // Only a junk or legitimate verdict is cleared; any other verdict stays.
    if (m_status.klass == DataEmailStatus::KlassJunk || m_status.klass == DataEmailStatus::KlassLegit) {
        m_status.status.clear();
        m_status.klass = DataEmailStatus::KlassNone;
        m_status.bgColor.clear();
    }
    m_legitimate = false;
    m_junk = false;
    showStatusText();
}

void VLScannerItem::setLearning(DataEmailStatus::Bayes bayes, bool on) {
    // Ticking on leaves exactly one of the two learning ticks set; ticking off clears only the
    // named one.
    if (on) {
        m_learning->setChecked1(bayes == DataEmailStatus::Spam);
        m_learning->setChecked2(bayes == DataEmailStatus::Legitimate);
        if (bayes == DataEmailStatus::Spam)
            setAsJunk();
        else
            setAsLegitimate();
    } else {
        if (bayes == DataEmailStatus::Spam)
            m_learning->setChecked1(false);
        else
            m_learning->setChecked2(false);
        setAsUnknown();
    }
    repaintTableRow();
}

bool VLScannerItem::teachAsSpam() const {
    return m_status.bayesCategory != DataEmailStatus::Spam && m_learning->isChecked1();
}

bool VLScannerItem::teachAsLegitimate() const {
    return m_status.bayesCategory != DataEmailStatus::Legitimate && m_learning->isChecked2();
}

void VLScannerItem::setLogging() {
    if (m_bounce->isChecked())
        m_status.logging |= DataEmailStatus::LogBounce;
    if (m_delete->isChecked())
        m_status.logging |= DataEmailStatus::LogDelete;
    if (m_report && m_report->isChecked())
        m_status.logging |= DataEmailStatus::LogTMReport;
}

void VLScannerItem::doubleToggled(DataEmailStatus::Bayes bayes, int row, bool on) {
    // A tick on a row outside the selection is for that row alone.
    if (tableWidget() == m_table && !isSelected()) {
        m_table->clearSelection();
        if (QItemSelectionModel *selection = m_table->selectionModel())
            selection->setCurrentIndex(m_table->model()->index(this->row(), 0),
                                       QItemSelectionModel::NoUpdate);
    }
    // Every tick is traced to stderr with its kind, row and new state.
    std::fprintf(stderr, "VLScannerItem::slotDoubleToggled%d: row=%d on=%d\n", int(bayes), row, on ? 1 : 0);
    // The verdict is applied before the signal goes out, so listeners see it; setLearning below
    // applies it again along with the ticks.
    if (on) {
        if (bayes == DataEmailStatus::Spam)
            setAsJunk();
        else
            setAsLegitimate();
    }
    // The table may be null, and then no signal is sent.
    if (m_table)
        emit m_table->sigLearningChanged(bayes, on);
    setLearning(bayes, on);
}

void VLScannerItem::slotDoubleToggled1(int row, bool on) {
    // The first learning box stands for spam.
    doubleToggled(DataEmailStatus::Spam, row, on);
}

void VLScannerItem::slotDoubleToggled2(int row, bool on) {
    // The second learning box stands for legitimate.
    doubleToggled(DataEmailStatus::Legitimate, row, on);
}
