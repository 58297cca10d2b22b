#pragma once
// The size cell: a message's size on its server (else its Content-Length) in bytes, KB or
// MB, sorting by the exact byte count. Its text, alignment and key are worked out from the
// size when asked for.

#include "app/maillist/VLTableItem.h"

class DataEmailMessage;

class VLSizeItem : public VLTableItem {
public:
    static constexpr int Type = 10102;

    explicit VLSizeItem(const DataEmailMessage &message);

    [[nodiscard]] int size() const { return m_size; }
    [[nodiscard]] QString key() const override { return hexKey(unsigned(m_size), 8); }
    // Against another size cell: the same order as the keys, without making them.
    bool operator<(const QTableWidgetItem &other) const override;

    // The shown text and the alignment unless set otherwise.
    [[nodiscard]] QVariant data(int role) const override;

private:
    int m_size = 0;
};
