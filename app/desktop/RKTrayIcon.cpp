/*
 * Drives the tray icon through its dock window. show() builds a dock from the current picture and
 * hide() deletes it; each picture or tip change is stored here and passed on to any dock that
 * exists. A native event filter follows the X server: a new tray's MANAGER message queues a
 * rebuild, and the tray's destruction or a reparent back to the root ends in trayLost(). Mouse
 * events that the dock window forwards return through event() to the virtual handlers.
 */
#include "app/desktop/RKTrayIcon.h"

#include "app/desktop/RKTrayIconFreeDesktop.h"
#include "app/desktop/RKTrayIconWindowMaker.h"

#include <QAbstractEventDispatcher>
#include <QAbstractNativeEventFilter>
#include <QCoreApplication>
#include <QMenu>
#include <QMouseEvent>

#include <cstdio>

#include <xcb/xcb.h>

// Xlib last: its macros (None, Bool, ...) clash with Qt's names.
#include "app/desktop/VLX11_p.h"

// Watches the root window, the tray and the dock window for the events that change where
// the icon is docked: a tray announcing itself (MANAGER), the tray's window going away, and
// the dock window moving into a tray or back to the root.
class RKTrayIcon::TrayWatcher : public QAbstractNativeEventFilter {
public:
    // The watcher is built only when init() found a display, so display is not null here; it joins
    // the application's native filters at once and leaves them when deleted.
    TrayWatcher(RKTrayIcon *icon, Display *display) : m_icon(icon) {
        m_manager = XInternAtom(display, "MANAGER", False);
        m_selection = vlTraySelection(display);
        QCoreApplication::instance()->installNativeEventFilter(this);
    }
    ~TrayWatcher() override {
        if (QCoreApplication::instance())
            QCoreApplication::instance()->removeNativeEventFilter(this);
    }

    bool nativeEventFilter(const QByteArray &eventType, void *message, qintptr *) override {
        if (eventType != "xcb_generic_event_t")
            return false;
        const auto *ev = static_cast<const xcb_generic_event_t *>(message);
        auto *dock = dynamic_cast<RKTrayIconFreeDesktop *>(m_icon->dock);
        if (!dock)
            return false; // hidden, or the WindowMaker dock: no tray to follow
        // The top bit of response_type marks events another client sent with SendEvent, as a
        // tray's MANAGER message is; masking it lets both kinds match the cases.
        switch (ev->response_type & 0x7f) {
        case XCB_CLIENT_MESSAGE: {
            const auto *cm = static_cast<const xcb_client_message_event_t *>(message);
            // A MANAGER message carries the selection in data32[1] and the new owner's window in
            // data32[2]; an announcement by the tray the dock already targets causes no rebuild.
            if (cm->type == m_manager && cm->format == 32 && cm->data.data32[1] == m_selection &&
                cm->data.data32[2] != dock->trayWindow()) {
                std::fprintf(stderr, "RKTrayIcon::TrayWatcher::nativeEventFilter: new tray 0x%x\n",
                             cm->data.data32[2]);
                // Queued, because the rebuild deletes the dock window: it runs from the event loop
                // after this event, not inside the filter.
                QMetaObject::invokeMethod(m_icon, &RKTrayIcon::newTrayOwner, Qt::QueuedConnection);
            }
            break;
        }
        case XCB_REPARENT_NOTIFY: {
            const auto *rn = static_cast<const xcb_reparent_notify_event_t *>(message);
            // Only the dock window's own reparenting matters; reparented() decides between docked
            // and lost from the new parent.
            if (rn->window == static_cast<xcb_window_t>(dock->winId()))
                dock->reparented(rn->parent);
            break;
        }
        case XCB_DESTROY_NOTIFY: {
            const auto *dn = static_cast<const xcb_destroy_notify_event_t *>(message);
            // trayWindow() is 0 when no tray owned the selection at construction; this test keeps
            // that 0 from matching any destroyed window.
            if (dock->trayWindow() && dn->window == dock->trayWindow()) {
                std::fprintf(stderr, "RKTrayIcon::TrayWatcher::nativeEventFilter: tray 0x%x gone\n",
                             dn->window);
                m_icon->trayLost();
            }
            break;
        }
        default:
            break;
        }
        // No event is consumed here, so Qt still handles each one.
        return false;
    }

private:
    RKTrayIcon *m_icon;
    Atom m_manager = None;
    Atom m_selection = None;
};

RKTrayIcon::RKTrayIcon(const QPixmap &normal, const QPixmap &blink, const QString &toolTip, QMenu *popup,
                       QObject *parent, const char *name)
    : QObject(parent), popupMenu(popup), normalIcon(normal), blinkIcon(blink), toolTipText(toolTip) {
    // A picture the tray can always show, whatever the caller passed.
    if (blinkIcon.width() == 0 || blinkIcon.height() == 0) {
        blinkIcon = QPixmap(16, 16);
        blinkIcon.fill(Qt::gray);
    }
    if (normalIcon.width() == 0 || normalIcon.height() == 0) {
        normalIcon = QPixmap(16, 16);
        normalIcon.fill(Qt::white);
    }
    if (name)
        setObjectName(QLatin1String(name));
    init();
}

