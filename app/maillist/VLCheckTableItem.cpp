/*
 * Keeps a check cell's state in its own member rather than the base item's data, and sends every
 * change through show. setChecked records the state as the user's choice, offer applies a verdict
 * only while no choice has been made, and toggle acts only on the current cell. On the current
 * cell, or with no table, the change goes through setCheckState so the model signals it. Elsewhere
 * the model's signals are blocked while the state is stored, and only the cell's rectangle is
 * repainted. Painting fills the cell and draws the style's indicator, centred and cached, over it.
 */
#include "app/maillist/VLCheckTableItem.h"

#include "app/maillist/VLCellPainting_p.h"

#include <QPainter>
#include <QSignalBlocker>
#include <QTableWidget>

VLCheckTableItem::VLCheckTableItem() : VLTableItem(Type) {
    setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemIsUserCheckable);
    setCheckState(Qt::Unchecked);
}

bool VLCheckTableItem::isChecked() const {
    return checkState() == Qt::Checked;
}

QVariant VLCheckTableItem::data(int role) const {
    if (role == Qt::CheckStateRole)
        return int(m_state);
    return VLTableItem::data(role);
}

void VLCheckTableItem::setData(int role, const QVariant &value) {
    if (role != Qt::CheckStateRole) {
        VLTableItem::setData(role, value);
        return;
    }
    const auto state = Qt::CheckState(value.toInt());
    // An unchanged state returns before tellChanged, so offering the same verdict again emits
    // nothing.
    if (state == m_state)
        return;
    m_state = state;
    tellChanged({role});
}

bool VLCheckTableItem::isCurrent() const {
    const QTableWidget *table = tableWidget();
    return table && table->currentItem() == this;
}

void VLCheckTableItem::setChecked(bool on) {
    m_chosen = true;
    show(on);
}

void VLCheckTableItem::offer(bool on) {
    if (!m_chosen)
        show(on);
}

void VLCheckTableItem::show(bool on) {
    const Qt::CheckState state = on ? Qt::Checked : Qt::Unchecked;
    QTableWidget *table = tableWidget();
    if (!table || isCurrent()) {
        setCheckState(state);
        return;
    }
    {
        // Blocking the model keeps this change out of the table's change signals, which belong to
        // the current cell only. The blocker ends with this scope, before the repaint below.
        const QSignalBlocker quiet(table->model());
        setCheckState(state);
    }
    // A hidden table, or one being filled with updates off, is painted whole later.
    if (table->isVisible() && table->viewport()->updatesEnabled())
        table->viewport()->update(table->visualItemRect(this));
}

void VLCheckTableItem::toggle() {
    if (!isCurrent())
        return;
    m_chosen = true;
    setCheckState(isChecked() ? Qt::Unchecked : Qt::Checked);
}

void VLCheckTableItem::paint(QPainter *painter, const QPalette &palette, const QRect &rect,
                             bool selected) const {
    const QTableWidget *table = tableWidget();
    painter->fillRect(rect, selected ? palette.brush(QPalette::Highlight) : palette.brush(QPalette::Base));
    // The box is greyed when either the item or its whole table is disabled.
    const bool enabled = (flags() & Qt::ItemIsEnabled) && (!table || table->isEnabled());
    const QSize indicator = VLCellPainting::indicatorSize(table);
    const QRect box(rect.center() - QPoint(indicator.width() / 2, indicator.height() / 2), indicator);
    VLCellPainting::drawIndicator(painter, table, palette, box, isChecked(), enabled);
}

QSize VLCheckTableItem::sizeHint(const QSize &textHint) const {
    return VLCellPainting::indicatorCellHint(tableWidget(), textHint);
}
