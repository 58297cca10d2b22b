#pragma once
// The incoming-mail client of web-mail accounts reached through a WebDAV mail gateway: finds
// the inbox with a PROPFIND on the gateway, lists it (addresses and sizes) with a second
// PROPFIND, fetches messages with GET (of one larger than a message may hold, a listing
// keeps its first part; fetchWhole has it whole or names it) and deletes by moving a message
// to the trash.
// Every exchange is one request of its own HTTP client, all sharing this client's cookies;
// its own socket is unused.

#include "MailSocket.h"
#include "SOCookieJar.h"
#include "SOHTTPResponse.h"

#include "data/dataarray.h"

#include <QDeadlineTimer>
#include <QPointer>
#include <QStringList>

#include <functional>

class SOHTTP;

// Writes text as Latin-1 to "/tmp/hotdav.<tag>" for diagnosis, replacing an earlier dump of
// ours; a name held by anything else (a link, another user's file) is left alone.
void dumpPage(const QString &text, const char *tag);

class SOHotDAV : public MailSocket {
    Q_OBJECT
public:
    explicit SOHotDAV(QObject *parent = nullptr);
    ~SOHotDAV() override;

    void setup(const QString &user, const QString &password, int lines);

    void login() override;
    void getMessageList(bool fetch) override;
    void retrieveMessage(const QString &address);
    void deleteMessage(const QString &address, quint32 listedUnder, qint64 listedSize) override;
    void fetchWhole(const QStringList &addresses) override;
    void closeSocket(bool graceful) override;

    // "http://<gateway>/cgi-bin/hmdata" from the environment; empty when none is named.
    [[nodiscard]] static QString gatewayUrl();
    // The text between the first "<hm:inbox>" and the next "</hm:inbox>" (any case) of the
    // page taken as Latin-1; null when either tag is missing.
    [[nodiscard]] static QString inboxAddress(const QByteArray &page);
    // The href of every "response" element of a multistatus listing, in document order (empty
    // for a response without one), and with sizes the first "getcontentlength" of each (-1
    // when it has none or it is no number); false when the page is not well-formed XML.
    static bool readListing(const QByteArray &page, QStringList &hrefs, QList<qint64> *sizes = nullptr);
    // The first "status" of a multistatus answer that is not 2xx or 3xx, or null when every
    // status is; a page that is not well-formed XML gives a text saying so.
    [[nodiscard]] static QString failedStatus(const QByteArray &page);

public Q_SLOTS:
    void slotError();
    void slotPage(const SODataArray &page, const QString &url);

protected:
    void connected() override {}
    void readyRead() override {}
    void readInput() override {}
    [[nodiscard]] bool awaitingReply() const override { return false; }

private:
    void getPage(const QString &url, bool reportRedirects, const QString &method,
                 const QStringList &headers = {}, qsizetype maxPage = SOHTTPResponse::kMaxPage,
                 SOHTTPResponse::PastBound past = SOHTTPResponse::PastBound::Fail);
    void gotGateway(const SODataArray &page);
    void gotInbox(const SODataArray &page);
    // cut: the page is only the first part of a longer message.
    void gotMessage(const SODataArray &page, bool cut);
    // The fetched message went to the owner: the next one is asked for.
    void messageHandedOn();
    void gotMove(const SODataArray &page);
    // The next message asked for whole, or sigWholeDone() when none is left.
    void fetchNextWhole();
    // The whole text of the message asked for, or null when it is past what a message may hold.
    void gotWhole(const SODataArray *page);
    // Lets the current request go; it is deleted once control is back in the event loop.
    void dropRequest();
    // A page is read (or dumped) in slices of about 10 ms: step goes on until its deadline
    // and says whether it is done, with a queued call between two slices so the window never
    // waits on a long page; then runs once it is.
    void readInSlices(std::function<bool(const QDeadlineTimer &)> step, std::function<void()> then);
    void slice();
    void dropSlices();
    // Writes the page to its dump for diagnosis, then fails with the error.
    void dumpAndFail(const QByteArray &page, const char *tag, const QString &error);

    int m_state = 0;
    QStringList m_addresses;
    QString m_deleting;
    int m_lines = 0;
    int m_fetchIndex = 0;
    QList<int> m_wholeOrder; // places in the list of the messages still to fetch whole
    SOCookieJar m_jar;
    QPointer<SOHTTP> m_request;
    QString m_user;
    QString m_password;
    QString m_inbox;
    bool m_fetch = false;
    QString m_moveStatus; // status code of the MOVE's answer
    std::function<bool(const QDeadlineTimer &)> m_step;
    std::function<void()> m_then;
};
