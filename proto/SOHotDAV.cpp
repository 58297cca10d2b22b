#include "SOHotDAV.h"

#include "SOHTTP.h"
#include "SOHotDAVPages_p.h"

#include "data/vl_peer_text.h"

#include <cstdio>
#include <memory>
#include <utility>

namespace {

const QString kAgent = QStringLiteral("Outlook-Express/5.5 (MSIE 5.01; Windows NT 5.0; TmstmpExt)");

enum State {
    Constructed = 0,
    LoggingIn = 1,
    Listing = 2,
    Idle = 3,
    Fetching = 4,
    Moving = 5,
    FetchingWhole = 6
};

// Work on a page between two turns of the event loop, in milliseconds.
constexpr int kSliceMs = 10;

} // namespace

void dumpPage(const QString &text, const char *tag) {
    DAVPageDump(text.toLatin1(), tag).writeOn(QDeadlineTimer(QDeadlineTimer::Forever));
}

SOHotDAV::SOHotDAV(QObject *parent) : MailSocket(parent) {}

SOHotDAV::~SOHotDAV() = default;

void SOHotDAV::setup(const QString &user, const QString &password, int lines) {
    m_user = user;
    m_password = password;
    m_lines = lines;
}

QString SOHotDAV::gatewayUrl() {
    const QString gateway = qEnvironmentVariable("VL_HOTMAIL_GATEWAY").trimmed();
    if (gateway.isEmpty())
        return {};
    return QStringLiteral("http://%1/cgi-bin/hmdata").arg(gateway);
}

void SOHotDAV::login() {
    m_state = LoggingIn;
    m_addresses.clear();
    const QString url = gatewayUrl();
    if (url.isEmpty()) {
        setError(QStringLiteral("Hotmail gateway not configured"), true);
        return;
    }
    getPage(url, false, QStringLiteral("PROPFIND"));
}

void SOHotDAV::getMessageList(bool fetch) {
    if (m_state != Idle) {
        setError(QStringLiteral("Request for message list during command"), true);
        return;
    }
    clearEmailList();
    m_addresses.clear();
    m_fetch = fetch;
    m_state = Listing;
    getPage(m_inbox, false, QStringLiteral("PROPFIND"));
}

void SOHotDAV::retrieveMessage(const QString &address) {
    if (m_state != Idle) {
        setError(QStringLiteral("Request to download message during command"), true);
        return;
    }
    m_state = Fetching;
    // A message past what a message may hold is listed from its first part, as from any
    // mail server: one large message never stops the account from listing.
    getPage(address, false, QString(), {}, kMaxWholeText, SOHTTPResponse::PastBound::Cut);
}

void SOHotDAV::fetchWhole(const QStringList &addresses) {
    if (m_state != Idle) {
        setError(QStringLiteral("Request to download message during command"), true);
        return;
    }
    const QList<int> order = wholeOrder(addresses, [this] { return m_state == Idle; });
    if (order.isEmpty())
        return;
    m_wholeOrder = order;
    fetchNextWhole();
}

void SOHotDAV::fetchNextWhole() {
    if (m_wholeOrder.isEmpty()) {
        Q_EMIT sigWholeDone();
        return;
    }
    m_state = FetchingWhole;
    // A message to be kept whole is had whole or not at all: past what a message may hold
    // the request fails as soon as that is certain, without reading on.
    getPage(messageList().at(m_wholeOrder.first()).uid, false, QString(), {}, kMaxWholeText);
}

void SOHotDAV::gotWhole(const SODataArray *page) {
    const QString address = messageList().at(m_wholeOrder.takeFirst()).uid;
    m_state = Idle;
    QPointer<SOHotDAV> self(this);
    if (page)
        Q_EMIT sigWholeMessage(address, *page);
    else
        Q_EMIT sigWholeFailed(address, QStringLiteral("The message is too large to keep"));
    if (!self || ended() || m_state != Idle)
        return;
    fetchNextWhole();
}

// A message's address names it for as long as it exists; there is no validity to check.
void SOHotDAV::deleteMessage(const QString &address, quint32, qint64) {
    if (m_state != Idle) {
        setError(QStringLiteral("Request to delete message during command"), true);
        return;
    }
    m_deleting = address;
    m_state = Moving;
    QString destination = address;
    destination.replace(QLatin1String("ACTIVE"), QLatin1String("trAsH"), Qt::CaseSensitive);
    getPage(address, true, QStringLiteral("MOVE"), {QStringLiteral("Destination: %1").arg(destination)});
}

