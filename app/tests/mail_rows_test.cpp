// The lister's commands on rows, driven as the user drives them: clicks on the boxes and the
// learning cell, the message menu over the table and in a menu bar, selecting all and
// clearing the list.

#include "mailbox_fixture.h"

#include "app/maillist/VLCheckBox.h"
#include "app/maillist/VLDoubleEditor.h"
#include "app/maillist/VLEmailMenu.h"
#include "app/maillist/VLLearningItem.h"
#include "app/messages/VLMessageViewer.h"
#include "app/records/vl_seen_email_list.h"
#include "data/store_list_matches.h"
#include "data/store_tools.h"
#include "engine/VLDNSRBL.h"
#include "engine/VLTM.h"

#include "ServerProcess.h"

#include <QAbstractButton>
#include <QApplication>
#include <QMainWindow>
#include <QMenuBar>
#include <QMessageBox>
#include <QPointer>
#include <QSignalSpy>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTimer>

#include <map>

using namespace mailboxtest;

namespace {

DataEmailMessage mail(const QString &account, const QString &uid, const QString &from,
                      const QString &rawFrom) {
    DataEmailMessage m;
    m.account = account;
    m.uid = uid;
    m.subject = m.encSubject = u"subject "_s + uid;
    m.messageID = uid + u"@example.org"_s;
    m.from = m.encFrom = from;
    m.rawFrom = rawFrom;
    m.raw.append(QByteArray("Subject: subject " + uid.toLatin1() + "\r\n\r\nbody\r\n"));
    return m;
}

// Every column the commands touch, shown.
QList<DataOptionsColumn> allBoxes() {
    QList<DataOptionsColumn> columns;
    for (int code : {11, 1, 2, 3, 4, 13, 17, 7, 8, 10})
        columns.append(DataOptionsColumn(false, code, 60));
    for (int code : {5, 6, 9, 12, 14, 15, 16})
        columns.append(DataOptionsColumn(true, code, 0));
    return columns;
}

class MailRows : public MailBoxTest {
protected:
    void SetUp() override {
        MailBoxTest::SetUp();
        StoreOptions::options()->display.columns = allBoxes();
        StoreTools::tools()->learning = DataToolsLearning();
        home = pop3Account(u"Home"_s, u"127.0.0.1"_s, 9, u"user"_s, u"secret"_s);
        home.pop3.outgoing.enableBounce = true;
        hot = hotmailAccount(u"Hot"_s, u"user"_s, u"secret"_s);
        storeAccounts({home, hot});
        lister->slotOptionsChanged();
        lister->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(lister.get()));
    }

    VLScannerItem *add(const DataAccount &account, const QString &uid,
                       const QString &from = u"s@example.org"_s, const QString &rawFrom = QString()) {
        lister->slotMessageData(account, mail(account.name(), uid, from, rawFrom.isNull() ? from : rawFrom),
                                false);
        return VLScannerItem::findMessage(account.name() + u'_' + uid);
    }

    QPoint centre(int row, int code) const {
        return table()->visualRect(table()->model()->index(row, table()->mapFieldToCol(code))).center();
    }
    void click(int row, int code, Qt::KeyboardModifiers modifiers = {}) {
        QTest::mouseClick(table()->viewport(), Qt::LeftButton, modifiers, centre(row, code));
    }
    // Rows first to last selected by a click and a shift-click on their subjects.
    void select(int first, int last) {
        click(first, VLMailTable::Subject);
        if (last != first)
            click(last, VLMailTable::Subject, Qt::ShiftModifier);
        ASSERT_EQ(table()->selectionModel()->selectedRows().size(), last - first + 1);
    }
    // One letter per row for a box: "x" checked, "." not.
    QString boxes(bool (VLScannerItem::*checked)() const) const {
        QString out;
        for (int row = 0; row < table()->numVirtualRows(); ++row)
            out += (table()->scannerItem(row)->*checked)() ? u'x' : u'.';
        return out;
    }

    DataAccount home;
    DataAccount hot;
};

// ---------------------------------------------------------------- boxes

TEST_F(MailRows, BlacklistOnOneMessageReachesEveryRowOfThatSender) {
    add(home, u"1"_s, u"Ann <ann@example.org>"_s, u"ann@example.org"_s);
    add(home, u"2"_s, u"Bob <bob@example.org>"_s, u"bob@example.org"_s);
    add(home, u"3"_s, u"\"Annie B.\" <ANN@Example.org>"_s, u"ANN@Example.org"_s);
    add(home, u"4"_s, u"Ann <ann@example.org.evil>"_s, u"ann@example.org.evil"_s);
    for (int row : {0, 1, 2, 3})
        table()->scannerItem(row)->setFriendChecked(QString(), true);

    // The click selects row 0 alone; row 2 is from the same address under another name.
    click(0, VLMailTable::Blacklist);
    EXPECT_EQ(boxes(&VLScannerItem::isBlacklistChecked), u"x.x."_s);
    EXPECT_EQ(boxes(&VLScannerItem::isDeleteChecked), u"x.x."_s);
    EXPECT_EQ(boxes(&VLScannerItem::isFriendChecked), u".x.x"_s);

    // Friends back for that sender, from the other row of it.
    click(2, VLMailTable::Friends);
    EXPECT_EQ(boxes(&VLScannerItem::isFriendChecked), u"xxxx"_s);
    EXPECT_EQ(boxes(&VLScannerItem::isBlacklistChecked), u"...."_s);
    // Nothing reaches the lists before processing.
    EXPECT_FALSE(StoreListEmailMatch::blacklist()->isChanged());
}

