// The scan status record and the mail-log line.

#include "data_email.h"

#include "testsupport/TempDir.h"

#include <QBuffer>
#include <QDomDocument>
#include <QFile>

#include <gtest/gtest.h>

#include <ctime>
#include <string>

using namespace Qt::Literals::StringLiterals;

namespace {

// Writes each record with dump into an in-memory buffer, then the end marker from terminate unless
// withSentinel is false. The returned bytes are what a history file would hold, so the tests can
// inspect and reread them.
QByteArray linesOf(const QList<DataEmailSummary> &records, bool withSentinel = true) {
    QBuffer buf;
    buf.open(QIODevice::WriteOnly);
    for (const DataEmailSummary &s : records)
        s.dump(buf);
    if (withSentinel)
        DataEmailSummary::terminate(buf);
    return buf.data();
}

// Reads as the history does: until load fails or the sentinel comes.
QList<DataEmailSummary> readAll(const QByteArray &bytes, bool *sawSentinel = nullptr) {
    QBuffer buf;
    buf.setData(bytes);
    buf.open(QIODevice::ReadOnly);
    QList<DataEmailSummary> out;
    bool sentinel = false;
    for (;;) {
        DataEmailSummary s;
        // A failed load ends reading without reporting anything, so a damaged line cuts the list
        // short at that point. The sentinel record itself is never added to out.
        if (!s.load(buf))
            break;
        if (s.isSentinel()) {
            sentinel = true;
            break;
        }
        out << s;
    }
    if (sawSentinel)
        *sawSentinel = sentinel;
    return out;
}

DataEmailSummary summary(const QString &uid, const QString &from, const QString &subject,
                         const QString &status, const QString &to, const QString &ident) {
    DataEmailSummary s;
    s.uid = uid;
    s.processed = 1234567890;
    s.from = from;
    s.subject = subject;
    s.status = status;
    s.logging = 0x83;
    s.ident = ident;
    s.to = to;
    return s;
}

} // namespace

// Checks that a new status is zeroed, the values of Spam and Legitimate, and how loggingAsText
// turns logging bits into letters.
TEST(DataEmailStatus, ClearAndLoggingLetters) {
    DataEmailStatus s;
    EXPECT_EQ(s.state, 0);
    EXPECT_EQ(s.delete_, 0);
    EXPECT_FALSE(s.hide);
    EXPECT_EQ(s.bayesProb, 0.0f);
    EXPECT_EQ(s.virusProb, 0.0f);
    EXPECT_TRUE(s.status.isNull());
    EXPECT_EQ(int(DataEmailStatus::Spam), 1);
    EXPECT_EQ(int(DataEmailStatus::Legitimate), 2);

    const struct {
        int bits;
        const char *letters;
    } cases[] = {
        {0, ""}, {0x1 | 0x8 | 0x80, "ORB"}, {0x400, "R"}, {0x8, "R"}, {0x7ff, "ODARSLFB*?R"}, {0x800, ""},
    };
    // Each case maps bits to letters. 0x1, 0x8 and 0x80 give "ORB", and 0x8 and 0x400 each give
    // "R". The eleven low bits 0x7ff give eleven letters, and 0x800 alone gives an empty string.
    for (const auto &c : cases) {
        s.logging = c.bits;
        EXPECT_EQ(s.loggingAsText(), QString::fromLatin1(c.letters)) << c.bits;
    }

    s.state = 3;
    s.delete_ = 1;
    s.isFriend = true;
    s.status = u"Spam"_s;
    s.bayesProb = 0.7f;
    s.virusProb = 0.2f;
    // clear must reset every field set above, the friend flag and both probabilities included, to
    // the values a new object has.
    s.clear();
    EXPECT_EQ(s.state, 0);
    EXPECT_EQ(s.delete_, 0);
    EXPECT_FALSE(s.isFriend);
    EXPECT_TRUE(s.status.isNull());
    EXPECT_EQ(s.bayesProb, 0.0f);
    EXPECT_EQ(s.virusProb, 0.0f);
}

