// A mail check (or a web-mail check, or one HTTP request) against a local server that never
// stops sending, and what it costs: the peak memory of the client's process and the longest
// time its event loop was held (a 10 ms timer that measures its own lateness: "stall", in
// wall time, which a loaded machine lengthens; "held", the loop thread's processor time for
// its longest step, one delivered event, which it does not), and the most memory the loop's
// thread touched for the first time in one step ("fresh", its minor page faults times the
// page size: what a step costs a machine whose fresh pages are dear). The check runs in a child
// process, which the parent watches and kills after the given seconds or past the memory cap, so a client
// that never returns to its event loop is still measured.
//
//   vl_hostile_bench [CASE|all] [SECONDS=20] [CAP_MB=2048] [SCALE=1]
//
// uidl: a POP3 UIDL listing that never ends; uidl-line: a UIDL line that never ends;
// imap-list: untagged answers to the IMAP listing's FETCH that never end; imap-login:
// untagged news instead of the answer to LOGIN, without end; top: a POP3 TOP answer that
// never ends; long-lines: a TOP answer of 2 MiB lines without end; smtp-ehlo: an SMTP reply
// to EHLO whose lines never end; drip: a UIDL listing without end, one byte a millisecond;
// uidl-long-ids: a UIDL listing without end of 100,000-byte unique ids; imap-long-uids: an IMAP
// listing of a million messages without end whose UIDs have 100,000 digits; imap-max-exists:
// untagged answers without end to the listing after the largest EXISTS; cram: a new CRAM-MD5
// challenge for every answer the secure IMAP login gives; hotmail-message: a web-mail message
// whose body never ends (listed from its first 16 MiB, and the check goes on to its end);
// hotmail-page: a web-mail gateway page that never ends; http-answer: an HTTP answer that
// never ends, to a request bounded at 1 MiB as the community lookup bounds its answers;
// hotmail-16mib: a web-mail message of 16 MiB with its Content-Length; pop3-16mib: a POP3
// message of 16 MiB answering TOP whole (kept up to what a listing keeps, and read to its end).
// These two end; the others never do.
// SCALE multiplies every protocol wait (0.01: a reply's deadline of 10 minutes is 6 s).

#include "IMAP4Socket.h"
#include "POP3Socket.h"
#include "SMTPSocket.h"
#include "SOHTTP.h"
#include "SOHotDAV.h"

#include "LoopWatch.h"

#include <QElapsedTimer>
#include <QTimer>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <memory>
#include <poll.h>
#include <string>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

#include <arpa/inet.h>
#include <netinet/in.h>

