#include "app/mailbox/MailBox.h"

#include "data/store_account_list.h"
#include "data/store_options.h"
#include "data/vl_peer_text.h"
#include "proto/IMAP4Socket.h"
#include "proto/POP3Socket.h"
#include "proto/SOHotDAV.h"

#include <cstdio>
#include <utility>

namespace {

constexpr int kIdleTickMs = 60000;

SOSSLSocket::SSLType sslType(const DataAccountAdvancedServer &advanced) {
    return advanced.useSSL ? SOSSLSocket::SSLv23 : SOSSLSocket::NoSSL;
}

// The prompt's fields of an incoming section, and nothing else of it.
void copyLogin(const DataAccountIncomingPOP3IMAP &from, DataAccountIncomingPOP3IMAP &to,
               const DataAccountAdvancedServer &fromAdvanced, DataAccountAdvancedServer &toAdvanced) {
    to.userName = from.userName;
    to.password = from.password;
    to.rememberPassword = from.rememberPassword;
    toAdvanced.useSecureAuth = fromAdvanced.useSecureAuth;
    toAdvanced.authType = fromAdvanced.authType;
}

// The prompt's fields of one account copied into another of the same type.
void copyLogin(const DataAccount &from, DataAccount &to) {
    if (to.type == DataAccount::POP3)
        copyLogin(from.pop3.incoming, to.pop3.incoming, from.pop3.incoming.advanced,
                  to.pop3.incoming.advanced);
    else
        copyLogin(from.imap.incoming, to.imap.incoming, from.imap.incoming.advanced,
                  to.imap.incoming.advanced);
}

// Why a login was refused, as the user is told: the client's text, unless it holds the
// password (a server repeating what it was sent), which is never shown.
QString refusalReason(const QString &text, const QString &password) {
    const QString withheld = QStringLiteral("The server refused the login");
    if (password.isEmpty())
        return text;
    if (text.contains(password))
        return withheld;
    // A server's text is cut short with an ellipsis: the cut may fall inside the password,
    // leaving its start at the end.
    if (text.endsWith(QChar(0x2026))) {
        const QStringView shown = QStringView(text).chopped(1);
        for (qsizetype n = password.size() - 1; n >= qMin<qsizetype>(3, password.size() - 1) && n > 0; --n) {
            if (shown.endsWith(QStringView(password).left(n)))
                return withheld;
        }
    }
    return text;
}

// Whether uid, listed in the delete's session with size under validity, now names another
// message than the one its row was listed with: a POP3 id of another size, an IMAP uid under
// another UIDVALIDITY (the mailbox was recreated). Its delete will be refused, and its text is
// not the row's to keep under the row's name. An IMAP uid under the same UIDVALIDITY names one
// message whatever size the server now gives it, and a web-mail address names one for as long
// as it exists.
bool namesAnother(const MailBoxRequest &request, const QString &uid, qint64 size, quint32 validity) {
    if (request.account.type == DataAccount::POP3) {
        const qint64 was = request.listedSizes.value(uid, -1);
        return was >= 0 && size >= 0 && size != was;
    }
    const quint32 was = request.listedUnder.value(uid, 0);
    return was != 0 && validity != 0 && validity != was;
}

} // namespace

// A POP3 or IMAP client set up from the account's incoming section; a secure login the user
// chose reaches it.
template <typename Socket, typename Section>
MailSocket *MailBox::makeServerClient(const Section &in, int throttle) {
    auto *client = new Socket(this);
    client->setup(sslType(in.advanced), in.serverAddress, in.advanced.portNumber, in.userName, in.password,
                  throttle);
    client->setSecureLogin(in.advanced.useSecureAuth);
    return client;
}

MailBox *MailBox::self() {
    static MailBox *box = new MailBox;
    return box;
}