TEST(DataEmailStatus, XmlRoundTrip) {
    DataEmailStatus s;
    s.state = 2;
    s.delete_ = 1;
    s.bounce = 1;
    s.learnSpam = 1;
    s.markBlacklist = true;
    s.scanned = true;
    s.logging = 0x182;
    s.autoDelete = true;
    s.status = u"Blacklisted"_s;
    s.reason = u"<b>on the blacklist</b>"_s;
    s.bgColor = u"#ff0000"_s;
    s.klass = 6;
    s.bayesRaw = 1;
    s.bayesCategory = DataEmailStatus::Spam;
    s.bayesProb = 0.9f;
    s.hide = true;
    QDomDocument doc;
    QDomElement e = doc.createElement(u"name"_s);
    doc.appendChild(e);
    // store writes 22 attributes and leaves out both probabilities. So the bayesProb of 0.9 set
    // above is not kept and reads back as 0.
    s.store(e);
    EXPECT_EQ(e.attribute(u"delete"_s), u"1"_s);
    EXPECT_FALSE(e.hasAttribute(u"bayesProb"_s));
    EXPECT_FALSE(e.hasAttribute(u"virusProb"_s));
    EXPECT_EQ(e.attributes().count(), 22);

    DataEmailStatus r;
    r.setup(e);
    QStringList errors;
    // The test takes an empty errors list from check, run on the element just read, as a faithful
    // read.
    r.check(e, errors);
    EXPECT_TRUE(errors.isEmpty()) << errors.join(u"\n"_s).toStdString();
    EXPECT_EQ(r.delete_, 1);
    EXPECT_EQ(r.logging, 0x182);
    EXPECT_EQ(r.reason, s.reason);
    EXPECT_TRUE(r.hide);
    EXPECT_EQ(r.bayesProb, 0.0f);
}

TEST(DataEmailSummary, FromAMessage) {
    DataEmailMessage m;
    m.uid = u"u1"_s;
    m.from = u"a@b"_s;
    m.subject = u"=?utf-8?q?caf=C3=A9?="_s;
    m.to = u"c@d"_s;
    m.date = u"Mon"_s;
    m.encSubject = QString::fromUtf8("café");
    DataEmailStatus st;
    st.status = u"Spam"_s;
    st.logging = 0x2;
    // The record takes uid, status, logging and the decoded subject from the message and status,
    // ident from identifier(), and 1000 as its processed time.
    const DataEmailSummary s(m, st, 1000);
    EXPECT_EQ(s.uid, u"u1"_s);
    EXPECT_EQ(s.processed, 1000);
    EXPECT_EQ(s.ident, m.identifier());
    EXPECT_EQ(s.status, u"Spam"_s);
    EXPECT_EQ(s.logging, 0x2);
    EXPECT_EQ(s.encSubject, m.encSubject);

    // Time 0 means now.
    const long before = long(std::time(nullptr));
    // A time of 0 stamps the current clock, so processed must lie between the readings taken
    // before and after construction.
    const DataEmailSummary now(DataEmailMessage(), DataEmailStatus(), 0);
    EXPECT_GE(now.processed, before);
    EXPECT_LE(now.processed, long(std::time(nullptr)));
    EXPECT_TRUE(now.uid.isEmpty());
}

