// The mail table's cells in a live table: what they show, how they sort, and how the check
// and learning cells change and report it.

#include "app/maillist/VLCheckBox.h"
#include "app/maillist/VLCheckTableItem.h"
#include "app/maillist/VLDateItem.h"
#include "app/maillist/VLDoubleEditor.h"
#include "app/maillist/VLLearningItem.h"
#include "app/maillist/VLMailTable.h"
#include "app/maillist/VLScannerItem.h"
#include "app/maillist/VLSizeItem.h"
#include "app/maillist/VLStatusItem.h"
#include "app/maillist/VLTableItem.h"

#include <QApplication>
#include <QDir>
#include <QMouseEvent>
#include <QSignalSpy>
#include <QTest>
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <memory>
#include <vector>

namespace {

// Converts to std::string so gtest prints readable values and compares with C string literals.
std::string str(const QString &s) {
    return s.toStdString();
}

// Column layout of a mail row as the scanner item builds it, trimmed to the kinds of cell.
enum Column { Dummy = 0, Learning, Delete, Status, Size, Sent, ColumnCount };

// Each test gets a fresh VLMailTable with the six columns of Column and no rows, sized 640 by 260
// so rows and indicators have room when the table is shown.
class CellTable : public ::testing::Test {
protected:
    void SetUp() override {
        table.setColumnCount(ColumnCount);
        table.setRowCount(0);
        table.resize(640, 260);
        // Column 0 holds the row's VLScannerItem, which other cells read for their state, so it is
        // hidden and never shown or clicked.
        table.setColumnHidden(Dummy, true);
    }

    // Delivers pending deferred deletions, such as editors dropped while a cell stops being
    // current, before the fixture's table is destroyed.
    void TearDown() override { QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete); }

    // A row with its model in column 0 and the given status; returns the row's model.
    VLScannerItem *addRow(int bayesCategory = 0, float bayesProb = 0) {
        // Rows are appended, so the n-th addRow call fills row n-1 until a test sorts the table.
        const int row = table.rowCount();
        table.setRowCount(row + 1);
        auto *scanner = new VLScannerItem(&table, QString(), DataEmailMessage());
        scanner->status().bayesCategory = bayesCategory;
        scanner->status().bayesProb = bayesProb;
        table.setItem(row, Dummy, scanner);
        // The learning cell is built from the scanner's status, and the later learning tests
        // expect it to see changes made to that status after construction, so it must not hold a
        // separate snapshot.
        table.setItem(row, Learning, new VLLearningItem(&table, QString(), scanner->status()));
        table.setItem(row, Delete, new VLCheckTableItem);
        table.setItem(row, Status, new VLStatusItem(scanner));
        return scanner;
    }

    // The casts give null if the cell in that column is of another kind; tests dereference the
    // result, so they must only be called for rows made by addRow.
    VLLearningItem *learning(int row) { return dynamic_cast<VLLearningItem *>(table.item(row, Learning)); }
    VLCheckTableItem *check(int row) { return dynamic_cast<VLCheckTableItem *>(table.item(row, Delete)); }

    // Click, key and focus tests need the window mapped and active; the ASSERTs stop a test early
    // rather than send input to a hidden window.
    void showTable() {
        table.show();
        table.activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&table));
        ASSERT_TRUE(QTest::qWaitForWindowActive(&table));
    }

    // A row with no item in the column yields an empty string, so the list always has one entry
    // per row and can be compared in full.
    QStringList columnTexts(int column) {
        QStringList texts;
        for (int row = 0; row < table.rowCount(); ++row)
            texts.append(table.item(row, column) ? table.item(row, column)->text() : QString());
        return texts;
    }

    VLMailTable table;
};

// ---------------------------------------------------------------- size, date, status keys

TEST(SizeCell, ShowsRoundedUnitsOfTheServersSizeElseTheLengthAndSortsByBytes) {
    // Each case pairs a Content-Length text with the shown text and the sort key: eight hex digits
    // of the byte count. Units round to the nearest: 1535 is 1.499 KB and shows 1KB, 1536 is 1.5
    // KB and shows 2KB, 6699 is 6.54 KB and shows 7KB with key 1a2b. Empty, non-numeric, negative
    // and more-than-int lengths all fall to 0.
    const struct {
        const char *length;
        const char *text;
        const char *key;
    } cases[] = {{"1023", "1023", "000003ff"},   {"1024", "1KB", "00000400"},     {"1535", "1KB", "000005ff"},
                 {"1536", "2KB", "00000600"},    {"1048576", "1MB", "00100000"},  {"6699", "7KB", "00001a2b"},
                 {"1572864", "2MB", "00180000"}, {"", "0", "00000000"},           {"12abc", "0", "00000000"},
                 {"-5", "0", "00000000"},        {"99999999999", "0", "00000000"}};
    for (const auto &c : cases) {
        DataEmailMessage message;
        message.length = QString::fromLatin1(c.length);
        const VLSizeItem item(message);
        EXPECT_EQ(str(item.text()), c.text) << c.length;
        EXPECT_EQ(str(item.key()), c.key) << c.length;
    }
    // The size the server listed wins over Content-Length whenever there is one the cell
    // can hold, zero included.
    const struct {
        qint64 listed;
        const char *length;
        const char *text;
        const char *key;
    } listed[] = {{5000, "10", "5KB", "00001388"},
                  {0, "2048", "0", "00000000"},
                  {-1, "2048", "2KB", "00000800"},
                  {2147483647, "", "2048MB", "7fffffff"},
                  {2147483648, "2048", "2KB", "00000800"}};
    // The listed size is used when it fits an int and is not negative: 5000 shows 5KB and key 1388
    // despite length 10, 0 shows 0, while -1 and 2147483648 fall back to the length 2048, giving
    // 2KB. 2147483647 bytes is 2047.999 MB and rounds to 2048MB.
    for (const auto &c : listed) {
        DataEmailMessage message;
        message.listedSize = c.listed;
        message.length = QString::fromLatin1(c.length);
        const VLSizeItem item(message);
        EXPECT_EQ(str(item.text()), c.text) << c.listed;
        EXPECT_EQ(str(item.key()), c.key) << c.listed;
    }
    DataEmailMessage message;
    const VLSizeItem item(message);
    // The type number, right alignment and read-only flag are fixed properties of every size cell,
    // checked here on a default message.
    EXPECT_EQ(item.type(), 10102);
    EXPECT_EQ(item.textAlignment(), int(Qt::AlignRight | Qt::AlignVCenter));
    EXPECT_FALSE(item.flags() & Qt::ItemIsEditable);
}

