#pragma once
// A check-box cell (Delete, Bounce, Blacklist, ...): its check state is its value. The
// current cell stands for a live editor: only there does a click toggle it, and only there
// does a change reach the table's change signals. Once the user has set or cleared the box,
// that choice is its own: a verdict offers a state only to a box nobody chose.

#include "app/maillist/VLTableItem.h"

#include <QPalette>

class QPainter;

class VLCheckTableItem : public VLTableItem {
public:
    static constexpr int Type = 1098;

    VLCheckTableItem();

    [[nodiscard]] bool isChecked() const;
    // The user's choice (a click, a key, a menu command, or what one of them brings with it):
    // it stays whatever a verdict says later. On the current cell the table hears of the
    // change; elsewhere it is stored quietly and the cell repainted.
    void setChecked(bool on);
    // A verdict's state: taken only while nobody has chosen one.
    void offer(bool on);
    [[nodiscard]] bool isChosen() const { return m_chosen; }
    // Inverts the current cell once (one change signal), as the user's choice; any other cell
    // is left alone.
    void toggle();

    // The check state is kept in a member.
    [[nodiscard]] QVariant data(int role) const override;
    void setData(int role, const QVariant &value) override;

    void paint(QPainter *painter, const QPalette &palette, const QRect &rect, bool selected) const;
    [[nodiscard]] QSize sizeHint(const QSize &textHint) const;

private:
    [[nodiscard]] bool isCurrent() const;
    void show(bool on);

    Qt::CheckState m_state = Qt::Unchecked;
    bool m_chosen = false;
};
