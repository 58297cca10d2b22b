#pragma once
// How a side pane catches up with its store: the reload runs from the event loop, once for a
// burst of change notices, and waits while a dialog the pane opened is running (the pane is
// then still inside its own click handler, and rebuilding its table would pull the rows out
// from under that handler).

#include <QMessageBox>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QTimer>

#include <functional>

class QWidget;
class Store;

// Whether a modal window of w's own (a dialog it opened, however deep) is running.
bool paneBusy(const QWidget *w);

class PaneReload : public QObject {
public:
    PaneReload(QWidget *pane, std::function<void()> reload);
    // Asks for one reload; requests made before it runs are one.
    void request();

private:
    void run();

    QWidget *m_pane;
    std::function<void()> m_reload;
    bool m_queued = false;
    QTimer m_retry;
};

// Says when a write of a pane's own edits fails. The pane's edits reach the file later,
// outside any click, so the warning is opened rather than run, and a second failure while it
// shows only updates its text.
class PaneSaveWarning : public QObject {
public:
    // what: how the warning names the pane's data ("friends list").
    PaneSaveWarning(QWidget *pane, QString what);
    // Listens to that store's writes; the first store given is kept.
    void watch(Store *store);
    // The pane's edits wait in the store: the next write reports on them.
    void expect() { m_pending = true; }
    // The open warning, null when none shows.
    [[nodiscard]] QMessageBox *box() const { return m_box; }

private:
    void written(const QString &error);

    QWidget *m_pane;
    QString m_what;
    Store *m_store = nullptr;
    bool m_pending = false;
    QPointer<QMessageBox> m_box;
};