// The fixture table is used here only so sortItems applies the cells' own ordering; nothing is
// shown.
TEST_F(CellTable, DatesSortInCalendarOrderAndUnreadableOnesFirst) {
    // Given in an order that is wrong in every respect.
    const char *dates[] = {"1 Feb 2006",  "31 Jan 2006",     "2 Jan 2002 10:00", "2 Jan 2001 10:00",
                           "31 Dec 2000", "31 Dec 1999",     "31 Dec 8000",      "1 Jan 1752",
                           "not a date",  "2 Jan 2001 09:59"};
    table.setRowCount(int(std::size(dates)));
    for (int row = 0; row < table.rowCount(); ++row) {
        auto *item = new VLDateItem;
        item->setDate(QString::fromLatin1(dates[row]));
        table.setItem(row, Sent, item);
    }
    // Sorting goes by date, not by the shown text: the two 12/31/00 rows land far apart because
    // one is 2000 and the other 8000, which shows the same two-digit year.
    table.sortItems(Sent, Qt::AscendingOrder);
    // An unreadable date keeps its raw text and sorts first; readable ones show as MM/dd/yy HH:mm.
    EXPECT_EQ(columnTexts(Sent),
              (QStringList{QStringLiteral("not a date"), QStringLiteral("01/01/52 00:00"),
                           QStringLiteral("12/31/99 00:00"), QStringLiteral("12/31/00 00:00"),
                           QStringLiteral("01/02/01 09:59"), QStringLiteral("01/02/01 10:00"),
                           QStringLiteral("01/02/02 10:00"), QStringLiteral("01/31/06 00:00"),
                           QStringLiteral("02/01/06 00:00"), QStringLiteral("12/31/00 00:00")}));
}

// Keys are ten characters for any readable date from 1752 to 8000, so string comparison of keys
// matches date order.
TEST(DateCell, KeysHaveOneWidthAndTimeValuesAre64Bit) {
    VLDateItem early, late, dated, unread;
    early.setDate(QStringLiteral("1 Jan 1752"));
    late.setDate(QStringLiteral("31 Dec 8000 23:59:59"));
    dated.setDate(QStringLiteral("Mon, 2 Jan 2006 10:20:30 -0800 (PST)"));
    unread.setDate(QStringLiteral("someday"));
    EXPECT_EQ(str(early.key()), "00002a3000"); // 1 month and 1 day past the bias
    // The header's zone, -0800, is not applied: the key and the time below come from 10:20:30 as
    // written.
    EXPECT_EQ(str(dated.key()).size(), 10u);
    EXPECT_EQ(late.key().size(), 10);
    EXPECT_LT(early.key(), dated.key());
    EXPECT_LT(dated.key(), late.key());
    // An unreadable date has an empty key, which sorts before every ten-character key, and shows
    // its input unchanged.
    EXPECT_EQ(unread.key(), QString());
    EXPECT_EQ(str(unread.text()), "someday");
    // Every month counts 31 days and every year 12 such months, from 2000.
    EXPECT_EQ(dated.time(), 6LL * 32140800 + 1 * 2678400 + 2 * 86400 + 10 * 3600 + 20 * 60 + 30);
    // The year 8000 is 6000 years from 2000; 23:59:59 adds the last 86399 seconds of the 31st day
    // of month 12.
    EXPECT_EQ(late.time(), 6000LL * 32140800 + 12 * 2678400 + 31 * 86400 + 86399);
    EXPECT_EQ(dated.type(), 10103);

    // A date cell never given a date has time 0 and shows and sorts as empty.
    const VLDateItem empty;
    EXPECT_EQ(empty.time(), 0);
    EXPECT_TRUE(empty.key().isEmpty());
    EXPECT_TRUE(empty.text().isEmpty());
}

// Times given as seconds since 1970 are shown in local time, which this test binary sets to UTC,
// so the shown texts are UTC.
TEST_F(CellTable, MailLogTimesShowLocallyAndSortAcross1970And2038) {
    // TZ is UTC for this binary.
    const qint64 times[] = {4102444800 /* 2100-01-01 */, 1136197230 /* 2006-01-02 10:20:30 */,
                            -86400 /* 1969-12-31 */, 2147483648LL /* 2038-01-19 03:14:08 */};
    table.setRowCount(int(std::size(times)));
    for (int row = 0; row < table.rowCount(); ++row)
        table.setItem(row, Sent, new VLDateItem(times[row]));
    // The time passed in is returned as given, not rebuilt from the text.
    EXPECT_EQ(static_cast<VLDateItem *>(table.item(1, Sent))->time(), 1136197230);
    table.sortItems(Sent, Qt::AscendingOrder);
    // The order follows the seconds: 1969 before 1970, and 2038-01-19 03:14:08, one second past
    // the 32-bit range, before 2100, which shows as 01/01/00 and still sorts last.
    EXPECT_EQ(columnTexts(Sent),
              (QStringList{QStringLiteral("12/31/69 00:00"), QStringLiteral("01/02/06 10:20"),
                           QStringLiteral("01/19/38 03:14"), QStringLiteral("01/01/00 00:00")}));
}

