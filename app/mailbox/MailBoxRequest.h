#pragma once
// One piece of work for the mailbox queue: list (and fetch) an account's messages, or delete
// some of them, on a copy of the account taken when it was queued.

#include "app/mailbox/AccountIdentity.h"

#include "data/data_account_list.h"
#include "data/dataarray.h"

#include <QHash>
#include <QStringList>

#include <functional>

class MailBoxRequest {
public:
    enum Action { Unknown = 0, Download = 1, Delete = 2 };

    // For a delete: the messages whose listed text is not the whole message. Each is fetched
    // whole in the delete's session and handed to keep before its delete goes out; one that
    // cannot be had or kept stays on its server.
    struct WholeCopies {
        QStringList uids;
        // Keeps the whole text: a null string once it is safe on disk, else the text that
        // says it could not be saved.
        std::function<QString(const QString &uid, const SODataArray &text)> keep;
        // The text that says a message's copy could not be saved (its fetch failed).
        std::function<QString(const QString &uid)> unsaved;
        // Makes the copies kept (uids) safe together, once the last has been kept and
        // before the first delete goes out: a null string when they are, else the text that
        // says they could not be saved (then none of them counts as kept).
        std::function<QString(const QStringList &kept)> sync;
    };

    MailBoxRequest();
    MailBoxRequest(Action action, const DataAccount &account, const QStringList &ids);
    MailBoxRequest(Action action, const DataAccount &account, bool timed);

    Action action;
    // Login details the user enters after a refused login go into this copy only.
    DataAccount account;
    QStringList ids; // Delete: the uids, in the order they are deleted
    // Delete: the UIDVALIDITY each uid was listed under, where it was listed under one (IMAP);
    // a uid whose mailbox holds another value now is left alone.
    QHash<QString, quint32> listedUnder;
    // Delete: the size on the server each uid was listed with, where the listing gave one; a
    // POP3 uid that now names a message of another size is left alone.
    QHash<QString, qint64> listedSizes;
    WholeCopies whole; // Delete: which of ids are fetched whole and kept first
    // Delete: the identity each uid's mail-log record has, which the log marked deleted when
    // the request was queued; the mark is taken back if the server does not remove it.
    QHash<QString, QString> loggedAs;
    bool loginChanged;
    bool timed; // Download: started by a timer rather than by the user

    // The mailbox the request was queued for, whatever the login prompt changes later.
    AccountIdentity queuedFor;
};
