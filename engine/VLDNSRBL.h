#pragma once
// DNS real-time blacklists: asks each configured blacklist zone whether the relay that
// handed a message over is listed, for up to six messages at a time; further messages wait
// in a queue. A listing arrives as sigRBLMatched, unless the blacklist settings have changed
// since it was asked; sigBusy(false) tells that every lookup has ended.

#include <QHostAddress>
#include <QObject>
#include <QString>
#include <QStringList>

#include "RelayAddress.h"
#include "VLLookupAction.h"
#include "VLWorkerPool.h"

#include "data/data_email.h"

class VLDNSRBLLookup;

// A lookup asked for a message: only what the lookup needs of it, taken when asked, so
// that a waiting lookup holds no copy of the message.
struct VLDNSRBLRequest {
    // The message's unique id, by which its row is found.
    QString messageId;
    // The relay that handed the message over.
    RelayAddress relay;
    // The blacklist settings it was asked under.
    VLLookupAction asked;
};

class VLDNSRBL : public QObject {
    Q_OBJECT

public:
    static constexpr int Workers = 6;
    static constexpr int DefaultQueryTimeoutMs = 20000;

    static VLDNSRBL &self();

    // Pairs of a blacklist's display name and its DNS zone. An empty list drops the queued
    // messages.
    void setRBLList(const QStringList &list);
    [[nodiscard]] const QStringList &rblList() const { return m_rblList; }

    // Starts a lookup for the message, or queues it while six run; a message asked for
    // again while it waits keeps one place in the queue. Nothing happens without blacklists
    // or without a relay to ask about.
    void startLookup(const DataEmailMessage &message);
    // True while any lookup runs or any message waits.
    [[nodiscard]] bool busy() const;
    // Drops the queued messages; running lookups go on and still report.
    void cancelAll();
    // Lookups waiting for a free worker (for tests).
    [[nodiscard]] int queued() const { return m_pool.queued(); }

    // Called by a lookup that has ended; answer (with listName) is set when a blacklist listed
    // the message's relay. A listing asked under other settings than the current ones is
    // dropped.
    void lookupComplete(VLDNSRBLLookup *lookup, const QString &listName, const QString &answer,
                        const QString &messageId, const VLLookupAction &asked);
    // Emits sigRBLMatched.
    void RBLMatched(const QString &name, const QString &answer, const QString &messageId);

    // The name server asked (null: the system's resolver). For tests.
    void setNameServer(const QHostAddress &server) { m_nameServer = server; }
    [[nodiscard]] const QHostAddress &nameServer() const { return m_nameServer; }
    // How long a query may take before it counts as unanswered.
    void setQueryTimeout(int ms) { m_queryTimeoutMs = ms; }
    [[nodiscard]] int queryTimeout() const { return m_queryTimeoutMs; }

signals:
    void sigRBLMatched(const QString &name, const QString &answer, const QString &messageId);
    void sigBusy(bool busy);

private:
    VLDNSRBL();
    // The blacklist settings now.
    static VLLookupAction currentAction();
    // The tools changed: the lookups waiting under other settings go (all of them when the
    // check was switched off).
    void settingsChanged();

    VLWorkerPool<VLDNSRBLLookup, VLDNSRBLRequest> m_pool;
    QStringList m_rblList;
    QHostAddress m_nameServer;
    int m_queryTimeoutMs = DefaultQueryTimeoutMs;
};
