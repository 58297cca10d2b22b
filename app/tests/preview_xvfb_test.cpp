// The preview pane, viewer, quick reply, statistics and restore windows on a real X display:
// one scenario each, driven from the keyboard where the window is a dialog, with a picture of
// each under the build's screenshots folder.

#include "app/messages/VLMailLogPage.h"
#include "app/messages/VLMessageDisplay.h"
#include "app/messages/VLMessageViewer.h"
#include "app/messages/VLStatistics.h"
#include "app/records/vl_file_cache.h"
#include "mail_log_fixture.h"
#include "preview_fixture.h"

#include "dialogs/application/dialog_restore.h"
#include "dialogs/framework/vl_progress_bar.h"

#include "GuiHelpers.h"
#include "SMTPServer.h"

#include <QComboBox>
#include <QDeadlineTimer>
#include <QLineEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QTest>
#include <QTextBrowser>
#include <QTextEdit>
#include <QTimer>
#include <QToolButton>
#include <gtest/gtest.h>

namespace {

using vltest::child;

// A message whose subject is longer than 60 characters and whose body contains a bold tag, shared
// by these scenarios.
const QByteArray kMessage =
    "From: Eve Example <eve@example.org>\r\n"
    "To: Me <me@example.org>\r\n"
    "Subject: Minutes of the Tuesday meeting and the plan for the next quarter\r\n"
    "Date: Thu, 10 Dec 2026 16:00:00 +0000\r\n"
    "Message-ID: <minutes-1@example.org>\r\n"
    "\r\n"
    "Hello,\r\n\r\nthe minutes are below. <b>Nothing</b> here is markup.\r\n\r\nEve\r\n";

// A key as the user types it: to the widget with the focus, else to the window.
void typeKey(QWidget *window, Qt::Key key) {
    // Uses the focused widget when there is one, so keys reach whatever would receive them from a
    // real keyboard.
    QWidget *focus = QApplication::focusWidget();
    QTest::keyClick(focus ? focus : window, key);
}

// Fails when two controls share a mnemonic or a control lacks one. Each failure lists the
// offending names.
void expectKeyboardReady(QWidget *w) {
    EXPECT_TRUE(vltest::mnemonicClashes(w).isEmpty()) << vltest::mnemonicClashes(w).join(u' ').toStdString();
    EXPECT_TRUE(vltest::missingMnemonics(w).isEmpty())
        << vltest::missingMnemonics(w).join(u' ').toStdString();
}

// Shows the pane's source view on screen and saves a picture of it.
TEST(PreviewOnX, PaneShowsTheSourceAfterTheRawButton) {
    apptest::DataFolder folder;
    VLMessageDisplay pane(nullptr, false, "messagedisplay");
    pane.resize(640, 360);
    pane.slotCurrentMsg(apptest::message(kMessage));
    // The pane must be shown and active before the click and the screenshot.
    ASSERT_TRUE(vltest::activate(&pane));
    QTest::mouseClick(child<QToolButton>(&pane, QStringLiteral("raw")), Qt::LeftButton);
    EXPECT_TRUE(child<QTextBrowser>(&pane, QStringLiteral("browser"))
                    ->toPlainText()
                    .startsWith(QStringLiteral("From: Eve Example")));
    EXPECT_FALSE(vltest::saveScreenshot(&pane, QStringLiteral("preview_pane")).isEmpty());
}

// The viewer runs modally, and Return alone must accept it.
TEST(PreviewOnX, ViewerClosesWithReturn) {
    apptest::DataFolder folder;
    VLMessageViewer viewer(nullptr, "viewer");
    viewer.setMessage(apptest::message(kMessage));
    viewer.resize(640, 420);
    bool shot = false;
    // Registered before exec(), which blocks until the handler closes the viewer.
    vltest::whenModal(QStringLiteral("viewer"), [&](QWidget *w) {
        ASSERT_TRUE(vltest::activate(w));
        expectKeyboardReady(w);
        shot = !vltest::saveScreenshot(w, QStringLiteral("message_viewer")).isEmpty();
        typeKey(w, Qt::Key_Return);
    });
    // Return reaches the default button, so exec() reports Accepted.
    EXPECT_EQ(viewer.exec(), QDialog::Accepted);
    EXPECT_TRUE(shot);
}

// The reply is typed and sent entirely from the keyboard, then looked for on the test server.
TEST(PreviewOnX, QuickReplyWrittenAndSentFromTheKeyboard) {
    apptest::DataFolder folder;
    apptest::useTestServer(QStringLiteral("me-x@example.org"));
    VLMessageDisplay pane(nullptr, false, "messagedisplay");
    pane.slotCurrentMsg(
        apptest::message(QByteArray(kMessage).replace("eve@example.org", "eve-x@example.org")));
    pane.show();
    vltest::whenModal(QStringLiteral("quickreply"), [&](QWidget *w) {
        ASSERT_TRUE(vltest::activate(w));
        w->resize(520, 360);
        expectKeyboardReady(w);
        // The writing starts in the body.
        EXPECT_EQ(QApplication::focusWidget(), child<QTextEdit>(w, QStringLiteral("body")));
        // Focus starts in the body, and Tab then runs through the buttons before the header
        // fields.
        EXPECT_EQ(vltest::tabChain(w),
                  (QStringList{QStringLiteral("body"), QStringLiteral("cancel"), QStringLiteral("send"),
                               QStringLiteral("from"), QStringLiteral("to"), QStringLiteral("subject")}));
        QTest::keyClicks(QApplication::focusWidget(), QStringLiteral("Thanks, see you Tuesday."));
        EXPECT_FALSE(vltest::saveScreenshot(w, QStringLiteral("quick_reply")).isEmpty());
        // The s mnemonic sends the reply; the delivery check below confirms it.
        vltest::pressMnemonic(w, u's');
    });
    // The handler is already registered, because this click opens the modal reply.
    QTest::mouseClick(child<QToolButton>(&pane, QStringLiteral("quick")), Qt::LeftButton);
    ASSERT_TRUE(vltest::waitUntil([] {
        return !vltest::SMTPServer::instance().messagesTo(QStringLiteral("eve-x@example.org")).isEmpty();
    }));
    EXPECT_TRUE(vltest::SMTPServer::instance()
                    .messagesTo(QStringLiteral("eve-x@example.org"))
                    .first()
                    .content.contains("Thanks, see you Tuesday."));
}

// The restore dialog has no name of its own, and the statistics dialog under it is modal too:
// waits (bounded) for a modal DialogRestore.
void whenRestoreDialog(std::function<void(QWidget *)> action) {
    // Polls every 20 ms. Parented to the application so it outlives the caller's scope.
    auto *timer = new QTimer(qApp);
    // Shared so that every run of the copied lambda sees the same 10-second limit.
    auto deadline = std::make_shared<QDeadlineTimer>(10000);
    QObject::connect(timer, &QTimer::timeout, timer, [timer, deadline, action] {
        auto *dialog = qobject_cast<DialogRestore *>(QApplication::activeModalWidget());
        // Another modal, such as the statistics dialog, does not count: polling goes on until a
        // DialogRestore is active or time runs out.
        if (!dialog && !deadline->hasExpired())
            return;
        // Stopping keeps the timer from firing again before the deferred delete happens.
        timer->deleteLater();
        timer->stop();
        if (dialog)
            action(dialog);
        else
            ADD_FAILURE() << "no restore dialog";
    });
    timer->start(20);
}

// Switches to the mail log, picks the longest period and the first row from the keyboard, restores
// the message, and checks that it was delivered once.
TEST(PreviewOnX, StatisticsTabsAndRestoreFromTheKeyboard) {
    apptest::MailLogFixture f;
    apptest::useTestServer(QStringLiteral("Me <me-restore@example.org>"));
    // Puts a message in the file cache so the log has something to restore.
    ASSERT_TRUE(VLFileCache::self()->addFile(QStringLiteral("today@example.org"), SODataArray(kMessage)));
    VLStatistics dialog(nullptr, "statistics");
    dialog.resize(760, 460);
    bool restored = false;
    vltest::whenModal(QStringLiteral("statistics"), [&](QWidget *w) {
        ASSERT_TRUE(vltest::activate(w));
        expectKeyboardReady(w);
        EXPECT_FALSE(vltest::saveScreenshot(w, QStringLiteral("statistics_summary")).isEmpty());
        EXPECT_EQ(vltest::tabChain(w),
                  (QStringList{QStringLiteral("showFor"), QStringLiteral("clear"), QStringLiteral("ok"),
                               QStringLiteral("qt_tabwidget_tabbar"), QStringLiteral("summary")}));
        // The m mnemonic brings the mail log tab to the front.
        vltest::pressMnemonic(w, u'm');
        auto *page = child<VLMailLogPage>(w, QStringLiteral("maillog"));
        EXPECT_EQ(child<QTabWidget>(w, QStringLiteral("tabber"))->currentWidget(), page);
        // Eight weeks, then the first row, from the keyboard.
        vltest::pressMnemonic(w, u'y');
        auto *period = child<QComboBox>(w, QStringLiteral("showFor"));
        EXPECT_EQ(QApplication::focusWidget(), period);
        // End selects the last period, at index 4.
        typeKey(w, Qt::Key_End);
        EXPECT_EQ(period->currentIndex(), 4);
        // Counts the rows left visible for the chosen period.
        int visible = 0;
        for (int row = 0; row < page->rowCount(); ++row)
            visible += page->isRowHidden(row) ? 0 : 1;
        EXPECT_EQ(visible, 4);
        // Home, Down, Up must end on the first row, whatever row was current before.
        page->setFocus();
        QTest::keyClick(page, Qt::Key_Home);
        QTest::keyClick(page, Qt::Key_Down);
        QTest::keyClick(page, Qt::Key_Up);
        EXPECT_EQ(page->currentRow(), 0);
        EXPECT_TRUE(child<QPushButton>(w, QStringLiteral("restore"))->isEnabled());
        EXPECT_FALSE(vltest::saveScreenshot(w, QStringLiteral("statistics_maillog")).isEmpty());

        // Registered before the r mnemonic, which opens the restore dialog as a second modal.
        whenRestoreDialog([&](QWidget *r) {
            ASSERT_TRUE(vltest::activate(r));
            r->resize(460, 220);
            auto *bar = r->findChild<VLProgressBar *>();
            // The dialog is only pictured once its bar reports that the message was restored.
            EXPECT_TRUE(
                vltest::waitUntil([bar] { return bar->text() == QLatin1String("Message restored"); }));
            EXPECT_FALSE(vltest::saveScreenshot(r, QStringLiteral("restore_dialog")).isEmpty());
            restored = true;
            typeKey(r, Qt::Key_Return);
        });
        // A mnemonic clicks its button a moment later, as a user sees it pressed.
        vltest::pressMnemonic(w, u'r');
        // The handler runs later from the timer, so the test waits for it before closing.
        EXPECT_TRUE(vltest::waitUntil([&] { return restored; }));
        // Escape closes the statistics dialog so exec() can return.
        typeKey(w, Qt::Key_Escape);
    });
    dialog.exec();
    EXPECT_TRUE(restored);
    // The restore delivered the cached message to the address set by useTestServer, exactly once.
    EXPECT_EQ(vltest::SMTPServer::instance().messagesTo(QStringLiteral("me-restore@example.org")).size(), 1);
}

} // namespace
