// The socket layer against a scripted peer on this process's own loopback address: line
// assembly across reads, the full buffer, compaction, end of stream, certificate checks,
// writes to a closed peer and a slow reader, and the time-out scale.

#include "LineClient.h"

#include "ScriptedPeer.h"
#include "ServerProcess.h"
#include "StepMeter.h"
#include "TestCA.h"
#include "TestNames.h"

#include <QElapsedTimer>
#include <QEventLoop>
#include <QHostAddress>
#include <QSignalSpy>
#include <QTest>
#include <QTimer>
#include <gtest/gtest.h>

#include <openssl/bio.h>
#include <openssl/ssl.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <csignal>
#include <thread>

namespace {

QString dialogue(const char *name) {
    return QStringLiteral(VL_TEST_DATA_DIR "/dialogues/") + QString::fromLatin1(name) +
           QStringLiteral(".txt");
}

enum class Link { Plain, Tls };

std::string linkName(const ::testing::TestParamInfo<Link> &info) {
    return info.param == Link::Plain ? "Plain" : "Tls";
}

class SSLSocketLink : public ::testing::TestWithParam<Link> {
protected:
    void SetUp() override {
        // Waits of 30 s become 3 s: nothing here times out on purpose, and a loaded machine
        // must not make a handshake time out either.
        SOSSLSocket::setTimeoutScale(0.1);
        if (GetParam() == Link::Tls) {
            const auto &ca = vltest::TestCA::instance();
            peer.setTls(ca.certFile(vltest::TestCA::Good), ca.keyFile(vltest::TestCA::Good));
        }
    }

    void play(const char *name) {
        peer.loadDialogue(dialogue(name));
        ASSERT_TRUE(peer.start());
        client.connectToHost(type(), peer.host(), peer.serverPort());
    }

    SOSSLSocket::SSLType type() const {
        return GetParam() == Link::Tls ? SOSSLSocket::SSLv23 : SOSSLSocket::NoSSL;
    }

