#pragma once
// The messages the user has already looked at, per account, with whether each was already
// reported to the community service or to SpamCop. Kept in the data file "seenemail"; an
// entry lives as long as its message is still listed on its server. The file is written on a
// thread of its own, by a writer that keeps its own copy of what the file holds and is handed
// each change, so that neither a write nor the end of a listing costs the window more for a
// long list than for a short one.

#include "data/vl_background_write.h"
#include "data/vl_file.h"

#include <QHash>
#include <QList>
#include <QPair>
#include <QSet>
#include <QString>

#include <memory>

// One seen message.
class VLSeenEmail {
public:
    VLSeenEmail(const QString &account, const QString &id, long time, bool tm, bool spamCop)
        : account(account), id(id), time(time), tm(tm), spamCop(spamCop) {}

    QString account;
    QString id;   // the message identity the mail list uses
    long time;    // when the entry was made, seconds since 1970
    bool tm;      // already reported to the community service
    bool spamCop; // already reported to SpamCop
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
    // Rewrites the file here with the entries still listed on their servers (the others stay
    // in memory), once a write under way is over.
    void dump();
    // Rewrites the file as dump() does when an entry changed since it was last written, on a
    // thread of its own, so that a caller that saves after every batch of events (hundreds of
    // batches of deletion reports in a run) never waits for the disk. Asked for while a write
    // runs, it is one write after that one, of what changed by then.
    void dumpLater();
    // Waits for a write of dumpLater under way, and one asked for after it; true when the
    // last write failed (what it was to write then counts as changed).
    bool waitForWrite();
    // Waits for a write of dumpLater under way and writes what changed since (or everything,
    // when it failed).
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
    // The account's whole list has been read: its entries that were not listed are no longer
    // written to the file. A listing that never ends (a failed download) changes nothing.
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
    // What the file holds: the writer's.
    class Written;

    bool readFile(QFile &file);
    // The writer's part: the file made from what it holds, when that changed since it was
    // last written; false (traced) when it could not be.
    bool writeFile();
    void insert(VLSeenEmail *entry);
    [[nodiscard]] VLSeenEmail *find(const QString &account, const QString &id) const;

    VLFile m_file;
    QList<VLSeenEmail *> m_list;
    QHash<Key, VLSeenEmail *> m_dict;
    // Accounts whose listing is under way.
    QSet<QString> m_listing;
    std::unique_ptr<Written> m_written;
    // Last, so that it ends first: a write under way still uses the rest.
    VLBackgroundWrite m_writing;
};
