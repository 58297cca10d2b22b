// The commands on rows: what a click on a box, a learning tick, a menu entry or a key does to
// the listed messages before processing.
#include "app/maillist/VLRowCommands.h"

#include "app/maillist/VLMailTable.h"
#include "app/maillist/VLScannerItem.h"
#include "app/messages/VLMessageViewer.h"

#include "data/store.h"
#include "data/store_account_list.h"
#include "data/store_list_matches.h"

#include <QMessageBox>
#include <QSet>
#include <QSignalBlocker>

#include <cstdio>
#include <functional>
#include <initializer_list>

namespace {

// Every shown row of every selection, in selection order, each once. A hidden row is passed
// over even when selected (a range across it, a rescan that hid it): a command never acts
// on a message the user cannot see.
QList<int> selectedRows(const VLMailTable *table) {
    QList<int> rows;
    QSet<int> seen;
    const int count = table->numVirtualRows();
    for (const QTableWidgetSelectionRange &range : table->selectedRanges())
        for (int row = range.topRow(); row <= range.bottomRow() && row < count; ++row)
            if (!table->isRowHidden(row) && !seen.contains(row)) {
                seen.insert(row);
                rows.append(row);
            }
    return rows;
}

// The rows a menu command acts on: the selected ones, else the current row, which the
// preview shows.
QList<int> commandRows(const VLMailTable *table) {
    QList<int> rows = selectedRows(table);
    const int current = table->currentRow();
    if (rows.isEmpty() && current >= 0 && current < table->numVirtualRows() && !table->isRowHidden(current))
        rows.append(current);
    return rows;
}

// The sender as the address-filtered setters compare it: the bare address, else the whole
// From value. Never null, since a null address would mean "this row".
QString senderOf(const PackedMessage &message) {
    const QString &address = message.rawFrom.isEmpty() ? message.from : message.rawFrom;
    return address.isNull() ? QStringLiteral("") : address;
}

// The lists changed by a command, in that order: rescanned now, saved a little later.
void listsChanged(std::initializer_list<Store *> stores) {
    for (Store *store : stores) {
        store->setChanged(true);
        store->saveDelayed(kListSaveDelayMs);
    }
}

template <typename Command> void forAll(VLMailTable *table, Command command) {
    const QSignalBlocker quiet(table);
    const int count = table->numVirtualRows();
    for (int row = 0; row < count; ++row)
        if (VLScannerItem *item = table->scannerItem(row))
            std::invoke(command, item);
}

// A file name for a status dump: the uid with every "/" and leading dot replaced, so the
// file always lands in the data folder itself.
QString dumpName(const QString &uid) {
    QString name = uid;
    name.replace(u'/', u'_');
    for (qsizetype i = 0; i < name.size() && name.at(i) == u'.'; ++i)
        name[i] = u'_';
    return name.isEmpty() ? QStringLiteral("_") : name;
}

} // namespace

std::span<const VLRowCommands::Entry> VLRowCommands::entries() {
    static constexpr Entry kEntries[] = {
        {"Add to black list", Qt::Key_Minus, "addToBlacklist", &VLRowCommands::addToBlacklist},
        {"Add to friends list", Qt::Key_Plus, "addToFriends", &VLRowCommands::addToFriends},
        {"Add domain to black list", 0, "addDomainToBlacklist", &VLRowCommands::addDomainToBlacklist},
        {"Add domain to friends list", 0, "addDomainToFriends", &VLRowCommands::addDomainToFriends},
        {"Mark for deletion", Qt::Key_D, "marForDeletion", &VLRowCommands::markForDeletion},
        {"Mark for bouncing", Qt::Key_B, "markForBouncing", &VLRowCommands::markForBouncing},
        {"Preview message", 0, "previewMessage", &VLRowCommands::previewMessage},
        {"View complete header", 0, "viewCompleteHeader", &VLRowCommands::viewCompleteHeader},
        {"Mark all for deletion", 0, "markAllForDeletion", &VLRowCommands::markAllForDeletion},
        {"Mark all for bouncing", 0, "markAllForBouncing", &VLRowCommands::markAllForBouncing},
        {"Select all emails", (Qt::CTRL | Qt::Key_A).toCombined(), "selectAllEmails",
         &VLRowCommands::selectAll},
        {"Clear message list", Qt::Key_C, "clearMessageList", &VLRowCommands::clearList},
    };
    return kEntries;
}

VLRowCommands::VLRowCommands(VLMailTable *table, QWidget *owner, std::function<void()> clearList)
    : m_table(table), m_owner(owner), m_clearList(std::move(clearList)) {}

VLRowCommands::Aim VLRowCommands::aim() const {
    Aim aim;
    for (int row : commandRows(m_table))
        if (const VLScannerItem *item = m_table->scannerItem(row))
            aim.rows.append(VLRowRef::of(item));
    aim.current = VLRowRef::of(m_table->scannerItem(m_table->currentRow()));
    return aim;
}

