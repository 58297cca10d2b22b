#include "app/records/vl_seen_email_list.h"

#include "app/records/app_clock.h"

#include "data/data.h"
#include "data/store.h"

#include <QCoreApplication>
#include <QMetaObject>
#include <QUrl>

#include <cstdio>
#include <unordered_map>
#include <utility>
#include <vector>

namespace {

QByteArray encodeField(const QString &text) {
    return QUrl::toPercentEncoding(text);
}

QString decodeField(QByteArrayView field) {
    // Most fields hold no escape: decoded straight from the line.
    if (field.indexOf('%') < 0)
        return QString::fromUtf8(field);
    return QString::fromUtf8(QByteArray::fromPercentEncoding(field.toByteArray()));
}

} // namespace

// What the file holds: every entry in the order it came, whether its message is still listed,
// and the line each was last written as.
class VLSeenEmailList::Written {
public:
    using Id = const VLSeenEmail *;
    struct Entry {
        Id id;
        QString account;
        QString message;
        long time;
        bool tm;
        bool spamCop;
        bool present = true;
        QByteArray line; // made at the first write after a change
    };

    // Something changed since the file was last written whole; a list not yet written, or
    // read from its backup, counts as changed.
    bool dirty = true;

    void adopt(std::vector<Entry> &entries) {
        clear();
        m_entries = std::move(entries);
        for (size_t i = 0; i < m_entries.size(); ++i)
            m_at[m_entries[i].id] = i;
    }
    void add(Id id, const QString &account, const QString &message, long time) {
        m_at[id] = m_entries.size();
        m_entries.push_back({id, account, message, time, false, false, true, {}});
        noteListed(account, id);
        dirty = true;
    }
    void present(Id id) {
        Entry *entry = find(id);
        if (entry == nullptr)
            return;
        if (!entry->present)
            dirty = true;
        entry->present = true;
        noteListed(entry->account, id);
    }
    void reports(Id id, bool tm, bool spamCop) {
        if (Entry *entry = find(id)) {
            entry->tm = tm;
            entry->spamCop = spamCop;
            entry->line.clear();
            dirty = true;
        }
    }
    // A listing that starts again forgets what the broken one had found.
    void listing(const QString &account) { m_listed[account].clear(); }
    void listed(const QString &account) {
        if (!m_listed.contains(account))
            return;
        const QSet<Id> listed = m_listed.take(account);
        for (Entry &entry : m_entries) {
            if (!entry.present || entry.account != account || listed.contains(entry.id))
                continue;
            entry.present = false;
            dirty = true;
        }
    }
    void clear() {
        m_entries.clear();
        m_at.clear();
        m_listed.clear();
        dirty = true;
    }
    // Writes the file's lines: the present entries that fit a line. False when a write failed.
    [[nodiscard]] bool writeTo(QIODevice &file) {
        for (Entry &entry : m_entries) {
            if (!entry.present)
                continue;
            if (entry.line.isEmpty())
                entry.line = lineOf(entry);
            if (entry.line.size() > MaxLine) {
                // It could not be read back whole; the message is merely shown as new again.
                std::fprintf(stderr, "VLSeenEmailList::dump: %s: entry of %lld bytes not written\n",
                             qPrintable(entry.account), static_cast<long long>(entry.line.size()));
                continue;
            }
            if (file.write(entry.line) != entry.line.size())
                return false;
        }
        return true;
    }

private:
    static QByteArray lineOf(const Entry &entry) {
        QByteArray line = encodeField(entry.account);
        line += '&';
        line += encodeField(entry.message);
        line += '&';
        line += QByteArray::number(qint64(entry.time));
        line += entry.tm ? "&1" : "&0";
        line += entry.spamCop ? "&1\n" : "&0\n";
        return line;
    }
    Entry *find(Id id) {
        const auto found = m_at.find(id);
        return found != m_at.end() ? &m_entries[found->second] : nullptr;
    }
    void noteListed(const QString &account, Id id) {
        if (const auto found = m_listed.find(account); found != m_listed.end())
            found->insert(id);
    }

