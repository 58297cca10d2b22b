// The row model: placing and filling its cells, the verdicts the user gives, the setters the
// lister spreads by sender, removed report boxes and the map of rows by message.

#include "mail_rows.h"

#include "app/maillist/VLCheckBox.h"
#include "app/maillist/VLCheckTableItem.h"
#include "app/maillist/VLDateItem.h"
#include "app/maillist/VLDoubleEditor.h"
#include "app/maillist/VLLearningItem.h"
#include "app/maillist/VLSizeItem.h"
#include "app/maillist/VLStatusItem.h"

#include <QSignalSpy>
#include <gtest/gtest.h>

using namespace Qt::Literals::StringLiterals;

namespace {

using apptest::columnsOnly;
using apptest::mailFrom;

// Fixture over the shared mail-table test base, adding a shortcut for rows from a given sender and
// a reader for a row's check-box cells.
class ScannerItem : public apptest::MailTableTest {
protected:
    // The subject and the uid come from the same argument: uid "1" gives the subject "subject 1",
    // and distinct uids keep the rows apart in the map of rows by message.
    VLScannerItem *addMail(const QString &from, const QString &rawFrom, const QString &uid) {
        return addRow(mailFrom(from, rawFrom, QStringLiteral("subject ") + uid, uid));
    }
    // A missing cell, or a cell that is not a check box, fails the dynamic_cast and reads as
    // unchecked, so a removed box looks the same as an unticked one.
    bool box(const VLScannerItem *item, int code) const {
        auto *cell = dynamic_cast<VLCheckTableItem *>(table->item(item->row(), table->mapFieldToCol(code)));
        return cell && cell->isChecked();
    }
};

// ---------------------------------------------------------------- cells

TEST_F(ScannerItem, CellsGoToTheColumnsOfTheirCodesAndShowTheMessage) {
    // Every column shown, in an order of the options' own.
    StoreOptions::options()->display.columns = columnsOnly({{17, 0},
                                                            {16, 0},
                                                            {15, 0},
                                                            {14, 0},
                                                            {13, 0},
                                                            {12, 0},
                                                            {11, 0},
                                                            {10, 0},
                                                            {9, 0},
                                                            {8, 0},
                                                            {7, 0},
                                                            {6, 0},
                                                            {5, 0},
                                                            {4, 0},
                                                            {3, 0},
                                                            {2, 0},
                                                            {1, 0}});
    // The columns must be set before the table is made, because the table lays itself out from the
    // options it finds then.
    makeTable();
    // The spy starts before any row is filled, so it counts every cellChanged that filling the row
    // might emit.
    QSignalSpy changed(table.get(), &QTableWidget::cellChanged);
    DataEmailMessage m = mailFrom(QStringLiteral("Ann <ann@example.org>"), QStringLiteral("ann@example.org"),
                                  QStringLiteral("Hello"), QStringLiteral("u1"));
    m.priority = QStringLiteral("urgent");
    m.arrived = QStringLiteral("3 Jan 2006 08:00:00");
    m.attachments = true;
    // 1536 bytes is 1.5 KB and the Size cell is expected to read "2KB", so the shown kilobytes are
    // rounded up rather than cut off.
    m.length = QStringLiteral("1536");
    // The model is built first and only placed by insertTableRow. Status changes made before
    // updateTableRow reach the cells on that call.
    auto *item = new VLScannerItem(table.get(), QStringLiteral("Home"), m);
    item->status().status = QStringLiteral("Friend");
    item->status().delete_ = 1;
    item->status().markBlacklist = true;
    item->status().learnSpam = 1;
    // With logging 0x40 and learnSpam 1, the row is still expected to be legitimate and not junk.
    item->status().logging = 0x40;
    item->insertTableRow(0, false);
    item->updateTableRow();

    // The model is the cell in column 0 of its row, and scannerItem(0) returns it from there.
    EXPECT_EQ(table->item(0, 0), item);
    EXPECT_EQ(item->type(), 10101);
    EXPECT_EQ(table->scannerItem(0), item);
    // One entry per column that holds text, giving the cell class the model must use there and the
    // text it must show.
    const struct {
        int code;
        int type;
        const char *text;
    } cells[] = {{VLMailTable::Size, VLSizeItem::Type, "2KB"},
                 {VLMailTable::Sent, VLDateItem::Type, "01/02/06 10:20"},
                 {VLMailTable::Status, QTableWidgetItem::Type, "Friend"},
                 {VLMailTable::Account, QTableWidgetItem::Type, "Home"},
                 {VLMailTable::From, QTableWidgetItem::Type, "Ann <ann@example.org>"},
                 {VLMailTable::To, QTableWidgetItem::Type, "me@example.com"},
                 {VLMailTable::Priority, QTableWidgetItem::Type, "urgent"},
                 {VLMailTable::Arrived, VLDateItem::Type, "01/03/06 08:00"},
                 {VLMailTable::Subject, QTableWidgetItem::Type, "Hello"},
                 {VLMailTable::Attachments, QTableWidgetItem::Type, "Yes"},
                 {VLMailTable::Learning, VLLearningItem::Type, ""}};
    // Each cell's code is streamed into the failure message, so a mismatch names its column.
    for (const auto &c : cells) {
        QTableWidgetItem *placed = cell(0, c.code);
        ASSERT_NE(placed, nullptr) << c.code;
        EXPECT_EQ(placed->type(), c.type) << c.code;
        EXPECT_EQ(placed->text(), QString::fromLatin1(c.text)) << c.code;
        // Only the learning cell may be edited. Every other cell in the table is read-only.
        EXPECT_EQ(bool(placed->flags() & Qt::ItemIsEditable), c.type == VLLearningItem::Type) << c.code;
    }
    EXPECT_NE(dynamic_cast<VLStatusItem *>(cell(0, VLMailTable::Status)), nullptr);
    // The raw codes 1, 2, 3, 4, 13 and 17 are the columns that must hold check-box cells.
    for (int code : {1, 2, 3, 4, 13, 17})
        EXPECT_EQ(cell(0, code)->type(), VLCheckTableItem::Type) << code;
    EXPECT_TRUE(box(item, VLMailTable::Delete));
    EXPECT_FALSE(box(item, VLMailTable::Bounce));
    EXPECT_TRUE(box(item, VLMailTable::Blacklist));
    EXPECT_FALSE(box(item, VLMailTable::Friends));
    // learnSpam 1 ticks the first box of the learning cell and leaves the second clear.
    EXPECT_TRUE(item->learningCell()->isChecked1());
    EXPECT_FALSE(item->learningCell()->isChecked2());
    // A filter's verdict in the mail-log bits wins over the learning marks.
    EXPECT_TRUE(item->isLegitimate());
    EXPECT_FALSE(item->isJunk());
    // Filling is no user's change.
    EXPECT_EQ(changed.count(), 0);
}

// The expected results come from the table: with 0x20 or 0x40 set the row is legitimate even when
// learnSpam is 1. With 0x400, 0x10 or 0x100 it is junk even when learnLegit is 1. At 0 the
// learning marks decide, and 0x803 gives neither verdict.
TEST_F(ScannerItem, MarksFollowTheVerdictBitsElseTheLearningMarks) {
    makeTable();
    const struct {
        int logging, learnSpam, learnLegit;
        bool junk, legitimate;
    } cases[] = {{0x20, 0, 0, false, true}, {0x40, 1, 0, false, true},  {0x400, 0, 1, true, false},
                 {0x10, 0, 0, true, false}, {0x100, 0, 0, true, false}, {0x0, 1, 0, true, false},
                 {0x0, 0, 1, false, true},  {0x0, 0, 0, false, false},  {0x803, 0, 0, false, false}};
    for (const auto &c : cases) {
        // A fresh row for each case keeps one case's state from leaking into the next.
        VLScannerItem *item = addRow(QStringLiteral("x"));
        item->status().logging = c.logging;
        item->status().learnSpam = c.learnSpam;
        item->status().learnLegit = c.learnLegit;
        // The verdict queries run only after updateTableRow has carried the changed status into
        // the row.
        item->updateTableRow();
        EXPECT_EQ(item->isJunk(), c.junk) << c.logging;
        EXPECT_EQ(item->isLegitimate(), c.legitimate) << c.logging;
    }
}

TEST_F(ScannerItem, RowsSurviveAnOptionsChangeInTheirNewColumns) {
    makeTable();
    for (int i = 0; i < 3; ++i)
        addRow(QStringLiteral("m%1").arg(i));
    // Row 1's Delete box and row 2's hidden flag are the state that must survive the column
    // change.
    table->scannerItem(1)->markForDeletion();
    table->scannerItem(2)->status().hide = true;

    // As the lister does it: cells out, the model out, new columns, everything back.
    QList<VLScannerItem *> kept;
    // removeTableRow takes the model's cells out of the table. takeItem then hands back column 0,
    // where the model itself sits, so resetting the table cannot delete it.
    for (int row = 0; row < table->numVirtualRows(); ++row) {
        VLScannerItem *item = table->scannerItem(row);
        item->removeTableRow();
        table->takeItem(row, 0);
        kept.append(item);
    }
    StoreOptions::options()->display.columns = columnsOnly({{8, 100}, {1, 20}, {6, 40}});
    table->resetLayout();
    // After the reset the table holds no rows. Putting the rows back is left to the caller.
    EXPECT_EQ(table->numVirtualRows(), 0);
    for (int row = 0; row < kept.size(); ++row) {
        // Rows go back at their old indices, so kept[1] is expected at row 1 again.
        kept[row]->insertTableRow(row, false);
        kept[row]->updateTableRow();
    }
    EXPECT_EQ(table->mapFieldToCol(VLMailTable::Subject), 1);
    EXPECT_EQ(columnTexts(VLMailTable::Subject), (QStringList{u"m0"_s, u"m1"_s, u"m2"_s}));
    EXPECT_EQ(table->scannerItem(1), kept[1]);
    EXPECT_TRUE(box(kept[1], VLMailTable::Delete));
    // Rows are hidden from the model's status when they are placed again, not from anything the
    // old layout kept.
    EXPECT_TRUE(table->isRowHidden(2));

    // A model that is out of the table deletes its cells itself, placed or never placed.
    kept[0]->removeTableRow();
    delete table->takeItem(0, 0);
    // A model that was never placed is deleted straight away. Its destructor must cope with having
    // no cells in the table.
    delete new VLScannerItem(table.get(), QStringLiteral("Home"),
                             mailFrom({}, {}, {}, QStringLiteral("never")));
    EXPECT_EQ(table->item(0, table->mapFieldToCol(VLMailTable::Subject)), nullptr);
}

TEST_F(ScannerItem, ShowOnlyCellsComeAndGoWithTheirColumnsAndShowTheRowsValues) {
    // The defaults hide To, Priority, Arrived and Attachments: their rows make no cells.
    StoreOptions::options()->display.columns.clear();
    makeTable();
    const struct {
        const char *to, *priority, *arrived;
        bool attachments;
    } rows[] = {{"carol@example.com", "urgent", "3 Jan 2006 08:00:00", true},
                {"alice@example.com", "", "1 Jan 2006 09:30:00", false},
                {"bob@example.com", "low", "not a date", false}};
    for (const auto &r : rows) {
        // The recipient serves as subject and uid too, so each of the three rows gets its own key.
        DataEmailMessage m =
            mailFrom(QStringLiteral("Ann <ann@example.org>"), QStringLiteral("ann@example.org"),
                     QString::fromLatin1(r.to), QString::fromLatin1(r.to));
        m.to = QString::fromLatin1(r.to);
        m.priority = QString::fromLatin1(r.priority);
        m.arrived = QString::fromLatin1(r.arrived);
        m.attachments = r.attachments;
        addRow(m);
    }
    // Alice's row is marked so the test can follow it through the column changes and sorts below.
    VLScannerItem *alice = table->scannerItem(1);
    alice->markForDeletion();
    const int showOnly[] = {VLMailTable::To, VLMailTable::Priority, VLMailTable::Arrived,
                            VLMailTable::Attachments};
    for (int code : showOnly) {
        ASSERT_TRUE(table->isColumnHidden(table->mapFieldToCol(code))) << code;
        // A hidden column has no cells, so each of the three rows reads as empty text there.
        EXPECT_EQ(columnTexts(code), (QStringList{{}, {}, {}})) << code;
    }

    // As the options' OK does it: every row out, new columns, every row back.
    const auto changeColumns = [&](const QList<DataOptionsColumn> &columns) {
        QList<VLScannerItem *> kept;
        for (int row = 0; row < table->numVirtualRows(); ++row) {
            kept.append(table->scannerItem(row));
            kept.last()->removeTableRow();
            table->takeItem(row, 0);
        }
        StoreOptions::options()->display.columns = columns;
        table->resetLayout();
        for (int row = 0; row < kept.size(); ++row) {
            kept[row]->insertTableRow(row, false);
            kept[row]->updateTableRow();
        }
    };
    // This layout shows the four columns that were hidden before, so their cells must now be
    // created from each row's stored message.
    changeColumns(columnsOnly({{8, 40}, {15, 40}, {14, 20}, {16, 40}, {12, 20}, {1, 20}}));
    const struct {
        int code;
        int type;
        QStringList texts;
    } shown[] = {
        {VLMailTable::To,
         QTableWidgetItem::Type,
         {u"carol@example.com"_s, u"alice@example.com"_s, u"bob@example.com"_s}},
        {VLMailTable::Priority, QTableWidgetItem::Type, {u"urgent"_s, u""_s, u"low"_s}},
        {VLMailTable::Arrived, VLDateItem::Type, {u"01/03/06 08:00"_s, u"01/01/06 09:30"_s, u"not a date"_s}},
        {VLMailTable::Attachments, QTableWidgetItem::Type, {u"Yes"_s, u"None"_s, u"None"_s}},
    };
    for (const auto &c : shown) {
        EXPECT_EQ(columnTexts(c.code), c.texts) << c.code;
        for (int row = 0; row < 3; ++row)
            EXPECT_EQ(cell(row, c.code)->type(), c.type) << c.code;
    }
    // The rows' own state came through: a box, and the order the columns now sort in.
    EXPECT_TRUE(box(alice, VLMailTable::Delete));
    // A header click sorts by that column, ascending here: alice, bob, carol.
    table->slotClickHeader(table->mapFieldToCol(VLMailTable::To));
    EXPECT_EQ(columnTexts(VLMailTable::To),
              (QStringList{u"alice@example.com"_s, u"bob@example.com"_s, u"carol@example.com"_s}));
    // Sorting by Arrived puts bob first, so his unparsable "not a date" sorts before both real
    // dates, then alice on 1 Jan and carol on 3 Jan.
    table->slotClickHeader(table->mapFieldToCol(VLMailTable::Arrived));
    EXPECT_EQ(columnTexts(VLMailTable::To),
              (QStringList{u"bob@example.com"_s, u"alice@example.com"_s, u"carol@example.com"_s}));
    // The Delete box stays with alice's row through both sorts, not with a row index.
    EXPECT_TRUE(box(alice, VLMailTable::Delete));

    // Hidden again, the cells go; the rows and their boxes stay.
    changeColumns(columnsOnly({{8, 40}, {1, 20}}));
    for (int code : showOnly)
        EXPECT_EQ(columnTexts(code), (QStringList{{}, {}, {}})) << code;
    EXPECT_TRUE(box(alice, VLMailTable::Delete));
}

// ---------------------------------------------------------------- verdicts

TEST_F(ScannerItem, VerdictsChangeOnlyNoneJunkOrLegitimateButAlwaysTheBoxes) {
    // Every learning option that ticks a box is turned on. Junk rows are coloured, and legitimate
    // rows are not.
    DataToolsLearning &learning = StoreTools::tools()->learning;
    learning.learn.markDelete = true;
    learning.learn.markBlacklist = true;
    learning.learn.markTallowmark = true;
    learning.learn.addFriend = true;
    learning.spam.doAction = true;
    learning.spam.colorRow = true;
    learning.spam.useColor = QStringLiteral("#ffc8c8");
    learning.legit.doAction = true;
    learning.legit.colorRow = false;
    learning.legit.useColor = QStringLiteral("#c8ffc8");
    makeTable();

    // This selects which of the three verdict setters a case calls.
    enum Op { Junk, Legitimate, Unknown };
    const struct {
        int klass;
        Op op;
        int klassAfter;
        const char *text;
        const char *bgColor;
    } cases[] = {
        {0, Junk, 1, "Junk", "#ffc8c8"},
        {2, Junk, 1, "Junk", "#ffc8c8"},
        {3, Junk, 3, "Friend", "#eeeeee"}, // a friend keeps its verdict and colour
        {6, Junk, 6, "Friend", "#eeeeee"},
        {0, Legitimate, 2, "Legitimate", ""}, // colouring off for legitimate mail
        {1, Legitimate, 2, "Legitimate", ""},
        {7, Legitimate, 7, "Friend", "#eeeeee"},
        {1, Unknown, 0, "", ""},
        {2, Unknown, 0, "", ""},
        {3, Unknown, 3, "Friend", "#eeeeee"},
    };
    // Each row starts as "Friend" on grey with Bounce ticked. In the cases, classes 3, 6 and 7
    // keep that verdict and colour, while 0, 1 and 2 become 1 for Junk, 2 for Legitimate and 0 for
    // Unknown.
    for (const auto &c : cases) {
        VLScannerItem *item = addRow(QStringLiteral("x"));
        item->status().klass = c.klass;
        item->status().status = QStringLiteral("Friend");
        item->status().bgColor = QStringLiteral("#eeeeee");
        item->updateTableRow();
        // Bounce is ticked beforehand to show that setAsJunk and setAsUnknown leave it set and
        // only setAsLegitimate clears it.
        item->setBounceChecked(QString(), true);
        switch (c.op) {
        case Junk:
            item->setAsJunk();
            break;
        case Legitimate:
            item->setAsLegitimate();
            break;
        case Unknown:
            item->setAsUnknown();
            break;
        }
        // The name, for example "3/0" for class 3 with Junk, labels the failure messages.
        const std::string name = std::to_string(c.klass) + "/" + std::to_string(int(c.op));
        EXPECT_EQ(item->status().klass, c.klassAfter) << name;
        EXPECT_EQ(item->status().status, QString::fromLatin1(c.text)) << name;
        EXPECT_EQ(item->statusCell()->text(), QString::fromLatin1(c.text)) << name;
        // When the class changes, the colour follows the option: "#ffc8c8" for junk, and empty for
        // legitimate with colouring off or for unknown.
        EXPECT_EQ(item->status().bgColor, QString::fromLatin1(c.bgColor)) << name;
        EXPECT_EQ(item->isJunk(), c.op == Junk) << name;
        EXPECT_EQ(item->isLegitimate(), c.op == Legitimate) << name;
        // The boxes follow the learning options whatever the verdict.
        const bool junk = c.op == Junk;
        // The boxes are expected to follow the verdict setter even where the class itself was
        // kept, as in the Friend cases.
        EXPECT_EQ(item->isDeleteChecked(), junk) << name;
        EXPECT_EQ(item->isBlacklistChecked(), junk) << name;
        EXPECT_EQ(item->isReportChecked(), junk) << name;
        EXPECT_EQ(item->isBounceChecked(), c.op != Legitimate) << name; // junk never clears a box
        EXPECT_EQ(item->isFriendChecked(), c.op == Legitimate) << name;
        EXPECT_FALSE(item->isSpamCopChecked()) << name;
    }
}

TEST_F(ScannerItem, LegitimateChangesBoxesWithoutTellingTheTable) {
    StoreTools::tools()->learning.learn.markDelete = true;
    makeTable();
    showTable();
    VLScannerItem *item = addRow(QStringLiteral("x"));
    // With the Delete box as the current cell, a change to it is seen as the table's own edit.
    table->setCurrentCell(0, table->mapFieldToCol(VLMailTable::Delete));
    QSignalSpy changed(table.get(), &QTableWidget::cellChanged);
    item->setAsJunk(); // the current box's change is reported, as a click's would be
    EXPECT_TRUE(item->isDeleteChecked());
    // setAsJunk ticks the current Delete box and emits exactly one cellChanged.
    EXPECT_EQ(changed.count(), 1);
    item->setAsLegitimate();
    EXPECT_FALSE(item->isDeleteChecked());
    // setAsLegitimate clears the same box without any further cellChanged.
    EXPECT_EQ(changed.count(), 1);
}

TEST_F(ScannerItem, UncheckingSpamOfAClassifiedRowLeavesNoVerdict) {
    makeTable();
    showTable();
    // An extra row at index 0 leaves the classified row at index 1, outside the row about to be
    // selected.
    addRow(QStringLiteral("other"));
    DataEmailMessage m = mailFrom({}, {}, QStringLiteral("spam"), QStringLiteral("s"));
    auto *item = new VLScannerItem(table.get(), QStringLiteral("Home"), m);
    item->status().bayesCategory = DataEmailStatus::Spam;
    item->status().learnSpam = 1;
    item->status().klass = 1;
    item->status().status = QStringLiteral("Junk");
    item->status().bgColor = QStringLiteral("#ffc8c8");
    item->insertTableRow(1, false);
    item->updateTableRow();
    ASSERT_TRUE(item->learningCell()->isChecked1());

    // The learning cell is current in a row outside the selection.
    table->selectRow(0);
    // NoUpdate makes the learning cell of row 1 current without adding it to the selection of row
    // 0.
    table->selectionModel()->setCurrentIndex(
        table->model()->index(1, table->mapFieldToCol(VLMailTable::Learning)), QItemSelectionModel::NoUpdate);
    VLDoubleEditor *editor = item->learningCell()->editor();
    ASSERT_NE(editor, nullptr);
    QSignalSpy learning(table.get(), &VLMailTable::sigLearningChanged);
    // A real click on the editor's first box, so the editor's own handler runs rather than a
    // setter.
    QTest::mouseClick(editor->box1(), Qt::LeftButton);

    EXPECT_FALSE(item->learningCell()->isChecked1());
    // Unticking spam on a row classed as junk resets its class to 0 and clears its status text and
    // colour.
    EXPECT_EQ(item->status().klass, 0);
    EXPECT_TRUE(item->status().status.isEmpty());
    EXPECT_TRUE(item->statusCell()->text().isEmpty());
    EXPECT_TRUE(item->status().bgColor.isEmpty());
    ASSERT_EQ(learning.count(), 1);
    // The signal carries the row's bayes category and whether the box is now ticked, here Spam and
    // false.
    EXPECT_EQ(learning.at(0).at(0).value<DataEmailStatus::Bayes>(), DataEmailStatus::Spam);
    EXPECT_FALSE(learning.at(0).at(1).toBool());
    // The tick was for this row alone: the selection is gone, the row's model is current.
    EXPECT_TRUE(table->selectionModel()->selectedRows().isEmpty());
    EXPECT_EQ(table->currentRow(), 1);
    // After the click the selection is cleared and the current cell moves to column 0 of the
    // clicked row.
    EXPECT_EQ(table->currentColumn(), 0);
}

// The table shows that teaching is skipped when the category matches the ticked box: category 1
// with the spam box, or 2 with the legitimate box. No box means no teaching.
TEST_F(ScannerItem, TeachingSkipsWhatTheClassifierAlreadyConcluded) {
    makeTable();
    const struct {
        int category;
        int box; // 0 none, 1 spam, 2 legitimate
        bool spam, legitimate;
    } cases[] = {{0, 0, false, false}, {0, 1, true, false},  {0, 2, false, true},
                 {1, 0, false, false}, {1, 1, false, false}, {1, 2, false, true},
                 {2, 0, false, false}, {2, 1, true, false},  {2, 2, false, false}};
    for (const auto &c : cases) {
        VLScannerItem *item = addRow(QStringLiteral("x"));
        item->status().bayesCategory = c.category;
        item->learningCell()->setChecked1(c.box == 1);
        item->learningCell()->setChecked2(c.box == 2);
        EXPECT_EQ(item->teachAsSpam(), c.spam) << c.category << " " << c.box;
        EXPECT_EQ(item->teachAsLegitimate(), c.legitimate) << c.category << " " << c.box;
    }
}

TEST_F(ScannerItem, LoggingRecordsBounceDeleteAndReport) {
    makeTable();
    VLScannerItem *item = addRow(QStringLiteral("x"));
    item->status().logging = 0x40;
    // With no box ticked, setLogging keeps the bits already in logging.
    item->setLogging();
    EXPECT_EQ(item->status().logging, 0x40);
    item->markForBouncing();
    item->markForDeletion();
    item->setReportChecked(QString(), true);
    item->setSpamCopChecked(QString(), true);
    item->setLogging();
    // Bounce, Delete and Report each add one bit to the 0x40 already there. The ticked SpamCop box
    // adds nothing.
    EXPECT_EQ(item->status().logging, 0x40 | 0x1 | 0x2 | 0x8);
}

// ---------------------------------------------------------------- report boxes

TEST_F(ScannerItem, ARemovedReportBoxIsAbsentForEveryOperation) {
    makeTable();
    VLScannerItem *item = addRow(QStringLiteral("x"));
    item->setReportChecked(QString(), true);
    item->setSpamCopChecked(QString(), true);
    // Disabling removes the cell itself, and a ticked Report box leaves its bit behind in logging.
    item->disableReport();
    item->disableSpamCop();
    EXPECT_EQ(item->status().logging, 0x8); // the checked Report box counted as reported
    EXPECT_FALSE(item->hasReport());
    EXPECT_FALSE(item->hasSpamCop());
    EXPECT_EQ(cell(0, VLMailTable::Report), nullptr);
    EXPECT_EQ(cell(0, VLMailTable::SpamCop), nullptr);

    // Neither the setters, nor the clearers, nor the verdict setters with their marking options
    // on, nor the Friends box, nor setLogging may bring a disabled box back.
    item->setReportChecked(QString(), true);
    item->setSpamCopChecked(QString(), true);
    item->clearReportChecked();
    item->clearSpamCopChecked();
    StoreTools::tools()->learning.learn.markTallowmark = true;
    StoreTools::tools()->learning.learn.markSpamCop = true;
    item->setAsJunk();
    item->setFriendChecked(QString(), true);
    item->status().logging = 0;
    item->setLogging();
    item->disableReport(); // twice: nothing
    EXPECT_FALSE(item->isReportChecked());
    EXPECT_FALSE(item->isSpamCopChecked());
    EXPECT_EQ(item->status().logging, 0);

    // Placed again (an options change), the row has no box there.
    item->removeTableRow();
    item->insertTableRow(0, false);
    EXPECT_EQ(cell(0, VLMailTable::Report), nullptr);
    EXPECT_EQ(cell(0, VLMailTable::SpamCop), nullptr);
    EXPECT_NE(cell(0, VLMailTable::Delete), nullptr);

    // An unchecked box goes without the bit.
    VLScannerItem *other = addRow(QStringLiteral("y"));
    other->disableReport();
    EXPECT_EQ(other->status().logging, 0);
}

// ---------------------------------------------------------------- by sender

TEST_F(ScannerItem, SenderSettersMatchTheBareAddressWithoutRegardToCase) {
    makeTable();
    VLScannerItem *ann =
        addMail(QStringLiteral("Ann <ann@example.org>"), QStringLiteral("ann@example.org"), u"1"_s);
    VLScannerItem *alias = addMail(QStringLiteral("\"A. N. Other\" <ANN@Example.ORG>"),
                                   QStringLiteral("ANN@Example.ORG"), u"2"_s);
    VLScannerItem *bob =
        addMail(QStringLiteral("Bob <bob@example.org>"), QStringLiteral("bob@example.org"), u"3"_s);
    // A row with no bare address, whose From holds only "undisclosed".
    VLScannerItem *bare = addMail(QStringLiteral("undisclosed"), QString(), u"4"_s);

    // The setter runs on all four rows and only acts where the row's bare address equals the given
    // one, ignoring case.
    for (VLScannerItem *item : {ann, alias, bob, bare})
        item->setBlacklistChecked(QStringLiteral("ann@example.org"), true);
    for (VLScannerItem *item : {ann, alias}) {
        EXPECT_TRUE(item->isBlacklistChecked());
        // Ticking Blacklist also ticks Delete and makes the row junk, since setAsJunk with
        // markDelete on gives the same result.
        EXPECT_TRUE(item->isDeleteChecked());
        EXPECT_TRUE(item->isJunk());
    }
    for (VLScannerItem *item : {bob, bare})
        EXPECT_FALSE(item->isBlacklistChecked() || item->isDeleteChecked());

    // Without a bare address the whole From value is compared, exactly.
    bare->setFriendChecked(QStringLiteral("Undisclosed"), true);
    EXPECT_FALSE(bare->isFriendChecked());
    bare->setFriendChecked(QStringLiteral("undisclosed"), true);
    EXPECT_TRUE(bare->isFriendChecked());

    // Turning a box off changes nothing else.
    ann->setBlacklistChecked(QStringLiteral("ANN@EXAMPLE.ORG"), false);
    EXPECT_FALSE(ann->isBlacklistChecked());
    EXPECT_TRUE(ann->isDeleteChecked());
}

TEST_F(ScannerItem, FriendsBoxAppliesToTheRowItselfOrItsSender) {
    makeTable();
    VLScannerItem *item =
        addMail(QStringLiteral("Ann <ann@example.org>"), QStringLiteral("ann@example.org"), u"1"_s);
    // This ticks every box that a Friends tick is expected to clear.
    const auto markEverything = [&] {
        item->setBlacklistChecked(QString(), true);
        item->markForBouncing();
        item->setReportChecked(QString(), true);
        item->setSpamCopChecked(QString(), true);
        item->learningCell()->setChecked1(true);
    };
    markEverything();
    // A different sender's address leaves the row untouched: no Friends tick and all marks kept.
    item->setFriendChecked(QStringLiteral("bob@example.org"), true);
    EXPECT_FALSE(item->isFriendChecked());
    EXPECT_TRUE(item->isBlacklistChecked() && item->isDeleteChecked() && item->isBounceChecked() &&
                item->isReportChecked() && item->isSpamCopChecked() && item->learningCell()->isChecked1());
    EXPECT_TRUE(item->isJunk());

    // An empty address applies to the row itself, and a case-different form of its own address
    // matches it. In both, Friends clears every other mark and the row turns legitimate.
    for (const QString &address : {QString(), QStringLiteral("Ann@Example.org")}) {
        markEverything();
        item->setFriendChecked(address, true);
        EXPECT_TRUE(item->isFriendChecked());
        EXPECT_FALSE(item->isBlacklistChecked() || item->isDeleteChecked() || item->isBounceChecked() ||
                     item->isReportChecked() || item->isSpamCopChecked() ||
                     item->learningCell()->isChecked1());
        EXPECT_TRUE(item->isLegitimate());
        EXPECT_FALSE(item->isJunk());
    }
}

// ---------------------------------------------------------------- the map of rows

TEST_F(ScannerItem, RowsAreFoundByMessageAndTheNewerOfTwoKeepsTheKey) {
    makeTable();
    const DataEmailMessage m = mailFrom({}, {}, QStringLiteral("same"), QStringLiteral("k"));
    // The lookup is by the message's unique key. Before any row exists it finds nothing.
    EXPECT_EQ(VLScannerItem::findMessage(m.unique()), nullptr);
    VLScannerItem *older = addRow(m);
    EXPECT_EQ(VLScannerItem::findMessage(m.unique()), older);
    // Two rows with the same key: the newer one takes the key over.
    VLScannerItem *newer = addRow(m);
    EXPECT_EQ(VLScannerItem::findMessage(m.unique()), newer);
    // Removing the older row leaves the key with the newer one, so removal does not erase an entry
    // that now points to another row.
    table->removeVirtualRow(0); // the older row goes
    EXPECT_EQ(VLScannerItem::findMessage(m.unique()), newer);
    // With the last row holding the key gone, the lookup finds nothing again.
    table->removeVirtualRow(0);
    EXPECT_EQ(VLScannerItem::findMessage(m.unique()), nullptr);
}

} // namespace
