// The restore progress dialog driven by the real sender's signals: each order of them ends in
// the state its last signal calls for, the busy bar moves only while the message is on its
// way, the bar never shows a percentage, and every way out but OK cancels the sender.

#include "dialogs/application/dialog_restore.h"
#include "dialogs/framework/vl_progress_bar.h"

#include "proto/SMTPSender.h"

#include "GuiHelpers.h"

#include <QPushButton>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTest>
#include <gtest/gtest.h>

#include <functional>
#include <vector>

namespace {

using vltest::child;

// Each call asks for a sender under a name no earlier call used ("restore-test-1",
// "restore-test-2", …).
SMTPSender *freshSender() {
    static int serial = 0;
    return SMTPSender::self(QStringLiteral("restore-test-%1").arg(++serial).toLatin1().constData());
}

// The three sender signals the dialog reacts to.
enum Signal { LoggedIn, Sent, Error };

// Emits straight on the sender, as if it had reached that step; Sent carries a fixed uid.
void emitSignal(SMTPSender *sender, Signal s) {
    switch (s) {
    case LoggedIn:
        Q_EMIT sender->sigLoggedIn();
        break;
    case Sent:
        Q_EMIT sender->sigSent(QStringLiteral("<uid@x>"));
        break;
    case Error:
        Q_EMIT sender->sigError();
        break;
    }
}

// Whether the bar steps on within a little more than two ticks, never showing a percentage.
bool barMoves(VLProgressBar *bar) {
    const int before = bar->value();
    bool moved = false;
    // Twelve 100 ms waits span 1.2 s; each sample is checked for a percentage, and any sample
    // differing from the value at entry counts as movement.
    for (int i = 0; i < 12; ++i) {
        QTest::qWait(100);
        EXPECT_FALSE(bar->text().contains(u'%')) << bar->text().toStdString();
        moved = moved || bar->value() != before;
    }
    return moved;
}

TEST(DialogRestore, EachOrderOfSignalsEndsInItsState) {
    // Each case lists signals in the order they are emitted, then the text, movement and OK state
    // expected afterwards.
    const struct {
        const char *name;
        std::vector<Signal> signals_;
        const char *text;
        bool moving;
        bool okEnabled;
    } cases[] = {
        {"nothing yet", {}, "Connecting to mail server", true, false},
        {"logged in", {LoggedIn}, "Sending message", true, false},
        {"sent", {Sent}, "Message restored", false, true},
        {"logged in, sent", {LoggedIn, Sent}, "Message restored", false, true},
        {"error", {Error}, "Error restoring message", false, false},
        {"error, logged in", {Error, LoggedIn}, "Sending message", false, false},
    };
    for (const auto &c : cases) {
        SMTPSender *sender = freshSender();
        DialogRestore dialog(sender, QStringLiteral("notice"), nullptr, nullptr);
        EXPECT_EQ(dialog.windowTitle(), QStringLiteral("Restore"));
        VLProgressBar *bar = dialog.progressBar();
        // Before exec the bar already has its first text but has not started: value −1.
        EXPECT_EQ(bar->text(), QStringLiteral("Connecting to mail server"));
        EXPECT_EQ(bar->value(), -1);
        bool ran = false;
        // The check runs once the dialog is up modally; ran proves it did run.
        vltest::whenModal(QString(), [&](QWidget *w) {
            ran = true;
            // The first tick starts the bar at 0.
            EXPECT_TRUE(vltest::waitUntil([&] { return bar->value() >= 0; }, 2000)) << c.name;
            for (Signal s : c.signals_)
                emitSignal(sender, s);
            EXPECT_EQ(bar->text(), QLatin1String(c.text)) << c.name;
            EXPECT_EQ(barMoves(bar), c.moving) << c.name;
            // A stopped bar rests at 0.
            if (!c.moving) {
                EXPECT_EQ(bar->value(), 0) << c.name;
            }
            EXPECT_EQ(child<QPushButton>(w, QStringLiteral("ok"))->isEnabled(), c.okEnabled) << c.name;
            // Rejecting ends exec, so the next case starts on a fresh dialog and sender.
            static_cast<QDialog *>(w)->reject();
        });
        dialog.exec();
        EXPECT_TRUE(ran) << c.name;
    }
}

TEST(DialogRestore, TheBarCyclesThroughItsTenSteps) {
    // A standalone bar, separate from the dialog's, used only for the setText check at the end.
    VLProgressBar bar(10, nullptr, "bar");
    DialogRestore dialog(freshSender(), QStringLiteral("notice"), nullptr, nullptr);
    VLProgressBar *b = dialog.progressBar();
    QList<int> seen;
    for (int i = 0; i < 12; ++i) {
        // slotTimer is called directly, one tick per call: twelve ticks give 0 to 9 and then wrap
        // to 0, 1, and the text is left unchanged.
        dialog.slotTimer();
        seen.append(b->value());
    }
    EXPECT_EQ(seen, (QList<int>{0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 0, 1}));
    EXPECT_EQ(b->text(), QStringLiteral("Connecting to mail server"));
    bar.setValue(5);
    // The text set on a bar is the text it then reports, even after setValue.
    bar.setText(QStringLiteral("status"));
    EXPECT_EQ(bar.text(), QStringLiteral("status"));
}

// A sender with one message queued on a server that never answers: whether the dialog
// cancelled the sender shows as the connection being dropped.
struct Queued {
    // Accepts a connection but never answers, so the sender stays busy; the accepted socket is
    // kept in peer.
    QTcpServer silent;
    QTcpSocket *peer = nullptr;
    SMTPSender *sender = freshSender();

