/*
 * A table cell that holds two learning boxes, kept as two bits in a private role: bit 1 for the
 * first box, bit 2 for the second. At construction they are set from a Spam and a Legitimate
 * category. While the cell has a VLDoubleEditor open, the editor's real check boxes are the truth;
 * otherwise the cell paints two indicators and their mark images itself. A click by the user sets
 * one box, clears the other, and stores the bits with model signals. It then reports through the
 * item's signals and to the scanner item in column 0 that owns this cell. Changes made by code
 * store quietly and repaint only this cell.
 */
#include "app/maillist/VLLearningItem.h"

#include "app/maillist/VLCellPainting_p.h"
#include "app/maillist/VLCheckBox.h"
#include "app/maillist/VLDoubleEditor.h"
#include "app/maillist/VLMailTable.h"
#include "app/maillist/VLScannerItem.h"
#include "data/data_email.h"

#include <QHBoxLayout>
#include <QMouseEvent>
#include <QPainter>
#include <QSignalBlocker>

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace {

struct Marks {
    QImage greenTick, greyTick, greyX, redX;
};

// A failed load yields a null image, so a missing mark just draws nothing.
QImage loadMark(const char *name) {
    const QString path = QStringLiteral(":/vlImages/") + QLatin1String(name);
    const QImage image(path);
    if (image.isNull()) {
        std::fprintf(stderr, "VLLearningItem::mark: cannot load %s\n", qPrintable(path));
        return image;
    }
    return image.scaled(10, 10, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
}

// Function-local static: the four images are loaded on the first call and shared by every cell.
const Marks &marks() {
    static const Marks loaded{loadMark("green_tick.png"), loadMark("grey_tick.png"), loadMark("grey_x.png"),
                              loadMark("red_x.png")};
    return loaded;
}

// Expanding spacers on both sides keep the two boxes centred in the cell.
QWidget *stretcher(QWidget *parent) {
    auto *widget = new QWidget(parent);
    widget->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    return widget;
}

} // namespace

VLLearningItem::VLLearningItem(VLMailTable *table, const QString &text, const DataEmailStatus &status)
    : VLTableItem(Type), m_table(table), m_status(status) {
    marks(); // loaded with the first cell and kept for the process
    setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemIsEditable);
    // No table holds the item yet, so storeChecks writes the role directly; a Spam status gives
    // checks 1, a Legitimate one gives 2, and any other gives 0.
    storeChecks(status.bayesCategory == DataEmailStatus::Spam,
                status.bayesCategory == DataEmailStatus::Legitimate, false);
    // A null text leaves the base item's text untouched.
    if (!text.isNull())
        setText(text);
}

VLLearningItem::~VLLearningItem() = default;

// The mark is grey when it only repeats the category the status already has (an X on box 1 for
// Spam, a tick on box 2 for Legitimate), and coloured when it would change it.
const QImage &VLLearningItem::mark(int box, const DataEmailStatus &status) {
    const Marks &m = marks();
    if (box == 1)
        return status.bayesCategory == DataEmailStatus::Spam ? m.greyX : m.redX;
    return status.bayesCategory == DataEmailStatus::Legitimate ? m.greyTick : m.greenTick;
}

int VLLearningItem::storedChecks() const {
    return data(ChecksRole).toInt();
}

// Prefers the open editor's box, which may differ from the stored bits until setContentFromEditor
// or a toggle stores them.
bool VLLearningItem::isChecked1() const {
    if (m_editor && m_editor->box1())
        return m_editor->box1()->isChecked();
    return storedChecks() & 1;
}

bool VLLearningItem::isChecked2() const {
    if (m_editor && m_editor->box2())
        return m_editor->box2()->isChecked();
    return storedChecks() & 2;
}

void VLLearningItem::storeChecks(bool first, bool second, bool tell) {
    // For example, first on and second off gives 1, and both on gives 3.
    const int checks = (first ? 1 : 0) | (second ? 2 : 0);
    QTableWidget *table = tableWidget();
    // With tell set, or outside a table, setData's change notice reaches the model.
    if (!table || tell) {
        setData(ChecksRole, checks);
        return;
    }
    {
        // Code-driven changes stay out of the model's signals, so the cell is repainted by hand
        // instead.
        const QSignalBlocker quiet(table->model());
        setData(ChecksRole, checks);
    }
    if (table->isVisible() && table->viewport()->updatesEnabled())
        table->viewport()->update(table->visualItemRect(this));
}

void VLLearningItem::setChecked1(bool on) {
    // Keeps the second bit as stored; the box update below is blocked so slotToggled1 does not run
    // again.
    storeChecks(on, storedChecks() & 2, false);
    if (m_editor && m_editor->box1()) {
        const QSignalBlocker quiet(m_editor->box1());
        m_editor->box1()->setChecked(on);
    }
}

void VLLearningItem::setChecked2(bool on) {
    storeChecks(storedChecks() & 1, on, false);
    if (m_editor && m_editor->box2()) {
        const QSignalBlocker quiet(m_editor->box2());
        m_editor->box2()->setChecked(on);
    }
}

