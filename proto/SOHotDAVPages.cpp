/*
 * Reads the gateway's pages a piece at a time so that a long page never holds up the event loop.
 * DAVInboxFinder searches raw bytes for the inbox tags. DAVListingReader and DAVStatusReader feed
 * a QXmlStreamReader through feed() and keep only their results between calls. DAVPageDump writes
 * a page to a file in bounded writes. Each readOn or writeOn takes at least one piece before it
 * looks at the deadline, so repeated calls always finish the page.
 */
#include "SOHotDAVPages_p.h"

#include <QFile>
#include <QRegularExpression>

#include <algorithm>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// A getcontentlength value: digits alone (blanks around them allowed), at most 18; else -1.
qint64 contentLength(const QString &text) {
    const QString digits = text.trimmed();
    // Eighteen digits stay below the largest qint64, which has nineteen, so n never overflows; "
    // 1234 " gives 1234, while "12a", "+5" and "" give -1.
    if (digits.isEmpty() || digits.size() > 18)
        return -1;
    qint64 n = 0;
    for (const QChar c : digits) {
        if (c < u'0' || c > u'9')
            return -1;
        n = n * 10 + (c.unicode() - u'0');
    }
    return n;
}

// Gives the reader its next piece of the page; false when the reader is done: the page is
// read to its end, or cannot be (it is not well-formed).
bool feed(QXmlStreamReader &reader, const QByteArray &page, qsizetype piece, qsizetype &fed) {
    // A premature end only means more data is wanted; any other error means the page is not
    // well-formed, and feeding more would not change that.
    if (reader.error() != QXmlStreamReader::PrematureEndOfDocumentError &&
        reader.error() != QXmlStreamReader::NoError)
        return false;
    if (fed >= page.size())
        return false;
    // The reader copies what it is given: a view of the page spares a second copy.
    reader.addData(QByteArray::fromRawData(page.constData() + fed, std::min(piece, page.size() - fed)));
    // fed may pass the page's size on the last piece, which the check above treats as read: a 600
    // KiB page in 256 KiB pieces is fed three times, then fed is 768 KiB and feed says false.
    fed += piece;
    return true;
}

} // namespace

bool DAVInboxFinder::readOn(const QDeadlineTimer &deadline) {
    static const QByteArray open = "<hm:inbox>";
    static const QByteArray close = "</hm:inbox>";
    while (!m_done) {
        const QByteArray &tag = m_open < 0 ? open : close;
        // Each piece reaches into the next by a tag's length less one: a tag across the
        // border is still found.
        const qsizetype length = std::min(m_piece + tag.size() - 1, m_page.size() - m_pos);
        // Only this window is lowered, never the whole page: with 256 KiB pieces and "<hm:inbox>"
        // (10 bytes), each search covers 256 KiB + 9 bytes.
        const qsizetype at =
            QByteArray::fromRawData(m_page.constData() + m_pos, std::max<qsizetype>(0, length))
                .toLower()
                .indexOf(tag);
        if (at >= 0 && m_open < 0) {
            // The closing tag is looked for only from the address's first byte, so a closing tag
            // before the opening one is ignored.
            m_open = m_pos + at + tag.size();
            m_pos = m_open;
        } else if (at >= 0) {
            m_close = m_pos + at;
            m_done = true;
        } else if (m_pos + m_piece >= m_page.size()) {
            m_done = true;
        } else {
            m_pos += m_piece;
        }
        if (!m_done && deadline.hasExpired())
            return false;
    }
    return true;
}

QString DAVInboxFinder::address() const {
    if (m_close < 0)
        return {};
    // Found, though perhaps empty: never null.
    QString out = QString::fromLatin1(m_page.mid(m_open, m_close - m_open));
    // QByteArray::mid of an empty range can give a null string, which callers would take for "not
    // found".
    return out.isNull() ? QLatin1String("") : out;
}

DAVListingReader::DAVListingReader(const QByteArray &page, qsizetype piece) : m_page(page), m_piece(piece) {
    m_reader.setNamespaceProcessing(true);
}

bool DAVListingReader::readOn(const QDeadlineTimer &deadline) {
    do {
        // Every token already fed is handled before more data is added, so takeEntries() sees each
        // response as soon as its end tag arrives.
        while (!m_reader.atEnd()) {
            m_reader.readNext();
            token();
        }
        if (!feed(m_reader, m_page, m_piece, m_fed))
            return true;
    } while (!deadline.hasExpired());
    return false;
}

void DAVListingReader::token() {
    // The text of a field is all the text inside it, its child elements' included.
    if (m_field != Field::None) {
        if (m_reader.isStartElement()) {
            ++m_fieldDepth;
        } else if (m_reader.isCharacters()) {
            m_text += m_reader.text();
        } else if (m_reader.isEndElement() && m_fieldDepth > 0) {
            --m_fieldDepth;
        } else if (m_reader.isEndElement()) {
            // Only the field's own end tag gets here; ends of elements nested in it were counted
            // down above.
            if (m_field == Field::Href)
                m_entry.href = m_text.trimmed();
            else
                m_entry.size = contentLength(m_text);
            m_field = Field::None;
            // The field's start tag raised m_depth, but its end is taken here rather than by the
            // response code below, so it is lowered here.
            --m_depth;
        }
        return;
    }
    if (m_reader.isStartElement()) {
        if (m_inResponse) {
            ++m_depth;
            // A response's first href is taken before its first getcontentlength; later ones are
            // counted in m_depth and skipped.
            const bool href = !m_hrefSeen && m_reader.name() == QLatin1String("href");
            const bool size = !href && !m_sizeSeen && m_reader.name() == QLatin1String("getcontentlength");
            if (href || size) {
                m_hrefSeen = m_hrefSeen || href;
                m_sizeSeen = m_sizeSeen || size;
                m_field = href ? Field::Href : Field::Size;
                m_fieldDepth = 0;
                m_text.clear();
            }
        } else if (m_reader.name() == QLatin1String("response")) {
            m_inResponse = true;
            m_depth = 0;
            m_entry = Entry();
            m_hrefSeen = m_sizeSeen = false;
        }
    } else if (m_reader.isEndElement() && m_inResponse) {
        // Depth zero means this end tag closes the response itself, so the entry is complete.
        if (m_depth == 0) {
            m_entries.append(m_entry);
            m_inResponse = false;
        } else {
            --m_depth;
        }
    }
}

