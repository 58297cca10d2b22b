// The IMAP client's reading on its own: a line parsed into the value the state machine acts
// on, a server's bytes cut into lines and literals, and the messages of a listing that the
// server's reports say have left the mailbox. Every stream is fed whole, line by line and one
// byte at a time (a cut between CR and LF included): the pieces must not depend on the cut.

#include "IMAP4Expunges.h"
#include "IMAP4Framer.h"
#include "IMAP4Response.h"

#include "TestNames.h"

#include <QStringList>
#include <gtest/gtest.h>

#include <limits>
#include <ostream>

// Test failures print Qt texts as text.
inline void PrintTo(const QString &s, std::ostream *os) {
    *os << '"' << s.toStdString() << '"';
}
// A list prints as its items joined by '|' in brackets, so {"a","b"} shows as [a|b].
inline void PrintTo(const QStringList &l, std::ostream *os) {
    *os << '[' << l.join(QStringLiteral("|")).toStdString() << ']';
}

namespace {

using K = IMAP4Response::Kind;
using S = IMAP4Response::Status;

// ---------------------------------------------------------------- one line

struct LineCase {
    std::string name;
    IMAP4Response want; // want.line is the line parsed
    // When set, parse reads the line as the rest of a response that a literal interrupted.
    bool afterLiteral = false;
};

void PrintTo(const LineCase &c, std::ostream *os) {
    *os << c.name;
}

// An expected value, field by field: Want("* 2 EXISTS", K::Untagged).data(2, "EXISTS").
struct Want {
    // Fields no setter touches keep an IMAP4Response's defaults, so each row states every field it
    // expects to differ from them.
    IMAP4Response r;
    Want(const char *line, K kind) {
        r.line = line;
        r.kind = kind;
    }
    Want &tag(const char *t) {
        r.tag = t;
        return *this;
    }
    Want &status(S s) {
        r.status = s;
        return *this;
    }
    Want &code(const char *name, const char *argument = "") {
        r.code = name;
        r.codeArgument = argument;
        return *this;
    }
    Want &data(qint64 number, const char *keyword) {
        r.number = number;
        r.keyword = keyword;
        return *this;
    }
    Want &keyword(const char *keyword) {
        r.keyword = keyword;
        return *this;
    }
    Want &uid(const char *uid) {
        r.uid = uid;
        return *this;
    }
    Want &size(qint64 octets) {
        r.size = octets;
        return *this;
    }
    Want &flags(const char *list) {
        r.flags = list;
        return *this;
    }
    Want &literal(qint64 size) {
        r.literal = size;
        return *this;
    }
    // VANISHED is set as the keyword here as well, so such rows need not call keyword().
    Want &vanished(const char *set, bool earlier = false) {
        r.keyword = "VANISHED";
        r.uidSet = set;
        r.earlier = earlier;
        return *this;
    }
    // The conversion lets a Want stand where a LineCase holds the expected response.
    operator IMAP4Response() const { return r; }
};

// Keywords come back in upper case: "Exists" gives EXISTS and "12ab" gives 12AB. A count too long
// for qint64 saturates to its largest value, while a size or literal too long to hold is dropped.
// A UID, a size or flags are kept only inside a FETCH response, and only as whole words.
std::vector<LineCase> lineCases() {
    // A literal's braces count only at the end of an untagged line or of the rest after a literal:
    // tagged lines and continuations announce none. Braces holding nothing or a blank, as in "{}"
    // or "{ 5}", announce none either. "{5+}" gives size 5.
    return {
        {"greeting", Want("* OK IMAP ready", K::Untagged).status(S::Ok)},
        {"greeting with a code", Want("* OK [CAPABILITY IMAP4rev1 IDLE] ready", K::Untagged)
                                     .status(S::Ok)
                                     .code("CAPABILITY", "IMAP4rev1 IDLE")},
        {"uid validity",
         Want("* OK [UIDVALIDITY 7] UIDs valid", K::Untagged).status(S::Ok).code("UIDVALIDITY", "7")},
        {"code without its end is none", Want("* OK [ALERT oops", K::Untagged).status(S::Ok)},
        {"bye", Want("* BYE logging out", K::Untagged).status(S::Bye)},
        {"preauth", Want("* PREAUTH welcome", K::Untagged).status(S::Preauth)},
        {"exists", Want("* 2 EXISTS", K::Untagged).data(2, "EXISTS")},
        {"blanks and tabs between words", Want("*  \t17   Exists", K::Untagged).data(17, "EXISTS")},
        {"capability", Want("* CAPABILITY IMAP4rev1 IDLE", K::Untagged).keyword("CAPABILITY")},
        {"fetch names its uid", Want("* 1 FETCH (UID 21 FLAGS ())", K::Untagged).data(1, "FETCH").uid("21")},
        {"lower case, the uid last, its size before it",
         Want("* 1 fetch (flags (\\Seen) rfc822.size 100 uid 11)", K::Untagged)
             .data(1, "FETCH")
             .uid("11")
             .size(100)
             .flags("\\Seen")},
        {"size after the uid",
         Want("* 7 FETCH (UID 3 RFC822.SIZE 2048)", K::Untagged).data(7, "FETCH").uid("3").size(2048)},
        {"size zero", Want("* 1 FETCH (RFC822.SIZE 0 UID 4)", K::Untagged).data(1, "FETCH").uid("4").size(0)},
        {"a size too long to be one is none",
         Want("* 1 FETCH (UID 4 RFC822.SIZE 1234567890123456789)", K::Untagged).data(1, "FETCH").uid("4")},
        {"a size without digits is none",
         Want("* 1 FETCH (UID 4 RFC822.SIZE NIL)", K::Untagged).data(1, "FETCH").uid("4")},
        {"words that only end in RFC822.SIZE are no size",
         Want("* 1 FETCH (UID 4 XRFC822.SIZE 9)", K::Untagged).data(1, "FETCH").uid("4")},
        {"a size outside a fetch response is not kept",
         Want("* 4 EXPUNGE RFC822.SIZE 9", K::Untagged).data(4, "EXPUNGE")},
        {"fetch names its flags", Want("* 3 FETCH (UID 5 FLAGS ( \\Deleted \\Seen ))", K::Untagged)
                                      .data(3, "FETCH")
                                      .uid("5")
                                      .flags("\\Deleted \\Seen")},
        {"a word that only ends in FLAGS names none",
         Want("* 3 FETCH (XFLAGS (\\Deleted) UID 7)", K::Untagged).data(3, "FETCH").uid("7")},
        {"flags without their end are none",
         Want("* 3 FETCH (UID 7 FLAGS (\\Deleted", K::Untagged).data(3, "FETCH").uid("7")},
        {"the mailbox's flags are no message's",
         Want("* FLAGS (\\Answered \\Deleted)", K::Untagged).keyword("FLAGS")},
        {"words that only end or begin in UID are no uid",
         Want("* 3 FETCH (XUID 5 UIDNEXT 6)", K::Untagged).data(3, "FETCH")},
        {"a uid outside a fetch response is not kept",
         Want("* 4 EXPUNGE UID 9", K::Untagged).data(4, "EXPUNGE")},
        {"vanished names its uids", Want("* VANISHED 101,103:105", K::Untagged).vanished("101,103:105")},
        {"vanished earlier, in any case",
         Want("* vanished  (Earlier) 3:4", K::Untagged).vanished("3:4", true)},
        {"fetch with a literal", Want("* 2 FETCH (UID 12 RFC822.SIZE 27 BODY[]<0> {27}", K::Untagged)
                                     .data(2, "FETCH")
                                     .uid("12")
                                     .size(27)
                                     .literal(27)},
        {"non-synchronising literal",
         Want("* 1 FETCH (BODY[] {5+}", K::Untagged).data(1, "FETCH").literal(5)},
        {"empty literal", Want("* 1 FETCH (BODY[] {0}", K::Untagged).data(1, "FETCH").literal(0)},
        {"braces without a size", Want("* 1 FETCH (BODY[] {}", K::Untagged).data(1, "FETCH")},
        {"size with a blank", Want("* 1 FETCH (BODY[] { 5}", K::Untagged).data(1, "FETCH")},
        {"size too long to be one",
         Want("* 1 FETCH (BODY[] {1234567890123456789}", K::Untagged).data(1, "FETCH")},
        {"count too long to hold reads as the largest",
         Want("* 1234567890123456789 EXISTS", K::Untagged)
             .data(std::numeric_limits<qint64>::max(), "EXISTS")},
        {"digits and more are a keyword", Want("* 12ab EXISTS", K::Untagged).keyword("12AB")},
        {"completion", Want("00000002 OK [READ-WRITE] Select completed", K::Tagged)
                           .tag("00000002")
                           .status(S::Ok)
                           .code("READ-WRITE")},
        {"refusal in lower case", Want("00000004 no [SERVERBUG] Internal error", K::Tagged)
                                      .tag("00000004")
                                      .status(S::No)
                                      .code("SERVERBUG")},
        {"bad", Want("a1 BAD what", K::Tagged).tag("a1").status(S::Bad)},
        {"a tagged line announces no literal",
         Want("00000001 OK {3}", K::Tagged).tag("00000001").status(S::Ok)},
        {"preauth is no completion", Want("00000001 PREAUTH x", K::Tagged).tag("00000001")},
        {"a word that begins with OK is no status", Want("00000001 OKAY", K::Tagged).tag("00000001")},
        {"garbage is a tagged line without a status",
         Want("endless-endless-", K::Tagged).tag("endless-endless-")},
        {"empty line", Want("", K::Tagged)},
        {"continuation", Want("+ PDE4OTYuNjk3MTcwOTUyQHBvc3Q+", K::Continuation)},
        {"a continuation announces no literal", Want("+ {3}", K::Continuation)},
        {"rest after a literal", Want(" FLAGS (\\Seen))", K::AfterLiteral), true},
        {"rest after a literal that looks like a completion", Want("00000004 OK", K::AfterLiteral), true},
        {"rest announcing another literal", Want(" BODY[TEXT] {10}", K::AfterLiteral).literal(10), true},
    };
}

class IMAP4ResponseParse : public ::testing::TestWithParam<LineCase> {};

TEST_P(IMAP4ResponseParse, GivesTheValue) {
    const LineCase &c = GetParam();
    // parse takes the line and the afterLiteral flag, and its whole result must equal the expected
    // value.
    EXPECT_EQ(IMAP4Response::parse(c.want.line, c.afterLiteral), c.want);
}

INSTANTIATE_TEST_SUITE_P(Lines, IMAP4ResponseParse, ::testing::ValuesIn(lineCases()), vltest::RowName());

// Both listsCapability and hasFlag must agree on every row. A word holds only as a whole word in
// any case, with blanks or tabs between words; "\\Deleted-Later", "X\\Deleted" and the empty list
// hold none.
TEST(IMAP4ResponseWords, AFlagOrACapabilityIsAWholeWordInAnyCase) {
    struct Row {
        const char *list;
        const char *word;
        bool holds;
    };
    const Row rows[] = {
        {"\\Seen \\Deleted", "\\Deleted", true},
        {"\\seen \\deleted", "\\Deleted", true},
        {"\\Deleted-Later", "\\Deleted", false},
        {"X\\Deleted", "\\Deleted", false},
        {"", "\\Deleted", false},
        {"IMAP4rev1 LITERAL+ UIDPLUS IDLE", "UIDPLUS", true},
        {"IMAP4rev1\tuidplus", "UIDPLUS", true},
        {"IMAP4rev1 XUIDPLUS UIDPLUSX", "UIDPLUS", false},
    };
    for (const Row &r : rows) {
        SCOPED_TRACE(r.list);
        EXPECT_EQ(IMAP4Response::listsCapability(r.list, r.word), r.holds);
        // A default response with only its flags set is enough for hasFlag.
        IMAP4Response fetch;
        fetch.flags = r.list;
        EXPECT_EQ(fetch.hasFlag(r.word), r.holds);
    }
}

// ---------------------------------------------------------------- a stream of bytes

struct StreamCase {
    std::string name;
    QByteArray bytes;
    // "line <text>", "rest <text>" (the rest of a response after a literal) and "literal
    // <bytes>", in order.
    QStringList pieces;
    // These are the bytes of an announced literal that have not arrived when the stream ends:
    // "{10}" followed by "abc" leaves 7.
    qint64 literalLeft = 0; // still owed at the end
};

void PrintTo(const StreamCase &c, std::ostream *os) {
    *os << c.name;
}

std::vector<StreamCase> streamCases() {
    // The line is 5 + 70000 = 70005 bytes, longer than any single read.
    const QByteArray longLine = "* OK " + QByteArray(70000, 'x');
    // In the row after next, "* OK " is 5 bytes, then most - 8 x's, then "{5}" is 3 bytes, which
    // is most bytes in all. The cut falls just after the braces, so "abcdefgh" is skipped and no
    // literal is announced.
    const int most = int(LineBound::kMaxLine);
    // After a literal, the rest of its response comes as a "rest" piece, even an empty one when
    // the literal ends right before CR LF. Braces on a completion or a continuation leave the next
    // bytes to be read as a line of their own.
    return {
        {"lines end in CR LF or LF",
         "* OK ready\r\n00000001 OK done\n",
         {QStringLiteral("line * OK ready"), QStringLiteral("line 00000001 OK done")}},
        {"a CR inside a line stays", "* OK a\rb\r\n", {QStringLiteral("line * OK a\rb")}},
        {"a literal and the rest of its response",
         "* 1 FETCH (UID 3 BODY[] {5}\r\nhello)\r\n00000004 OK\r\n",
         {QStringLiteral("line * 1 FETCH (UID 3 BODY[] {5}"), QStringLiteral("literal hello"),
          QStringLiteral("rest )"), QStringLiteral("line 00000004 OK")}},
        {"line ends inside a literal are data",
         "* 1 FETCH (BODY[] {12}\r\nab\r\n.\r\n\r\nc\r\n)\r\n",
         {QStringLiteral("line * 1 FETCH (BODY[] {12}"), QStringLiteral("literal ab\r\n.\r\n\r\nc\r\n"),
          QStringLiteral("rest )")}},
        {"a literal ending just before the line end",
         "* 1 FETCH (BODY[] {3}\r\nabc\r\n",
         {QStringLiteral("line * 1 FETCH (BODY[] {3}"), QStringLiteral("literal abc"),
          QStringLiteral("rest ")}},
        {"an empty literal",
         "* 1 FETCH (BODY[] {0}\r\n)\r\n",
         {QStringLiteral("line * 1 FETCH (BODY[] {0}"), QStringLiteral("rest )")}},
        {"two literals in one response",
         "* 1 FETCH (BODY[HEADER] {3}\r\nabc BODY[TEXT] {2}\r\nxy)\r\n* 2 EXISTS\r\n",
         {QStringLiteral("line * 1 FETCH (BODY[HEADER] {3}"), QStringLiteral("literal abc"),
          QStringLiteral("rest  BODY[TEXT] {2}"), QStringLiteral("literal xy"), QStringLiteral("rest )"),
          QStringLiteral("line * 2 EXISTS")}},
        {"a non-synchronising literal",
         "* 1 FETCH (BODY[] {2+}\r\nok)\r\n",
         {QStringLiteral("line * 1 FETCH (BODY[] {2+}"), QStringLiteral("literal ok"),
          QStringLiteral("rest )")}},
        {"a completion's braces announce nothing",
         "00000001 OK {3}\r\nabc\r\n",
         {QStringLiteral("line 00000001 OK {3}"), QStringLiteral("line abc")}},
        {"a continuation's braces announce nothing",
         "+ {3}\r\n* OK x\r\n",
         {QStringLiteral("line + {3}"), QStringLiteral("line * OK x")}},
        {"an unfinished line waits", "* OK ready\r\n* OK par", {QStringLiteral("line * OK ready")}},
        {"a literal cut short leaves the rest owed",
         "* 1 FETCH (BODY[] {10}\r\nabc",
         {QStringLiteral("line * 1 FETCH (BODY[] {10}"), QStringLiteral("literal abc")},
         7},
        {"a line longer than any read comes whole",
         longLine + "\r\n* OK after\r\n",
         {QStringLiteral("line ") + QString::fromLatin1(longLine), QStringLiteral("line * OK after")}},
        {"the longest line comes whole",
         QByteArray(most, 'x') + "\r\n* OK after\r\n",
         {QStringLiteral("line ") + QString(most, u'x'), QStringLiteral("line * OK after")}},
        // Past the longest line: the first part, and the rest is skipped up to its line end
        // (what a literal's braces there seem to announce with it).
        {"a longer line is cut and its rest skipped",
         QByteArray(most + 5000, 'x') + " {5}\r\n* OK after\r\n",
         {QStringLiteral("line ") + QString(most, u'x'), QStringLiteral("line * OK after")}},
        {"a line cut just after braces announces no literal",
         "* OK " + QByteArray(most - 8, 'x') + "{5}abcdefgh\r\n* OK after\r\n",
         {QStringLiteral("line * OK ") + QString(most - 8, u'x') + QStringLiteral("{5}"),
          QStringLiteral("line * OK after")}},
    };
}

enum class Cut { Whole, Lines, Bytes };

// lines keeps each parsed response in order, so the cuts can be compared beyond their text.
struct Played {
    QStringList pieces;
    QList<IMAP4Response> lines;
    qint64 literalLeft = 0;
};

// One framer reads the whole stream. After every feed, drain() takes items until None, so whatever
// one slice completes is read before the next slice arrives.
Played play(const QByteArray &bytes, Cut cut) {
    IMAP4Framer framer;
    Played out;
    auto drain = [&] {
        for (;;) {
            const IMAP4Framer::Item item = framer.next();
            if (item == IMAP4Framer::Item::None)
                return;
            if (item == IMAP4Framer::Item::Literal) {
                // Literal bytes are kept as Latin-1, so each byte maps to one character.
                const QString bytesRead = QString::fromLatin1(framer.literal());
                // One literal may arrive in several pieces: it is one piece of the stream.
                if (!out.pieces.isEmpty() && out.pieces.last().startsWith(QStringLiteral("literal ")))
                    out.pieces.last() += bytesRead;
                else
                    out.pieces.append(QStringLiteral("literal ") + bytesRead);
                continue;
            }
            const IMAP4Response &r = framer.response();
            out.lines.append(r);
            // The response's kind tells the rest after a literal from a new line.
            out.pieces.append((r.kind == IMAP4Response::Kind::AfterLiteral ? QStringLiteral("rest ")
                                                                           : QStringLiteral("line ")) +
                              QString::fromLatin1(r.line));
        }
    };
    qsizetype pos = 0;
    while (pos < bytes.size()) {
        qsizetype n = bytes.size() - pos;
        // Fed byte by byte, the stream is also cut between every CR and its LF.
        if (cut == Cut::Bytes) {
            n = 1;
        } else if (cut == Cut::Lines) {
            const qsizetype lf = bytes.indexOf('\n', pos);
            n = lf < 0 ? bytes.size() - pos : lf + 1 - pos;
        }
        framer.feed(bytes.constData() + pos, n);
        pos += n;
        drain();
    }
    // This is the amount still owed after the last slice.
    out.literalLeft = framer.literalLeft();
    return out;
}

class IMAP4FramerStream : public ::testing::TestWithParam<StreamCase> {};

TEST_P(IMAP4FramerStream, CutsTheSameWhateverTheCut) {
    const StreamCase &c = GetParam();
    // Only the whole stream is checked against the table. The other cuts must match it exactly,
    // including the parsed responses, which the table does not list.
    const Played whole = play(c.bytes, Cut::Whole);
    EXPECT_EQ(whole.pieces, c.pieces);
    EXPECT_EQ(whole.literalLeft, c.literalLeft);
    for (Cut cut : {Cut::Lines, Cut::Bytes}) {
        SCOPED_TRACE(cut == Cut::Lines ? "line by line" : "byte by byte");
        const Played p = play(c.bytes, cut);
        EXPECT_EQ(p.pieces, whole.pieces);
        EXPECT_EQ(p.lines, whole.lines);
        EXPECT_EQ(p.literalLeft, whole.literalLeft);
    }
}

INSTANTIATE_TEST_SUITE_P(Streams, IMAP4FramerStream, ::testing::ValuesIn(streamCases()), vltest::RowName());

TEST(IMAP4FramerReset, ANewConnectionForgetsTheOldOnesLiteralAndLine) {
    IMAP4Framer framer;
    const QByteArray old = "* 1 FETCH (BODY[] {10}\r\nabc";
    framer.feed(old.constData(), old.size());
    // Everything the old bytes yield is drained, leaving 7 bytes of the literal owed.
    while (framer.next() != IMAP4Framer::Item::None) {
    }
    ASSERT_EQ(framer.literalLeft(), 7);
    // After reset(), the fresh bytes are read as a new line rather than as the 7 bytes still owed.
    framer.reset();
    const QByteArray fresh = "* OK ready\r\n";
    framer.feed(fresh.constData(), fresh.size());
    ASSERT_EQ(framer.next(), IMAP4Framer::Item::Line);
    // The line must parse as it does on its own.
    EXPECT_EQ(framer.response(), IMAP4Response::parse("* OK ready"));
    EXPECT_EQ(framer.next(), IMAP4Framer::Item::None);
}

// ---------------------------------------------------------------- what left the mailbox

struct ExpungeCase {
    std::string name;
    // What the client did and the server said, in order: "start" (a listing is asked for), a
    // listing's FETCH line, "end" (the listing is complete), and untagged EXPUNGE or VANISHED.
    QList<QByteArray> steps;
    // These are the uids, in the order that removed() reports them.
    QList<QByteArray> removed; // uids
};

void PrintTo(const ExpungeCase &c, std::ostream *os) {
    *os << c.name;
}

// The steps of a listing of these uids, numbered in order; then more.
QList<QByteArray> listing(const QList<QByteArray> &uids, const QList<QByteArray> &more = {}) {
    // For {"101","102"} this gives "start", "* 1 FETCH (UID 101 FLAGS ())", "* 2 FETCH (UID 102
    // FLAGS ())", "end", then the lines in more.
    QList<QByteArray> steps{"start"};
    for (qsizetype i = 0; i < uids.size(); ++i)
        steps << "* " + QByteArray::number(i + 1) + " FETCH (UID " + uids.at(i) + " FLAGS ())";
    return steps << "end" << more;
}

// count copies of line.
QList<QByteArray> times(qsizetype count, const QByteArray &line) {
    // This gives a list of count copies of the line.
    return QList<QByteArray>(count, line);
}

// Renumbering, traced on 101 to 105: the first "* 2 EXPUNGE" removes 102, leaving 101 103 104 105;
// the second removes 103, leaving 101 104 105; "* 3 EXPUNGE" then names 105. A number past the
// listing, as in "* 4 EXPUNGE" on three messages, removes an unlisted message and leaves 103 at
// number 3.
std::vector<ExpungeCase> expungeCases() {
    // On 101 102 105 110, "VANISHED 102:105" removes the listed 102 and 105 and renumbers, so "* 2
    // EXPUNGE" names 110. A reversed range 103:102 reads as 102:103. EARLIER names 101 but
    // renumbers nothing, so "* 2 EXPUNGE" still names 102.
    const QList<QByteArray> three{"101", "102", "103"};
    // A uid set of about half a MiB.
    QByteArray halfMiB = "101";
    // Commas and "101" are appended until the set holds at least 1 << 19 = 524288 bytes. Two such
    // sets reach a MiB, so in the last row the third set, "102", is past the bound.
    while (halfMiB.size() < (1 << 19))
        halfMiB += ",101";
    const QList<QByteArray> five{"101", "102", "103", "104", "105"};
    // Reports before "start" or before a new listing are forgotten. A listing numbered out of
    // order, a removal that arrives mid-listing, a set such as "1:*", or uids that do not ascend
    // leave nothing named. Past 3 + kMaxExtraReports reports, every report is dropped, not only
    // the extra one.
    return {
        {"an expunge names the message of its number", listing(three, {"* 2 EXPUNGE"}), {"102"}},
        {"each expunge renumbers the messages after it",
         listing(five, {"* 2 EXPUNGE", "* 2 EXPUNGE", "* 3 EXPUNGE"}),
         {"102", "103", "105"}},
        {"expunges from the last one down",
         listing(five, {"* 5 EXPUNGE", "* 3 EXPUNGE", "* 1 EXPUNGE"}),
         {"101", "103", "105"}},
        {"a number past the listing names a message that came after it",
         listing(three, {"* 4 EXPUNGE", "* 3 EXPUNGE"}),
         {"103"}},
        {"vanished names uids and renumbers the rest",
         listing({"101", "102", "105", "110"}, {"* VANISHED 102:105", "* 2 EXPUNGE"}),
         {"102", "105", "110"}},
        {"a range the wrong way round", listing(three, {"* VANISHED 103:102"}), {"102", "103"}},
        {"vanished earlier renumbers nothing",
         listing(three, {"* VANISHED (EARLIER) 101", "* 2 EXPUNGE"}),
         {"101", "102"}},
        {"a report before the listing is in the listing already",
         QList<QByteArray>{"* 1 EXPUNGE"} + listing(three),
         {}},
        {"a new listing forgets the reports before it", listing(three, {"* 1 EXPUNGE"}) + listing(three), {}},
        {"a listing out of order is not followed",
         {"start", "* 1 FETCH (UID 101)", "* 3 FETCH (UID 103)", "* 2 FETCH (UID 102)", "end", "* 1 EXPUNGE"},
         {}},
        {"a removal while the listing arrives leaves its numbers in doubt",
         {"start", "* 1 FETCH (UID 101)", "* 1 EXPUNGE", "* 2 FETCH (UID 102)", "end", "* 1 EXPUNGE"},
         {}},
        {"what is not a uid set leaves every later number in doubt",
         listing(three, {"* VANISHED 1:*", "* 1 EXPUNGE"}),
         {}},
        {"uids that do not ascend match no uid set", listing({"103", "101", "102"}, {"* VANISHED 101"}), {}},
        // A server's reports are kept within bounds: past them none is followed.
        {"as many reports as the listing and a command's news",
         listing(three, times(3 + IMAP4Expunges::kMaxExtraReports, "* 1 EXPUNGE")),
         {"101", "102", "103"}},
        {"one report more", listing(three, times(4 + IMAP4Expunges::kMaxExtraReports, "* 1 EXPUNGE")), {}},
        {"uid sets within a MiB",
         listing(three, {"* VANISHED " + halfMiB, "* VANISHED 102"}),
         {"101", "102"}},
        {"uid sets past a MiB",
         listing(three, {"* VANISHED " + halfMiB, "* VANISHED " + halfMiB, "* VANISHED 102"}),
         {}},
    };
}

class IMAP4ExpungesFollow : public ::testing::TestWithParam<ExpungeCase> {};

// The steps drive the tracker as the client would: "start" also clears the collected uids, and
// each FETCH passes its number to listed() while its uid is kept in listing order. removed()
// returns places in that list, which map back to uid text.
TEST_P(IMAP4ExpungesFollow, NamesTheListedMessagesReportedGone) {
    const ExpungeCase &c = GetParam();
    IMAP4Expunges expunges;
    QList<quint32> uids;
    for (const QByteArray &step : c.steps) {
        if (step == "start") {
            expunges.startListing();
            uids.clear();
            continue;
        }
        if (step == "end") {
            expunges.listingEnded();
            continue;
        }
        // As the client acts on each line.
        const IMAP4Response r = IMAP4Response::parse(step);
        if (r.keyword == "FETCH") {
            expunges.listed(r.number);
            // QString and QByteArray toUInt both give 0 for text that is not a number.
            uids.append(r.uid.toUInt());
        } else if (r.keyword == "EXPUNGE") {
            expunges.expunged(r.number);
        } else if (r.keyword == "VANISHED") {
            expunges.vanished(r.uidSet, r.earlier);
        }
    }
    QList<QByteArray> removed;
    // Each place is an index into uids, in the order that removed() gives.
    for (const qsizetype place : expunges.removed(uids))
        removed << QByteArray::number(uids.at(place));
    EXPECT_EQ(removed, c.removed);
}

INSTANTIATE_TEST_SUITE_P(Reports, IMAP4ExpungesFollow, ::testing::ValuesIn(expungeCases()),
                         vltest::RowName());

} // namespace
