// vl_row_memory: what one mail-table row holds in memory, and what it costs to derive the
// preview's and the viewer's text from a row when they ask.
//
//   vl_row_memory [ROWS] [default]   (50000 rows by default)
//
// Rows are made as the mail list makes them (the row, its cells in the table, filled),
// from corpus messages cut to their header and 200 lines of body, which is what a listing
// with a line limit hands over (scripts/fetch-corpus.sh; VL_CORPUS_DIR names another copy
// of its data folder). Every row gets its own copy of its bytes, as it does from a server.
// Prints the resident memory before and after, per row, and the peak; then the time per
// row to rebuild the whole message, its preview text and its source text; then, for the
// same texts, what holding them compressed costs beside holding them in a spool file.
//
// Every column is shown, as the widest table does; "default" as the second argument shows only
// the columns a table shows by default, where rows make no cells for the hidden ones.
//
// Run on one core: taskset -c 2 build/bench/mail_table/vl_row_memory

#include "app/mailbox/AccountIdentity.h"
#include "app/maillist/VLMailTable.h"
#include "app/maillist/VLScannerItem.h"
#include "data/store.h"
#include "data/store_options.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>
#include <QTemporaryFile>

#include <cstdio>
#include <malloc.h>
#include <memory>

namespace {

// The header and at most 200 lines of body, as POP3 TOP hands them over.
QByteArray listedPart(const QByteArray &whole) {
    qsizetype at = whole.indexOf("\n\n");
    const qsizetype crlf = whole.indexOf("\r\n\r\n");
    if (crlf >= 0 && (at < 0 || crlf < at))
        at = crlf + 2;
    if (at < 0)
        return whole;
    qsizetype pos = at + 2;
    for (int line = 0; line < 200 && pos < whole.size(); ++line) {
        const qsizetype lf = whole.indexOf('\n', pos);
        if (lf < 0)
            return whole;
        pos = lf + 1;
    }
    return whole.left(pos);
}

QList<QByteArray> corpusMessages() {
    QList<QByteArray> out;
    QString corpus = qEnvironmentVariable("VL_CORPUS_DIR");
    if (corpus.isEmpty())
        corpus = QStringLiteral(VL_SOURCE_DIR "/corpus-cache/spam-assassin/package/data");
    corpus += QLatin1Char('/');
    for (const char *folder : {"easy-ham-1", "easy-ham-2", "hard-ham-1", "spam-1", "spam-2"}) {
        QDir dir(corpus + QLatin1String(folder));
        for (const QString &name : dir.entryList({QStringLiteral("*.txt")}, QDir::Files, QDir::Name)) {
            QFile f(dir.filePath(name));
            if (f.open(QIODevice::ReadOnly))
                out << listedPart(f.readAll());
        }
    }
    return out;
}

// VmRSS or VmHWM of this process in KiB.
long statusKiB(const char *field) {
    QFile f(QStringLiteral("/proc/self/status"));
    if (!f.open(QIODevice::ReadOnly))
        return -1;
    const QByteArray key = QByteArray(field) + ':';
    for (const QByteArray &line : f.readAll().split('\n'))
        if (line.startsWith(key))
            return line.mid(key.size()).trimmed().split(' ').first().toLong();
    return -1;
}

// Bytes the allocator has handed out and not had back.
qint64 heapInUse() {
    return qint64(mallinfo2().uordblks) + qint64(mallinfo2().hblkhd);
}

double microsPer(qint64 nanos, int count) {
    return count > 0 ? double(nanos) / 1000.0 / count : 0.0;
}

} // namespace