TEST_F(MailRows, BounceOnAHotmailRowWarnsAndChangesNoSelectedRow) {
    add(home, u"1"_s);
    add(hot, u"2"_s);
    add(home, u"3"_s);
    select(0, 2);
    QString seen;
    vltest::whenMessageBox(seen);
    click(1, VLMailTable::Bounce);
    EXPECT_TRUE(vltest::waitUntil([&] { return !seen.isEmpty(); }));
    EXPECT_EQ(seen, u"Velloran Pro|Bouncing is not enabled on this account"_s);
    EXPECT_EQ(boxes(&VLScannerItem::isBounceChecked), u"..."_s);

    // A row of an account that can bounce takes the whole selection with it.
    click(0, VLMailTable::Bounce);
    EXPECT_EQ(boxes(&VLScannerItem::isBounceChecked), u"xxx"_s);
}

TEST_F(MailRows, TheBounceWarningRunsNoLoopUnderTheClickAndItsRowMayGo) {
    add(home, u"1"_s);
    add(hot, u"2"_s);
    click(1, VLMailTable::Bounce);
    // The click is over while the warning is still open.
    auto *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget());
    ASSERT_TRUE(box);
    EXPECT_EQ(box->text(), u"Bouncing is not enabled on this account"_s);
    EXPECT_EQ(boxes(&VLScannerItem::isBounceChecked), u".."_s);
    // Its server deletes the message meanwhile: the row goes, and nothing touches it after.
    lister->slotDeleted(hot, u"2"_s);
    lister->slotDoDeletions();
    box->accept();
    QTest::qWait(50);
    ASSERT_EQ(table()->numVirtualRows(), 1);
    EXPECT_EQ(table()->scannerItem(0)->message().uid, u"1"_s);
    EXPECT_FALSE(table()->scannerItem(0)->isBounceChecked());
}

TEST_F(MailRows, TheBounceWarningSurvivesItsRowLeavingWhileTheBoxIsUp) {
    // As the timed deletion check meets it: the row's message reported gone and the batch
    // carried out while the warning is on screen. Were the box run under the click, this
    // would happen inside it and the click's handler would go on with a row that is freed.
    add(home, u"1"_s);
    add(hot, u"2"_s);
    add(home, u"3"_s);
    select(0, 2);
    bool removed = false;
    vltest::whenModal(QString(), [&](QWidget *box) {
        lister->slotDeleted(hot, u"2"_s);
        lister->slotDoDeletions();
        removed = true;
        static_cast<QMessageBox *>(box)->accept();
    });
    click(1, VLMailTable::Bounce);
    ASSERT_TRUE(vltest::waitUntil([&] { return removed; }));
    ASSERT_TRUE(vltest::waitUntil([] { return QApplication::activeModalWidget() == nullptr; }));
    ASSERT_EQ(table()->numVirtualRows(), 2);
    // Nothing of the refused click reached the rows that stay, though they were selected.
    EXPECT_EQ(boxes(&VLScannerItem::isBounceChecked), u".."_s);
    EXPECT_EQ(table()->scannerItem(0)->message().uid, u"1"_s);
    EXPECT_EQ(table()->scannerItem(1)->message().uid, u"3"_s);
    // The table goes on working with the rows that are left.
    click(0, VLMailTable::Bounce);
    EXPECT_TRUE(table()->scannerItem(0)->isBounceChecked());
}

TEST_F(MailRows, UncheckingDeleteWithThreeRowsSelectedUnchecksAllThree) {
    for (const QString &uid : {u"1"_s, u"2"_s, u"3"_s, u"4"_s})
        add(home, uid);
    lister->commands()->run(&VLRowCommands::markAllForDeletion);
    ASSERT_EQ(boxes(&VLScannerItem::isDeleteChecked), u"xxxx"_s);
    select(0, 2);
    click(1, VLMailTable::Delete);
    EXPECT_EQ(boxes(&VLScannerItem::isDeleteChecked), u"...x"_s);
    EXPECT_EQ(table()->selectionModel()->selectedRows().size(), 3);
}

