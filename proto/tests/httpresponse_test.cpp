// The response reader on its own: framing by Content-Length, chunks and the end of the
// stream, the headers acted on, and malformed or oversized answers. Every response is fed
// whole, line by line and one byte at a time: the result must not depend on the cut.

#include "SODigest.h"
#include "SOHTTPResponse.h"

#include "TestNames.h"

#include <gtest/gtest.h>

#include <cstring>

using namespace Qt::Literals::StringLiterals;

namespace {

// One row of the table: the bytes fed and whether the peer hangs up after them, then what the
// reader must end with. The body is checked only when the result is Complete, the error text
// always, and the status code only when one is given.
struct ResponseCase {
    std::string name;
    QByteArray bytes;
    bool closeAfter; // the peer hangs up after the bytes
    SOHTTPResponse::Result result;
    QByteArray body{};
    // The error text is compared on every row, so the empty default means the reader must report
    // no error at all.
    QString error{};
    // Left empty, the status code is not checked.
    QString code{};
};

// Gtest prints a failing parameter through this function, so a row shows as its name rather than
// as a dump of its bytes.
void PrintTo(const ResponseCase &c, std::ostream *os) {
    *os << c.name;
}

// This is the error expected whenever the peer hangs up before the response is framed: headers cut
// short, a body short of its length, chunks without the last one, or no bytes at all.
const QString kClosed = QStringLiteral("Connection closed by host");

// Some rows, traced: with "Content-Length: 2" and "hiXX" the body is "hi" and the extra bytes are
// dropped. In the chunked row, 5 + 7 bytes give "hello, world" and the ";ext=1" after a size is
// skipped. 67108865 is 64 × 1048576 + 1, one byte past 64 MiB, so it fails while the header is
// read.
std::vector<ResponseCase> cases() {
    using R = SOHTTPResponse;
    // A 304 completes with an empty body despite its Content-Length of 40. A 1xx answer and its
    // headers are skipped before the real status line. A body without a length on an open stream
    // stays NeedMore until finish().
    return {
        {"content length",
         "HTTP/1.1 200 OK\r\nContent-Length: 5\r\n\r\nhello",
         false,
         R::Complete,
         "hello",
         {},
         u"200"_s},
        {"zero length", "HTTP/1.1 200 OK\r\nContent-Length:0\r\n\r\n", false, R::Complete, "", {}, u"200"_s},
        {"bytes after the length ignored", "HTTP/1.1 200 OK\r\nContent-Length: 2\r\n\r\nhiXX", false,
         R::Complete, "hi"},
        {"read until close", "HTTP/1.0 200 OK\r\n\r\nall of it", true, R::Complete, "all of it"},
        {"open without length waits", "HTTP/1.0 200 OK\r\n\r\npart", false, R::NeedMore},
        {"chunked",
         "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n5\r\nhello\r\n7;ext=1\r\n, world\r\n0\r\n\r\n",
         false, R::Complete, "hello, world"},
        {"chunked with trailers",
         "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n1\r\nA\r\n0\r\nX-T: 1\r\n\r\n", false,
         R::Complete, "A"},
        {"chunked overrides length",
         "HTTP/1.1 200 OK\r\nContent-Length: 99\r\nTransfer-Encoding: chunked\r\n\r\n2\r\nok\r\n0\r\n\r\n",
         false, R::Complete, "ok"},
        {"last chunk then close without trailer end",
         "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n2\r\nok\r\n0\r\n", true, R::Complete, "ok"},
        {"chunks without the last one",
         "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n2\r\nok\r\n",
         true,
         R::Failed,
         {},
         kClosed},
        {"bad chunk size",
         "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\nzz\r\n",
         false,
         R::Failed,
         {},
         QStringLiteral("HTTP error: bad chunk in response")},
        {"negative chunk size",
         "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n-5\r\n",
         false,
         R::Failed,
         {},
         QStringLiteral("HTTP error: bad chunk in response")},
        {"chunk data overruns",
         "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n2\r\nokXY\r\n",
         false,
         R::Failed,
         {},
         QStringLiteral("HTTP error: bad chunk in response")},
        {"body short of its length",
         "HTTP/1.1 200 OK\r\nContent-Length: 10\r\n\r\nshort",
         true,
         R::Failed,
         {},
         kClosed},
        {"headers incomplete at close", "HTTP/1.1 200 OK\r\nContent-Le", true, R::Failed, {}, kClosed},
        {"nothing at all", "", true, R::Failed, {}, kClosed},
        {"no status line",
         "Content-Length: 2\r\n\r\nhi",
         false,
         R::Failed,
         {},
         QStringLiteral("HTTP error: no valid response from server")},
        {"status line without reason", "HTTP/1.1 204\r\n\r\n", false, R::Complete, "", {}, u"204"_s},
        {"100 continue then the answer",
         "HTTP/1.1 100 Continue\r\n\r\nHTTP/1.1 201 Created\r\nContent-Length: 1\r\n\r\nx",
         false,
         R::Complete,
         "x",
         {},
         u"201"_s},
        {"headers of an interim answer ignored",
         "HTTP/1.1 100 Continue\r\nContent-Length: 50\r\n\r\nHTTP/1.1 200 OK\r\nContent-Length: 1\r\n\r\ny",
         false,
         R::Complete,
         "y",
         {},
         u"200"_s},
        {"bad content length",
         "HTTP/1.1 200 OK\r\nContent-Length: 12x\r\n\r\n",
         false,
         R::Failed,
         {},
         QStringLiteral("HTTP error: bad Content-Length")},
        {"conflicting content lengths",
         "HTTP/1.1 200 OK\r\nContent-Length: 1\r\nContent-Length: 2\r\n\r\n",
         false,
         R::Failed,
         {},
         QStringLiteral("HTTP error: bad Content-Length")},
        {"length above the page bound",
         "HTTP/1.1 200 OK\r\nContent-Length: 67108865\r\n\r\n",
         false,
         R::Failed,
         {},
         QStringLiteral("HTTP error: page larger than 64 MiB")},
        {"304 has no body",
         "HTTP/1.1 304 Not Modified\r\nContent-Length: 40\r\n\r\n",
         false,
         R::Complete,
         "",
         {},
         u"304"_s},
    };
}

// These are the three ways the same bytes are sliced before they reach the reader.
enum class Cut { Whole, Lines, Bytes };

// Each call builds a fresh reader and feeds it the bytes in the chosen slices. The results of feed
// are ignored, because the test reads the final state through result() afterwards.
SOHTTPResponse play(const QByteArray &bytes, bool closeAfter, Cut cut) {
    SOHTTPResponse r;
    // Every test here calls reset() before the first feed.
    r.reset();
    if (cut == Cut::Whole) {
        r.feed(bytes.constData(), bytes.size());
    } else {
        qsizetype pos = 0;
        while (pos < bytes.size()) {
            qsizetype n = 1;
            if (cut == Cut::Lines) {
                const qsizetype lf = bytes.indexOf('\n', pos);
                // A Lines slice runs up to and including the next '\n', or to the end if none is
                // left. For "ab\ncd", pos 0 finds lf 2 and gives n 3; pos 3 finds no lf and gives
                // the last 2 bytes.
                n = lf < 0 ? bytes.size() - pos : lf + 1 - pos;
            }
            r.feed(bytes.constData() + pos, n);
            pos += n;
        }
    }
    // finish() is called only when the peer hangs up. It completes a body read up to the close and
    // fails anything still waiting for its framing.
    if (closeAfter)
        r.finish();
    return r;
}

class HTTPResponse : public ::testing::TestWithParam<ResponseCase> {};

// Each row is played three times, and every cut must give the same result, body, error and code.
TEST_P(HTTPResponse, ReadsTheSameWhateverTheCut) {
    const ResponseCase &c = GetParam();
    for (Cut cut : {Cut::Whole, Cut::Lines, Cut::Bytes}) {
        // The trace shows the cut as its number: 0 whole, 1 by lines, 2 by bytes.
        SCOPED_TRACE(int(cut));
        const SOHTTPResponse r = play(c.bytes, c.closeAfter, cut);
        // A wrong result ends this cut at once, and the reader's error text is printed with the
        // failure.
        ASSERT_EQ(r.result(), c.result) << r.error().toStdString();
        if (c.result == SOHTTPResponse::Complete) {
            EXPECT_EQ(r.body(), c.body);
        }
        EXPECT_EQ(r.error(), c.error);
        if (!c.code.isEmpty()) {
            EXPECT_EQ(r.statusCode(), c.code);
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Cases, HTTPResponse, ::testing::ValuesIn(cases()), vltest::RowName());

// Each header value is the text after the first colon, with blanks at both ends trimmed, so the
// Location keeps its later colons. Header names match in any case. Both Set-Cookie lines are kept,
// in order. The status-like text in the Via value does not replace the real status line.
TEST(HTTPResponseHeaders, ValuesAreTheTrimmedTextAfterTheFirstColon) {
    const QByteArray bytes = "HTTP/1.1 302 Found\r\n"
                             "location:http://h:81/a:b  \r\n"
                             "WWW-Authenticate:   Digest realm=\"r\"\r\n"
                             "Set-Cookie:a=1\r\n"
                             "SET-COOKIE: b=2; path=/\r\n"
                             "Via: HTTP/1.1 200 proxy\r\n"
                             "Content-Length: 0\r\n\r\n";
    SOHTTPResponse r;
    r.reset();
    // Content-Length 0 lets feed return Complete without any finish().
    ASSERT_EQ(r.feed(bytes.constData(), bytes.size()), SOHTTPResponse::Complete);
    EXPECT_EQ(r.statusCode(), QStringLiteral("302"));
    EXPECT_EQ(r.statusText(), QStringLiteral("Found"));
    EXPECT_EQ(r.location(), QStringLiteral("http://h:81/a:b"));
    EXPECT_TRUE(r.challenged());
    EXPECT_EQ(r.challenge(), QStringLiteral("Digest realm=\"r\""));
    EXPECT_EQ(r.cookies(), (QStringList{QStringLiteral("a=1"), QStringLiteral("b=2; path=/")}));
}

// After a header name, 32768-byte blocks of 'a' arrive with no line end. The reader must fail
// within 10 blocks, that is by 327680 bytes, rather than hold the line without limit.
TEST(HTTPResponseBounds, AnEndlessHeaderLineFailsBounded) {
    SOHTTPResponse r;
    r.reset();
    const QByteArray start = "HTTP/1.1 200 OK\r\nX-Endless: ";
    r.feed(start.constData(), start.size());
    const QByteArray block(32768, 'a');
    SOHTTPResponse::Result result = SOHTTPResponse::NeedMore;
    int blocks = 0;
    // The cap of 1000 blocks ends the loop even if the reader never fails.
    while (result == SOHTTPResponse::NeedMore && blocks < 1000) {
        result = r.feed(block.constData(), block.size());
        ++blocks;
    }
    EXPECT_EQ(result, SOHTTPResponse::Failed);
    EXPECT_EQ(r.error(), QStringLiteral("HTTP error: response header too long"));
    EXPECT_LE(blocks, 10);
}

// A page is held only up to its bound, the reader's own or a caller's tighter one, however it
// is framed; past it the response fails as soon as that is certain, saying why.
TEST(HTTPResponseBounds, APageAboveItsBoundFails) {
    // The bound rows below are counted in 1 MiB blocks.
    const qsizetype mib = 1024 * 1024;
    const QByteArray block(mib, 'b');
    const struct {
        const char *name;
        qsizetype bound;
        QByteArray head;
        bool chunked;
        int blocks; // offered, 1 MiB each
        SOHTTPResponse::Result result;
        int taken; // blocks fed before the result
    } rows[] = {
        {"to the end of the stream, reader's bound", SOHTTPResponse::kMaxPage, "HTTP/1.0 200 OK\r\n\r\n",
         false, 100, SOHTTPResponse::Failed, 65},
        {"to the end of the stream, a caller's bound", mib, "HTTP/1.0 200 OK\r\n\r\n", false, 100,
         SOHTTPResponse::Failed, 2},
        {"a length past the bound, refused at once", mib,
         "HTTP/1.1 200 OK\r\nContent-Length: 1048577\r\n\r\n", false, 2, SOHTTPResponse::Failed, 0},
        {"a length at the bound", mib, "HTTP/1.1 200 OK\r\nContent-Length: 1048576\r\n\r\n", false, 1,
         SOHTTPResponse::Complete, 1},
        {"chunks past the bound", mib, "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n", true, 100,
         SOHTTPResponse::Failed, 2},
    };
    for (const auto &row : rows) {
        SCOPED_TRACE(row.name);
        SOHTTPResponse r;
        r.reset(false, row.bound);
        // The head is fed alone, so a Content-Length past the bound fails here and the loop never
        // runs, which gives taken 0.
        SOHTTPResponse::Result result = r.feed(row.head.constData(), row.head.size());
        int taken = 0;
        while (result == SOHTTPResponse::NeedMore && taken < row.blocks) {
            const QByteArray piece =
                row.chunked ? QByteArray::number(block.size(), 16) + "\r\n" + block + "\r\n" : block;
            result = r.feed(piece.constData(), piece.size());
            ++taken;
        }
        EXPECT_EQ(result, row.result);
        EXPECT_EQ(taken, row.taken);
        // tooLarge() must report exactly the rows that fail on the bound.
        EXPECT_EQ(r.tooLarge(), row.result == SOHTTPResponse::Failed);
        if (row.result == SOHTTPResponse::Failed) {
            // The error names the bound in whole MiB, here 1 or the reader's own 64.
            EXPECT_EQ(r.error(), QStringLiteral("HTTP error: page larger than %1 MiB").arg(row.bound / mib));
            EXPECT_LE(r.body().size(), row.bound);
        } else {
            EXPECT_EQ(r.body().size(), row.bound);
        }
        // Besides the body's size, its allocated capacity must also stay within the bound.
        EXPECT_LE(r.body().capacity(), row.bound);
    }
}

// A caller may keep the first part of a longer page instead: the response completes once it
// holds the bound and more is certain to follow, however the page is framed, and holds no
// more memory than the bound. A page that ends at its bound is whole.
TEST(HTTPResponseBounds, WithCutAPageKeepsItsFirstPartUpToTheBound) {
    // The stream is fed 700 KiB at a time, so in every row the first piece falls short of the 1
    // MiB bound and the second holds it or reaches the stream's end; hence pieces is always 2.
    const qsizetype bound = 1024 * 1024;
    const qsizetype piece = 700 * 1024; // bytes fed at a time, so the cut falls inside one
    // The letters repeat every 23 bytes, so a byte that is dropped, doubled or moved changes the
    // body compared below.
    const auto body = [](qsizetype size) {
        QByteArray b(size, Qt::Uninitialized);
        for (qsizetype i = 0; i < size; ++i)
            b[i] = char('a' + i % 23);
        return b;
    };
    // The body is split into chunks of at most `chunk` bytes, each with its size in hex and its CR
    // LF, with the final one shorter; the last chunk "0\r\n\r\n" closes the stream.
    const auto chunked = [](const QByteArray &b, qsizetype chunk) {
        QByteArray out;
        for (qsizetype at = 0; at < b.size(); at += chunk)
            out +=
                QByteArray::number(std::min(chunk, b.size() - at), 16) + "\r\n" + b.mid(at, chunk) + "\r\n";
        return out + "0\r\n\r\n";
    };
    const QByteArray plain = "HTTP/1.0 200 OK\r\n\r\n";
    const QByteArray chunkedHead = "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n";
    const auto length = [](qsizetype n) {
        return "HTTP/1.1 200 OK\r\nContent-Length: " + QByteArray::number(n) + "\r\n\r\n";
    };
    const struct {
        const char *name;
        QByteArray stream;
        bool closeAfter; // the peer hangs up after the stream
        // cut is whether the reader must report that it stopped at the bound rather than at the
        // page's end.
        bool cut;
        int pieces; // fed before the result
    } rows[] = {
        {"to the end of the stream, past the bound", plain + body(3 * bound), true, true, 2},
        {"to the end of the stream, at the bound", plain + body(bound), true, false, 2},
        {"a length past the bound", length(3 * bound) + body(3 * bound), false, true, 2},
        {"a length at the bound", length(bound) + body(bound), false, false, 2},
        {"a length one past the bound, cut once the bound is held", length(bound + 1) + body(bound), false,
         true, 2},
        {"chunks past the bound", chunkedHead + chunked(body(3 * bound), piece), false, true, 2},
        {"one chunk larger than the bound", chunkedHead + chunked(body(3 * bound), 3 * bound), false, true,
         2},
        {"chunks up to the bound", chunkedHead + chunked(body(bound), piece), false, false, 2},
    };
    for (const auto &row : rows) {
        SCOPED_TRACE(row.name);
        SOHTTPResponse r;
        r.reset(false, bound, SOHTTPResponse::PastBound::Cut);
        SOHTTPResponse::Result result = SOHTTPResponse::NeedMore;
        int pieces = 0;
        // Feeding stops at the first result other than NeedMore or at the end of the stream; the
        // last piece may be shorter.
        for (qsizetype at = 0; result == SOHTTPResponse::NeedMore && at < row.stream.size(); at += piece) {
            result = r.feed(row.stream.constData() + at, std::min(piece, row.stream.size() - at));
            ++pieces;
        }
        // Only a plain body that ends at its bound and is still waiting needs the hang-up to
        // complete.
        if (row.closeAfter && result == SOHTTPResponse::NeedMore)
            result = r.finish();
        ASSERT_EQ(result, SOHTTPResponse::Complete) << r.error().toStdString();
        EXPECT_EQ(pieces, row.pieces);
        EXPECT_EQ(r.cut(), row.cut);
        EXPECT_FALSE(r.tooLarge());
        // Cut or whole, the body is the same first bound bytes of the pattern.
        EXPECT_EQ(r.body(), body(bound));
        EXPECT_LE(r.body().capacity(), bound);
        // Complete is final: what still arrives is not read.
        EXPECT_EQ(r.feed("more", 4), SOHTTPResponse::Complete);
        EXPECT_EQ(r.body().size(), bound);
    }
}

// The worked example of RFC 2617, section 3.5.
TEST(HTTPDigest, RFC2617Example) {
    // The HA1 is built from the user, realm, password, nonce and cnonce; the response then
    // combines it with the nonce, nc, cnonce, qop "auth", the method and the URI.
    HASHHEX ha1, response;
    DigestCalcHA1("md5", "Mufasa", "testrealm@host.com", "Circle Of Life",
                  "dcd98b7102dd2f0e8b11d0f600bfb0c093", "0a4f113b", ha1);
    DigestCalcResponse(ha1, "dcd98b7102dd2f0e8b11d0f600bfb0c093", "00000001", "0a4f113b", "auth", "GET",
                       "/dir/index.html", "", response);
    EXPECT_STREQ(response, "6629fae49393a05397450978507c4ef1");
}

// The two calls differ only in nc and cnonce, which this form leaves out, so both give the same
// response. Its 32 characters are the hex of a 16-byte MD5.
TEST(HTTPDigest, WithoutQopTheOldFormIsUsed) {
    // RFC 2069's response: MD5(HA1:nonce:HA2), cnonce and nc left out.
    HASHHEX ha1, response, again;
    DigestCalcHA1("MD5", "u", "r", "p", "n", "c1", ha1);
    DigestCalcResponse(ha1, "n", "00000001", "c1", "", "GET", "/x", "", response);
    DigestCalcResponse(ha1, "n", "00000099", "c2", "", "GET", "/x", "", again);
    EXPECT_STREQ(response, again);
    EXPECT_EQ(std::strlen(response), 32u);
}

} // namespace
