#include "packed_message.h"

#include <malloc.h>

namespace {

// Equal texts share one buffer: a decoded sender or subject is mostly the undecoded one, and
// a bare address often the whole value.
void share(QString &field, const QString &with) {
    if (field == with)
        field = with;
}

} // namespace

PackedMessage::PackedMessage(const DataEmailMessage &message)
    : uid(message.uid), account(message.account), from(message.from), to(message.to),
      subject(message.subject), date(message.date), priority(message.priority), arrived(message.arrived),
      messageID(message.messageID), length(message.length), rawFrom(message.rawFrom), bestTo(message.bestTo),
      encFrom(message.encFrom), encSubject(message.encSubject), listedSize(message.listedSize),
      attachments(message.attachments), seen(message.seen), complete(message.complete),
      flaggedDeleted(message.flaggedDeleted) {
    share(encFrom, from);
    share(rawFrom, from);
    share(encSubject, subject);
    share(bestTo, to);
    if (message.raw.isEmpty()) {
        m_whole = std::make_shared<const DataEmailMessage>(message);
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
    message.attachments = attachments;
    message.seen = seen;
    message.complete = complete;
    message.flaggedDeleted = flaggedDeleted;
}

DataEmailMessage PackedMessage::unpack() const {
    DataEmailMessage message;
    if (m_whole)
        message = *m_whole;
    else
        message.loadEmail(raw());
    restoreKept(message);
    return message;
}

DataEmailMessage PackedMessage::withoutText() const {
    DataEmailMessage message;
    restoreKept(message);
    return message;
}

SODataArray PackedMessage::raw() const {
    if (m_whole)
        return m_whole->raw;
    return SODataArray(qUncompress(m_packed));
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
