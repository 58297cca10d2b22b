#pragma once
// One listed message held small for as long as its row lives: the bytes it was loaded from,
// once and out of memory (in the message spool, or compressed where no spool can be
// written), beside the few fields its row shows, sorts and finds it by and the mail log
// records; the whole record is rebuilt from the bytes when a reader asks for it.
//
// A row of a big mailbox would otherwise hold its text three times (the bytes and two
// UTF-16 copies) and some thirty strings taken from it, most never looked at again.

#include "data_email.h"
#include "message_spool.h"

#include <QByteArray>
#include <QString>

#include <memory>
#include <optional>

class PackedMessage {
public:
    PackedMessage() = default;
    // The bytes go to the spool (MessageSpool::self() unless another is given).
    explicit PackedMessage(const DataEmailMessage &message, MessageSpool *spool = nullptr);

    // Packing a row without a spool takes and frees some 300 KB of zlib working memory. Left
    // at the top of the heap, that memory goes back to the system after every row and is
    // asked for again by the next; a program that lists mail keeps a few megabytes of top pad
    // instead.
    static void keepHeapForPacking();

    // The whole record: everything loaded again from the bytes, then the kept fields and
    // what its client set. A message made field by field, with no bytes to load, comes back
    // as it was given; one whose bytes cannot be read back, as withoutText() (traced).
    [[nodiscard]] DataEmailMessage unpack() const;
    // The kept fields and what its client set only, without the text or anything else taken
    // from it: enough for the mail log, at no cost of loading.
    [[nodiscard]] DataEmailMessage withoutText() const;
    // Every byte the message was loaded from; nothing when they cannot be read back whole.
    [[nodiscard]] std::optional<SODataArray> raw() const;
    // Bytes held in memory for the text: none when it is in the spool.
    [[nodiscard]] qsizetype packedSize() const { return m_packed.capacity(); }
    [[nodiscard]] bool isSpooled() const { return m_spooled != nullptr; }

    [[nodiscard]] QString identifier() const;
    [[nodiscard]] QString unique() const;
    [[nodiscard]] QString showTo() const;

    // Kept as loaded (see DataEmailMessage for what each holds).
    QString uid;
    QString account;
    QString from;
    QString to;
    QString subject;
    QString date;
    QString priority;
    QString arrived;
    QString messageID;
    QString length;
    QString rawFrom;
    QString bestTo;
    QString encFrom;
    QString encSubject;
    qint64 listedSize = -1;
    quint32 uidValidity = 0;
    bool attachments = false;
    bool seen = false;
    bool complete = false;
    bool flaggedDeleted = false;

private:
    void restoreKept(DataEmailMessage &message) const;

    std::shared_ptr<const MessageSpool::Place> m_spooled;
    QByteArray m_packed; // qCompress of the bytes, where the spool could not take them
    // A message made field by field has no bytes to rebuild it from, and stays whole.
    std::shared_ptr<const DataEmailMessage> m_whole;
};