MailBox::MailBox() {
    m_idleTimer.setInterval(kIdleTickMs);
    connect(&m_idleTimer, &QTimer::timeout, this, &MailBox::slotSinceTimeout);
    m_next.setSingleShot(true);
    m_next.setInterval(0);
    connect(&m_next, &QTimer::timeout, this, &MailBox::startNext);
}

void MailBox::download(const DataAccount &account, bool timed) {
    m_queue.append(MailBoxRequest(MailBoxRequest::Download, account, timed));
}

void MailBox::deleteMail(const DataAccount &account, const QStringList &uids,
                         const MailBoxRequest::WholeCopies &whole, const QHash<QString, quint32> &listedUnder,
                         const QHash<QString, qint64> &listedSizes, const QHash<QString, QString> &loggedAs) {
    MailBoxRequest request(MailBoxRequest::Delete, account, uids);
    request.whole = whole;
    request.listedUnder = listedUnder;
    request.listedSizes = listedSizes;
    request.loggedAs = loggedAs;
    m_queue.append(request);
}

bool MailBox::go() {
    if (m_busy)
        return true;
    return startNext();
}

void MailBox::stop() {
    // A commit on its way is answered first (within its command's time): cut now, the server
    // may still have removed the messages, and nobody would learn which. The requests still
    // waiting go at once.
    if (committing()) {
        const QList<MailBoxRequest> dropped = m_queue.mid(1);
        m_queue.resize(1);
        m_next.stop();
        std::fprintf(stderr, "MailBox::stop: %s: the commit has gone out; its answer is awaited\n",
                     qPrintable(m_queue.first().account.name()));
        for (const MailBoxRequest &request : dropped)
            stayed(request);
        return;
    }
    // The session under way is cut without its commit: its server keeps every message it was
    // asked to delete but those it said have left the mailbox meanwhile, as it keeps those of
    // the requests still waiting.
    const Unfinished ending = unfinished();
    release();
    const QList<MailBoxRequest> dropped = std::exchange(m_queue, {});
    m_next.stop();
    m_awaitingLogin = false;
    for (qsizetype i = 0; i < dropped.size(); ++i) {
        if (i == 0)
            reportUnfinished(dropped.at(i), ending);
        else
            stayed(dropped.at(i));
    }
    m_busy = false;
    Q_EMIT sigBusy(false);
    startIdleCount();
}

void MailBox::releaseDeletes() {
    if (m_deletesHeld > 0)
        --m_deletesHeld;
    // The queue waited on a held delete: it goes on.
    if (m_deletesHeld == 0 && m_busy && m_client == nullptr && !m_awaitingLogin)
        startNext();
}

bool MailBox::startNext() {
    m_next.stop();
    if (m_deletesHeld > 0 && !m_queue.isEmpty() && m_queue.first().action == MailBoxRequest::Delete) {
        std::fprintf(stderr, "MailBox::startNext: %s: the delete waits for the mail log to be on disk\n",
                     qPrintable(m_queue.first().account.name()));
        if (!m_busy) {
            m_busy = true;
            m_idleTimer.stop();
            Q_EMIT sigBusy(true);
        }
        return true;
    }
    while (!m_queue.isEmpty()) {
        if (const MailSocket *client = start(m_queue.first())) {
            if (m_client != client) // a receiver of sigConnecting stopped the queue
                return m_busy;
            m_busy = true;
            m_idleTimer.stop();
            Q_EMIT sigBusy(true);
            login(client);
            return true;
        }
        const MailBoxRequest dropped = m_queue.takeFirst();
        stayed(dropped);
    }
    m_busy = false;
    Q_EMIT sigBusy(false);
    startIdleCount();
    return false;
}

