#pragma once
// The singletons of the application take the data folder at their first use. A test that
// makes a DataFolder of its own must therefore be the first in its process to reach one;
// the fixtures whose cases share a process hold one folder for the life of the process
// (processFolder) and start every case with startAfresh.

#include "TempDir.h"

#include "app/mailbox/MailBox.h"
#include "app/records/app_clock.h"
#include "app/records/vl_file_cache.h"
#include "app/records/vl_history.h"
#include "app/records/vl_seen_email_list.h"
#include "data/data_email.h"
#include "data/store.h"
#include "data/store_account_list.h"
#include "data/store_list_filters.h"
#include "data/store_list_matches.h"
#include "data/store_options.h"
#include "data/store_tools.h"

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QString>

#include <climits>
#include <functional>
#include <stdexcept>

namespace apptest {

class DataFolder {
public:
    DataFolder() { Store::setDataDir(path()); }
    [[nodiscard]] QString path() const { return QString::fromStdString(m_dir.path()) + u'/'; }
    [[nodiscard]] QString file(const QString &name) const { return path() + name; }
    [[nodiscard]] QByteArray read(const QString &name) const {
        QFile f(file(name));
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }
    void write(const QString &name, const QByteArray &bytes) const {
        QFile f(file(name));
        if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate) || f.write(bytes) != bytes.size())
            throw std::runtime_error("cannot write " + name.toStdString());
    }
    [[nodiscard]] bool exists(const QString &name) const { return QFileInfo::exists(file(name)); }
    // The mail log's file ("history.vlp"): one line per record as line gives it, newest
    // first, then "end" for its end line.
    [[nodiscard]] QStringList mailLog(const std::function<QString(const DataEmailSummary &)> &line) const {
        QByteArray bytes = read(QStringLiteral("history.vlp"));
        QBuffer buffer(&bytes);
        buffer.open(QIODevice::ReadOnly);
        QStringList out;
        DataEmailSummary entry;
        while (entry.load(buffer)) {
            if (entry.isSentinel()) {
                out << QStringLiteral("end");
                break;
            }
            out << line(entry);
        }
        return out;
    }

private:
    vltest::TempDir m_dir{"vlapp"};
};

// The data folder of every case of this process, made before the first singleton.
inline const DataFolder &processFolder() {
    static const DataFolder folder;
    return folder;
}

namespace detail {

// Puts the store's record back to what it held when this was first called, at the start of
// the process's first case: what a fresh process finds.
template <typename Record, auto store> void restore() {
    static const Record fresh = *store();
    static_cast<Record &>(*store()) = fresh;
}

} // namespace detail

// What a case of a process shared with other cases needs to find what a process of its own
// would: the queue stopped, each store's record as loaded at the start of the process, and
// the mail log, the seen list and the recycle bin empty, in memory and in the data folder.
// Called first in each case's set-up; the process's data folder.
inline const DataFolder &startAfresh() {
    const DataFolder &folder = processFolder();
    MailBox::self()->stop();
    detail::restore<DataOptions, &StoreOptions::options>();
    detail::restore<DataTools, &StoreTools::tools>();
    detail::restore<DataAccountList, &StoreAccountList::accounts>();
    detail::restore<DataListEmailMatch, &StoreListEmailMatch::friends>();
    detail::restore<DataListEmailMatch, &StoreListEmailMatch::blacklist>();
    detail::restore<DataListEmailFilter, &StoreListEmailFilter::filter>();
    // The writes of the case before end before their files go, or one still under way would
    // put its file back; so would the callback of the seen list's write, which writes again
    // what changed meanwhile, and a settled list leaves it nothing to do.
    VLHistory::self()->settle();
    VLSeenEmailList::self()->settle();
    VLHistory::self()->clear();
    VLSeenEmailList::self()->clear();
    // The bin makes its folder again at its next copy; a case may put something else there.
    VLFileCache *bin = VLFileCache::self();
    bin->trimToTime(ULONG_MAX);
    if (const QFileInfo cache(bin->folder()); cache.isDir() && !cache.isSymLink())
        QDir(bin->folder()).removeRecursively();
    else
        QFile::remove(bin->folder());
    for (const QString &base : {QStringLiteral("history"), QStringLiteral("seenemail")})
        for (const char *extension : {".vlp", ".bak", ".new"})
            QFile::remove(folder.file(base + QLatin1String(extension)));
    return folder;
}

// A clock that stands still where a test puts it.
class FixedClock {
public:
    explicit FixedClock(qint64 when) {
        s_now = when;
        AppClock::setClock([] { return s_now; });
    }
    ~FixedClock() { AppClock::setClock(nullptr); }
    FixedClock(const FixedClock &) = delete;
    FixedClock &operator=(const FixedClock &) = delete;
    void set(qint64 when) { s_now = when; }

private:
    static inline qint64 s_now = 0;
};

} // namespace apptest
