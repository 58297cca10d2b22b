// A message held small for its row gives back the same record, bytes and texts as the
// message it was made from: the preview, the viewer, processing and learning all read it.

#include "data_email.h"
#include "email_fixture.h"
#include "packed_message.h"

#include "TempDir.h"

#include <QDomDocument>

#include <gtest/gtest.h>

#include <string>
#include <unistd.h>

using namespace Qt::Literals::StringLiterals;

namespace {

using vltest::emailFixture;
using vltest::loadMessage;

// The record's whole stored form, text included.
QString stored(const DataEmailMessage &m) {
    QDomDocument doc;
    QDomElement e = doc.createElement(u"m"_s);
    doc.appendChild(e);
    m.store(e);
    return doc.toString();
}

// A message as a client hands it over: loaded, then what its client and the mailbox set.
DataEmailMessage listed(const std::string &bytes) {
    DataEmailMessage m = loadMessage(bytes);
    m.uid = u"17"_s;
    m.account = u"Home"_s;
    m.listedSize = 123456;
    m.complete = true;
    m.flaggedDeleted = true;
    return m;
}

constexpr char kWithNuls[] = "Subject: before\0after\r\nFrom: x@example.org\r\n\r\nbody\0tail\r\n";

struct Case {
    const char *name;
    std::string bytes;
};

std::vector<Case> cases() {
    return {
        {"crlf multipart", emailFixture("basic.crlf.eml")},
        {"lf multipart", emailFixture("basic.lf.eml")},
        {"8-bit headers and body", emailFixture("eightbit.eml")},
        {"no recipients", emailFixture("missing.eml")},
        {"broken charsets", "From: =?x-no-such-charset?Q?Ren=E9e?= <renee@example.de>\r\n"
                            "Subject: =?utf-8?B?bm90IGJhc2U2NA=?= =?iso-8859-1?Q?caf=E9?= \xe9t\xe9\r\n"
                            "To: =?utf-8?Q?=FF=FE_half?= <a@example.org>\r\n"
                            "Content-Type: text/plain; charset=\"unknown-8bit\"\r\n"
                            "\r\n"
                            "caf\xe9 \xff\xfe\x80 bytes of no charset\r\n"},
        {"NUL bytes", std::string(kWithNuls, sizeof kWithNuls - 1)},
        {"header only, no blank line", "Subject: only\r\nFrom: y@example.org\r\n"},
        {"no message id",
         "From: z@example.org\r\nSubject: hi\r\nDate: Mon, 1 Jan 2001 00:00:00 +0000\r\n\r\nx\r\n"},
    };
}

} // namespace

TEST(PackedMessage, GivesBackTheRecordBytesAndTextsOfTheMessage) {
    for (const Case &c : cases()) {
        SCOPED_TRACE(c.name);
        const DataEmailMessage original = listed(c.bytes);
        const PackedMessage packed(original);
        const DataEmailMessage back = packed.unpack();

        EXPECT_EQ(stored(back), stored(original));
        // What the record does not store: the bytes and what the client set.
        EXPECT_EQ(QByteArray(packed.raw().value_or(SODataArray())), QByteArray(original.raw));
        EXPECT_EQ(QByteArray(back.raw), QByteArray(original.raw));
        EXPECT_EQ(back.account, original.account);
        EXPECT_EQ(back.listedSize, original.listedSize);
        EXPECT_EQ(back.complete, original.complete);
        EXPECT_EQ(back.flaggedDeleted, original.flaggedDeleted);

        // The preview, the viewer's source and the identities rows and stores are keyed by.
        EXPECT_EQ(back.body(), original.body());
        EXPECT_EQ(back.headers + u"\r\n"_s + back.body_, original.headers + u"\r\n"_s + original.body_);
        EXPECT_EQ(packed.identifier(), original.identifier());
        EXPECT_EQ(packed.unique(), original.unique());
        EXPECT_EQ(packed.showTo(), original.showTo());
        EXPECT_EQ(packed.encFrom, original.encFrom);
        EXPECT_EQ(packed.encSubject, original.encSubject);

        // The mail log's line and the outgoing reports built from it.
        const DataEmailStatus status;
        EXPECT_EQ(DataEmailSummary(packed.withoutText(), status, 1000).toLine(),
                  DataEmailSummary(original, status, 1000).toLine());
        DataEmailMessage bounceBack;
        DataEmailMessage bounceOriginal;
        QString from[2];
        QString to[2];
        back.bounceMessage(bounceBack, from[0], to[0]);
        original.bounceMessage(bounceOriginal, from[1], to[1]);
        EXPECT_EQ(stored(bounceBack), stored(bounceOriginal));
        EXPECT_EQ(from[0], from[1]);
        EXPECT_EQ(to[0], to[1]);
    }
}