// Every ordered pair of cells, each cell with itself included, must give the same answer from
// operator< as from comparing the key strings.
TEST(CellOrder, DateAndSizeCellsCompareAsTheirKeysDo) {
    // The cells compare their numbers instead of making keys; every pair must come out as
    // the keys would have it: no key first, and keys too wide for their width as text.
    constexpr qint64 kEpochBias = 6879427200;
    // 2^40 - 1 is ten hex digits of f; times just above it, at 2^44, and at the qint64 maximum
    // test keys that no longer fit ten characters.
    constexpr qint64 kWidest = (qint64(1) << 40) - 1; // the largest ten-digit key
    std::vector<std::unique_ptr<VLDateItem>> dates;
    // A default cell, with no key at all, is included with the parsed headers.
    dates.push_back(std::make_unique<VLDateItem>());
    for (const char *text : {"not a date", "1 Jan 1752", "31 Dec 1999 23:59:59", "1 Jan 2000",
                             "2 Jan 2006 10:20", "31 Dec 8000 23:59:59", "1 Jan 9999"}) {
        dates.push_back(std::make_unique<VLDateItem>());
        dates.back()->setDate(QString::fromLatin1(text));
    }
    // Times at and just past the edges: one below and at minus the bias, either side of 1970 and
    // 2038, the last and first time past a ten-digit key, and the largest qint64.
    for (qint64 time :
         {-kEpochBias - 1, -kEpochBias, qint64(-86400), qint64(0), qint64(2147483648LL), kWidest - kEpochBias,
          kWidest - kEpochBias + 1, (qint64(1) << 44) - kEpochBias, std::numeric_limits<qint64>::max()})
        dates.push_back(std::make_unique<VLDateItem>(time));
    for (const auto &a : dates)
        for (const auto &b : dates)
            EXPECT_EQ(*a < *b, a->key() < b->key()) << str(a->key()) << " < " << str(b->key());

    // Listed sizes from -1, where the empty length gives key 0 like a listed 0, up to the largest
    // int.
    std::vector<std::unique_ptr<VLSizeItem>> sizes;
    for (qint64 listed :
         {qint64(-1), qint64(0), qint64(1023), qint64(1024), qint64(6699), qint64(2147483647)}) {
        DataEmailMessage message;
        message.listedSize = listed;
        sizes.push_back(std::make_unique<VLSizeItem>(message));
    }
    for (const auto &a : sizes)
        for (const auto &b : sizes)
            EXPECT_EQ(*a < *b, a->key() < b->key()) << str(a->key()) << " < " << str(b->key());
}

// Five kinds of cell are placed in turn in the same cell; placing the next one replaces the
// previous one in that cell.
TEST_F(CellTable, CellsKeepWhatIsSetAndTellTheTableOncePerChange) {
    // Each kind of text cell, placed: a set text shows and is reported once, the same text
    // again changes nothing, and a shown value that is no string is kept as it was given.
    DataEmailMessage message;
    // 6699 bytes shows as 7KB, the size cell's text before any setText.
    message.listedSize = 6699;
    auto *headerDate = new VLDateItem;
    headerDate->setDate(QStringLiteral("Mon, 2 Jan 2006 10:20:30 -0800"));
    const struct {
        const char *name;
        QTableWidgetItem *cell;
        const char *before;
    } cases[] = {{"text", new VLTextItem, ""},
                 {"status", new VLStatusItem(nullptr), ""},
                 {"date", new VLDateItem(1136197230), "01/02/06 10:20"},
                 {"header date", headerDate, "01/02/06 10:20"},
                 {"size", new VLSizeItem(message), "7KB"}};
    table.setRowCount(1);
    // cellChanged comes from the table for any change a placed item reports, so counting it counts
    // the reports.
    QSignalSpy changed(&table, &QTableWidget::cellChanged);
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        table.setItem(0, Status, c.cell);
        // Placing the cell may report changes of its own; the count starts after it.
        changed.clear();
        EXPECT_EQ(str(c.cell->text()), c.before);
        c.cell->setText(QStringLiteral("one"));
        EXPECT_EQ(str(table.model()->index(0, Status).data().toString()), "one");
        EXPECT_EQ(changed.count(), 1);
        c.cell->setText(QStringLiteral("one"));
        // Setting the text it already has must not report again.
        EXPECT_EQ(changed.count(), 1);
        // A number set for display keeps its Int type rather than turning into text, and counts as
        // one change.
        c.cell->setData(Qt::DisplayRole, 42);
        EXPECT_EQ(c.cell->data(Qt::DisplayRole).typeId(), QMetaType::Int);
        EXPECT_EQ(changed.count(), 2);
        // The edit role sets what is shown as well, one more report.
        c.cell->setData(Qt::EditRole, QStringLiteral("two"));
        EXPECT_EQ(c.cell->data(Qt::DisplayRole), QVariant(QStringLiteral("two")));
        EXPECT_EQ(changed.count(), 3);
        c.cell->setToolTip(QStringLiteral("tip"));
        EXPECT_EQ(str(c.cell->toolTip()), "tip");
        // A tooltip change is reported like any other data change.
        EXPECT_EQ(changed.count(), 4);
    }
    // A header date's text is made from the header it keeps: another header is one change,
    // the same one again none, and one that cannot be read shows as given.
    auto *date = new VLDateItem;
    // A fresh header date cell, placed empty, for tracking the reports of setDate alone.
    table.setItem(0, Status, date);
    changed.clear();
    const struct {
        const char *header;
        const char *shown;
        int told;
    } dates[] = {{"3 Jan 2006 08:00:00", "01/03/06 08:00", 1},
                 {"3 Jan 2006 08:00:00", "01/03/06 08:00", 1},
                 {"31 Dec 1999 23:59", "12/31/99 23:59", 2},
                 {"not a date", "not a date", 3},
                 {"", "", 4}};
    for (const auto &d : dates) {
        // Repeating the header changes nothing; an unreadable one shows raw; an empty one shows
        // empty and is still a change.
        date->setDate(QString::fromLatin1(d.header));
        EXPECT_EQ(str(table.model()->index(0, Status).data().toString()), d.shown) << d.header;
        EXPECT_EQ(changed.count(), d.told) << d.header;
    }
    // Even after an empty header the display data is valid, an empty string rather than none.
    EXPECT_TRUE(date->data(Qt::DisplayRole).isValid());

    // A model signal blocked while a cell is filled stays unheard.
    auto *cell = new VLTextItem;
    table.setItem(0, Status, cell);
    changed.clear();
    {
        // The blocker silences the model for this block only, so the table gets no cellChanged
        // even though the text changes.
        const QSignalBlocker quiet(table.model());
        cell->setText(QStringLiteral("quiet"));
    }
    EXPECT_EQ(changed.count(), 0);
    EXPECT_EQ(str(cell->text()), "quiet");
}

