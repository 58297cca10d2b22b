// The cookie jar: which Set-Cookie values become which cookies, and which requests get them.

#include "SOCookieJar.h"

#include "TestNames.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace {

// One table row: each Set-Cookie value goes into a fresh jar in order, then cookiesFor(host, path)
// must return exactly the expected texts, as name=value.
struct CookieCase {
    std::string name;
    // Order matters: a later value with the same name replaces an earlier one, even one set for
    // another domain.
    std::vector<const char *> setCookies; // in arrival order
    const char *host;
    const char *path;
    std::vector<const char *> expected; // in any order
};

// gtest prints a failing parameter with this, so a failure shows the row's name, not its bytes.
void PrintTo(const CookieCase &c, std::ostream *os) {
    *os << c.name;
}

// The rows show that domains and paths compare without regard to case, that a domain matches only
// itself or a name ending in a dot and the domain, and that a path must be a prefix of the
// request's path.
std::vector<CookieCase> cases() {
    return {
        {"dotted domain inside",
         {"sid=1; domain=.example.com; path=/"},
         "www.example.com",
         "/any/where",
         {"sid=1"}},
        {"dotted domain deeper", {"sid=1; domain=.example.com; path=/"}, "a.b.example.com", "/", {"sid=1"}},
        {"dotted domain itself", {"sid=1; domain=.example.com; path=/"}, "example.com", "/", {"sid=1"}},
        {"dotted domain outside", {"sid=1; domain=.example.com; path=/"}, "example.org", "/", {}},
        {"plain domain itself", {"sid=1; domain=example.com"}, "example.com", "/", {"sid=1"}},
        {"plain domain inside", {"sid=1; domain=example.com"}, "mail.example.com", "/", {"sid=1"}},
        {"same ending without a dot boundary", {"sid=1; domain=example.com"}, "badexample.com", "/", {}},
        {"host and domain differ in case", {"sid=1; domain=.Example.COM"}, "WWW.example.com", "/", {"sid=1"}},
        {"paths differ in case", {"sid=1; path=/Mail"}, "h", "/mail/inbox", {"sid=1"}},
        {"path prefix not met", {"sid=1; path=/mail"}, "h", "/news", {}},
        {"no domain, no path: everywhere", {"sid=1"}, "anything.test", "/x", {"sid=1"}},
        {"capitalised attributes are attributes",
         {"sid=1; Domain=.example.com; PATH=/mail"},
         "other.test",
         "/mail",
         {}},
        {"capitalised attributes match",
         {"sid=1; Domain=.example.com; PATH=/mail"},
         "w.example.com",
         "/mail/x",
         {"sid=1"}},
        {"same name, other domain, replaces",
         {"sid=1; domain=.a.test", "sid=2; domain=.b.test"},
         "w.a.test",
         "/",
         {}},
        {"the replacement applies",
         {"sid=1; domain=.a.test", "sid=2; domain=.b.test"},
         "w.b.test",
         "/",
         {"sid=2"}},
        {"empty value kept", {"flag=; path=/"}, "h", "/", {"flag="}},
        {"value holding =", {"tok=a=b==; path=/"}, "h", "/", {"tok=a=b=="}},
        {"spaces around the pair", {"  sid = 7 ;path=/"}, "h", "/", {"sid=7"}},
        {"a pair only after the first ; is no cookie", {"garbage; sid=1"}, "h", "/", {}},
        {"an attribute value is not an attribute", {"sid=1; comment=path=/elsewhere"}, "h", "/", {"sid=1"}},
        {"nameless value dropped", {"=orphan"}, "h", "/", {}},
        {"two cookies", {"a=1", "b=2; path=/"}, "h", "/", {"a=1", "b=2"}},
        {"empty jar", {}, "h", "/", {}},
        // A cookie that would break the Cookie line of every later request is never kept.
        {"lone CR refused", {"bad=1\rX-Evil: 1", "good=2"}, "h", "/", {"good=2"}},
        {"LF refused", {"bad=1\nX-Evil: 1", "good=2"}, "h", "/", {"good=2"}},
        {"CR in an attribute refused", {"bad=1; path=/\r", "good=2"}, "h", "/", {"good=2"}},
        {"a refused cookie leaves its namesake", {"sid=1", "sid=2\r"}, "h", "/", {"sid=1"}},
    };
}

class CookieJar : public ::testing::TestWithParam<CookieCase> {};