QList<VLScannerItem *> VLRowCommands::find(const QList<VLRowRef> &rows) const {
    QSet<const VLScannerItem *> still;
    for (const VLRowRef &row : rows)
        if (const VLScannerItem *item = row.find(m_table))
            still.insert(item);
    // Whether each is shown, in one walk down the table: looking up where a row is may cost
    // a search of the whole table each time.
    QList<VLScannerItem *> found;
    for (int row = 0, count = m_table->numVirtualRows(); row < count && found.size() < still.size(); ++row) {
        VLScannerItem *item = m_table->scannerItem(row);
        if (still.contains(item) && !m_table->isRowHidden(row))
            found.append(item);
    }
    return found;
}

template <typename Each> bool VLRowCommands::forAimed(const Aim &aim, Each each) {
    const QSignalBlocker quiet(m_table);
    const QList<VLScannerItem *> items = find(aim.rows);
    if (items.isEmpty() && !aim.rows.isEmpty())
        std::fprintf(stderr, "VLRowCommands::forAimed: the rows the command was chosen for have left\n");
    for (VLScannerItem *item : items)
        std::invoke(each, item);
    return !items.isEmpty();
}

void VLRowCommands::moveSenders(const Aim &aim, bool toBlacklist) {
    StoreListEmailMatch *blacklist = StoreListEmailMatch::blacklist();
    StoreListEmailMatch *friends = StoreListEmailMatch::friends();
    StoreListEmailMatch *from = toBlacklist ? friends : blacklist;
    StoreListEmailMatch *to = toBlacklist ? blacklist : friends;
    if (!forAimed(aim, [=](VLScannerItem *item) {
            const DataEmailMessage message = item->message();
            from->remove(message);
            to->add(message);
            if (toBlacklist)
                item->setBlacklistChecked(QString(), true);
            else
                item->setFriendChecked(QString(), true);
        }))
        return;
    listsChanged({blacklist, friends});
}

void VLRowCommands::valueChanged(int row, int col) {
    if (row < 0 || row >= m_table->numVirtualRows())
        return;
    VLScannerItem *item = m_table->scannerItem(row);
    if (!item)
        return;

    using Setter = void (VLScannerItem::*)(const QString &, bool);
    bool state = false;
    Setter setter = nullptr;
    bool bySender = false;
    switch (m_table->mapColToField(col, false)) {
    case VLMailTable::Delete:
        state = item->isDeleteChecked();
        setter = &VLScannerItem::setDeleteChecked;
        break;
    case VLMailTable::Bounce:
        state = item->isBounceChecked();
        setter = &VLScannerItem::setBounceChecked;
        break;
    case VLMailTable::Blacklist:
        state = item->isBlacklistChecked();
        setter = &VLScannerItem::setBlacklistChecked;
        bySender = true;
        break;
    case VLMailTable::Friends:
        state = item->isFriendChecked();
        setter = &VLScannerItem::setFriendChecked;
        bySender = true;
        break;
    case VLMailTable::Report:
        state = item->isReportChecked();
        setter = &VLScannerItem::setReportChecked;
        break;
    case VLMailTable::SpamCop:
        state = item->isSpamCopChecked();
        setter = &VLScannerItem::setSpamCopChecked;
        break;
    default:
        return;
    }

    // The setters change cells, which the table would report back here as new clicks.
    const QSignalBlocker quiet(m_table);

    if (setter == &VLScannerItem::setBounceChecked && state) {
        const DataAccount *account = StoreAccountList::accounts()->account(item->account());
        if (account && !account->canBounce()) {
            item->setBounceChecked(QString(), false);
            // Opened, not run: a loop under the table's signal could remove this very row and
            // return into the table's handling of it.
            auto *box = new QMessageBox(QMessageBox::Warning, QStringLiteral("Velloran Pro"),
                                        QStringLiteral("Bouncing is not enabled on this account"),
                                        QMessageBox::Ok, m_owner);
            box->setAttribute(Qt::WA_DeleteOnClose);
            box->open();
            return;
        }
    }

    const QList<QTableWidgetSelectionRange> ranges = m_table->selectedRanges();
    std::fprintf(stderr, "VLRowCommands::valueChanged: check=%d addy=%d: nsumsel=%d\n", int(state),
                 int(bySender), int(ranges.size()));

    // The clicked row goes with the selection even when it is not part of it.
    QList<int> rows{row};
    for (int i = 0; i < ranges.size(); ++i) {
        const QTableWidgetSelectionRange &range = ranges.at(i);
        std::fprintf(stderr, "VLRowCommands::valueChanged: sel %d: %d-%d\n", i, range.topRow(),
                     range.bottomRow());
    }
    for (int selected : selectedRows(m_table))
        if (selected != row)
            rows.append(selected);

    if (!bySender) {
        for (int selected : std::as_const(rows))
            if (VLScannerItem *target = m_table->scannerItem(selected))
                (target->*setter)(QString(), state);
        return;
    }
    QSet<QString> done;
    const int count = m_table->numVirtualRows();
    for (int selected : std::as_const(rows)) {
        const VLScannerItem *source = m_table->scannerItem(selected);
        if (!source)
            continue;
        const QString sender = senderOf(source->packed());
        // Case folded as the comparison is, so one sender is walked once.
        const QString key = source->packed().rawFrom.isEmpty() ? sender : sender.toCaseFolded();
        if (done.contains(key))
            continue;
        done.insert(key);
        for (int other = 0; other < count; ++other)
            if (VLScannerItem *target = m_table->scannerItem(other))
                (target->*setter)(sender, state);
    }
}

