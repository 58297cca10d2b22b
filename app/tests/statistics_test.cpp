// The statistics dialog over a prepared mail log and recycle bin at a fixed instant: its tabs,
// the period filter, sorting, clearing, the settings it keeps, and restoring a logged message
// through a real SMTP server (aiosmtpd). The summary page's HTML is checked as written.

#include "app/messages/VLMailLogPage.h"
#include "app/messages/VLStatistics.h"
#include "app/messages/VLSummaryPage.h"
#include "app/records/vl_file_cache.h"
#include "app/records/vl_history.h"
#include "mail_log_fixture.h"
#include "preview_fixture.h"

#include "data/store_account_list.h"
#include "data/vl_settings.h"
#include "dialogs/framework/vl_progress_bar.h"
#include "proto/SMTPSender.h"

#include "GuiHelpers.h"
#include "SMTPServer.h"

#include <QBuffer>
#include <QComboBox>
#include <QHeaderView>
#include <QPushButton>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QTabWidget>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTest>
#include <QTextBrowser>
#include <gtest/gtest.h>

namespace {

using apptest::endLine;
using apptest::kDay;
using apptest::kMidnight;
using apptest::kNow;
using vltest::child;
using Fixture = apptest::MailLogFixture;

// Collects the text of one column from top to bottom. With visibleOnly set, rows the period filter
// has hidden are skipped, so the result is what the user sees. Without it, every row in the table
// is listed.
QStringList column(const VLMailLogPage *page, int col, bool visibleOnly) {
    QStringList out;
    for (int row = 0; row < page->rowCount(); ++row) {
        // The period filter hides rows and never removes them, so rowCount stays at five while the
        // visible list shrinks.
        if (!visibleOnly || !page->isRowHidden(row))
            out.append(page->item(row, col)->text());
    }
    return out;
}

void choosePeriod(VLStatistics &dialog, int period) {
    auto *chooser = child<QComboBox>(&dialog, QStringLiteral("showFor"));
    chooser->setCurrentIndex(period);
    // setCurrentIndex alone does not emit activated, because Qt sends that signal only for user
    // choices. It is emitted here so the dialog's handler runs as it would after a pick in the
    // combo box.
    Q_EMIT chooser->activated(period);
}

// The number in the row of that label on the summary page.
int shownCount(const VLSummaryPage *page, const QString &label) {
    // The plain text of the summary table puts a label and its count in neighbouring cells, so the
    // escaped label followed by whitespace and digits finds the count. A missing row gives -1,
    // which the tables below use for "no such row".
    const QRegularExpression row(QRegularExpression::escape(label) + QStringLiteral("\\s+(\\d+)"));
    const auto m = row.match(page->toPlainText());
    return m.hasMatch() ? m.captured(1).toInt() : -1;
}

TEST(SummaryPage, AZeroRecordIsTheFourGroupsWithoutPercentage) {
    apptest::startAfresh();
    VLSummaryPage page(nullptr, "summary");
    // QColor::name gives the "#rrggbb" form, which is why the checks below expect a leading '#'
    // and seven characters.
    const QString bg = page.palette().color(page.viewport()->backgroundRole()).name();
    const QString head = QStringLiteral(
        "    <tr bgcolor='%1'><td colspan='3'><font color='white'><b>%2</b></font></td></tr>\n");
    const QString item = QStringLiteral(
        "    <tr><td width='10'> </td><td align='left'>%1</td><td align='right'>0</td></tr>\n");
    const QString expected =
        QStringLiteral("<qt bgcolor='") + bg + QStringLiteral("'>\n  <table width='100%'>\n") +
        head.arg(QStringLiteral("red"), QStringLiteral("Spam")) + item.arg(QStringLiteral("Tallowmark!")) +
        item.arg(QStringLiteral("DNS Blacklist")) + item.arg(QStringLiteral("Probably Spam")) +
        item.arg(QStringLiteral("Possibly Spam")) + item.arg(QStringLiteral("User Filters")) +
        item.arg(QStringLiteral("Blacklisted")) +
        head.arg(QStringLiteral("green"), QStringLiteral("Legitimate Mail")) +
        item.arg(QStringLiteral("Friends List")) + item.arg(QStringLiteral("Legitimate Filters")) +
        head.arg(QStringLiteral("blue"), QStringLiteral("Action Taken")) +
        item.arg(QStringLiteral("Emails Bounced ")) + item.arg(QStringLiteral("Emails Deleted ")) +
        item.arg(QStringLiteral("Emails Reported")) +
        head.arg(QStringLiteral("black"), QStringLiteral("Final Summary")) +
        item.arg(QStringLiteral("Emails Received")) + item.arg(QStringLiteral("Unclassified")) +
        item.arg(QStringLiteral("Spam Filtered")) + QStringLiteral("  </table>\n</qt>\n");
    // A default VLSummaryInfo has every count at zero. The expected HTML therefore has four
    // coloured headings, each item shows 0, and there is no percentage row.
    EXPECT_EQ(page.infoAsText(VLSummaryInfo()), expected);
    EXPECT_TRUE(bg.startsWith(u'#'));
    EXPECT_EQ(bg.size(), 7);

    // A dark page: the outer colour follows it, the headings keep theirs.
    QPalette dark = page.palette();
    // The page takes its outer colour from the viewport's Base role, so changing only Base to
    // 0x202020 is enough to move the qt bgcolor.
    dark.setColor(QPalette::Base, QColor(0x20, 0x20, 0x20));
    page.setPalette(dark);
    const QString text = page.infoAsText(VLSummaryInfo());
    EXPECT_TRUE(text.startsWith(QStringLiteral("<qt bgcolor='#202020'>\n")));
    EXPECT_TRUE(
        text.contains(QStringLiteral("<tr bgcolor='red'><td colspan='3'><font color='white'><b>Spam</b>")));

    // After clear the page shows a zero record again: Emails Received is 0 and no percentage row
    // appears.
    page.clear();
    EXPECT_EQ(shownCount(&page, QStringLiteral("Emails Received")), 0);
    EXPECT_FALSE(page.toPlainText().contains(QStringLiteral("percentage")));
}

// Every record is added once, then the log is emptied. Each later display must come from the
// counts the page already holds, not from the log.
TEST(SummaryPage, APeriodSwitchShowsTheOtherRecordWithoutRecounting) {
    Fixture f;
    VLSummaryPage page(nullptr, "summary");
    for (const DataEmailSummary *record : *VLHistory::self()->emailList())
        page.add(record);
    // The page keeps its counts: the log may change, what is shown does not.
    VLHistory::self()->clear();
    const struct {
        int period;
        int received;
        int spamFiltered;
        int percentage; // -1: no such row
    } cases[] = {{0, 1, 1, 100}, {1, 2, 1, 50}, {2, 2, 1, 50}, {4, 4, 1, 25}, {3, 3, 1, 33}};
    for (const auto &c : cases) {
        page.display(c.period);
        EXPECT_EQ(shownCount(&page, QStringLiteral("Emails Received")), c.received) << c.period;
        EXPECT_EQ(shownCount(&page, QStringLiteral("Spam Filtered")), c.spamFiltered) << c.period;
        EXPECT_EQ(shownCount(&page, QStringLiteral("Spam as percentage (%)")), c.percentage) << c.period;
    }
    // The last good display was period 3, which had three received, so that number must still be
    // on the page.
    page.display(7); // no such period: the page stays as it was
    EXPECT_EQ(shownCount(&page, QStringLiteral("Emails Received")), 3);
}

// The name passed to the dialog decides which tab opens first. The period is shared by both pages
// and outlives the dialog.
TEST(Statistics, TheNameChoosesTheFirstTabAndBothShareThePeriod) {
    Fixture f;
    {
        VLStatistics dialog(nullptr, "maillog");
        EXPECT_EQ(child<QTabWidget>(&dialog, QStringLiteral("tabber"))->currentWidget(),
                  child<VLMailLogPage>(&dialog, QStringLiteral("maillog")));
        // This dialog is destroyed at the end of the block. The next dialog opens with index 3, so
        // the choice must have been stored.
        choosePeriod(dialog, 3);
    }
    VLStatistics dialog(nullptr, "statistics");
    EXPECT_EQ(child<QTabWidget>(&dialog, QStringLiteral("tabber"))->currentWidget(),
              child<VLSummaryPage>(&dialog, QStringLiteral("summary")));
    EXPECT_EQ(child<QComboBox>(&dialog, QStringLiteral("showFor"))->currentIndex(), 3);
    // Period 3 counts three received messages on the summary, and the mail log shows the same
    // three subjects in log order.
    EXPECT_EQ(shownCount(dialog.summaryPage(), QStringLiteral("Emails Received")), 3);
    EXPECT_EQ(column(dialog.mailLogPage(), VLMailLogPage::Subject, true),
              (QStringList{QStringLiteral("charlie"), QStringLiteral("alpha"), QStringLiteral("bravo")}));
}

TEST(Statistics, RowsAndCellsFollowTheLogAndThePeriod) {
    Fixture f;
    VLStatistics dialog(nullptr, "maillog");
    VLMailLogPage *page = dialog.mailLogPage();
    // Five log records give five rows. The Ident column is hidden but still filled, so it can be
    // read below.
    ASSERT_EQ(page->rowCount(), 5);
    EXPECT_TRUE(page->isColumnHidden(VLMailLogPage::Ident));
    EXPECT_EQ(page->horizontalHeaderItem(0)->text(), QStringLiteral("First Processed"));
    // Each action flag shows as the text YES or NO. Only the second row was bounced.
    EXPECT_EQ(column(page, VLMailLogPage::Bounced, false),
              (QStringList{QStringLiteral("NO"), QStringLiteral("YES"), QStringLiteral("NO"),
                           QStringLiteral("NO"), QStringLiteral("NO")}));
    EXPECT_EQ(column(page, VLMailLogPage::Deleted, false).first(), QStringLiteral("YES"));
    EXPECT_EQ(column(page, VLMailLogPage::Reported, false).last(), QStringLiteral("YES"));
    EXPECT_EQ(column(page, VLMailLogPage::Status, false).first(), QStringLiteral("status charlie"));
    EXPECT_EQ(column(page, VLMailLogPage::Ident, false).first(), QStringLiteral("today@example.org"));

    const struct {
        int period;
        QStringList visible;
    } cases[] = {
        {0, {QStringLiteral("charlie")}},
        {1, {QStringLiteral("charlie"), QStringLiteral("alpha")}},
        {3, {QStringLiteral("charlie"), QStringLiteral("alpha"), QStringLiteral("bravo")}},
        // Midnight 55 days back is still inside; a day older stays in the table, hidden.
        {4,
         {QStringLiteral("charlie"), QStringLiteral("alpha"), QStringLiteral("bravo"),
          QStringLiteral("delta")}},
        {0, {QStringLiteral("charlie")}},
    };
    for (const auto &c : cases) {
        choosePeriod(dialog, c.period);
        EXPECT_EQ(column(page, VLMailLogPage::Subject, true), c.visible) << c.period;
        // Changing the period never adds or removes rows, it only hides or shows them.
        EXPECT_EQ(page->rowCount(), 5);
    }
}

TEST(Statistics, SubjectSortsAscendingDescendingAscendingAndTheFilterHolds) {
    Fixture f;
    VLStatistics dialog(nullptr, "maillog");
    // The dialog has to be shown so the header has geometry. Otherwise the mouse clicks below
    // would have no section to land on.
    dialog.show();
    VLMailLogPage *page = dialog.mailLogPage();
    choosePeriod(dialog, 1);
    const QStringList up{QStringLiteral("alpha"), QStringLiteral("charlie")};
    const QStringList down{QStringLiteral("charlie"), QStringLiteral("alpha")};
    QHeaderView *header = page->horizontalHeader();
    const auto click = [&] {
        // The click lands 5 pixels inside the Subject section, halfway down the header, so it hits
        // that section and not its edge.
        const int x = header->sectionViewportPosition(VLMailLogPage::Subject) + 5;
        QTest::mouseClick(header->viewport(), Qt::LeftButton, {}, QPoint(x, header->height() / 2));
    };
    click();
    EXPECT_EQ(column(page, VLMailLogPage::Subject, true), up);
    // The sort moves all five rows, hidden ones included, yet only alpha and charlie stay visible
    // under period 1.
    EXPECT_EQ(column(page, VLMailLogPage::Subject, false),
              (QStringList{QStringLiteral("alpha"), QStringLiteral("bravo"), QStringLiteral("charlie"),
                           QStringLiteral("delta"), QStringLiteral("echo")}));
    EXPECT_EQ(header->sortIndicatorSection(), int(VLMailLogPage::Subject));
    EXPECT_EQ(header->sortIndicatorOrder(), Qt::AscendingOrder);
    // A second click on the same section reverses the order, and a third click makes it ascending
    // again.
    click();
    EXPECT_EQ(column(page, VLMailLogPage::Subject, true), down);
    EXPECT_EQ(header->sortIndicatorOrder(), Qt::DescendingOrder);
    click();
    EXPECT_EQ(column(page, VLMailLogPage::Subject, true), up);

    // The date column sorts by time, not by its text; whole rows move with it.
    page->slotClickHeader(VLMailLogPage::FirstProcessed);
    choosePeriod(dialog, 4);
    EXPECT_EQ(column(page, VLMailLogPage::Subject, true),
              (QStringList{QStringLiteral("delta"), QStringLiteral("bravo"), QStringLiteral("alpha"),
                           QStringLiteral("charlie")}));
    EXPECT_EQ(column(page, VLMailLogPage::Ident, true).last(), QStringLiteral("today@example.org"));
}

TEST(Statistics, RestoreIsOfferedOnlyForACachedMessageWithTheRecycleBinOn) {
    Fixture f;
    ASSERT_TRUE(VLFileCache::self()->addFile(QStringLiteral("yesterday@example.org"), SODataArray("x\r\n")));
    VLStatistics dialog(nullptr, "maillog");
    VLMailLogPage *page = dialog.mailLogPage();
    auto *restore = child<QPushButton>(&dialog, QStringLiteral("restore"));
    // No cell is current yet, so Restore starts disabled.
    EXPECT_FALSE(restore->isEnabled());
    const struct {
        int row;
        bool recycleBin;
        bool enabled;
    } cases[] = {{1, true, true}, {0, true, false}, {1, true, true}, {2, true, false}, {1, false, false}};
    for (const auto &c : cases) {
        StoreOptions::options()->summary.allowRevovery = c.recycleBin;
        // Clearing the current cell first makes every case a real change of cell, so the button
        // state is worked out again even when the same row is selected twice.
        page->setCurrentCell(-1, -1);
        page->setCurrentCell(c.row, VLMailLogPage::Subject);
        EXPECT_EQ(restore->isEnabled(), c.enabled) << c.row << " " << c.recycleBin;
    }
}

TEST(Statistics, ClearEmptiesBothTabsAndLeavesOnlyTheEndLine) {
    Fixture f;
    const struct {
        const char *name;
        int keepLogFor;
    } cases[] = {{"kept for 30 days", 30}, {"no age limit", 0}};
    for (const auto &c : cases) {
        StoreOptions::options()->summary.keepLogFor = c.keepLogFor;
        VLStatistics dialog(nullptr, "statistics");
        // The first case sees the five fixture rows. Its Clear empties the shared log, so the
        // second case starts with none.
        ASSERT_EQ(dialog.mailLogPage()->rowCount(), 5 * (&c == cases));
        QTest::mouseClick(child<QPushButton>(&dialog, QStringLiteral("clear")), Qt::LeftButton);
        EXPECT_EQ(dialog.mailLogPage()->rowCount(), 0) << c.name;
        EXPECT_EQ(shownCount(dialog.summaryPage(), QStringLiteral("Emails Received")), 0) << c.name;
        // Written on a thread of its own.
        VLHistory::self()->settle();
        // After a clear the history file holds only the closing line. This is checked under both
        // the age limit and no limit.
        EXPECT_EQ(f.folder.read(QStringLiteral("history.vlp")), endLine()) << c.name;
        EXPECT_TRUE(VLHistory::self()->emailList()->isEmpty());
    }
}

TEST(Statistics, PeriodAndColumnWidthsRoundTripThroughTheSettings) {
    Fixture f;
    {
        VLSettings settings;
        settings.beginGroup(QStringLiteral("statistics"));
        settings.setValue(QStringLiteral("showFor"), 3);
        // The stored widths are text. "abc" is not a number, so it must not become a width.
        settings.setValue(QStringLiteral("columnWidths"),
                          QStringList{QStringLiteral("150"), QStringLiteral("abc"), QStringLiteral("90")});
        settings.endGroup();
    }
    int defaultWidth = 0;
    {
        VLStatistics dialog(nullptr, "maillog");
        VLMailLogPage *page = dialog.mailLogPage();
        defaultWidth = page->horizontalHeader()->defaultSectionSize();
        EXPECT_EQ(child<QComboBox>(&dialog, QStringLiteral("showFor"))->currentIndex(), 3);
        EXPECT_EQ(page->columnWidth(0), 150);
        EXPECT_EQ(page->columnWidth(1), defaultWidth); // "abc" is no width
        EXPECT_EQ(page->columnWidth(2), 90);
        // One width changed by hand and one period change must both be written back when the
        // dialog closes at the end of this block.
        page->setColumnWidth(3, 321);
        choosePeriod(dialog, 1);
    }
    VLSettings settings;
    settings.beginGroup(QStringLiteral("statistics"));
    EXPECT_EQ(settings.value(QStringLiteral("showFor")).toInt(), 1);
    const QStringList widths = settings.value(QStringLiteral("columnWidths")).toStringList();
    // The saved list has nine entries. Only the first four are checked: the three read in, with
    // "abc" now the default width, plus the 321 set above.
    ASSERT_EQ(widths.size(), 9);
    EXPECT_EQ(widths.mid(0, 4), (QStringList{QStringLiteral("150"), QString::number(defaultWidth),
                                             QStringLiteral("90"), QStringLiteral("321")}));

    // A period out of range falls back to the first.
    settings.setValue(QStringLiteral("showFor"), 9);
    settings.endGroup();
    VLStatistics dialog(nullptr, "maillog");
    EXPECT_EQ(child<QComboBox>(&dialog, QStringLiteral("showFor"))->currentIndex(), 0);
}

// ---------------------------------------------------------------------------------------
// Restoring through aiosmtpd

// A Latin-1 message with 8-bit bytes in its body, as a mail check fetched it.
const QByteArray kCached = "Return-Path: <anna@example.net>\r\n"
                           "From: =?ISO-8859-1?Q?Anna_M=FCller?= <anna@example.net>\r\n"
                           "To: me@example.org\r\n"
                           "Subject: =?ISO-8859-1?Q?Gr=FC=DFe?=\r\n"
                           "Date: Tue, 01 Dec 2026 08:30:00 +0100\r\n"
                           "Message-ID: <orig-1@example.net>\r\n"
                           "MIME-Version: 1.0\r\n"
                           "Content-Type: text/plain; charset=ISO-8859-1\r\n"
                           "\r\n"
                           "Gr\xfc\xdf"
                           "e aus M\xfcnchen.\r\n"
                           ".Punkt am Anfang\r\n"
                           "\xa0\xff\r\n";

// The SMTP server is shared across tests and keeps what it receives. A serial number gives each
// test its own recipient, so messagesTo sees only that test's mail.
struct RestoreFixture : Fixture {
    QString to;
    RestoreFixture() {
        static int serial = 0;
        to = QStringLiteral("restored-%1@example.org").arg(++serial);
        // The notice and the recipient checked below show that this address is used as the user's
        // own address for restored mail.
        apptest::useTestServer(QStringLiteral("Me <%1>").arg(to));
        EXPECT_TRUE(
            VLFileCache::self()->addFile(QStringLiteral("yesterday@example.org"), SODataArray(kCached)));
    }
};

// Selects the cached row and presses Restore; action gets the open progress dialog.
void restore(VLStatistics &dialog, const std::function<void(QWidget *)> &action) {
    // Row 1 is the record with the cached copy, so Restore must be enabled before it is clicked.
    dialog.mailLogPage()->setCurrentCell(1, VLMailLogPage::Subject);
    auto *button = child<QPushButton>(&dialog, QStringLiteral("restore"));
    ASSERT_TRUE(button->isEnabled());
    // The click opens a modal progress dialog and does not return until that dialog closes. The
    // handler therefore has to be armed before the click, and it gives up after 10 seconds.
    vltest::whenModal(QString(), action, 10000);
    QTest::mouseClick(button, Qt::LeftButton);
}

QString barText(QWidget *w) {
    // The progress bar's text is the visible state of the restore, for example "Connecting to mail
    // server", "Message restored" or "Error restoring message".
    return w->findChild<VLProgressBar *>()->text();
}

TEST(Restore, TheCachedMessageGoesBackUnchangedToTheUsersAddress) {
    RestoreFixture f;
    VLStatistics dialog(nullptr, "maillog");
    bool okEnabled = false;
    QString notice;
    restore(dialog, [&](QWidget *w) {
        EXPECT_EQ(w->windowTitle(), QStringLiteral("Restore"));
        notice = w->findChild<QTextBrowser *>()->toPlainText();
        // Sending goes through a real server, so the wait allows up to 30 seconds for the final
        // state.
        EXPECT_TRUE(vltest::waitUntil([&] { return barText(w) == QLatin1String("Message restored"); }, 30000))
            << barText(w).toStdString();
        auto *ok = child<QPushButton>(w, QStringLiteral("ok"));
        okEnabled = ok->isEnabled();
        QTest::mouseClick(ok, Qt::LeftButton);
    });
    EXPECT_TRUE(okEnabled);
    EXPECT_EQ(notice,
              QStringLiteral("The restored email is being sent to Me <%1>, however only 200 lines of the "
                             "original email had been previewed and stored in the Recycle Bin")
                  .arg(f.to));
    const auto got = vltest::SMTPServer::instance().messagesTo(f.to);
    ASSERT_EQ(got.size(), 1);
    EXPECT_EQ(got[0].mailFrom, QStringLiteral("anna@example.net"));
    EXPECT_EQ(got[0].rcptTo, QStringList{f.to});
    const QByteArray content = got[0].content;
    // The account's message id must reach the restored mail as an X-Velloran-ID header, and it
    // must not be empty, or the check could match an empty id.
    const QByteArray id = StoreAccountList::accounts()->VLMessageID.toLatin1();
    ASSERT_FALSE(id.isEmpty());
    // The header keeps the original Date first, the original Message-Id, and the Latin-1 content
    // type.
    EXPECT_TRUE(content.contains("\r\nX-Velloran-ID: <" + id + ">\r\n")) << content.toStdString();
    EXPECT_TRUE(content.startsWith("Date: Tue, 01 Dec 2026 08:30:00 +0100\r\n")) << content.toStdString();
    EXPECT_TRUE(content.contains("\r\nMessage-Id: <orig-1@example.net>\r\n"));
    EXPECT_TRUE(content.contains("\r\nContent-Type: text/plain; charset=ISO-8859-1\r\n"));
    // Byte for byte after the header; the SMTP client only ends the text with an empty line.
    const QByteArray body = kCached.mid(kCached.indexOf("\r\n\r\n") + 4);
    const QByteArray sent = content.mid(content.indexOf("\r\n\r\n") + 4);
    EXPECT_TRUE(sent.startsWith(body)) << content.toStdString();
    // After the original body only CR LF pairs may follow. Removing them all must leave nothing.
    EXPECT_TRUE(QByteArray(sent.mid(body.size())).replace("\r\n", "").isEmpty()) << content.toStdString();
    // The restored message reads as the original: sender and subject as encoded words of their text.
    DataEmailMessage back = apptest::message(content);
    // The encoded words decode back to the original sender and subject. The cached message carried
    // no X-Velloran-ID header, so reading back that id shows the restored copy is tagged.
    EXPECT_EQ(back.encFrom, QStringLiteral("Anna M\u00fcller <anna@example.net>"));
    EXPECT_EQ(back.encSubject, QStringLiteral("Gr\u00fc\u00dfe"));
    EXPECT_EQ(back.VLMessageID, QString::fromLatin1(id));
}

TEST(Restore, AnUnreachableServerEndsInTheFailureState) {
    RestoreFixture f;
    // Port closedPort on the local host refuses the connection, so the send fails quickly.
    StoreOptions::options()->summary.outgoingEmailServer = QStringLiteral("127.0.0.1");
    StoreOptions::options()->summary.advanced.portNumber = apptest::closedPort();
    VLStatistics dialog(nullptr, "maillog");
    bool okEnabled = true;
    restore(dialog, [&](QWidget *w) {
        EXPECT_TRUE(
            vltest::waitUntil([&] { return barText(w) == QLatin1String("Error restoring message"); }, 30000))
            << barText(w).toStdString();
        okEnabled = child<QPushButton>(w, QStringLiteral("ok"))->isEnabled();
        QTest::mouseClick(child<QPushButton>(w, QStringLiteral("cancel")), Qt::LeftButton);
    });
    // After a failure OK stays disabled, and only Cancel closes the dialog.
    EXPECT_FALSE(okEnabled);
    EXPECT_TRUE(vltest::SMTPServer::instance().messagesTo(f.to).isEmpty());
}

TEST(Restore, EscapeCancelsAndNothingIsSentLater) {
    RestoreFixture f;
    // A server that takes the connection and never answers keeps the message queued.
    QTcpServer silent;
    ASSERT_TRUE(silent.listen(QHostAddress::LocalHost));
    QTcpSocket *peer = nullptr;
    QObject::connect(&silent, &QTcpServer::newConnection, &silent,
                     [&] { peer = silent.nextPendingConnection(); });
    const QString first = f.to;
    StoreOptions::options()->summary.outgoingEmailServer = QStringLiteral("127.0.0.1");
    StoreOptions::options()->summary.advanced.portNumber = silent.serverPort();
    VLStatistics dialog(nullptr, "maillog");
    restore(dialog, [&](QWidget *w) {
        EXPECT_TRUE(vltest::waitUntil([&] { return peer != nullptr; }));
        // With no greeting from the server, the bar must still read "Connecting to mail server"
        // when Escape is pressed.
        EXPECT_EQ(barText(w), QStringLiteral("Connecting to mail server"));
        QTest::keyClick(w, Qt::Key_Escape);
    });
    // Cancelling dropped the connection as well as the queue.
    ASSERT_NE(peer, nullptr);
    // The cancel must close the socket itself, which the peer sees as a disconnect.
    EXPECT_TRUE(vltest::waitUntil([&] { return peer->state() == QAbstractSocket::UnconnectedState; }));

    // The next restore on the same sender goes out alone.
    apptest::useTestServer(QStringLiteral("second-") + first);
    restore(dialog, [&](QWidget *w) {
        EXPECT_TRUE(
            vltest::waitUntil([&] { return barText(w) == QLatin1String("Message restored"); }, 30000));
        QTest::keyClick(w, Qt::Key_Return);
    });
    const QString second = QStringLiteral("second-") + first;
    ASSERT_TRUE(
        vltest::waitUntil([&] { return !vltest::SMTPServer::instance().messagesTo(second).isEmpty(); }));
    // No copy follows it: a short look, ended early by one that does.
    EXPECT_FALSE(
        vltest::waitUntil([&] { return vltest::SMTPServer::instance().messagesTo(second).size() > 1; }, 300));
    EXPECT_EQ(vltest::SMTPServer::instance().messagesTo(second).size(), 1);
    // The cancelled message was never sent later, not even to its own address.
    EXPECT_TRUE(vltest::SMTPServer::instance().messagesTo(first).isEmpty());
}

TEST(Restore, AnEmptyOrMissingCopyIsRefusedWithAWarning) {
    RestoreFixture f;
    VLStatistics dialog(nullptr, "maillog");
    // The spy watches the sender used for restores. A count of zero means the refusal happens
    // before any sending starts.
    QSignalSpy busy(SMTPSender::self("__restore__"), &SMTPSender::sigBusy);
    const QString path = VLFileCache::self()->path(QStringLiteral("yesterday@example.org"));
    const struct {
        const char *name;
        bool remove;
    } cases[] = {{"empty", false}, {"missing", true}};
    for (const auto &c : cases) {
        dialog.mailLogPage()->setCurrentCell(1, VLMailLogPage::Subject);
        if (c.remove) {
            // The missing case deletes the cached file. The empty case truncates it to zero bytes.
            // Both must give the same warning.
            QFile::remove(path);
        } else {
            QFile file(path);
            ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        }
        QString warned;
        vltest::whenMessageBox(warned);
        QTest::mouseClick(child<QPushButton>(&dialog, QStringLiteral("restore")), Qt::LeftButton);
        // The captured message is checked as the title, a '|', and then the message text.
        EXPECT_TRUE(warned.startsWith(QStringLiteral("Velloran Pro|"))) << c.name << warned.toStdString();
        EXPECT_TRUE(warned.contains(QStringLiteral("missing or empty"))) << c.name;
    }
    EXPECT_EQ(busy.count(), 0);
}

} // namespace