// Status keys prefix the shown text with 2 for junk, 1 for neither and 0 for legitimate, so an
// ascending sort lists legitimate rows first.
TEST_F(CellTable, StatusSortsLegitimateThenUndecidedThenJunk) {
    const struct {
        const char *text;
        bool junk, legitimate;
        const char *key;
    } rows[] = {{"Junk", true, false, "2_Junk"},
                {"Blacklisted", true, true, "2_Blacklisted"}, // junk wins
                {"", false, false, "1_"},
                {"Legitimate", false, true, "0_Legitimate"},
                {"Friend", false, true, "0_Friend"}};
    for (const auto &r : rows) {
        VLScannerItem *scanner = addRow();
        // Both marks live on the row's scanner item, not on the status cell.
        scanner->setJunk(r.junk);
        scanner->setLegitimate(r.legitimate);
        QTableWidgetItem *status = table.item(table.rowCount() - 1, Status);
        status->setText(QString::fromLatin1(r.text));
        // Junk is tested first: a row marked both junk and legitimate gets 2, as Blacklisted
        // shows.
        EXPECT_EQ(str(static_cast<VLStatusItem *>(status)->key()), r.key);
        // The status cell keeps the standard item type 0.
        EXPECT_EQ(status->type(), 0);
    }
    // Within one prefix the text orders the rows: Friend before Legitimate, Blacklisted before
    // Junk.
    table.sortItems(Status, Qt::AscendingOrder);
    EXPECT_EQ(columnTexts(Status),
              (QStringList{QStringLiteral("Friend"), QStringLiteral("Legitimate"), QString(),
                           QStringLiteral("Blacklisted"), QStringLiteral("Junk")}));
    // The key follows the row's marks as they change.
    auto *first = static_cast<VLScannerItem *>(table.item(0, Dummy));
    first->setLegitimate(false);
    first->setJunk(true);
    // The key is made from the scanner's marks when asked: the row keeps the text Friend but now
    // sorts with junk.
    EXPECT_EQ(str(static_cast<VLStatusItem *>(table.item(0, Status))->key()), "2_Friend");
}

// The key is the probability times 10000, truncated, in six digits. 0.99999 gives 9999, not 10000;
// above 1 gives 10000, while negative, NaN and infinity all give 0.
TEST_F(CellTable, LearningKeyIsTheSpamProbabilityInTenThousandths) {
    const struct {
        float probability;
        const char *key;
    } cases[] = {{0.12345F, "001234"},
                 {0.0F, "000000"},
                 {1.0F, "010000"},
                 {0.99999F, "009999"},
                 {-0.5F, "000000"},
                 {7.0F, "010000"},
                 {std::numeric_limits<float>::quiet_NaN(), "000000"},
                 {std::numeric_limits<float>::infinity(), "000000"}};
    for (const auto &c : cases) {
        VLScannerItem *scanner = addRow();
        scanner->status().bayesProb = c.probability;
        // Rows 0 to 7 take the eight cases in order; row 1 gets 0.0.
        EXPECT_EQ(str(learning(table.rowCount() - 1)->key()), c.key) << c.probability;
    }
    // The scanner sets the probability after the cell exists: sorting sees the new value.
    static_cast<VLScannerItem *>(table.item(1, Dummy))->status().bayesProb = 0.5F;
    table.sortItems(Learning, Qt::DescendingOrder);
    EXPECT_EQ(str(learning(0)->key()), "010000");
    // Descending: the two 10000 rows, then 9999, then row 1's new 5000 at index 3.
    EXPECT_EQ(str(learning(3)->key()), "005000");
}

