/*
 * Builds a long-standing user's data folder by pushing made-up records through the program's own
 * singletons and stores, saving each kind before the next: mail log, seen list, friends and
 * blacklist, cached message files, then Bayes training. Store::setDataDir comes first, so the
 * singletons pick up dataDir when they are first used. message(i) is deterministic, so the same
 * index gives the same UID and Message-ID in the log, the seen list and the cache. folderContents
 * and copyFolder snapshot a folder by relative path and copy it, which the tests use to compare
 * files before and after a run.
 */
#include "seed_user_data.h"

#include "app/records/vl_file_cache.h"
#include "app/records/vl_history.h"
#include "app/records/vl_seen_email_list.h"
#include "data/store.h"
#include "data/store_list_matches.h"
#include "engine/VLBayes.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>

namespace {

DataEmailMessage message(int i) {
    DataEmailMessage m;
    m.uid = QStringLiteral("UID%1-0000.%2").arg(i).arg(i * 7919);
    m.messageID = QStringLiteral("%1.%2@mail.example.org").arg(i).arg(i * 31);
    m.from = QStringLiteral("Sender %1 <sender%1@example.de>").arg(i % 500);
    m.subject = QStringLiteral("Re: [list] a subject line of ordinary length, number %1").arg(i);
    m.to = QStringLiteral("me@example.com");
    m.headers = QStringLiteral("From: %1\nTo: %2\nSubject: %3\nMessage-ID: <%4>\n")
                    .arg(m.from, m.to, m.subject, m.messageID);
    return m;
}

} // namespace

// Writes the digits of n in base 26, least significant first, after a fixed "q": n=0 gives "qa",
// n=27 gives "qbb"; the do-while still writes one letter for zero.
QString seedWord(int n) {
    QString w = QStringLiteral("q");
    do {
        w += QLatin1Char(char('a' + n % 26));
        n /= 26;
    } while (n > 0);
    return w;
}

bool seedUserData(const QString &dataDir, const SeedCounts &counts) {
    if (!QDir().mkpath(dataDir))
        return false;
    Store::setDataDir(dataDir);

    VLHistory *history = VLHistory::self();
    for (int i = 0; i < counts.logEntries; ++i) {
        DataEmailStatus s;
        // Indexes divisible by 3 are logged as Friend and the other two in three as Probably Spam,
        // each with its own logging flags.
        s.status = i % 3 ? QStringLiteral("Probably Spam") : QStringLiteral("Friend");
        s.logging = i % 3 ? 0x203 : 0x040;
        history->update(message(i), s, 1'700'000'000 + i);
    }
    history->dump();

    VLSeenEmailList *seen = VLSeenEmailList::self();
    for (int i = 0; i < counts.seenEntries; ++i)
        seen->add(QStringLiteral("Work account %1").arg(i % 4),
                  QStringLiteral("<%1.%2@mail.example.org>").arg(i).arg(i * 31));
    seen->dump();

    StoreListEmailMatch *lists[] = {StoreListEmailMatch::friends(), StoreListEmailMatch::blacklist()};
    for (int i = 0; i < counts.listEntries; ++i) {
        DataEmailMatch entry;
        entry.wildcard = i % 10 == 0;
        entry.address = entry.wildcard ? QStringLiteral("*@domain%1.example").arg(i)
                                       : QStringLiteral("person%1@example.net").arg(i);
        entry.lastUsed = 1'700'000'000 + i;
        // Even indexes go to friends and odd ones to the blacklist; every tenth index is a
        // wildcard domain, and since multiples of ten are even, all wildcards land on friends.
        lists[i % 2]->entries.append(entry);
    }
    for (StoreListEmailMatch *list : lists) {
        list->setChanged(false);
        if (!list->saveToStore().isNull())
            return false;
    }

    for (int i = 0; i < counts.cachedMessages; ++i) {
        DataEmailMessage m = message(i);
        SODataArray raw;
        raw.append(m.headers.toLatin1());
        raw.append("\n");
        // Each cached file holds the headers, a blank line and 100 identical body lines.
        for (int line = 0; line < 100; ++line)
            raw.append("A line of an ordinary message body, kept in the cache for the recycle bin.\n");
        if (!VLFileCache::self()->addFile(m.uid, raw))
            return false;
    }

    if (counts.bayesTokens > 0) {
        VLBayes &bayes = VLBayes::self();
        bayes.initState();
        constexpr int wordsPerMessage = 1000;
        // Each pass trains one message of 1000 consecutive seed words, with a newline after every
        // twelfth word, and the second argument alternates from block to block; the count rounds
        // up to whole blocks, so 5000 gives five messages and 1001 gives two.
        for (int first = 0; first < counts.bayesTokens; first += wordsPerMessage) {
            DataEmailMessage m = message(first);
            QString body;
            for (int n = first; n < first + wordsPerMessage; ++n)
                body += seedWord(n) + (n % 12 == 11 ? QLatin1Char('\n') : QLatin1Char(' '));
            m.body_ = body;
            bayes.trainEMail(m, (first / wordsPerMessage) % 2 == 0, false);
        }
        bayes.saveState();
        // On disk before the caller goes on: the save runs on a thread of its own.
        bayes.finishSaving();
        // A state still dirty after the save has finished counts as a failed write.
        if (bayes.dirty())
            return false;
    }
    return true;
}

QMap<QString, QByteArray> folderContents(const QString &dir) {
    QMap<QString, QByteArray> files;
    // Hidden files are included and subfolders are walked; a file that cannot be opened still gets
    // a key, with empty bytes.
    QDirIterator it(dir, QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
    const QString root = QDir(dir).absolutePath() + QLatin1Char('/');
    while (it.hasNext()) {
        const QString path = it.next();
        QFile f(path);
        files.insert(path.mid(root.size()), f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray());
    }
    return files;
}

bool copyFolder(const QString &from, const QString &to) {
    const QMap<QString, QByteArray> files = folderContents(from);
    // Stops at the first failure and leaves the files already written in place.
    for (auto it = files.begin(); it != files.end(); ++it) {
        const QString path = QDir(to).filePath(it.key());
        QFile f(path);
        if (!QDir().mkpath(QFileInfo(path).path()) || !f.open(QIODevice::WriteOnly) ||
            f.write(it.value()) != it.value().size())
            return false;
    }
    return true;
}
