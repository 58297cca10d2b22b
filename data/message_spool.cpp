#include "message_spool.h"

#include "store.h"

#include <QFile>
#include <QHashFunctions>
#include <QMutexLocker>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

constexpr qint64 kPage = 4096;
// Gathered texts are written once they reach this.
constexpr qsizetype kGather = 64 * 1024;

// A check of the bytes against what was written: the file is this process's alone, so it
// guards against a fault of the disk or of the spool's own bookkeeping, not against anyone.
size_t checkOf(const char *data, qint64 size) {
    return qHashBits(data, size_t(size), 0);
}

bool writeAllAt(int fd, const char *data, qint64 size, qint64 offset) {
    while (size > 0) {
        const ssize_t n = ::pwrite(fd, data, size_t(size), offset);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return false;
        data += n;
        size -= n;
        offset += n;
    }
    return true;
}

} // namespace

MessageSpool::Place::~Place() {
    m_spool->release(m_offset, m_size);
}

std::optional<QByteArray> MessageSpool::Place::read() const {
    if (std::optional<QByteArray> kept = m_spool->inMemory(m_offset, m_size)) {
        if (checkOf(kept->constData(), m_size) == m_check)
            return kept;
        std::fprintf(stderr, "MessageSpool::read: %lld bytes at %lld in memory: not as written\n",
                     static_cast<long long>(m_size), static_cast<long long>(m_offset));
        return std::nullopt;
    }
    QByteArray text(m_size, Qt::Uninitialized);
    qint64 done = 0;
    while (done < m_size) {
        const ssize_t n = ::pread(m_spool->m_fd, text.data() + done, size_t(m_size - done), m_offset + done);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0) {
            std::fprintf(stderr, "MessageSpool::read: %lld bytes at %lld: %s\n",
                         static_cast<long long>(m_size), static_cast<long long>(m_offset),
                         n < 0 ? std::strerror(errno) : "cut short");
            return std::nullopt;
        }
        done += n;
    }
    if (checkOf(text.constData(), m_size) != m_check) {
        std::fprintf(stderr, "MessageSpool::read: %lld bytes at %lld: not as written\n",
                     static_cast<long long>(m_size), static_cast<long long>(m_offset));
        return std::nullopt;
    }
    return text;
}

MessageSpool *MessageSpool::self() {
    // Never deleted: rows and their places may outlive any owner at the end of the process.
    static MessageSpool *spool = new MessageSpool(Store::dataDir());
    return spool;
}

MessageSpool::MessageSpool(const QString &folder) : m_folder(folder) {}

MessageSpool::~MessageSpool() {
    if (m_fd >= 0)
        ::close(m_fd);
}

bool MessageSpool::open() {
    if (m_fd >= 0)
        return true;
    if (m_failed)
        return false;
    const QByteArray folder = QFile::encodeName(m_folder.isEmpty() ? QStringLiteral(".") : m_folder);
    // A file with no name at all where the file system allows it; else a named one, unlinked
    // at once.
    m_fd = ::open(folder.constData(), O_TMPFILE | O_RDWR | O_CLOEXEC, 0600);
    if (m_fd < 0) {
        QByteArray name = folder + "/.spool-XXXXXX";
        m_fd = ::mkostemp(name.data(), O_CLOEXEC);
        if (m_fd >= 0) {
            ::fchmod(m_fd, 0600);
            ::unlink(name.constData());
        }
    }
    if (m_fd < 0) {
        std::fprintf(stderr, "MessageSpool::open: %s: %s; listed texts are kept in memory\n",
                     folder.constData(), std::strerror(errno));
        m_failed = true;
        return false;
    }
    return true;
}