MailSocket *MailBox::start(const MailBoxRequest &request) {
    if (request.action != MailBoxRequest::Download && request.action != MailBoxRequest::Delete) {
        std::fprintf(stderr, "MailBox::start: MailBoxRequest::Unknown\n");
        return nullptr;
    }
    const DataAccount &account = request.account;
    const int throttle = qMax(200, StoreOptions::options()->general.spamThrottle());
    MailSocket *client = nullptr;
    switch (account.type) {
    case DataAccount::POP3:
        client = makeServerClient<POP3Socket>(account.pop3.incoming, throttle);
        break;
    case DataAccount::IMAP:
        client = makeServerClient<IMAP4Socket>(account.imap.incoming, throttle);
        break;
    case DataAccount::HotMail: {
        auto *hotmail = new SOHotDAV(this);
        hotmail->setup(account.hotmail.incoming.userName, account.hotmail.incoming.password, throttle);
        client = hotmail;
        break;
    }
    default:
        return nullptr;
    }
    release();
    m_client = client;
    m_confirmed.clear();
    m_deleting.clear();
    m_fetchedWhole.clear();
    m_kept.clear();
    m_lastWord.clear();
    const bool isDelete = request.action == MailBoxRequest::Delete;

    connect(client, &MailSocket::sigClosed, this, &MailBox::slotClosed);
    connect(client, &SOSSLSocket::sigError, this, &MailBox::slotError);
    connect(client, &MailSocket::sigAuthError, this, &MailBox::slotAuthError);
    connect(client, &MailSocket::sigLoggedIn, this, &MailBox::slotLoggedIn);
    connect(client, &MailSocket::sigMessageList, this, &MailBox::slotMessageList);
    connect(client, qOverload<const DataEmailMessage &>(&MailSocket::sigMessageData), this,
            qOverload<const DataEmailMessage &>(&MailBox::slotMessageData));
    if (isDelete) {
        connect(client, &MailSocket::sigDeleted, this, &MailBox::slotDeleted);
        connect(client, &MailSocket::sigNotDeleted, this, &MailBox::slotNotDeleted);
        connect(client, &MailSocket::sigWholeMessage, this, &MailBox::slotWholeMessage);
        connect(client, &MailSocket::sigWholeFailed, this, &MailBox::slotWholeFailed);
        connect(client, &MailSocket::sigWholeDone, this, &MailBox::slotWholeDone);
        connect(client, &MailSocket::sigDownloaded, this, &MailBox::slotDownloaded);
    } else {
        connect(client, qOverload<>(&MailSocket::sigMessageData), this,
                qOverload<>(&MailBox::slotMessageData));
        connect(client, &MailSocket::sigDownloaded, this, &MailBox::slotDownloaded);
    }
    Q_EMIT sigConnecting(DataAccount(account), isDelete);
    return client;
}

void MailBox::login(const MailSocket *client) {
    // A released client is deleted only from the event loop, and no receiver runs one: a
    // different pointer here is a stopped queue, never the same address reused.
    if (m_client && m_client == client)
        m_client->login();
}

bool MailBox::fromClient() const {
    if (!m_client || m_queue.isEmpty())
        return false;
    const QObject *from = sender();
    return !from || from == m_client;
}

void MailBox::release() {
    if (!m_client)
        return;
    MailSocket *client = m_client;
    m_client = nullptr;
    client->disconnect(this);
    // Cuts the link (and any request still out) without a word to us: what the server
    // still sends can no longer reach the next request.
    client->closeSocket(false);
    client->deleteLater();
}

void MailBox::removeHead() {
    if (!m_queue.isEmpty())
        m_queue.removeFirst();
}

void MailBox::scheduleNext() {
    m_next.start();
}

void MailBox::startIdleCount() {
    // A receiver of sigBusy(false) may have started the queue again.
    if (m_busy || m_idleTimer.isActive())
        return;
    m_minutes = 0;
    m_idleTimer.start();
}

