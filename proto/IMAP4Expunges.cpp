#include "IMAP4Expunges.h"

#include <QPair>

#include <algorithm>
#include <optional>

namespace {

// A uid of a uid set: 1 to 4294967295, digits alone.
std::optional<quint32> uidNumber(QByteArrayView digits) {
    if (digits.isEmpty() || digits.size() > 10)
        return std::nullopt;
    quint64 n = 0;
    for (const char c : digits) {
        if (c < '0' || c > '9')
            return std::nullopt;
        n = n * 10 + quint64(c - '0');
    }
    if (n == 0 || n > 0xffffffffULL)
        return std::nullopt;
    return quint32(n);
}

// The ranges of a uid set ("1:3,7"), each from its lower uid to its higher; none when the text
// is not a uid set.
QList<QPair<quint32, quint32>> uidRanges(QByteArrayView set) {
    QList<QPair<quint32, quint32>> ranges;
    while (!set.isEmpty()) {
        const qsizetype comma = set.indexOf(',');
        const QByteArrayView piece = comma < 0 ? set : set.first(comma);
        set = comma < 0 ? QByteArrayView() : set.sliced(comma + 1);
        const qsizetype colon = piece.indexOf(':');
        const std::optional<quint32> from = uidNumber(colon < 0 ? piece : piece.first(colon));
        const std::optional<quint32> to = colon < 0 ? from : uidNumber(piece.sliced(colon + 1));
        if (!from || !to)
            return {};
        ranges.append({std::min(*from, *to), std::max(*from, *to)});
    }
    return ranges;
}

} // namespace

void IMAP4Expunges::startListing() {
    m_stage = Stage::Listing;
    m_listed = 0;
    m_sound = true;
    m_setBytes = 0;
    m_reports.clear();
}

void IMAP4Expunges::listed(qint64 sequence) {
    if (m_stage != Stage::Listing)
        return;
    if (sequence != ++m_listed)
        m_sound = false;
}

void IMAP4Expunges::listingEnded() {
    if (m_stage == Stage::Listing)
        m_stage = Stage::Following;
}

void IMAP4Expunges::expunged(qint64 sequence) {
    // One said while the listing arrives leaves its numbers in doubt (a server may not send
    // it then); one before the listing is asked for is in the listing already.
    if (m_stage == Stage::Listing)
        m_sound = false;
    if (m_stage == Stage::Following && sequence > 0 && keep(0))
        m_reports.append(Report{sequence, {}, false});
}

void IMAP4Expunges::vanished(const QByteArray &uidSet, bool earlier) {
    if (m_stage == Stage::Listing && !earlier)
        m_sound = false;
    if (m_stage == Stage::Following && !uidSet.isEmpty() && keep(uidSet.size()))
        m_reports.append(Report{0, uidSet, earlier});
}

bool IMAP4Expunges::keep(qsizetype bytes) {
    if (!m_sound)
        return false;
    if (m_reports.size() < m_listed + kMaxExtraReports && m_setBytes + bytes <= kMaxUidSetBytes) {
        m_setBytes += bytes;
        return true;
    }
    m_sound = false;
    m_reports = {};
    return false;
}

QList<qsizetype> IMAP4Expunges::removed(const QList<quint32> &uids) const {
    if (m_stage != Stage::Following || !m_sound || uids.size() != m_listed || m_reports.isEmpty())
        return {};
    const qsizetype n = uids.size();
    // Uids ascend with the sequence numbers in every mailbox; where the listing's do not, no
    // uid set can be matched to it. A VANISHED that renumbered messages this cannot match
    // leaves every later number in doubt.
    const bool ascending = std::adjacent_find(uids.cbegin(), uids.cend(),
                                              [](quint32 a, quint32 b) { return a >= b; }) == uids.cend();
    QList<QList<QPair<quint32, quint32>>> sets(m_reports.size());
    for (qsizetype i = 0; i < m_reports.size(); ++i) {
        const Report &report = m_reports.at(i);
        if (report.sequence > 0)
            continue;
        sets[i] = uidRanges(report.uidSet);
        if (!report.earlier && (!ascending || sets.at(i).isEmpty()))
            return {};
    }
    // A Fenwick tree over the listed messages still numbered: the one a sequence number names
    // is found in a few steps however many came before it.
    QList<qsizetype> tree(n + 1, 0);
    for (qsizetype i = 1; i <= n; ++i) {
        tree[i] += 1;
        const qsizetype parent = i + (i & -i);
        if (parent <= n)
            tree[parent] += tree[i];
    }
    qsizetype top = 1;
    while (top * 2 <= n)
        top *= 2;
    qsizetype numbered = n;
    QList<bool> gone(n, false);
    const auto unnumber = [&](qsizetype place) {
        for (qsizetype i = place + 1; i <= n; i += i & -i)
            --tree[i];
        --numbered;
    };
    // The place of the message that has number k among those still numbered.
    const auto numberedAt = [&](qsizetype k) {
        qsizetype place = 0;
        for (qsizetype step = top; step > 0; step /= 2) {
            if (place + step <= n && tree[place + step] < k) {
                place += step;
                k -= tree[place];
            }
        }
        return place;
    };
    for (qsizetype i = 0; i < m_reports.size(); ++i) {
        const Report &report = m_reports.at(i);
        if (report.sequence > 0) {
            // A number past those still numbered names a message that came after the listing.
            if (report.sequence <= numbered) {
                const qsizetype place = numberedAt(report.sequence);
                gone[place] = true;
                unnumber(place);
            }
            continue;
        }
        if (!ascending)
            continue;
        for (const auto &[low, high] : sets.at(i)) {
            const auto from = std::lower_bound(uids.cbegin(), uids.cend(), low);
            const auto to = std::upper_bound(from, uids.cend(), high);
            for (auto at = from; at != to; ++at) {
                const qsizetype place = at - uids.cbegin();
                if (gone[place])
                    continue;
                gone[place] = true;
                // EARLIER tells of a message no longer numbered in this session.
                if (!report.earlier)
                    unnumber(place);
            }
        }
    }
    QList<qsizetype> places;
    for (qsizetype place = 0; place < n; ++place)
        if (gone[place])
            places.append(place);
    return places;
}