std::shared_ptr<const MessageSpool::Place> MessageSpool::add(const QByteArray &text) {
    const QMutexLocker lock(&m_mutex);
    // After a failed write the caller keeps its text another way.
    if (!m_unwritten.empty() || !open())
        return nullptr;
    if (m_gathered.capacity() < kGather)
        m_gathered.reserve(kGather + kGather / 2);
    m_gathered.append(text);
    auto place =
        std::make_shared<const Place>(this, m_end, text.size(), checkOf(text.constData(), text.size()));
    m_end += text.size();
    m_live += text.size();
    ++m_places;
    if (m_gathered.size() >= kGather)
        writeGatheredLocked();
    return place;
}

void MessageSpool::writeGathered() {
    const QMutexLocker lock(&m_mutex);
    writeGatheredLocked();
}

void MessageSpool::writeGatheredLocked() {
    if (m_gathered.isEmpty())
        return;
    if (!writeAllAt(m_fd, m_gathered.constData(), m_gathered.size(), m_written)) {
        std::fprintf(stderr, "MessageSpool::write: %lld bytes: %s; these texts are kept in memory\n",
                     static_cast<long long>(m_gathered.size()), std::strerror(errno));
        // What the failed write may have left in the file is never read: these offsets are
        // served from memory.
        m_unwritten.emplace(m_written, m_gathered);
        m_gathered = QByteArray();
    } else if (m_gathered.capacity() > 4 * kGather) {
        // Grown for a big text: not kept.
        m_gathered = QByteArray();
    } else {
        // The room stays for the next texts.
        m_gathered.resize(0);
    }
    m_written = m_end;
}

std::optional<QByteArray> MessageSpool::inMemory(qint64 offset, qint64 size) const {
    const QMutexLocker lock(&m_mutex);
    if (offset >= m_written && offset + size <= m_end)
        return m_gathered.mid(offset - m_written, size);
    auto chunk = m_unwritten.upper_bound(offset);
    if (chunk == m_unwritten.begin())
        return std::nullopt;
    --chunk;
    if (offset + size > chunk->first + chunk->second.size())
        return std::nullopt;
    return chunk->second.mid(offset - chunk->first, size);
}

void MessageSpool::release(qint64 offset, qint64 size) {
    const QMutexLocker lock(&m_mutex);
    m_live -= size;
    if (--m_places == 0) {
        // Nothing held: the file starts again from nothing.
        m_free.clear();
        m_unwritten.clear();
        m_gathered.resize(0);
        m_end = 0;
        m_written = 0;
        if (::ftruncate(m_fd, 0) != 0)
            std::fprintf(stderr, "MessageSpool::release: %s\n", std::strerror(errno));
        return;
    }
    if (size == 0)
        return;
    // A text still gathered is written first, so that its space is given back with the rest.
    if (offset + size > m_written)
        writeGatheredLocked();
    qint64 start = offset;
    qint64 end = offset + size;
    // Merged with a free range that ends where this starts and one that starts where it ends.
    auto next = m_free.lower_bound(start);
    if (next != m_free.begin()) {
        auto before = std::prev(next);
        if (before->second == start) {
            start = before->first;
            m_free.erase(before);
        }
    }
    if (next != m_free.end() && next->first == end) {
        end = next->second;
        m_free.erase(next);
    }
    m_free.emplace(start, end);
    const qint64 first = (start + kPage - 1) / kPage * kPage;
    const qint64 last = end / kPage * kPage;
    if (last > first &&
        ::fallocate(m_fd, FALLOC_FL_PUNCH_HOLE | FALLOC_FL_KEEP_SIZE, first, last - first) != 0 &&
        errno != EOPNOTSUPP)
        std::fprintf(stderr, "MessageSpool::release: %s\n", std::strerror(errno));
}

qint64 MessageSpool::fileSize() const {
    const QMutexLocker lock(&m_mutex);
    return m_end;
}

qint64 MessageSpool::liveBytes() const {
    const QMutexLocker lock(&m_mutex);
    return m_live;
}

qint64 MessageSpool::diskBytes() const {
    const QMutexLocker lock(&m_mutex);
    struct stat st;
    if (m_fd < 0 || ::fstat(m_fd, &st) != 0)
        return 0;
    return qint64(st.st_blocks) * 512;
}