void MailBox::fail() {
    const QString text = m_client->error() + QStringLiteral(": ") + m_queue.first().account.name();
    const MailBoxRequest head = m_queue.first();
    const Unfinished ending = unfinished();
    if (committing())
        std::fprintf(stderr,
                     "MailBox::fail: %s: the session ended before its commit was answered; the next "
                     "listing tells which of %d messages went\n",
                     qPrintable(head.account.name()), int(ending.marked.size() - ending.removed.size()));
    if (!ending.open.isEmpty())
        std::fprintf(stderr,
                     "MailBox::fail: %s: the server refused its commit; the next listing tells which of %d "
                     "messages went\n",
                     qPrintable(head.account.name()), int(ending.open.size()));
    release();
    removeHead();
    reportUnfinished(head, ending);
    Q_EMIT sigError(text);
    scheduleNext();
}

void MailBox::slotError() {
    if (!fromClient())
        return;
    fail();
}

void MailBox::slotAuthError() {
    if (!fromClient())
        return;
    const DataAccount &account = m_queue.first().account;
    if (account.type != DataAccount::POP3 && account.type != DataAccount::IMAP) {
        // No prompt for other accounts: the refusal is an error like any other.
        fail();
        return;
    }
    const QString reason = refusalReason(m_client->error(), account.password());
    // The refused client goes before anyone is asked: nothing it says can reach the request
    // while the user types.
    release();
    m_awaitingLogin = true;
    std::fprintf(stderr, "MailBox::slotAuthError: %s: login refused\n", qPrintable(account.name()));
    Q_EMIT sigLoginRefused(DataAccount(account), reason);
}

void MailBox::retry(const DataAccount &details) {
    if (!m_awaitingLogin || m_queue.isEmpty() || m_queue.first().account.name() != details.name()) {
        std::fprintf(stderr, "MailBox::retry: %s: no login of it waits\n", qPrintable(details.name()));
        return;
    }
    m_awaitingLogin = false;
    MailBoxRequest &head = m_queue.first();
    copyLogin(details, head.account);
    head.loginChanged = true;
    const MailSocket *client = start(head);
    if (!client) {
        const MailBoxRequest dropped = m_queue.takeFirst();
        stayed(dropped);
        startNext();
        return;
    }
    login(client);
}

void MailBox::cancel() {
    if (!m_awaitingLogin) {
        std::fprintf(stderr, "MailBox::cancel: no login waits\n");
        return;
    }
    m_awaitingLogin = false;
    const MailBoxRequest dropped = m_queue.takeFirst();
    stayed(dropped);
    startNext();
}

void MailBox::writeBack(const MailBoxRequest &request) {
    StoreAccountList *store = StoreAccountList::accounts();
    const QString name = request.account.name();
    DataAccount *stored = store->account(name);
    if (!stored || AccountIdentity(*stored) != request.queuedFor) {
        std::fprintf(stderr,
                     "MailBox::slotLoggedIn: %s: the stored account has changed; new login not saved\n",
                     qPrintable(name));
        return;
    }
    if (stored->type == DataAccount::POP3)
        copyLogin(request.account.pop3.incoming, stored->pop3.incoming,
                  request.account.pop3.incoming.advanced, stored->pop3.incoming.advanced);
    else
        copyLogin(request.account.imap.incoming, stored->imap.incoming,
                  request.account.imap.incoming.advanced, stored->imap.incoming.advanced);
    store->setChanged(true);
    const QString failed = store->saveToStore();
    if (!failed.isEmpty())
        std::fprintf(stderr, "MailBox::slotLoggedIn: %s\n", qPrintable(failed));
}