TEST(PackedMessage, HoldsTheListedTextOnceAndOutOfMemory) {
    // A plain message of some 5 KB, as a listing of a header and 200 lines hands over.
    QByteArray text = "From: a@example.org\r\nTo: b@example.org\r\nSubject: report\r\n\r\n";
    for (int line = 0; line < 200; ++line)
        text += "line " + QByteArray::number(line) + " of the quarterly figures, nothing special\r\n";
    DataEmailMessage m;
    m.loadEmail(SODataArray(text));

    vltest::TempDir dir("vlspool");
    MessageSpool spool(QString::fromStdString(dir.path()));
    const PackedMessage spooled(m, &spool);
    EXPECT_TRUE(spooled.isSpooled());
    EXPECT_EQ(spooled.packedSize(), 0);
    EXPECT_EQ(QByteArray(spooled.raw().value_or(SODataArray())), text);

    // Where no spool file can be made, the text is held compressed: the bytes held, not
    // only those the compressed text fills.
    MessageSpool nowhere(QString::fromStdString(dir.file("no-such-folder")));
    const PackedMessage packed(m, &nowhere);
    EXPECT_FALSE(packed.isSpooled());
    EXPECT_GT(packed.packedSize(), 0);
    EXPECT_LT(packed.packedSize(), text.size() / 4);
    EXPECT_EQ(QByteArray(packed.raw().value_or(SODataArray())), text);
}

TEST(PackedMessage, TextThatCannotBeReadBackIsNeverGivenInPart) {
    const DataEmailMessage original = listed(emailFixture("basic.crlf.eml"));
    vltest::TempDir dir("vlspool");
    MessageSpool spool(QString::fromStdString(dir.path()));
    const PackedMessage packed(original, &spool);
    ASSERT_TRUE(packed.isSpooled());
    spool.writeGathered();
    const int fd = vltest::reopenUnlinkedFile(dir.path());
    ASSERT_GE(fd, 0);
    ASSERT_EQ(::pwrite(fd, "#", 1, 40), 1);
    ::close(fd);

    // No bytes rather than damaged ones: no recycle-bin copy can be made of them.
    EXPECT_FALSE(packed.raw().has_value());
    // The preview and the mail log still have what the row lists.
    const DataEmailMessage back = packed.unpack();
    EXPECT_EQ(back.subject, original.subject);
    EXPECT_EQ(back.from, original.from);
    EXPECT_EQ(back.uid, original.uid);
    EXPECT_TRUE(back.raw.isEmpty());
    EXPECT_TRUE(back.body_.isEmpty());
}

TEST(PackedMessage, KeepsAMessageMadeFieldByFieldWhole) {
    // No bytes to load it from: a report or a reply made in the program.
    DataEmailMessage made;
    made.uid = u"u1"_s;
    made.from = u"Ann <ann@example.org>"_s;
    made.headers = u"X-Made: yes"_s;
    made.body_ = u"Hello\r\n"_s;
    made.anonymize = u"Subject: made\r\n"_s;
    made.complete = true;
    const PackedMessage packed(made);
    const DataEmailMessage back = packed.unpack();
    EXPECT_EQ(stored(back), stored(made));
    EXPECT_TRUE(packed.raw().value_or(SODataArray("not empty")).isEmpty());
    EXPECT_EQ(packed.packedSize(), 0);
    EXPECT_TRUE(back.complete);
}
