// Address lists and filter rules: reading a list's file, adding, re-enabling, removing,
// expiry at a fixed clock, display order, the compiled-pattern slot, filter descriptions and
// reordering.

#include "data_email.h"
#include "data_list_filters.h"
#include "data_list_matches.h"
#include "record_clock_p.h"

#include <QDomDocument>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <algorithm>

using namespace Qt::Literals::StringLiterals;

namespace {

constexpr qint64 kNow = 4102444800; // 2100-01-01, past 2038 on purpose
// Ages in the expiry rows are whole multiples of this many seconds before kNow; for example,
// "edge" at kNow - 30 * kDay is exactly 30 days old.
constexpr qint64 kDay = 86400;

// Handed to RecordClock::setClock, so the stamps that add and addDomain write can be compared
// against kNow exactly.
qint64 fixedClock() {
    return kNow;
}

// SetUp and TearDown bracket each test of this fixture: the clock is set before the test and
// handed nullptr after it.
class FixedClock : public ::testing::Test {
protected:
    void SetUp() override { RecordClock::setClock(&fixedClock); }
    void TearDown() override { RecordClock::setClock(nullptr); }
};

// Only rawFrom is set; as the expectations below show, add, addDomain and remove take the sender's
// address from it.
DataEmailMessage from(const char *sender) {
    DataEmailMessage m;
    m.rawFrom = QString::fromLatin1(sender);
    return m;
}

// The defaults make a plain, enabled entry with lastUsed 0; the expiry rows show that an entry
// stamped 0 counts as old once expiry of its kind is on.
DataEmailMatch entry(const char *address, bool wildcard = false, qint64 used = 0, bool disabled = false) {
    DataEmailMatch e;
    e.address = QString::fromLatin1(address);
    e.wildcard = wildcard;
    e.lastUsed = used;
    e.disabled = disabled;
    return e;
}

// Flattens a list to one string per entry so a whole list compares in one EXPECT_EQ; for example,
// a disabled wildcard *@x.example reads "w:*@x.example(off)".
QStringList addresses(const DataListEmailMatch &list) {
    QStringList out;
    for (const DataEmailMatch &e : list.entries)
        out.append((e.wildcard ? QStringLiteral("w:") : QString()) + e.address +
                   (e.disabled ? QStringLiteral("(off)") : QString()));
    return out;
}

// ---------------------------------------------------------------- reading a list's file

// Every member of the list as text, null texts marked, for comparing two reads of one file.
QStringList contents(const DataListEmailMatch &list) {
    // A null text shows as (null) and any other text in brackets, so a null address and an empty
    // one read differently when two reads are compared.
    const auto text = [](const QString &t) { return t.isNull() ? u"(null)"_s : u"["_s + t + u']'; };
    // The options come first, so a read that keeps option values from before it differs from one
    // that resets them.
    QStringList out{u"options %1 %2 %3 %4 %5"_s.arg(list.options.expireEmail)
                        .arg(list.options.expireEmailAfter)
                        .arg(list.options.expireWildcard)
                        .arg(list.options.expireWildcardAfter)
                        .arg(list.options.sortByDomain)};
    // Each entry gives disabled, wildcard, its address text and lastUsed, in that order.
    for (const DataEmailMatch &e : list.entries)
        out.append(u"%1 %2 %3 %4"_s.arg(e.disabled).arg(e.wildcard).arg(text(e.address)).arg(e.lastUsed));
    return out;
}

// The file read as a whole document and handed to setup(), as every record is read: what
// the list's own reading must give, failures included.
struct DocumentRead {
    // This is false when QDomDocument rejects the bytes; contents is then that of an untouched
    // default list, which loadFromFile must also leave behind after a failed read.
    bool parsed;
    QStringList contents;
};
// Namespace processing is off (the false argument), so a prefixed name such as x:emailMatch stays
// a name of its own; the prefixed-names case depends on that.
DocumentRead readAsDocument(const QByteArray &bytes) {
    DataListEmailMatch list;
    QDomDocument document;
    if (!document.setContent(bytes, false))
        return {false, contents(list)};
    list.setup(document.documentElement());
    return {true, contents(list)};
}

// Each case is checked against readAsDocument rather than a written-out result, so the list's own
// reader must agree with QDomDocument on escapes, entities, encodings, stray or nested elements,
// repeated sections, and cut-off, empty or non-XML files.
TEST(AddressListFile, ReadsWhatTheDocumentGives) {
    const QByteArray head = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n";
    const struct {
        const char *name;
        QByteArray file;
    } kCases[] = {
        {"as saved",
         head + "<name>\n <options expireEmail=\"1\" expireEmailAfter=\"30\" expireWildcard=\"0\" "
                "expireWildcardAfter=\"-2\" sortByDomain=\"1\"/>\n <listEmailMatch>\n"
                "  <emailMatch disabled=\"0\" wildcard=\"0\" address=\"a@b.example\" used=\"4102444800\"/>\n"
                "  <emailMatch disabled=\"1\" wildcard=\"1\" address=\"*@c.example\" used=\"-5\"/>\n"
                " </listEmailMatch>\n</name>\n"},
        {"escaped and odd texts",
         head + "<name><listEmailMatch>"
                "<emailMatch address=\"&quot;a&amp;b&lt;&gt;&apos;&#10;&#9;&#13;x\"/>"
                "<emailMatch address=\"caf\xc3\xa9@\xe6\x97\xa5\xe6\x9c\xac.example &#x1F600;\"/>"
                "<emailMatch address=\"  spaced\ttab\nline  \"/>"
                "<emailMatch address=\"\" used=\"\"/>"
                "<emailMatch/>"
                "<emailMatch disabled=\"2\" wildcard=\"-1\" used=\"12x\"/>"
                "<emailMatch disabled=\"yes\" wildcard=\" 1\" used=\"99999999999999999999\"/>"
                "<emailMatch used=\"+7\" unknown=\"z\"/>"
                "</listEmailMatch></name>"},
        {"only the first options and list, only direct entries",
         head + "<name><other><options expireEmail=\"1\"/><emailMatch address=\"deep\"/></other>"
                "<emailMatch address=\"under the root\"/>"
                "<options expireEmailAfter=\"7\"/><options expireEmailAfter=\"8\"/>"
                "<listEmailMatch><emailMatch address=\"first\"/>"
                "<group><emailMatch address=\"nested\"/></group>"
                "<emailmatch address=\"other case\"/><emailMatch address=\"second\"/></listEmailMatch>"
                "<listEmailMatch><emailMatch address=\"second list\"/></listEmailMatch></name>"},
        {"prefixed names are other names",
         head + "<name xmlns:x=\"urn:x\"><x:options expireEmail=\"1\"/><listEmailMatch>"
                "<x:emailMatch address=\"prefixed element\"/><emailMatch x:address=\"prefixed\" "
                "address=\"plain\"/></listEmailMatch></name>"},
        {"comments, instructions, text and CDATA around",
         "<?xml version=\"1.0\"?><!-- a --><?pi data?>\n<name>text<![CDATA[<emailMatch "
         "address=\"no\"/>]]><listEmailMatch><!-- <emailMatch address=\"no\"/> -->"
         "<emailMatch address=\"yes\">text<x/></emailMatch></listEmailMatch></name><!-- end -->\n"},
        {"no declaration, no options, empty list", "<root><listEmailMatch/></root>"},
        {"no list at all", "<name/>"},
        {"another encoding", "<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?><n><listEmailMatch>"
                             "<emailMatch address=\"caf\xe9\"/></listEmailMatch></n>"},
        {"document type with an entity",
         "<?xml version=\"1.0\"?><!DOCTYPE name [<!ENTITY d \"dom.example\">]><name><listEmailMatch>"
         "<emailMatch address=\"a@&d;\"/></listEmailMatch></name>"},
        {"undeclared entity", head + "<name><listEmailMatch><emailMatch address=\"a@&d;\"/>"
                                     "</listEmailMatch></name>"},
        {"entity in text", "<!DOCTYPE name [<!ENTITY t \"text\">]><name><listEmailMatch>&t;"
                           "<emailMatch address=\"a\"/></listEmailMatch></name>"},
        {"cut off", head + "<name><listEmailMatch><emailMatch address=\"a\"/>"},
        {"cut off in an entry", head + "<name><listEmailMatch><emailMatch address=\"a"},
        {"unmatched end", head + "<name><listEmailMatch></name>"},
        {"two attributes of one name", head + "<name><listEmailMatch><emailMatch address=\"a\" "
                                              "address=\"b\"/></listEmailMatch></name>"},
        {"content after the root", head + "<name><listEmailMatch><emailMatch address=\"a\"/>"
                                          "</listEmailMatch></name><name/>"},
        {"empty file", ""},
        {"not XML", "friends: a@b.example\n"},
    };
    // All cases reuse one file in this folder, which QTemporaryDir removes when it goes out of
    // scope.
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    for (const auto &c : kCases) {
        SCOPED_TRACE(c.name);
        QFile file(dir.filePath(u"list.vlp"_s));
        // Truncate ensures that a short case doesn't keep the tail of a longer earlier case.
        ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        ASSERT_EQ(file.write(c.file), c.file.size());
        file.close();
        // The bytes go through a real file because this loadFromFile overload takes an opened
        // QFile.
        ASSERT_TRUE(file.open(QIODevice::ReadOnly));

        const DocumentRead expected = readAsDocument(c.file);
        DataListEmailMatch list;
        // The list starts with an entry and with sortByDomain set, so a read that appends to old
        // entries or keeps old options fails the comparison; this holds for failed reads too,
        // whose expected contents are those of a default list.
        list.entries.append(entry("left from before"));
        list.options.sortByDomain = true;
        // A null error string means success: it must be null exactly when QDomDocument parsed the
        // bytes, and the error text is printed if the two disagree.
        const QString error = list.loadFromFile(file);
        EXPECT_EQ(error.isNull(), expected.parsed) << qPrintable(error);
        EXPECT_EQ(contents(list), expected.contents);
    }
}

// A round trip measured in bytes: save, read, then save again must give an identical file. The
// entries cover texts that need escaping, negative, zero and small lastUsed values, an empty
// address and characters outside Latin-1.
TEST(AddressListFile, ReadAndSavedAgainIsTheSameFile) {
    DataListEmailMatch list;
    list.options.expireWildcard = true;
    list.options.expireWildcardAfter = 90;
    list.entries = {entry("plain@example.net", false, 4102444800), entry("*@wild.example", true, 1, true),
                    entry("a&b<c>\"d\"\n\te", false, -1), entry("", false, 0), entry("", false, 7)};
    // This is set after the list is built because entry() reads its text as Latin-1, which cannot
    // hold these characters.
    list.entries[4].address = u"\u00e9t\u00e9@\u65e5\u672c.example \U0001F600"_s;
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    // saveToFile and loadFromFile take a name, an extension and a folder ending in '/', which
    // together make the list.vlp that the QFile below opens.
    ASSERT_TRUE(list.saveToFile(u"list"_s, "vlp", dir.path() + u'/').isNull());
    QFile saved(dir.filePath(u"list.vlp"_s));
    ASSERT_TRUE(saved.open(QIODevice::ReadOnly));
    const QByteArray first = saved.readAll();
    saved.close();

    DataListEmailMatch read;
    ASSERT_TRUE(read.loadFromFile(u"list"_s, "vlp", dir.path() + u'/').isNull());
    // Comparing the members first makes a reading difference show before the byte comparison.
    EXPECT_EQ(contents(read), contents(list));
    ASSERT_TRUE(read.saveToFile(u"again"_s, "vlp", dir.path() + u'/').isNull());
    QFile again(dir.filePath(u"again.vlp"_s));
    ASSERT_TRUE(again.open(QIODevice::ReadOnly));
    // Bytes equal to the first save mean that reading lost or changed nothing that saving writes.
    EXPECT_EQ(again.readAll(), first);
}

// ---------------------------------------------------------------- adding and removing

TEST_F(FixedClock, AddReEnablesOrAppendsAPlainEntry) {
    DataListEmailMatch list;
    list.entries = {entry("a@x.example", false, 5, true), entry("b@x.example", true, 5)};
    list.add(from("a@x.example"));
    list.add(from("b@x.example")); // a wildcard with the same text is not reused
    list.add(from("A@x.example")); // case matters
    // An empty sender is still appended as an empty plain entry, the last expected item.
    list.add(from(""));
    EXPECT_EQ(addresses(list),
              (QStringList{u"a@x.example"_s, u"w:b@x.example"_s, u"b@x.example"_s, u"A@x.example"_s, u""_s}));
    // Re-enabled and newly appended entries are stamped with the clock, while the untouched
    // wildcard keeps its 5.
    EXPECT_EQ(list.entries.at(0).lastUsed, kNow);
    EXPECT_EQ(list.entries.at(1).lastUsed, 5);
    EXPECT_EQ(list.entries.at(2).lastUsed, kNow);
}

TEST_F(FixedClock, AddDomainMakesOneWildcardPerDomain) {
    struct Row {
        const char *sender;
        const char *wildcard; // null: nothing added
    };
    const Row rows[] = {
        {"joe@spam.example", "*@spam.example"},
        {"a@@spam.example", "*@spam.example"}, // empty pieces are dropped
        {"a@b@spam.example", nullptr},
        {"@spam.example", nullptr},
        {"joe@", nullptr},
        {"nobody", nullptr},
        {"", nullptr},
    };
    for (const Row &r : rows) {
        DataListEmailMatch list;
        list.addDomain(from(r.sender));
        // Null in the wildcard column means the list must stay empty for that sender.
        if (!r.wildcard) {
            EXPECT_TRUE(list.entries.isEmpty()) << r.sender;
            continue;
        }
        ASSERT_EQ(list.entries.size(), 1) << r.sender;
        EXPECT_TRUE(list.entries.at(0).wildcard);
        EXPECT_EQ(list.entries.at(0).address, QLatin1String(r.wildcard));
        // The single new wildcard is stamped with the fixed clock.
        EXPECT_EQ(list.entries.at(0).lastUsed, kNow);
    }

    DataListEmailMatch list;
    // A plain entry whose text looks like a wildcard is not reused; addDomain re-enables and
    // re-stamps the disabled wildcard at index 1 and leaves the plain one at lastUsed 1.
    list.entries = {entry("*@spam.example", false, 1), entry("*@spam.example", true, 1, true)};
    list.addDomain(from("joe@spam.example"));
    EXPECT_EQ(addresses(list), (QStringList{u"*@spam.example"_s, u"w:*@spam.example"_s}));
    EXPECT_EQ(list.entries.at(1).lastUsed, kNow);
    EXPECT_EQ(list.entries.at(0).lastUsed, 1);
}

TEST(AddressList, RemoveFirstMatchOnly) {
    DataListEmailMatch list;
    list.entries = {entry("*@x.example", true), entry("a@x.example"), entry("a@x.example"),
                    entry("*@y.example", true)};
    list.remove(from("*@x.example")); // a message never removes a wildcard
    EXPECT_EQ(list.entries.size(), 4);
    // Of the two equal plain entries, only the first is removed.
    list.remove(from("a@x.example"));
    EXPECT_EQ(addresses(list), (QStringList{u"w:*@x.example"_s, u"a@x.example"_s, u"w:*@y.example"_s}));
    // The string overload, unlike the message overload above, does remove a wildcard by its text;
    // an address that matches no entry changes nothing.
    list.remove(QStringLiteral("*@y.example"));
    list.remove(QStringLiteral("nothing"));
    EXPECT_EQ(addresses(list), (QStringList{u"w:*@x.example"_s, u"a@x.example"_s}));
}

// ---------------------------------------------------------------- expiry

TEST_F(FixedClock, ExpiryDropsOldEntriesOfTheKindSwitchedOn) {
    struct Row {
        const char *name;
        bool expireEmail;
        int emailDays;
        bool expireWildcard;
        int wildcardDays;
        QStringList kept;
    };
    // Every row runs over the same six entries. At a 30-day limit, "edge", exactly 30 days old, is
    // kept while the 31-day-old ones go, so only entries older than the limit are dropped. "old"
    // is dropped even though disabled, and "never", stamped 0, is dropped too. Zero or negative
    // days turn expiry off for that kind.
    const Row rows[] = {
        {"nothing on",
         false,
         30,
         false,
         30,
         {u"old"_s, u"edge"_s, u"new"_s, u"never"_s, u"w:wold"_s, u"w:wnew"_s}},
        {"plain after 30 days", true, 30, false, 30, {u"edge"_s, u"new"_s, u"w:wold"_s, u"w:wnew"_s}},
        {"wildcards after 30 days",
         false,
         30,
         true,
         30,
         {u"old"_s, u"edge"_s, u"new"_s, u"never"_s, u"w:wnew"_s}},
        {"both", true, 30, true, 30, {u"edge"_s, u"new"_s, u"w:wnew"_s}},
        {"0 days is never",
         true,
         0,
         true,
         0,
         {u"old"_s, u"edge"_s, u"new"_s, u"never"_s, u"w:wold"_s, u"w:wnew"_s}},
        {"negative days is never",
         true,
         -1,
         true,
         -30,
         {u"old"_s, u"edge"_s, u"new"_s, u"never"_s, u"w:wold"_s, u"w:wnew"_s}},
    };
    for (const Row &r : rows) {
        DataListEmailMatch list;
        list.entries = {entry("old", false, kNow - 31 * kDay, true),
                        entry("edge", false, kNow - 30 * kDay),
                        entry("new", false, kNow - kDay),
                        entry("never", false, 0),
                        entry("wold", true, kNow - 31 * kDay),
                        entry("wnew", true, kNow)};
        list.options.expireEmail = r.expireEmail;
        list.options.expireEmailAfter = r.emailDays;
        list.options.expireWildcard = r.expireWildcard;
        list.options.expireWildcardAfter = r.wildcardDays;
        QStringList kept;
        // preSaveToStore does the expiry and reports whether it dropped any entry; six is the
        // number of entries the list started with.
        const bool dropped = list.preSaveToStore();
        for (const DataEmailMatch &e : list.entries)
            kept.append((e.wildcard ? QStringLiteral("w:") : QString()) + e.address);
        EXPECT_EQ(kept, r.kept) << r.name;
        EXPECT_EQ(dropped, kept.size() != 6) << r.name;
    }
}

// ---------------------------------------------------------------- display order

TEST(AddressList, SortByAddressOrByDomain) {
    // setSortByDomain is called on the class rather than on a list, so the lambda sets it only
    // around its own sort and puts it back to false, keeping other comparisons by address.
    const auto sorted = [](bool byDomain, std::initializer_list<const char *> in) {
        QList<DataEmailMatch> list;
        for (const char *a : in)
            list.append(entry(a));
        DataEmailMatch::setSortByDomain(byDomain);
        std::stable_sort(list.begin(), list.end());
        DataEmailMatch::setSortByDomain(false);
        QStringList out;
        for (const DataEmailMatch &e : list)
            out.append(e.address);
        return out;
    };
    // By address, case is ignored, so amy@Beta and Bob@beta both sort before zed@alpha.
    EXPECT_EQ(sorted(false, {"zed@alpha.example", "Bob@beta.example", "amy@Beta.example"}),
              (QStringList{u"amy@Beta.example"_s, u"Bob@beta.example"_s, u"zed@alpha.example"_s}));
    // By domain, case is ignored too, so alpha sorts before Beta even though an uppercase B would
    // come first by character code.
    EXPECT_EQ(sorted(true, {"amy@Beta.example", "zed@alpha.example"}),
              (QStringList{u"zed@alpha.example"_s, u"amy@Beta.example"_s}));
    // Domains compare as whole text without regard to case: x.com < X.net < x.org.
    EXPECT_EQ(sorted(true, {"a@x.org", "b@x.com", "c@X.net"}),
              (QStringList{u"b@x.com"_s, u"c@X.net"_s, u"a@x.org"_s}));
    // The domain is compared as plain text rather than label by label: "mail.zeta.example" sorts
    // before "mailbox" because '.' comes before 'b'.
    EXPECT_EQ(sorted(true, {"a@mail.zeta.example", "b@mailbox", "c@lima"}),
              (QStringList{u"c@lima"_s, u"a@mail.zeta.example"_s, u"b@mailbox"_s}));
    // Local parts take no part: the order of equivalent entries is kept by a stable sort.
    EXPECT_EQ(sorted(true, {"zz@dom.example", "*@dom.example", "aa@dom.example"}),
              (QStringList{u"zz@dom.example"_s, u"*@dom.example"_s, u"aa@dom.example"_s}));
    // With equal domains neither entry is less than the other, which is why the stable sort above
    // keeps the input order.
    DataEmailMatch::setSortByDomain(true);
    EXPECT_FALSE(entry("b@x") < entry("a@x"));
    EXPECT_FALSE(entry("a@x") < entry("b@x"));
    EXPECT_TRUE(entry("nodomain") < entry("z@nodomaiz")) << "no '@': the whole address is the domain";
    DataEmailMatch::setSortByDomain(false);
}

// ---------------------------------------------------------------- compiled patterns

TEST(CompiledPatternSlot, OwnedByOneRecordAndResetByEdits) {
    DataEmailMatch e = entry("*@x.example", true);
    // get takes the entry's current address and hands back a pattern only when one was set for
    // that same text; at this point nothing is set.
    EXPECT_EQ(e.pattern.get(e.address), nullptr);
    e.pattern.set(e.address, QRegularExpression(QStringLiteral("^.*@x\\.example$")));
    ASSERT_NE(e.pattern.get(e.address), nullptr);

    // Copy construction, copy assignment and copying into a QList each leave the slot unset, while
    // tag() carries over, so a copy is the same record without its compiled pattern.
    const DataEmailMatch copy(e);
    EXPECT_FALSE(copy.pattern.isSet()) << "a copy compiles its own";
    DataEmailMatch target = entry("*@y.example", true);
    target.pattern.set(target.address, QRegularExpression(QStringLiteral("y")));
    target = e;
    EXPECT_FALSE(target.pattern.isSet()) << "assignment releases the target's pattern and copies none";
    EXPECT_EQ(target.tag(), e.tag());

    QList<DataEmailMatch> list{e};
    EXPECT_FALSE(list.at(0).pattern.isSet());

    e.address = QStringLiteral("*@z.example");
    EXPECT_EQ(e.pattern.get(e.address), nullptr) << "a pattern of an edited text is never handed out";

    e.pattern.set(e.address, QRegularExpression(QStringLiteral("z")));
    QDomDocument document;
    QDomElement element = document.createElement(QStringLiteral("emailMatch"));
    e.store(element);
    // Reading the entry back from its own stored element empties the slot, and clear does the
    // same.
    e.setup(element);
    EXPECT_FALSE(e.pattern.isSet());
    e.pattern.set(e.address, QRegularExpression(QStringLiteral("z")));
    e.clear();
    EXPECT_FALSE(e.pattern.isSet());

    // A filter rule has its own pattern slot keyed by its text; copying it and calling postClear
    // both leave the slot unset.
    DataEmailFilterRule rule(2, 4, QStringLiteral("^free"));
    rule.pattern.set(rule.text, QRegularExpression(rule.text));
    const DataEmailFilterRule ruleCopy = rule;
    EXPECT_FALSE(ruleCopy.pattern.isSet());
    rule.postClear();
    EXPECT_FALSE(rule.pattern.isSet());
}

// ---------------------------------------------------------------- filters

TEST(Filters, RuleAndFilterDescriptions) {
    const QString subjectFree =
        QStringLiteral("the <font color='red'>Subject</font> field contains \"free\"");
    EXPECT_EQ(DataEmailFilterRule(2, 1, QStringLiteral("free")).description(), subjectFree);
    // A first argument of 0 or 8, or a second argument of 6, gives a null QString rather than a
    // phrase.
    EXPECT_TRUE(DataEmailFilterRule(0, 1, QStringLiteral("free")).description().isNull());
    EXPECT_TRUE(DataEmailFilterRule(8, 1, QStringLiteral("free")).description().isNull());
    EXPECT_TRUE(DataEmailFilterRule(2, 6, QStringLiteral("free")).description().isNull());
    // The user's text shows as typed: it cannot open markup of its own.
    EXPECT_EQ(DataEmailFilterRule(7, 5, QStringLiteral("<b>\"x\" & %1</b>")).description(),
              QStringLiteral("the <font color='red'>entire header</font> does not contain the RegExpr "
                             "\"&lt;b&gt;&quot;x&quot; &amp; %1&lt;/b&gt;\""));

    struct Row {
        const char *name;
        bool disabled, legitimate, blacklist, del, bounce;
        int whence, allOrAny;
        QList<DataEmailFilterRule> rules;
        QString expected;
    };
    // bad has no description, and the first row shows that such a rule is left out of the joined
    // text rather than leaving an empty clause; bodyIs's text "%2" appears as typed, so no
    // argument is ever substituted into it.
    const DataEmailFilterRule free(2, 1, QStringLiteral("free"));
    const DataEmailFilterRule bodyIs(5, 3, QStringLiteral("%2"));
    const DataEmailFilterRule bad(9, 1, QStringLiteral("x"));
    const QString bodyPhrase = QStringLiteral("the message <font color='red'>body</font> is \"%2\"");
    // Per these rows, allOrAny 2 joins the rules with "or" and 1 with "and"; whence 2 adds the
    // "automatically" wording and changes how marks are phrased; legitimate replaces all marks;
    // with no rules and no actions, both parts are simply empty.
    const Row rows[] = {
        {"disabled, any, automatic delete",
         true,
         false,
         false,
         true,
         false,
         2,
         2,
         {free, bad, bodyIs},
         u"(Currently disabled) If "_s + subjectFree + u" or "_s + bodyPhrase +
             u" then automatically (without warning or notification) delete the message"_s},
        {"legitimate wins over marks and whence",
         false,
         true,
         true,
         true,
         true,
         2,
         1,
         {free, bodyIs},
         u"If "_s + subjectFree + u" and "_s + bodyPhrase + u" then treat the message is legitimate"_s},
        {"all marks, by hand",
         false,
         false,
         true,
         true,
         true,
         1,
         1,
         {free},
         u"If "_s + subjectFree +
             u" then mark the message as mail to be blacklisted and mark the message as mail to be deleted "
             "and "
             "mark the message as mail to be bounced"_s},
        {"automatic blacklist",
         false,
         false,
         true,
         false,
         true,
         2,
         0,
         {free},
         u"If "_s + subjectFree +
             u" then automatically (without warning or notification) add the sender to the blacklisted and "
             "bounce "
             "the message"_s},
        {"no rules, no actions", false, false, false, false, false, 0, 0, {}, QStringLiteral("If  then ")},
    };
    for (const Row &r : rows) {
        DataEmailFilter f;
        f.disabled = r.disabled;
        f.legitimate = r.legitimate;
        f.markBlacklist = r.blacklist;
        f.markDelete = r.del;
        f.markBounce = r.bounce;
        f.whence = r.whence;
        f.allOrAny = r.allOrAny;
        f.rules = r.rules;
        EXPECT_EQ(f.description(), r.expected) << r.name;
    }
}

TEST(Filters, SwapRowsAndStoreOrder) {
    DataListEmailFilter list;
    for (const char *name : {"a", "b", "c"}) {
        DataEmailFilter f;
        f.filterName = QString::fromLatin1(name);
        f.rules = {DataEmailFilterRule(1, 1, QString::fromLatin1(name))};
        list.filters.append(f);
    }
    // Each filter's name is paired with its first rule's text, so a swap that moved one without
    // the other would show as mismatched pairs.
    const auto names = [&list] {
        QString out;
        for (const DataEmailFilter &f : list.filters)
            out += f.filterName + f.rules.value(0).text;
        return out;
    };
    // The tag is taken before any swap so the record can be followed to its new row.
    const int tagOfA = list.filters.at(0).tag();
    // Indexes out of range on either side and a swap of a row with itself leave the order
    // unchanged.
    const std::pair<int, int> ignored[] = {{-1, 0}, {0, 3}, {3, 0}, {1, 1}, {0, -5}};
    for (const auto &[a, b] : ignored) {
        list.swapRows(a, b);
        EXPECT_EQ(names(), QLatin1String("aabbcc")) << a << "," << b;
    }
    // (0, 2) swaps the two ends, then (2, 1) swaps a and b, giving c, a, b.
    list.swapRows(0, 2);
    EXPECT_EQ(names(), QLatin1String("ccbbaa"));
    EXPECT_EQ(list.filters.at(2).tag(), tagOfA) << "a moved filter is still the same record";
    list.swapRows(2, 1);
    EXPECT_EQ(names(), QLatin1String("ccaabb"));

    // The new order is the stored order, and it reads back the same.
    QDomDocument document;
    QDomElement root = document.createElement(QStringLiteral("name"));
    document.appendChild(root);
    // store writes the filters in their current order, and setup reads them back in that order
    // into a fresh list.
    list.store(root);
    DataListEmailFilter back;
    back.setup(root);
    ASSERT_EQ(back.filters.size(), 3);
    EXPECT_EQ(back.filters.at(0).filterName, QLatin1String("c"));
    EXPECT_EQ(back.filters.at(1).filterName, QLatin1String("a"));
    EXPECT_EQ(back.filters.at(2).rules.value(0).text, QLatin1String("b"));
    QStringList errors;
    // check compares the read list against the element it came from and appends one line for each
    // mismatch; a faithful read adds none.
    back.check(root, errors);
    EXPECT_TRUE(errors.isEmpty()) << errors.join(u'\n').toStdString();

    // One extra rule in the second filter and one filter fewer give two lines, in the form "name:
    // expected N, got M", where N comes from the element; errors was empty before, so these two
    // are all it holds.
    back.filters[1].rules.append(DataEmailFilterRule(3, 3, QStringLiteral("extra")));
    back.filters.removeLast();
    back.check(root, errors);
    EXPECT_EQ(errors, (QStringList{QStringLiteral("rules: expected 1, got 2"),
                                   QStringLiteral("listEmailFilter: expected 3, got 2")}));
}

} // namespace