void MailBox::slotLoggedIn() {
    if (!fromClient())
        return;
    MailSocket *const client = m_client;
    if (m_queue.first().loginChanged) {
        m_queue.first().loginChanged = false;
        writeBack(m_queue.first());
        // A receiver of the account store's change may have stopped the queue.
        if (m_client != client)
            return;
    }
    const MailBoxRequest &head = m_queue.first();
    const bool isDelete = head.action == MailBoxRequest::Delete;
    if (isDelete && AccountIdentity(head.account) != head.queuedFor) {
        // The uids were listed from the mailbox the request was queued for; in the one the
        // new login opens they may name other messages (IMAP uids are small numbers that most
        // mailboxes hold). Nothing is asked of it: the link is cut before the listing.
        std::fprintf(
            stderr, "MailBox::slotLoggedIn: %s: the login now names another mailbox; %d deletions not sent\n",
            qPrintable(head.account.name()), int(head.ids.size()));
        m_lastWord = QStringLiteral("the login changed; nothing was deleted");
        client->closeSocket(false);
        return;
    }
    Q_EMIT sigLoggedIn(DataAccount(head.account), isDelete);
    // A receiver may have stopped the queue (see login()).
    if (m_client == client)
        client->getMessageList(!isDelete);
}

void MailBox::slotMessageList() {
    if (!fromClient())
        return;
    MailSocket *const client = m_client;
    Q_EMIT sigMessageList(DataAccount(m_queue.first().account));
    if (m_client != client || m_queue.first().action != MailBoxRequest::Delete)
        return;
    // The copies to keep come first, in this session: a message whose delete goes out has
    // its whole text on disk by then. One no longer listed has nothing left to copy.
    const MailBoxRequest &head = m_queue.first();
    QStringList whole;
    if (!head.whole.uids.isEmpty() && head.whole.keep) {
        QHash<QString, qint64> listed;
        listed.reserve(client->messageCount());
        for (const ListedMessage &m : client->messageList())
            listed.insert(m.uid, m.listedSize);
        const QSet<QString> ids(head.ids.cbegin(), head.ids.cend());
        for (const QString &uid : head.whole.uids) {
            const auto at = listed.constFind(uid);
            if (at == listed.cend() || !ids.contains(uid) ||
                namesAnother(head, uid, *at, client->listedUnder()))
                continue;
            whole.append(uid);
        }
    }
    m_fetchedWhole = QSet<QString>(whole.cbegin(), whole.cend());
    if (whole.isEmpty())
        startDeleting();
    else
        client->fetchWhole(whole);
}

void MailBox::slotWholeMessage(const QString &uid, const SODataArray &text) {
    if (!fromClient())
        return;
    const MailBoxRequest &head = m_queue.first();
    const QString failure = head.whole.keep(uid, text);
    if (failure.isNull())
        m_kept.insert(uid);
    else
        notSaved(failure);
}

void MailBox::slotWholeFailed(const QString &uid, const QString &reason) {
    if (!fromClient())
        return;
    const MailBoxRequest &head = m_queue.first();
    std::fprintf(stderr, "MailBox::slotWholeFailed: %s: %s: %s; it stays on the server\n",
                 qPrintable(head.account.name()), VLPeerText::trace(uid).constData(),
                 VLPeerText::trace(reason).constData());
    notSaved(head.whole.unsaved ? head.whole.unsaved(uid) : reason);
}

void MailBox::notSaved(const QString &text) {
    m_lastWord = text;
    const int total = int(m_queue.first().ids.size());
    Q_EMIT sigProgress(DataAccount(m_queue.first().account), text, total, 0);
}

void MailBox::slotWholeDone() {
    if (!fromClient())
        return;
    const MailBoxRequest &head = m_queue.first();
    if (!m_kept.isEmpty() && head.whole.sync) {
        QStringList kept;
        for (const QString &uid : head.whole.uids)
            if (m_kept.contains(uid))
                kept.append(uid);
        const QString failure = head.whole.sync(kept);
        if (!failure.isNull()) {
            m_kept.clear();
            notSaved(failure);
        }
    }
    startDeleting();
}

void MailBox::startDeleting() {
    m_deleting.clear();
    for (const QString &uid : std::as_const(m_queue.first().ids))
        if (!m_fetchedWhole.contains(uid) || m_kept.contains(uid))
            m_deleting.append(uid);
    deleteAt(0);
}