void SOHotDAV::closeSocket(bool) {
    // A request still under way is cut off, and a page still being read is dropped: nothing
    // either might still say reaches the owner.
    dropRequest();
    dropSlices();
    closeAndSignal();
}

void SOHotDAV::dropRequest() {
    if (!m_request)
        return;
    SOHTTP *request = m_request;
    m_request = nullptr;
    request->disconnect(this);
    request->close();
    request->cancelTimeout();
    request->deleteLater();
}

void SOHotDAV::getPage(const QString &url, bool reportRedirects, const QString &method,
                       const QStringList &headers, qsizetype maxPage, SOHTTPResponse::PastBound past) {
    auto *request = new SOHTTP(m_jar, this);
    m_request = request;
    request->setMaxPage(maxPage, past);
    request->setMethod(method);
    request->setHeaders(headers);
    request->setUserAndPwd(m_user, m_password);
    request->setAgent(kAgent);
    request->setHeaders({QStringLiteral("Depth: 0"), QStringLiteral("Brief: t"),
                         QStringLiteral("Content-Type: text/xml"),
                         QStringLiteral("Cache-Control: no-cache")});
    request->setAccept(QStringLiteral("text/xml"));
    connect(request, &SOSSLSocket::sigError, this, &SOHotDAV::slotError);
    connect(request, &SOHTTP::sigPage, this, &SOHotDAV::slotPage);
    request->requestPage(url, QString(), reportRedirects);
}

void SOHotDAV::slotError() {
    if (!m_request || ended())
        return;
    // A message asked for whole past what a message may hold is named, and the next one
    // comes. Any other page past its bound (the gateway page, a listing, the answer to a move)
    // is too much data, as from any mail server: a page that is not a message has no useful
    // first part.
    if (m_request->pageTooLarge()) {
        if (m_state == FetchingWhole) {
            dropRequest();
            gotWhole(nullptr);
        } else {
            tooMuchData();
        }
        return;
    }
    const QString code = m_request->errorCode();
    const QString status = m_request->errorText().toLower();
    if (code == QLatin1String("503") && status.startsWith(QLatin1String("service unavailable")))
        setError(QStringLiteral("Service unavailable: bad username or password?"), true);
    else if (code == QLatin1String("401") && status.startsWith(QLatin1String("invalid login")))
        setError(QStringLiteral("Invalid login: bad username or password?"), true);
    else
        setError(m_request->error(), true);
}

void SOHotDAV::slotPage(const SODataArray &page, const QString &) {
    if (ended())
        return;
    m_moveStatus = m_request ? m_request->errorCode() : QString();
    const bool cut = m_request && m_request->pageCut();
    // The page is a copy held by the request: keep it before the request goes.
    const SODataArray data = page;
    dropRequest();
    switch (m_state) {
    case LoggingIn:
        gotGateway(data);
        break;
    case Listing:
        gotInbox(data);
        break;
    case Fetching:
        gotMessage(data, cut);
        break;
    case Moving:
        gotMove(data);
        break;
    case FetchingWhole:
        gotWhole(&data);
        break;
    default:
        setError(QStringLiteral("Unexpected hotmail page state"), true);
    }
}

QString SOHotDAV::inboxAddress(const QByteArray &page) {
    DAVInboxFinder finder(page);
    finder.readOn(QDeadlineTimer(QDeadlineTimer::Forever));
    return finder.address();
}

bool SOHotDAV::readListing(const QByteArray &page, QStringList &hrefs, QList<qint64> *sizes) {
    DAVListingReader reader(page);
    reader.readOn(QDeadlineTimer(QDeadlineTimer::Forever));
    if (reader.failed())
        return false;
    hrefs.clear();
    if (sizes)
        sizes->clear();
    for (const DAVListingReader::Entry &e : reader.takeEntries()) {
        hrefs.append(e.href);
        if (sizes)
            sizes->append(e.size);
    }
    return true;
}

QString SOHotDAV::failedStatus(const QByteArray &page) {
    DAVStatusReader reader(page);
    reader.readOn(QDeadlineTimer(QDeadlineTimer::Forever));
    return reader.failedStatus();
}

void SOHotDAV::readInSlices(std::function<bool(const QDeadlineTimer &)> step, std::function<void()> then) {
    m_step = std::move(step);
    m_then = std::move(then);
    slice();
}