TEST(DataEmailSummary, LineFormatAndSentinel) {
    const DataEmailSummary s = summary(u"u 1"_s, u"Ann <a@b>"_s, u"x&y"_s, u"Spam"_s, u"t@x"_s, u"id@x"_s);
    // The line holds ten fields joined by "&": version 00000200, uid, processed, from, subject,
    // status, logging in decimal, ident, the magic and to. Space, "<", ">", "@" and "&" are
    // percent-encoded, so no text adds a raw "&".
    EXPECT_EQ(s.toLine(), QByteArray("00000200&u%201&1234567890&Ann%20%3Ca%40b%3E&x%26y&Spam&131"
                                     "&id%40x&abcd0123&t%40x\n"));

    QBuffer buf;
    buf.open(QIODevice::WriteOnly);
    // terminate writes the same version with empty texts, zero numbers and a different magic, and
    // isSentinel recognises that record.
    DataEmailSummary::terminate(buf);
    EXPECT_EQ(buf.data(), QByteArray("00000200&&0&&&&0&&9876cdef&\n"));

    bool sentinel = false;
    EXPECT_TRUE(readAll(buf.data(), &sentinel).isEmpty());
    EXPECT_TRUE(sentinel);
}

TEST(DataEmailSummary, HostileTextsRoundTrip) {
    const QString hostile[] = {
        QString::fromUtf8("amp & percent % plus + and %41 literal"),
        QString::fromUtf8("line\nend\r\nand\ttab"),
        QString::fromUtf8("Gr\u00fc\u00dfe \u20ac \U0001F600 \u65e5\u672c"),
        QString::fromLatin1("nul\0inside", 10),
        QString::fromUtf8("=?utf-8?q?caf=C3=A9?= & more"),
        QString::fromUtf8("&&&&&&&&&"),
        QString(),
    };
    QList<DataEmailSummary> records;
    int n = 0;
    // uid is the index so that a lost or reordered record shows. The same hostile text fills every
    // other text field.
    for (const QString &h : hostile)
        records << summary(QString::number(n++), h, h, h, h, h);
    const QByteArray bytes = linesOf(records);
    // One line per record and one sentinel, every line ended by LF, no stray "&".
    EXPECT_EQ(bytes.count('\n'), records.size() + 1);
    for (const QByteArray &line : bytes.split('\n')) {
        if (!line.isEmpty()) {
            // Nine separators on each line mean ten fields, so "&", "%", "+", NUL and line breaks
            // inside the texts were all escaped.
            EXPECT_EQ(line.count('&'), 9) << line.toStdString();
        }
    }

    bool sentinel = false;
    const QList<DataEmailSummary> back = readAll(bytes, &sentinel);
    EXPECT_TRUE(sentinel);
    ASSERT_EQ(back.size(), records.size());
    for (int i = 0; i < back.size(); ++i) {
        EXPECT_EQ(back[i].uid, records[i].uid);
        EXPECT_EQ(back[i].processed, records[i].processed);
        EXPECT_EQ(back[i].from, records[i].from) << i;
        EXPECT_EQ(back[i].subject, records[i].subject) << i;
        EXPECT_EQ(back[i].status, records[i].status) << i;
        EXPECT_EQ(back[i].ident, records[i].ident) << i;
        EXPECT_EQ(back[i].to, records[i].to) << i;
        // The fixed logging and the record magic survive alongside the texts, and no real record
        // reads as the sentinel.
        EXPECT_EQ(back[i].logging, 0x83);
        EXPECT_EQ(back[i].magic, DataEmailSummary::RecordMagic);
        EXPECT_FALSE(back[i].isSentinel());
    }
    // Decoded texts are recomputed on reading.
    EXPECT_EQ(back[4].encSubject, QString::fromUtf8("café & more"));
}