void MailBox::deleteAt(qsizetype index) {
    if (index >= m_deleting.size()) {
        m_client->closeSocket(true); // the orderly end commits the deletions
        return;
    }
    const QString &uid = m_deleting.at(index);
    const MailBoxRequest &head = m_queue.first();
    m_client->deleteMessage(uid, head.listedUnder.value(uid), head.listedSizes.value(uid, -1));
}

void MailBox::slotDownloaded(int total, int number) {
    if (!fromClient())
        return;
    const QString text = QStringLiteral("Retrieving message %1 of %2").arg(number).arg(total);
    Q_EMIT sigProgress(DataAccount(m_queue.first().account), text, total, number);
}

void MailBox::slotMessageData(const DataEmailMessage &message) {
    if (!fromClient())
        return;
    const MailBoxRequest &head = m_queue.first();
    DataEmailMessage tagged = message;
    tagged.account = head.account.name();
    const bool timed = head.timed;
    Q_EMIT sigMessageData(DataAccount(head.account), tagged, timed);
}

void MailBox::slotMessageData() {
    if (!fromClient())
        return;
    MailSocket *const client = m_client;
    const MailBoxRequest &head = m_queue.first();
    QStringList uids;
    uids.reserve(client->messageCount());
    for (const ListedMessage &m : client->messageList())
        uids.append(m.uid);
    const bool timed = head.timed;
    Q_EMIT sigListEnded(DataAccount(head.account), uids, timed);
    if (m_client == client)
        client->closeSocket(false);
}

void MailBox::slotDeleted(const QString &uid) {
    if (!fromClient())
        return;
    MailSocket *const client = m_client;
    const qsizetype i = m_deleting.indexOf(uid);
    if (i < 0) {
        m_client->closeSocket(true);
        return;
    }
    m_confirmed.append(uid);
    // A web-mail move the server confirmed is done, whatever ends the session after it: its
    // row goes now, and nothing sends it again.
    if (m_queue.first().account.type == DataAccount::HotMail) {
        Q_EMIT sigDeleted(DataAccount(m_queue.first().account), uid);
        if (m_client != client)
            return;
    }
    const int count = int(m_deleting.size());
    const QString text = QStringLiteral("Deleting message %1 of %2").arg(i + 1).arg(count);
    // The bar measures the mailbox as listed in this session.
    const int total = qMax(count, m_client->messageCount());
    Q_EMIT sigProgress(DataAccount(m_queue.first().account), text, total, int(i + 1));
    if (m_client == client)
        deleteAt(i + 1);
}

void MailBox::slotNotDeleted(const QString &uid, const QString &reason) {
    if (!fromClient())
        return;
    MailSocket *const client = m_client;
    std::fprintf(stderr, "MailBox::slotNotDeleted: %s: %s: %s\n", qPrintable(m_queue.first().account.name()),
                 VLPeerText::trace(uid).constData(), VLPeerText::trace(reason).constData());
    const qsizetype i = m_deleting.indexOf(uid);
    if (i < 0) {
        m_client->closeSocket(true);
        return;
    }
    notSaved(reason);
    if (m_client == client)
        deleteAt(i + 1);
}

void MailBox::slotClosed() {
    if (!fromClient())
        return;
    const MailBoxRequest head = m_queue.first();
    const QStringList confirmed = m_confirmed;
    const QString lastWord = m_lastWord;
    m_confirmed.clear();
    m_lastWord.clear();
    release();
    removeHead();
    // Only now are the deletions committed on the server (web-mail moves were told as the
    // server confirmed them).
    if (head.action == MailBoxRequest::Delete) {
        if (head.account.type != DataAccount::HotMail)
            for (const QString &uid : confirmed)
                Q_EMIT sigDeleted(head.account, uid);
        stayed(head, confirmed, !lastWord.isEmpty());
    }
    // Why messages stayed is the last word of the session, not a passing one.
    if (!lastWord.isEmpty()) {
        Q_EMIT sigProgress(head.account, lastWord, int(head.ids.size()), int(confirmed.size()));
        Q_EMIT sigKept(head.account, lastWord);
    }
    scheduleNext();
}