// ---------------------------------------------------------------- check cells

TEST_F(CellTable, CheckStateIsTheValueOfATextlessCheckableItem) {
    // A check cell starts unchecked, with no text, and can be checked but not edited.
    addRow();
    VLCheckTableItem *cell = check(0);
    EXPECT_EQ(cell->type(), 1098);
    EXPECT_TRUE(cell->flags() & Qt::ItemIsUserCheckable);
    EXPECT_FALSE(cell->flags() & Qt::ItemIsEditable);
    EXPECT_TRUE(cell->text().isEmpty());
    EXPECT_EQ(cell->data(Qt::CheckStateRole).toInt(), int(Qt::Unchecked));
    EXPECT_FALSE(cell->isChecked());
    cell->setChecked(true);
    EXPECT_EQ(cell->data(Qt::CheckStateRole).toInt(), int(Qt::Checked));
    // The check state reaches the model, not only the item.
    EXPECT_EQ(table.model()->index(0, Delete).data(Qt::CheckStateRole).toInt(), int(Qt::Checked));
    EXPECT_TRUE(cell->isChecked());
}

// The fixture sets the current cell to Status in row 1, so the check cell in row 0 is not current
// at first.
TEST_F(CellTable, OnlyTheCurrentCheckCellTogglesAndTellsTheTable) {
    addRow();
    addRow();
    showTable();
    QSignalSpy changed(&table, &QTableWidget::cellChanged);
    table.setCurrentCell(1, Status);

    // Not current: toggle does nothing, setChecked is quiet.
    check(0)->toggle();
    // toggle only acts on the current cell; setChecked works on any cell but reports only from the
    // current one.
    EXPECT_FALSE(check(0)->isChecked());
    check(0)->setChecked(true);
    EXPECT_TRUE(check(0)->isChecked());
    EXPECT_EQ(changed.count(), 0);

    // Current: one change per toggle, and no editor widget appears.
    table.setCurrentCell(0, Delete);
    // Row 0's cell was checked above, so one toggle unchecks it.
    check(0)->toggle();
    EXPECT_FALSE(check(0)->isChecked());
    ASSERT_EQ(changed.count(), 1);
    // The report names row 0 and the Delete column.
    EXPECT_EQ(changed.at(0), (QVariantList{0, int(Delete)}));
    check(0)->setChecked(true);
    EXPECT_EQ(changed.count(), 2);
    check(0)->setChecked(true); // no change, no report
    EXPECT_EQ(changed.count(), 2);
    // Any editor dropped with deleteLater is destroyed first, so the count below sees only live
    // widgets.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    // No widget of any kind is left in the viewport, and no index widget is set on the cell.
    EXPECT_EQ(table.viewport()->findChildren<QWidget *>().size(), 0);
    EXPECT_EQ(table.indexWidget(table.model()->index(0, Delete)), nullptr);
}

// Clicks at the centre and near the left edge each toggle once; Space, which the standard delegate
// would use to toggle, does nothing.
TEST_F(CellTable, CheckCellTogglesOncePerClickAndIgnoresTheStandardKeyToggle) {
    // The table toggles on its own click handling; the standard delegate's toggle on top
    // would report one click twice.
    addRow();
    showTable();
    QSignalSpy changed(&table, &QTableWidget::cellChanged);
    // The cell rectangle is in viewport coordinates, matching the clicks sent to the viewport.
    const QRect cell = table.visualItemRect(check(0));
    QTest::mouseClick(table.viewport(), Qt::LeftButton, {}, cell.center());
    EXPECT_TRUE(check(0)->isChecked());
    EXPECT_EQ(changed.count(), 1);
    QTest::mouseClick(table.viewport(), Qt::LeftButton, {}, QPoint(cell.left() + 8, cell.center().y()));
    EXPECT_FALSE(check(0)->isChecked());
    EXPECT_EQ(changed.count(), 2);
    QTest::keyClick(&table, Qt::Key_Space);
    EXPECT_FALSE(check(0)->isChecked());
    EXPECT_EQ(changed.count(), 2);
}

// ---------------------------------------------------------------- learning cell

TEST_F(CellTable, LearningChecksStartFromTheClassifierCategory) {
    // Spam starts box 1 checked, Legitimate box 2, and category 0 neither.
    addRow(DataEmailStatus::Spam);
    addRow(DataEmailStatus::Legitimate);
    addRow(0);
    // 1099 is the learning cell's own item type, as checked.
    EXPECT_EQ(learning(0)->type(), 1099);
    EXPECT_TRUE(learning(0)->isChecked1());
    EXPECT_FALSE(learning(0)->isChecked2());
    EXPECT_FALSE(learning(1)->isChecked1());
    EXPECT_TRUE(learning(1)->isChecked2());
    EXPECT_FALSE(learning(2)->isChecked1() || learning(2)->isChecked2());
}

