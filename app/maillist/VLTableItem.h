#pragma once
// The mail-table cells' base, which sorts by a key of its own instead of by the shown text,
// and the plain text cell.
//
// A table holds some twenty of these for every listed message, so the cells keep what they
// show in plain members, or work it out from what they hold, rather than in the list of
// (role, value) pairs QTableWidgetItem keeps (an allocation of its own in every cell). Roles
// a cell does not keep itself still go to that list.

#include <QList>
#include <QString>
#include <QTableWidgetItem>

// A mail-table cell that sorts by a key of its own instead of by its shown text.
class VLTableItem : public QTableWidgetItem {
public:
    explicit VLTableItem(int type) : QTableWidgetItem(type) {}

    // What header sorting compares: the shown text unless the cell says otherwise.
    [[nodiscard]] virtual QString key() const { return text(); }

    // Cells of one column compare their keys; against any other item the shown texts.
    bool operator<(const QTableWidgetItem &other) const override;

    // printf's "%0<width>x" of value: fixed-width keys compare as text the way their numbers
    // compare. Cheap, for tables of thousands of rows.
    [[nodiscard]] static QString hexKey(quint64 value, int width);

protected:
    // What QTableWidgetItem::setData does for a value it keeps: the table's model reports the
    // cell changed in those roles, so the view repaints it and the table's change signals go.
    void tellChanged(const QList<int> &roles) const;
    // The roles setData reports for a role: the shown text is its edit text as well.
    [[nodiscard]] static QList<int> changedRoles(int role);
};

// A mail-table cell of text: the shown text is a plain string member, most often sharing
// the row's own copy of it.
class VLTextItem : public VLTableItem {
public:
    explicit VLTextItem(int type = QTableWidgetItem::Type);

    // The shown (and edit) text from the member; a null text reads as none set. Other roles,
    // and a shown value that is no string, are kept as QTableWidgetItem keeps them.
    [[nodiscard]] QVariant data(int role) const override;
    void setData(int role, const QVariant &value) override;

protected:
    // The kept text, for a cell that shows something worked out from it.
    [[nodiscard]] const QString &keptText() const { return m_text; }

private:
    QString m_text;
};