// What the user set or cleared on a row is the user's: every refill of the row (an options
// change, a late community answer) and every rescan leaves it, and processing acts on it; a
// verdict still ticks the boxes the user left alone.
TEST_F(MailRows, TheUsersBoxesStayThroughEveryRefillAndProcessingActsOnThem) {
    StoreTools::tools()->blacklist.markDelete = true;
    StoreTools::tools()->blacklist.markBounce = false;
    StoreTools::tools()->blacklist.action = 1;
    StoreTools::tools()->tm = DataToolsTM();
    StoreTools::tools()->tm.markForDeletion = true;
    StoreListEmailMatch::blacklist()->add(
        mail(u"Home"_s, u"x"_s, u"bad@example.org"_s, u"bad@example.org"_s));
    add(home, u"1"_s, u"bad@example.org"_s);
    add(home, u"2"_s, u"good@example.org"_s);
    add(home, u"3"_s, u"bad@example.org"_s);
    ASSERT_EQ(boxes(&VLScannerItem::isDeleteChecked), u"x.x"_s);
    // The user clears the verdict's box on row 1 and sets one on row 2.
    click(0, VLMailTable::Delete);
    click(1, VLMailTable::Delete);
    ASSERT_EQ(boxes(&VLScannerItem::isDeleteChecked), u".xx"_s);

    const struct {
        const char *name;
        std::function<void()> refill;
    } refills[] = {
        {"options OK", [] { Q_EMIT StoreOptions::options()->changed(); }},
        {"a late community answer",
         [] { Q_EMIT VLTM::self().sigTMDone(VLScannerItem::findMessage(u"Home_1"_s)->key(), true); }},
        {"a rescan",
         [this] {
             lister->slotDoRescan();
             ASSERT_TRUE(vltest::waitUntil([this] { return !lister->rescanning(); }));
         }},
    };
    for (const auto &r : refills) {
        SCOPED_TRACE(r.name);
        r.refill();
        EXPECT_EQ(boxes(&VLScannerItem::isDeleteChecked), u".xx"_s);
    }

    // Processing deletes what the boxes say: not the message whose box the user cleared.
    // The run queues its deletes together, once their copies are made, and the queue starts on
    // them at once: what they ask is read as the first one starts.
    QStringList deleted;
    QObject watcher;
    QObject::connect(MailBox::self(), &MailBox::sigConnecting, &watcher,
                     [&deleted](const DataAccount &, bool del) {
                         if (!del || !deleted.isEmpty())
                             return;
                         for (const MailBoxRequest &request : MailBox::self()->queue())
                             if (request.action == MailBoxRequest::Delete)
                                 deleted += request.ids;
                     });
    lister->processMail();
    EXPECT_TRUE(vltest::waitUntil([&deleted] { return !deleted.isEmpty(); }));
    EXPECT_EQ(deleted, (QStringList{u"2"_s, u"3"_s}));
}

TEST_F(MailRows, LearningTickSpreadsToTheSelection) {
    // The boxes a spam verdict ticks go with the verdict, to the selected rows only, though
    // all four rows are from one sender.
    StoreTools::tools()->learning.learn.markBlacklist = true;
    StoreTools::tools()->learning.learn.markDelete = true;
    for (const QString &uid : {u"1"_s, u"2"_s, u"3"_s, u"4"_s})
        add(home, uid);
    select(0, 2);
    const QRect rect =
        table()->visualRect(table()->model()->index(1, table()->mapFieldToCol(VLMailTable::Learning)));
    QTest::mousePress(table()->viewport(), Qt::LeftButton, {}, QPoint(rect.left() + 2, rect.center().y()));
    VLDoubleEditor *editor = table()->scannerItem(1)->learningCell()->editor();
    ASSERT_NE(editor, nullptr);
    QTest::mouseRelease(table()->viewport(), Qt::LeftButton, {},
                        QPoint(rect.left() + editor->box1()->geometry().center().x(), rect.center().y()));

    QString spam;
    QString status;
    for (int row = 0; row < 4; ++row) {
        spam += table()->scannerItem(row)->learningCell()->isChecked1() ? u'x' : u'.';
        status += table()->scannerItem(row)->status().klass == 1 ? u'j' : u'.';
    }
    EXPECT_EQ(spam, u"xxx."_s);
    EXPECT_EQ(status, u"jjj."_s);
    EXPECT_EQ(boxes(&VLScannerItem::isBlacklistChecked), u"xxx."_s);
    EXPECT_EQ(boxes(&VLScannerItem::isDeleteChecked), u"xxx."_s);
}

// ---------------------------------------------------------------- list and marking commands

TEST_F(MailRows, ListCommandsChangeTheListsOfTheSelectedRowsAndSaveThemLater) {
    add(home, u"1"_s, u"Ann <ann@example.org>"_s, u"ann@example.org"_s);
    add(home, u"2"_s, u"Bob <bob@other.org>"_s, u"bob@other.org"_s);
    StoreListEmailMatch *friends = StoreListEmailMatch::friends();
    StoreListEmailMatch *blacklist = StoreListEmailMatch::blacklist();
    QSignalSpy rescans(friends, &Store::changed);
    select(0, 0);
    lister->commands()->run(&VLRowCommands::addToBlacklist);
    EXPECT_TRUE(blacklist->match(u"ann@example.org"_s));
    EXPECT_EQ(boxes(&VLScannerItem::isBlacklistChecked), u"x."_s);
    lister->commands()->run(&VLRowCommands::addToFriends);
    EXPECT_FALSE(blacklist->match(u"ann@example.org"_s));
    EXPECT_TRUE(friends->match(u"ann@example.org"_s));
    EXPECT_EQ(boxes(&VLScannerItem::isFriendChecked), u"x."_s);
    EXPECT_EQ(boxes(&VLScannerItem::isBlacklistChecked), u".."_s);
    EXPECT_EQ(rescans.count(), 2);

    select(1, 1);
    lister->commands()->run(&VLRowCommands::markForDeletion);
    lister->commands()->run(&VLRowCommands::markForBouncing);
    EXPECT_EQ(boxes(&VLScannerItem::isDeleteChecked), u".x"_s);
    EXPECT_EQ(boxes(&VLScannerItem::isBounceChecked), u".x"_s);
    lister->commands()->run(&VLRowCommands::addDomainToFriends);
    EXPECT_TRUE(friends->match(u"someone@other.org"_s));
    EXPECT_EQ(boxes(&VLScannerItem::isDeleteChecked), u".."_s);
    EXPECT_EQ(boxes(&VLScannerItem::isBounceChecked), u".."_s);

    // Written 2 s later, not at once.
    EXPECT_FALSE(folder().exists(u"friends.vlp"_s));
    EXPECT_TRUE(
        vltest::waitUntil([this] { return folder().read(u"friends.vlp"_s).contains("other.org"); }, 5000));
}

