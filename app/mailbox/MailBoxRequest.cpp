/*
 * Builds mailbox queue requests; each constructor that takes an account also sets queuedFor from
 * it, so later login edits to account leave queuedFor unchanged.
 */
#include "app/mailbox/MailBoxRequest.h"

MailBoxRequest::MailBoxRequest() : action(Unknown), loginChanged(false), timed(false) {}

MailBoxRequest::MailBoxRequest(Action action, const DataAccount &account, const QStringList &ids)
    : action(action), account(account), ids(ids), loginChanged(false), timed(false), queuedFor(account) {}

// Leaves ids empty; timed marks a download that a timer started.
MailBoxRequest::MailBoxRequest(Action action, const DataAccount &account, bool timed)
    : action(action), account(account), loginChanged(false), timed(timed), queuedFor(account) {}
