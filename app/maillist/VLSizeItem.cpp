#include "app/maillist/VLSizeItem.h"

#include "data/data_email.h"

#include <climits>

namespace {

// The size on the server when the listing gave one the cell can hold, else Content-Length,
// which few messages carry.
int shownSize(const DataEmailMessage &message) {
    if (message.listedSize >= 0 && message.listedSize <= INT_MAX)
        return int(message.listedSize);
    bool ok = false;
    const int n = message.length.toInt(&ok);
    return ok && n > 0 ? n : 0;
}

// Rounded to the nearest unit.
QString shownText(int size) {
    if (size < 1024)
        return QString::number(size);
    if (size < 1048576)
        return QString::number((size + 512) / 1024) + QLatin1String("KB");
    return QString::number((qint64(size) + 524288) / 1048576) + QLatin1String("MB");
}

} // namespace

VLSizeItem::VLSizeItem(const DataEmailMessage &message) : VLTableItem(Type) {
    m_size = shownSize(message);
    setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable);
}

bool VLSizeItem::operator<(const QTableWidgetItem &other) const {
    // The key is the shown number itself in eight hex digits, which hold any size: its order
    // is the numbers' order.
    if (const auto *size = dynamic_cast<const VLSizeItem *>(&other))
        return m_size < size->m_size;
    return VLTableItem::operator<(other);
}

QVariant VLSizeItem::data(int role) const {
    QVariant set = VLTableItem::data(role);
    if (set.isValid())
        return set;
    switch (role) {
    case Qt::DisplayRole:
    case Qt::EditRole:
        return shownText(m_size);
    case Qt::TextAlignmentRole:
        return QVariant::fromValue(Qt::Alignment(Qt::AlignRight | Qt::AlignVCenter));
    default:
        return set;
    }
}
