#pragma once
// The recycle bin: the raw text of processed messages, one file per message in the folder
// "cache" of the data folder, so that a message deleted on its server can be shown and
// sent back later. Trimmed by size at exit, oldest files first.

#include "data/dataarray.h"

#include <QByteArray>
#include <QElapsedTimer>
#include <QHash>
#include <QObject>
#include <QString>
#include <QStringList>

#include <map>
#include <thread>
#include <vector>

static_assert(sizeof(unsigned long) == 8, "cache sizes and times are 64-bit");

// One cached file.
class VLFileCacheEntry {
public:
    VLFileCacheEntry(const QString &path, unsigned long stamp, unsigned long size)
        : m_path(path), m_stamp(stamp), m_size(size) {}

    [[nodiscard]] const QString &path() const { return m_path; }
    // Creation time of the file (its status change time where the file system keeps no
    // birth time), seconds since 1970.
    [[nodiscard]] unsigned long stamp() const { return m_stamp; }
    [[nodiscard]] unsigned long size() const { return m_size; }

private:
    QString m_path;
    unsigned long m_stamp;
    unsigned long m_size;
};

class VLFileCache {
public:
    // The process-wide cache; on first use it takes the data folder of that moment, makes
    // its folder (mode 0700, narrowing one of ours that is open to others), removes copies
    // a run left half-written and lists the files already there.
    static VLFileCache *self();

    // What addFile does when a copy is stored under the identity already.
    enum class IfStored {
        Keep, // the first copy wins
        // This one takes its place unless the two are byte for byte one; one found the same
        // is taken as made now (its time, and the last place in the order of trimming), so
        // the copy of a message deleted now outlives older ones.
        ReplaceUnlessSame,
    };
    // When the folder is flushed after a file is added to it.
    enum class FolderSync {
        Now,   // before addFile returns
        Later, // by the next syncFolder: a batch of copies costs one flush of the folder
    };
    // Stores the message under its identity. True when a complete copy is on disk, flushed
    // to it, when this returns (its name too with FolderSync::Now, else once syncFolder has
    // succeeded); a copy replaced is replaced whole or not at all.
    bool addFile(const QString &identity, const SODataArray &raw, IfStored ifStored = IfStored::Keep,
                 FolderSync folderSync = FolderSync::Now);
    // Flushes the folder, so the names of the files in it are on disk too. False (with a
    // trace line) when that failed.
    bool syncFolder();
    // The cached bytes exactly as stored; empty when the message is not cached.
    [[nodiscard]] QByteArray bytes(const QString &identity) const;
    // The cached bytes as Latin-1 text up to the first NUL; empty when not cached.
    [[nodiscard]] QString text(const QString &identity) const;
    // Whether the message is cached (a regular file under its name).
    [[nodiscard]] bool exists(const QString &identity) const;
    // Deletes the oldest files until the total is at most limit bytes.
    void trimToSize(unsigned long limit);
    // Deletes files from the oldest while they were made before time.
    void trimToTime(unsigned long time);
    // Paths of the cached files, oldest first.
    [[nodiscard]] QStringList allFiles() const;

    // Bytes in the cached files.
    [[nodiscard]] unsigned long total() const { return m_total; }
    [[nodiscard]] const QString &folder() const { return m_folder; }
    // The file of the message.
    [[nodiscard]] QString path(const QString &identity) const;

    VLFileCache(const VLFileCache &) = delete;
    VLFileCache &operator=(const VLFileCache &) = delete;

private:
    friend class VLFileCacheBatch;

    // A copy on its way into the folder: written under a passing name first, then flushed and
    // put under its own.
    struct Pending {
        enum class State {
            Failed,  // no copy
            Stored,  // the file under its name is the copy (found there, or put there)
            Written, // written under the passing name, not yet flushed or in place
        };
        State state = State::Failed;
        QByteArray target;    // the file's name, encoded
        QByteArray scratch;   // the passing name (Written)
        bool replace = false; // Written: takes the place of another copy
        // Written: a file put under its name since (by another copy of the batch) stays only
        // when it is the same.
        bool mustMatch = false;
        bool listed = false; // Stored: the list takes it in as the newest file
        // In a batch, once flushed: the file under its name holds this copy's text.
        bool holds = false;
        unsigned long stamp = 0;
        unsigned long size = 0;
    };