TEST_F(MailRows, ClearAsksFirstAndOnYesEmptiesTheTableAndCancelsLookups) {
    // A community service that takes the request and never answers keeps a lookup busy.
    QTcpServer silent;
    ASSERT_TRUE(silent.listen(vltest::ownLoopbackAddress(), VLTM::Port));
    QList<QTcpSocket *> taken;
    QObject::connect(&silent, &QTcpServer::newConnection, &silent, [&] {
        while (QTcpSocket *socket = silent.nextPendingConnection())
            taken << socket;
    });
    qputenv("VL_TM_HOST", silent.serverAddress().toString().toLatin1());
    add(home, u"1"_s);
    add(home, u"2"_s);
    // More lookups than run at once: some wait in the queue.
    for (int i = 0; i < VLTM::Workers + 2; ++i)
        VLTM::self().enqueueRequest(table()->scannerItem(0)->message(), false);
    ASSERT_TRUE(vltest::waitUntil([&] { return taken.size() == VLTM::Workers; }, 5000));
    QSignalSpy noMessage(lister.get(), &VLMailLister::sigNoMessage);

    QString seen;
    vltest::whenMessageBox(seen);
    lister->slotClearMessageList();
    ASSERT_TRUE(vltest::waitUntil([&] { return !seen.isEmpty(); }));
    EXPECT_EQ(seen, u"Velloran Pro|Are you sure to want to clear all messages from the message list?"_s);
    EXPECT_EQ(table()->numVirtualRows(), 2);
    EXPECT_TRUE(VLTM::self().busy());
    EXPECT_EQ(noMessage.count(), 0);

    vltest::whenModal(
        QString(), [](QWidget *box) { static_cast<QMessageBox *>(box)->button(QMessageBox::Yes)->click(); });
    lister->slotClearMessageList();
    ASSERT_TRUE(vltest::waitUntil([this] { return table()->numVirtualRows() == 0; }));
    // The running lookups end; the waiting ones never start.
    for (QTcpSocket *socket : std::as_const(taken))
        socket->abort();
    EXPECT_TRUE(vltest::waitUntil([] { return !VLTM::self().busy(); }, 10000));
    QTest::qWait(100);
    EXPECT_EQ(taken.size(), VLTM::Workers);
    EXPECT_FALSE(VLDNSRBL::self().busy());
    EXPECT_EQ(noMessage.count(), 1);
    EXPECT_TRUE(progressText().isEmpty());
    qunsetenv("VL_TM_HOST");
}

TEST_F(MailRows, SelectAllDumpsStatusesInsideTheDataFolder) {
    add(home, u"../x"_s);
    add(home, u".hidden"_s);
    add(home, u"a/b"_s);
    qputenv("VL_DUMPALL", "");
    lister->commands()->run(&VLRowCommands::selectAll);
    qunsetenv("VL_DUMPALL");
    EXPECT_EQ(table()->selectionModel()->selectedRows().size(), 3);
    for (const QString &base : {u"___x"_s, u"_hidden"_s, u"a_b"_s}) {
        DataEmailStatus back;
        EXPECT_TRUE(back.loadFromFile(base, "status", folder().path()).isNull()) << base.toStdString();
    }
    EXPECT_FALSE(QFileInfo::exists(folder().path() + u"../x.status"_s));

    // Without the variable, only the selection.
    QFile::remove(folder().file(u"a_b.status"_s));
    table()->clearSelection();
    lister->commands()->run(&VLRowCommands::selectAll);
    EXPECT_EQ(table()->selectionModel()->selectedRows().size(), 3);
    EXPECT_FALSE(folder().exists(u"a_b.status"_s));
}

