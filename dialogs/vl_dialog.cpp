/*
 * Base for the modal dialogs; it remembers each dialog's geometry between runs. The constructor
 * reads the saved rectangle stored under the dialog's object name, and move and resize events keep
 * it current. On the first show the rectangle is clamped to the screen and applied, and the
 * destructor writes it back. addOKCancel must run before setHelpButton, because the help button is
 * added to the row that addOKCancel creates.
 */
#include "vl_dialog.h"

#include "data/vl_settings.h"
#include "vl_help.h"

#include <QGuiApplication>
#include <QHBoxLayout>
#include <QMessageBox>
#include <QPushButton>
#include <QScreen>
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

    // The geometry is stored as four strings (x, y, width, height) under the "dialoggeom" group,
    // keyed by object name.
    VLSettings settings;
    settings.beginGroup(kGroup);
    const QStringList stored = settings.value(geometryKey()).toStringList();
    settings.endGroup();
    // Anything but exactly four items is a damaged entry and is ignored; an item that is
    // no number reads as 0.
    if (stored.size() == 4)
        m_geometry = QRect(stored[0].toInt(), stored[1].toInt(), stored[2].toInt(), stored[3].toInt());
}

// A dialog that was never moved or resized writes back its empty rectangle, and setVisible ignores
// that rectangle the next time.
VLDialog::~VLDialog() {
    VLSettings settings;
    settings.beginGroup(kGroup);
    settings.setValue(geometryKey(),
                      QStringList{QString::number(m_geometry.x()), QString::number(m_geometry.y()),
                                  QString::number(m_geometry.width()), QString::number(m_geometry.height())});
    settings.endGroup();
}

QString VLDialog::geometryKey() const {
    // All dialogs without an object name share one stored entry.
    return objectName().isEmpty() ? QStringLiteral("unnamed") : objectName();
}

void VLDialog::setVisible(bool visible) {
    if (visible && !isVisible()) {
        // A stored rectangle with no width or height, as when nothing was stored, falls back to
        // the size the subclass has already set.
        QRect g = m_geometry.width() >= 1 && m_geometry.height() >= 1 ? m_geometry : geometry();
        int x = g.x(), y = g.y(), w = g.width(), h = g.height();
        limitGeometry(x, y, w, h);
        setGeometry(x, y, w, h);
    }
    QDialog::setVisible(visible);
}

// Example on a 1920x1080 desktop: width 50 becomes 600, width 2000 becomes 1824, and x of -5
// becomes 48. With x 1500 and width 600 the window ends at 2100, past 1872, so x becomes 1272.
// Without a screen, a 1024x768 desktop is assumed.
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
    // This cast relies on init having given the dialog a box layout.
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

// Stops at the first null entry. Width and height are maximised separately: hints of 80x24 and
// 60x30 give both widgets a fixed 80x30.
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

// With what "settings" and error "disk full", the text is "Your settings could not be saved (disk
// full)."
QString VLDialog::notSavedText(const QString &what, const QString &error) {
    return QStringLiteral("Your %1 could not be saved (%2).").arg(what, error);
}

void VLDialog::warnNotSaved(QWidget *parent, const QString &what, const QString &error) {
    QMessageBox::warning(parent, QStringLiteral("Velloran Pro"), notSavedText(what, error));
}
