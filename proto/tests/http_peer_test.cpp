// The HTTP client against a scripted peer, for what a real server will not do on demand:
// exact request bytes, interim answers, odd framing, broken and hostile answers, slow and
// silent servers. Each row plays one dialogue and checks the one ending it must give.

#include "HTTPFetch.h"
#include "SODigest.h"

#include "ScriptedPeer.h"
#include "ServerProcess.h"
#include "TestCA.h"
#include "TestNames.h"

#include <QRegularExpression>
#include <gtest/gtest.h>

#include <functional>
#include <unistd.h>

namespace {

QString s(const char *text) {
    return QString::fromLatin1(text);
}

// Builds the dialogue's path from the data directory fixed at build time, so "http_slow" becomes
// VL_TEST_DATA_DIR/dialogues/http_slow.txt.
QString dialogueFile(const char *name) {
    return QStringLiteral(VL_TEST_DATA_DIR "/dialogues/") + QLatin1String(name) + QStringLiteral(".txt");
}

// Plays the dialogue on this process's address and a port of the kernel's choice.
bool startPeer(vltest::ScriptedPeer &peer, const char *dialogue) {
    // Only the result of start is returned; the loaded dialogue is checked later, through the
    // peer's mismatches or the ending the client gives.
    peer.loadDialogue(dialogueFile(dialogue));
    return peer.start();
}

// One row of the parameterised test. A null page means the row expects an error, which must then
// equal error exactly. prepare runs on the client before the request is made, and check runs on
// the peer after the fetch has ended.
struct PeerCase {
    std::string name;
    const char *dialogue;
    QString path;
    QString page{};  // expected page; null: an error is expected
    QString error{}; // expected error
    std::function<void(SOHTTP &)> prepare{};
    std::function<void(const vltest::ScriptedPeer &)> check{};
    // Choosing 8080 also makes PlaysTheDialogue post the three-byte body "a=b" instead of sending
    // a plain request.
    quint16 port = 0; // 0: the kernel's choice
    // Waits of 30 s become 3 s: no row hangs, and a loaded machine does not time a row out.
    // The rows about waiting use 300 ms.
    double timeoutScale = 0.1;
};

// GoogleTest calls this to print a parameter in failure output, so a failing row is shown by its
// name alone.
void PrintTo(const PeerCase &c, std::ostream *os) {
    *os << c.name;
}

// The Authorization line's fields.
QHash<QString, QString> digestFields(const QString &line) {
    // The search starts just past "Digest" (six characters). Each field is key="quoted" or
    // key=bare. The quoted value is kept when it is non-empty or when there is no bare value, so
    // realm="" gives an empty string and qop=auth gives "auth". A repeated key keeps its last
    // value.
    QHash<QString, QString> out;
    static const QRegularExpression field(QStringLiteral("(\\w+)=(?:\"([^\"]*)\"|([^\\s,]*))"));
    for (auto it = field.globalMatch(line.mid(line.indexOf(QStringLiteral("Digest")) + 6)); it.hasNext();) {
        const QRegularExpressionMatch m = it.next();
        out.insert(m.captured(1),
                   m.capturedLength(2) > 0 || m.captured(3).isEmpty() ? m.captured(2) : m.captured(3));
    }
    return out;
}

// Returns the first received line that starts with prefix, or a null string, so isEmpty on the
// result means no such line arrived.
QString received(const vltest::ScriptedPeer &peer, const char *prefix) {
    for (const QByteArray &line : peer.received()) {
        if (line.startsWith(prefix))
            return QString::fromLatin1(line);
    }
    return {};
}

// The response the server expects, computed from the line's own fields.
void expectValidDigest(const vltest::ScriptedPeer &peer, const char *qop) {
    // ASSERT_FALSE here ends only this helper, not the calling test.
    const QString line = received(peer, "Authorization:");
    ASSERT_FALSE(line.isEmpty());
    const QHash<QString, QString> f = digestFields(line);
    EXPECT_EQ(f.value(s("username")), s("user"));
    EXPECT_EQ(f.value(s("uri")), s("/private"));
    EXPECT_EQ(f.value(s("qop")), s(qop));
    // With a qop, both cnonce and nc must be sent. With the empty qop ("" makes *qop zero),
    // neither may appear.
    EXPECT_EQ(f.contains(s("cnonce")), *qop != 0);
    EXPECT_EQ(f.contains(s("nc")), *qop != 0);
    if (*qop) {
        EXPECT_TRUE(QRegularExpression(s("^[0-9a-f]{32}$")).match(f.value(s("cnonce"))).hasMatch())
            << line.toStdString();
    }
    // The expected response is recomputed from the realm, nonce and cnonce the client itself sent,
    // so the check does not depend on which nonce the dialogue chose. The nonce count is fixed at
    // 00000001 because the line must be the first use of the nonce. The body hash is empty and the
    // method is GET.
    HASHHEX ha1, response;
    const QByteArray realm = f.value(s("realm")).toLatin1(), nonce = f.value(s("nonce")).toLatin1(),
                     cnonce = f.value(s("cnonce")).toLatin1();
    DigestCalcHA1("MD5", "user", realm.constData(), "pw", nonce.constData(), cnonce.constData(), ha1);
    DigestCalcResponse(ha1, nonce.constData(), "00000001", cnonce.constData(), qop, "GET", "/private", "",
                       response);
    EXPECT_EQ(f.value(s("response")), QLatin1String(response)) << line.toStdString();
}

// The prepare step shared by the rows that answer a Digest challenge.
const auto login = [](SOHTTP &h) { h.setUserAndPwd(s("user"), s("pw")); };

std::vector<PeerCase> cases() {
    // Shared by the two rows whose body ends before its stated length or its last chunk.
    const QString closed = s("Connection closed by host");
    // Rows fill the fields in declaration order: name, dialogue, path, page, error, prepare,
    // check, port, timeoutScale. Trailing fields left out keep their defaults.
    return {
        {"exact bytes of a small POST to 8080",
         "http_post_exact",
         s("/form?x=1"),
         s("ok"),
         {},
         [](SOHTTP &h) { h.setHeaders({}); },
         [](const vltest::ScriptedPeer &p) {
             // The port differs from 80, so the Host line has to carry it, as "Host:
             // <address>:8080".
             EXPECT_EQ(received(p, "Host:"), s("Host: %1:8080").arg(p.host()));
             // The last thing the peer records is the body, three bytes long, matching "a=b".
             EXPECT_EQ(p.received().last(), QByteArray("<3 bytes>"));
         },
         8080},
        {"100 Continue then the answer", "http_continue", s("/"), s("real")},
        {"no status line", "http_no_status", s("/"), {}, s("HTTP error: no valid response from server")},
        {"Content-Length:0 ends the page", "http_length_zero", s("/"), s("")},
        {"qop list answered with auth",
         "http_qop_list",
         s("/private"),
         s("inside"),
         {},
         login,
         [](const vltest::ScriptedPeer &p) {
             expectValidDigest(p, "auth");
             // The exact bytes count here: two spaces follow "Digest", and the server's opaque
             // value is echoed back unchanged.
             EXPECT_TRUE(
                 received(p, "Authorization:").startsWith(s("Authorization: Digest  username=\"user\"")));
             EXPECT_TRUE(received(p, "Authorization:").contains(s(", opaque=\"0paque\"")));
         }},
        {"challenge without qop",
         "http_no_qop",
         s("/private"),
         s("in"),
         {},
         login,
         [](const vltest::ScriptedPeer &p) { expectValidDigest(p, ""); }},
        {"relative Location", "http_relative_location", s("/dir/start?q"), s("moved")},
        {"Location on a 200 ignored", "http_location_on_200", s("/"), s("here")},
        {"body short of its length", "http_short_body", s("/"), {}, closed},
        {"chunks without the last one", "http_chunks_cut", s("/"), {}, closed},
        {"endless header line", "http_endless_header", s("/"), {}, s("HTTP error: response header too long")},
        {"slow peer", "http_slow", s("/"), s("slow page"), {}, {}, {}, 0, 0.01},
        {"stalled peer", "http_stalled", s("/"), {}, s("Timeout communicating with server"), {}, {}, 0, 0.01},
    };
}

class HTTPPeer : public ::testing::TestWithParam<PeerCase> {
protected:
    // The timeout scale is set through a static call and would otherwise carry over into every
    // later test.
    void TearDown() override { SOSSLSocket::setTimeoutScale(1); }
};

TEST_P(HTTPPeer, PlaysTheDialogue) {
    const PeerCase &c = GetParam();
    // The scale is set before the client exists, so every wait it starts uses it.
    SOSSLSocket::setTimeoutScale(c.timeoutScale);
    vltest::ScriptedPeer peer;
    peer.loadDialogue(dialogueFile(c.dialogue));
    // Port 0 lets the kernel pick; the 8080 row needs that fixed port because its Host line is
    // checked.
    ASSERT_TRUE(peer.listen(vltest::ownLoopbackAddress(), c.port));
    SOCookieJar jar;
    const HTTPResult r = fetch(jar, [&](SOHTTP &h) {
        if (c.prepare)
            c.prepare(h);
        h.requestPage(s("http"), peer.host(), peer.serverPort(), c.path,
                      c.port == 8080 ? s("a=b") : QString(), false);
    });
    // A row ends exactly once, with either a page or an error, never both and never neither.
    ASSERT_EQ(r.endings(), 1) << r.error.toStdString();
    if (c.page.isNull()) {
        EXPECT_EQ(r.error, c.error);
    } else {
        ASSERT_EQ(r.pages, 1) << r.error.toStdString();
        EXPECT_EQ(QString::fromLatin1(r.page), c.page);
        // A page row must not also report a redirect target.
        EXPECT_TRUE(r.location.isNull());
    }
    // Mismatches list what the peer received that differed from the dialogue's expected lines.
    EXPECT_TRUE(peer.mismatches().isEmpty()) << peer.mismatches().join(u'\n').toStdString();
    if (c.check)
        c.check(peer);
}

INSTANTIATE_TEST_SUITE_P(Dialogues, HTTPPeer, ::testing::ValuesIn(cases()), vltest::RowName());

TEST(HTTPPeerRedirect, ReportedRelativeLocationIsAbsolute) {
    vltest::ScriptedPeer peer;
    ASSERT_TRUE(startPeer(peer, "http_relative_location"));
    SOCookieJar jar;
    const HTTPResult r = fetch(jar, [&](SOHTTP &h) {
        h.requestPage(s("http"), peer.host(), peer.serverPort(), s("/dir/start?q"), {}, true);
    });
    ASSERT_EQ(r.pages, 1) << r.error.toStdString();
    EXPECT_EQ(r.location, s("http://%1:%2/dir/page2").arg(peer.host()).arg(peer.serverPort()));
    EXPECT_EQ(peer.connections(), 1);
}

TEST(HTTPPeerRedirect, CallersAuthorizationStaysWithItsHost) {
    // The second server sits on another address, so the redirect goes to another host.
    vltest::ScriptedPeer other;
    // LocalHost differs from the peer's own loopback address, so the redirect really goes to
    // another host.
    ASSERT_TRUE(other.listen(QHostAddress::LocalHost, 0));
    ASSERT_NE(other.host(), vltest::ownLoopbackAddress().toString());
    // Seven request lines of any content, one fewer than the first peer expects, because the
    // redirected request must arrive without the Authorization line.
    other.setDialogue(s("C: *\nC: *\nC: *\nC: *\nC: *\nC: *\nC: *\nS: HTTP/1.1 200 OK\nS: Content-Length: "
                        "2\nS:\nR: ok\nX\n"));
    vltest::ScriptedPeer first;
    first.setDialogue(s("C: *\nC: *\nC: *\nC: *\nC: *\nC: *\nC: *\nC: *\nS: HTTP/1.1 307 Moved\n"
                        "S: Location: http://%1:%2/there\nS: Content-Length: 0\nS:\nX\n")
                          .arg(other.host())
                          .arg(other.serverPort()));
    ASSERT_TRUE(first.start());
    SOCookieJar jar;
    const HTTPResult r = fetch(jar, [&](SOHTTP &h) {
        // A raw header line supplied by the caller. It may go to the host first asked and must not
        // follow the redirect.
        h.setAuthText(s("Authorization: Basic c2VjcmV0"));
        h.requestPage(s("http"), first.host(), first.serverPort(), s("/here"), {}, false);
    });
    ASSERT_EQ(r.pages, 1) << r.error.toStdString();
    EXPECT_EQ(received(first, "Authorization:"), s("Authorization: Basic c2VjcmV0"));
    EXPECT_TRUE(received(other, "Authorization:").isEmpty());
    EXPECT_EQ(other.connections(), 1);
}

TEST(HTTPPeerDefaultPort, HttpsOnPortZeroNames443) {
    // Binding a port below 1024 needs root, so the test is skipped for other users.
    if (getuid() != 0)
        GTEST_SKIP() << "port 443 needs root";
    const vltest::TestCA &ca = vltest::TestCA::instance();
    vltest::ScriptedPeer peer;
    peer.loadDialogue(dialogueFile("http_host_443"));
    peer.setTls(ca.certFile(vltest::TestCA::Good), ca.keyFile(vltest::TestCA::Good));
    ASSERT_TRUE(peer.listen(vltest::ownLoopbackAddress(), 443));
    SOCookieJar jar;
    // The URL gives no port, yet the Host line must still name 443, the https default.
    const HTTPResult r =
        fetch(jar, [&](SOHTTP &h) { h.requestPage(s("https://%1/secure").arg(peer.host()), {}, false); });
    ASSERT_EQ(r.pages, 1) << r.error.toStdString();
    EXPECT_EQ(received(peer, "Host:"), s("Host: %1:443").arg(peer.host()));
    EXPECT_TRUE(peer.mismatches().isEmpty()) << peer.mismatches().join(u'\n').toStdString();
}

TEST(HTTPPeerCookies, AnEmptyJarSendsNoCookieLine) {
    vltest::ScriptedPeer peer;
    ASSERT_TRUE(startPeer(peer, "http_location_on_200"));
    SOCookieJar jar;
    // The only cookie belongs to another domain. Nothing matches this host, so no Cookie line may
    // be sent at all, not even an empty one.
    jar.addCookie(s("other=1; domain=.elsewhere.test"));
    const HTTPResult r = fetch(
        jar, [&](SOHTTP &h) { h.requestPage(s("http"), peer.host(), peer.serverPort(), s("/"), {}, false); });
    ASSERT_EQ(r.pages, 1);
    EXPECT_TRUE(received(peer, "Cookie").isEmpty());
}

TEST(HTTPPeerCookies, ALoneCRCookieStopsNoLaterRequest) {
    vltest::ScriptedPeer peer;
    ASSERT_TRUE(startPeer(peer, "http_cookie_lone_cr"));
    SOCookieJar jar;
    // The jar is shared by both requests, so whatever /first sets goes out with /second.
    for (const char *path : {"/first", "/second"}) {
        SCOPED_TRACE(path);
        const HTTPResult r = fetch(jar, [&](SOHTTP &h) {
            h.requestPage(s("http"), peer.host(), peer.serverPort(), s(path), {}, false);
        });
        EXPECT_EQ(r.errors, 0) << r.error.toStdString();
        EXPECT_EQ(r.pages, 1);
    }
    EXPECT_TRUE(peer.mismatches().isEmpty()) << peer.mismatches().join(u'\n').toStdString();
    // Of the cookies the dialogue sets, only good=2 is ever sent, and no received line carries the
    // Evil text.
    EXPECT_EQ(received(peer, "Cookie"), s("Cookie: good=2"));
    for (const QByteArray &line : peer.received())
        EXPECT_FALSE(line.contains("Evil")) << line.toStdString();
}

// Refused before any connection is tried; the URL in the error is cleaned as a server's text.
TEST(HTTPUrls, BadUrlsFailToParse) {
    const struct {
        QString url;
        QString shown;
    } bad[] = {
        {s("http://host.test"), s("http://host.test")},
        {s("ftp://host.test/x"), s("ftp://host.test/x")},
        {s("/relative/only"), s("/relative/only")},
        {s("http://h.test/a\r\nX-Evil: 1"), s("http://h.test/a??X-Evil: 1")},
        {s("http://h.test/a\nb"), s("http://h.test/a?b")},
        {QString::fromLatin1("http://h.test/a\0b", 17), s("http://h.test/a?b")},
        {s("http://h.test:99999/"), s("http://h.test:99999/")},
        {s("http://h.test:x/"), s("http://h.test:x/")},
        {s("http://user@/x"), s("http://user@/x")},
    };
    for (const auto &row : bad) {
        SOCookieJar jar;
        const HTTPResult r = fetch(
            jar, [&](SOHTTP &h) { h.requestPage(row.url, {}, false); }, 5000);
        // Each bad URL gives exactly one error and nothing else.
        EXPECT_EQ(r.errors, 1);
        EXPECT_EQ(r.error, s("Failed to parse URL: ") + row.shown);
    }
}

// A Location is the server's text: in the error it is cleaned and cut like any other.
TEST(HTTPUrls, ABadLocationIsCleanedAndCutInTheError) {
    vltest::ScriptedPeer peer;
    const QByteArray location = "ftp://h.test/\x1b[2J" + QByteArray(300, 'x');
    peer.setDialogue(s("C: GET /*\nR: HTTP/1.1 302 Found\\r\\nLocation: ") + QString::fromLatin1(location) +
                     s("\\r\\nContent-Length: 0\\r\\n\\r\\n\nX\n"));
    ASSERT_TRUE(peer.start());
    SOCookieJar jar;
    const HTTPResult r = fetch(
        jar, [&](SOHTTP &h) { h.requestPage(s("http"), peer.host(), peer.serverPort(), s("/"), {}, false); });
    EXPECT_EQ(r.errors, 1);
    const QString shown =
        s("ftp://h.test/?[2J") + QString(SOSSLSocket::kMaxServerText - 17, QLatin1Char('x'));
    EXPECT_EQ(r.error, s("Failed to parse URL: ") + shown + QChar(0x2026));
}

TEST(HTTPUrls, PortAndUserinfoSplitOff) {
    struct Row {
        const char *url, *host, *path;
        int port;
    } rows[] = {
        {"http://h.test/p?q=1", "h.test", "/p?q=1", 0},
        {"http://h.test:8080/", "h.test", "/", 8080},
        {"https://me:pw@h.test:4443/x", "h.test", "/x", 4443},
        {"http://[::1]:81/", "::1", "/", 81},
    };
    for (const Row &row : rows) {
        // port starts at -1, so the 0 expected for a URL without a port shows the parser wrote it.
        // Userinfo is dropped and IPv6 brackets are removed.
        QString scheme, host, path;
        int port = -1;
        ASSERT_TRUE(SOHTTP::parseUrl(s(row.url), scheme, host, port, path)) << row.url;
        EXPECT_EQ(host, s(row.host));
        EXPECT_EQ(path, s(row.path));
        EXPECT_EQ(port, row.port);
    }
}

TEST(HTTPRequests, TheServersReasonIsCleanedInTheError) {
    vltest::ScriptedPeer peer;
    // Each of the control bytes 0x01, ESC and NUL in the reason phrase shows as "?", giving "I?m
    // ?[31mred?".
    peer.setDialogue(
        s("C: GET /*\nR: HTTP/1.1 418 I\\x01m \\x1b[31mred\\x00\\r\\nContent-Length: 0\\r\\n\\r\\n\nX\n"));
    ASSERT_TRUE(peer.start());
    SOCookieJar jar;
    const HTTPResult r = fetch(
        jar, [&](SOHTTP &h) { h.requestPage(s("http"), peer.host(), peer.serverPort(), s("/"), {}, false); });
    EXPECT_EQ(r.errors, 1);
    EXPECT_EQ(r.error, s("HTTP error: 418 I?m ?[31mred?"));
}

TEST(HTTPRequests, ALineBreakInAHeaderIsNeverSent) {
    vltest::ScriptedPeer peer;
    ASSERT_TRUE(startPeer(peer, "http_location_on_200"));
    SOCookieJar jar;
    const HTTPResult r = fetch(jar, [&](SOHTTP &h) {
        // A header holding CR LF fails the whole request with a send error. The peer never sees
        // the injected line, while the harmless X-Fine header alone is no reason to fail.
        h.setHeaders({s("X-Fine: 1"), s("X-Bad: 1\r\nX-Injected: 2")});
        h.requestPage(s("http"), peer.host(), peer.serverPort(), s("/"), {}, false);
    });
    EXPECT_EQ(r.errors, 1);
    EXPECT_EQ(r.error, s("Error sending command to web server"));
    for (const QByteArray &line : peer.received())
        EXPECT_FALSE(line.startsWith("X-Injected")) << line.toStdString();
}

} // namespace
