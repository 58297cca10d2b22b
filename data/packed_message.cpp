#include "packed_message.h"

#include <cstdio>
#include <malloc.h>

namespace {

// Equal texts share one buffer: a decoded sender or subject is mostly the undecoded one, and
// a bare address often the whole value.
void share(QString &field, const QString &with) {
    if (field == with)
        field = with;
}

} // namespace

PackedMessage::PackedMessage(const DataEmailMessage &message, MessageSpool *spool)
    : uid(message.uid), account(message.account), from(message.from), to(message.to),
      subject(message.subject), date(message.date), priority(message.priority), arrived(message.arrived),
      messageID(message.messageID), length(message.length), rawFrom(message.rawFrom), bestTo(message.bestTo),
      encFrom(message.encFrom), encSubject(message.encSubject), listedSize(message.listedSize),
      uidValidity(message.uidValidity), attachments(message.attachments), seen(message.seen),
      complete(message.complete), flaggedDeleted(message.flaggedDeleted) {
    share(encFrom, from);
    share(rawFrom, from);
    share(encSubject, subject);
    share(bestTo, to);
    if (message.raw.isEmpty()) {
        m_whole = std::make_shared<const DataEmailMessage>(message);
    } else if ((m_spooled = (spool ? spool : MessageSpool::self())->add(message.raw))) {
        // Nothing more to hold.
    } else {
        // zlib's fastest level: a row is made for every listed message, and the stronger
        // levels save only some 4 % more at half again the time (bench: vl_row_memory).
        m_packed = qCompress(message.raw, 1);
        // qCompress leaves its buffer at the size it allowed for text that does not compress:
        // without this the row would hold as many bytes as the plain text.
        m_packed.squeeze();
    }
}

void PackedMessage::keepHeapForPacking() {
    (void)mallopt(M_TOP_PAD, 4 << 20);
}

void PackedMessage::restoreKept(DataEmailMessage &message) const {
    message.uid = uid;
    message.account = account;
    message.from = from;
    message.to = to;
    message.subject = subject;
    message.date = date;
    message.priority = priority;
    message.arrived = arrived;
    message.messageID = messageID;
    message.length = length;
    message.rawFrom = rawFrom;
    message.bestTo = bestTo;
    message.encFrom = encFrom;
    message.encSubject = encSubject;
    message.listedSize = listedSize;
    message.uidValidity = uidValidity;
    message.attachments = attachments;
    message.seen = seen;
    message.complete = complete;
    message.flaggedDeleted = flaggedDeleted;
}

DataEmailMessage PackedMessage::unpack() const {
    DataEmailMessage message;
    if (m_whole) {
        message = *m_whole;
    } else if (const std::optional<SODataArray> bytes = raw()) {
        message.loadEmail(*bytes);
    } else {
        std::fprintf(stderr, "PackedMessage::unpack: %s: text lost, only the listed fields are left\n",
                     qPrintable(unique()));
    }
    restoreKept(message);
    return message;
}

DataEmailMessage PackedMessage::withoutText() const {
    DataEmailMessage message;
    restoreKept(message);
    return message;
}

std::optional<SODataArray> PackedMessage::raw() const {
    if (m_whole)
        return m_whole->raw;
    if (m_spooled) {
        std::optional<QByteArray> bytes = m_spooled->read();
        if (!bytes)
            return std::nullopt;
        return SODataArray(*bytes);
    }
    // zlib checks what it inflates: a damaged buffer gives nothing, never part of a text.
    const QByteArray bytes = qUncompress(m_packed);
    if (bytes.isEmpty() && !m_packed.isEmpty())
        return std::nullopt;
    return SODataArray(bytes);
}

QString PackedMessage::identifier() const {
    if (!messageID.isEmpty())
        return messageID;
    return subject + QLatin1Char('_') + date;
}

QString PackedMessage::unique() const {
    return account + QLatin1Char('_') + uid;
}

QString PackedMessage::showTo() const {
    return to.isEmpty() ? bestTo : to;
}
