/*
 * Implements a side pane's deferred reload and its warning on a failed save. PaneReload folds
 * requests into one queued call and retries every 50 ms while a modal window under the pane runs.
 * PaneSaveWarning listens to one store's writes and, only after expect, reports the next write's
 * error in a warning box it opens or updates.
 */
#include "dialogs/tools/pane_reload_p.h"

#include "data/store.h"
#include "dialogs/framework/vl_dialog.h"

#include <QApplication>
#include <QWidget>

#include <utility>

namespace {
constexpr int kRetryMs = 50;
}

bool paneBusy(const QWidget *w) {
    // Walked by hand: isAncestorOf stops at window borders, and the dialog is a window.
    for (const QObject *o = QApplication::activeModalWidget(); o; o = o->parent())
        if (o == w)
            return true;
    return false;
}

PaneReload::PaneReload(QWidget *pane, std::function<void()> reload)
    : QObject(pane), m_pane(pane), m_reload(std::move(reload)) {
    m_retry.setSingleShot(true);
    m_retry.setInterval(kRetryMs);
    connect(&m_retry, &QTimer::timeout, this, &PaneReload::run);
}

void PaneReload::request() {
    if (m_queued)
        return;
    m_queued = true;
    QMetaObject::invokeMethod(this, &PaneReload::run, Qt::QueuedConnection);
}

void PaneReload::run() {
    if (paneBusy(m_pane)) {
        m_retry.start();
        return;
    }
    // The flag is cleared only when the reload really runs. Requests made during a busy wait are
    // therefore absorbed into the pending one.
    m_queued = false;
    m_reload();
}

PaneSaveWarning::PaneSaveWarning(QWidget *pane, QString what)
    : QObject(pane), m_pane(pane), m_what(std::move(what)) {}

void PaneSaveWarning::watch(Store *store) {
    if (m_store || !store)
        return;
    m_store = store;
    connect(store, &Store::written, this, &PaneSaveWarning::written);
}

void PaneSaveWarning::written(const QString &error) {
    // Whoever wrote the store wrote the pane's edits with it.
    if (!m_pending)
        return;
    m_pending = false;
    // Only a null error means success; an empty but non-null string is still shown as a failure.
    if (error.isNull())
        return;
    const QString text = VLDialog::notSavedText(m_what, error);
    if (m_box) {
        m_box->setText(text);
        return;
    }
    m_box =
        new QMessageBox(QMessageBox::Warning, QStringLiteral("Velloran Pro"), text, QMessageBox::Ok, m_pane);
    // The box deletes itself when closed. The guarded pointer then turns null, and the next
    // failure opens a fresh box.
    m_box->setAttribute(Qt::WA_DeleteOnClose);
    m_box->open();
}