    vltest::ScriptedPeer peer;
    LineClient client;
};

TEST_P(SSLSocketLink, AssemblesLinesAcrossReadsAndKeepsABareCR) {
    play("socket_line_assembly");
    ASSERT_TRUE(QTest::qWaitFor([&] { return client.eofCalls > 0 || !client.errors.isEmpty(); }, 20000));
    EXPECT_TRUE(client.errors.isEmpty()) << client.errors.join(u'|').toStdString();
    const QList<QByteArray> want{"split over many reads", "bare\rCR stays", "", "LF only",
                                 QByteArray("nul\0inside", 10)};
    EXPECT_EQ(client.lines, want);
    EXPECT_TRUE(client.atEOF());
    // The unterminated tail stays buffered; the owner hears of the end once per read.
    QByteArray rest;
    EXPECT_FALSE(client.readLine(rest));
    EXPECT_EQ(client.available(), int(qstrlen("tail without end")));
}

TEST_P(SSLSocketLink, LongLinesComeWholeUpToTheLongestAndAreCutPastIt) {
    play("socket_long_lines");
    ASSERT_TRUE(QTest::qWaitFor([&] { return client.eofCalls > 0; }, 20000));
    const int most = int(LineBound::kMaxLine);
    struct Want {
        const char *what;
        QByteArray line;
        bool cut;
    };
    const Want want[] = {
        {"buffer full, then a CR inside", QByteArray(32000, 'a') + "\rb", false},
        {"exactly the longest line", QByteArray(most, 'b'), false},
        {"2 MiB", QByteArray(most, 'c'), true},
        {"the line after a cut one", "next", false},
        {"one byte past the longest", QByteArray(most, 'd'), true},
        {"the longest and a CR before CR LF", QByteArray(most, 'e'), true},
        {"2 MiB and a dot", QByteArray(most, 'f'), true},
        {"an empty line after the skipped rest", "", false},
        {"the last", "last", false},
    };
    ASSERT_EQ(client.lines.size(), std::size(want));
    for (size_t i = 0; i < std::size(want); ++i) {
        SCOPED_TRACE(want[i].what);
        EXPECT_EQ(client.lines[i].size(), want[i].line.size());
        EXPECT_TRUE(client.lines[i] == want[i].line);
        EXPECT_EQ(client.cuts[i], want[i].cut);
    }
    EXPECT_TRUE(client.errors.isEmpty()) << client.errors.join(u'|').toStdString();
}

TEST_P(SSLSocketLink, MovesUntakenBytesToTheFrontWhenTheBufferFills) {
    client.hold = true;
    play("socket_compaction");
    // Nothing is taken until the buffer is full and the reader stops.
    ASSERT_TRUE(QTest::qWaitFor([&] { return client.available() == SOSSLSocket::kBufferSize; }, 20000));
    QList<QByteArray> got;
    QByteArray line;
    ASSERT_TRUE(QTest::qWaitFor(
        [&] {
            while (client.readLine(line))
                got.append(line);
            return got.size() == 3;
        },
        20000));
    EXPECT_EQ(got[0], QByteArray(20000, 'x'));
    EXPECT_EQ(got[1], QByteArray(20000, 'y'));
    EXPECT_EQ(got[2], QByteArray("last"));
}

TEST_P(SSLSocketLink, APeerThatHangsUpIsSeenOnceAsEndOfStream) {
    play("socket_hang_up");
    ASSERT_TRUE(QTest::qWaitFor([&] { return client.eofCalls > 0; }, 20000));
    QTest::qWait(100);
    EXPECT_EQ(client.eofCalls, 1);
    EXPECT_EQ(client.lines, QList<QByteArray>{"bye"});
    EXPECT_TRUE(client.errors.isEmpty());
}

TEST_P(SSLSocketLink, WritingToAPeerThatHungUpNeitherKillsNorSucceeds) {
    // Default SIGPIPE disposition: a write that raised it would end the test binary.
    auto old = std::signal(SIGPIPE, SIG_DFL);
    play("socket_hang_up");
    ASSERT_TRUE(QTest::qWaitFor([&] { return client.eofCalls > 0; }, 20000));
    QTest::qWait(50);
    bool refused = false;
    for (int i = 0; i < 20 && !refused; ++i) {
        refused = !client.writeCommand(QStringLiteral("NOOP"), {}, 60);
        QTest::qWait(10);
    }
    std::signal(SIGPIPE, old);
    EXPECT_TRUE(refused);
}

TEST_P(SSLSocketLink, AMegabyteGoesOutInPiecesToASlowReader) {
    play("socket_slow_reader");
    ASSERT_TRUE(QTest::qWaitFor([&] { return client.isConnected; }, 20000));
    const QByteArray big(1024 * 1024, 'm');
    ASSERT_TRUE(client.writeData(big, {}, 60));
    ASSERT_TRUE(QTest::qWaitFor([&] { return !client.lines.isEmpty() || !client.errors.isEmpty(); }, 60000));
    EXPECT_TRUE(client.errors.isEmpty()) << client.errors.join(u'|').toStdString();
    EXPECT_EQ(client.lines, QList<QByteArray>{"done"});
    EXPECT_EQ(peer.rawBytes(), big.size() + 2);
}

TEST_P(SSLSocketLink, ACommandHoldingALineEndIsRefusedUnsent) {
    play("socket_slow_reader");
    ASSERT_TRUE(QTest::qWaitFor([&] { return client.isConnected; }, 20000));
    for (const QString &bad : {QStringLiteral("USER a\r\nDELE 1"), QStringLiteral("PASS a\nb"),
                               QStringLiteral("PASS a") + QChar(0) + QStringLiteral("b")}) {
        EXPECT_FALSE(client.writeCommand(bad, {}, 60));
    }
    // A batch of pipelined commands: only whole CR LF lines.
    for (const QByteArray &bad : {QByteArray("TOP 1 200\r\nTOP 2\n200\r\n"), QByteArray("TOP 1\r200\r\n"),
                                  QByteArray("TOP 1 200"), QByteArray("TOP 1\0 200\r\n", 12), QByteArray()}) {
        EXPECT_FALSE(client.writeCommands(bad, {}, 60)) << bad.toStdString();
    }
    EXPECT_TRUE(client.error().isEmpty());
    EXPECT_FALSE(client.timeoutActive());
}

INSTANTIATE_TEST_SUITE_P(Links, SSLSocketLink, ::testing::Values(Link::Plain, Link::Tls), linkName);

// ---------------------------------------------------------------- records cut in two

// A TLS server on a thread of its own (so that its work is not the client's thread's) that
// sends each line as one record cut in two: the first half, a silence, then the rest, as a
// slow link delivers a record in several segments. A peer that hangs up mid record ends the
// connection after the first half of its last record (a FIN, no TLS goodbye).
class CutRecordPeer {
public:
    enum Ending { StaysOpen, HangsUpMidRecord };

