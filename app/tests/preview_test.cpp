// The preview pane, the message viewer and the quick reply, offscreen: what the pane shows for
// a message and a view, that nothing from a message is taken as markup, and quick replies
// sent to a real SMTP server (aiosmtpd), refused, cancelled and failing.

#include "app/messages/VLMessageDisplay.h"
#include "app/messages/VLMessageViewer.h"
#include "app/messages/VLOutgoingMail.h"
#include "app/messages/VLQuickReply.h"
#include "data_folder.h"
#include "preview_fixture.h"

#include "proto/SMTPSender.h"

#include "GuiHelpers.h"
#include "SMTPServer.h"
#include "ScriptedPeer.h"

#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QTest>
#include <QTextBlock>
#include <QTextBrowser>
#include <QTextEdit>
#include <QToolButton>
#include <gtest/gtest.h>

#include <algorithm>

namespace {

using apptest::message;
using vltest::child;

QString fresh(const char *what) {
    static int serial = 0;
    return QStringLiteral("%1-%2@example.org").arg(QLatin1String(what)).arg(++serial);
}

// Members are built in declaration order. The data folder is reset before the pane is constructed,
// and every child lookup runs after the pane exists. Each lookup finds a child of the pane by
// object name.
struct Pane {
    const apptest::DataFolder &folder = apptest::startAfresh();
    VLMessageDisplay pane{nullptr, false, "messagedisplay"};
    QLabel *subject = child<QLabel>(&pane, QStringLiteral("subject"));
    QToolButton *normal = child<QToolButton>(&pane, QStringLiteral("normal"));
    QToolButton *raw = child<QToolButton>(&pane, QStringLiteral("raw"));
    QToolButton *quick = child<QToolButton>(&pane, QStringLiteral("quick"));
    QTextBrowser *browser = child<QTextBrowser>(&pane, QStringLiteral("browser"));

