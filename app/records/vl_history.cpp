#include "app/records/vl_history.h"

#include "app/records/app_clock.h"

#include "data/store.h"
#include "data/time_units.h"
#include "data/vl_peer_text.h"

#include <QCoreApplication>
#include <QMetaObject>
#include <QObject>

#include <algorithm>
#include <cstdio>
#include <list>
#include <unordered_map>
#include <utility>
#include <vector>

struct VLHistory::Read {
    QList<DataEmailSummary *> list;
    Dict dict;
    // Each entry's line, in the list's order.
    std::vector<std::pair<const DataEmailSummary *, QByteArray>> lines;
    bool ok = false;

    Read() = default;
    Read(const Read &) = delete;
    Read &operator=(const Read &) = delete;
    ~Read() { qDeleteAll(list); }
    void reset() {
        dict.clear();
        lines.clear();
        qDeleteAll(list);
        list.clear();
    }
};

// The lines the file is made of, in the log's order, each found by the entry it stands for.
// The entries themselves are never read here: they change on the window's thread while a
// write runs.
class VLHistory::Lines {
public:
    using Id = const DataEmailSummary *;

    void reset(std::vector<std::pair<Id, QByteArray>> &lines) {
        clear();
        for (auto &line : lines)
            m_at[line.first] = m_order.insert(m_order.end(), std::move(line));
    }
    // Before the line of before; at the end without one.
    void insert(Id id, QByteArray line, Id before) {
        const auto next = before != nullptr ? m_at.find(before) : m_at.end();
        m_at[id] = m_order.insert(next != m_at.end() ? next->second : m_order.end(), {id, std::move(line)});
    }
    void replace(Id id, QByteArray line) {
        if (const auto found = m_at.find(id); found != m_at.end())
            found->second->second = std::move(line);
    }
    void remove(Id id) {
        if (const auto found = m_at.find(id); found != m_at.end()) {
            m_order.erase(found->second);
            m_at.erase(found);
        }
    }
    void clear() {
        m_at.clear();
        m_order.clear();
    }
    [[nodiscard]] bool writeTo(QIODevice &file) const {
        for (const auto &line : m_order)
            if (file.write(line.second) != line.second.size())
                return false;
        return true;
    }

private:
    std::list<std::pair<Id, QByteArray>> m_order;
    std::unordered_map<Id, std::list<std::pair<Id, QByteArray>>::iterator> m_at;
};

VLHistory *VLHistory::self() {
    static VLHistory *const history = new VLHistory();
    return history;
}

VLHistory::VLHistory()
    : m_file(Store::dataDir(), QStringLiteral("history")), m_lines(std::make_unique<Lines>()),
      m_writing([this] { return writeFile(); }) {}

VLHistory::~VLHistory() {
    // Never reached for the process-wide log: what was handed over and not written stays
    // unwritten.
    settle();
    qDeleteAll(m_list);
}

void VLHistory::forget() {
    if (m_list.isEmpty())
        return;
    // Freeing a long log's entries takes time of its own: the writer's thread does it, after
    // every change that still names them.
    auto gone = std::make_shared<QList<DataEmailSummary *>>(std::exchange(m_list, {}));
    auto dict = std::make_shared<Dict>(std::exchange(m_dict, {}));
    m_writing.change([this, gone, dict] {
        m_lines->clear();
        dict->clear();
        qDeleteAll(*gone);
        gone->clear();
    });
}

void VLHistory::clear() {
    m_loadPending = false;
    // A read under way ends first, and what it read goes with the rest.
    m_loading.finish();
    forget();
}

QString VLHistory::load() {
    m_loadPending = false;
    // This call reads the file itself: a read under way is over before, and so is a write.
    m_loading.finish();
    settle();
    const std::unique_ptr<Read> entries = read();
    take(*entries);
    if (entries->ok)
        return QString();
    return QStringLiteral("history: cannot load");
}

void VLHistory::loadNow() {
    if (m_loading.busy()) {
        m_loading.finish();
        return;
    }
    if (!m_loadPending)
        return;
    if (const QString error = load(); !error.isNull())
        std::fprintf(stderr, "VLHistory::loadNow: %s\n", qPrintable(error));
}

void VLHistory::loadInBackground() {
    if (!m_loadPending || m_loading.busy())
        return;
    // The file is the read's alone: a write under way ends first, and every later one takes
    // the read over before it begins.
    settle();
    m_loadPending = false;
    if (!m_loading.start([this] { m_read = read(); }, [this] { takeRead(); }))
        m_loadPending = true;
}