namespace {

enum class Flood {
    Uidl,
    UidlLine,
    ImapList,
    ImapLogin,
    Top,
    LongLines,
    SmtpEhlo,
    Drip,
    UidlLongIds,
    ImapLongUids,
    ImapMaxExists,
    Cram,
    HotmailMessage,
    HotmailPage,
    HttpAnswer,
    Hotmail16MiB,
    Pop3Message16MiB
};

struct CaseName {
    const char *name;
    Flood flood;
};
constexpr CaseName kCases[] = {{"uidl", Flood::Uidl},
                               {"uidl-line", Flood::UidlLine},
                               {"imap-list", Flood::ImapList},
                               {"imap-login", Flood::ImapLogin},
                               {"top", Flood::Top},
                               {"long-lines", Flood::LongLines},
                               {"smtp-ehlo", Flood::SmtpEhlo},
                               {"drip", Flood::Drip},
                               {"uidl-long-ids", Flood::UidlLongIds},
                               {"imap-long-uids", Flood::ImapLongUids},
                               {"imap-max-exists", Flood::ImapMaxExists},
                               {"cram", Flood::Cram},
                               {"hotmail-message", Flood::HotmailMessage},
                               {"hotmail-page", Flood::HotmailPage},
                               {"http-answer", Flood::HttpAnswer},
                               {"hotmail-16mib", Flood::Hotmail16MiB},
                               {"pop3-16mib", Flood::Pop3Message16MiB}};

constexpr size_t kMessageBytes = 16u << 20;

// A message of kMessageBytes: a header and lines of 78 letters, the last one shorter.
std::string sixteenMiB() {
    std::string text = "Subject: large\r\n\r\n";
    const std::string line = std::string(78, 'A') + "\r\n";
    while (text.size() + line.size() <= kMessageBytes)
        text += line;
    text.append(kMessageBytes - 2 - text.size(), 'B');
    return text + "\r\n";
}

bool sendAll(int fd, const std::string &bytes) {
    size_t done = 0;
    while (done < bytes.size()) {
        const ssize_t n = ::send(fd, bytes.data() + done, bytes.size() - done, MSG_NOSIGNAL);
        if (n <= 0)
            return false;
        done += size_t(n);
    }
    return true;
}

// Sends the unit over and over until the client goes away.
void flood(int fd, const std::string &unit) {
    std::string block;
    while (block.size() < (1u << 20))
        block += unit;
    while (sendAll(fd, block)) {
    }
}

// Sends the unit over and over, one byte a millisecond, until the client goes away.
void drip(int fd, const std::string &unit) {
    for (;;) {
        for (const char c : unit) {
            if (!sendAll(fd, std::string(1, c)))
                return;
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
    }
}

// One line from the client, without its line end; false when the client has gone.
bool readLine(int fd, std::string &pending, std::string &line) {
    for (;;) {
        const size_t lf = pending.find('\n');
        if (lf != std::string::npos) {
            line = pending.substr(0, lf);
            if (!line.empty() && line.back() == '\r')
                line.pop_back();
            pending.erase(0, lf + 1);
            return true;
        }
        char buffer[4096];
        const ssize_t n = ::recv(fd, buffer, sizeof buffer, 0);
        if (n <= 0)
            return false;
        pending.append(buffer, size_t(n));
    }
}

void pop3Server(int fd, Flood kind) {
    std::string pending;
    std::string line;
    if (!sendAll(fd, "+OK ready\r\n"))
        return;
    while (readLine(fd, pending, line)) {
        if (line.rfind("UIDL", 0) == 0) {
            if (kind == Flood::Uidl || kind == Flood::UidlLine || kind == Flood::Drip ||
                kind == Flood::UidlLongIds) {
                sendAll(fd, "+OK\r\n");
                if (kind == Flood::UidlLongIds) {
                    flood(fd, "1 " + std::string(100000, 'u') + "\r\n");
                } else if (kind == Flood::Drip) {
                    drip(fd, "1 uid\r\n");
                } else if (kind == Flood::UidlLine) {
                    sendAll(fd, "1 ");
                    flood(fd, "uid");
                } else {
                    flood(fd, "1 uid\r\n");
                }
                return;
            }
            sendAll(fd, "+OK\r\n1 uid-1\r\n.\r\n");
        } else if (line.rfind("LIST", 0) == 0) {
            sendAll(fd, "+OK\r\n1 100\r\n.\r\n");
        } else if (line.rfind("TOP", 0) == 0 && kind == Flood::Pop3Message16MiB) {
            sendAll(fd, "+OK\r\n" + sixteenMiB() + ".\r\n");
        } else if (line.rfind("TOP", 0) == 0) {
            sendAll(fd, "+OK\r\nSubject: flood\r\n\r\n");
            flood(fd, kind == Flood::LongLines ? std::string(2u << 20, 'A') + "\r\n"
                                               : std::string(78, 'A') + "\r\n");
            return;
        } else if (line.rfind("CAPA", 0) == 0) {
            sendAll(fd, "-ERR\r\n");
        } else {
            sendAll(fd, "+OK\r\n");
        }
    }
}

void imapServer(int fd, Flood kind) {
    std::string pending;
    std::string line;
    if (!sendAll(fd, "* OK ready\r\n"))
        return;
    while (readLine(fd, pending, line)) {
        const std::string tag = line.substr(0, line.find(' '));
        if (line.find(" AUTHENTICATE ") != std::string::npos) {
            // A new challenge for every answer, for ever.
            do {
                if (!sendAll(fd, "+ PDE4OTYuNjk3MTcwOTUyQHBvc3RvZmZpY2UucmVzdG9uLm1jaS5uZXQ+\r\n"))
                    return;
            } while (readLine(fd, pending, line));
            return;
        } else if (line.find(" LOGIN ") != std::string::npos && kind == Flood::ImapLogin) {
            flood(fd, "* OK still thinking\r\n");
            return;
        } else if (line.find(" LOGIN ") != std::string::npos) {
            sendAll(fd, tag + " OK [CAPABILITY IMAP4rev1] logged in\r\n");
        } else if (line.find(" SELECT ") != std::string::npos) {
            const std::string count = kind == Flood::ImapLongUids    ? "1000000"
                                      : kind == Flood::ImapMaxExists ? "2147483647"
                                                                     : "5";
            sendAll(fd, "* " + count + " EXISTS\r\n* OK [UIDVALIDITY 7] ok\r\n" + tag +
                            " OK [READ-WRITE] selected\r\n");
        } else if (line.find(" FETCH ") != std::string::npos) {
            if (kind == Flood::ImapLongUids)
                flood(fd, "* 1 FETCH (FLAGS () UID " + std::string(100000, '9') + ")\r\n");
            else
                flood(fd, "* 1 FETCH (FLAGS (\\Seen))\r\n");
            return;
        } else {
            sendAll(fd, tag + " OK done\r\n");
        }
    }
}

bool isImap(Flood kind) {
    return kind == Flood::ImapList || kind == Flood::ImapLogin || kind == Flood::ImapLongUids ||
           kind == Flood::ImapMaxExists || kind == Flood::Cram;
}

void smtpServer(int fd) {
    std::string pending;
    std::string line;
    if (!sendAll(fd, "220 ready ESMTP\r\n"))
        return;
    if (readLine(fd, pending, line))
        flood(fd, "250-MORE\r\n");
}

bool isHttp(Flood kind) {
    return kind == Flood::HotmailMessage || kind == Flood::HotmailPage || kind == Flood::HttpAnswer ||
           kind == Flood::Hotmail16MiB;
}

// One request a connection, as the client makes them: the gateway names its inbox, the inbox
// lists one message; the flood is the message, the gateway page or any other answer. No
// Content-Length: the body ends where the server hangs up, and this one never does.
void httpServer(int listener, Flood kind, int port) {
    for (;;) {
        const int fd = ::accept(listener, nullptr, nullptr);
        if (fd < 0)
            return;
        std::thread([fd, kind, port] {
            std::string pending;
            std::string line;
            std::string request;
            while (readLine(fd, pending, line) && !line.empty()) {
                if (request.empty())
                    request = line;
            }
            const std::string base = "http://127.0.0.1:" + std::to_string(port);
            const std::string head = "HTTP/1.1 207 Multi-Status\r\nContent-Type: text/xml\r\n\r\n";
            if (kind == Flood::HttpAnswer ||
                (kind == Flood::HotmailPage && request.find("/cgi-bin/") != std::string::npos)) {
                sendAll(fd, "HTTP/1.1 200 OK\r\nContent-Type: text/xml\r\n\r\n<a>");
                flood(fd, "<status>notfound</status>\n");
            } else if (request.rfind("PROPFIND /cgi-bin/", 0) == 0) {
                sendAll(fd,
                        head +
                            "<D:multistatus xmlns:D=\"DAV:\" xmlns:hm=\"urn:schemas:httpmail:\"><hm:inbox>" +
                            base + "/inbox/</hm:inbox></D:multistatus>");
            } else if (request.rfind("PROPFIND ", 0) == 0) {
                sendAll(fd, head + "<D:multistatus xmlns:D=\"DAV:\"><D:response><D:href>" + base +
                                "/inbox/1.eml</D:href></D:response></D:multistatus>");
            } else if (kind == Flood::Hotmail16MiB) {
                sendAll(fd, "HTTP/1.1 200 OK\r\nContent-Type: message/rfc822\r\nContent-Length: " +
                                std::to_string(kMessageBytes) + "\r\n\r\n" + sixteenMiB());
            } else {
                sendAll(fd, "HTTP/1.1 200 OK\r\nContent-Type: message/rfc822\r\n\r\nSubject: flood\r\n\r\n");
                flood(fd, std::string(78, 'A') + "\r\n");
            }
            ::close(fd);
        }).detach();
    }
}

long vmHighWaterKb(pid_t pid) {
    std::ifstream status("/proc/" + std::to_string(pid) + "/status");
    std::string key;
    while (status >> key) {
        if (key == "VmHWM:") {
            long kb = 0;
            status >> kb;
            return kb;
        }
        status.ignore(1 << 16, '\n');
    }
    return -1;
}

// The child: serves the flood from a thread and runs the check on the event loop, writing
// one line to the parent on every tick of the 10 ms timer and a last one at the end.
int runCheck(Flood kind, int report, double scale) {
    const int listener = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof address;
    if (::bind(listener, reinterpret_cast<sockaddr *>(&address), sizeof address) != 0 ||
        ::listen(listener, 1) != 0 ||
        ::getsockname(listener, reinterpret_cast<sockaddr *>(&address), &length) != 0)
        return 2;
    const int port = ntohs(address.sin_port);
    std::thread server([listener, kind, port] {
        if (isHttp(kind)) {
            httpServer(listener, kind, port);
            return;
        }
        const int fd = ::accept(listener, nullptr, nullptr);
        if (fd < 0)
            return;
        if (isImap(kind))
            imapServer(fd, kind);
        else if (kind == Flood::SmtpEhlo)
            smtpServer(fd);
        else
            pop3Server(fd, kind);
        ::close(fd);
    });
    server.detach();

    int argc = 1;
    char name[] = "vl_hostile_bench";
    char *argv[] = {name, nullptr};
    qputenv("QT_QPA_PLATFORM", "offscreen");
    vltest::StepApplication app(argc, argv);
    SOSSLSocket::setTimeoutScale(scale);
    const QString host = QStringLiteral("127.0.0.1");
    QString ending;
    // The SMTP client sends; the others check mail.
    std::unique_ptr<SMTPSocket> sender;
    std::unique_ptr<MailSocket> client;
    SOCookieJar jar;
    std::unique_ptr<SOHTTP> http;
    if (kind == Flood::HttpAnswer) {
        http = std::make_unique<SOHTTP>(jar);
        http->setMaxPage(1024 * 1024);
        QObject::connect(http.get(), &SOHTTP::sigPage, &app, [&] {
            ending = QStringLiteral("page");
            app.quit();
        });
    } else if (kind == Flood::HotmailMessage || kind == Flood::HotmailPage || kind == Flood::Hotmail16MiB) {
        qputenv("VL_HOTMAIL_GATEWAY", QStringLiteral("%1:%2").arg(host).arg(port).toLatin1());
        auto c = std::make_unique<SOHotDAV>();
        c->setup(QStringLiteral("u"), QStringLiteral("p"), 200);
        client = std::move(c);
    } else if (kind == Flood::SmtpEhlo) {
        sender = std::make_unique<SMTPSocket>();
        sender->setup(SOSSLSocket::NoSSL, host, port, QStringLiteral("u"), QStringLiteral("p"), true);
        QObject::connect(sender.get(), &SMTPSocket::sigLoggedIn, &app, [&] {
            ending = QStringLiteral("logged in");
            app.quit();
        });
    } else if (isImap(kind)) {
        auto c = std::make_unique<IMAP4Socket>();
        c->setup(SOSSLSocket::NoSSL, host, port, QStringLiteral("u"), QStringLiteral("p"), 200);
        c->setSecureLogin(kind == Flood::Cram);
        client = std::move(c);
    } else {
        auto c = std::make_unique<POP3Socket>();
        c->setup(SOSSLSocket::NoSSL, host, port, QStringLiteral("u"), QStringLiteral("p"), 200);
        client = std::move(c);
    }
    if (MailSocket *c = client.get()) {
        QObject::connect(c, &MailSocket::sigLoggedIn, c, [c] { c->getMessageList(true); });
        QObject::connect(c, qOverload<>(&MailSocket::sigMessageData), c, [c] { c->closeSocket(false); });
        QObject::connect(c, &MailSocket::sigClosed, c, [&] {
            ending = QStringLiteral("closed");
            app.quit();
        });
        QObject::connect(c, &MailSocket::sigAuthError, c, [&app, &ending, c] {
            ending = QStringLiteral("refused: ") + c->error();
            app.quit();
        });
    }
    SOSSLSocket *s = client ? static_cast<SOSSLSocket *>(client.get())
                     : http ? static_cast<SOSSLSocket *>(http.get())
                            : sender.get();
    QObject::connect(s, &SOSSLSocket::sigError, s, [&app, &ending, s] {
        ending = QStringLiteral("error: ") + s->error();
        app.quit();
    });

    QTimer tick;
    tick.setTimerType(Qt::PreciseTimer);
    QElapsedTimer clock;
    qint64 last = 0;
    qint64 worst = 0;
    // The most this thread's processor time and its fresh memory (in KiB) took in one step:
    // what the loop itself held, whatever else the machine runs.
    const vltest::LoopWatch steps;
    auto figures = [&] {
        return std::to_string(worst) + " " + std::to_string(long(steps.longestHold())) + " " +
               std::to_string(steps.mostFreshBytes() / 1024);
    };
    QObject::connect(&tick, &QTimer::timeout, &app, [&] {
        const qint64 now = clock.elapsed();
        worst = std::max(worst, now - last - 10);
        last = now;
        const std::string beat = "tick " + figures() + "\n";
        (void)!::write(report, beat.data(), beat.size());
    });
    clock.start();
    tick.start(10);
    if (http)
        http->requestPage(QStringLiteral("http"), host, port, QStringLiteral("/Content"),
                          QStringLiteral("<check/>"), true);
    else if (client)
        client->login();
    else
        sender->login();
    app.exec();
    const std::string end = "end " + figures() + " " + ending.left(60).toStdString() + "\n";
    (void)!::write(report, end.data(), end.size());
    return 0;
}

struct Figures {
    long peakKb = 0;
    long stallMs = 0;
    long heldMs = 0;
    long freshKb = 0;
    double seconds = 0;
    std::string ending = "killed";
};

Figures measure(Flood kind, int seconds, long capKb, double scale) {
    int pipeFds[2];
    if (::pipe(pipeFds) != 0)
        std::exit(2);
    std::fflush(nullptr);
    const pid_t child = ::fork();
    if (child == 0) {
        ::close(pipeFds[0]);
        std::_Exit(runCheck(kind, pipeFds[1], scale));
    }
    ::close(pipeFds[1]);
    using Clock = std::chrono::steady_clock;
    const auto start = Clock::now();
    auto lastBeat = start;
    // Gaps count from the first tick: the child's start-up is no stall.
    bool beating = false;
    Figures f;
    long childWorst = 0;
    long childHeld = 0;
    long childFresh = 0;
    long killedGap = 0;
    long longestGap = 0;
    std::string input;
    bool ended = false;
    for (;;) {
        pollfd p{pipeFds[0], POLLIN, 0};
        ::poll(&p, 1, 20);
        const auto now = Clock::now();
        if (p.revents & (POLLIN | POLLHUP)) {
            char buffer[4096];
            const ssize_t n = ::read(pipeFds[0], buffer, sizeof buffer);
            if (n <= 0) {
                ended = true;
            } else {
                input.append(buffer, size_t(n));
                size_t lf;
                while ((lf = input.find('\n')) != std::string::npos) {
                    const std::string line = input.substr(0, lf);
                    input.erase(0, lf + 1);
                    const long gap =
                        long(std::chrono::duration_cast<std::chrono::milliseconds>(now - lastBeat).count());
                    if (beating)
                        longestGap = std::max(longestGap, gap - 10);
                    beating = true;
                    lastBeat = now;
                    // "tick WALL CPU FRESH" or "end WALL CPU FRESH ENDING".
                    const bool end = line.rfind("end ", 0) == 0;
                    if (end || line.rfind("tick ", 0) == 0) {
                        char *rest = nullptr;
                        childWorst =
                            std::max(childWorst, std::strtol(line.c_str() + (end ? 4 : 5), &rest, 10));
                        childHeld = std::max(childHeld, std::strtol(rest, &rest, 10));
                        childFresh = std::max(childFresh, std::strtol(rest, &rest, 10));
                        if (end)
                            f.ending = *rest == ' ' ? std::string(rest + 1) : std::string();
                    }
                }
            }
        }
        const long hwm = vmHighWaterKb(child);
        f.peakKb = std::max(f.peakKb, hwm);
        const double elapsed = std::chrono::duration<double>(now - start).count();
        if (ended)
            break;
        if (elapsed > seconds || f.peakKb > capKb) {
            const long gap =
                long(std::chrono::duration_cast<std::chrono::milliseconds>(now - lastBeat).count());
            if (beating)
                longestGap = std::max(longestGap, gap - 10);
            killedGap = gap - 10;
            ::kill(child, SIGKILL);
            break;
        }
    }
    f.seconds = std::chrono::duration<double>(Clock::now() - start).count();
    // A check that ends between two looks at the child is measured by what the kernel kept.
    rusage usage{};
    if (::wait4(child, nullptr, 0, &usage) == child)
        f.peakKb = std::max(f.peakKb, long(usage.ru_maxrss));
    ::close(pipeFds[0]);
    f.stallMs = std::max(childWorst, longestGap);
    // A child killed in the middle of a hold never reported it: the gap stands for it.
    f.heldMs = std::max(childHeld, killedGap);
    f.freshKb = childFresh;
    return f;
}

} // namespace

int main(int argc, char **argv) {
    const std::string which = argc > 1 ? argv[1] : "all";
    const int seconds = argc > 2 ? std::atoi(argv[2]) : 20;
    const long capKb = (argc > 3 ? std::atol(argv[3]) : 2048) * 1024;
    const double scale = argc > 4 ? std::atof(argv[4]) : 1.0;
    bool any = false;
    std::printf("%-15s %12s %9s %9s %9s %9s  %s\n", "case", "peak RSS MB", "stall ms", "held ms", "fresh MB",
                "seconds", "ending");
    for (const CaseName &c : kCases) {
        if (which != "all" && which != c.name)
            continue;
        any = true;
        const Figures f = measure(c.flood, seconds, capKb, scale);
        std::printf("%-15s %12.1f %9ld %9ld %9.1f %9.1f  %s\n", c.name, double(f.peakKb) / 1024.0, f.stallMs,
                    f.heldMs, double(f.freshKb) / 1024.0, f.seconds, f.ending.c_str());
        std::fflush(stdout);
    }
    if (!any) {
        std::fprintf(stderr, "usage: %s [CASE|all] [SECONDS] [CAP_MB] [SCALE]\n", argv[0]);
        return 2;
    }
    return 0;
}
