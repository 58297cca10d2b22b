#include "MailSocket.h"

#include <QFutureWatcher>
#include <QHash>
#include <QPointer>
#include <QPromise>
#include <QThreadPool>

#include <algorithm>
#include <memory>

MailSocket::MailSocket(QObject *parent) : SOSSLSocket(parent) {}

void MailSocket::appendMessage(const QString &uid, qint64 size) {
    m_messages.append(ListedMessage{uid, size, false});
}

void MailSocket::loadEmail(int index, const SODataArray &raw, bool complete, std::function<void()> then) {
    if (index < 0 || index >= m_messages.size()) {
        if (then)
            then();
        return;
    }
    // The parsed message goes to the owner and is not kept: the list names the messages on
    // the server, and a whole mailbox of texts held here for the session would cost memory
    // (and time) in proportion to the mailbox.
    const ListedMessage &listed = m_messages.at(index);
    DataEmailMessage message;
    message.uid = listed.uid;
    message.listedSize = listed.listedSize;
    message.uidValidity = listedUnder();
    message.flaggedDeleted = listed.flaggedDeleted;
    message.complete = complete;
    if (raw.size() <= kParseHere) {
        message.loadEmail(raw);
        handOn(message, then);
        return;
    }
    m_parsing = true;
    const quint64 ticket = ++m_parseTicket;
    auto parsed = std::make_shared<DataEmailMessage>(std::move(message));
    auto promise = std::make_shared<QPromise<void>>();
    auto *watcher = new QFutureWatcher<void>(this);
    connect(watcher, &QFutureWatcherBase::finished, this, [this, watcher, ticket, then, parsed]() mutable {
        watcher->deleteLater();
        // The record's texts are megabytes, and so is giving their pages back to the system:
        // that too is done off this thread, once the owner has taken what it keeps.
        const auto release = [](std::shared_ptr<DataEmailMessage> record) {
            QThreadPool::globalInstance()->start([record = std::move(record)]() mutable { record.reset(); });
        };
        std::shared_ptr<DataEmailMessage> record = std::move(parsed);
        if (ticket != m_parseTicket || m_ended) {
            release(std::move(record));
            return;
        }
        m_parsing = false;
        QPointer<MailSocket> self(this);
        handOn(*record, then);
        release(std::move(record));
        // What came meanwhile is read now.
        if (self && !m_ended && !m_parsing)
            readyRead();
    });
    watcher->setFuture(promise->future());
    promise->start();
    // The worker only reads the text, and fills a record of its own.
    QThreadPool::globalInstance()->start([promise, parsed, raw] {
        parsed->loadEmail(raw);
        promise->finish();
    });
}

void MailSocket::handOn(const DataEmailMessage &message, const std::function<void()> &then) {
    QPointer<MailSocket> self(this);
    Q_EMIT sigMessageData(message);
    if (!self || m_ended || !then)
        return;
    then();
}

void MailSocket::dropParse() {
    ++m_parseTicket;
    m_parsing = false;
}

void MailSocket::keepRoom(QByteArray &text, qsizetype more, qsizetype limit) {
    constexpr qsizetype kDoubling = 256 * 1024;
    const qsizetype needed = text.size() + more;
    if (needed <= text.capacity() || needed > limit)
        return;
    text.reserve(needed > kDoubling ? limit : std::min(limit, std::max(needed, 2 * text.capacity())));
}

void MailSocket::fetchWhole(const QStringList &uids) {
    // A client whose listing fetches whole messages is never asked; one that is has no way.
    QPointer<MailSocket> self(this);
    for (const QString &uid : uids) {
        Q_EMIT sigWholeFailed(uid, QStringLiteral("The server offers no whole message"));
        if (!self || m_ended)
            return;
    }
    Q_EMIT sigWholeDone();
}

void MailSocket::authError(const QString &text) {
    // A refused login ends the conversation, so that what the server still sends (a second
    // challenge, another refusal) can neither be answered nor refuse it a second time.
    if (m_ended)
        return;
    m_ended = true;
    dropParse();
    cancelTimeout();
    close();
    setError(text, false);
    Q_EMIT sigAuthError();
}

void MailSocket::tooMuchData() {
    setError(QStringLiteral("Server sent too much data"), true);
}

void MailSocket::setError(const QString &text, bool signal) {
    if (signal && !text.isEmpty()) {
        if (m_ended)
            return;
        m_ended = true;
        dropParse();
        cancelTimeout();
        close();
    }
    SOSSLSocket::setError(text, signal);
}

void MailSocket::closeAndSignal() {
    cancelTimeout();
    close();
    m_ended = true;
    dropParse();
    Q_EMIT sigClosed();
}

void MailSocket::refused(const QString &text, Refusal what) {
    if (what == Refusal::Login)
        authError(text);
    else
        setError(text, true);
}

void MailSocket::readyRead() {
    QPointer<MailSocket> self(this);
    if (!m_ended)
        readInput();
    if (!self || m_ended)
        return;
    // Nothing is read while a long text is parsed aside, so replies that came whole before
    // the hang-up may still wait in the buffer: they are read once the text is handed on,
    // which comes back here, and only a hang-up with nothing whole left unread is an error.
    if (atEOF() && awaitingReply() && !m_parsing)
        setError(QStringLiteral("Connection closed by host"), true);
}

QList<int> MailSocket::listOrder() const {
    QList<int> order(m_messages.size());
    for (int i = 0; i < order.size(); ++i)
        order[i] = i;
    return order;
}

QList<int> MailSocket::wholeOrder(const QStringList &uids, const std::function<bool()> &ready) {
    QHash<QString, int> positions;
    positions.reserve(m_messages.size());
    for (int i = int(m_messages.size()) - 1; i >= 0; --i)
        positions.insert(m_messages.at(i).uid, i);
    QList<int> order;
    QStringList unlisted;
    for (const QString &uid : uids) {
        const auto at = positions.constFind(uid);
        if (at == positions.cend())
            unlisted.append(uid);
        else
            order.append(*at);
    }
    QPointer<MailSocket> self(this);
    for (const QString &uid : std::as_const(unlisted)) {
        Q_EMIT sigWholeFailed(uid, QStringLiteral("The message is not on the server"));
        if (!self || ended() || !ready())
            return {};
    }
    if (order.isEmpty())
        Q_EMIT sigWholeDone();
    return order;
}