int main(int argc, char **argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QTemporaryDir data;
    if (!data.isValid())
        return 1;
    Store::setDataDir(data.path());
    QApplication app(argc, argv);
    const int rows = argc > 1 ? QByteArray(argv[1]).toInt() : 50000;

    const QList<QByteArray> corpus = corpusMessages();
    if (corpus.isEmpty() || rows <= 0) {
        std::fprintf(stderr, "vl_row_memory: no corpus (scripts/fetch-corpus.sh) or no rows\n");
        return 1;
    }
    qint64 listedBytes = 0;
    for (const QByteArray &m : corpus)
        listedBytes += m.size();
    std::printf("corpus: %d messages, listed text %.2f KB on average\n", int(corpus.size()),
                double(listedBytes) / corpus.size() / 1024.0);

    // Every column shown, as the widest table does, unless asked for the default ones.
    const bool defaultColumns = argc > 2 && QByteArray(argv[2]) == "default";
    QList<DataOptionsColumn> &columns = StoreOptions::options()->display.columns;
    columns.clear();
    if (!defaultColumns)
        for (int code = 1; code < VLMailTable::NumColumns; ++code)
            columns.append(DataOptionsColumn(false, code, 0));
    auto table = std::make_unique<VLMailTable>(nullptr, QStringLiteral("mailtable"));
    table->setUpdatesEnabled(false);

    // Every row listed from one mailbox, as from a server.
    AccountIdentity home;
    home.type = DataAccount::POP3;
    home.server = QStringLiteral("pop.example.org");
    home.user = QStringLiteral("user");

    const long before = statusKiB("VmRSS");
    const qint64 heapBefore = heapInUse();
    QElapsedTimer clock;
    clock.start();
    qint64 heapItems = 0;
    for (int i = 0; i < rows; ++i) {
        const QByteArray &text = corpus[i % corpus.size()];
        DataEmailMessage m;
        m.uid = QStringLiteral("uid%1").arg(i);
        m.account = QStringLiteral("Home");
        m.loadEmail(SODataArray(QByteArray(text.constData(), text.size())));
        const qint64 heapMessage = heapInUse();
        auto *item = new VLScannerItem(table.get(), QStringLiteral("Home"), m);
        item->setListedFrom(home);
        heapItems += heapInUse() - heapMessage;
        item->insertTableRow(i, false);
        item->updateTableRow();
    }
    const qint64 fillNanos = clock.nsecsElapsed();
    const long after = statusKiB("VmRSS");
    const qint64 heapAfter = heapInUse();
    std::printf("rows: %d, %s columns, filled in %.1f us a row\n", rows, defaultColumns ? "default" : "all",
                microsPer(fillNanos, rows));
    std::printf("RSS before %ld KiB, after %ld KiB, peak %ld KiB: %.0f bytes a row\n", before, after,
                statusKiB("VmHWM"), double(after - before) * 1024.0 / rows);
    std::printf(
        "heap: %.0f bytes a row, of which %.0f made with the row's model and cells, %.0f placing them\n",
        double(heapAfter - heapBefore) / rows, double(heapItems) / rows,
        double(heapAfter - heapBefore - heapItems) / rows);

    // Deriving on demand what the preview and the viewer show.
    const int probes = std::min(rows, 5000);
    qint64 sink = 0;
    clock.restart();
    for (int i = 0; i < probes; ++i)
        sink += table->scannerItem(i)->message().raw.size();
    const qint64 messageNanos = clock.nsecsElapsed();
    clock.restart();
    for (int i = 0; i < probes; ++i)
        sink += table->scannerItem(i)->message().body().size();
    const qint64 previewNanos = clock.nsecsElapsed();
    clock.restart();
    for (int i = 0; i < probes; ++i) {
        const DataEmailMessage m = table->scannerItem(i)->message();
        sink += (m.headers + QStringLiteral("\r\n") + m.body_).size();
    }
    const qint64 sourceNanos = clock.nsecsElapsed();
    std::printf("per row asked: message %.1f us, preview text %.1f us, source text %.1f us (%lld)\n",
                microsPer(messageNanos, probes), microsPer(previewNanos, probes),
                microsPer(sourceNanos, probes), static_cast<long long>(sink % 10));

    // Compressed in memory beside a spool file, over the same texts.
    const int texts = int(std::min<qsizetype>(corpus.size(), 5000));
    QList<QByteArray> packed;
    packed.reserve(texts);
    qint64 plainBytes = 0;
    qint64 packedBytes = 0;
    clock.restart();
    for (int i = 0; i < texts; ++i) {
        packed << qCompress(corpus[i], 1);
        plainBytes += corpus[i].size();
        packedBytes += packed.last().size();
    }
    const qint64 compressNanos = clock.nsecsElapsed();
    clock.restart();
    for (int i = 0; i < texts; ++i)
        sink += qUncompress(packed[i]).size();
    const qint64 uncompressNanos = clock.nsecsElapsed();

    QTemporaryFile spool;
    if (!spool.open())
        return 1;
    QList<QPair<qint64, qint64>> where;
    where.reserve(texts);
    clock.restart();
    for (int i = 0; i < texts; ++i) {
        where.append({spool.pos(), corpus[i].size()});
        spool.write(corpus[i]);
    }
    spool.flush();
    const qint64 writeNanos = clock.nsecsElapsed();
    clock.restart();
    for (int i = 0; i < texts; ++i) {
        spool.seek(where[i].first);
        sink += spool.read(where[i].second).size();
    }
    const qint64 readNanos = clock.nsecsElapsed();
    std::printf("compressed: %.0f of %.0f bytes a text (%.0f%%), %.1f us to pack, %.1f us to unpack\n",
                double(packedBytes) / texts, double(plainBytes) / texts, 100.0 * packedBytes / plainBytes,
                microsPer(compressNanos, texts), microsPer(uncompressNanos, texts));
    std::printf("spool file: 16 bytes a text in memory, %.1f us to write, %.1f us to read back (cached)\n",
                microsPer(writeNanos, texts), microsPer(readNanos, texts));
    return sink == 42 ? 2 : 0;
}