void SOHotDAV::slice() {
    if (!m_step || ended())
        return;
    if (!m_step(QDeadlineTimer(kSliceMs))) {
        QMetaObject::invokeMethod(this, &SOHotDAV::slice, Qt::QueuedConnection);
        return;
    }
    m_step = nullptr;
    const std::function<void()> then = std::exchange(m_then, nullptr);
    then();
}

void SOHotDAV::dropSlices() {
    m_step = nullptr;
    m_then = nullptr;
}

void SOHotDAV::dumpAndFail(const QByteArray &page, const char *tag, const QString &error) {
    auto dump = std::make_shared<DAVPageDump>(page, tag);
    readInSlices([dump](const QDeadlineTimer &deadline) { return dump->writeOn(deadline); },
                 [this, error] { setError(error, true); });
}

void SOHotDAV::gotGateway(const SODataArray &page) {
    auto finder = std::make_shared<DAVInboxFinder>(page);
    readInSlices([finder](const QDeadlineTimer &deadline) { return finder->readOn(deadline); },
                 [this, finder, page] {
                     const QString inbox = finder->address();
                     if (inbox.isNull()) {
                         dumpAndFail(page, "oe", QStringLiteral("OEPage: inbox location error"));
                         return;
                     }
                     m_inbox = inbox.trimmed();
                     m_state = Idle;
                     Q_EMIT sigLoggedIn();
                 });
}

void SOHotDAV::gotInbox(const SODataArray &page) {
    auto reader = std::make_shared<DAVListingReader>(page);
    // Each address is listed as soon as it is read, a piece of the page at a time (listing
    // costs more than reading), and a listing past the bound stops there.
    const auto step = [this, reader](const QDeadlineTimer &deadline) {
        bool done = false;
        do {
            done = reader->readOn(QDeadlineTimer(0));
            for (const DAVListingReader::Entry &e : reader->takeEntries()) {
                m_addresses.append(e.href);
                if (m_addresses.size() > kMaxListed)
                    return true;
                appendMessage(e.href, e.size);
                std::fprintf(stderr, "SOHotDAV::gotInbox: href=[%s]\n",
                             VLPeerText::trace(e.href).constData());
            }
        } while (!done && !deadline.hasExpired());
        return done;
    };
    readInSlices(step, [this, reader, page] {
        if (m_addresses.size() > kMaxListed) {
            tooMuchData();
            return;
        }
        if (reader->failed()) {
            dumpAndFail(page, "inb", QStringLiteral("Inbox: DOM parser failed"));
            return;
        }
        m_state = Idle;
        QPointer<SOHotDAV> self(this);
        Q_EMIT sigMessageList();
        if (!self || ended() || !m_fetch || m_state != Idle)
            return;
        if (m_addresses.isEmpty()) {
            Q_EMIT sigMessageData();
            return;
        }
        m_fetchIndex = 0;
        retrieveMessage(m_addresses.first());
    });
}

void SOHotDAV::gotMessage(const SODataArray &page, bool cut) {
    m_state = Idle;
    if (cut)
        std::fprintf(stderr, "SOHotDAV::gotMessage: %s: kept the first %d bytes\n",
                     VLPeerText::trace(m_addresses.value(m_fetchIndex)).constData(), int(page.size()));
    // GET brings the whole message, or its first part when it is larger than a message may hold.
    loadEmail(m_fetchIndex, page, !cut, [this] { messageHandedOn(); });
}

void SOHotDAV::messageHandedOn() {
    QPointer<SOHotDAV> self(this);
    Q_EMIT sigDownloaded(messageCount(), m_fetchIndex + 1);
    if (!self || ended() || m_state != Idle)
        return;
    ++m_fetchIndex;
    if (m_fetchIndex < m_addresses.size())
        retrieveMessage(m_addresses.at(m_fetchIndex));
    else
        Q_EMIT sigMessageData();
}

void SOHotDAV::gotMove(const SODataArray &page) {
    const auto moved = [this] {
        m_state = Idle;
        Q_EMIT sigDeleted(m_deleting);
    };
    // A multistatus answer says per resource whether the move happened.
    if (m_moveStatus != QLatin1String("207")) {
        moved();
        return;
    }
    auto reader = std::make_shared<DAVStatusReader>(page);
    readInSlices([reader](const QDeadlineTimer &deadline) { return reader->readOn(deadline); },
                 [this, reader, moved] {
                     const QString failed = reader->failedStatus();
                     if (!failed.isNull()) {
                         setError(QStringLiteral("Move to trash failed: %1").arg(serverText(failed.toUtf8())),
                                  true);
                         return;
                     }
                     moved();
                 });
}