    std::vector<Entry> m_entries;
    std::unordered_map<Id, size_t> m_at;
    // Accounts whose listing is under way, and their entries listed so far.
    QHash<QString, QSet<Id>> m_listed;
};

VLSeenEmailList *VLSeenEmailList::self() {
    static VLSeenEmailList *const list = new VLSeenEmailList();
    return list;
}

VLSeenEmailList::VLSeenEmailList()
    : m_file(Store::dataDir(), QStringLiteral("seenemail")), m_written(std::make_unique<Written>()),
      m_writing([this] { return writeFile(); }) {}

VLSeenEmailList::~VLSeenEmailList() {
    // Never reached for the process-wide list.
    m_writing.finish();
    qDeleteAll(m_list);
}

void VLSeenEmailList::clear() {
    m_listing.clear();
    // A long list's entries are freed on the writer's thread, after every change that still
    // names them.
    auto gone = std::make_shared<QList<VLSeenEmail *>>(std::exchange(m_list, {}));
    auto dict = std::make_shared<QHash<Key, VLSeenEmail *>>(std::exchange(m_dict, {}));
    m_writing.change([this, gone, dict] {
        m_written->clear();
        dict->clear();
        qDeleteAll(*gone);
        gone->clear();
    });
}

VLSeenEmail *VLSeenEmailList::find(const QString &account, const QString &id) const {
    return m_dict.value(Key(account, id));
}

void VLSeenEmailList::insert(VLSeenEmail *entry) {
    m_list.append(entry);
    m_dict.insert(Key(entry->account, entry->id), entry);
}

QString VLSeenEmailList::load() {
    m_writing.finish();
    // A list whose writing was cut short is no entry of ours; only the current file and the
    // backup are read.
    m_file.removeLeftover();
    // What a failed current file yielded must not double the entries of the backup.
    const bool ok =
        m_file.readCurrentElseBackup([this] { clear(); }, [this](QFile &file) { return readFile(file); });
    auto written = std::make_shared<std::vector<Written::Entry>>();
    written->reserve(size_t(m_list.size()));
    for (const VLSeenEmail *entry : std::as_const(m_list))
        written->push_back(
            {entry, entry->account, entry->id, entry->time, entry->tm, entry->spamCop, true, {}});
    m_writing.change([this, written] { m_written->adopt(*written); });
    if (ok)
        return QString();
    return QStringLiteral("seenEmail: cannot load");
}

bool VLSeenEmailList::readFile(QFile &file) {
    char buf[MaxLine + 1];
    while (!file.atEnd()) {
        const qint64 got = Data::readLine(file, buf, sizeof buf);
        if (got == Data::LineReadError) {
            std::fprintf(stderr, "VLSeenEmailList::load: readline failed\n");
            return false;
        }
        if (got == Data::LineTooLong) {
            // Longer than any line dump writes: not an entry of ours.
            std::fprintf(stderr, "VLSeenEmailList::load: line too long, skipped\n");
            continue;
        }
        if (got == 0)
            return false;
        QList<QByteArray> fields;
        Data::splitLine(buf, long(got), fields);
        if (fields.size() < 3)
            continue;
        const QString account = decodeField(fields.at(0));
        const QString id = decodeField(fields.at(1));
        const long time = long(fields.at(2).toLongLong());
        const bool tm = fields.size() > 3 && fields.at(3).toInt() != 0;
        const bool spamCop = fields.size() > 4 && fields.at(4).toInt() != 0;
        if (VLSeenEmail *twin = find(account, id)) {
            // A message listed twice keeps one entry, and neither line's reports are lost.
            twin->tm = twin->tm || tm;
            twin->spamCop = twin->spamCop || spamCop;
            continue;
        }
        insert(new VLSeenEmail(account, id, time, tm, spamCop));
    }
    return true;
}

bool VLSeenEmailList::writeFile() {
    if (!m_written->dirty)
        return true;
    if (!m_file.openWrite()) {
        std::fprintf(stderr, "VLSeenEmailList::dump: %s: cannot save\n", qPrintable(m_file.path(".vlp")));
        return false;
    }
    if (m_written->writeTo(*m_file.file()) && m_file.closeWrite(true)) {
        m_written->dirty = false;
        return true;
    }
    m_file.closeWrite(false);
    std::fprintf(stderr, "VLSeenEmailList::dump: %s: cannot save\n", qPrintable(m_file.path(".vlp")));
    return false;
}