void VLHistory::takeRead() {
    const std::unique_ptr<Read> entries = std::move(m_read);
    if (entries)
        take(*entries);
    else
        forget();
    if (!entries || !entries->ok)
        std::fprintf(stderr, "VLHistory::loadNow: history: cannot load\n");
}

void VLHistory::whenReady(QObject *context, std::function<void()> then) {
    loadInBackground();
    // No thread for it: read here, as any use would.
    if (m_loadPending)
        loadNow();
    m_loading.whenDone(context, std::move(then));
}

std::unique_ptr<VLHistory::Read> VLHistory::read() {
    auto entries = std::make_unique<Read>();
    Read &into = *entries;
    into.ok = m_file.readCurrentElseBackup([&into] { into.reset(); },
                                           [&into](QFile &file) { return readFile(file, into); });
    // Newest first, so that the oldest are always the last; a file written by hand, or across
    // a clock set back, may hold them otherwise.
    const auto newer = [](const DataEmailSummary *a, const DataEmailSummary *b) {
        return a->processed > b->processed;
    };
    if (!std::is_sorted(into.list.begin(), into.list.end(), newer))
        std::stable_sort(into.list.begin(), into.list.end(), newer);
    into.lines.reserve(size_t(into.list.size()));
    for (DataEmailSummary *entry : std::as_const(into.list)) {
        index(into.dict, entry);
        into.lines.emplace_back(entry, entry->toLine());
    }
    return entries;
}

void VLHistory::take(Read &entries) {
    forget();
    m_list.swap(entries.list);
    m_dict.swap(entries.dict);
    auto lines = std::make_shared<std::vector<std::pair<const DataEmailSummary *, QByteArray>>>(
        std::move(entries.lines));
    m_writing.change([this, lines] { m_lines->reset(*lines); });
}

bool VLHistory::readFile(QFile &file, Read &into) {
    int line = 0;
    for (;;) {
        if (file.atEnd()) {
            std::fprintf(stderr, "VLHistory::load: %s: no end line\n", qPrintable(file.fileName()));
            return false;
        }
        ++line;
        const qint64 before = file.pos();
        auto *entry = new DataEmailSummary();
        if (entry->load(file)) {
            if (entry->isSentinel()) {
                delete entry;
                return true;
            }
            into.list.append(entry);
            continue;
        }
        delete entry;
        if (file.error() != QFileDevice::NoError) {
            std::fprintf(stderr, "VLHistory::load: %s: %s\n", qPrintable(file.fileName()),
                         qPrintable(file.errorString()));
            return false;
        }
        if (file.atEnd() || file.pos() == before) {
            std::fprintf(stderr, "VLHistory::load: %s: no end line\n", qPrintable(file.fileName()));
            return false;
        }
        // One damaged line costs only its own entry; the end line still vouches for the rest.
        std::fprintf(stderr, "VLHistory::load: %s: line %d damaged, skipped\n", qPrintable(file.fileName()),
                     line);
    }
}

void VLHistory::changed(const DataEmailSummary *entry) {
    m_writing.change(
        [this, entry, line = entry->toLine()]() mutable { m_lines->replace(entry, std::move(line)); });
}

void VLHistory::update(const DataEmailMessage &message, const DataEmailStatus &status, long time) {
    loadNow();
    const Key key(message.uid, message.identifier());
    if (DataEmailSummary *entry = m_dict.value(key)) {
        entry->status = status.status;
        entry->logging |= status.logging;
        changed(entry);
        return;
    }
    std::fprintf(stderr, "VLHistory::update: %s: inserted\n", VLPeerText::trace(message.uid).constData());
    auto *entry = new DataEmailSummary(message, status, time != 0 ? time : long(AppClock::now()));
    // A message processed now goes to the front; only a time given, or a clock set back,
    // looks further.
    const long processed = entry->processed;
    const auto at =
        std::partition_point(m_list.cbegin(), m_list.cend(),
                             [processed](const DataEmailSummary *e) { return e->processed > processed; });
    const DataEmailSummary *const next = at != m_list.cend() ? *at : nullptr;
    m_list.insert(at, entry);
    m_dict.insert(key, entry);
    m_writing.change([this, entry, next, line = entry->toLine()]() mutable {
        m_lines->insert(entry, std::move(line), next);
    });
}

bool VLHistory::setLogging(const QString &uid, const QString &identity, int bits, bool on) {
    loadNow();
    DataEmailSummary *entry = m_dict.value(Key(uid, identity));
    if (!entry)
        return false;
    const int logging = on ? entry->logging | bits : entry->logging & ~bits;
    if (logging != entry->logging) {
        entry->logging = logging;
        changed(entry);
    }
    return true;
}

