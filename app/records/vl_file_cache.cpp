#include "app/records/vl_file_cache.h"

#include "data/store.h"

#include <QCryptographicHash>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMetaObject>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <optional>
#include <sys/stat.h>
#include <system_error>
#include <unistd.h>
#include <vector>

namespace {

// Longest name the file system takes for one path component.
constexpr qsizetype MaxName = 255;

unsigned long stampOf(const QFileInfo &info) {
    QDateTime when = info.birthTime();
    if (!when.isValid())
        when = info.metadataChangeTime();
    const qint64 secs = when.isValid() ? when.toSecsSinceEpoch() : 0;
    return secs > 0 ? static_cast<unsigned long>(secs) : 0;
}

// The creation time of the file at path, as the file system keeps it (its status change
// time where it keeps no birth time); 0 when it cannot be read.
unsigned long stampOf(const QByteArray &path) {
    struct statx stx;
    if (::statx(AT_FDCWD, path.constData(), AT_SYMLINK_NOFOLLOW, STATX_BTIME | STATX_CTIME, &stx) != 0)
        return 0;
    const qint64 born = (stx.stx_mask & STATX_BTIME) && stx.stx_btime.tv_sec != 0 ? stx.stx_btime.tv_sec
                                                                                  : stx.stx_ctime.tv_sec;
    return born > 0 ? static_cast<unsigned long>(born) : 0;
}

struct StatTimes {
    qint64 modified; // nanoseconds since 1970
    unsigned long stamp;
    qint64 size;
};

// The file's times read straight from the file system, in UTC; from the QFileInfo when the
// file went away since it was listed.
StatTimes statTimes(const QFileInfo &info) {
    struct statx stx;
    const QByteArray local = QFile::encodeName(info.filePath());
    if (::statx(AT_FDCWD, local.constData(), AT_SYMLINK_NOFOLLOW,
                STATX_BTIME | STATX_CTIME | STATX_MTIME | STATX_SIZE, &stx) != 0)
        return {info.lastModified().toMSecsSinceEpoch() * 1000000, stampOf(info), info.size()};
    const qint64 born = (stx.stx_mask & STATX_BTIME) && stx.stx_btime.tv_sec != 0 ? stx.stx_btime.tv_sec
                                                                                  : stx.stx_ctime.tv_sec;
    return {qint64(stx.stx_mtime.tv_sec) * 1000000000 + stx.stx_mtime.tv_nsec,
            born > 0 ? static_cast<unsigned long>(born) : 0, qint64(stx.stx_size)};
}

// The name mkostemp gives a copy being written: ".vlcache-" and six letters or digits. A file
// of that name is never a message's (path() gives such an identity another name), so one
// found at start was left by a run that ended while writing.
constexpr char kScratchPrefix[] = ".vlcache-";
constexpr qsizetype kScratchLetters = 6;

bool isScratchName(QStringView name) {
    const QLatin1StringView prefix(kScratchPrefix);
    if (name.size() != prefix.size() + kScratchLetters || !name.startsWith(prefix))
        return false;
    for (const QChar c : name.mid(prefix.size()))
        if (!((c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z') || (c >= u'0' && c <= u'9')))
            return false;
    return true;
}

bool isRegularFile(const QByteArray &path) {
    struct stat st;
    return ::lstat(path.constData(), &st) == 0 && S_ISREG(st.st_mode);
}

// A copy found the same as the message it is kept for is as good as one made now: it gets
// the time of now, so that it is trimmed after older ones at the next start as well.
void renew(const QByteArray &path) {
    if (::utimensat(AT_FDCWD, path.constData(), nullptr, AT_SYMLINK_NOFOLLOW) != 0)
        std::fprintf(stderr, "VLFileCache::addFile: %s: cannot renew its time: %s\n", path.constData(),
                     std::strerror(errno));
}

// Whether the two files hold the same bytes.
bool sameFile(const QByteArray &one, const QByteArray &other) {
    QFile a(QFile::decodeName(one));
    QFile b(QFile::decodeName(other));
    if (!a.open(QIODevice::ReadOnly) || !b.open(QIODevice::ReadOnly) || a.size() != b.size())
        return false;
    return a.readAll() == b.readAll();
}

// The digest of the file's bytes; empty when it cannot be read.
QByteArray digestOf(const QByteArray &path) {
    QFile file(QFile::decodeName(path));
    QCryptographicHash hash(QCryptographicHash::Sha256);
    if (!file.open(QIODevice::ReadOnly) || !hash.addData(&file))
        return QByteArray();
    return hash.result();
}

bool writeAll(int fd, const char *data, qsizetype size) {
    while (size > 0) {
        const ssize_t n = ::write(fd, data, size_t(size));
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0) {
            if (n == 0)
                errno = ENOSPC;
            return false;
        }
        data += n;
        size -= n;
    }
    return true;
}

} // namespace

VLFileCache *VLFileCache::self() {
    static VLFileCache *const cache = new VLFileCache();
    return cache;
}

VLFileCache::VLFileCache() : m_folder(Store::dataDir() + QStringLiteral("cache")) {
    if (!makeFolder())
        return;
    removeLeftovers();
    // Hidden names too: a Message-ID may begin with a dot, and its file must still be trimmed.
    const QFileInfoList files =
        QDir(m_folder).entryInfoList({QStringLiteral("*")}, QDir::Files | QDir::Hidden | QDir::NoSymLinks);
    // Oldest first by the true time of the last change, each key read once: a folder of
    // thousands of copies is sorted without a time-zone conversion per comparison, and the
    // clock going back an hour in autumn does not reorder it.
    struct Listed {
        qint64 modified; // nanoseconds since 1970
        QString name;
        VLFileCacheEntry entry;
    };
    std::vector<Listed> listed;
    listed.reserve(size_t(files.size()));
    for (const QFileInfo &info : files) {
        const StatTimes times = statTimes(info);
        listed.push_back(
            {times.modified, info.fileName(),
             VLFileCacheEntry(info.filePath(), times.stamp, static_cast<unsigned long>(times.size))});
    }
    // Equal times in a fixed order, by name from the last, as the folder was always read.
    std::sort(listed.begin(), listed.end(), [](const Listed &a, const Listed &b) {
        if (a.modified != b.modified)
            return a.modified < b.modified;
        return a.name > b.name;
    });
    m_files.reserve(qsizetype(listed.size()));
    for (Listed &file : listed)
        append(std::move(file.entry));
}

VLFileCache::~VLFileCache() = default;

bool VLFileCache::makeFolder() {
    const QByteArray local = QFile::encodeName(m_folder);
    if (::mkdir(local.constData(), 0700) == 0)
        return true;
    const int error = errno;
    if (error != EEXIST) {
        std::fprintf(stderr, "VLFileCache::makeFolder: %s: %s\n", local.constData(), std::strerror(error));
        return false;
    }
    const int fd = ::open(local.constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    struct stat st;
    if (fd < 0 || ::fstat(fd, &st) != 0) {
        std::fprintf(stderr, "VLFileCache::makeFolder: %s: %s\n", local.constData(),
                     std::strerror(errno == ENOTDIR ? EEXIST : errno));
        if (fd >= 0)
            ::close(fd);
        return false;
    }
    // The files are the user's alone, but their names are Message-IDs: a folder that came to
    // be without us (an older start-up made it with the default mode) is narrowed to ours.
    if ((st.st_mode & 077) != 0) {
        if (st.st_uid != ::geteuid())
            std::fprintf(stderr, "VLFileCache::makeFolder: %s: mode %04o, not ours to narrow\n",
                         local.constData(), unsigned(st.st_mode & 07777));
        else if (::fchmod(fd, st.st_mode & 0700) != 0)
            std::fprintf(stderr, "VLFileCache::makeFolder: %s: mode %04o, cannot narrow: %s\n",
                         local.constData(), unsigned(st.st_mode & 07777), std::strerror(errno));
    }
    ::close(fd);
    return true;
}

void VLFileCache::removeLeftovers() {
    const QFileInfoList files = QDir(m_folder).entryInfoList({QString::fromLatin1(kScratchPrefix) + u'*'},
                                                             QDir::Files | QDir::Hidden | QDir::NoSymLinks);
    for (const QFileInfo &info : files) {
        if (!isScratchName(info.fileName()))
            continue;
        const QByteArray local = QFile::encodeName(info.filePath());
        if (!isRegularFile(local))
            continue;
        if (::unlink(local.constData()) == 0)
            std::fprintf(stderr, "VLFileCache::removeLeftovers: %s: removed\n", local.constData());
        else if (errno != ENOENT)
            std::fprintf(stderr, "VLFileCache::removeLeftovers: %s: %s\n", local.constData(),
                         std::strerror(errno));
    }
}

QString VLFileCache::path(const QString &identity) const {
    QString name = identity;
    name.replace(u'/', u'_');
    // Names that cannot be a file of the folder get a name made from them instead; every
    // name that works keeps its form, so files cached earlier are still found.
    if (name.isEmpty() || name == u"." || name == u".." || name.contains(QChar(0)) || isScratchName(name) ||
        QFile::encodeName(name).size() > MaxName) {
        name =
            QStringLiteral("sha256-") +
            QString::fromLatin1(QCryptographicHash::hash(name.toUtf8(), QCryptographicHash::Sha256).toHex());
    }
    return m_folder + u'/' + name;
}

bool VLFileCache::exists(const QString &identity) const {
    return isRegularFile(QFile::encodeName(path(identity)));
}

bool VLFileCache::addFile(const QString &identity, const SODataArray &raw, IfStored ifStored,
                          FolderSync folderSync) {
    Pending pending = write(identity, raw, ifStored);
    const bool placed = pending.state == Pending::State::Written;
    if (placed && !settle(pending))
        return false;
    if (pending.state == Pending::State::Failed)
        return false;
    adopt(pending);
    // A name put in place now is on disk once the folder is flushed; so is one found in place,
    // which may be one whose name is not yet.
    if (folderSync == FolderSync::Later) {
        if (placed)
            m_unsynced = true;
        return true;
    }
    return (!placed && !m_unsynced) || syncFolder();
}

VLFileCache::Pending VLFileCache::write(const QString &identity, const SODataArray &raw, IfStored ifStored) {
    Pending pending;
    pending.target = QFile::encodeName(path(identity));
    const QByteArray &local = pending.target;
    struct stat st;
    if (::lstat(local.constData(), &st) == 0) {
        if (!S_ISREG(st.st_mode)) {
            std::fprintf(stderr, "VLFileCache::write: %s: not a regular file\n", local.constData());
            return pending;
        }
        if (ifStored == IfStored::Keep) {
            pending.state = Pending::State::Stored;
            return pending;
        }
        if (qsizetype(st.st_size) == raw.size() && bytes(identity) == static_cast<const QByteArray &>(raw)) {
            renew(local);
            pending.state = Pending::State::Stored;
            pending.listed = true;
            pending.stamp = stampOf(local);
            pending.size = static_cast<unsigned long>(raw.size());
            return pending;
        }
        pending.replace = true;
    }
    if (!makeFolder())
        return pending;

    // The copy is written under a passing name and put under its own only once it is on
    // disk, so a crash never leaves a cut copy that a later run would take for the message.
    QByteArray scratch =
        QFile::encodeName(m_folder) + '/' + kScratchPrefix + QByteArray(kScratchLetters, 'X');
    const int fd = ::mkostemp(scratch.data(), O_CLOEXEC);
    if (fd < 0) {
        std::fprintf(stderr, "VLFileCache::write: %s: %s\n", local.constData(), std::strerror(errno));
        return pending;
    }
    ::fchmod(fd, 0600);
    const bool written = writeAll(fd, raw.constData(), raw.size());
    const int writeError = errno;
    if (::close(fd) != 0 || !written) {
        std::fprintf(stderr, "VLFileCache::write: %s: %s\n", local.constData(),
                     std::strerror(written ? errno : writeError));
        ::unlink(scratch.constData());
        return pending;
    }
    pending.state = Pending::State::Written;
    pending.scratch = scratch;
    pending.size = static_cast<unsigned long>(raw.size());
    pending.mustMatch = ifStored == IfStored::ReplaceUnlessSame;
    return pending;
}

bool VLFileCache::settle(Pending &pending) {
    const QByteArray &local = pending.target;
    const auto fail = [&pending, &local](int error) {
        std::fprintf(stderr, "VLFileCache::settle: %s: %s\n", local.constData(), std::strerror(error));
        ::unlink(pending.scratch.constData());
        pending.state = Pending::State::Failed;
        return false;
    };
    const int fd = ::open(pending.scratch.constData(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
    const bool flushed = fd >= 0 && ::fsync(fd) == 0;
    const int flushError = errno;
    if (fd >= 0)
        ::close(fd);
    if (!flushed)
        return fail(flushError);
    // A replacement takes the old copy's place in one step, so there is always one whole.
    if (pending.replace) {
        if (::rename(pending.scratch.constData(), local.constData()) != 0)
            return fail(errno);
    } else {
        const bool isLinked = ::link(pending.scratch.constData(), local.constData()) == 0;
        const int linkError = errno;
        if (!isLinked) {
            if (linkError != EEXIST || !isRegularFile(local))
                return fail(linkError);
            // Another copy got there first: it counts as long as it is a plain file, and for
            // a copy that must be this text, as long as it is the same.
            if (pending.mustMatch && !sameFile(pending.scratch, local)) {
                if (::rename(pending.scratch.constData(), local.constData()) != 0)
                    return fail(errno);
            } else {
                ::unlink(pending.scratch.constData());
                pending.state = Pending::State::Stored;
                return true;
            }
        } else {
            ::unlink(pending.scratch.constData());
        }
    }
    pending.state = Pending::State::Stored;
    pending.listed = true;
    pending.stamp = stampOf(local);
    return true;
}

void VLFileCache::adopt(const Pending &pending) {
    if (pending.state == Pending::State::Stored && pending.listed)
        append(VLFileCacheEntry(QFile::decodeName(pending.target), pending.stamp, pending.size));
}

bool VLFileCache::syncFolder() {
    if (!syncFolder(QFile::encodeName(m_folder)))
        return false;
    m_unsynced = false;
    return true;
}

bool VLFileCache::syncFolder(const QByteArray &folder) {
    const int dir = ::open(folder.constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    const bool synced = dir >= 0 && ::fsync(dir) == 0;
    const int syncError = errno;
    if (dir >= 0)
        ::close(dir);
    if (!synced)
        std::fprintf(stderr, "VLFileCache::syncFolder: %s: %s\n", folder.constData(),
                     std::strerror(syncError));
    return synced;
}

void VLFileCache::reserveMore(qsizetype count) {
    m_files.reserve(m_files.size() + count);
}

void VLFileCache::append(VLFileCacheEntry entry) {
    // A file written again (or removed behind the cache's back and written again) is one
    // file, counted once, in its new place.
    const auto found = m_files.constFind(entry.path());
    if (found != m_files.constEnd()) {
        m_total -= std::min(m_total, found->entry.size());
        m_order.erase(found->place);
    }
    const quint64 place = m_nextPlace++;
    const QString path = entry.path();
    m_total += entry.size();
    m_order.emplace(place, path);
    m_files.insert(path, Held{std::move(entry), place});
}

QByteArray VLFileCache::bytes(const QString &identity) const {
    const QByteArray local = QFile::encodeName(path(identity));
    // Never follows a link and never waits on a pipe planted under a message's name.
    const int fd = ::open(local.constData(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0)
        return QByteArray();
    struct stat st;
    QFile file;
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode) ||
        !file.open(fd, QIODevice::ReadOnly, QFileDevice::AutoCloseHandle)) {
        ::close(fd);
        return QByteArray();
    }
    return file.readAll();
}

QString VLFileCache::text(const QString &identity) const {
    return SODataArray(bytes(identity)).string();
}

void VLFileCache::removeFirst() {
    const auto first = m_order.begin();
    const auto held = m_files.find(first->second);
    const VLFileCacheEntry entry = held->entry;
    m_files.erase(held);
    m_order.erase(first);
    const QByteArray local = QFile::encodeName(entry.path());
    if (::unlink(local.constData()) != 0 && errno != ENOENT)
        std::fprintf(stderr, "VLFileCache::removeFirst: %s: %s\n", local.constData(), std::strerror(errno));
    m_total -= std::min(m_total, entry.size());
}

void VLFileCache::trimToSize(unsigned long limit) {
    while (m_total > limit && !m_order.empty())
        removeFirst();
}

void VLFileCache::trimToTime(unsigned long time) {
    while (!m_order.empty() && m_files.constFind(m_order.begin()->second)->entry.stamp() < time)
        removeFirst();
}

QStringList VLFileCache::allFiles() const {
    QStringList paths;
    paths.reserve(qsizetype(m_order.size()));
    for (const auto &[place, path] : m_order)
        paths.append(path);
    return paths;
}

VLFileCacheBatch::VLFileCacheBatch(QObject *parent) : QObject(parent) {}

VLFileCacheBatch::~VLFileCacheBatch() {
    if (m_worker.joinable())
        m_worker.join();
    // Copies on disk that the list had begun to take in are all in it.
    if (m_nextAdopt > 0 && !m_flushed)
        adoptSome(nullptr);
}

int VLFileCacheBatch::add(const QString &identity, const SODataArray &raw, VLFileCache::IfStored ifStored) {
    m_copies.push_back(VLFileCache::self()->write(identity, raw, ifStored));
    return int(m_copies.size() - 1);
}

bool VLFileCacheBatch::settleAll(std::vector<VLFileCache::Pending> &copies, const QByteArray &folder) {
    using State = VLFileCache::Pending::State;
    // Copies of the batch under one name (one Message-ID in two accounts, names that differ
    // only in "/" and "_") leave one text in the file. Whose text that is, is learnt here as
    // they are put in place, from the digest of what each wrote, so that no file is read back
    // on the window's thread to ask. A name of one copy needs no digest: its file is its text.
    QHash<QByteArray, int> named;
    named.reserve(qsizetype(copies.size()));
    for (const VLFileCache::Pending &copy : copies)
        if (copy.state != State::Failed)
            ++named[copy.target];
    // A shared name's file: the digest of the text it holds, unknown where it could not be
    // read; absent while it holds what stood there before the batch.
    QHash<QByteArray, std::optional<QByteArray>> holding;
    // A copy of a shared name: the digest of its text; empty for the text that stood there
    // before the batch (found the same as it); unknown where it was not read or compared.
    std::vector<std::optional<QByteArray>> texts(copies.size());
    bool any = false;
    for (std::size_t n = 0; n < copies.size(); ++n) {
        VLFileCache::Pending &copy = copies[n];
        const bool shared = named.value(copy.target) > 1;
        if (copy.state == State::Stored) {
            // Found in place as it was written: the same as the file there, or (IfStored::Keep)
            // not looked at.
            copy.holds = copy.listed;
            if (copy.listed)
                texts[n] = QByteArray();
        } else if (copy.state == State::Written) {
            if (shared) {
                if (QByteArray digest = digestOf(copy.scratch); !digest.isEmpty())
                    texts[n] = std::move(digest);
            }
            (void)VLFileCache::settle(copy);
            // Put under its name; or left out for a file found there, which it must match
            // unless it was only to be kept.
            const bool put = copy.state == State::Stored && copy.listed;
            copy.holds = put || (copy.state == State::Stored && copy.mustMatch);
            // The file holds this copy's text now: its own, or one it was found the same as
            // (then what the file was known to hold stands).
            if (shared && copy.holds) {
                const auto held = holding.constFind(copy.target);
                if (put || held == holding.constEnd() || !*held)
                    holding.insert(copy.target, texts[n]);
            }
        }
        any = any || copy.state == State::Stored;
    }
    for (std::size_t n = 0; n < copies.size(); ++n) {
        VLFileCache::Pending &copy = copies[n];
        if (copy.state != State::Stored || named.value(copy.target) < 2)
            continue;
        const auto held = holding.constFind(copy.target);
        const std::optional<QByteArray> now =
            held == holding.constEnd() ? std::optional<QByteArray>(QByteArray()) : *held;
        copy.holds = texts[n] && now && *texts[n] == *now;
    }
    // The names as well, with one flush of the folder for the whole batch.
    return !any || VLFileCache::syncFolder(folder);
}

void VLFileCacheBatch::flush() {
    m_synced = settleAll(m_copies, QFile::encodeName(VLFileCache::self()->folder()));
    adoptSome(nullptr);
}

void VLFileCacheBatch::flushLater() {
    const QByteArray folder = QFile::encodeName(VLFileCache::self()->folder());
    // Until the flush is over the copies are the worker's alone.
    const auto done = [this] {
        if (m_worker.joinable())
            m_worker.join();
        adoptSlices();
    };
    try {
        m_worker = std::thread([this, folder, done] {
            m_synced = settleAll(m_copies, folder);
            QMetaObject::invokeMethod(this, done, Qt::QueuedConnection);
        });
    } catch (const std::system_error &error) {
        // No thread to spare: the flush holds the window this once.
        std::fprintf(stderr, "VLFileCacheBatch::flushLater: no thread (%s); flushing here\n", error.what());
        m_synced = settleAll(m_copies, folder);
        QMetaObject::invokeMethod(this, done, Qt::QueuedConnection);
    }
}

bool VLFileCacheBatch::adoptSome(const QElapsedTimer *clock) {
    VLFileCache *cache = VLFileCache::self();
    if (m_nextAdopt == 0)
        cache->reserveMore(qsizetype(m_copies.size()));
    while (m_nextAdopt < m_copies.size()) {
        cache->adopt(m_copies[m_nextAdopt++]);
        if (clock && clock->elapsed() >= kAdoptSliceMs)
            break;
    }
    m_flushed = m_nextAdopt >= m_copies.size();
    return m_flushed;
}

void VLFileCacheBatch::adoptSlices() {
    // Thousands of copies taken into the list at once held the window for as long as the
    // rest of the run's last step, most of it in memory touched for the first time.
    QElapsedTimer clock;
    clock.start();
    if (!adoptSome(&clock)) {
        QMetaObject::invokeMethod(
            this, [this] { adoptSlices(); }, Qt::QueuedConnection);
        return;
    }
    Q_EMIT sigFlushed();
}

bool VLFileCacheBatch::safe(int n) const {
    return m_flushed && m_synced && n >= 0 && n < int(m_copies.size()) &&
           m_copies[size_t(n)].state == VLFileCache::Pending::State::Stored;
}

bool VLFileCacheBatch::holds(int n) const {
    return safe(n) && m_copies[size_t(n)].holds;
}