void VLLearningItem::userChanged(int box, bool on) {
    // Needs an open editor with both boxes; every caller reaches here only when one exists.
    VLCheckBox *own = box == 1 ? m_editor->box1() : m_editor->box2();
    VLCheckBox *other = box == 1 ? m_editor->box2() : m_editor->box1();
    {
        // Set here without the boxes' own signals, so one click reports once.
        const QSignalBlocker quietOwn(own);
        const QSignalBlocker quietOther(other);
        own->setChecked(on);
        // The boxes exclude each other: checking one clears the other. Unchecking (on false)
        // clears both.
        other->setChecked(false);
    }
    // Stored with tell set, so the model hears about a user's change.
    storeChecks(m_editor->box1()->isChecked(), m_editor->box2()->isChecked(), true);
    tellToggled(box, row(), on);
}

void VLLearningItem::tellToggled(int box, int row, bool on) {
    if (box == 1)
        emit sigToggled1(row, on);
    else
        emit sigToggled2(row, on);
    // The forward goes only to the scanner item in column 0 of the same row, and only if this item
    // is that scanner's learning cell; otherwise only the signals go out.
    auto *owner =
        m_table && tableWidget() == m_table ? dynamic_cast<VLScannerItem *>(m_table->item(row, 0)) : nullptr;
    if (!owner || owner->learningCell() != this)
        return;
    if (box == 1)
        owner->slotDoubleToggled1(row, on);
    else
        owner->slotDoubleToggled2(row, on);
}

void VLLearningItem::slotToggled1(bool on) {
    // Unchecking leaves the other box as it is; only checking goes through userChanged to clear
    // it.
    if (!on) {
        storeChecks(false, isChecked2(), true);
        tellToggled(1, row(), false);
        return;
    }
    userChanged(1, true);
}

void VLLearningItem::slotToggled2(bool on) {
    if (!on) {
        storeChecks(isChecked1(), false, true);
        tellToggled(2, row(), false);
        return;
    }
    userChanged(2, true);
}

void VLLearningItem::sendMouseEvent(QMouseEvent *event) {
    QTableWidget *table = tableWidget();
    if (!m_editor || !m_editor->box1() || !m_editor->box2() || !table)
        return;
    // Makes the click relative to the cell's top-left, the frame in which the editor's box
    // geometries are compared.
    const QPoint at = event->position().toPoint() - table->visualItemRect(this).topLeft();
    const QRect g1 = m_editor->box1()->geometry();
    const QRect g2 = m_editor->box2()->geometry();
    std::fprintf(stderr, "VLLearningItem::sendMouseEvent: e=(%d,%d) cb1=(%d,%d,%d,%d) cb2=(%d,%d,%d,%d)\n",
                 at.x(), at.y(), g1.x(), g1.y(), g1.width(), g1.height(), g2.x(), g2.y(), g2.width(),
                 g2.height());
    // A box answers anywhere in its column of the row, not only on its own few pixels.
    const int height = table->rowHeight(row());
    const auto column = [height](const QRect &g) {
        // Only the box's horizontal extent is kept, stretched over the whole row height: a box at
        // x 40 to 52 in a row 30 high answers anywhere from (40,0) to (52,30).
        return QRect(QPoint(g.left(), 0), QPoint(g.right(), height));
    };
    if (column(g1).contains(at)) {
        std::fprintf(stderr, "VLLearningItem::sendMouseEvent: hit 1\n");
        // Toggles from the live state, so a click on a checked box unchecks it.
        userChanged(1, !isChecked1());
    }
    if (column(g2).contains(at)) {
        std::fprintf(stderr, "VLLearningItem::sendMouseEvent: hit 2\n");
        userChanged(2, !isChecked2());
    }
}

VLDoubleEditor *VLLearningItem::createEditor(QWidget *parent) {
    std::fprintf(stderr, "VLLearningItem::createEditor: m_editor=%p\n",
                 static_cast<const void *>(m_editorObject));
    auto *editor = new VLDoubleEditor(parent);
    editor->setObjectName(QStringLiteral("vl_double_editor"));
    // The raw address is kept as well, so that slotDestroyed can tell whether a destroyed editor
    // is the current one or an older one.
    m_editor = editor;
    m_editorObject = editor;
    connect(editor, &QObject::destroyed, this, &VLLearningItem::slotDestroyed);

    auto *box1 = new VLCheckBox(editor, 1, m_status);
    auto *box2 = new VLCheckBox(editor, 2, m_status);
    box1->setObjectName(QStringLiteral("vl_check_box1"));
    box2->setObjectName(QStringLiteral("vl_check_box2"));
    const int checks = storedChecks();
    // Set before the toggled connections below, so the initial state does not run the slots.
    box1->setChecked(checks & 1);
    box2->setChecked(checks & 2);
    // Only the second box carries the cell's text; setData keeps it up to date.
    box2->setText(text());
    editor->setBoxes(box1, box2);
    connect(box1, &QCheckBox::toggled, this, &VLLearningItem::slotToggled1);
    connect(box2, &QCheckBox::toggled, this, &VLLearningItem::slotToggled2);

    auto *layout = new QHBoxLayout(editor);
    layout->setContentsMargins(0, 0, 0, 0);
    // Nothing in the editor fills its background: the cell painted beneath shows through,
    // so the current cell keeps its row's colour (or the selection's) like its neighbours.
    layout->addWidget(stretcher(editor), 1);
    layout->addWidget(box1);
    layout->addWidget(box2);
    layout->addWidget(stretcher(editor), 1);
    layout->activate();
    return editor;
}