bool VLHistory::takeBack(const QString &uid, const QString &identity, int bits) {
    loadNow();
    DataEmailSummary *entry = m_dict.value(Key(uid, identity));
    if (!entry || !(entry->logging & bits))
        return false;
    entry->logging &= ~bits;
    changed(entry);
    return true;
}

void VLHistory::dump(qint64 keep) {
    write(true, keep);
}

void VLHistory::dump() {
    write(false, 0);
}

void VLHistory::dumpKeepingDays(int keepDays) {
    if (keepDays > 0)
        dump(keepDays * kSecondsPerDay);
    else
        dump();
}

void VLHistory::dumpLaterKeepingDays(int keepDays, QObject *context, std::function<void()> done) {
    dumpLater(keepDays > 0, keepDays > 0 ? keepDays * kSecondsPerDay : 0, context, std::move(done));
}

bool VLHistory::prepareWrite(bool limited, qint64 keep) {
    // Never a log written over the file before the file was read.
    loadNow();
    // Where no write runs, a file that cannot be made is known before anything is dropped;
    // a write folded behind one under way opens it on its own thread.
    if (!m_writing.busy()) {
        m_opened = m_file.openWrite();
        if (!m_opened) {
            std::fprintf(stderr, "VLHistory::dump: %s: cannot save\n", qPrintable(m_file.path(".vlp")));
            return false;
        }
    }
    prune(limited, keep);
    return true;
}

void VLHistory::write(bool limited, qint64 keep) {
    // The write under way ends first, and the one asked for after it.
    settle();
    if (prepareWrite(limited, keep))
        m_writing.writeNow();
}

void VLHistory::dumpLater(bool limited, qint64 keep, QObject *context, std::function<void()> done) {
    if (!prepareWrite(limited, keep)) {
        QMetaObject::invokeMethod(context, std::move(done), Qt::QueuedConnection);
        return;
    }
    // A write under way when the program ends is finished first, and the one asked for after
    // it.
    static const bool waitAtExit = (qAddPostRoutine([] { self()->settle(); }), true);
    Q_UNUSED(waitAtExit);
    m_writing.writeLater(context, [done = std::move(done)](bool) { done(); });
}

bool VLHistory::writeFile() {
    if (!std::exchange(m_opened, false) && !m_file.openWrite()) {
        std::fprintf(stderr, "VLHistory::dump: %s: cannot save\n", qPrintable(m_file.path(".vlp")));
        return false;
    }
    QFile &file = *m_file.file();
    const bool written = m_lines->writeTo(file);
    DataEmailSummary::terminate(file);
    // A failed write or commit leaves the previous file in place.
    if (written && m_file.closeWrite(true))
        return true;
    if (!written)
        m_file.closeWrite(false);
    std::fprintf(stderr, "VLHistory::dump: %s: cannot save\n", qPrintable(m_file.path(".vlp")));
    return false;
}

void VLHistory::prune(bool limited, qint64 keep) {
    if (!limited)
        return;
    const qint64 now = AppClock::now();
    // The log is newest first: what is past its age is the end of it.
    auto gone = std::make_shared<QList<DataEmailSummary *>>();
    while (!m_list.isEmpty() && now - qint64(m_list.constLast()->processed) > keep) {
        DataEmailSummary *entry = m_list.takeLast();
        // Of two entries of one message the dictionary names the first, the newer, which
        // outlives the other.
        if (const auto found = m_dict.constFind(keyOf(*entry)); found != m_dict.cend() && *found == entry)
            m_dict.erase(found);
        gone->append(entry);
    }
    if (gone->isEmpty())
        return;
    m_writing.change([this, gone] {
        for (const DataEmailSummary *entry : std::as_const(*gone))
            m_lines->remove(entry);
        qDeleteAll(*gone);
        gone->clear();
    });
}

void VLHistory::settle() {
    m_writing.finish();
}

void VLHistory::index(Dict &dict, DataEmailSummary *entry) {
    // Of two entries of one message (a hand-edited file), the first and newest is the one
    // that updates find.
    DataEmailSummary *&slot = dict[keyOf(*entry)];
    if (!slot)
        slot = entry;
}

void VLHistory::print() {
    loadNow();
    for (const DataEmailSummary *entry : m_list) {
        std::fprintf(stderr, "%10ld: %10s: %c%c%c: %64s: %32s %48s\n", entry->processed,
                     qPrintable(entry->status), (entry->logging & DataEmailStatus::LogBounce) ? 'B' : ' ',
                     (entry->logging & DataEmailStatus::LogDelete) ? 'D' : ' ',
                     (entry->logging & DataEmailStatus::LogTMReport) ? 'R' : ' ', qPrintable(entry->uid),
                     qPrintable(entry->from), qPrintable(entry->subject));
    }
}
