/*
 * Builds the status cell's sort key on each call from its row's junk and legitimate marks; a cell
 * with no row sorts as undecided.
 */
#include "app/maillist/VLStatusItem.h"

#include "app/maillist/VLScannerItem.h"

VLStatusItem::VLStatusItem(const VLScannerItem *row) : VLTextItem(Type), m_row(row) {
    setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable);
}

QString VLStatusItem::key() const {
    QLatin1String group("1_");
    if (m_row && m_row->isJunk())
        group = QLatin1String("2_");
    else if (m_row && m_row->isLegitimate())
        group = QLatin1String("0_");
    return group + text();
}
