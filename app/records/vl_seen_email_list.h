#pragma once
// The messages the user has already looked at, per account, with whether each was already
// reported to the community service or to SpamCop. Kept in the data file "seenemail"; an
// entry lives as long as its message is still listed on its server.

#include "data/vl_file.h"

#include <QHash>
#include <QList>
#include <QPair>
#include <QSet>
#include <QString>

#include <atomic>
#include <thread>

// One seen message.
class VLSeenEmail {
public:
    VLSeenEmail(const QString &account, const QString &id, long time, bool tm, bool spamCop)
        : account(account), id(id), time(time), tm(tm), spamCop(spamCop) {}

    QString account;
    QString id;          // the message identity the mail list uses
    long time;           // when the entry was made, seconds since 1970
    bool tm;             // already reported to the community service
    bool spamCop;        // already reported to SpamCop
    bool present = true; // still listed on the server, as far as is known
};

class VLSeenEmailList {
public:
    // Longest line, LF included, that is written or read.
    static constexpr int MaxLine = 15998;

    // The process-wide list, created empty on first use (its folder is the data folder of
    // that moment) and never destroyed.
    static VLSeenEmailList *self();

    // Removes a half-written file a killed run left, then reads the current file, else the
    // backup. Null on success, else "seenEmail: cannot load".
    QString load();
    // Rewrites the file with the present entries; the others stay in memory.
    void dump();
    // Rewrites the file as dump() does when an entry changed since it was last written, with
    // the lines made here but the file written and flushed to disk on a thread of its own, so
    // that a caller that saves after every batch of events (hundreds of batches of deletion
    // reports in a run) never waits for the disk. While a write is under way none starts;
    // what changed meanwhile is written once it is over. Any other use of the file waits for
    // it.
    void dumpLater();
    // Waits for a write of dumpLater under way; true when it failed (what it was to write
    // then counts as changed).
    bool waitForWrite();
    // Waits for a write of dumpLater under way and writes what changed since it began (or
    // everything, when it failed); the callbacks of the writes so far then do nothing.
    void settle();

    // A new entry (now, no reports) unless the message has one already.
    void add(const QString &account, const QString &id);
    // Marks the message's entry as still listed; false when it has none.
    bool present(const QString &account, const QString &id);
    [[nodiscard]] bool seen(const QString &account, const QString &id) const;
    [[nodiscard]] bool tm(const QString &account, const QString &id) const;
    [[nodiscard]] bool spamCop(const QString &account, const QString &id) const;
    void setTm(const QString &account, const QString &id);
    void setSpamCop(const QString &account, const QString &id);

    // The account's message list is being read: from now on present() notes which of its
    // entries are still on the server.
    void loading(const QString &account);
    // The account's whole list has been read: its entries that were not listed are no
    // longer present. A listing that never ends (a failed download) changes nothing.
    void loaded(const QString &account);

    void clear();
    // One trace line to standard error for the whole list: its file, how many entries of
    // how many accounts, and how many of them were reported.
    void print() const;

    VLSeenEmailList(const VLSeenEmailList &) = delete;
    VLSeenEmailList &operator=(const VLSeenEmailList &) = delete;

private:
    VLSeenEmailList();
    ~VLSeenEmailList();

    // Account and id apart, so that no account name can run into an id.
    using Key = QPair<QString, QString>;

    bool readFile(QFile &file);
    // The file's lines: the present entries that fit a line.
    [[nodiscard]] QByteArray lines() const;
    // Writes the open file and puts it in place; false (traced) when it failed.
    bool writeFile(const QByteArray &lines);
    void insert(VLSeenEmail *entry);
    [[nodiscard]] VLSeenEmail *find(const QString &account, const QString &id) const;

    VLFile m_file;
    QList<VLSeenEmail *> m_list;
    QHash<Key, VLSeenEmail *> m_dict;
    // Accounts whose listing is under way, and their entries listed so far.
    QSet<QString> m_listing;
    QSet<const VLSeenEmail *> m_listed;
    // Something changed since the file was last written whole; a list not yet written, or
    // read from its backup, counts as changed.
    bool m_changed = true;
    // Writes the file for dumpLater; the file is its alone until it is joined.
    std::thread m_writer;
    // Set by the writer as its last step: whether the file is in place.
    std::atomic<bool> m_writerOver{true};
    bool m_writerFailed = false;
    // Writes begun by dumpLater, and how many of them settle() had seen to when it last ran.
    quint64 m_writes = 0;
    quint64 m_settled = 0;
};