    Queued() {
        EXPECT_TRUE(silent.listen(QHostAddress::LocalHost));
        QObject::connect(&silent, &QTcpServer::newConnection, &silent,
                         [this] { peer = silent.nextPendingConnection(); });
        DataAccountAdvancedSMTP smtp;
        // Points the sender at the silent server, which listens on localhost.
        smtp.portNumber = silent.serverPort();
        DataEmailMessage m;
        m.uid = QStringLiteral("<q@x>");
        sender->sendMessage(true, QStringLiteral("127.0.0.1"), smtp, {}, {}, m, QStringLiteral("a@x"),
                            QStringLiteral("b@x"));
        // Waits until the sender has connected, so the connection exists before any dialog opens.
        EXPECT_TRUE(vltest::waitUntil([this] { return peer != nullptr; }));
    }
    // False at once when the sender never connected; otherwise waits up to 3 s for the server's
    // socket to go unconnected, the sign that the sender was cancelled.
    bool dropped() {
        return peer &&
               vltest::waitUntil([this] { return peer->state() == QAbstractSocket::UnconnectedState; }, 3000);
    }
};

// Cancel, Escape and closing the window all reject and cancel the sender, also after the message
// is restored; only OK, clicked after sigSent, accepts and leaves the sender alone.
TEST(DialogRestore, EveryWayOutButOkCancelsTheSender) {
    const struct {
        const char *name;
        std::function<void(QWidget *)> leave;
        bool sentFirst;
        int result;
        bool cancels;
    } cases[] = {
        {"Cancel button",
         [](QWidget *w) {
             QTest::mouseClick(child<QPushButton>(w, QStringLiteral("cancel")), Qt::LeftButton);
         },
         false, QDialog::Rejected, true},
        {"Escape", [](QWidget *w) { QTest::keyClick(w, Qt::Key_Escape); }, false, QDialog::Rejected, true},
        {"window closed", [](QWidget *w) { w->close(); }, false, QDialog::Rejected, true},
        {"Cancel after restored",
         [](QWidget *w) {
             QTest::mouseClick(child<QPushButton>(w, QStringLiteral("cancel")), Qt::LeftButton);
         },
         true, QDialog::Rejected, true},
        {"OK after restored",
         [](QWidget *w) { QTest::mouseClick(child<QPushButton>(w, QStringLiteral("ok")), Qt::LeftButton); },
         true, QDialog::Accepted, false},
    };
    for (const auto &c : cases) {
        Queued q;
        DialogRestore dialog(q.sender, QStringLiteral("notice"), nullptr, nullptr);
        vltest::whenModal(QString(), [&](QWidget *w) {
            // sentFirst emits sigSent inside the modal run, putting the dialog in its restored
            // state before the way out.
            if (c.sentFirst)
                Q_EMIT q.sender->sigSent(QStringLiteral("<q@x>"));
            c.leave(w);
        });
        EXPECT_EQ(dialog.exec(), c.result) << c.name;
        EXPECT_EQ(q.dropped(), c.cancels) << c.name;
        // Cancels the sender whatever the case did, so the next case starts with a new connection.
        q.sender->cancel();
    }
}

} // namespace
