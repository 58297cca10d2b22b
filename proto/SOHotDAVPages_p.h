#pragma once
// Readers of the web-mail gateway's pages, and the dump of a page, that take a page a piece
// at a time: each call takes at least one piece, goes on until its deadline and says whether
// the page is done, so a page of tens of megabytes is read over many turns of the event
// loop, never in one.

#include <QByteArray>
#include <QDeadlineTimer>
#include <QList>
#include <QString>
#include <QXmlStreamReader>

#include <utility>

// Bytes searched, parsed or written between two looks at the deadline: a few milliseconds.
// Tests take smaller pieces, down to one byte, to try every border.
inline constexpr qsizetype kDAVPiece = 256 * 1024;

// The text between the first "<hm:inbox>" and the next "</hm:inbox>" after it, both tags in
// any case; the page is taken as Latin-1.
class DAVInboxFinder {
public:
    explicit DAVInboxFinder(const QByteArray &page, qsizetype piece = kDAVPiece)
        : m_page(page), m_piece(piece) {}

    // True once the page is searched.
    bool readOn(const QDeadlineTimer &deadline);
    // Null while not found (either tag missing).
    [[nodiscard]] QString address() const;

private:
    QByteArray m_page;
    qsizetype m_piece;
    qsizetype m_pos = 0;
    qsizetype m_open = -1;  // where the address begins, once the opening tag is found
    qsizetype m_close = -1; // where it ends
    bool m_done = false;
};

// Every element named "response" of a multistatus listing, in document order: the text of the
// first "href" inside it (empty without one) and the first "getcontentlength" (-1 when it has
// none or it is no number). Namespaces are taken into account; a name is its local part.
class DAVListingReader {
public:
    struct Entry {
        QString href;
        qint64 size = -1;
    };

    explicit DAVListingReader(const QByteArray &page, qsizetype piece = kDAVPiece);

    // True once the page is read, well-formed or not.
    bool readOn(const QDeadlineTimer &deadline);
    // The responses read whole since the last call.
    [[nodiscard]] QList<Entry> takeEntries() { return std::exchange(m_entries, {}); }
    // Once read: the page is not well-formed XML.
    [[nodiscard]] bool failed() const { return m_reader.hasError(); }

private:
    enum class Field { None, Href, Size };
    void token();

    QByteArray m_page;
    qsizetype m_piece;
    qsizetype m_fed = 0;
    QXmlStreamReader m_reader;
    bool m_inResponse = false;
    int m_depth = 0; // elements open inside the response being read
    Field m_field = Field::None;
    int m_fieldDepth = 0; // elements open inside the field being read
    QString m_text;
    Entry m_entry;
    bool m_hrefSeen = false;
    bool m_sizeSeen = false;
    QList<Entry> m_entries;
};

// The first "status" of a multistatus answer that is not 2xx or 3xx.
class DAVStatusReader {
public:
    explicit DAVStatusReader(const QByteArray &page, qsizetype piece = kDAVPiece);

    // True once the page is read.
    bool readOn(const QDeadlineTimer &deadline);
    // Once read: that status (at most 1000 characters), null when every status is 2xx or
    // 3xx, or a text saying the page is not well-formed XML.
    [[nodiscard]] QString failedStatus() const;

private:
    QByteArray m_page;
    qsizetype m_piece;
    qsizetype m_fed = 0;
    QXmlStreamReader m_reader;
    int m_statusDepth = -1; // elements open inside the status being read; -1 outside one
    QString m_text;
    QString m_failed;
};

// A page written to "/tmp/hotdav.<tag>" for diagnosis, replacing an earlier dump of ours; a
// name held by anything else (a link, another user's file) is left alone.
class DAVPageDump {
public:
    // Opens the file at once; nothing is written when it cannot be.
    DAVPageDump(const QByteArray &bytes, const char *tag);
    ~DAVPageDump();
    DAVPageDump(const DAVPageDump &) = delete;
    DAVPageDump &operator=(const DAVPageDump &) = delete;

    // True once the whole page is written, or writing has failed.
    bool writeOn(const QDeadlineTimer &deadline);

private:
    QByteArray m_bytes;
    QByteArray m_path;
    int m_fd = -1;
    qsizetype m_written = 0;
};