RKTrayIcon::RKTrayIcon(QObject *parent, const char *name) : QObject(parent) {
    blinkIcon = QPixmap(16, 16);
    blinkIcon.fill(Qt::gray);
    normalIcon = QPixmap(16, 16);
    normalIcon.fill(Qt::white);
    if (name)
        setObjectName(QLatin1String(name));
    init();
}

void RKTrayIcon::init() {
    current = normalIcon;
    blinkTimer.setParent(this);
    blinkTimer.setObjectName(QStringLiteral("blinkTimer"));
    blinkTimer.setInterval(750);
    connect(&blinkTimer, &QTimer::timeout, this, &RKTrayIcon::blink);
    if (Display *d = vlXDisplay())
        m_watcher = new TrayWatcher(this, d);
}

RKTrayIcon::~RKTrayIcon() {
    // The watcher goes first, so no X event can call into the icon while hide() deletes the dock.
    delete m_watcher;
    m_watcher = nullptr;
    hide();
    blinkTimer.setParent(nullptr); // a member, not a child to be deleted
}

void RKTrayIcon::show() {
    // One dock at a time: a second show() keeps the existing window.
    if (dock)
        return;
    if (wmDock)
        dock = new RKTrayIconWindowMaker(this, current);
    else
        dock = new RKTrayIconFreeDesktop(this, current);
    // A new window starts without a tip; the stored text is applied to it here.
    setToolTip(toolTipText);
    // A system-tray window is not shown here: reparented() shows it once a tray has embedded it.
    if (wmDock)
        dock->show();
}

void RKTrayIcon::hide() {
    delete dock;
    dock = nullptr;
    // Emits dockedChanged(false) only if the icon was docked before.
    setDocked(false);
}

void RKTrayIcon::newTrayOwner() {
    // The fresh window asks whoever owns the tray selection now, so the new tray receives the dock
    // request.
    hide();
    show();
}

void RKTrayIcon::trayLost() {
    // Cleared first, so the queued rebuild below finds m_docked false unless a tray docks the
    // window in between.
    setDocked(false);
    // Both the tray's DestroyNotify and a reparent to the root lead here; m_rebuildQueued keeps
    // the second from scheduling another rebuild.
    if (!dock || m_rebuildQueued)
        return;
    // Withdraw at once, so the window the server handed back to the desktop does not sit
    // there as a stray square; rebuild after this event, whose window it is.
    dock->hide();
    m_rebuildQueued = true;
    QTimer::singleShot(0, this, [this] {
        m_rebuildQueued = false;
        // Skipped when hide() ran meanwhile (no dock) or a tray docked the window again.
        if (dock && !m_docked)
            newTrayOwner();
    });
}

void RKTrayIcon::setDocked(bool docked) {
    if (m_docked == docked)
        return;
    m_docked = docked;
    emit dockedChanged(docked);
}

void RKTrayIcon::setIcon(const QPixmap &pixmap) {
    // Stored even without a dock, so the next show() builds its window with the latest picture.
    current = pixmap;
    if (dock)
        dock->setPixmap(current);
}

void RKTrayIcon::setToolTip(const QString &text) {
    toolTipText = text;
    if (dock)
        dock->setToolTip(text); // an empty text removes the tip
}

void RKTrayIcon::setBlinking(bool on) {
    if (on) {
        blinkTimer.start();
    } else {
        blinkTimer.stop();
        // Stopping restores the normal picture whichever phase the blink was in.
        setIcon(normalIcon);
    }
}

void RKTrayIcon::blink() {
    // Each 750 ms tick flips the phase: true shows the normal picture, false the blink picture.
    blinkPhase = !blinkPhase;
    setIcon(blinkPhase ? normalIcon : blinkIcon);
}

bool RKTrayIcon::event(QEvent *e) {
    switch (e->type()) {
    // QObject has no mouse handlers, so the mouse events the dock window sends here are passed by
    // hand to the virtual ones and reported as handled.
    case QEvent::MouseButtonPress:
        mousePressEvent(static_cast<QMouseEvent *>(e));
        return true;
    case QEvent::MouseButtonRelease:
        mouseReleaseEvent(static_cast<QMouseEvent *>(e));
        return true;
    case QEvent::MouseButtonDblClick:
        mouseDoubleClickEvent(static_cast<QMouseEvent *>(e));
        return true;
    case QEvent::MouseMove:
        mouseMoveEvent(static_cast<QMouseEvent *>(e));
        return true;
    default:
        return QObject::event(e);
    }
}

void RKTrayIcon::mousePressEvent(QMouseEvent *e) {
    const QPoint global = e->globalPosition().toPoint();
    switch (e->button()) {
    // The right button opens the popup at the pointer's screen position when a menu is set; left
    // and middle go out through clicked() with the button as an int, and any other button is
    // dropped.
    case Qt::RightButton:
        if (popupMenu)
            popupMenu->popup(global);
        break;
    case Qt::LeftButton:
    case Qt::MiddleButton:
        emit clicked(global, e->button());
        break;
    default:
        break;
    }
    e->ignore();
}

void RKTrayIcon::mouseDoubleClickEvent(QMouseEvent *e) {
    // Only a left double click is reported.
    if (e->button() == Qt::LeftButton)
        emit doubleClicked(e->globalPosition().toPoint());
    e->accept();
}

void RKTrayIcon::mouseMoveEvent(QMouseEvent *e) {
    e->ignore();
}

void RKTrayIcon::mouseReleaseEvent(QMouseEvent *e) {
    e->ignore();
}