    CutRecordPeer(QList<QByteArray> lines, int silenceMs, Ending ending = StaysOpen)
        : m_lines(std::move(lines)), m_silenceMs(silenceMs), m_ending(ending) {
        const auto &ca = vltest::TestCA::instance();
        m_cert = ca.certFile(vltest::TestCA::Good).toStdString();
        m_key = ca.keyFile(vltest::TestCA::Good).toStdString();
        m_listener = ::socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(vltest::ownLoopbackAddress().toIPv4Address());
        socklen_t length = sizeof address;
        if (m_listener < 0 || ::bind(m_listener, reinterpret_cast<sockaddr *>(&address), length) != 0 ||
            ::listen(m_listener, 1) != 0 ||
            ::getsockname(m_listener, reinterpret_cast<sockaddr *>(&address), &length) != 0)
            return;
        m_port = ntohs(address.sin_port);
        m_thread = std::thread([this] { serve(); });
    }
    ~CutRecordPeer() {
        // Ends the wait for the client's close, or for a client that never came.
        ::shutdown(m_listener, SHUT_RDWR);
        if (m_client >= 0)
            ::shutdown(m_client, SHUT_RDWR);
        if (m_thread.joinable())
            m_thread.join();
        ::close(m_listener);
    }
    [[nodiscard]] quint16 port() const { return m_port; }

private:
    void serve() {
        m_client = ::accept(m_listener, nullptr, nullptr);
        if (m_client < 0)
            return;
        SSL_CTX *ctx = SSL_CTX_new(TLS_server_method());
        // No session tickets: every record after the handshake is one of the lines.
        SSL_CTX_set_num_tickets(ctx, 0);
        SSL *ssl = nullptr;
        if (SSL_CTX_use_certificate_chain_file(ctx, m_cert.c_str()) == 1 &&
            SSL_CTX_use_PrivateKey_file(ctx, m_key.c_str(), SSL_FILETYPE_PEM) == 1) {
            ssl = SSL_new(ctx);
            SSL_set_fd(ssl, m_client);
        }
        if (ssl && SSL_accept(ssl) == 1) {
            // From here the records are written to memory, and sent by hand in two pieces.
            BIO *out = BIO_new(BIO_s_mem());
            SSL_set0_wbio(ssl, out);
            for (qsizetype i = 0; i < m_lines.size(); ++i) {
                const QByteArray text = m_lines.at(i) + "\r\n";
                SSL_write(ssl, text.constData(), int(text.size()));
                char *bytes = nullptr;
                const long size = BIO_get_mem_data(out, &bytes);
                const QByteArray record(bytes, int(size));
                (void)BIO_reset(out);
                const qsizetype half = record.size() / 2;
                ::send(m_client, record.constData(), size_t(half), MSG_NOSIGNAL);
                std::this_thread::sleep_for(std::chrono::milliseconds(m_silenceMs));
                if (m_ending == HangsUpMidRecord && i == m_lines.size() - 1) {
                    ::shutdown(m_client, SHUT_WR);
                    break;
                }
                ::send(m_client, record.constData() + half, size_t(record.size() - half), MSG_NOSIGNAL);
            }
            // Open and silent until the client goes.
            char byte;
            while (::recv(m_client, &byte, 1, 0) > 0) {
            }
        }
        SSL_free(ssl);
        SSL_CTX_free(ctx);
        ::close(m_client);
    }