DAVStatusReader::DAVStatusReader(const QByteArray &page, qsizetype piece) : m_page(page), m_piece(piece) {
    m_reader.setNamespaceProcessing(true);
}

bool DAVStatusReader::readOn(const QDeadlineTimer &deadline) {
    static const QRegularExpression code(QStringLiteral("^HTTP/[0-9.]+ +([0-9]+)"));
    // Enough of a status to read its code and show it; the rest of a longer one is not kept.
    constexpr qsizetype kKept = 4096;
    do {
        while (!m_reader.atEnd()) {
            m_reader.readNext();
            if (m_statusDepth < 0) {
                if (m_reader.isStartElement() && m_reader.name() == QLatin1String("status")) {
                    m_statusDepth = 0;
                    m_text.clear();
                }
            } else if (m_reader.isStartElement()) {
                ++m_statusDepth;
            } else if (m_reader.isCharacters() && m_text.size() < kKept) {
                // Blanks before the status are no part of it and are never kept.
                QStringView text = m_reader.text();
                // Leading blanks are dropped only while nothing is kept, so a status whose text
                // comes in several pieces loses none of its inner spaces.
                if (m_text.isEmpty()) {
                    qsizetype i = 0;
                    while (i < text.size() && text.at(i).isSpace())
                        ++i;
                    text = text.mid(i);
                }
                m_text += text.left(kKept - m_text.size());
            } else if (m_reader.isEndElement() && m_statusDepth > 0) {
                --m_statusDepth;
            } else if (m_reader.isEndElement()) {
                m_statusDepth = -1;
                const QString status = m_text.trimmed();
                const QRegularExpressionMatch m = code.match(status);
                // A status without an "HTTP/x.y nnn" code counts as 0 and fails like "HTTP/1.1 404
                // Not Found"; "HTTP/1.1 302 Found" passes.
                const int value = m.hasMatch() ? m.captured(1).toInt() : 0;
                // Only the first failing status is kept; later ones are still read but change
                // nothing.
                if (m_failed.isNull() && (value < 200 || value > 399))
                    m_failed = status.left(1000);
            }
        }
        if (!feed(m_reader, m_page, m_piece, m_fed))
            return true;
    } while (!deadline.hasExpired());
    return false;
}

QString DAVStatusReader::failedStatus() const {
    // A page that ended early or is malformed is reported as unreadable even when an earlier
    // failed status was found.
    if (m_reader.hasError())
        return QStringLiteral("unreadable answer");
    return m_failed;
}

DAVPageDump::DAVPageDump(const QByteArray &bytes, const char *tag) : m_bytes(bytes) {
    QString name = QString::fromLatin1(tag);
    // With '/' replaced, a tag can never name a file outside /tmp.
    name.replace(QLatin1Char('/'), QLatin1Char('_'));
    m_path = QFile::encodeName(QStringLiteral("/tmp/hotdav.") + name);
    // Only an earlier dump of our own is replaced; whatever else holds the name stays as it is.
    struct stat st {};
    // lstat does not follow a symbolic link, so a link at the name is seen as "not a regular file"
    // and left alone.
    if (::lstat(m_path.constData(), &st) == 0) {
        if (!S_ISREG(st.st_mode) || st.st_uid != ::geteuid()) {
            std::fprintf(stderr, "dumpPage: %s is not our own file, nothing written\n", m_path.constData());
            return;
        }
        if (::unlink(m_path.constData()) != 0) {
            std::fprintf(stderr, "dumpPage: cannot replace %s: %s\n", m_path.constData(),
                         std::strerror(errno));
            return;
        }
    }
    // O_EXCL with O_NOFOLLOW makes the open fail if anything takes the name between the unlink and
    // here, rather than write into it.
    m_fd = ::open(m_path.constData(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (m_fd < 0)
        std::fprintf(stderr, "dumpPage: cannot create %s: %s\n", m_path.constData(), std::strerror(errno));
}

DAVPageDump::~DAVPageDump() {
    if (m_fd >= 0)
        ::close(m_fd);
}

bool DAVPageDump::writeOn(const QDeadlineTimer &deadline) {
    while (m_fd >= 0 && m_written < m_bytes.size()) {
        // Each write is at most four pieces, 1 MiB with the usual piece, so one write never takes
        // long.
        const size_t piece = size_t(std::min(m_bytes.size() - m_written, kDAVPiece * 4));
        const ssize_t n = ::write(m_fd, m_bytes.constData() + m_written, piece);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0) {
            std::fprintf(stderr, "dumpPage: writing %s: %s\n", m_path.constData(), std::strerror(errno));
            // A write that fails or writes nothing ends the dump; writeOn still says done, so the
            // caller goes on to its error.
            break;
        }
        m_written += n;
        if (m_written < m_bytes.size() && deadline.hasExpired())
            return false;
    }
    // The file is closed as soon as writing ends, not only when the dump is destroyed.
    if (m_fd >= 0) {
        ::close(m_fd);
        m_fd = -1;
    }
    return true;
}