TEST_P(CookieJar, ReturnsWhatApplies) {
    const CookieCase &c = GetParam();
    SOCookieJar jar;
    for (const char *text : c.setCookies)
        jar.addCookie(QString::fromLatin1(text));
    QStringList got = jar.cookiesFor(QString::fromLatin1(c.host), QString::fromLatin1(c.path));
    QStringList want;
    for (const char *e : c.expected)
        want.append(QString::fromLatin1(e));
    // Sorting both lists leaves the order cookiesFor returns unchecked.
    got.sort();
    want.sort();
    // The joined list after the check shows what the jar sent when the lists differ.
    EXPECT_EQ(got, want) << got.join(u'|').toStdString();
}

INSTANTIATE_TEST_SUITE_P(Cases, CookieJar, ::testing::ValuesIn(cases()), vltest::RowName());

TEST(CookieJarRefusals, NulAndOverlongTextsAreNotKept) {
    SOCookieJar jar;
    // The explicit length 7 keeps the NUL inside the text; without it the text would end at the
    // NUL as "nul=a", which the jar would keep.
    jar.addCookie(QString::fromLatin1("nul=a\0b", 7));
    // "big=" is 4 characters, so this text is exactly kMaxCookieText long and must be kept; the
    // next one is a character longer and must be refused without replacing its namesake.
    const QString longest =
        QStringLiteral("big=") + QString(SOCookieJar::kMaxCookieText - 4, QLatin1Char('v'));
    jar.addCookie(longest);
    jar.addCookie(longest + QLatin1Char('v'));
    EXPECT_EQ(jar.cookiesFor(QStringLiteral("h"), QStringLiteral("/")), QStringList{longest});
}

// A server that sets cookie after cookie: the jar keeps as many as the standard asks of a
// client, the newest, so what it sends stays bounded too.
TEST(CookieJarBounds, TheOldestGoPastTheCounts) {
    SOCookieJar jar;
    const auto set = [&](const QString &name, const char *domain) {
        jar.addCookie(QStringLiteral("%1=v; domain=%2").arg(name, QLatin1String(domain)));
    };
    // Fills the domain to its bound with a0 up to the last index.
    for (int i = 0; i < SOCookieJar::kMaxPerDomain; ++i)
        set(QStringLiteral("a%1").arg(i), ".a.test");
    set(QStringLiteral("a0"), "A.TEST"); // set again, so now the newest of its domain
    set(QStringLiteral("extra"), "a.test");
    const QStringList sent = jar.cookiesFor(QStringLiteral("w.a.test"), QStringLiteral("/"));
    EXPECT_EQ(sent.size(), SOCookieJar::kMaxPerDomain);
    EXPECT_TRUE(sent.contains(QStringLiteral("a0=v")));
    EXPECT_FALSE(sent.contains(QStringLiteral("a1=v"))); // the oldest
    EXPECT_TRUE(sent.contains(QStringLiteral("extra=v")));

    // Across domains the whole jar is bounded; the first cookie set is the first to go.
    SOCookieJar all;
    // The loop runs kMaxCookies + 1 times, one cookie over the jar's bound; i / 10 puts ten names
    // in each domain, so c23 goes to d2.test.
    for (int i = 0; i <= SOCookieJar::kMaxCookies; ++i)
        all.addCookie(QStringLiteral("c%1=v; domain=d%2.test").arg(i).arg(i / 10));
    EXPECT_EQ(all.size(), SOCookieJar::kMaxCookies);
    // Only the first cookie set, c0, makes way for the last.
    EXPECT_FALSE(all.contains(QStringLiteral("c0")));
    EXPECT_TRUE(all.contains(QStringLiteral("c1")));
    EXPECT_TRUE(all.contains(QStringLiteral("c%1").arg(SOCookieJar::kMaxCookies)));
}

TEST(CookieJarParse, FieldsOfOneCookie) {
    // Attribute names match in any case, a flag with no value such as HttpOnly touches none of
    // these fields, and the domain keeps its leading dot.
    const SOCookie c(QStringLiteral("session=abc123; Path=/; HttpOnly; domain=.x.test"));
    EXPECT_EQ(c.name, QStringLiteral("session"));
    EXPECT_EQ(c.value, QStringLiteral("abc123"));
    EXPECT_EQ(c.path, QStringLiteral("/"));
    EXPECT_EQ(c.domain, QStringLiteral(".x.test"));
    // With no attributes, domain and path stay empty, which the table shows matches every host and
    // path.
    const SOCookie bare(QStringLiteral("k=v"));
    EXPECT_TRUE(bare.domain.isEmpty());
    EXPECT_TRUE(bare.path.isEmpty());
}

} // namespace
