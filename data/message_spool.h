#pragma once
// Where listed messages keep their text while their rows live: one file of this process,
// unlinked from the moment it is made (nothing of it outlives the process, nothing else
// can open it), in the data folder beside the recycle bin. A message is written once, at
// the end, and read back with one positioned read when a reader asks for it; the page
// cache, not the heap, holds what is read often.
//
// Holding the text compressed in memory cost some 1.8 KB and 80 us a row of a big listing;
// here a row holds a place of a few bytes. Texts are gathered and written some 64 KB at a
// time: the file system spends about ten times as long on a write per text as on the
// copying (10,000 texts of 4.4 KB: 0.15 s one write each, 0.015 s gathered). A gathered
// text is read back from memory; one whose write failed stays there, whole.
//
// A text comes back only whole: a short read, a read error or bytes that no longer match
// what was written give nothing, never a cut or empty text (a recycle-bin copy is made
// from it before the server's copy is deleted). The space of a message whose last holder
// is gone is given back to the file system; the file is emptied when no text is held.

#include <QByteArray>
#include <QMutex>
#include <QString>

#include <map>
#include <memory>
#include <optional>

class MessageSpool {
public:
    // One held text. Copies share it; the last one gone gives its space back.
    class Place {
    public:
        Place(MessageSpool *spool, qint64 offset, qint64 size, size_t check)
            : m_spool(spool), m_offset(offset), m_size(size), m_check(check) {}
        ~Place();
        Place(const Place &) = delete;
        Place &operator=(const Place &) = delete;

        [[nodiscard]] qint64 size() const { return m_size; }
        // The text as written, or nothing when it cannot be read back whole.
        [[nodiscard]] std::optional<QByteArray> read() const;

    private:
        MessageSpool *m_spool;
        qint64 m_offset;
        qint64 m_size;
        size_t m_check;
    };

    // The process's spool (made when first asked, in the data folder of that moment).
    static MessageSpool *self();

    // A spool in that folder, for tests; the file is made on the first write.
    explicit MessageSpool(const QString &folder);
    ~MessageSpool();
    MessageSpool(const MessageSpool &) = delete;
    MessageSpool &operator=(const MessageSpool &) = delete;

    // Writes the text and gives its place; null when it cannot be written (no file, a
    // full disk): the caller keeps the text another way.
    [[nodiscard]] std::shared_ptr<const Place> add(const QByteArray &text);

    // Writes the texts gathered so far.
    void writeGathered();

    // The file's length (gathered texts counted), the bytes of live texts in it and the
    // bytes it has on disk.
    [[nodiscard]] qint64 fileSize() const;
    [[nodiscard]] qint64 liveBytes() const;
    [[nodiscard]] qint64 diskBytes() const;

private:
    bool open();
    void release(qint64 offset, qint64 size);
    void writeGatheredLocked();
    // A copy of the bytes at offset while they are in memory (gathered, or kept after their
    // write failed), else nothing: they are in the file.
    [[nodiscard]] std::optional<QByteArray> inMemory(qint64 offset, qint64 size) const;

    QString m_folder;
    mutable QMutex m_mutex;
    int m_fd = -1;
    bool m_failed = false; // no file could be made: not tried again
    qint64 m_end = 0;
    // Texts not yet written, from m_written (the length written so far) to m_end.
    QByteArray m_gathered;
    qint64 m_written = 0;
    // Gathered texts whose write failed, by the offset of their first byte: they stay in
    // memory until the spool holds no text, and no text is taken after such a failure.
    std::map<qint64, QByteArray> m_unwritten;
    qint64 m_live = 0; // bytes of texts still held
    qint64 m_places = 0;
    // Ranges of given-back texts, merged with their neighbours, start to end: only pages a
    // range covers whole are given back, so neighbours that share a page keep theirs.
    std::map<qint64, qint64> m_free;
};
