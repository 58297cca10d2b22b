#include "app/records/vl_history.h"

#include "app/records/app_clock.h"

#include "data/store.h"
#include "data/time_units.h"
#include "data/vl_peer_text.h"

#include <QCoreApplication>
#include <QMetaObject>
#include <QObject>

#include <cstdio>
#include <system_error>

struct VLHistory::Read {
    QList<DataEmailSummary *> list;
    Dict dict;
    bool ok = false;

    Read() = default;
    Read(const Read &) = delete;
    Read &operator=(const Read &) = delete;
    ~Read() { qDeleteAll(list); }
    void reset() {
        dict.clear();
        qDeleteAll(list);
        list.clear();
    }
};

VLHistory *VLHistory::self() {
    static VLHistory *const history = new VLHistory();
    return history;
}

VLHistory::VLHistory() : m_file(Store::dataDir(), QStringLiteral("history")) {}

VLHistory::~VLHistory() {
    forget();
}

void VLHistory::forget() {
    m_dict.clear();
    qDeleteAll(m_list);
    m_list.clear();
}

void VLHistory::clear() {
    m_loadPending = false;
    // A read under way ends first, and what it read goes with the rest.
    m_loading.finish();
    // A write still under way would put back, after the clearing, the file it was making.
    settle();
    forget();
}

QString VLHistory::load() {
    m_loadPending = false;
    // This call reads the file itself: a read under way is over before.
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
    return entries;
}

void VLHistory::take(Read &entries) {
    forget();
    m_list.swap(entries.list);
    m_dict.swap(entries.dict);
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
            index(into.dict, entry);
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

void VLHistory::update(const DataEmailMessage &message, const DataEmailStatus &status, long time) {
    loadNow();
    const Key key(message.uid, message.identifier());
    if (DataEmailSummary *entry = m_dict.value(key)) {
        entry->status = status.status;
        entry->logging |= status.logging;
        return;
    }
    std::fprintf(stderr, "VLHistory::update: %s: inserted\n", VLPeerText::trace(message.uid).constData());
    auto *entry = new DataEmailSummary(message, status, time != 0 ? time : long(AppClock::now()));
    m_list.prepend(entry);
    m_dict.insert(key, entry);
}

bool VLHistory::setLogging(const QString &uid, const QString &identity, int bits, bool on) {
    loadNow();
    DataEmailSummary *entry = m_dict.value(Key(uid, identity));
    if (!entry)
        return false;
    if (on)
        entry->logging |= bits;
    else
        entry->logging &= ~bits;
    return true;
}

bool VLHistory::takeBack(const QString &uid, const QString &identity, int bits) {
    loadNow();
    DataEmailSummary *entry = m_dict.value(Key(uid, identity));
    if (!entry || !(entry->logging & bits))
        return false;
    entry->logging &= ~bits;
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

void VLHistory::write(bool limited, qint64 keep) {
    // Never a log written over the file before the file was read.
    loadNow();
    settle();
    if (!m_file.openWrite()) {
        std::fprintf(stderr, "VLHistory::dump: %s: cannot save\n", qPrintable(m_file.path(".vlp")));
        return;
    }
    prune(limited, keep);
    QFile &file = *m_file.file();
    for (const DataEmailSummary *entry : std::as_const(m_list))
        entry->dump(file);
    commit();
}

void VLHistory::dumpLater(bool limited, qint64 keep, QObject *context, std::function<void()> done) {
    loadNow();
    settle();
    if (!m_file.openWrite()) {
        std::fprintf(stderr, "VLHistory::dump: %s: cannot save\n", qPrintable(m_file.path(".vlp")));
        QMetaObject::invokeMethod(context, std::move(done), Qt::QueuedConnection);
        return;
    }
    // A write under way when the program ends is finished first.
    static const bool waitAtExit = (qAddPostRoutine([] { self()->settle(); }), true);
    Q_UNUSED(waitAtExit);
    prune(limited, keep);
    // Copies share the entries' texts: an entry updated meanwhile changes none of them.
    QList<DataEmailSummary> records;
    records.reserve(m_list.size());
    for (const DataEmailSummary *entry : std::as_const(m_list))
        records.append(*entry);
    const auto written = [this, done = std::move(done)] {
        settle();
        done();
    };
    const auto writeAll = [this](const QList<DataEmailSummary> &all) {
        QFile &file = *m_file.file();
        for (const DataEmailSummary &entry : all)
            entry.dump(file);
        commit();
    };
    try {
        m_writer = std::thread([context, records = std::move(records), written, writeAll] {
            writeAll(records);
            QMetaObject::invokeMethod(context, written, Qt::QueuedConnection);
        });
    } catch (const std::system_error &error) {
        // No thread to spare: the log holds the window this once.
        std::fprintf(stderr, "VLHistory::dumpLater: no thread (%s); writing here\n", error.what());
        writeAll(records);
        QMetaObject::invokeMethod(context, written, Qt::QueuedConnection);
    }
}

void VLHistory::prune(bool limited, qint64 keep) {
    if (!limited)
        return;
    const qint64 now = AppClock::now();
    QList<DataEmailSummary *> kept;
    kept.reserve(m_list.size());
    bool pruned = false;
    for (DataEmailSummary *entry : std::as_const(m_list)) {
        if (now - qint64(entry->processed) > keep) {
            delete entry;
            pruned = true;
            continue;
        }
        kept.append(entry);
    }
    m_list.swap(kept);
    if (pruned)
        rebuildDict();
}

void VLHistory::commit() {
    DataEmailSummary::terminate(*m_file.file());
    // A failed write or commit leaves the previous file in place.
    if (!m_file.closeWrite(true))
        std::fprintf(stderr, "VLHistory::dump: %s: cannot save\n", qPrintable(m_file.path(".vlp")));
}

void VLHistory::settle() {
    if (m_writer.joinable())
        m_writer.join();
}

void VLHistory::index(Dict &dict, DataEmailSummary *entry) {
    // Of two entries of one message (a hand-edited file), the first and newest is the one
    // that updates find.
    DataEmailSummary *&slot = dict[keyOf(*entry)];
    if (!slot)
        slot = entry;
}

void VLHistory::rebuildDict() {
    m_dict.clear();
    for (DataEmailSummary *entry : std::as_const(m_list))
        index(m_dict, entry);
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
