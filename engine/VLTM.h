#pragma once
// The community lookup service: checks whether the community knows a message as spam and
// uploads the messages the user reports, up to six requests at a time over HTTP with one
// shared cookie store and authorisation; further requests wait in a queue. A check's
// answer arrives as sigTMDone, unless the community settings have changed since it was
// asked; sigBusy(false) tells that every request has ended.
//
// The service host is taken from VL_TM_HOST; without it no request is ever made, and the
// first request says so on standard error.

#include "TMEnvelope.h"
#include "VLLookupAction.h"
#include "VLWorkerPool.h"

#include "data/data_email.h"
#include "proto/SOCookieJar.h"

#include <QObject>
#include <QString>

class VLTMLookup;

// A request for a message: only what it sends of the message, taken when asked, so that a
// waiting request holds no copy of the message.
class VLTMRequest {
public:
    VLTMRequest() = default;
    VLTMRequest(const DataEmailMessage &message, bool report);

    // The message's unique id, by which its row is found.
    QString messageId;
    bool report = false; // upload (true) or check (false)
    // A check: the fingerprints of the message's text.
    TMFingerprints fingerprints;
    // An upload: the message's text.
    QString text;
    // The community settings it was asked under.
    VLLookupAction asked;
};

class VLTM : public QObject {
    Q_OBJECT

public:
    static constexpr int Workers = 6;
    static constexpr int Port = 4050;

    static VLTM &self();

    // The service host from the environment; empty when none is configured.
    [[nodiscard]] static QString host();

    // Starts a check (report false) or an upload (report true) on an idle lookup, or queues
    // it while six run; a check or upload asked again while it waits keeps one place in the
    // queue. False when nothing was started or queued: no service is configured,
    // or the request failed as it started (a host the client refuses).
    bool enqueueRequest(const DataEmailMessage &msg, bool report);
    // Called by a lookup whose request has ended.
    void requestComplete(VLTMLookup *lookup);
    // True while any request runs or waits.
    [[nodiscard]] bool busy() const;
    // Drops the waiting checks; running requests go on and still answer. Uploads stay queued
    // until sent: the user's report was recorded as sent when it was queued.
    void cancelAll();

    [[nodiscard]] QString authText() const { return m_authText; }
    void setAuthText(const QString &text) { m_authText = text; }

    // Emits sigTMDone.
    void TMDone(const QString &messageId, bool found);
    // A check asked under the settings asked has been answered: TMDone, unless the settings
    // have changed since.
    void checkAnswered(const VLLookupAction &asked, const QString &messageId, bool found);

    // Requests waiting for a lookup (for tests and the status line).
    [[nodiscard]] int queued() const { return m_pool.queued(); }

signals:
    void sigTMDone(const QString &messageId, bool found);
    void sigBusy(bool busy);

private:
    VLTM();
    // Starts the request on the lookup with the tool's current credentials.
    static bool begin(VLTMLookup *lookup, const VLTMRequest &request);
    // The community settings now.
    static VLLookupAction currentAction();
    // The tools changed: the checks waiting under other settings go (all of them when the
    // service was switched off); uploads, recorded as sent, stay.
    void settingsChanged();

    VLWorkerPool<VLTMLookup, VLTMRequest> m_pool;
    SOCookieJar m_cookies;
    QString m_authText;
};
