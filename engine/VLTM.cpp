#include "VLTM.h"

#include "VLTMLookup.h"

#include "data/store_tools.h"

#include <cstdio>

VLTM &VLTM::self() {
    static VLTM *instance = new VLTM;
    return *instance;
}

VLTMRequest::VLTMRequest(const DataEmailMessage &message, bool report)
    : messageId(message.unique()), report(report), asked(VLLookupAction::of(StoreTools::tools()->tm)) {
    const QString sent = VLTMLookup::messageText(message);
    if (report)
        text = sent;
    else
        fingerprints = TMFingerprints::of(sent);
}

VLTM::VLTM()
    : m_pool(
          &VLTM::begin, [this](bool on) { emit sigBusy(on); },
          // A message's check and its upload are two requests; each waits once.
          [](const VLTMRequest &request) {
              return request.report ? request.messageId + QLatin1String("\n/Upload") : request.messageId;
          }) {
    for (int i = 0; i < Workers; ++i)
        m_pool.addWorker(new VLTMLookup(this, m_cookies));
    connect(StoreTools::tools(), &Store::changed, this, &VLTM::settingsChanged);
}

VLLookupAction VLTM::currentAction() {
    return VLLookupAction::of(StoreTools::tools()->tm);
}

void VLTM::settingsChanged() {
    const VLLookupAction now = currentAction();
    const int dropped = m_pool.dropQueue(
        [&now](const VLTMRequest &request) { return !request.report && request.asked != now; });
    if (dropped > 0)
        std::fprintf(stderr, "VLTM::settingsChanged: %d waiting checks dropped\n", dropped);
}

QString VLTM::host() {
    return qEnvironmentVariable("VL_TM_HOST").trimmed();
}

bool VLTM::begin(VLTMLookup *lookup, const VLTMRequest &request) {
    const DataToolsTM &tm = StoreTools::tools()->tm;
    return lookup->startRequest(request, tm.account, tm.password);
}

bool VLTM::enqueueRequest(const DataEmailMessage &msg, bool report) {
    // Without a service nothing would ever answer; a queued request would keep busy() true.
    if (host().isEmpty()) {
        // Said once: every scanned message passes here.
        static bool told = false;
        if (!told) {
            told = true;
            std::fprintf(stderr,
                         "VLTM::enqueueRequest: VL_TM_HOST is not set; community requests are not sent\n");
        }
        return false;
    }
    return m_pool.submit(VLTMRequest(msg, report));
}

void VLTM::requestComplete(VLTMLookup *lookup) {
    // sigBusy(false) only when nothing is left: the mail list deletes rows once all lookups
    // have ended.
    m_pool.jobEnded(lookup);
}

bool VLTM::busy() const {
    return m_pool.busy();
}

void VLTM::cancelAll() {
    m_pool.dropQueue([](const VLTMRequest &request) { return !request.report; });
}

void VLTM::TMDone(const QString &messageId, bool found) {
    emit sigTMDone(messageId, found);
}

void VLTM::checkAnswered(const VLLookupAction &asked, const QString &messageId, bool found) {
    // Switched off or acting otherwise now: the row is judged anew under the new settings.
    if (asked == currentAction())
        TMDone(messageId, found);
    else
        std::fprintf(stderr, "VLTM::checkAnswered: %s: answer asked under other settings dropped\n",
                     messageId.toUtf8().constData());
}