TEST(DataEmailSummary, DecodedTextsFollowTheStoredOnesOnReading) {
    // The stored text is taken as Latin-1 bytes and its encoded words decoded, as the
    // header it came from was.
    const struct {
        const char *stored; // UTF-8
        const char *decoded;
    } cases[] = {
        {"plain subject", "plain subject"},
        {"caf\u00e9 \u00ff", "caf\u00e9 \u00ff"},
        {"=?utf-8?q?caf=C3=A9?= and =?iso-8859-1?b?6Q==?=", "caf\u00e9 and \u00e9"},
        {"=?utf-8?q?never closed", "=?utf-8?q?never closed"},
        {"Gr\u00fc\u00dfe \u20ac \u65e5", "Gr\u00fc\u00dfe ? ?"},
        {"\u20ac =?utf-8?q?x?=", "? x"},
        {"", ""},
    };
    QList<DataEmailSummary> records;
    for (const auto &c : cases)
        records << summary(u"u"_s, QString::fromUtf8(c.stored), QString::fromUtf8(c.stored), u"s"_s, u"t"_s,
                           u"i"_s);
    // Reading recomputes encSubject and encFrom from subject and from. Characters outside Latin-1,
    // such as the euro sign or CJK, become "?", and an encoded word that is never closed is kept
    // as written.
    const QList<DataEmailSummary> back = readAll(linesOf(records));
    ASSERT_EQ(back.size(), records.size());
    for (qsizetype i = 0; i < back.size(); ++i) {
        EXPECT_EQ(back[i].encSubject, QString::fromUtf8(cases[i].decoded)) << cases[i].stored;
        EXPECT_EQ(back[i].encFrom, QString::fromUtf8(cases[i].decoded)) << cases[i].stored;
    }
}

TEST(DataEmailSummary, OverLongTextsAreCutToFitTheLine) {
    const QString e = QString::fromUtf8("\u00e9"); // 6 bytes once encoded
    // 20000 such characters encode to 120000 bytes, far beyond MaxLine.
    const QString longSubject = QString(e).repeated(20000);
    // Each "f&" encodes to "f%26", four bytes, so 9000 repetitions overflow the line as well.
    const QString longFrom = u"f&"_s.repeated(9000);
    DataEmailSummary big = summary(u"uid-1"_s, longFrom, longSubject, u"Spam"_s, u"to@x"_s, u"ident"_s);
    const DataEmailSummary next = summary(u"uid-2"_s, u"a"_s, u"b"_s, u"c"_s, u"d"_s, u"e"_s);
    const QByteArray bytes = linesOf({big, next});
    const QList<QByteArray> lines = bytes.split('\n');
    ASSERT_EQ(lines.size(), 4); // two records, the sentinel, and the empty rest
    // The first line with its LF must fit in MaxLine yet come within 16 bytes of it. So the long
    // fields are cut only as far as needed.
    EXPECT_LE(lines[0].size() + 1, DataEmailSummary::MaxLine);
    EXPECT_GT(lines[0].size() + 1, DataEmailSummary::MaxLine - 16);

    bool sentinel = false;
    const QList<DataEmailSummary> back = readAll(bytes, &sentinel);
    EXPECT_TRUE(sentinel);
    ASSERT_EQ(back.size(), 2);
    // Short fields whole; long ones a prefix that ends on a whole character.
    EXPECT_EQ(back[0].uid, u"uid-1"_s);
    EXPECT_EQ(back[0].to, u"to@x"_s);
    EXPECT_EQ(back[0].status, u"Spam"_s);
    // The cut subject is a prefix of the original with no replacement character, so the cut never
    // splits an escaped UTF-8 sequence.
    EXPECT_TRUE(longSubject.startsWith(back[0].subject));
    EXPECT_GT(back[0].subject.size(), 1000);
    EXPECT_FALSE(back[0].subject.contains(QChar::ReplacementCharacter));
    EXPECT_TRUE(longFrom.startsWith(back[0].from));
    EXPECT_GT(back[0].from.size(), 1000);
    // The cut record does not spill into the next one, which reads whole after it.
    EXPECT_EQ(back[1].uid, u"uid-2"_s);
}

