/*
 * Merges an address-list editor's changes into the stored list. Entries are grouped per key, the
 * wildcard flag plus the exact address. For each key, the editor's starting and final entries are
 * compared: an unchanged key keeps the store's entries, a changed one takes the editor's. Keys are
 * visited in the editor's order and then the store's, each key once.
 */
#include "dialogs/rules/list_edits.h"

#include <QHash>
#include <QSet>

namespace {

using Key = QPair<bool, QString>;

Key keyOf(const DataEmailMatch &e) {
    return {e.wildcard, e.address};
}

// Entries are equal only when all four fields match, so toggling disabled alone marks the address
// as edited.
bool same(const DataEmailMatch &a, const DataEmailMatch &b) {
    return a.wildcard == b.wildcard && a.address == b.address && a.disabled == b.disabled &&
           a.lastUsed == b.lastUsed;
}

// The entries of each key, in list order.
QHash<Key, QList<const DataEmailMatch *>> byKey(const QList<DataEmailMatch> &entries) {
    // The pointers point into the argument lists and stay valid only for the call.
    QHash<Key, QList<const DataEmailMatch *>> out;
    out.reserve(entries.size());
    for (const DataEmailMatch &e : entries)
        out[keyOf(e)].append(&e);
    return out;
}

bool sameEntries(const QList<const DataEmailMatch *> &a, const QList<const DataEmailMatch *> &b) {
    if (a.size() != b.size())
        return false;
    for (qsizetype i = 0; i < a.size(); ++i)
        if (!same(*a[i], *b[i]))
            return false;
    return true;
}

} // namespace

DataListEmailMatch applyListEdits(const DataListEmailMatch &current, const DataListEmailMatch &before,
                                  const DataListEmailMatch &after) {
    const auto stored = byKey(current.entries);
    const auto was = byKey(before.entries);
    const auto now = byKey(after.entries);
    const QList<const DataEmailMatch *> none;

    DataListEmailMatch result = current;
    result.options = after.options;
    result.entries.clear();
    result.entries.reserve(qMax(current.entries.size(), after.entries.size()));
    QSet<Key> done;
    done.reserve(now.size());
    auto take = [&](const Key &key) {
        if (done.contains(key))
            return;
        done.insert(key);
        const QList<const DataEmailMatch *> &mine = now.value(key, none);
        // For example: if A is the same in before and after but the store re-stamped it, the
        // stored A is kept. If B was in before but not in after, the user's empty set drops B. If
        // C is only in the store, empty is compared with empty and C is kept.
        const bool untouched = sameEntries(was.value(key, none), mine);
        for (const DataEmailMatch *e : untouched ? stored.value(key, none) : mine)
            result.entries.append(*e);
    };
    for (const DataEmailMatch &e : after.entries)
        take(keyOf(e));
    // Addresses only the store holds: added meanwhile (kept), or removed by the user (the
    // user's empty set of entries wins).
    for (const DataEmailMatch &e : current.entries)
        take(keyOf(e));
    return result;
}