// The editor exists while row 0's learning cell is current and goes when another cell becomes
// current.
TEST_F(CellTable, LearningEditorLivesWhileTheCellIsCurrent) {
    addRow();
    addRow();
    showTable();
    table.setCurrentCell(0, Learning);
    VLDoubleEditor *editor = learning(0)->editor();
    ASSERT_NE(editor, nullptr);
    // The editor is a child of the viewport, found by this object name.
    EXPECT_EQ(table.viewport()->findChild<VLDoubleEditor *>(QStringLiteral("vl_double_editor")), editor);
    // It covers the cell exactly.
    EXPECT_EQ(editor->geometry(), table.visualItemRect(learning(0)));
    ASSERT_NE(editor->box1(), nullptr);
    ASSERT_NE(editor->box2(), nullptr);
    EXPECT_EQ(editor->box1()->box(), 1);
    EXPECT_EQ(editor->box2()->box(), 2);

    // Focus leaving the editor, Return and Escape keep it; the cell is still current.
    editor->setFocus();
    ASSERT_EQ(QApplication::focusWidget(), editor);
    table.setFocus();
    ASSERT_EQ(QApplication::focusWidget(), &table);
    // Neither Return nor Escape, sent to the editor, nor focus moving to the table, removes it.
    QTest::keyClick(editor, Qt::Key_Return);
    QTest::keyClick(editor, Qt::Key_Escape);
    // Deferred deletes are delivered so a pending removal would show in the check below.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    ASSERT_EQ(learning(0)->editor(), editor);

    // A click on box 2 is stored when the cell stops being current, and the editor goes.
    QTest::mouseClick(editor->box2(), Qt::LeftButton);
    // Leaving the cell stores box 2's state on the item, then the editor is removed.
    table.setCurrentCell(1, Status);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_EQ(learning(0)->editor(), nullptr);
    EXPECT_TRUE(learning(0)->isChecked2());
    // With only box 2 checked the stored ChecksRole reads 2.
    EXPECT_EQ(learning(0)->data(VLLearningItem::ChecksRole).toInt(), 2);
}

// Row 1 is Spam, so box 1 starts checked in its editor.
TEST_F(CellTable, BoxTwoClearsBoxOneAndOneClickReportsOnce) {
    addRow();
    addRow(DataEmailStatus::Spam);
    showTable();
    table.setCurrentCell(1, Learning);
    VLDoubleEditor *editor = learning(1)->editor();
    ASSERT_NE(editor, nullptr);
    ASSERT_TRUE(editor->box1()->isChecked());
    QSignalSpy toggled1(learning(1), &VLLearningItem::sigToggled1);
    QSignalSpy toggled2(learning(1), &VLLearningItem::sigToggled2);
    QSignalSpy changed(&table, &QTableWidget::cellChanged);

    // One click on box 2 turns box 1 off without sigToggled1 and gives one sigToggled2 and one
    // cellChanged.
    QTest::mouseClick(editor->box2(), Qt::LeftButton);
    EXPECT_FALSE(learning(1)->isChecked1());
    EXPECT_TRUE(learning(1)->isChecked2());
    EXPECT_EQ(toggled1.count(), 0);
    ASSERT_EQ(toggled2.count(), 1);
    // The signal carries the row, 1, and the new state.
    EXPECT_EQ(toggled2.at(0), (QVariantList{1, true}));
    ASSERT_EQ(changed.count(), 1);
    EXPECT_EQ(changed.at(0), (QVariantList{1, int(Learning)}));

    // Clicking box 2 again turns it off, once.
    QTest::mouseClick(editor->box2(), Qt::LeftButton);
    EXPECT_FALSE(learning(1)->isChecked2());
    ASSERT_EQ(toggled2.count(), 2);
    // Turning box 2 off reports the row with false, and one more cellChanged.
    EXPECT_EQ(toggled2.at(1), (QVariantList{1, false}));
    EXPECT_EQ(changed.count(), 2);
}

// Calls to setChecked1 and setChecked2 update the live editor's boxes and the item, but emit no
// signal and no cellChanged.
TEST_F(CellTable, SetCheckedWithALiveEditorIsQuiet) {
    addRow();
    showTable();
    table.setCurrentCell(0, Learning);
    VLLearningItem *cell = learning(0);
    ASSERT_NE(cell->editor(), nullptr);
    QSignalSpy toggled1(cell, &VLLearningItem::sigToggled1);
    QSignalSpy toggled2(cell, &VLLearningItem::sigToggled2);
    QSignalSpy changed(&table, &QTableWidget::cellChanged);

    // Row 0 is category 0, so both boxes start unchecked.
    cell->setChecked1(true);
    EXPECT_TRUE(cell->editor()->box1()->isChecked());
    EXPECT_TRUE(cell->isChecked1());
    cell->setChecked2(true); // no exclusion either: the caller decides
    EXPECT_TRUE(cell->editor()->box2()->isChecked());
    cell->setChecked1(false);
    EXPECT_FALSE(cell->isChecked1());
    // Box 2 stays on after box 1 is set, so setChecked does not clear the other box.
    EXPECT_EQ(toggled1.count() + toggled2.count() + changed.count(), 0);
    // ... and the stored states follow, for when the editor goes.
    EXPECT_EQ(cell->data(VLLearningItem::ChecksRole).toInt(), 2);
}