TEST_F(MailRows, CurrentRowIsSeenShownAndRead) {
    add(home, u"1"_s);
    add(home, u"2"_s);
    QStringList current;
    QObject::connect(lister.get(), &VLMailLister::sigCurrentMsg, lister.get(),
                     [&current](const DataEmailMessage &m) { current << m.uid; });
    click(1, VLMailTable::Subject);
    ASSERT_FALSE(current.isEmpty());
    EXPECT_EQ(current.last(), u"2"_s);
    EXPECT_TRUE(table()->scannerItem(1)->isMessageRead());
    EXPECT_FALSE(table()->scannerItem(0)->isMessageRead());
    EXPECT_TRUE(VLSeenEmailList::self()->seen(u"Home"_s, u"2@example.org"_s));

    // Double click: the viewer, modal, named "viewer", with the lister as its parent.
    QString caption;
    vltest::whenModal(u"viewer"_s, [&](QWidget *viewer) {
        caption = viewer->windowTitle();
        EXPECT_EQ(viewer->parentWidget(), lister.get());
        viewer->close();
    });
    QTest::mouseDClick(table()->viewport(), Qt::LeftButton, {}, centre(1, VLMailTable::Subject));
    EXPECT_TRUE(vltest::waitUntil([&] { return !caption.isEmpty(); }));
    EXPECT_TRUE(caption.contains(u"subject 2"_s)) << caption.toStdString();
}

// ---------------------------------------------------------------- questions and the viewer

TEST_F(MailRows, TheClearQuestionRunsNoLoopAndItsAnswerMeetsTheListAsItIsThen) {
    for (const QString &uid : {u"1"_s, u"2"_s, u"3"_s})
        add(home, uid);
    QSignalSpy noMessage(lister.get(), &VLMailLister::sigNoMessage);
    lister->slotClearMessageList();
    // The command is over while the question is still open.
    auto *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget());
    ASSERT_TRUE(box);
    EXPECT_EQ(box->text(), u"Are you sure to want to clear all messages from the message list?"_s);
    // Asked again meanwhile: still the one question.
    lister->slotClearMessageList();
    EXPECT_EQ(lister->findChildren<QMessageBox *>().size(), 1);
    // Rows go and come while it is up.
    lister->slotDeleted(home, u"2"_s);
    lister->slotDoDeletions();
    add(home, u"4"_s);
    ASSERT_EQ(table()->numVirtualRows(), 3);

    box->button(QMessageBox::No)->click();
    QTest::qWait(50);
    EXPECT_EQ(table()->numVirtualRows(), 3);
    EXPECT_EQ(noMessage.count(), 0);

    lister->slotClearMessageList();
    box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget());
    ASSERT_TRUE(box);
    lister->slotDeleted(home, u"1"_s);
    lister->slotDoDeletions();
    box->button(QMessageBox::Yes)->click();
    EXPECT_TRUE(vltest::waitUntil([this] { return table()->numVirtualRows() == 0; }));
    EXPECT_EQ(noMessage.count(), 1);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(lister->findChildren<QMessageBox *>().isEmpty());
}

TEST_F(MailRows, TheViewerRunsNoLoopUnderTheDoubleClickAndKeepsItsMessageWhenTheRowGoes) {
    add(home, u"1"_s);
    add(home, u"2"_s);
    click(1, VLMailTable::Subject);
    QTest::mouseDClick(table()->viewport(), Qt::LeftButton, {}, centre(1, VLMailTable::Subject));
    // The double click is over while the viewer is open (run under it, the viewer would
    // hold the click until it closed).
    ASSERT_TRUE(vltest::waitUntil([] { return QApplication::activeModalWidget() != nullptr; }));
    QWidget *viewer = QApplication::activeModalWidget();
    EXPECT_EQ(viewer->objectName(), u"viewer"_s);
    EXPECT_EQ(viewer->parentWidget(), lister.get());
    QPointer<QWidget> open(viewer);
    // Its message leaves the server and the list meanwhile.
    lister->slotDeleted(home, u"2"_s);
    lister->slotDoDeletions();
    ASSERT_EQ(table()->numVirtualRows(), 1);
    EXPECT_TRUE(viewer->windowTitle().contains(u"subject 2"_s)) << viewer->windowTitle().toStdString();
    viewer->close();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(open.isNull());
    EXPECT_EQ(table()->scannerItem(0)->message().uid, u"1"_s);
}

// ---------------------------------------------------------------- what the commands act on

