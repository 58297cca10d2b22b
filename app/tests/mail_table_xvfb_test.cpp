// The mail table on a real X server: twelve rows with every kind of column and every look a
// row can have, kept as a screenshot.

#include "mail_rows.h"

#include "app/maillist/VLLearningItem.h"

#include "GuiHelpers.h"

#include <QHeaderView>
#include <QImage>
#include <gtest/gtest.h>

namespace {

using apptest::columnsOnly;
using apptest::mailFrom;

// Adds nothing to apptest::MailTableTest; it only gives this file's test a fixture name of its
// own.
class MailTableX : public apptest::MailTableTest {};

TEST_F(MailTableX, TwelveRowsOfEveryLook) {
    // The look options are set on the shared options object before makeTable is called, so the
    // table exists only after every option below is in place.
    DataOptionsDisplay &display = StoreOptions::options()->display;
    display.unreadBold = true;
    display.unreadColored = true;
    display.unreadColor = QStringLiteral("#00008b");
    display.readColored = true;
    display.readColor = QStringLiteral("#707070");
    // A column of every kind: learning, check boxes, status, size, dates and text.
    display.columns = columnsOnly({{11, 64},
                                   {1, 50},
                                   {3, 62},
                                   {4, 56},
                                   {13, 52},
                                   {5, 100},
                                   {6, 52},
                                   {7, 140},
                                   {8, 150},
                                   {9, 122},
                                   {16, 122},
                                   {10, 62},
                                   {12, 86}});
    makeTable(1010, 420);

    // Each entry makes one row, and its index n drives more of the row below. A klass of 1 or 6
    // also ticks delete, 5 marks a blacklisted sender and 3 a friend.
    const struct {
        const char *from;
        const char *subject;
        const char *status;
        int klass;
        int logging;
        const char *bgColor;
        const char *stColor;
        int bayes; // classifier category
        int learn; // 1 spam box, 2 legitimate box
        bool read;
        const char *length;
        bool attachments;
    } rows[] = {
        {"Ann Example <ann@example.org>", "Lunch on Friday?", "", 0, 0, "", "", 0, 0, false, "812", false},
        {"Bob <bob@example.net>", "Re: the quarterly figures", "", 0, 0, "", "", 0, 0, true, "4600", true},
        {"Deals <promo@deals.example>", "WIN a FREE cruise!!!", "Junk", 1, 0x200, "#ffc8c8", "#c00000", 1, 1,
         false, "23000", false},
        {"Carol <carol@example.com>", "Minutes of the meeting", "Friend", 3, 0x40, "#c8ffc8", "#006400", 2, 2,
         false, "1500", false},
        {"Dave <dave@example.org>", "Holiday photos", "Legitimate", 2, 0x20, "", "", 0, 2, true, "3145728",
         true},
        {"Pills <rx@pharma.example>", "Cheap meds", "Probably Spam", 1, 0x200, "#ffc8c8", "", 1, 0, true,
         "5000", false},
        {"Eve <eve@example.net>", "Invoice 2041", "Blacklisted", 5, 0x80, "", "#8b0000", 0, 1, false, "1023",
         true},
        {"Frank <frank@example.com>", "Question about the order", "", 0, 0, "", "", 0, 0, false, "2100",
         false},
        {"Relay <spam@relay.example>", "Your account", "bl.example.org", 6, 0x400, "#ffc8c8", "", 0, 0, false,
         "900", false},
        {"Grace <grace@example.org>", "Re: Re: plans", "Possibly Spam", 0, 0x100, "", "#b8860b", 0, 0, true,
         "700", false},
        {"Tallow <known@spam.example>", "Known spam", "Known Spam", 7, 0, "#ffc8c8", "", 0, 1, false, "12000",
         false},
        {"Heidi <heidi@example.net>", "Newsletter", "", 0, 0, "", "", 0, 0, true, "48000", false},
    };
    // Row index n also sets the row's priority, times and account. For n = 4: 4 % 4 == 0 gives
    // "urgent", arrival is "6 Jan 2006 10:14:00", and the even n gives account "Home".
    int n = 0;
    for (const auto &r : rows) {
        // The last argument "x%1" gives each message its own id, x0 to x11.
        DataEmailMessage m = mailFrom(QString::fromLatin1(r.from), QString(), QString::fromLatin1(r.subject),
                                      QStringLiteral("x%1").arg(n));
        m.length = QString::fromLatin1(r.length);
        m.attachments = r.attachments;
        m.priority = n % 4 == 0 ? QStringLiteral("urgent") : QString();
        // Both times grow with n, from day 2 at minute 10 up to day 13 at minute 21, so no two
        // rows share a sent or arrival time.
        m.arrived = QStringLiteral("%1 Jan 2006 10:%2:00").arg(n + 2).arg(n + 10);
        m.date = QStringLiteral("Mon, %1 Jan 2006 09:%2:30 -0800").arg(n + 2).arg(n + 10);
        // Odd rows belong to "Work" and even rows to "Home".
        auto *item =
            new VLScannerItem(table.get(), n % 2 ? QStringLiteral("Work") : QStringLiteral("Home"), m);
        DataEmailStatus &s = item->status();
        s.status = QString::fromLatin1(r.status);
        s.klass = r.klass;
        s.logging = r.logging;
        s.bgColor = QString::fromLatin1(r.bgColor);
        s.stColor = QString::fromLatin1(r.stColor);
        s.bayesCategory = r.bayes;
        // A learn value of 0 leaves both learning boxes clear.
        s.learnSpam = r.learn == 1;
        s.learnLegit = r.learn == 2;
        // Only rows 2, 5 and 8 carry klass 1 or 6, so only they are ticked for deletion. Row 6 is
        // the only one ticked to bounce.
        s.delete_ = r.klass == 1 || r.klass == 6;
        s.bounce = n == 6;
        s.isBlacklist = r.klass == 5;
        s.isFriend = r.klass == 3;
        // The row is inserted at index n before its cells are filled from the status set above.
        item->insertTableRow(n, false);
        item->updateTableRow();
        // Row 10 gets a ticked report box, row 2 a ticked SpamCop box, and row 8 a report that
        // cannot be ticked.
        if (n == 10)
            item->setReportChecked(QString(), true);
        if (n == 2)
            item->setSpamCopChecked(QString(), true);
        if (n == 8)
            item->disableReport();
        // Rows 1, 4, 5, 9 and 11 end up read.
        if (r.read)
            item->setMessageRead();
        ++n;
    }
    // The checks below find rows 2 and 3 at their inserted indices. Sorting by Sent must therefore
    // keep the insertion order, which the rising dates give.
    table->slotClickHeader(table->mapFieldToCol(VLMailTable::Sent));
    showTable();
    ASSERT_TRUE(vltest::activate(table.get()));
    // Rows 7 and 11 are both odd and have no background colour of their own. The inequality
    // checked later can then come only from this selection.
    table->selectRow(7);
    // The learning cell of row 9 current, with its editor over it.
    table->selectionModel()->setCurrentIndex(
        table->model()->index(9, table->mapFieldToCol(VLMailTable::Learning)), QItemSelectionModel::NoUpdate);
    ASSERT_NE(table->scannerItem(9)->learningCell()->editor(), nullptr);
    // Lets the editor and selection paint before the screenshot is taken.
    QCoreApplication::processEvents();

    const QString path = vltest::saveScreenshot(table.get(), QStringLiteral("app_mail_table"));
    ASSERT_FALSE(path.isEmpty());
    // The pixels are read back from the saved file, so the checks test what was written to disk.
    const QImage shot(path);
    ASSERT_FALSE(shot.isNull());

    // The chosen columns show, none squeezed.
    QHeaderView *header = table->horizontalHeader();
    // Thirteen columns were chosen above, so exactly thirteen must be visible.
    EXPECT_EQ(header->count() - header->hiddenSectionCount(), 13);
    // Only columns 1 to 13 are checked; column 0 is left out.
    for (int col = 1; col < 14; ++col)
        EXPECT_GE(table->columnWidth(col), 30) << col;

    // Row looks, read in the Subject cell's background left of its text.
    const int subject = table->mapFieldToCol(VLMailTable::Subject);
    // visualRect is in viewport coordinates. Shifting it by the viewport's position puts it in the
    // table widget's own coordinates, which are the screenshot's. The sample is taken 2 pixels
    // inside the cell's right edge, at its vertical centre.
    auto background = [&](int row) {
        const QRect cell =
            table->visualRect(table->model()->index(row, subject)).translated(table->viewport()->pos());
        return shot.pixelColor(cell.right() - 2, cell.center().y());
    };
    // Row 2's bgColor "#ffc8c8" must come through unchanged.
    EXPECT_EQ(background(2), QColor(0xff, 0xc8, 0xc8)); // spam colour
    EXPECT_EQ(background(3), QColor(0xc8, 0xff, 0xc8)); // friend colour
    // Row 1 has no bgColor, so it shows the colour given to odd rows.
    EXPECT_EQ(background(1), QColor(224, 224, 224));    // odd row
    EXPECT_NE(background(7), background(11));           // the selected row

    // The current learning cell's editor lets its row's colour show around its boxes.
    const QRect learning =
        table->visualRect(table->model()->index(9, table->mapFieldToCol(VLMailTable::Learning)))
            .translated(table->viewport()->pos());
    // Three points one pixel below the cell's top edge, then both sides at mid height, must all
    // match row 9's Subject background.
    for (const int x : {learning.left() + 1, learning.center().x(), learning.right() - 1})
        EXPECT_EQ(shot.pixelColor(x, learning.top() + 1), background(9)) << x;
    for (const int x : {learning.left() + 1, learning.right() - 1})
        EXPECT_EQ(shot.pixelColor(x, learning.center().y()), background(9)) << x;
}

} // namespace
