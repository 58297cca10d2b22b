/*
 * Implements the keyed sort comparison, the fixed-width hex keys, and the text cell's own storage
 * of its shown text. VLTextItem::setData keeps a string for the display or edit role in its member
 * and hands every other value to QTableWidgetItem. Because the base class never learns of the
 * member, the change is then reported through tellChanged.
 */
#include "app/maillist/VLTableItem.h"

#include <QAbstractItemModel>
#include <QSignalBlocker>
#include <QTableWidget>

bool VLTableItem::operator<(const QTableWidgetItem &other) const {
    if (const auto *keyed = dynamic_cast<const VLTableItem *>(&other))
        return key() < keyed->key();
    return QTableWidgetItem::operator<(other);
}

QString VLTableItem::hexKey(quint64 value, int width) {
    // Sixteen hex digits hold any quint64. Example: 300 is 0x12c, so digits gets c, 2, 1 (least
    // significant first) and n is 3; width 8 then gives 0000012c. A value wider than width is
    // never cut.
    char digits[16];
    int n = 0;
    // A do-while, so that zero still yields one digit, 0.
    do {
        digits[n++] = "0123456789abcdef"[value & 0xf];
        value >>= 4;
    } while (value != 0);
    QString key(qMax(width, n), QLatin1Char('0'));
    QChar *out = key.data() + key.size();
    for (int i = 0; i < n; ++i)
        *--out = QLatin1Char(digits[i]);
    return key;
}

void VLTableItem::tellChanged(const QList<int> &roles) const {
    QTableWidget *table = tableWidget();
    if (!table)
        return;
    const int row = table->row(this);
    const int col = table->column(this);
    // An item not placed in this table has no index to report.
    if (row < 0 || col < 0)
        return;
    QAbstractItemModel *model = table->model();
    const QModelIndex index = model->index(row, col);
    emit model->dataChanged(index, index, roles);
}

QList<int> VLTableItem::changedRoles(int role) {
    if (role == Qt::DisplayRole || role == Qt::EditRole)
        return {Qt::DisplayRole, Qt::EditRole};
    return {role};
}

VLTextItem::VLTextItem(int type) : VLTableItem(type) {}

QVariant VLTextItem::data(int role) const {
    if ((role == Qt::DisplayRole || role == Qt::EditRole) && !m_text.isNull())
        return m_text;
    return VLTableItem::data(role);
}

void VLTextItem::setData(int role, const QVariant &value) {
    if ((role != Qt::DisplayRole && role != Qt::EditRole) ||
        value.metaType() != QMetaType::fromType<QString>()) {
        if (role == Qt::DisplayRole || role == Qt::EditRole)
            m_text = QString();
        VLTableItem::setData(role, value);
        return;
    }
    QString text = value.toString();
    // As QTableWidgetItem does, an equal text changes nothing and tells nobody.
    if (!m_text.isNull() && m_text == text)
        return;
    // A shown value that was no string gives way to the text, quietly: the change is told
    // once, below.
    if (VLTableItem::data(Qt::DisplayRole).isValid()) {
        const QSignalBlocker quiet(tableWidget() ? tableWidget()->model() : nullptr);
        VLTableItem::setData(Qt::DisplayRole, QVariant());
    }
    m_text = std::move(text);
    tellChanged(changedRoles(role));
}
