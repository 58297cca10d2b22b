#include "VLTMLookup.h"

#include "LinearPatterns.h"
#include "TMEnvelope.h"
#include "VLTM.h"

#include "data/data_email.h"
#include "data/vl_peer_text.h"
#include "proto/SOHTTP.h"

#include <QFutureWatcher>
#include <QPromise>
#include <QThreadPool>

#include <cstdio>
#include <memory>

namespace {

constexpr qsizetype kMaxAnswer = 1024 * 1024;
// Largest answer read on the event loop's thread.
constexpr qsizetype kReadHere = 256 * 1024;

} // namespace

VLTMLookup::VLTMLookup(VLTM *owner, SOCookieJar &cookies)
    : QObject(owner), m_owner(owner), m_cookies(&cookies) {}

QString VLTMLookup::messageText(const DataEmailMessage &msg) {
    // The empty line ends the header part: without it the body would be read as header.
    return LinearPatterns::removeEmailAddresses(msg.anonymize + QLatin1String("\r\n") + msg.body_);
}

bool VLTMLookup::startRequest(const VLTMRequest &request, const QString &user, const QString &password) {
    const QString host = VLTM::host();
    if (host.isEmpty())
        return false;

    m_http = new SOHTTP(*m_cookies, this);
    m_http->setAuthText(m_owner->authText());
    connect(m_http, &SOHTTP::sigPage, this, &VLTMLookup::slotPage);
    connect(m_http, &SOHTTP::sigError, this, &VLTMLookup::slotError);
    m_http->setUserAndPwd(user, password);
    m_http->setMethod(QStringLiteral("POST"));
    m_http->setAccept(QStringLiteral("text/html, */*"));
    // An answer is a short SOAP envelope; one past this is no answer and is never read whole.
    m_http->setMaxPage(kMaxAnswer);
    m_messageId = request.messageId;
    m_report = request.report;
    m_asked = request.asked;
    if (request.report) {
        m_http->setSOAP(QStringLiteral("Upload#uploadContent"));
        m_http->requestPage(QStringLiteral("http"), host, VLTM::Port, QStringLiteral("/Upload"),
                            tmMakeSOAPReport(request.text), true);
    } else {
        m_http->setSOAP(QStringLiteral("Content#contentCheck"));
        m_http->requestPage(QStringLiteral("http"), host, VLTM::Port, QStringLiteral("/Content"),
                            tmMakeSOAPRequest(request.fingerprints), true);
    }
    return true;
}

void VLTMLookup::cancelRequest() {
    if (m_http) {
        m_http->disconnect(this);
        m_http->deleteLater();
        m_http = nullptr;
    }
    m_messageId.clear();
}

void VLTMLookup::slotPage(const SODataArray &page, const QString &location) {
    Q_UNUSED(location);
    // The next request starts already authorised.
    if (m_http)
        m_owner->setAuthText(m_http->authText());
    const QString messageId = m_messageId;
    const bool report = m_report;
    cancelRequest();
    if (report) {
        m_owner->requestComplete(this);
        return;
    }
    if (page.size() <= kReadHere) {
        m_owner->checkAnswered(m_asked, messageId, tmGetResponse(page.string()));
        m_owner->requestComplete(this);
        return;
    }
    // A long answer (padding, for the most part) is text several times its size once read:
    // memory that the event loop's thread would touch for the first time in one step. It is
    // read on a worker thread, and the lookup stays busy until it is.
    m_messageId = messageId;
    auto promise = std::make_shared<QPromise<bool>>();
    auto *watcher = new QFutureWatcher<bool>(this);
    connect(watcher, &QFutureWatcherBase::finished, this, [this, watcher, messageId] {
        watcher->deleteLater();
        m_messageId.clear();
        m_owner->checkAnswered(m_asked, messageId, watcher->result());
        m_owner->requestComplete(this);
    });
    watcher->setFuture(promise->future());
    promise->start();
    QThreadPool::globalInstance()->start([promise, page] {
        promise->addResult(tmGetResponse(page.string()));
        promise->finish();
    });
}

void VLTMLookup::slotError() {
    if (m_http) {
        std::fprintf(stderr, "VLTMLookup::slotError: %s %s: %s\n", m_report ? "upload" : "check",
                     VLPeerText::trace(m_messageId).constData(),
                     VLPeerText::trace(m_http->error()).constData());
        // A refused or broken authorisation must not be offered again.
        m_owner->setAuthText(QString());
    }
    cancelRequest();
    m_owner->requestComplete(this);
}
