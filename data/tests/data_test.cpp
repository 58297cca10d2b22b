// The record base: DOM helpers, member conventions, checks, prints, error report, log-line
// splitting and whole record files.
#include "data_line_p.h"
#include "record_xml_p.h"
#include "test_record.h"
#include "trial/trial_runner.h"

#include "testsupport/ChildProcess.h"
#include "testsupport/TempDir.h"

#include <QDir>
#include <QDomDocument>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <gtest/gtest.h>

#include <functional>

using vltest::TestItem;
using vltest::TestRecord;

namespace {

// The document is returned even when parsing fails; the EXPECT records the failure and prints the
// text.
QDomDocument parse(const QString &xml) {
    QDomDocument document;
    EXPECT_TRUE(document.setContent(xml, false)) << xml.toStdString();
    return document;
}

// Element-only documents written back compactly, to compare structure in a table.
QString compact(const QDomNode &node) {
    // Attributes are left out. A text node shows as its quoted value, and an element shows as its
    // name with its children in parentheses, so "<p><a/>text</p>" gives "p(a 'text')".
    if (node.isText())
        return QStringLiteral("'%1'").arg(node.nodeValue());
    QString out = node.nodeName();
    if (node.hasChildNodes()) {
        QStringList children;
        for (QDomNode n = node.firstChild(); !n.isNull(); n = n.nextSibling())
            children.append(compact(n));
        out += QStringLiteral("(%1)").arg(children.join(u' '));
    }
    return out;
}

// gtest prints std::string readably in failure messages, while QString would show as raw bytes.
std::string str(const QString &s) {
    return s.toStdString();
}

// Table rows print as their label (test names and failure messages).
template <class Case>
requires requires(const Case &c) {
    // The requires clause limits this overload to row structs that have a label. gtest finds
    // PrintTo by argument-dependent lookup in this namespace.
    c.label;
}
void PrintTo(const Case &c, std::ostream *os) {
    *os << c.label;
}

// One record with every member kind at a value that would show a fault. Examples are a negative
// int, a 64-bit value above the int range, and text with XML specials, tab, CR and newline. There
// is also an item text containing "]]>" and a body with CRLF lines and a character outside
// Latin-1.
TestRecord everyKind() {
    TestRecord r;
    r.flag = true;
    r.number = -42;
    r.big = 9000000000L;
    r.title = QStringLiteral("Grüße & <tags> \"quoted\"\ttab\nline\rcr");
    r.words = QStringList{QStringLiteral("alpha"), QStringLiteral("beta gamma"), QStringLiteral("ü")};
    r.section.enabled = true;
    r.section.colour = QStringLiteral("#ffc8c8");
    TestItem a;
    a.text = QStringLiteral("first");
    a.count = 1;
    TestItem b;
    b.text = QStringLiteral("second ]]> end");
    b.count = 2;
    r.items = {a, b};
    r.body = QStringLiteral(
        "Received: from x\r\n\tby y\r\nSubject: =?utf-8?q?hi?=\r\n\r\nbody <b>&amp;</b> \u20ac");
    return r;
}

// ---------------------------------------------------------------- DOM helpers

struct DomCase {
    // Also used as the test name, so each label must be unique and made of letters and digits
    // only.
    const char *label;
    const char *parent; // the parent element's XML
    // Runs on the root element of the parsed parent; its return value is compared with result.
    std::function<QString(QDomElement)> op;
    const char *result; // what op returns
    const char *after;  // the parent afterwards, compacted
};

class DomHelpers : public ::testing::TestWithParam<DomCase> {};

// Both the returned value and the structure left behind are checked, because makeElement and
// makeText change the parent as a side effect.
TEST_P(DomHelpers, Table) {
    const DomCase &c = GetParam();
    QDomDocument document = parse(QString::fromUtf8(c.parent));
    QDomElement parent = document.documentElement();
    EXPECT_EQ(str(c.op(parent)), c.result);
    EXPECT_EQ(str(compact(parent)), c.after);
}

// An element created by makeElement has no n attribute, so it describes as "a#"; an existing one
// shows which of the duplicates was picked.
QString describe(const QDomElement &e) {
    if (e.isNull())
        return QStringLiteral("null");
    return e.tagName() + u'#' + e.attribute(QStringLiteral("n"));
}

// The rows fix these rules. makeElement returns the first child of that tag, or appends a new one
// at the end. findElement never creates one and gives null for a null parent. makeText removes the
// first element of that tag and appends a new one last. getText reads the first text of the first
// such element and gives null when there is none.
const DomCase kDomCases[] = {
    {"MakeElementReturnsFirstOfTwo", "<p><a n='1'/><b/><a n='2'/></p>",
     [](QDomElement p) { return describe(Data::makeElement(p, "a")); }, "a#1", "p(a b a)"},
    {"MakeElementAppendsWhenMissing", "<p><b/>text</p>",
     [](QDomElement p) { return describe(Data::makeElement(p, "a")); }, "a#", "p(b 'text' a)"},
    {"MakeElementIsCaseSensitive", "<p><A/></p>",
     [](QDomElement p) { return describe(Data::makeElement(p, "a")); }, "a#", "p(A a)"},
    {"FindElementFindsFirst", "<p><a n='1'/><a n='2'/></p>",
     [](QDomElement p) { return describe(Data::findElement(p, "a")); }, "a#1", "p(a a)"},
    {"FindElementCreatesNothing", "<p><b/></p>",
     [](QDomElement p) { return describe(Data::findElement(p, "a")); }, "null", "p(b)"},
    {"FindElementInNullParent", "<p/>",
     [](QDomElement) { return describe(Data::findElement(QDomElement(), "a")); }, "null", "p"},
    {"MakeTextAppendsLast", "<p><a/><b/></p>",
     [](QDomElement p) {
         Data::makeText(p, "t", QStringLiteral("x"));
         return QString();
     },
     "", "p(a b t('x'))"},
    {"MakeTextTwiceLeavesOneLast", "<p><a/></p>",
     [](QDomElement p) {
         // Adding b between the two calls shows that the second makeText does not replace in
         // place: t is moved after b.
         Data::makeText(p, "t", QStringLiteral("one"));
         Data::makeElement(p, "b");
         Data::makeText(p, "t", QStringLiteral("two"));
         return QString();
     },
     "", "p(a b t('two'))"},
    {"MakeTextReplacesOnlyTheFirst", "<p><t>1</t><t>2</t></p>",
     [](QDomElement p) {
         // Only the first t, holding 1, is removed. The second t stays where it was, and the new
         // one goes after it.
         Data::makeText(p, "t", QStringLiteral("3"));
         return QString();
     },
     "", "p(t('2') t('3'))"},
    {"GetTextFirstChildOfFirstElement", "<p><t>one</t><t>two</t></p>",
     [](QDomElement p) { return Data::getText(p, "t"); }, "one", "p(t('one') t('two'))"},
    {"GetTextMissingIsNull", "<p><u>x</u></p>",
     [](QDomElement p) { return Data::getText(p, "t").isNull() ? QStringLiteral("null") : QString(); },
     "null", "p(u('x'))"},
    {"GetTextOfEmptyElementIsNull", "<p><t/></p>",
     [](QDomElement p) { return Data::getText(p, "t").isNull() ? QStringLiteral("null") : QString(); },
     "null", "p(t)"},
};

// The name generator uses the label, which is why labels must be valid and unique gtest names.
INSTANTIATE_TEST_SUITE_P(Cases, DomHelpers, ::testing::ValuesIn(kDomCases),
                         [](const auto &info) { return std::string(info.param.label); });

// An empty text is written as an empty text node, but once serialized and parsed again there is no
// text node. So in a file an empty body and a null body read back the same.
TEST(DomHelpersText, EmptyTextReadsBackNull) {
    QDomDocument document;
    QDomElement root = document.createElement(QStringLiteral("name"));
    document.appendChild(root);
    // QString(QLatin1String("")) is empty but not null, unlike QString(); the test needs the
    // non-null case.
    Data::makeText(root, "body", QString(QLatin1String("")));
    ASSERT_EQ(str(compact(root)), "name(body(''))");
    const QDomDocument back = parse(QString::fromUtf8(RecordXml::serialize(document)));
    EXPECT_TRUE(Data::getText(back.documentElement(), "body").isNull());
}

// ---------------------------------------------------------------- splitLine

struct SplitCase {
    const char *label;
    std::string line; // may hold NULs
    long length;      // -1: line.size()
    // The pieces expected after the seeded "kept" entry, in order.
    std::vector<std::string> pieces;
};

class SplitLine : public ::testing::TestWithParam<SplitCase> {};

TEST_P(SplitLine, Table) {
    // Both splitters run on the same input: Data::splitLine, which copies into QByteArray, and
    // DataLine::splitLine, which gives views into the buffer.
    const SplitCase &c = GetParam();
    // The buffer is exactly as long as said: anything read past it shows under ASan.
    const long length = c.length < 0 ? long(c.line.size()) : c.length;
    // The copy stops at length and adds no terminating NUL, so a splitter that reads to a NUL
    // would run past the end.
    std::vector<char> buffer(c.line.begin(), c.line.begin() + length);
    // The list is seeded with one entry, so the test shows that pieces are appended and not
    // assigned.
    QList<QByteArray> fields{QByteArray("kept")};
    Data::splitLine(buffer.data(), length, fields);
    ASSERT_EQ(fields.size(), qsizetype(c.pieces.size() + 1));
    EXPECT_EQ(fields.first(), QByteArray("kept")) << "pieces are appended";
    for (size_t i = 0; i < c.pieces.size(); ++i)
        EXPECT_EQ(fields.at(qsizetype(i + 1)).toStdString(), c.pieces[i]) << i;

    // Seen in place, the pieces are the same.
    std::vector<char> again(c.line.begin(), c.line.begin() + length);
    // A fresh copy is needed because the first splitter writes into its buffer, as
    // NewlineIsReplacedInPlace shows.
    QList<QByteArrayView> views{QByteArrayView("kept")};
    DataLine::splitLine(again.data(), length, views);
    ASSERT_EQ(views.size(), qsizetype(c.pieces.size() + 1));
    for (size_t i = 0; i < c.pieces.size(); ++i)
        EXPECT_EQ(views.at(qsizetype(i + 1)).toByteArray().toStdString(), c.pieces[i]) << i;
}

// The rows fix these rules. Pieces are split on '&' and empty pieces are kept. Only a final
// newline is cut, and a CR stays. A NUL ends the line, and reading stops at length. A zero length
// still gives one empty piece.
const SplitCase kSplitCases[] = {
    {"EmptyPieceKeptNewlineCut", "a&&b\n", -1, {"a", "", "b"}},
    {"NoAmpersand", "whole line", -1, {"whole line"}},
    {"LeadingAndTrailing", "&x&", -1, {"", "x", ""}},
    {"OnlyNewline", "\n", -1, {""}},
    {"NewlineOnlyCutAtTheEnd", "a\nb&c", -1, {"a\nb", "c"}},
    {"CrKept", "a&b\r\n", -1, {"a", "b\r"}},
    {"NoNulTerminatorInBuffer", "1&2&3", -1, {"1", "2", "3"}},
    {"NulEndsTheLine", std::string("a&b\0&c", 6), -1, {"a", "b"}},
    {"LengthShorterThanText", "a&b&c", 3, {"a", "b"}},
    {"ZeroLength", "ignored", 0, {""}},
};

INSTANTIATE_TEST_SUITE_P(Cases, SplitLine, ::testing::ValuesIn(kSplitCases),
                         [](const auto &info) { return std::string(info.param.label); });

TEST(SplitLineBuffer, NewlineIsReplacedInPlace) {
    // The array holds "x&y\n" plus a NUL, and length 4 covers the text only.
    char line[] = "x&y\n";
    QList<QByteArray> fields;
    Data::splitLine(line, 4, fields);
    // The newline is overwritten with a NUL in the caller's own buffer, not in a copy.
    EXPECT_EQ(line[3], '\0');
    EXPECT_EQ(fields, (QList<QByteArray>{"x", "y"}));
}

// ---------------------------------------------------------------- member conventions

// How a member of each kind reads an attribute (or its absence).
struct ReadCase {
    const char *label;
    // Sets attribute m on a fresh element, or leaves it out.
    const char *attribute; // nullptr: absent
    bool asBool;
    int asInt;
    long asLong;
    // Compared as a null string, which is not the same as an empty one.
    const char *asText; // nullptr: null string
    std::vector<const char *> asList;
};

class MemberRead : public ::testing::TestWithParam<ReadCase> {};

TEST_P(MemberRead, Table) {
    const ReadCase &c = GetParam();
    QDomDocument document;
    QDomElement e = document.createElement(QStringLiteral("e"));
    if (c.attribute)
        e.setAttribute(QStringLiteral("m"), QString::fromUtf8(c.attribute));
    // Every member starts at a value unlike the expected one. This shows that setupItem overwrites
    // it even when the attribute is absent, instead of leaving the old value.
    bool b = !c.asBool;
    int i = -1;
    long l = -1;
    QString s = QStringLiteral("old");
    QStringList list{QStringLiteral("old")};
    Data::setupItem(e, "m", b);
    Data::setupItem(e, "m", i);
    Data::setupItem(e, "m", l);
    Data::setupItem(e, "m", s);
    Data::setupItem(e, "m", list);
    EXPECT_EQ(b, c.asBool);
    EXPECT_EQ(i, c.asInt);
    EXPECT_EQ(l, c.asLong);
    if (c.asText)
        EXPECT_EQ(str(s), c.asText);
    else
        EXPECT_TRUE(s.isNull());
    QStringList expected;
    for (const char *item : c.asList)
        expected.append(QString::fromUtf8(item));
    EXPECT_EQ(list, expected);
}

// The rows fix these rules. Numbers are decimal only, so "0x10" and "true" read as 0. A bool is
// true for any nonzero number. An int that overflows reads as 0 while a long holds it. A list
// splits on '|' and drops empty items. An absent attribute gives a null text, but an empty one
// gives an empty text.
const ReadCase kReadCases[] = {
    {"Absent", nullptr, false, 0, 0, nullptr, {}},
    {"Empty", "", false, 0, 0, "", {}},
    {"Zero", "0", false, 0, 0, "0", {"0"}},
    {"One", "1", true, 1, 1, "1", {"1"}},
    {"BoolTwoIsTrue", "2", true, 2, 2, "2", {"2"}},
    {"Negative", "-7", true, -7, -7, "-7", {"-7"}},
    {"WordTrueIsNotANumber", "true", false, 0, 0, "true", {"true"}},
    {"LongBeyondInt", "9000000000", false, 0, 9000000000L, "9000000000", {"9000000000"}},
    {"ListDropsEmptyItems", "|a||b|", false, 0, 0, "|a||b|", {"a", "b"}},
    {"HexIsNotDecimal", "0x10", false, 0, 0, "0x10", {"0x10"}},
};

INSTANTIATE_TEST_SUITE_P(Cases, MemberRead, ::testing::ValuesIn(kReadCases),
                         [](const auto &info) { return std::string(info.param.label); });

// A bool is written as 1 or 0, and a list is joined with '|'. An empty list gives an empty
// attribute, not a missing one. Text is stored unchanged, and the escaping of '&' and '<' is left
// to the serializer.
TEST(MemberWrite, AttributesAsTheConventionsSay) {
    QDomDocument document;
    QDomElement e = document.createElement(QStringLiteral("e"));
    Data::storeItem(e, "t", true);
    Data::storeItem(e, "f", false);
    Data::storeItem(e, "i", -12);
    Data::storeItem(e, "l", 9000000000L);
    Data::storeItem(e, "s", QStringLiteral("as is | & <"));
    Data::storeItem(e, "c", "literal");
    Data::storeItem(e, "list", QStringList{QStringLiteral("a"), QStringLiteral("b c")});
    Data::storeItem(e, "none", QStringList{});
    const std::pair<const char *, const char *> expected[] = {
        {"t", "1"},           {"f", "0"},       {"i", "-12"},      {"l", "9000000000"},
        {"s", "as is | & <"}, {"c", "literal"}, {"list", "a|b c"}, {"none", ""},
    };
    for (const auto &[name, value] : expected)
        EXPECT_EQ(str(e.attribute(QString::fromLatin1(name))), value) << name;
}

// ---------------------------------------------------------------- checks

struct CheckCase {
    const char *label;
    const char *attribute; // nullptr: absent
    std::function<void(const QDomElement &, QStringList &)> check;
    // Errors expected after the seeded "earlier" entry.
    std::vector<const char *> errors;
};

class CheckItem : public ::testing::TestWithParam<CheckCase> {};

TEST_P(CheckItem, Table) {
    const CheckCase &c = GetParam();
    QDomDocument document;
    QDomElement e = document.createElement(QStringLiteral("e"));
    if (c.attribute)
        e.setAttribute(QStringLiteral("m"), QString::fromUtf8(c.attribute));
    // Seeded so the test shows that checks append and never clear earlier errors.
    QStringList errors{QStringLiteral("earlier")};
    c.check(e, errors);
    QStringList expected{QStringLiteral("earlier")};
    for (const char *text : c.errors)
        expected.append(QString::fromUtf8(text));
    EXPECT_EQ(errors, expected);
}

// A message reads "name: got [member value] expected [file value]". An absent attribute counts as
// empty text, 0 or false. A bool is compared as its stored number, so "2" differs from true. A
// list is compared after empty items are dropped, so "|a||b" equals a,b.
const CheckCase kCheckCases[] = {
    {"TextEqual", "abc", [](auto &e, auto &r) { Data::checkItem(e, "m", QStringLiteral("abc"), r); }, {}},
    {"TextDiffers",
     "abc",
     [](auto &e, auto &r) { Data::checkItem(e, "m", QStringLiteral("abd"), r); },
     {"m: got [abd] expected [abc]"}},
    {"EmptyTextAbsentAttribute",
     nullptr,
     [](auto &e, auto &r) { Data::checkItem(e, "m", QString(), r); },
     {}},
    {"EmptyTextEmptyAttribute",
     "",
     [](auto &e, auto &r) { Data::checkItem(e, "m", QString(QLatin1String("")), r); },
     {}},
    {"TextAgainstAbsent",
     nullptr,
     [](auto &e, auto &r) { Data::checkItem(e, "m", QStringLiteral("x"), r); },
     {"m: got [x] expected []"}},
    {"BoolTrue", "1", [](auto &e, auto &r) { Data::checkItem(e, "m", true, r); }, {}},
    {"BoolTwoIsReported",
     "2",
     [](auto &e, auto &r) { Data::checkItem(e, "m", true, r); },
     {"m: got [1] expected [2]"}},
    {"BoolFalseAbsent", nullptr, [](auto &e, auto &r) { Data::checkItem(e, "m", false, r); }, {}},
    {"BoolTrueAbsent",
     nullptr,
     [](auto &e, auto &r) { Data::checkItem(e, "m", true, r); },
     {"m: got [1] expected [0]"}},
    {"IntZeroAbsent", nullptr, [](auto &e, auto &r) { Data::checkItem(e, "m", 0, r); }, {}},
    {"IntDiffers",
     "-5",
     [](auto &e, auto &r) { Data::checkItem(e, "m", 5, r); },
     {"m: got [5] expected [-5]"}},
    {"LongEqual", "9000000000", [](auto &e, auto &r) { Data::checkItem(e, "m", 9000000000L, r); }, {}},
    {"LongDiffers",
     "9000000001",
     [](auto &e, auto &r) { Data::checkItem(e, "m", 9000000000L, r); },
     {"m: got [9000000000] expected [9000000001]"}},
    {"ListEqual",
     "a|b",
     [](auto &e, auto &r) {
         Data::checkItem(e, "m", QStringList{QStringLiteral("a"), QStringLiteral("b")}, r);
     },
     {}},
    {"ListEqualWithEmptyItems",
     "|a||b",
     [](auto &e, auto &r) {
         Data::checkItem(e, "m", QStringList{QStringLiteral("a"), QStringLiteral("b")}, r);
     },
     {}},
    {"ListShorter",
     "a",
     [](auto &e, auto &r) {
         Data::checkItem(e, "m", QStringList{QStringLiteral("a"), QStringLiteral("b")}, r);
     },
     {"m: got [a|b] expected [a]"}},
    {"ListItemDiffers",
     "a|c",
     [](auto &e, auto &r) {
         Data::checkItem(e, "m", QStringList{QStringLiteral("a"), QStringLiteral("b")}, r);
     },
     {"m: got [a|b] expected [a|c]"}},
    {"EmptyListAbsent", nullptr, [](auto &e, auto &r) { Data::checkItem(e, "m", QStringList{}, r); }, {}},
};

INSTANTIATE_TEST_SUITE_P(Cases, CheckItem, ::testing::ValuesIn(kCheckCases),
                         [](const auto &info) { return std::string(info.param.label); });

// checkText compares the value with every child of that name, not only the first, and reports each
// mismatch. Here "two" and the empty t both differ from "one". With no such child there is nothing
// to compare. An empty element matches a null string, but a non-null empty string is reported.
TEST(CheckText, EveryChildOfThatNameNullAndEmptyDiffer) {
    const QDomDocument document = parse(QStringLiteral("<e><t>one</t><u>x</u><t>two</t><t/></e>"));
    const QDomElement e = document.documentElement();
    QStringList errors;
    Data::checkText(e, "t", QStringLiteral("one"), errors);
    EXPECT_EQ(errors, (QStringList{QStringLiteral("t: got [one] expected [two]"),
                                   QStringLiteral("t: got [one] expected []")}));
    errors.clear();
    Data::checkText(e, "missing", QStringLiteral("anything"), errors);
    EXPECT_TRUE(errors.isEmpty()) << "no child of that name: nothing to compare";

    const QDomDocument empty = parse(QStringLiteral("<e><t/></e>"));
    errors.clear();
    Data::checkText(empty.documentElement(), "t", QString(), errors);
    EXPECT_TRUE(errors.isEmpty());
    Data::checkText(empty.documentElement(), "t", QString(QLatin1String("")), errors);
    EXPECT_EQ(errors, QStringList{QStringLiteral("t: got [] expected []")});
}

// ---------------------------------------------------------------- prints and error report

struct OutputCase {
    const char *label;
    std::function<void()> run;
    const char *output;
};

class StderrOutput : public ::testing::TestWithParam<OutputCase> {};

// gtest's internal capture redirects standard error, so the text must match byte for byte,
// including indentation and final newlines.
TEST_P(StderrOutput, Table) {
    ::testing::internal::CaptureStderr();
    GetParam().run();
    EXPECT_EQ(::testing::internal::GetCapturedStderr(), GetParam().output);
}

// Two errors share the key markDelete, to show that an ignored key removes every line that has it.
const QStringList kErrors{QStringLiteral("markDelete: got [1] expected [0]"),
                          QStringLiteral("action: got [2] expected [3]"),
                          QStringLiteral("markDelete: got [a] expected [b]")};

// The runner is loaded once and kept. The temporary folder and its script are removed when load
// returns, so the runner must not need the file afterwards. If loading fails, loaded stays false
// and the next call tries again.
TrialRunner &runnerWithTag() {
    static TrialRunner runner;
    static bool loaded = false;
    if (!loaded) {
        vltest::TempDir dir("runner");
        vltest::writeFile(dir.file("s.xml"), "<script tag=\"dialog-7 \xc3\xa9\"/>");
        loaded = runner.load(QString::fromStdString(dir.file("s.xml")));
    }
    return runner;
}

// printItem indents by indent + 4, prints a bool as 1, and joins a list with ','. Non-Latin-1 text
// is not in the table, only é written as one byte. showErrors prints "Errors: <name>:" followed by
// each error indented 8. An error is skipped when its first non-empty piece before ':' is an
// ignored key. Nothing at all is printed when no error is left.
const OutputCase kOutputCases[] = {
    {"PrintBool", [] { Data::printItem(0, "flag", true); }, "    flag: 1\n"},
    {"PrintInt", [] { Data::printItem(2, "n", -3); }, "      n: -3\n"},
    {"PrintLong", [] { Data::printItem(0, "big", 9000000000L); }, "    big: 9000000000\n"},
    {"PrintTextLatin1", [] { Data::printItem(4, "s", QStringLiteral("caf\u00e9")); }, "        s: caf\xe9\n"},
    {"PrintList",
     [] {
         Data::printItem(0, "l", QStringList{QStringLiteral("a"), QStringLiteral("b")});
     },
     "    l: a,b\n"},
    {"RecordPrint", [] { everyKind().section.print(4); },
     "    TestSection:\n        enabled: 1\n        colour: #ffc8c8\n"},
    {"ShowErrorsAll", [] { Data::showErrors("accounts", kErrors, {}); },
     "Errors: accounts:\n        markDelete: got [1] expected [0]\n        action: got [2] expected [3]\n"
     "        markDelete: got [a] expected [b]\n"},
    {"ShowErrorsIgnoresKeys", [] { Data::showErrors("accounts", kErrors, {QStringLiteral("markDelete")}); },
     "Errors: accounts:\n        action: got [2] expected [3]\n"},
    {"ShowErrorsAllIgnoredPrintsNothing",
     [] {
         Data::showErrors("x", kErrors, {QStringLiteral("markDelete"), QStringLiteral("action")});
     },
     ""},
    {"ShowErrorsNoErrors", [] { Data::showErrors("x", {}, {}); }, ""},
    {"ShowErrorsKeySkipsEmptyPieces",
     [] { Data::showErrors("x", {QStringLiteral("::k: v")}, {QStringLiteral("k")}); }, ""},
    {"ShowErrorsWithRunnerTag",
     [] { Data::showErrors(runnerWithTag(), "tools", kErrors, {QStringLiteral("markDelete")}); },
     "Errors: tools: dialog-7 \xe9\n        action: got [2] expected [3]\n"},
    {"BaseImportTraces", [] { vltest::BareRecord().import(QDomElement()); },
     "Data::import: called for 'BareRecord'\n"},
};

INSTANTIATE_TEST_SUITE_P(Cases, StderrOutput, ::testing::ValuesIn(kOutputCases),
                         [](const auto &info) { return std::string(info.param.label); });

// ---------------------------------------------------------------- records in elements and files

TEST(RecordRoundTrip, EveryMemberKindThroughAFile) {
    vltest::TempDir dir("record");
    // The trailing slash is needed because saveToFile puts the file name directly after the
    // folder, as the path opened below shows.
    const QString folder = QString::fromStdString(dir.path()) + u'/';
    const TestRecord original = everyKind();
    ASSERT_TRUE(original.saveToFile(QStringLiteral("every"), "vlp", folder).isNull());

    TestRecord back;
    ASSERT_TRUE(back.loadFromFile(QStringLiteral("every"), "vlp", folder).isNull());
    EXPECT_TRUE(back == original) << str(back.title) << " / " << str(back.body);
    EXPECT_EQ(back.items.size(), 2);

    QFile file(folder + QStringLiteral("every.vlp"));
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QDomDocument document = parse(QString::fromUtf8(file.readAll()));
    QStringList errors;
    back.check(document.documentElement(), errors);
    // Both records are checked against the written file. This catches a value that is written
    // wrongly but read back the same wrong way.
    original.check(document.documentElement(), errors);
    EXPECT_TRUE(errors.isEmpty()) << str(errors.join(u'\n'));
}

TEST(RecordRoundTrip, CheckReportsAFieldThatDiffers) {
    TestRecord r = everyKind();
    QDomDocument document;
    QDomElement root = document.createElement(QStringLiteral("name"));
    document.appendChild(root);
    r.store(root);
    // The record is changed after being stored, so check compares the new values with the stored
    // ones.
    r.number = 7;
    r.items[1].text = QStringLiteral("changed");
    r.items.append(TestItem());
    QStringList errors;
    r.check(root, errors);
    // Scalars are reported before the list. An item's error names only its own member, with no
    // path. The count line comes from checkList with %1 = children in the file (2) and %2 = items
    // (3).
    EXPECT_EQ(errors, (QStringList{QStringLiteral("number: got [7] expected [-42]"),
                                   QStringLiteral("text: got [changed] expected [second ]]> end]"),
                                   QStringLiteral("items: expected 2, got 3")}));
}

// The file is the same bytes in every process, whatever order Qt's attribute hash has in
// this one, with the attributes in the order the record writes them.
TEST(RecordFile, ExactBytesOfAKnownRecord) {
    const QByteArray bytes = RecordXml::recordFile(everyKind());
    const std::string expected = vltest::readFile(VL_TEST_DATA_DIR "/every_kind.vlp");
    EXPECT_EQ(bytes.toStdString(), expected);
    EXPECT_EQ(RecordXml::recordFile(everyKind()), bytes) << "a second save gives the same bytes";
}

TEST(RecordFile, DeclarationThenRootNamedName) {
    // A record with nothing to store still gives the XML declaration and a self-closed root named
    // "name", followed by a newline.
    const QByteArray bytes = RecordXml::recordFile(vltest::BareRecord());
    EXPECT_EQ(bytes.toStdString(), "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<name/>\n");
}

// Any root name is accepted. The title set beforehand reads back null, so loading clears the
// record before setup.
TEST(RecordFile, AnyRootWithoutDeclarationLoads) {
    vltest::TempDir dir("record");
    vltest::writeFile(dir.file("other.vlp"), "<other number=\"5\"><body>text</body></other>");
    TestRecord r;
    r.title = QStringLiteral("cleared first");
    ASSERT_TRUE(
        r.loadFromFile(QStringLiteral("other"), "vlp", QString::fromStdString(dir.path() + "/")).isNull());
    EXPECT_EQ(r.number, 5);
    EXPECT_EQ(str(r.body), "text");
    EXPECT_TRUE(r.title.isNull());
}

TEST(RecordFile, FailuresNameTheFileAndLeaveTheRecordCleared) {
    vltest::TempDir dir("record");
    const QString folder = QString::fromStdString(dir.path() + "/");
    // The file is cut off before its end tag, so it cannot be parsed.
    vltest::writeFile(dir.file("bad.vlp"), "<name number=\"5\">");
    TestRecord r = everyKind();
    EXPECT_EQ(r.loadFromFile(QStringLiteral("bad"), "vlp", folder),
              folder + QStringLiteral("bad.vlp: cannot parse"));
    // After a failed load the record equals a new one and keeps none of its old values.
    EXPECT_TRUE(r == TestRecord());

    r = everyKind();
    EXPECT_EQ(r.loadFromFile(QStringLiteral("missing"), "vlp", folder),
              folder + QStringLiteral("missing.vlp: cannot open"));
    EXPECT_TRUE(r == TestRecord());

    // A folder path that runs through a regular file makes the open fail, so the save reports the
    // full path.
    const QString throughFile = folder + QStringLiteral("bad.vlp/");
    EXPECT_EQ(everyKind().saveToFile(QStringLiteral("x"), "vlp", throughFile),
              throughFile + QStringLiteral("x.vlp: cannot open"));
}

TEST(RecordFile, StatusDumpInTheCurrentFolder) {
    vltest::TempDir dir("record");
    const QString previous = QDir::currentPath();
    ASSERT_TRUE(QDir::setCurrent(QString::fromStdString(dir.path())));
    const QString result = everyKind().saveToFile(QStringLiteral("uid-17"), "status", QString());
    // The previous folder is restored before any ASSERT can return early, so a failure cannot
    // leave the process in the temporary folder.
    QDir::setCurrent(previous);
    ASSERT_TRUE(result.isNull()) << str(result);
    EXPECT_EQ(vltest::readFile(dir.file("uid-17.status")), RecordXml::recordFile(everyKind()).toStdString());
}

TEST(RecordFile, ShortWriteIsNotSuccess) {
    // /dev/full opens for writing but every write fails. The error only shows when the written
    // size is checked, and the message uses the device's name.
    QFile full(QStringLiteral("/dev/full"));
    ASSERT_TRUE(full.open(QIODevice::WriteOnly));
    EXPECT_EQ(everyKind().saveToFile(full), QStringLiteral("/dev/full: cannot save"));
}

// Characters that XML 1.0 forbids cannot be written at all: they are dropped, so that the
// file always parses back.
struct ForbiddenCase {
    const char *label;
    QString written;
    QString readBack;
};

class ForbiddenCharacters : public ::testing::TestWithParam<ForbiddenCase> {};

TEST_P(ForbiddenCharacters, DroppedAndTheFileParses) {
    const ForbiddenCase &c = GetParam();
    TestRecord r;
    r.title = c.written;
    // The body gets a leading 'x' so that a body made only of dropped characters does not read
    // back null; an empty text node reads as null.
    r.body = u'x' + c.written;
    r.words = QStringList{c.written};
    r.items.append(TestItem());
    r.items[0].text = c.written;

    QDomDocument document;
    QString message;
    // The parse error text is shown when the generated file does not parse.
    ASSERT_TRUE(document.setContent(RecordXml::recordFile(r), false, &message)) << str(message);
    TestRecord back;
    back.setup(document.documentElement());
    EXPECT_EQ(back.title, c.readBack);
    EXPECT_EQ(back.body, u'x' + c.readBack);
    EXPECT_EQ(back.items.value(0).text, c.readBack);
    QStringList errors;
    // After setup, check against the same document must agree. So a dropped character must also be
    // dropped consistently on both sides.
    back.check(document.documentElement(), errors);
    EXPECT_TRUE(errors.isEmpty()) << str(errors.join(u'\n'));
}

// Among C0 controls only tab, newline and CR survive, and DEL (0x7f) is kept. U+FFFE and U+FFFF
// are dropped while U+FFFD stays. Lone surrogates are dropped, including a high surrogate at the
// very end, but a valid pair is kept.
const ForbiddenCase kForbiddenCases[] = {
    {"Controls",
     QStringLiteral("a\x01"
                    "b\x0b"
                    "c\x1f"
                    "d\x7f"),
     QStringLiteral("abcd\x7f")},
    {"Nul", QString(QChar(0)) + QStringLiteral("z"), QStringLiteral("z")},
    {"AllowedWhitespace", QStringLiteral("t\tn\nr\r"), QStringLiteral("t\tn\nr\r")},
    {"NonCharacters", QStringLiteral("a") + QChar(0xFFFE) + QChar(0xFFFF) + QChar(0xFFFD),
     QStringLiteral("a") + QChar(0xFFFD)},
    {"LoneSurrogates", QString(QChar(0xD800)) + u'a' + QChar(0xDC00), QStringLiteral("a")},
    {"PairKept", QString::fromUtf8("\xf0\x9f\x98\x80"), QString::fromUtf8("\xf0\x9f\x98\x80")},
    {"HighSurrogateAtEnd", QStringLiteral("end") + QChar(0xDBFF), QStringLiteral("end")},
};

INSTANTIATE_TEST_SUITE_P(Cases, ForbiddenCharacters, ::testing::ValuesIn(kForbiddenCases),
                         [](const auto &info) { return std::string(info.param.label); });

// Python's expat, a strict XML 1.0 parser of its own, reads the same values from a record
// file, in the order the record wrote its attributes.
TEST(RecordFile, IndependentParserReadsTheSameValues) {
    TestRecord r = everyKind();
    // Forbidden characters are added to the title; the expected value below is the original title
    // plus " end", so all of them must be gone.
    r.title += QStringLiteral("\x01\x0b") + QChar(0xFFFE) + QChar(0xD800) + QStringLiteral(" end");
    r.body = QStringLiteral("  \t\n ");
    const char *script = R"(
import json, sys, xml.dom.minidom
root = xml.dom.minidom.parseString(sys.stdin.buffer.read()).documentElement
body = root.getElementsByTagName("body")[0].childNodes
print(json.dumps({"root": root.tagName, "names": [a for a, _ in root.attributes.items()],
                  "attrs": dict(root.attributes.items()), "body": "".join(n.data for n in body)}))
)";
    const vltest::CommandResult result =
        vltest::runCommand({"/usr/bin/python3", "-c", script}, RecordXml::recordFile(r).toStdString());
    ASSERT_EQ(result.exitCode, 0) << result.err;
    const QJsonObject parsed = QJsonDocument::fromJson(QByteArray::fromStdString(result.out)).object();
    EXPECT_EQ(str(parsed.value(QStringLiteral("root")).toString()), "name");
    // The attribute order seen by the Python parser is the order the record writes its members.
    EXPECT_EQ(parsed.value(QStringLiteral("names")).toArray().toVariantList(),
              (QVariantList{QStringLiteral("flag"), QStringLiteral("number"), QStringLiteral("big"),
                            QStringLiteral("title"), QStringLiteral("words")}));
    const QJsonObject attrs = parsed.value(QStringLiteral("attrs")).toObject();
    // The title holds tab, newline and CR. An XML parser normalizes those to spaces in a literal
    // attribute value, so equality shows that they are written as character references.
    EXPECT_EQ(attrs.value(QStringLiteral("title")).toString(), everyKind().title + QStringLiteral(" end"));
    EXPECT_EQ(attrs.value(QStringLiteral("words")).toString(), r.words.join(u'|'));
    EXPECT_EQ(attrs.value(QStringLiteral("big")).toString(), QStringLiteral("9000000000"));
    EXPECT_EQ(parsed.value(QStringLiteral("body")).toString(), r.body);
}