QStringList MailBox::removedSoFar() const {
    // A POP3 or IMAP session that ends without its orderly close has committed nothing, unless
    // its commit went out unanswered: then the server may have removed what it confirmed, the
    // log keeps those marks, and the account's next listing says which stayed. A web-mail
    // move is done once the server confirms it.
    if (!m_client || m_queue.isEmpty())
        return {};
    if (m_queue.first().account.type != DataAccount::HotMail && !committing())
        return {};
    return m_confirmed;
}

MailBox::Unfinished MailBox::unfinished() const {
    Unfinished ending;
    if (!m_client || m_queue.isEmpty() || m_queue.first().action != MailBoxRequest::Delete)
        return ending;
    ending.marked = removedSoFar();
    // A web-mail move was told as the server confirmed it.
    if (m_queue.first().account.type == DataAccount::HotMail || m_confirmed.isEmpty())
        return ending;
    // What the server said it removed is gone whatever else it answers. The rest of a commit it
    // refused may have gone or not: POP3 may remove some of a session's messages and answer
    // QUIT with an error, and the client cannot tell which.
    const QStringList reported = m_client->reportedRemoved();
    const QSet<QString> gone(reported.cbegin(), reported.cend());
    const bool refused = m_client->commit() == MailSocket::Commit::Refused;
    for (const QString &uid : m_confirmed) {
        if (gone.contains(uid))
            ending.removed.append(uid);
        else if (refused)
            ending.open.append(uid);
    }
    return ending;
}

void MailBox::reportUnfinished(const MailBoxRequest &request, const Unfinished &ending) {
    for (const QString &uid : ending.removed)
        Q_EMIT sigDeleted(DataAccount(request.account), uid);
    if (!ending.open.isEmpty())
        Q_EMIT sigUnsettled(DataAccount(request.account), records(request, ending.open));
    stayed(request, ending.marked + ending.removed + ending.open);
}

bool MailBox::committing() const {
    return m_client && !m_queue.isEmpty() && m_queue.first().action == MailBoxRequest::Delete &&
           m_client->commit() == MailSocket::Commit::Sent;
}

QList<QPair<QString, QString>> MailBox::uncommitted() const {
    QList<QPair<QString, QString>> staying;
    for (qsizetype i = 0; i < m_queue.size(); ++i) {
        const MailBoxRequest &request = m_queue.at(i);
        if (request.action != MailBoxRequest::Delete)
            continue;
        staying.append(records(request, request.ids, i == 0 ? removedSoFar() : QStringList()));
    }
    return staying;
}

QList<QPair<QString, QString>> MailBox::records(const MailBoxRequest &request, const QStringList &uids,
                                                const QStringList &but) {
    const QSet<QString> left(but.cbegin(), but.cend());
    QList<QPair<QString, QString>> out;
    for (const QString &uid : uids)
        if (!left.contains(uid))
            out.append({uid, request.loggedAs.value(uid)});
    return out;
}

void MailBox::stayed(const MailBoxRequest &request, const QStringList &removed, bool told) {
    if (request.action != MailBoxRequest::Delete)
        return;
    const QList<QPair<QString, QString>> left = records(request, request.ids, removed);
    if (left.isEmpty())
        return;
    std::fprintf(stderr, "MailBox::stayed: %s: %d of %d messages stayed on the server\n",
                 qPrintable(request.account.name()), int(left.size()), int(request.ids.size()));
    Q_EMIT sigStayed(DataAccount(request.account), left, told);
}

void MailBox::slotSinceTimeout() {
    ++m_minutes;
    Q_EMIT sigSinceTimeout(m_minutes);
}
