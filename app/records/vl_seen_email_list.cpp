#include "app/records/vl_seen_email_list.h"

#include "app/records/app_clock.h"

#include "data/data.h"
#include "data/store.h"

#include <QCoreApplication>
#include <QMetaObject>
#include <QUrl>

#include <cstdio>
#include <system_error>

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

VLSeenEmailList *VLSeenEmailList::self() {
    static VLSeenEmailList *const list = new VLSeenEmailList();
    return list;
}

VLSeenEmailList::VLSeenEmailList() : m_file(Store::dataDir(), QStringLiteral("seenemail")) {}

VLSeenEmailList::~VLSeenEmailList() {
    clear();
}

void VLSeenEmailList::clear() {
    m_dict.clear();
    m_listing.clear();
    m_listed.clear();
    qDeleteAll(m_list);
    m_list.clear();
    m_changed = true;
}

VLSeenEmail *VLSeenEmailList::find(const QString &account, const QString &id) const {
    return m_dict.value(Key(account, id));
}

void VLSeenEmailList::insert(VLSeenEmail *entry) {
    m_list.append(entry);
    m_dict.insert(Key(entry->account, entry->id), entry);
}

QString VLSeenEmailList::load() {
    waitForWrite();
    // A list whose writing was cut short is no entry of ours; only the current file and the
    // backup are read.
    m_file.removeLeftover();
    // What a failed current file yielded must not double the entries of the backup.
    if (m_file.readCurrentElseBackup([this] { clear(); }, [this](QFile &file) { return readFile(file); }))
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

QByteArray VLSeenEmailList::lines() const {
    QByteArray all;
    for (const VLSeenEmail *entry : std::as_const(m_list)) {
        if (!entry->present)
            continue;
        QByteArray line = encodeField(entry->account);
        line += '&';
        line += encodeField(entry->id);
        line += '&';
        line += QByteArray::number(qint64(entry->time));
        line += entry->tm ? "&1" : "&0";
        line += entry->spamCop ? "&1\n" : "&0\n";
        if (line.size() > MaxLine) {
            // It could not be read back whole; the message is merely shown as new again.
            std::fprintf(stderr, "VLSeenEmailList::dump: %s: entry of %lld bytes not written\n",
                         qPrintable(entry->account), static_cast<long long>(line.size()));
            continue;
        }
        all += line;
    }
    return all;
}

bool VLSeenEmailList::writeFile(const QByteArray &lines) {
    if (m_file.file()->write(lines) == lines.size() && m_file.closeWrite(true))
        return true;
    m_file.closeWrite(false);
    std::fprintf(stderr, "VLSeenEmailList::dump: %s: cannot save\n", qPrintable(m_file.path(".vlp")));
    return false;
}

bool VLSeenEmailList::waitForWrite() {
    if (m_writer.joinable())
        m_writer.join();
    m_writerOver = true;
    if (!m_writerFailed)
        return false;
    // The file does not hold what was meant for it.
    m_changed = true;
    m_writerFailed = false;
    return true;
}

void VLSeenEmailList::settle() {
    waitForWrite();
    m_settled = m_writes;
    if (m_changed)
        dump();
}

void VLSeenEmailList::dump() {
    waitForWrite();
    if (!m_file.openWrite()) {
        std::fprintf(stderr, "VLSeenEmailList::dump: %s: cannot save\n", qPrintable(m_file.path(".vlp")));
        return;
    }
    const QByteArray all = lines();
    if (writeFile(all))
        m_changed = false;
}

void VLSeenEmailList::dumpLater() {
    if (!m_changed || !m_writerOver)
        return;
    QCoreApplication *app = QCoreApplication::instance();
    if (!app) {
        dump();
        return;
    }
    // A write under way when the program ends is finished first, and what changed while it
    // ran is written then: its callback, which would have written it, never comes once the
    // event loop has stopped, and a report flag lost there means a second report next time.
    static const bool waitAtExit = (qAddPostRoutine([] {
                                        VLSeenEmailList *list = self();
                                        if (list->m_writer.joinable())
                                            list->settle();
                                    }),
                                    true);
    Q_UNUSED(waitAtExit);
    waitForWrite();
    if (!m_file.openWrite()) {
        std::fprintf(stderr, "VLSeenEmailList::dump: %s: cannot save\n", qPrintable(m_file.path(".vlp")));
        return;
    }
    m_changed = false;
    m_writerOver = false;
    const quint64 ticket = ++m_writes;
    // Back on the window's thread: what changed while the file was written is written now,
    // unless settle() has done so already.
    const auto over = [this, ticket] {
        if (ticket <= m_settled)
            return;
        // The writer's flag is read only once it is joined: another call may have joined
        // this write already and started the next, which is still setting it. A failed write
        // is not tried again at once; the next change writes it.
        if (!waitForWrite())
            dumpLater();
    };
    const auto write = [this, app, over](const QByteArray &all) {
        m_writerFailed = !writeFile(all);
        m_writerOver = true;
        QMetaObject::invokeMethod(app, over, Qt::QueuedConnection);
    };
    try {
        m_writer = std::thread(write, lines());
    } catch (const std::system_error &error) {
        // No thread to spare: the list is written here this once.
        std::fprintf(stderr, "VLSeenEmailList::dumpLater: no thread (%s); writing here\n", error.what());
        write(lines());
    }
}

void VLSeenEmailList::add(const QString &account, const QString &id) {
    if (find(account, id))
        return;
    auto *entry = new VLSeenEmail(account, id, long(AppClock::now()), false, false);
    insert(entry);
    m_changed = true;
    if (m_listing.contains(account))
        m_listed.insert(entry);
}

bool VLSeenEmailList::present(const QString &account, const QString &id) {
    VLSeenEmail *entry = find(account, id);
    if (!entry)
        return false;
    m_changed = m_changed || !entry->present;
    entry->present = true;
    if (m_listing.contains(account))
        m_listed.insert(entry);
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
    if (VLSeenEmail *entry = find(account, id)) {
        m_changed = m_changed || !entry->tm;
        entry->tm = true;
    } else
        std::fprintf(stderr, "VLSeenEmailList::setTm: ***** seen==0 *****\n");
}

void VLSeenEmailList::setSpamCop(const QString &account, const QString &id) {
    if (VLSeenEmail *entry = find(account, id)) {
        m_changed = m_changed || !entry->spamCop;
        entry->spamCop = true;
    } else
        std::fprintf(stderr, "VLSeenEmailList::setSpamCop: ***** seen==0 *****\n");
}

void VLSeenEmailList::loading(const QString &account) {
    // A listing that starts again forgets what the broken one had found.
    for (auto it = m_listed.begin(); it != m_listed.end();) {
        if ((*it)->account == account)
            it = m_listed.erase(it);
        else
            ++it;
    }
    m_listing.insert(account);
}

void VLSeenEmailList::loaded(const QString &account) {
    if (!m_listing.remove(account))
        return;
    for (VLSeenEmail *entry : std::as_const(m_list)) {
        if (entry->account != account)
            continue;
        if (!m_listed.remove(entry) && entry->present) {
            entry->present = false;
            m_changed = true;
        }
    }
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
