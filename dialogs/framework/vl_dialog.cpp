#include "dialogs/framework/vl_dialog.h"

#include "data/vl_settings.h"
#include "dialogs/framework/vl_help.h"

#include <QAbstractItemView>
#include <QAbstractSlider>
#include <QAbstractSpinBox>
#include <QComboBox>
#include <QGroupBox>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScreen>
#include <QTextEdit>
#include <QVBoxLayout>

namespace {
const QString kGroup = QStringLiteral("dialoggeom");
}

VLDialog::VLDialog(QWidget *parent, const char *name) : QDialog(parent) {
    setObjectName(QLatin1String(name));
    init();
}

VLDialog::VLDialog(const QString &caption, QWidget *parent, const char *name) : QDialog(parent) {
    setObjectName(QLatin1String(name));
    setWindowTitle(caption);
    init();
}

void VLDialog::init() {
    setModal(true);
    auto *top = new QVBoxLayout(this);
    top->setContentsMargins(0, 0, 0, 0);

    VLSettings settings;
    settings.beginGroup(kGroup);
    const QStringList stored = settings.value(geometryKey()).toStringList();
    settings.endGroup();
    // Anything but exactly four items is a damaged entry and is ignored; an item that is
    // no number reads as 0.
    if (stored.size() == 4)
        m_geometry = QRect(stored[0].toInt(), stored[1].toInt(), stored[2].toInt(), stored[3].toInt());
}

VLDialog::~VLDialog() {
    VLSettings settings;
    settings.beginGroup(kGroup);
    settings.setValue(geometryKey(),
                      QStringList{QString::number(m_geometry.x()), QString::number(m_geometry.y()),
                                  QString::number(m_geometry.width()), QString::number(m_geometry.height())});
    settings.endGroup();
}

QString VLDialog::geometryKey() const {
    return objectName().isEmpty() ? QStringLiteral("unnamed") : objectName();
}

void VLDialog::setVisible(bool visible) {
    const bool opening = visible && !isVisible();
    if (opening) {
        QRect g = m_geometry.width() >= 1 && m_geometry.height() >= 1 ? m_geometry : geometry();
        // Nothing stored: the dialog's own size (a never-sized window is only 100 by 30), at
        // least what its content asks for, so nothing opens clipped.
        if (g != m_geometry)
            g.setSize(g.size().expandedTo(sizeHint()));
        int x = g.x(), y = g.y(), w = g.width(), h = g.height();
        limitGeometry(x, y, w, h);
        setGeometry(x, y, w, h);
    }
    QDialog::setVisible(visible);
    if (opening)
        focusFirstField(this);
}

bool VLDialog::isEditableField(const QWidget *w) {
    if (auto *edit = qobject_cast<const QLineEdit *>(w))
        return !edit->isReadOnly();
    if (auto *spin = qobject_cast<const QAbstractSpinBox *>(w))
        return !spin->isReadOnly();
    if (auto *text = qobject_cast<const QTextEdit *>(w))
        return !text->isReadOnly();
    if (auto *plain = qobject_cast<const QPlainTextEdit *>(w))
        return !plain->isReadOnly();
    if (auto *button = qobject_cast<const QAbstractButton *>(w))
        return button->isCheckable(); // check boxes and radio buttons, not buttons that act
    if (auto *box = qobject_cast<const QGroupBox *>(w))
        return box->isCheckable();
    // Choice lists, sliders and the lists of entries a dialog edits.
    return qobject_cast<const QComboBox *>(w) || qobject_cast<const QAbstractSlider *>(w) ||
           qobject_cast<const QAbstractItemView *>(w);
}

void VLDialog::focusFirstField(QWidget *window) {
    // A field the dialog or its page chose itself (the body of a reply, a name the user must
    // correct, a page's first control) keeps the focus.
    if (QWidget *current = window->focusWidget();
        current && isEditableField(current) && current->isVisibleTo(window) && current->isEnabled())
        return;
    const auto usable = [window](QWidget *w) {
        return w->window() == window && w->isVisibleTo(window) && w->isEnabled() &&
               (w->focusPolicy() & Qt::TabFocus);
    };
    QWidget *firstStop = nullptr;
    QWidget *w = window;
    // The tab chain is the user's order of the fields; it is walked once around.
    for (int steps = 0; steps < 10000; ++steps) {
        w = w->nextInFocusChain();
        if (!w || w == window)
            break;
        if (!usable(w))
            continue;
        if (isEditableField(w)) {
            w->setFocus(Qt::TabFocusReason);
            if (auto *edit = qobject_cast<QLineEdit *>(w))
                edit->selectAll();
            return;
        }
        if (!firstStop)
            firstStop = w;
    }
    // No field to type in: the first control, so the keyboard still works at once.
    if (!window->focusWidget() && firstStop)
        firstStop->setFocus(Qt::TabFocusReason);
}

void VLDialog::limitGeometry(int &x, int &y, int &w, int &h) {
    const QScreen *screen = QGuiApplication::primaryScreen();
    const QRect desktop = screen ? screen->virtualGeometry() : QRect(0, 0, 1024, 768);
    if (w <= 99)
        w = 600;
    if (h <= 99)
        h = 450;
    if (w > desktop.width() - 96)
        w = desktop.width() - 96;
    if (h > desktop.height() - 96)
        h = desktop.height() - 96;
    if (x < 0)
        x = 48;
    if (y < 0)
        y = 48;
    if (x + w >= desktop.width() - 48)
        x = desktop.width() - w - 48;
    if (y + h >= desktop.height() - 48)
        y = desktop.height() - h - 48;
}

void VLDialog::moveEvent(QMoveEvent *event) {
    QDialog::moveEvent(event);
    m_geometry = geometry();
}

void VLDialog::resizeEvent(QResizeEvent *event) {
    QDialog::resizeEvent(event);
    m_geometry = geometry();
}

void VLDialog::addOKCancel(const char *helpKey) {
    auto *row = new QHBoxLayout;
    row->setContentsMargins(10, 10, 10, 10);
    row->setSpacing(10);
    static_cast<QBoxLayout *>(layout())->addLayout(row);

    auto *ok = new QPushButton(QStringLiteral("OK"), this);
    auto *cancel = new QPushButton(QStringLiteral("Cancel"), this);
    // Return confirms from any field; Escape cancels through QDialog.
    ok->setDefault(true);
    row->addStretch(1);
    row->addWidget(ok);
    row->addWidget(cancel);
    connect(ok, &QPushButton::clicked, this, &QDialog::accept);
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);

    m_buttonRow = row;
    if (helpKey && *helpKey)
        setHelpButton(new VLHelpPushButton(this, helpKey));
}

void VLDialog::setHelpButton(VLHelpPushButton *help) {
    m_help = help;
    m_buttonRow->addWidget(help);
}

void VLDialog::sameSizeList(const QList<QWidget *> &widgets) {
    QList<QWidget *> list;
    for (QWidget *w : widgets) {
        if (!w)
            break;
        list << w;
    }
    QSize size(0, 0);
    for (QWidget *w : list)
        size = size.expandedTo(w->sizeHint());
    for (QWidget *w : list)
        w->setFixedSize(size);
}

void VLDialog::enableHelp(bool on) {
    if (m_help)
        m_help->setEnabled(on);
}

QString VLDialog::notSavedText(const QString &what, const QString &error) {
    return QStringLiteral("Your %1 could not be saved (%2).").arg(what, error);
}

void VLDialog::warnNotSaved(QWidget *parent, const QString &what, const QString &error) {
    QMessageBox::warning(parent, QStringLiteral("Velloran Pro"), notSavedText(what, error));
}