void VLRowCommands::previewMessage(const Aim &aim) {
    const QList<VLScannerItem *> current = find({aim.current});
    if (current.isEmpty())
        return;
    const VLScannerItem *item = current.first();
    // Opened, not run: the viewer holds its own copy of the message, and no loop runs under
    // the table's double click while the row may go.
    auto *viewer = new VLMessageViewer(m_owner, "viewer");
    viewer->setAttribute(Qt::WA_DeleteOnClose);
    viewer->setMessage(item->message());
    viewer->open();
}

void VLRowCommands::learningChanged(DataEmailStatus::Bayes bayes, bool on) {
    std::fprintf(stderr, "VLRowCommands::learningChanged: status=%d isOn=%d\n", int(bayes), int(on));
    const QList<QTableWidgetSelectionRange> ranges = m_table->selectedRanges();
    for (int i = 0; i < ranges.size(); ++i) {
        const QTableWidgetSelectionRange &range = ranges.at(i);
        std::fprintf(stderr, "VLRowCommands::learningChanged: sel %d: %d-%d\n", i, range.topRow(),
                     range.bottomRow());
    }
    // Rows tell of a tick through the table, which stays silent meanwhile.
    const QSignalBlocker quietTable(m_table);
    for (int row : selectedRows(m_table)) {
        VLScannerItem *item = m_table->scannerItem(row);
        if (!item)
            continue;
        item->setLearning(bayes, on);
    }
}

void VLRowCommands::viewCompleteHeader(const Aim &) {}

void VLRowCommands::addToFriends(const Aim &aim) {
    moveSenders(aim, false);
}

void VLRowCommands::addToBlacklist(const Aim &aim) {
    moveSenders(aim, true);
}

void VLRowCommands::addDomainToFriends(const Aim &aim) {
    StoreListEmailMatch *friends = StoreListEmailMatch::friends();
    if (forAimed(aim, [=](VLScannerItem *item) {
            friends->addDomain(item->message());
            item->setDeleteChecked(QString(), false);
            item->setBounceChecked(QString(), false);
            item->setReportChecked(QString(), false);
            item->setSpamCopChecked(QString(), false);
        }))
        listsChanged({friends});
}

void VLRowCommands::addDomainToBlacklist(const Aim &aim) {
    StoreListEmailMatch *blacklist = StoreListEmailMatch::blacklist();
    if (forAimed(aim, [=](VLScannerItem *item) { blacklist->addDomain(item->message()); }))
        listsChanged({blacklist});
}

void VLRowCommands::markForDeletion(const Aim &aim) {
    forAimed(aim, &VLScannerItem::markForDeletion);
}

void VLRowCommands::markForBouncing(const Aim &aim) {
    forAimed(aim, &VLScannerItem::markForBouncing);
}

void VLRowCommands::markAllForDeletion(const Aim &) {
    forAll(m_table, &VLScannerItem::markForDeletion);
}

void VLRowCommands::markAllForBouncing(const Aim &) {
    forAll(m_table, &VLScannerItem::markForBouncing);
}

void VLRowCommands::clearList(const Aim &) {
    if (m_clearList)
        m_clearList();
}

void VLRowCommands::selectAll(const Aim &) {
    const int count = m_table->numVirtualRows();
    if (qEnvironmentVariableIsSet("VL_DUMPALL")) {
        const QString folder = Store::dataDir();
        for (int row = 0; row < count; ++row) {
            const VLScannerItem *item = m_table->scannerItem(row);
            if (!item)
                continue;
            const QString failure = item->status().saveToFile(dumpName(item->packed().uid), "status", folder);
            if (!failure.isNull())
                std::fprintf(stderr, "VLRowCommands::selectAll: %s\n", qPrintable(failure));
        }
    }
    m_table->clearSelection();
    if (count > 0)
        m_table->setRangeSelected(QTableWidgetSelectionRange(0, 0, count - 1, m_table->columnCount() - 1),
                                  true);
}