// sendMouseEvent takes a release in viewport coordinates; a box is hit by its horizontal range
// alone, at any height in the row.
TEST_F(CellTable, ClicksPassedOnHitABoxAnywhereInItsColumnOfTheRow) {
    addRow(0);
    table.setRowHeight(0, 40);
    showTable();
    VLLearningItem *cell = learning(0);
    const QRect rect = table.visualItemRect(cell);

    // The point in the cell is moved to viewport coordinates by the cell's top-left; the global
    // position is mapped from the viewport.
    auto click = [&](const QPoint &inCell) {
        const QPointF at = rect.topLeft() + inCell;
        QMouseEvent release(QEvent::MouseButtonRelease, at, table.viewport()->mapToGlobal(at), Qt::LeftButton,
                            Qt::NoButton, Qt::NoModifier);
        cell->sendMouseEvent(&release);
    };
    QSignalSpy toggled1(cell, &VLLearningItem::sigToggled1);
    QSignalSpy toggled2(cell, &VLLearningItem::sigToggled2);

    // Without an editor the cell has no boxes to hit, so the click is dropped.
    click(QPoint(rect.width() / 2, 2)); // no editor yet: nothing
    EXPECT_EQ(toggled1.count() + toggled2.count(), 0);

    table.setCurrentCell(0, Learning);
    ASSERT_NE(cell->editor(), nullptr);
    const QRect g1 = cell->editor()->box1()->geometry();
    const QRect g2 = cell->editor()->box2()->geometry();
    // The boxes must not overlap for a point to hit only one.
    ASSERT_FALSE(g1.intersects(g2));

    // y of 1 is above the box's own geometry but still in its column.
    click(QPoint(g1.center().x(), 1)); // top of the row, above the box itself
    EXPECT_TRUE(cell->isChecked1());
    ASSERT_EQ(toggled1.count(), 1);
    EXPECT_EQ(toggled1.at(0), (QVariantList{0, true}));

    // Box 2 takes over: box 1 is cleared without a sigToggled1.
    click(QPoint(g2.center().x(), rect.height() - 2)); // box 2 clears box 1
    EXPECT_FALSE(cell->isChecked1());
    EXPECT_TRUE(cell->isChecked2());
    ASSERT_EQ(toggled2.count(), 1);
    EXPECT_EQ(toggled2.at(0), (QVariantList{0, true}));

    // x of 0 is left of both boxes: no toggle, so the count stays at one of each.
    click(QPoint(0, rect.height() / 2)); // left of both boxes
    EXPECT_EQ(toggled1.count() + toggled2.count(), 2);

    click(QPoint(g1.center().x(), g1.center().y())); // box 1 back on, box 2 cleared
    EXPECT_TRUE(cell->isChecked1());
    EXPECT_FALSE(cell->isChecked2());
    EXPECT_EQ(toggled1.count(), 2);
    // Clearing box 2 here emits no sigToggled2.
    EXPECT_EQ(toggled2.count(), 1); // clearing the other box is part of the same change
}

// With the editor live, setText labels box 2 and leaves box 1 without text.
TEST_F(CellTable, TextOfALiveEditorLabelsTheSecondBox) {
    addRow();
    showTable();
    table.setCurrentCell(0, Learning);
    learning(0)->setText(QStringLiteral("legit"));
    EXPECT_EQ(learning(0)->editor()->box2()->text(), QStringLiteral("legit"));
    EXPECT_TRUE(learning(0)->editor()->box1()->text().isEmpty());
}

// ---------------------------------------------------------------- looks

TEST(LearningMarks, FourDistinctMarksOfTenByTen) {
    DataEmailStatus undecided, spam, legitimate;
    spam.bayesCategory = DataEmailStatus::Spam;
    legitimate.bayesCategory = DataEmailStatus::Legitimate;
    // Box 1 gives a cross, box 2 a tick; each is grey when the classifier category matches that
    // box, so spam greys the cross and legitimate the tick.
    const QImage &redX = VLLearningItem::mark(1, undecided);
    const QImage &greyX = VLLearningItem::mark(1, spam);
    const QImage &greenTick = VLLearningItem::mark(2, undecided);
    const QImage &greyTick = VLLearningItem::mark(2, legitimate);
    for (const QImage *image : {&redX, &greyX, &greenTick, &greyTick}) {
        ASSERT_FALSE(image->isNull());
        EXPECT_EQ(image->size(), QSize(10, 10));
    }
    // Returned by reference, so the comparisons below compare image contents.
    EXPECT_NE(redX, greyX);
    EXPECT_NE(greenTick, greyTick);
    EXPECT_NE(redX, greenTick);
    // A cross for a legitimate mail is the same cached image as for an undecided one: only
    // agreement makes it grey.
    EXPECT_EQ(&VLLearningItem::mark(1, legitimate), &redX);
    // The colour carries the meaning: a strongly red, green and grey pixel in each.
    auto strongest = [](const QImage &image) {
        // Keeps the most opaque pixel; with strict greater, the first of equally opaque pixels
        // wins.
        QColor best(Qt::transparent);
        for (int y = 0; y < image.height(); ++y)
            for (int x = 0; x < image.width(); ++x)
                if (image.pixelColor(x, y).alpha() > best.alpha())
                    best = image.pixelColor(x, y);
        return best;
    };
    // The red cross's strongest pixel has more than twice as much red as green, the green tick the
    // reverse.
    EXPECT_GT(strongest(redX).red(), 2 * strongest(redX).green());
    EXPECT_GT(strongest(greenTick).green(), 2 * strongest(greenTick).red());
    // The grey cross has equal red and green; the grey tick's strongest pixel is fully opaque.
    EXPECT_EQ(strongest(greyX).red(), strongest(greyX).green());
    EXPECT_EQ(strongest(greyTick).alpha(), 255);
}

// Row 0 keeps the palette base, odd rows get 224 grey, and a message colour that parses replaces
// either.
TEST_F(CellTable, RowBackgroundShadesOddRowsAndTakesTheMessageColour) {
    addRow();
    addRow();
    addRow()->status().bgColor = QStringLiteral("#ffc0c0");
    // This name does not parse, so row 3 keeps the odd-row shade.
    addRow()->status().bgColor = QStringLiteral("no such colour");
    const QColor base = table.palette().color(QPalette::Base);
    const QColor expected[] = {base, QColor(224, 224, 224), QColor(0xff, 0xc0, 0xc0), QColor(224, 224, 224)};
    for (int row = 0; row < 4; ++row) {
        QPalette palette = table.palette();
        // backgroundForRow writes the row's colour into the palette passed in.
        table.backgroundForRow(row, palette);
        EXPECT_EQ(palette.color(QPalette::Base), expected[row]) << row;
    }
}