    VLFileCache();
    ~VLFileCache();

    // Finds what is stored under the identity and, unless that stands as the copy, writes the
    // copy under a passing name (not flushed yet).
    Pending write(const QString &identity, const SODataArray &raw, IfStored ifStored);
    // Flushes a written copy and puts it under its name. Touches nothing of the cache, so it
    // may run on another thread. False (with a trace line) when it could not.
    static bool settle(Pending &pending);
    static bool syncFolder(const QByteArray &folder);
    // The list takes in a copy that is stored.
    void adopt(const Pending &pending);
    // Room in the list for count more files, made once for a batch of thousands.
    void reserveMore(qsizetype count);

    bool makeFolder();
    void removeLeftovers();
    // The file (written, or found the same) becomes the newest of the list.
    void append(VLFileCacheEntry entry);
    void removeFirst();

    QString m_folder;
    // The cached files by path, each with its place in the order of trimming; and those
    // places, oldest first. A copy written again or taken anew moves to the end without a
    // walk through a bin of tens of thousands.
    struct Held {
        VLFileCacheEntry entry;
        quint64 place;
    };
    QHash<QString, Held> m_files;
    std::map<quint64, QString> m_order;
    quint64 m_nextPlace = 0;
    unsigned long m_total = 0;
    // A file was added with FolderSync::Later and the folder not flushed since.
    bool m_unsynced = false;
};

// Copies made together: each written at once, a quick step the caller may take a few at a
// time between turns of the event loop; then all flushed to disk, put under their names and
// the folder flushed once, on a thread of their own, so that thousands of copies never hold
// the window while the disk catches up. A copy counts as stored, and joins the cache's list,
// only once the batch is flushed; one that failed leaves nothing under its name.
class VLFileCacheBatch : public QObject {
    Q_OBJECT
public:
    // How long flushLater's end takes copies into the list before it lets the event loop run.
    static constexpr int kAdoptSliceMs = 10;

    explicit VLFileCacheBatch(QObject *parent = nullptr);
    // Waits for a flush under way.
    ~VLFileCacheBatch() override;

    // Writes the message's copy as VLFileCache::addFile would store it; its number in the
    // batch. Not after flush.
    int add(const QString &identity, const SODataArray &raw, VLFileCache::IfStored ifStored);
    // Flushes the batch here, before it returns.
    void flush();
    // Flushes the batch on another thread; sigFlushed follows from the event loop, never
    // within this call.
    void flushLater();
    // After the flush: whether copy number n is safe on disk, its name too.
    [[nodiscard]] bool safe(int n) const;
    // After the flush: whether copy number n is safe and the file under its name holds its
    // text, which two copies of one name with different texts cannot both say. A copy holds
    // when the batch put it there, found it there already (VLFileCache::IfStored::
    // ReplaceUnlessSame) or put the same text there for another copy, and no copy with another
    // text took its place since. One that kept a file it did not look at (IfStored::Keep) does
    // not, unless that file is another copy of the batch with the same text.
    [[nodiscard]] bool holds(int n) const;

    VLFileCacheBatch(const VLFileCacheBatch &) = delete;
    VLFileCacheBatch &operator=(const VLFileCacheBatch &) = delete;

Q_SIGNALS:
    void sigFlushed();

private:
    // The disk's part of the flush: the files, their names, the folder; false when the
    // folder could not be flushed (then no copy of the batch counts as safe).
    static bool settleAll(std::vector<VLFileCache::Pending> &copies, const QByteArray &folder);
    // The list's part, back on the window's thread: all of it, or with a clock until the
    // slice is spent; true once every copy is taken in.
    bool adoptSome(const QElapsedTimer *clock);
    // flushLater's end: the copies taken in a slice at a time, then sigFlushed.
    void adoptSlices();

    std::vector<VLFileCache::Pending> m_copies;
    std::thread m_worker;
    std::size_t m_nextAdopt = 0;
    bool m_synced = false;
    bool m_flushed = false;
};