    QList<QByteArray> m_lines;
    int m_silenceMs;
    Ending m_ending;
    std::string m_cert;
    std::string m_key;
    int m_listener = -1;
    int m_client = -1;
    quint16 m_port = 0;
    std::thread m_thread;
};

TEST(SSLSocketRecords, HalfARecordWaitsForTheRestWithoutWork) {
    // Two replies, each after 0.75 s of silence in the middle of its record: the client's
    // thread has nothing to decrypt until the rest arrives, and spends next to nothing on the
    // wait (a reader that came back for the held half would spin for the whole 1.5 s).
    SOSSLSocket::setTimeoutScale(0.1);
    CutRecordPeer peer({"+OK ready", "+OK second"}, 750);
    ASSERT_NE(peer.port(), 0);
    LineClient client;
    const double start = vltest::StepMeter::threadMs();
    client.connectToHost(SOSSLSocket::SSLv23, vltest::ownLoopbackAddress().toString(), peer.port());
    // The loop runs as the window's does, never sleeping between its turns (a wait that sleeps
    // would hide a reader that keeps coming back).
    QEventLoop loop;
    QTimer check;
    QObject::connect(&check, &QTimer::timeout, &loop, [&] {
        if (client.lines.size() == 2 || !client.errors.isEmpty())
            loop.quit();
    });
    check.start(10);
    QTimer::singleShot(20000, &loop, &QEventLoop::quit);
    loop.exec();
    const double spent = vltest::StepMeter::threadMs() - start;
    EXPECT_TRUE(client.errors.isEmpty()) << client.errors.join(u'|').toStdString();
    EXPECT_EQ(client.lines, (QList<QByteArray>{"+OK ready", "+OK second"}));
    EXPECT_LT(spent, 300) << "ms of the client's thread over 1.5 s of silence";
}

TEST(SSLSocketRecords, AHangUpMidRecordIsOneEndWithoutWork) {
    // A whole reply, then half of the next record and the peer's hang-up: the half can never
    // be completed. The client hears of the end at once and once, and then its thread has
    // nothing to do, whether it reads along or holds its reading (as a mail client does while
    // it parses a long text aside); a held client finds the end waiting when it reads on.
    SOSSLSocket::setTimeoutScale(0.1);
    struct Row {
        const char *name;
        bool hold;
    };
    for (const Row &row : {Row{"reading", false}, Row{"reading held", true}}) {
        SCOPED_TRACE(row.name);
        CutRecordPeer peer({"+OK ready", "+OK never whole"}, 50, CutRecordPeer::HangsUpMidRecord);
        ASSERT_NE(peer.port(), 0);
        LineClient client;
        client.hold = row.hold;
        client.connectToHost(SOSSLSocket::SSLv23, vltest::ownLoopbackAddress().toString(), peer.port());
        // The loop runs as the window's does, never sleeping between its turns.
        QEventLoop loop;
        QTimer check;
        QObject::connect(&check, &QTimer::timeout, &loop, [&] {
            if (client.atEOF() || !client.errors.isEmpty())
                loop.quit();
        });
        check.start(10);
        QTimer::singleShot(20000, &loop, &QEventLoop::quit);
        loop.exec();
        check.stop();
        ASSERT_TRUE(client.atEOF()) << "the hang-up was never seen";
        const int calls = client.readyCalls;
        const double start = vltest::StepMeter::threadMs();
        QTimer::singleShot(1000, &loop, &QEventLoop::quit);
        loop.exec();
        const double spent = vltest::StepMeter::threadMs() - start;
        EXPECT_EQ(client.readyCalls, calls) << "the owner was called again after the end";
        EXPECT_LT(spent, 200) << "ms of the client's thread over 1 s after the end";
        if (row.hold)
            client.release();
        EXPECT_TRUE(client.errors.isEmpty()) << client.errors.join(u'|').toStdString();
        EXPECT_EQ(client.lines, QList<QByteArray>{"+OK ready"});
        EXPECT_EQ(client.eofCalls, 1);
    }
}

// ---------------------------------------------------------------- connecting

TEST(SSLSocketConnect, ANameThatDoesNotResolveIsHostNotFound) {
    LineClient client;
    client.connectToHost(SOSSLSocket::NoSSL, QStringLiteral("no-such-host.invalid"), 110);
    ASSERT_TRUE(QTest::qWaitFor([&] { return !client.errors.isEmpty(); }, 30000));
    EXPECT_EQ(client.errors, QStringList{QStringLiteral("Host not found")});
    EXPECT_EQ(client.linkState(), SOSSLSocket::LinkState::None);
}

TEST(SSLSocketConnect, APortWithoutListenerCannotBeConnected) {
    // Bind and close: the port is free and nothing listens on it.
    quint16 port = 0;
    {
        QTcpServer s;
        ASSERT_TRUE(s.listen(vltest::ownLoopbackAddress(), 0));
        port = s.serverPort();
    }
    LineClient client;
    client.connectToHost(SOSSLSocket::NoSSL, vltest::ownLoopbackAddress().toString(), port);
    ASSERT_TRUE(QTest::qWaitFor([&] { return !client.errors.isEmpty(); }, 20000));
    EXPECT_EQ(client.errors, QStringList{QStringLiteral("Cannot connect to host")});
    EXPECT_EQ(client.linkState(), SOSSLSocket::LinkState::None);
}

TEST(SSLSocketConnect, CloseAbandonsAPendingLookup) {
    LineClient client;
    client.connectToHost(SOSSLSocket::NoSSL, QStringLiteral("localhost"), 1);
    client.close();
    QTest::qWait(300);
    EXPECT_EQ(client.linkState(), SOSSLSocket::LinkState::None);
    EXPECT_TRUE(client.errors.isEmpty());
    EXPECT_FALSE(client.isConnected);
}

struct CertCase {
    std::string name;
    vltest::TestCA::Kind kind;
    SOSSLSocket::SSLType type;
    // Reached by this name or address, the peer listening on 127.0.0.1; empty: by the peer's
    // own address.
    QString host;
    QString error; // empty: the handshake succeeds
};

class SSLSocketCertificates : public ::testing::TestWithParam<CertCase> {};

TEST_P(SSLSocketCertificates, VerifiesChainAndNameOrAddress) {
    const CertCase &c = GetParam();
    const auto &ca = vltest::TestCA::instance();
    vltest::ScriptedPeer peer;
    peer.setTls(ca.certFile(c.kind), ca.keyFile(c.kind));
    peer.setDialogue(QStringLiteral("S: hello\n"));
    if (!c.host.isEmpty())
        ASSERT_TRUE(peer.listen(QHostAddress::LocalHost, 0));
    else
        ASSERT_TRUE(peer.start());
    LineClient client;
    client.connectToHost(c.type, c.host.isEmpty() ? peer.host() : c.host, peer.serverPort());
    ASSERT_TRUE(QTest::qWaitFor([&] { return !client.lines.isEmpty() || !client.errors.isEmpty(); }, 20000));
    if (c.error.isEmpty()) {
        EXPECT_TRUE(client.errors.isEmpty()) << client.errors.join(u'|').toStdString();
        EXPECT_EQ(client.lines, QList<QByteArray>{"hello"});
        EXPECT_TRUE(client.isSSL());
    } else {
        EXPECT_EQ(client.errors, QStringList{QStringLiteral("Cannot establish SSL connection: ") + c.error});
        EXPECT_FALSE(client.isConnected);
        EXPECT_EQ(client.linkState(), SOSSLSocket::LinkState::None);
    }
}

INSTANTIATE_TEST_SUITE_P(
    Kinds, SSLSocketCertificates,
    ::testing::ValuesIn(std::vector<CertCase>{
        {"type 1 good", vltest::TestCA::Good, SOSSLSocket::SSLv2, {}, {}},
        {"type 2 good", vltest::TestCA::Good, SOSSLSocket::SSLv3, {}, {}},
        {"type 3 good", vltest::TestCA::Good, SOSSLSocket::SSLv23, {}, {}},
        {"type 4 good", vltest::TestCA::Good, SOSSLSocket::TLSv1, {}, {}},
        {"good by name", vltest::TestCA::Good, SOSSLSocket::SSLv23, QStringLiteral("localhost"), {}},
        {"other address",
         vltest::TestCA::OtherName,
         SOSSLSocket::SSLv23,
         {},
         QStringLiteral("IP address mismatch")},
        {"other name", vltest::TestCA::OtherName, SOSSLSocket::SSLv23, QStringLiteral("localhost"),
         QStringLiteral("hostname mismatch")},
        // Forms of an address that only some parsers take as one: the
        // certificate is checked against them as a name, never not at all.
        {"other name reached as 127.1", vltest::TestCA::OtherName, SOSSLSocket::SSLv23,
         QStringLiteral("127.1"), QStringLiteral("hostname mismatch")},
        {"other name reached as 2130706433", vltest::TestCA::OtherName, SOSSLSocket::SSLv23,
         QStringLiteral("2130706433"), QStringLiteral("hostname mismatch")},
        {"untrusted",
         vltest::TestCA::Untrusted,
         SOSSLSocket::SSLv23,
         {},
         QStringLiteral("self-signed certificate")},
    }),
    vltest::RowName());

// ---------------------------------------------------------------- time-outs

TEST(SSLSocketTimeout, EveryWaitPassesThroughTheScale) {
    SOSSLSocket::setTimeoutScale(0.001);
    EXPECT_EQ(SOSSLSocket::scaled(0), 0);
    EXPECT_EQ(SOSSLSocket::scaled(60000), 60);
    EXPECT_EQ(SOSSLSocket::scaled(1), 1);
    LineClient client;
    client.setTimeout(60000, {});
    ASSERT_TRUE(QTest::qWaitFor([&] { return client.timeouts == 1; }, 5000));
    client.setTimeout(60000, {});
    client.cancelTimeout();
    QTest::qWait(200);
    EXPECT_EQ(client.timeouts, 1);
    SOSSLSocket::setTimeoutScale(1);
    EXPECT_EQ(SOSSLSocket::scaled(30000), 30000);
}

TEST(SSLSocketTimeout, ReArmingMovesTheDeadlineEitherWay) {
    SOSSLSocket::setTimeoutScale(1);
    LineClient client;
    // A shorter wait after a longer one runs out at the shorter one.
    QElapsedTimer since;
    since.start();
    client.setTimeout(60000, {});
    client.setTimeout(100, {});
    ASSERT_TRUE(QTest::qWaitFor([&] { return client.timeouts == 1; }, 5000));
    EXPECT_LT(since.elapsed(), 5000);
    EXPECT_FALSE(client.timeoutActive());
    // Re-armed before it runs out, it waits the whole new wait from then on, and once: the
    // first deadline, 400 ms after the re-arm, passes without a time-out. A loaded machine may
    // oversleep past that deadline before the re-arm; then the time-out has come and the step
    // is tried again.
    bool rearmed = false;
    int before = client.timeouts;
    for (int attempt = 0; attempt < 5 && !rearmed; ++attempt) {
        before = client.timeouts;
        client.setTimeout(1000, {});
        QTest::qWait(600);
        rearmed = client.timeouts == before;
        if (rearmed) {
            since.start();
            client.setTimeout(1000, {});
        }
    }
    ASSERT_TRUE(rearmed) << "never re-armed before the first deadline";
    EXPECT_TRUE(client.timeoutActive());
    ASSERT_TRUE(QTest::qWaitFor([&] { return client.timeouts == before + 1; }, 5000));
    EXPECT_GE(since.elapsed(), 990);
    QTest::qWait(300);
    EXPECT_EQ(client.timeouts, before + 1);
}

TEST(SSLSocketError, AnEmptyTextIsStoredWithoutSignal) {
    LineClient client;
    QSignalSpy spy(&client, &SOSSLSocket::sigError);
    client.setError(QStringLiteral("x"), false);
    client.setError(QString(), true);
    EXPECT_EQ(spy.count(), 0);
    EXPECT_TRUE(client.error().isEmpty());
    client.setError(QStringLiteral("y"), true);
    EXPECT_EQ(spy.count(), 1);
}

TEST(SSLSocketError, ServerTextIsCleanedAndCut) {
    const QString zeds(200, QLatin1Char('Z'));
    const QString ellipsis(QChar(0x2026));
    const QByteArray smiley("\xf0\x9f\x98\x80");
    struct Row {
        const char *name;
        QByteArray bytes;
        QString shown;
    };
    const Row rows[] = {
        {"plain text as it is", "-ERR mailbox locked", QStringLiteral("-ERR mailbox locked")},
        {"control bytes",
         QByteArray("a\0b\x01"
                    "c\x7f\td\x1b[31m",
                    13),
         QStringLiteral("a?b?c??d?[31m")},
        {"UTF-8 read as such", "caf\xc3\xa9", QStringLiteral("caf\u00e9")},
        {"C1 controls", "x\xc2\x85y\xc2\x9bz", QStringLiteral("x?y?z")},
        {"invalid sequences", "caf\xe9 \xff", QStringLiteral("caf? ?")},
        {"200 characters kept whole", zeds.toLatin1(), zeds},
        {"201 cut", zeds.toLatin1() + "Z", zeds + ellipsis},
        {"10 MB cut", QByteArray(10 * 1024 * 1024, 'Z'), zeds + ellipsis},
        {"characters, not bytes or units", smiley.repeated(300),
         QString::fromUtf8(smiley.repeated(200)) + ellipsis},
    };
    for (const Row &row : rows)
        EXPECT_EQ(SOSSLSocket::serverText(row.bytes), row.shown) << row.name;
}

} // namespace