void VLLearningItem::setContentFromEditor(QWidget *editor) {
    // An editor other than the current one (a stale one) is ignored.
    if (editor != m_editor || !m_editor->box1() || !m_editor->box2())
        return;
    storeChecks(m_editor->box1()->isChecked(), m_editor->box2()->isChecked(), false);
}

void VLLearningItem::slotDestroyed(QObject *object) {
    std::fprintf(stderr, "VLLearningItem::slotDestroyed: m_editor=%p object=%p\n",
                 static_cast<const void *>(m_editorObject), static_cast<void *>(object));
    // An older editor destroyed after a new one was made must not clear the new one.
    if (object == m_editorObject) {
        m_editor.clear();
        m_editorObject = nullptr;
    }
}

QVariant VLLearningItem::data(int role) const {
    // The checks live in m_checks, not in the base item's data.
    if (role == ChecksRole)
        return m_checks;
    return VLTableItem::data(role);
}

void VLLearningItem::setData(int role, const QVariant &value) {
    if (role == ChecksRole) {
        const int checks = value.toInt();
        // Storing the same bits again sends no change notice.
        if (checks == m_checks)
            return;
        m_checks = checks;
        tellChanged({role});
        return;
    }
    VLTableItem::setData(role, value);
    // The label travels with the box that was given the text when the editor was made.
    if ((role == Qt::DisplayRole || role == Qt::EditRole) && m_editor && m_editor->box2())
        m_editor->box2()->setText(value.toString());
}

void VLLearningItem::paint(QPainter *painter, const QPalette &palette, const QRect &rect,
                           bool selected) const {
    const QPalette &row = palette;
    // Only the background is painted when an editor is visible; otherwise the indicators follow.
    painter->fillRect(rect, selected ? palette.brush(QPalette::Highlight) : row.brush(QPalette::Base));
    // An open editor draws the boxes over this background itself (a closed one is hidden
    // until its deferred deletion).
    if (m_editor && m_editor->isVisible())
        return;

    const QTableWidget *table = tableWidget();
    const bool enabled = flags() & Qt::ItemIsEnabled;
    const QSize indicator = VLCellPainting::indicatorSize(table);
    // The two indicators meet at the cell's middle: in a cell 100 wide at x 0 with 13-pixel
    // indicators, the first spans 37 to 49 and the second starts at 50.
    const int middle = rect.left() + rect.width() / 2;
    const int top = rect.top() + (rect.height() - indicator.height()) / 2;
    const QRect first(QPoint(middle - indicator.width(), top), indicator);
    const QRect second(QPoint(middle, top), indicator);
    VLCellPainting::drawIndicator(painter, table, row, first, false, enabled);
    VLCellPainting::drawIndicator(painter, table, row, second, false, enabled);
    // Centres a 10 by 10 mark, the size loadMark scales every image to, on the indicator.
    const auto markOn = [](const QRect &box) { return QRect(box.center() - QPoint(4, 4), QSize(10, 10)); };
    if (isChecked1())
        painter->drawImage(markOn(first), mark(1, m_status));
    if (isChecked2())
        painter->drawImage(markOn(second), mark(2, m_status));
}

QSize VLLearningItem::sizeHint(const QSize &textHint) const {
    return VLCellPainting::indicatorCellHint(tableWidget(), textHint);
}

namespace {

// The spam probability in ten-thousandths, 0 to 10000. A probability outside 0..1 (or none
// at all) must not reach the integer conversion.
int tenThousandths(float probability) {
    // A NaN or infinite value is counted as 0 before clamping.
    if (!std::isfinite(probability))
        probability = 0;
    probability = std::clamp(probability, 0.0F, 1.0F);
    // Truncates: 0.5 gives 5000, and 1.0 gives 10000.
    return int(probability * 10000);
}

} // namespace

QString VLLearningItem::key() const {
    // Zero-padded to six digits, so text order matches numeric order: 5000 becomes "005000" and
    // sorts before "010000".
    return QString::asprintf("%06d", tenThousandths(m_status.bayesProb));
}

bool VLLearningItem::operator<(const QTableWidgetItem &other) const {
    // Two learning cells compare by spam probability; any other item falls back to the base order.
    if (const auto *learning = dynamic_cast<const VLLearningItem *>(&other))
        return tenThousandths(m_status.bayesProb) < tenThousandths(learning->m_status.bayesProb);
    return VLTableItem::operator<(other);
}