    // Returns the first label, in findChildren order, whose text ends in "view" or is exactly
    // "Message source". Returns an empty string when no label matches.
    QString viewLabel() const {
        for (QLabel *label : pane.findChildren<QLabel *>()) {
            if (label->text().endsWith(QLatin1String("view")) ||
                label->text() == QLatin1String("Message source"))
                return label->text();
        }
        return QString();
    }
};

// The cutoff sits between 64 and 65 characters: a 65-character subject keeps its first 60 and
// gains " ....", while a 64-character one is shown whole. Markup-like text comes through
// unchanged.
TEST(MessageDisplay, LongSubjectsAreShortenedToSixtyCharactersAndAMark) {
    const struct {
        const char *name;
        QString subject;
        QString shown;
    } cases[] = {
        {"65 characters", QString(65, u'a'), QString(60, u'a') + QStringLiteral(" ....")},
        {"64 characters", QString(64, u'b'), QString(64, u'b')},
        {"short", QStringLiteral("Lunch?"), QStringLiteral("Lunch?")},
        {"markup stays text", QStringLiteral("<b>bold</b> &amp;"), QStringLiteral("<b>bold</b> &amp;")},
    };
    // One pane serves every case, so each slotCurrentMsg must fully replace the previous subject.
    Pane p;
    for (const auto &c : cases) {
        // The subject goes in as Latin-1 bytes, which is enough for these ASCII cases.
        p.pane.slotCurrentMsg(message("a@x", c.subject.toLatin1()));
        EXPECT_EQ(p.subject->text(), c.shown) << c.name;
    }
    // Checked once after the loop: the label's format is plain text, which is why the "<b>" case
    // shows literally.
    EXPECT_EQ(p.subject->textFormat(), Qt::PlainText);
}

// The raw button is a sticky mode, not a one-shot action. It carries over to later messages until
// it is switched off, and switching it off leaves the current text in place.
TEST(MessageDisplay, TheRawButtonDecidesHowTheNextMessageIsShown) {
    Pane p;
    const DataEmailMessage first = message("a@x", "first", "First body.\r\n");
    const DataEmailMessage second = message("b@x", "second", "Second body.\r\n");
    p.pane.slotCurrentMsg(first);
    // The message's CRLF line ends arrive as single newlines in the browser.
    EXPECT_EQ(p.browser->toPlainText(), QStringLiteral("First body.\n"));
    EXPECT_TRUE(p.normal->isChecked());
    EXPECT_EQ(p.viewLabel(), QStringLiteral("Normal message view"));

    p.raw->click();
    EXPECT_FALSE(p.normal->isChecked());
    EXPECT_EQ(p.viewLabel(), QStringLiteral("Message source"));
    // In raw mode the whole source is shown, starting at the From header.
    EXPECT_TRUE(p.browser->toPlainText().startsWith(QStringLiteral("From: a@x\n")));

    // Source view holds for the next message.
    p.pane.slotCurrentMsg(second);
    const QString source = p.browser->toPlainText();
    EXPECT_TRUE(source.startsWith(QStringLiteral("From: b@x\n"))) << source.toStdString();
    EXPECT_TRUE(source.endsWith(QStringLiteral("\nSecond body.\n"))) << source.toStdString();
    // After a new message in source view, the cursor is at the top rather than where the earlier
    // text left it.
    EXPECT_EQ(p.browser->textCursor().position(), 0);

    // Raw switched off by hand: neither button is on, the text stays, the next message is normal.
    p.raw->click();
    // Both buttons off is a real state: unchecking raw does not check normal.
    EXPECT_FALSE(p.raw->isChecked());
    EXPECT_FALSE(p.normal->isChecked());
    EXPECT_EQ(p.browser->toPlainText(), source);
    // With neither button on, the next message falls back to the normal body view.
    p.pane.slotCurrentMsg(first);
    EXPECT_EQ(p.browser->toPlainText(), QStringLiteral("First body.\n"));

    // Clicking normal again checks it and restores the normal view label.
    p.normal->click();
    EXPECT_TRUE(p.normal->isChecked());
    EXPECT_EQ(p.viewLabel(), QStringLiteral("Normal message view"));
}

// The body points at a local file and at a loopback port where nothing listens. If it were read as
// HTML, the plain text would lose the tags and the document would hold image or bold fragments.
TEST(MessageDisplay, MarkupInABodyIsShownAsTextAndLoadsNothing) {
    Pane p;
    const QByteArray body = "<html><body><b>Win</b><img src=\"file:///etc/hostname\">"
                            "<img src=\"http://127.0.0.1:1/track.png\"></body></html>\r\n";
    p.pane.slotCurrentMsg(message("a@x", "offer", body));
    // Only the carriage returns differ, so every tag is kept as visible characters.
    EXPECT_EQ(p.browser->toPlainText(), QString::fromLatin1(body).remove(u'\r'));
    // Nothing but characters: no image, no bold run.
    for (QTextBlock b = p.browser->document()->begin(); b.isValid(); b = b.next()) {
        for (auto it = b.begin(); !it.atEnd(); ++it) {
            EXPECT_FALSE(it.fragment().charFormat().isImageFormat());
            EXPECT_NE(it.fragment().charFormat().fontWeight(), QFont::Bold);
        }
    }
}

// Header values are decoded for display but not taken as markup. The window caption and the stored
// subject keep the encoded-word text as it was received.
TEST(MessageViewer, HeaderValuesAreShownLiterallyAndTheCaptionKeepsTheStoredSubject) {
    apptest::startAfresh();
    VLMessageViewer viewer(nullptr, "viewer");
    const DataEmailMessage m = message("Eve <e@x>", "<b>hi</b> =?ISO-8859-1?Q?caf=E9?=");
    viewer.setMessage(m);
    auto *headers = child<QTextBrowser>(&viewer, QStringLiteral("headers"));
    const QString shown = headers->toPlainText();
    EXPECT_TRUE(shown.contains(QStringLiteral("Eve <e@x>"))) << shown.toStdString();
    // The Q-encoded word is decoded to "café" in the headers view, while the literal "<b>hi</b>"
    // stays as text.
    EXPECT_TRUE(shown.contains(QStringLiteral("<b>hi</b> caf\u00e9"))) << shown.toStdString();
    // No date is passed to message(), so this one is the fixture's default Date header, shown as
    // stored.
    EXPECT_TRUE(shown.contains(QStringLiteral("Thu, 10 Dec 2026 16:00:00 +0000")));
    // The subject's own "<b>" is no markup: its text is not bold (the label "Subject:" is).
    const QTextCursor at = headers->document()->find(QStringLiteral("hi"));
    // The headers view must contain "hi"; the test stops here otherwise, because the next line
    // needs a valid cursor.
    ASSERT_FALSE(at.isNull());
    EXPECT_NE(at.charFormat().fontWeight(), QFont::Bold);
    const QTextCursor label = headers->document()->find(QStringLiteral("Subject:"));
    ASSERT_FALSE(label.isNull());
    EXPECT_EQ(label.charFormat().fontWeight(), QFont::Bold);

    // The caption uses the raw subject: neither decoded nor stripped of markup.
    EXPECT_EQ(viewer.windowTitle(), QStringLiteral("Velloran Pro - <b>hi</b> =?ISO-8859-1?Q?caf=E9?="));
    auto *display = child<VLMessageDisplay>(&viewer, QStringLiteral("display"));
    // Inside the viewer, the embedded display leaves its subject label empty, while its browser
    // shows the fixture's default body.
    EXPECT_TRUE(child<QLabel>(display, QStringLiteral("subject"))->text().isEmpty());
    EXPECT_EQ(child<QTextBrowser>(display, QStringLiteral("browser"))->toPlainText(),
              QStringLiteral("Hello.\n"));
}

// newMessageID uses the sender's domain only when the address has a usable one. An empty address,
// one with no "@", one with a space or a trailing ">", or one with a non-ASCII letter in the
// domain all fall back to "@localhost>".
TEST(OutgoingMail, MessageIdsTakeTheSendersDomainAndStampKeepsWhatIsSet) {
    const struct {
        const char *address;
        const char *domain;
    } cases[] = {
        {"Me <me@example.org>", "@example.org>"},
        {"me@mail.example.net", "@mail.example.net>"},
        {"", "@localhost>"},
        {"no address", "@localhost>"},
        {"me@bad host>", "@localhost>"},
        {"me@exa\u00e4mple.org", "@localhost>"},
    };
    // The part before the "@" must be a bracketed UUID-like id of 8-4-4-4-12 lowercase hex digits.
    const QRegularExpression shape(
        QStringLiteral("^<[0-9a-f]{8}-[0-9a-f]{4}-[0-9a-f]{4}-[0-9a-f]{4}-[0-9a-f]{12}@"));
    for (const auto &c : cases) {
        const QString id = VLOutgoingMail::newMessageID(QString::fromUtf8(c.address));
        EXPECT_TRUE(shape.match(id).hasMatch()) << c.address << " " << id.toStdString();
        EXPECT_TRUE(id.endsWith(QLatin1String(c.domain))) << c.address << " " << id.toStdString();
    }
    // Two ids for the same empty address differ, so uniqueness does not depend on the address.
    EXPECT_NE(VLOutgoingMail::newMessageID(QString()), VLOutgoingMail::newMessageID(QString()));

    // The clock is pinned so the stamped date can be compared exactly.
    apptest::FixedClock clock(1796904000); // 10 Dec 2026 12:00:00 UTC
    DataEmailMessage fresh;
    // stamp fills an empty date from the clock, without a weekday, and an empty uid with a new id
    // in the sender's domain.
    VLOutgoingMail::stamp(fresh, QStringLiteral("me@example.org"));
    EXPECT_EQ(fresh.date, QStringLiteral("10 Dec 2026 12:00:00 +0000"));
    EXPECT_TRUE(fresh.uid.endsWith(QStringLiteral("@example.org>")));
    DataEmailMessage kept;
    kept.date = QStringLiteral("Tue, 01 Dec 2026 08:30:00 +0100");
    kept.uid = QStringLiteral("<orig@example.net>");
    // stamp leaves a date and uid that are already set exactly as they were.
    VLOutgoingMail::stamp(kept, QStringLiteral("me@example.org"));
    EXPECT_EQ(kept.date, QStringLiteral("Tue, 01 Dec 2026 08:30:00 +0100"));
    EXPECT_EQ(kept.uid, QStringLiteral("<orig@example.net>"));
}

// Runs the pane's quick reply; action gets the open dialog.
void quickReply(Pane &p, const std::function<void(QWidget *)> &action) {
    // The handler is registered before the click, because the click opens the modal reply dialog
    // and the action must already be waiting to act on it.
    vltest::whenModal(QStringLiteral("quickreply"), action);
    QTest::mouseClick(p.quick, Qt::LeftButton);
}

// After clear() there is no sender to answer, so the reply's To is empty and its subject is only
// the prefix.
TEST(QuickReply, AfterClearTheReplyHasNoAddressAndABareSubjectPrefix) {
    Pane p;
    p.pane.slotCurrentMsg(message("Eve <e@x>", "something"));
    p.pane.clear();
    EXPECT_TRUE(p.subject->text().isEmpty());
    EXPECT_TRUE(p.browser->toPlainText().isEmpty());
    EXPECT_TRUE(p.normal->isChecked());
    bool seen = false;
    quickReply(p, [&seen](QWidget *w) {
        seen = true;
        EXPECT_EQ(w->windowTitle(), QStringLiteral("Quick Reply"));
        EXPECT_TRUE(child<QLineEdit>(w, QStringLiteral("to"))->text().isEmpty());
        EXPECT_EQ(child<QLineEdit>(w, QStringLiteral("subject"))->text(), QStringLiteral("Re: "));
        // Rejecting closes the dialog so that the click in quickReply can return.
        static_cast<QDialog *>(w)->reject();
    });
    EXPECT_TRUE(seen);
}

// Sends a real reply through the test SMTP server and checks both the envelope and the message
// text.
TEST(QuickReply, GoesOutToTheBareAddressWithDateAndMessageId) {
    Pane p;
    const QString me = fresh("me");
    // Points the outgoing settings at the test server, with this From.
    apptest::useTestServer(QStringLiteral("Me <%1>").arg(me));
    const QString eve = fresh("eve");
    // An existing "Re: " is not recognised, so the reply subject gains a second one.
    p.pane.slotCurrentMsg(message(QStringLiteral("Eve Example <%1>").arg(eve).toLatin1(), "Re: x"));
    quickReply(p, [&](QWidget *w) {
        auto *from = child<QLineEdit>(w, QStringLiteral("from"));
        EXPECT_TRUE(from->isReadOnly());
        EXPECT_EQ(from->text(), QStringLiteral("Me <%1>").arg(me));
        EXPECT_EQ(child<QLineEdit>(w, QStringLiteral("to"))->text(),
                  QStringLiteral("Eve Example <%1>").arg(eve));
        EXPECT_EQ(child<QLineEdit>(w, QStringLiteral("subject"))->text(), QStringLiteral("Re: Re: x"));
        child<QTextEdit>(w, QStringLiteral("body"))
            ->setPlainText(QStringLiteral("Fine by me \u20ac.\n.\nBye"));
        QTest::mouseClick(child<QPushButton>(w, QStringLiteral("send")), Qt::LeftButton);
    });
    // Sending is asynchronous, so the test waits until the server has recorded the message.
    ASSERT_TRUE(vltest::waitUntil([&] { return !vltest::SMTPServer::instance().messagesTo(eve).isEmpty(); }));
    const auto got = vltest::SMTPServer::instance().messagesTo(eve);
    ASSERT_EQ(got.size(), 1);
    // The envelope uses bare addresses, while the To header keeps the display name.
    EXPECT_EQ(got[0].rcptTo, QStringList{eve});
    EXPECT_EQ(got[0].mailFrom, me);
    const QByteArray content = got[0].content;
    EXPECT_TRUE(content.startsWith("Date: ")) << content.toStdString();
    EXPECT_TRUE(content.contains("\r\nMessage-Id: <")) << content.toStdString();
    // The Message-Id ends in the sender's domain: the part of me after the "@".
    EXPECT_TRUE(content.contains("@" + me.section(u'@', 1).toLatin1() + ">\r\n")) << content.toStdString();
    EXPECT_TRUE(content.contains("\r\nTo: Eve Example <" + eve.toLatin1() + ">\r\n"));
    EXPECT_TRUE(content.contains("\r\nSubject: Re: Re: x\r\n"));
    EXPECT_TRUE(content.contains("\r\nContent-Type: text/plain; charset=UTF-8\r\n"));
    // The typed text arrives whole, the euro sign as UTF-8 and the lone dot unharmed.
    EXPECT_TRUE(content.contains("\r\n\r\nFine by me \xe2\x82\xac.\r\n.\r\nBye\r\n"))
        << content.toStdString();
}

// A cancel, an Escape, a missing address and a missing server must each leave the sender idle and
// the server with nothing for eve.
TEST(QuickReply, NothingIsQueuedWhenCancelledOrWithoutAddressOrServer) {
    Pane p;
    const QString eve = fresh("eve");
    p.pane.slotCurrentMsg(message(eve.toLatin1(), "x"));
    // Every sigBusy(true) emission by the quick-reply sender is counted. Any such emission means a
    // send was started.
    QSignalSpy busy(SMTPSender::self("__quick__"), &SMTPSender::sigBusy);

    // Starts from a working server, so the two cancels are refused only because of the cancel.
    apptest::useTestServer(fresh("me"));
    // Cancel with everything filled in.
    quickReply(p, [](QWidget *w) {
        child<QTextEdit>(w, QStringLiteral("body"))->setPlainText(QStringLiteral("never sent"));
        QTest::mouseClick(child<QPushButton>(w, QStringLiteral("cancel")), Qt::LeftButton);
    });
    // Escape cancels as well.
    quickReply(p, [](QWidget *w) { QTest::keyClick(w, Qt::Key_Escape); });

    // Each refusal names its cause in a warning. An address of blanks and empty angle brackets
    // counts as no address.
    const struct {
        const char *name;
        QString to;
        QString server;
        const char *warning;
    } refused[] = {
        {"empty To", QString(), QStringLiteral("127.0.0.1"), "no address"},
        {"blank name only", QStringLiteral("  <  >  "), QStringLiteral("127.0.0.1"), "no address"},
        {"no outgoing server", eve, QString(), "No outgoing mail server"},
    };
    for (const auto &r : refused) {
        // Each case sets the server itself; an empty string means no outgoing server.
        StoreOptions::options()->summary.outgoingEmailServer = r.server;
        QString warned;
        bool stayedOpen = false;
        quickReply(p, [&](QWidget *w) {
            child<QLineEdit>(w, QStringLiteral("to"))->setText(r.to);
            // Captures the box's title and text, joined by a bar, and answers the box so the send
            // click can return.
            vltest::whenMessageBox(warned);
            QTest::mouseClick(child<QPushButton>(w, QStringLiteral("send")), Qt::LeftButton);
            // The warning was answered; the reply is still there to be fixed or cancelled.
            stayedOpen = w->isVisible();
            // The dialog is still open after the refusal, so it has to be closed here.
            static_cast<QDialog *>(w)->reject();
        });
        EXPECT_TRUE(warned.startsWith(QStringLiteral("Velloran Pro|")))
            << r.name << ": " << warned.toStdString();
        EXPECT_TRUE(warned.contains(QLatin1String(r.warning))) << r.name << ": " << warned.toStdString();
        EXPECT_TRUE(stayedOpen) << r.name;
    }

    // send() called directly refuses the same way.
    StoreOptions::options()->summary.outgoingEmailServer.clear();
    {
        // Built without the pane's button, so this checks that send() itself refuses, not only the
        // dialog path.
        VLQuickReply reply(message(eve.toLatin1(), "x"), &p.pane, "quickreply");
        QString warned;
        vltest::whenMessageBox(warned);
        EXPECT_FALSE(reply.send());
        EXPECT_TRUE(warned.contains(QStringLiteral("No outgoing mail server")));
    }
    // Gives any queued sender signals time to arrive before they are counted.
    QTest::qWait(200);
    // The sender never started; an earlier case's sender may only have fallen idle since.
    EXPECT_EQ(std::count_if(busy.cbegin(), busy.cend(),
                            [](const QList<QVariant> &args) { return args.at(0).toBool(); }),
              0);
    // Confirms that nothing from any of these cases reached the server.
    EXPECT_TRUE(vltest::SMTPServer::instance().messagesTo(eve).isEmpty());
}

// A send that fails to connect raises one warning box, even with a second display present. The
// sender can then deliver the next reply.
TEST(QuickReply, AFailureIsShownOnceAndTheNextReplyStillGoesOut) {
    Pane p;
    // A second pane (as in the viewer) must not bring a second box.
    VLMessageDisplay other(nullptr, true, "display");
    const QString eve = fresh("eve");
    p.pane.slotCurrentMsg(message(eve.toLatin1(), "x"));
    apptest::useTestServer(fresh("me"));
    StoreOptions::options()->summary.outgoingEmailServer = QStringLiteral("127.0.0.1");
    // Nothing listens on this port, so the connection fails.
    StoreOptions::options()->summary.advanced.portNumber = apptest::closedPort();

    quickReply(p, [](QWidget *w) {
        QTest::mouseClick(child<QPushButton>(w, QStringLiteral("send")), Qt::LeftButton);
    });
    QString warned;
    // Registered after the click, since the failure is reported asynchronously once the dialog has
    // closed. The wait allows up to 30 seconds.
    vltest::whenMessageBox(warned, 30000);
    ASSERT_TRUE(vltest::waitUntil([&] { return !warned.isEmpty(); }, 30000));
    EXPECT_TRUE(warned.startsWith(QStringLiteral("Velloran Pro|The quick reply could not be sent: ")))
        << warned.toStdString();
    // After a pause, no further modal is up; a duplicate warning would still be showing.
    QTest::qWait(300);
    EXPECT_EQ(QApplication::activeModalWidget(), nullptr);

    // Restores the test server settings, including the port, for the second reply.
    apptest::useTestServer(fresh("me"));
    quickReply(p, [](QWidget *w) {
        QTest::mouseClick(child<QPushButton>(w, QStringLiteral("send")), Qt::LeftButton);
    });
    EXPECT_TRUE(
        vltest::waitUntil([&] { return vltest::SMTPServer::instance().messagesTo(eve).size() == 1; }));
}

// A server's refusal full of markup is shown as the server sent it, never laid out.
TEST(QuickReply, AServersRefusalIsShownAsTyped) {
    // A scripted peer answers with a 554 refusal whose text is markup. The warning must show that
    // text character for character.
    Pane p;
    p.pane.slotCurrentMsg(message(fresh("eve").toLatin1(), "x"));
    const QString markup =
        QStringLiteral("<img src=\"picture.png\"> <a href=\"http://example.org/\">see</a>");
    QStringLiteral("554 <img src=\"picture.png\"> <a href=\"http://example.org/\">see</a>");
    // The peer plays only the scripted dialogue, so the refusal text is exactly what it sends.
    vltest::ScriptedPeer peer;
    peer.setDialogue(QStringLiteral("S: 554 ") + markup + QStringLiteral("\nX\n"));
    ASSERT_TRUE(peer.start());
    apptest::useTestServer(fresh("me"));
    StoreOptions::options()->summary.outgoingEmailServer = peer.host();
    StoreOptions::options()->summary.advanced.portNumber = peer.serverPort();

    quickReply(p, [](QWidget *w) {
        QTest::mouseClick(child<QPushButton>(w, QStringLiteral("send")), Qt::LeftButton);
    });
    QString shown;
    Qt::TextFormat format = Qt::AutoText;
    // The handler is given no object name and checks for itself that the modal is a QMessageBox.
    vltest::whenModal(
        QString(),
        [&](QWidget *w) {
            auto *box = qobject_cast<QMessageBox *>(w);
            ASSERT_NE(box, nullptr);
            shown = box->text();
            format = box->textFormat();
            box->accept();
        },
        30000);
    ASSERT_TRUE(vltest::waitUntil([&] { return !shown.isEmpty(); }, 30000));
    // The "554 " code is not in the message: the prefix is followed by the server's text verbatim.
    EXPECT_EQ(shown, QStringLiteral("The quick reply could not be sent: ") + markup);
    // Plain-text format is what keeps the img and a tags from being rendered.
    EXPECT_EQ(format, Qt::PlainText);
}

} // namespace
