#pragma once
// A date cell: shows a date as "%D %R" and sorts by it, whatever shape the header gave it.

#include "app/maillist/VLTableItem.h"

class VLDateItem : public VLTextItem {
public:
    static constexpr int Type = 10103;

    // Empty: time 0, no key, no text.
    VLDateItem();
    // A mail-log time in seconds since 1970, shown in local time.
    explicit VLDateItem(qint64 secondsSinceEpoch);

    // Reads a header date; a text that cannot be read is shown as given and sorts first.
    void setDate(const QString &text);

    // A header date's shown text is made from the header when asked for: the cell keeps the
    // row's own string instead of a text of its own.
    [[nodiscard]] QVariant data(int role) const override;
    void setData(int role, const QVariant &value) override;

    // An order-preserving number for a header date (every month counted as 31 days), or the
    // seconds since 1970 given to the constructor.
    [[nodiscard]] qint64 time() const { return m_time; }
    // Made from the time when asked for.
    [[nodiscard]] QString key() const override;
    // Against another date cell: the same order as the keys, mostly without making them.
    bool operator<(const QTableWidgetItem &other) const override;

private:
    // What the key is made from: the time moved by the bias of its kind; -1 for no key.
    [[nodiscard]] qint64 keyValue() const;

    enum class Kind : quint8 { None, Header, Epoch };

    qint64 m_time = 0;
    Kind m_kind = Kind::None;
    bool m_header = false; // the kept text is the header a date was read from
};