TEST_F(MailRows, CtrlJumpKeysSelectTheRowTheyGoTo) {
    for (const QString &uid : {u"1"_s, u"2"_s, u"3"_s, u"4"_s, u"5"_s})
        add(home, uid);
    QStringList shown;
    QObject::connect(lister.get(), &VLMailLister::sigCurrentMsg, lister.get(),
                     [&shown](const DataEmailMessage &m) { shown << m.uid; });
    const struct {
        const char *name;
        int from;
        Qt::Key key;
        Qt::KeyboardModifiers modifiers;
        int to;       // the current row afterwards, the one the preview shows
        QString rows; // "x" per selected row
    } cases[] = {
        {"Ctrl+End", 1, Qt::Key_End, Qt::ControlModifier, 4, u"....x"_s},
        {"Ctrl+Home", 3, Qt::Key_Home, Qt::ControlModifier, 0, u"x...."_s},
        {"Ctrl+PageDown", 0, Qt::Key_PageDown, Qt::ControlModifier, 4, u"....x"_s},
        {"Ctrl+PageUp", 4, Qt::Key_PageUp, Qt::ControlModifier, 0, u"x...."_s},
        // With Shift as well, the selection grows to it, as with Shift alone.
        {"Ctrl+Shift+End", 1, Qt::Key_End, Qt::ControlModifier | Qt::ShiftModifier, 4, u".xxxx"_s},
        {"Ctrl+Shift+Home", 2, Qt::Key_Home, Qt::ControlModifier | Qt::ShiftModifier, 0, u"xxx.."_s},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        click(c.from, VLMailTable::Subject);
        QTest::keyClick(table(), c.key, c.modifiers);
        EXPECT_EQ(table()->currentRow(), c.to);
        ASSERT_FALSE(shown.isEmpty());
        EXPECT_EQ(shown.last(), QString::number(c.to + 1));
        QString selected;
        for (int row = 0; row < table()->numVirtualRows(); ++row)
            selected += table()->selectionModel()->isRowSelected(row) ? u'x' : u'.';
        EXPECT_EQ(selected, c.rows);
    }

    // The fault as it was met: a row clicked, Ctrl+End, D. The row shown is marked, and only it.
    click(1, VLMailTable::Subject);
    QTest::keyClick(table(), Qt::Key_End, Qt::ControlModifier);
    lister->commands()->run(&VLRowCommands::markForDeletion);
    EXPECT_EQ(boxes(&VLScannerItem::isDeleteChecked), u"....x"_s);
}

TEST_F(MailRows, CommandsActOnTheShownRowsOrElseOnTheCurrentOne) {
    for (const QString &uid : {u"1"_s, u"2"_s, u"3"_s, u"4"_s})
        add(home, uid);
    // The only selected row unselected again with Ctrl: the current row, which the preview
    // shows, is what a command acts on.
    click(2, VLMailTable::Subject);
    click(2, VLMailTable::Subject, Qt::ControlModifier);
    ASSERT_TRUE(table()->selectionModel()->selectedRows().isEmpty());
    ASSERT_EQ(table()->currentRow(), 2);
    lister->commands()->run(&VLRowCommands::markForDeletion);
    EXPECT_EQ(boxes(&VLScannerItem::isDeleteChecked), u"..x."_s);

    // A selected row hidden since (a rescan hid it), and one a range was drawn across while
    // hidden: neither is touched.
    click(0, VLMailTable::Subject);
    click(2, VLMailTable::Subject, Qt::ShiftModifier);
    VLScannerItem *hidden = table()->scannerItem(1);
    hidden->status().hide = true;
    table()->applyHiding();
    ASSERT_TRUE(table()->isRowHidden(1));
    lister->commands()->run(&VLRowCommands::markForBouncing);
    EXPECT_EQ(boxes(&VLScannerItem::isBounceChecked), u"x.x."_s);
    click(0, VLMailTable::Subject);
    click(3, VLMailTable::Subject, Qt::ShiftModifier);
    lister->commands()->run(&VLRowCommands::markForDeletion);
    EXPECT_EQ(boxes(&VLScannerItem::isDeleteChecked), u"x.xx"_s);
}

// ---------------------------------------------------------------- the message menu

// The entries of the message menu, as the user sees them, and what each does to the two rows
// of MenuRows when chosen with the first row aimed at.
struct Entry {
    const char *text;
    QKeySequence key;
    const char *name;
};
const Entry kEntries[] = {
    {"Add to black list", QKeySequence(Qt::Key_Minus), "addToBlacklist"},
    {"Add to friends list", QKeySequence(Qt::Key_Plus), "addToFriends"},
    {"Add domain to black list", QKeySequence(), "addDomainToBlacklist"},
    {"Add domain to friends list", QKeySequence(), "addDomainToFriends"},
    {"Mark for deletion", QKeySequence(Qt::Key_D), "marForDeletion"},
    {"Mark for bouncing", QKeySequence(Qt::Key_B), "markForBouncing"},
    {"Preview message", QKeySequence(), "previewMessage"},
    {"View complete header", QKeySequence(), "viewCompleteHeader"},
    {"Mark all for deletion", QKeySequence(), "markAllForDeletion"},
    {"Mark all for bouncing", QKeySequence(), "markAllForBouncing"},
    {"Select all emails", QKeySequence(Qt::CTRL | Qt::Key_A), "selectAllEmails"},
    {"Clear message list", QKeySequence(Qt::Key_C), "clearMessageList"},
};

// Right-clicks the viewport and reports the menu that popped up, or null. Closed again unless
// keepOpen.
VLEmailMenu *rightClick(QWidget *viewport, const QPoint &at, bool keepOpen = false) {
    // A right click sends the press, the release and then the context-menu event; the menu
    // pops up without a loop of its own.
    QTest::mouseClick(viewport, Qt::RightButton, {}, at);
    QContextMenuEvent event(QContextMenuEvent::Mouse, at, viewport->mapToGlobal(at));
    QCoreApplication::sendEvent(viewport, &event);
    auto *menu = qobject_cast<VLEmailMenu *>(QApplication::activePopupWidget());
    if (menu && !keepOpen)
        menu->close();
    return menu;
}