bool VLSeenEmailList::waitForWrite() {
    return !m_writing.finish();
}

void VLSeenEmailList::settle() {
    m_writing.writeNow();
}

void VLSeenEmailList::dump() {
    m_writing.change([this] { m_written->dirty = true; });
    m_writing.writeNow();
}

void VLSeenEmailList::dumpLater() {
    // Nothing handed over since the last write: nothing to write. A failed write is not tried
    // again at once; the next change writes it.
    if (!m_writing.pending())
        return;
    // A write under way when the program ends is finished first, and what changed while it
    // ran is written then: a report flag lost there means a second report next time.
    static const bool waitAtExit = (qAddPostRoutine([] { self()->settle(); }), true);
    Q_UNUSED(waitAtExit);
    m_writing.writeLater();
}

void VLSeenEmailList::add(const QString &account, const QString &id) {
    if (find(account, id))
        return;
    auto *entry = new VLSeenEmail(account, id, long(AppClock::now()), false, false);
    insert(entry);
    m_writing.change(
        [this, entry, account, id, time = entry->time] { m_written->add(entry, account, id, time); });
}

bool VLSeenEmailList::present(const QString &account, const QString &id) {
    VLSeenEmail *entry = find(account, id);
    if (!entry)
        return false;
    m_writing.change([this, entry] { m_written->present(entry); });
    return true;
}

bool VLSeenEmailList::seen(const QString &account, const QString &id) const {
    return find(account, id) != nullptr;
}

bool VLSeenEmailList::tm(const QString &account, const QString &id) const {
    const VLSeenEmail *entry = find(account, id);
    return entry && entry->tm;
}

bool VLSeenEmailList::spamCop(const QString &account, const QString &id) const {
    const VLSeenEmail *entry = find(account, id);
    return entry && entry->spamCop;
}

void VLSeenEmailList::setTm(const QString &account, const QString &id) {
    VLSeenEmail *entry = find(account, id);
    if (!entry) {
        std::fprintf(stderr, "VLSeenEmailList::setTm: ***** seen==0 *****\n");
        return;
    }
    if (std::exchange(entry->tm, true))
        return;
    m_writing.change([this, entry, spamCop = entry->spamCop] { m_written->reports(entry, true, spamCop); });
}

void VLSeenEmailList::setSpamCop(const QString &account, const QString &id) {
    VLSeenEmail *entry = find(account, id);
    if (!entry) {
        std::fprintf(stderr, "VLSeenEmailList::setSpamCop: ***** seen==0 *****\n");
        return;
    }
    if (std::exchange(entry->spamCop, true))
        return;
    m_writing.change([this, entry, tm = entry->tm] { m_written->reports(entry, tm, true); });
}

void VLSeenEmailList::loading(const QString &account) {
    m_listing.insert(account);
    m_writing.change([this, account] { m_written->listing(account); });
}

void VLSeenEmailList::loaded(const QString &account) {
    if (!m_listing.remove(account))
        return;
    // Which of the account's entries were not listed is the writer's to find: it goes
    // through the whole list.
    m_writing.change([this, account] { m_written->listed(account); });
}

void VLSeenEmailList::print() const {
    // One line for the whole list: a long-used list holds tens of thousands of entries, and a
    // line each made the start slow and buried every other trace line.
    QSet<QString> accounts;
    qsizetype tm = 0;
    qsizetype spamCop = 0;
    for (const VLSeenEmail *entry : m_list) {
        accounts.insert(entry->account);
        tm += entry->tm ? 1 : 0;
        spamCop += entry->spamCop ? 1 : 0;
    }
    std::fprintf(stderr,
                 "VLSeenEmailList: %s: %lld entries of %lld accounts, %lld reported to the community, %lld "
                 "to SpamCop\n",
                 qPrintable(m_file.path(".vlp")), static_cast<long long>(m_list.size()),
                 static_cast<long long>(accounts.size()), static_cast<long long>(tm),
                 static_cast<long long>(spamCop));
}
