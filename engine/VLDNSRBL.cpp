/*
 * Runs the DNS blacklist service as one object for the whole program. startLookup reduces a
 * message to a request holding its unique id, its relay and the settings of the moment, and
 * submits it to a pool of lookup workers. Each worker reports back through lookupComplete. That
 * method first returns the worker to the pool, then emits a listing only if the settings still
 * equal those the request was asked under, and reports the busy state last. A settings change
 * drops the waiting requests asked under other settings.
 */
#include "VLDNSRBL.h"

#include "VLDNSRBLLookup.h"

#include "data/store_tools.h"

#include <cstdio>

VLDNSRBL &VLDNSRBL::self() {
    static VLDNSRBL *instance = new VLDNSRBL;
    return *instance;
}

VLDNSRBL::VLDNSRBL()
    : m_pool(
          &VLDNSRBLLookup::startLookup, [this](bool on) { emit sigBusy(on); },
          [](const VLDNSRBLRequest &request) { return request.messageId; }) {
    // Each worker keeps a pointer to m_rblList, so a later setRBLList applies to the worker's next
    // query, not to the one already running.
    for (int i = 0; i < Workers; ++i)
        m_pool.addWorker(new VLDNSRBLLookup(this, m_rblList));
    connect(StoreTools::tools(), &Store::changed, this, &VLDNSRBL::settingsChanged);
}

VLLookupAction VLDNSRBL::currentAction() {
    return VLLookupAction::of(StoreTools::tools()->origin);
}

void VLDNSRBL::settingsChanged() {
    const VLLookupAction now = currentAction();
    // A request asked while the check was on compares unequal once the user switches it off, so
    // every waiting request goes; one asked under equal settings stays queued.
    const int dropped =
        m_pool.dropQueue([&now](const VLDNSRBLRequest &request) { return request.asked != now; });
    if (dropped > 0)
        std::fprintf(stderr, "VLDNSRBL::settingsChanged: %d waiting lookups dropped\n", dropped);
}

void VLDNSRBL::setRBLList(const QStringList &list) {
    m_rblList = list;
    // Nothing could ever be asked for the waiting messages.
    if (m_rblList.isEmpty())
        m_pool.dropQueue();
}

void VLDNSRBL::startLookup(const DataEmailMessage &message) {
    if (m_rblList.isEmpty())
        return;
    VLDNSRBLRequest request{message.unique(), RelayAddress::fromReceivedText(message.recvfrom),
                            currentAction()};
    if (request.relay.kind == RelayAddress::Kind::None) {
        std::fprintf(stderr, "VLDNSRBL::startLookup: no relay address or name in \"%s\"\n",
                     message.recvfrom.toUtf8().constData());
        return;
    }
    m_pool.submit(request);
}

bool VLDNSRBL::busy() const {
    return m_pool.busy();
}

void VLDNSRBL::cancelAll() {
    m_pool.dropQueue();
}

void VLDNSRBL::lookupComplete(VLDNSRBLLookup *lookup, const QString &listName, const QString &answer,
                              const QString &messageId, const VLLookupAction &asked) {
    // Everything is settled before any signal: receivers call back into this object.
    const bool tookNext = m_pool.recycle(lookup);
    if (!answer.isEmpty()) {
        // Switched off or acting otherwise now: the row is judged anew under the new settings.
        if (asked == currentAction())
            RBLMatched(listName, answer, messageId);
        else
            std::fprintf(stderr, "VLDNSRBL::lookupComplete: %s: listing asked under other settings dropped\n",
                         messageId.toUtf8().constData());
    }
    // Sent after the listing's signal, with whether recycle gave this worker a queued request, so
    // the busy report follows the listing.
    m_pool.reportBusy(tookNext);
}

void VLDNSRBL::RBLMatched(const QString &name, const QString &answer, const QString &messageId) {
    emit sigRBLMatched(name, answer, messageId);
}