class MenuRows : public MailRows {
protected:
    void SetUp() override {
        MailRows::SetUp();
        // The rows are made again for every case: a message seen in one stays shown.
        StoreOptions::options()->display.readDisplay = true;
        StoreListEmailMatch::friends()->entries.clear();
        StoreListEmailMatch::blacklist()->entries.clear();
        add(home, u"1"_s, u"Ann <ann@one.example>"_s, u"ann@one.example"_s);
        add(home, u"2"_s, u"Bob <bob@two.example>"_s, u"bob@two.example"_s);
    }
    // What the rows, the lists and the open windows show: the Delete and Bounce boxes, the
    // selected rows, the rows' senders and domains on each list, and the question or viewer open.
    QString state() const {
        QString out = boxes(&VLScannerItem::isDeleteChecked) + u' ' + boxes(&VLScannerItem::isBounceChecked) +
                      u" sel"_s + QString::number(table()->selectionModel()->selectedRows().size());
        for (const auto &[name, list] : {std::pair{u" black:"_s, StoreListEmailMatch::blacklist()},
                                         std::pair{u" friends:"_s, StoreListEmailMatch::friends()}}) {
            out += name;
            for (const QString &address :
                 {u"ann@one.example"_s, u"x@one.example"_s, u"bob@two.example"_s, u"x@two.example"_s})
                out += list->match(address) ? u'x' : u'.';
        }
        if (qobject_cast<QMessageBox *>(QApplication::activeModalWidget()))
            out += u" question"_s;
        if (lister->findChild<VLMessageViewer *>())
            out += u" viewer"_s;
        return out;
    }
};

// What each entry does, chosen with the first row aimed at (selected, and current).
const std::map<QString, QString> kEffects = {
    {u"addToBlacklist"_s, u"x. .. sel1 black:x... friends:...."_s},
    {u"addToFriends"_s, u".. .. sel1 black:.... friends:x..."_s},
    {u"addDomainToBlacklist"_s, u".. .. sel1 black:xx.. friends:...."_s},
    {u"addDomainToFriends"_s, u".. .. sel1 black:.... friends:xx.."_s},
    {u"marForDeletion"_s, u"x. .. sel1 black:.... friends:...."_s},
    {u"markForBouncing"_s, u".. x. sel1 black:.... friends:...."_s},
    {u"previewMessage"_s, u".. .. sel1 black:.... friends:.... viewer"_s},
    {u"viewCompleteHeader"_s, u".. .. sel1 black:.... friends:...."_s},
    {u"markAllForDeletion"_s, u"xx .. sel1 black:.... friends:...."_s},
    {u"markAllForBouncing"_s, u".. xx sel1 black:.... friends:...."_s},
    {u"selectAllEmails"_s, u".. .. sel2 black:.... friends:...."_s},
    {u"clearMessageList"_s, u".. .. sel1 black:.... friends:.... question"_s},
};

// The table's menu and the menu bar's are two menus with the same twelve entries, and an
// entry of either does the same: its own command, on the rows the menu was opened for.
TEST_F(MenuRows, TableMenuAndMenuBarMenuAreTwoMenusOfTheSameCommands) {
    const QPoint onRow = centre(0, VLMailTable::Subject);
    VLEmailMenu *shown = rightClick(table()->viewport(), onRow);
    ASSERT_NE(shown, nullptr);
    EXPECT_EQ(shown->parent(), table());
    // The same menu again on the next right click.
    EXPECT_EQ(rightClick(table()->viewport(), onRow), shown);
    EXPECT_EQ(table()->findChildren<VLEmailMenu *>().size(), 1);
    // Nothing below the last row.
    EXPECT_EQ(rightClick(table()->viewport(), QPoint(onRow.x(), table()->viewport()->height() - 2)), nullptr);

    auto *bar = new VLEmailMenu(lister.get(), lister->commands());
    EXPECT_NE(bar, shown);
    for (VLEmailMenu *menu : {shown, bar}) {
        SCOPED_TRACE(menu == shown ? "table" : "menu bar");
        ASSERT_EQ(menu->entries().size(), qsizetype(std::size(kEntries)));
        EXPECT_EQ(menu->actions(), menu->entries());
        for (size_t i = 0; i < std::size(kEntries); ++i) {
            const Entry &e = kEntries[i];
            const QAction *action = menu->entries().at(qsizetype(i));
            SCOPED_TRACE(e.name);
            EXPECT_EQ(action->text(), QLatin1String(e.text));
            EXPECT_EQ(action->shortcut(), e.key);
            EXPECT_EQ(action->shortcutContext(), Qt::WidgetShortcut);
            EXPECT_EQ(action->objectName(), QLatin1String(e.name));
        }
    }

    // Each entry of each menu on the rows as they were, the first row chosen as it opens.
    for (const bool inBar : {false, true}) {
        for (size_t i = 0; i < std::size(kEntries); ++i) {
            SCOPED_TRACE(std::string(inBar ? "menu bar " : "table ") + kEntries[i].name);
            TearDown();
            SetUp();
            VLEmailMenu *menu = nullptr;
            if (inBar) {
                menu = new VLEmailMenu(lister.get(), lister->commands());
                click(0, VLMailTable::Subject);
                menu->popup(QPoint(0, 0));
                menu->close();
            } else {
                menu = rightClick(table()->viewport(), centre(0, VLMailTable::Subject));
                ASSERT_NE(menu, nullptr);
            }
            ASSERT_EQ(state(), u".. .. sel1 black:.... friends:...."_s);
            menu->entries().at(qsizetype(i))->trigger();
            EXPECT_EQ(state(), kEffects.at(QLatin1String(kEntries[i].name)));
        }
    }
}