TEST(RecordFile, WhitespaceOnlyTextSurvives) {
    // Whitespace-only body and title must read back exactly through a DOM parse and setup, not
    // become empty or null.
    TestRecord r;
    r.body = QStringLiteral("  \t\n ");
    r.title = QStringLiteral("  ");
    QDomDocument document;
    ASSERT_TRUE(document.setContent(RecordXml::recordFile(r), false));
    TestRecord back;
    back.setup(document.documentElement());
    EXPECT_EQ(back.body, r.body);
    EXPECT_EQ(back.title, r.title);
}

// Attributes written by storeItem come first, in the order of their first write; writing "second"
// again changes its value but not its place. Attributes set directly on the element follow, sorted
// by name.
TEST(RecordFile, AttributesSetDirectlyFollowInNameOrder) {
    class Direct : public vltest::BareRecord {
    public:
        void store(QDomElement e) const override {
            e.setAttribute(QStringLiteral("zeta"), 1);
            storeItem(e, "second", 2);
            e.setAttribute(QStringLiteral("alpha"), 1);
            storeItem(e, "first", 1);
            storeItem(e, "second", 3);
        }
    };
    EXPECT_EQ(RecordXml::recordFile(Direct()).toStdString(),
              "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<name second=\"3\" first=\"1\" alpha=\"1\" "
              "zeta=\"1\"/>\n");
}

} // namespace
