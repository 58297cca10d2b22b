#include "app/maillist/VLDateItem.h"

#include "app/maillist/VLDateTime.h"

#include "data/time_units.h"

namespace {

constexpr qint64 kSecondsPerMonth = 31 * kSecondsPerDay;
constexpr qint64 kSecondsPerYear = 12 * kSecondsPerMonth;

// Keys are fixed-width hex so that comparing them as text compares the dates. The biases
// move the earliest date a header may carry (1 January 1752) to 0: no key is negative, and
// a text that cannot be read, keyed empty, sorts before every date.
constexpr qint64 kHeaderBias = (2000 - 1752) * kSecondsPerYear;
constexpr qint64 kEpochBias = 6879427200; // seconds from 1752-01-01 to 1970-01-01 UTC

// The key's width: values past it make longer keys, which compare as text.
constexpr int kKeyDigits = 10;
constexpr qint64 kKeyLimit = qint64(1) << (4 * kKeyDigits);

// The biased value, or -1 when it would be negative or overflow (no key).
qint64 biased(qint64 value, qint64 bias) {
    qint64 out = 0;
    if (__builtin_add_overflow(value, bias, &out) || out < 0)
        return -1;
    return out;
}

} // namespace

VLDateItem::VLDateItem() : VLTextItem(Type) {
    setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable);
}

VLDateItem::VLDateItem(qint64 secondsSinceEpoch) : VLDateItem() {
    m_time = secondsSinceEpoch;
    m_kind = Kind::Epoch;
    setText(VLDateTime(QDateTime::fromSecsSinceEpoch(secondsSinceEpoch)).format(QStringLiteral("%D %R")));
}

void VLDateItem::setDate(const QString &text) {
    const VLDateTime dt(text);
    const QDate date = dt.getDate();
    const QTime time = dt.getTime();
    // A half the parser did not set counts as zeros.
    const qint64 years = date.isValid() ? date.year() - 2000 : -2000;
    const qint64 months = date.isValid() ? date.month() : 0;
    const qint64 days = date.isValid() ? date.day() : 0;
    const qint64 seconds = time.isValid() ? time.msecsSinceStartOfDay() / 1000 : 0;
    m_time = years * kSecondsPerYear + months * kSecondsPerMonth + days * kSecondsPerDay + seconds;
    m_kind = dt.isValid() ? Kind::Header : Kind::None;
    // Set first: the table, told of the change, asks for the new text.
    m_header = true;
    VLTextItem::setData(Qt::DisplayRole, text);
}

QVariant VLDateItem::data(int role) const {
    if (m_header && (role == Qt::DisplayRole || role == Qt::EditRole))
        return VLDateTime(keptText()).format(QStringLiteral("%D %R"));
    return VLTextItem::data(role);
}

void VLDateItem::setData(int role, const QVariant &value) {
    // A text set as such is shown as it is.
    if (role == Qt::DisplayRole || role == Qt::EditRole)
        m_header = false;
    VLTextItem::setData(role, value);
}

qint64 VLDateItem::keyValue() const {
    switch (m_kind) {
    case Kind::Header:
        return biased(m_time, kHeaderBias);
    case Kind::Epoch:
        return biased(m_time, kEpochBias);
    case Kind::None:
        break;
    }
    return -1;
}

QString VLDateItem::key() const {
    const qint64 value = keyValue();
    return value < 0 ? QString() : hexKey(quint64(value), kKeyDigits);
}

bool VLDateItem::operator<(const QTableWidgetItem &other) const {
    const auto *date = dynamic_cast<const VLDateItem *>(&other);
    if (!date)
        return VLTableItem::operator<(other);
    // Keys of one width compare as their numbers do, and no key (-1) comes first.
    const qint64 mine = keyValue();
    const qint64 theirs = date->keyValue();
    if (mine < kKeyLimit && theirs < kKeyLimit)
        return mine < theirs;
    return key() < date->key();
}