// Four rows: row 0 with box 1 set by hand, row 1 Spam whose box 1 is on from the start, row 2
// Legitimate, row 3 with a message colour and box 2 set by hand.
TEST_F(CellTable, CellsPaintTheirIndicatorsAndMarks) {
    addRow(0);                     // box 1 on below: red cross
    addRow(DataEmailStatus::Spam); // the classifier agrees: grey cross
    addRow(DataEmailStatus::Legitimate);
    addRow(0)->status().bgColor = QStringLiteral("#ffe0a0");
    learning(0)->setChecked1(true);
    learning(3)->setChecked2(true);
    check(1)->setChecked(true);
    for (int row = 0; row < table.rowCount(); ++row) {
        DataEmailMessage message;
        // Sizes grow with the square of the row: 700,000, 2,800,000, 6,300,000 and 11,200,000
        // bytes.
        message.length = QString::number(700 * (row + 1) * (row + 1) * 1000);
        table.setItem(row, Size, new VLSizeItem(message));
        auto *date = new VLDateItem;
        // Row r gets day r+1 and minute 2 followed by r+1, so every row's date differs.
        date->setDate(QStringLiteral("Mon, %1 Jan 2006 10:2%1:30 -0800").arg(row + 1));
        table.setItem(row, Sent, date);
        table.item(row, Status)->setText(row == 1 ? QStringLiteral("Junk") : QString());
    }
    table.setHorizontalHeaderLabels({QStringLiteral("Dummy"), QStringLiteral("Learning"),
                                     QStringLiteral("Delete"), QStringLiteral("Status"),
                                     QStringLiteral("Size"), QStringLiteral("Sent")});
    table.resizeColumnsToContents();
    // Fixed widths after fitting to contents keep the two learning indicators at a known place in
    // their cell.
    table.setColumnWidth(Learning, 70);
    table.setColumnWidth(Status, 90);
    showTable();
    // Row 2's editor is live, so the screenshot includes one cell drawn by the editor.
    table.setCurrentCell(2, Learning);
    ASSERT_NE(learning(2)->editor(), nullptr);
    QCoreApplication::processEvents();

    // The grab covers the whole table with its header, so positions below add the viewport's
    // offset.
    const QImage shot = table.grab().toImage();
    const QString folder = QStringLiteral(VL_BINARY_DIR "/screenshots");
    QDir().mkpath(folder);
    shot.save(folder + QStringLiteral("/app_cells.png"));
    // A three-times enlargement is saved beside the normal shot.
    shot.scaled(shot.size() * 3).save(folder + QStringLiteral("/app_cells_x3.png"));

    // Row 0's spam mark is red, centred on the first of the two indicators; row 3's legitimate
    // mark is green, right of the cell's middle.
    auto pixels = [&](int row, bool right, auto test) {
        // The cell rectangle moved from viewport to table coordinates, to index the grabbed image.
        const QRect cell = table.visualItemRect(learning(row)).translated(table.viewport()->pos());
        // Splits the cell into its left or right half, so a mark can be checked against one
        // indicator.
        const QRect half =
            right ? cell.adjusted(cell.width() / 2, 0, 0, 0) : cell.adjusted(0, 0, -cell.width() / 2, 0);
        int count = 0;
        for (int y = half.top(); y <= half.bottom(); ++y)
            for (int x = half.left(); x <= half.right(); ++x)
                count += test(shot.pixelColor(x, y)) ? 1 : 0;
        return count;
    };
    // Thresholds for strongly red and strongly green pixels; a grey mark matches neither.
    auto red = [](const QColor &c) { return c.red() > 150 && c.green() < 90 && c.blue() < 90; };
    auto green = [](const QColor &c) { return c.green() > 120 && c.red() < 90 && c.blue() < 90; };
    // At least six red pixels in row 0's left half and none in its right half.
    EXPECT_GE(pixels(0, false, red), 6);
    EXPECT_EQ(pixels(0, true, red), 0);
    EXPECT_GE(pixels(3, true, green), 6);
    EXPECT_EQ(pixels(3, false, green), 0);
    // Row 1's cross is grey because the classifier said spam, so no red pixels.
    EXPECT_EQ(pixels(1, false, red), 0); // the classifier agrees: a grey mark
}

// The delegate's size hints for the check and learning cells must fit a style indicator with 6
// pixels to spare, and be equal.
TEST_F(CellTable, IndicatorCellsAskForRoomForTheirIndicators) {
    addRow();
    // A default option, so the hints depend only on the cells and the table's style.
    const QStyleOptionViewItem option;
    const QSize checkHint = table.itemDelegate()->sizeHint(option, table.model()->index(0, Delete));
    const QSize learningHint = table.itemDelegate()->sizeHint(option, table.model()->index(0, Learning));
    const int indicator = table.style()->pixelMetric(QStyle::PM_IndicatorWidth);
    EXPECT_GE(checkHint.width(), indicator + 6);
    EXPECT_GE(checkHint.height(), table.style()->pixelMetric(QStyle::PM_IndicatorHeight));
    EXPECT_EQ(learningHint, checkHint);
}

} // namespace
