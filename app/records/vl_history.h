#pragma once
// The mail log: one line per processed message, newest first, kept in the data file
// "history" and rewritten whole after every processing run, on a thread of its own. The
// writer keeps the file's lines apart from the entries; each change of an entry hands it that
// entry's new line, so that a write costs the window the same for a log of a hundred entries
// as of two hundred thousand.

#include "data/data_email.h"
#include "data/vl_background_load.h"
#include "data/vl_background_write.h"
#include "data/vl_file.h"

#include <QHash>
#include <QList>
#include <QPair>
#include <QString>

#include <functional>
#include <memory>

class QObject;

class VLHistory {
public:
    // The process-wide log, created empty on first use (its folder is the data folder of
    // that moment) and never destroyed.
    static VLHistory *self();

    // Reads the current file, else the backup. Null on success, else "history: cannot load".
    QString load();
    // Asks for load() at the first use of the log (any call below) or at loadNow(),
    // whichever comes first, so that start-up can show its window before it reads a long
    // log. The data folder is the one the log was made in, as for load().
    void loadWhenNeeded() { m_loadPending = true; }
    // Carries out the load asked for with loadWhenNeeded, if it is still to be done, or
    // takes over the one under way on its own thread, waiting for it.
    void loadNow();
    // Starts the load asked for with loadWhenNeeded on a thread of its own, if it is still
    // to be done and an application runs; the entries are taken over on the application's
    // thread once the file is read, and until then every use of the log (any call below)
    // waits for the read. Without a thread the load stays asked for.
    void loadInBackground();
    // Whether the log can be used at once: no load is asked for or under way.
    [[nodiscard]] bool ready() const { return !m_loadPending && !m_loading.busy(); }
    // Calls then once the log can be used: within this call when it can and nothing asked
    // for before still waits, else from the event loop once the entries are taken over, in
    // the order asked; not at all once context is gone. A load only asked for starts now on
    // its own thread, or here where no thread can be had.
    void whenReady(QObject *context, std::function<void()> then);
    // Merges one processed message: an entry of the same message gets the new status text
    // and the union of the logging bits; otherwise a new entry goes in before every entry
    // processed at its time or earlier (the front, for a message processed now). A time of 0
    // stands for now.
    void update(const DataEmailMessage &message, const DataEmailStatus &status, long time);
    // Sets (on) or clears logging bits of the entry of the message (uid and identity): set once
    // what they record is under way, cleared when it was called off before it began; false
    // when the log holds no such entry.
    bool setLogging(const QString &uid, const QString &identity, int bits, bool on);
    // Clears logging bits of the entry of the message (uid and identity) where a server
    // showed that what they record did not happen; true when one of them was set.
    bool takeBack(const QString &uid, const QString &identity, int bits);
    // Rewrites the file, dropping entries older than keep seconds (0: older than this second).
    void dump(qint64 keep);
    // Rewrites the file keeping every entry, whatever its age.
    void dump();
    // Rewrites the file as dump(keep) does with limited, else as dump() does; the entries
    // past their age leave the log at once, but the file is written and flushed to disk on a
    // thread of its own, with the log as it is at this call, so that a long log never holds
    // the window. Asked for while a write runs, it is one write after that one. done runs on
    // context's thread once the file is written (or its writing failed), never within this
    // call.
    void dumpLater(bool limited, qint64 keep, QObject *context, std::function<void()> done);
    // Rewrites the file as the options' keep period says: entries older than keepDays days
    // go, and a keepDays of 0 or less keeps everything (never an empty log by accident).
    void dumpKeepingDays(int keepDays);
    // The same on a thread of its own, as dumpLater.
    void dumpLaterKeepingDays(int keepDays, QObject *context, std::function<void()> done);
    // Empties the log in memory (a load still to be done is not done, and what a load under
    // way reads goes too); the file follows at the next dump. The entries are freed by the
    // writer's thread.
    void clear();
    // The entries, newest first; owned by the log.
    [[nodiscard]] const QList<DataEmailSummary *> *emailList() {
        loadNow();
        return &m_list;
    }
    // One trace line per entry to standard error.
    void print();
    // Waits for a write of dumpLater under way on its thread, and for one asked for after it.
    void settle();

    VLHistory(const VLHistory &) = delete;
    VLHistory &operator=(const VLHistory &) = delete;

private:
    VLHistory();
    ~VLHistory();

    // Two accounts may use the same uid, so the message identity is part of the key.
    using Key = QPair<QString, QString>;
    using Dict = QHash<Key, DataEmailSummary *>;
    static Key keyOf(const DataEmailSummary &entry) { return Key(entry.uid, entry.ident); }
    // The entries one read of the file made, theirs until taken over.
    struct Read;
    // The file's lines, each under the entry it stands for: the writer's.
    class Lines;

    // Hands the entries to the writer's thread to free, and empties the log.
    void forget();
    // Reads the current file, else the backup; touches nothing of this object's but the file.
    std::unique_ptr<Read> read();
    static bool readFile(QFile &file, Read &into);
    // Puts the entries read in place of the log's, and their lines in place of the writer's.
    void take(Read &entries);
    // Takes over what the load on its own thread read.
    void takeRead();
    // Opens the file for a write where none runs, then drops the entries older than keep
    // seconds with limited; false (traced, nothing dropped) when the file cannot be opened.
    bool prepareWrite(bool limited, qint64 keep);
    // Rewrites the file here, once the writes under way are over.
    void write(bool limited, qint64 keep);
    // Drops the entries older than keep seconds, with limited: the oldest, at the end.
    void prune(bool limited, qint64 keep);
    // Hands the writer the entry's new line.
    void changed(const DataEmailSummary *entry);
    // The writer's part: the file made from the lines; true when it is in place.
    bool writeFile();
    static void index(Dict &dict, DataEmailSummary *entry);

    VLFile m_file;
    // Newest first: ordered by the time each was processed, so that the oldest are the last.
    QList<DataEmailSummary *> m_list;
    Dict m_dict;
    bool m_loadPending = false;
    // Reads the file for loadInBackground; the file and what it reads are its alone until
    // they are taken over.
    VLBackgroundLoad m_loading;
    std::unique_ptr<Read> m_read;
    std::unique_ptr<Lines> m_lines;
    // The file opened for the write about to start (the writer's once it starts).
    bool m_opened = false;
    // Last, so that it ends first: a write under way still uses the rest.
    VLBackgroundWrite m_writing;
};