TEST(DataEmailSummary, DamagedLinesAreRejected) {
    const struct {
        const char *name;
        QByteArray bytes;
    } cases[] = {
        {"empty file", ""},
        {"short line", "00000200&u&1\n"},
        {"nine fields", "00000200&u&1&f&s&st&0&i&abcd0123\n"},
        {"bad version", "00000300&u&1&f&s&st&0&i&abcd0123&t\n"},
        {"version not hex", "zz&u&1&f&s&st&0&i&abcd0123&t\n"},
        {"bad magic", "00000200&u&1&f&s&st&0&i&12345678&t\n"},
        {"nul inside", QByteArray("00000200&u&1&f\0&s&st&0&i&abcd0123&t\n", 36)},
        {"only a line end", "\n"},
    };
    // Each case must fail to load. The cases cover no data, too few fields, a version other than
    // 00000200 or not hex, a wrong magic, and a NUL byte inside a field.
    for (const auto &c : cases) {
        QBuffer buf;
        buf.setData(c.bytes);
        buf.open(QIODevice::ReadOnly);
        DataEmailSummary s;
        EXPECT_FALSE(s.load(buf)) << c.name;
    }

    // A line longer than any dump writes is given up as a whole.
    QByteArray tooLong = "00000200&u&1&" + QByteArray(20000, 'x') + "&s&st&0&i&abcd0123&t\n";
    QBuffer buf;
    // An overlong line is followed by a valid sentinel line, to show where reading resumes.
    buf.setData(tooLong + "00000200&&0&&&&0&&9876cdef&\n");
    buf.open(QIODevice::ReadOnly);
    DataEmailSummary s;
    EXPECT_FALSE(s.load(buf));
    // What follows it is a line of its own again.
    DataEmailSummary after;
    // The failed load used up the whole overlong line, so this load starts at the sentinel and not
    // partway through the run of x's.
    EXPECT_TRUE(after.load(buf));
    EXPECT_TRUE(after.isSentinel());

    // A last line without its LF still reads.
    buf.close();
    // The data ends without LF. Load still takes the last field, "t", and reads 5 as the processed
    // time.
    buf.setData("00000200&u&5&f&s&st&1&i&abcd0123&t");
    buf.open(QIODevice::ReadOnly);
    DataEmailSummary last;
    EXPECT_TRUE(last.load(buf));
    EXPECT_EQ(last.to, u"t"_s);
    EXPECT_EQ(last.processed, 5);
}

TEST(DataEmailSummary, ThroughARealFile) {
    vltest::TempDir dir;
    // A real file on disk goes through the same dump, terminate and load path as the in-memory
    // buffers.
    QFile f(QString::fromStdString(dir.file("history.vlp")));
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    summary(u"a"_s, u"b"_s, u"c"_s, u"d"_s, u"e"_s, u"f"_s).dump(f);
    DataEmailSummary::terminate(f);
    f.close();
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    DataEmailSummary s, end, none;
    EXPECT_TRUE(s.load(f));
    EXPECT_EQ(s.subject, u"c"_s);
    EXPECT_TRUE(end.load(f));
    EXPECT_TRUE(end.isSentinel());
    // After the sentinel the file is at its end, so a further load fails.
    EXPECT_FALSE(none.load(f));
}

TEST(DataEmailSummary, XmlRoundTrip) {
    DataEmailSummary s = summary(u"u"_s, u"f"_s, u"s"_s, u"st"_s, u"t"_s, u"i"_s);
    s.encSubject = u"es"_s;
    s.encFrom = u"ef"_s;
    QDomDocument doc;
    QDomElement e = doc.createElement(u"name"_s);
    doc.appendChild(e);
    s.store(e);
    EXPECT_EQ(e.attribute(u"processed"_s), u"1234567890"_s);
    // The ten attributes include encSubject and encFrom. Unlike line reading, which recomputes
    // them, XML reading takes them back exactly as stored, as "ef" shows.
    EXPECT_EQ(e.attributes().count(), 10);
    DataEmailSummary r;
    r.setup(e);
    QStringList errors;
    r.check(e, errors);
    EXPECT_TRUE(errors.isEmpty()) << errors.join(u"\n"_s).toStdString();
    EXPECT_EQ(r.processed, 1234567890);
    EXPECT_EQ(r.encFrom, u"ef"_s);
    EXPECT_EQ(r.logging, 0x83);
}