TEST_F(MailRows, TableMenuCommandsReachTheLister) {
    add(home, u"1"_s);
    add(home, u"2"_s);
    VLEmailMenu *menu = rightClick(table()->viewport(), centre(0, VLMailTable::Subject));
    ASSERT_NE(menu, nullptr);
    EXPECT_EQ(menu->parent(), table());
    menu->findChild<QAction *>(u"markAllForDeletion"_s)->trigger();
    EXPECT_EQ(boxes(&VLScannerItem::isDeleteChecked), u"xx"_s);
}

// The menu is open over a row when the row leaves the table (its deletion reported, the end
// of a list without it): the menu's commands then do nothing, rather than act on the row that
// took its place.
TEST_F(MenuRows, AMenuWhoseRowsHaveLeftDoesNothing) {
    const struct {
        const char *name;
        std::function<void(VLMailLister &)> remove;
    } removals[] = {
        {"deletion reports",
         [this](VLMailLister &l) {
             l.slotDeleted(home, u"1"_s);
             l.slotDoDeletions();
         }},
        {"the end of a list",
         [this](VLMailLister &l) {
             l.slotMessageData(
                 home,
                 DataEmailList{mail(u"Home"_s, u"2"_s, u"Bob <bob@two.example>"_s, u"bob@two.example"_s)},
                 false);
         }},
    };
    for (const auto &r : removals) {
        for (const char *entry : {"addToBlacklist", "marForDeletion", "previewMessage"}) {
            SCOPED_TRACE(std::string(r.name) + " " + entry);
            TearDown();
            SetUp();
            VLEmailMenu *menu = rightClick(table()->viewport(), centre(0, VLMailTable::Subject), true);
            ASSERT_NE(menu, nullptr);
            r.remove(*lister);
            ASSERT_EQ(rows(), QStringList{u"Home subject 2"_s});
            ASSERT_EQ(table()->currentRow(), 0) << "the row that took the place";
            menu->findChild<QAction *>(QLatin1String(entry))->trigger();
            menu->close();
            EXPECT_EQ(boxes(&VLScannerItem::isDeleteChecked), u"."_s);
            EXPECT_TRUE(StoreListEmailMatch::blacklist()->entries.isEmpty());
            EXPECT_EQ(lister->findChild<VLMessageViewer *>(), nullptr);
        }
    }
}

TEST_F(MailRows, InAWindowWithBothMenusEachKeyHasOneLiveBinding) {
    QMainWindow window;
    VLMailLister *inWindow = lister.release();
    window.setCentralWidget(inWindow);
    lister.reset(); // the window owns it now
    auto *menuBarMenu = new VLEmailMenu(&window, inWindow->commands());
    menuBarMenu->setTitle(u"&Email"_s);
    window.menuBar()->addMenu(menuBarMenu);
    // The window-wide bindings, as the main window makes them.
    std::map<QString, int> fired;
    for (const QKeySequence &key :
         {QKeySequence(Qt::Key_Minus), QKeySequence(Qt::Key_Plus), QKeySequence(Qt::Key_D),
          QKeySequence(Qt::Key_B), QKeySequence(Qt::CTRL | Qt::Key_A), QKeySequence(Qt::Key_C)}) {
        auto *action = new QAction(&window);
        action->setShortcut(key);
        QObject::connect(action, &QAction::triggered, &window, [&fired, key] { ++fired[key.toString()]; });
        window.addAction(action);
    }
    window.resize(900, 500);
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    VLMailTable *inTable = inWindow->mailTable();
    auto *item = new VLScannerItem(inTable, u"Home"_s, mail(u"Home"_s, u"k1"_s, u"a@b"_s, u"a@b"_s));
    item->insertTableRow(0, false);
    item->updateTableRow();
    ASSERT_NE(rightClick(inTable->viewport(), inTable->visualRect(inTable->model()->index(0, 1)).center()),
              nullptr);
    ASSERT_TRUE(vltest::activate(&window));
    inTable->setFocus();

    for (const char *key : {"-", "+", "D", "B", "Ctrl+A", "C"})
        QTest::keySequence(inTable, QKeySequence(QLatin1String(key)));
    EXPECT_EQ(fired, (std::map<QString, int>{
                         {u"-"_s, 1}, {u"+"_s, 1}, {u"D"_s, 1}, {u"B"_s, 1}, {u"Ctrl+A"_s, 1}, {u"C"_s, 1}}));
    // And the menus' own entries never fired: the row is untouched.
    EXPECT_FALSE(item->isDeleteChecked());
    EXPECT_FALSE(item->isBounceChecked());
    delete window.takeCentralWidget();
}

} // namespace
