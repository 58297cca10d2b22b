/*
 * A small top-level square paints the icon's picture and passes mouse input and close requests to
 * its owning RKTrayIcon. Subclasses set the side length, the class hint and the WM hints through
 * initWM().
 */
#include "app/desktop/RKTrayIconPrivate.h"

#include <QApplication>
#include <QCloseEvent>
#include <QPainter>

// Xlib last: its macros (None, Bool, ...) clash with Qt's names.
#include "app/desktop/VLX11_p.h"
#include <X11/Xutil.h>

RKTrayIcon::RKTrayIconPrivate::RKTrayIconPrivate(RKTrayIcon *owner, int size)
    : QWidget(nullptr, Qt::Window | Qt::FramelessWindowHint), owner(owner), m_size(size) {
    setObjectName(QStringLiteral("rkdock"));
    setFocusPolicy(Qt::NoFocus);
    // The dock window is never active, yet its tool tip must show.
    setAttribute(Qt::WA_AlwaysShowToolTips);
    setFixedSize(size, size);
    if (Display *d = vlXDisplay()) {
        // Until the first paint the tray's own background shows through.
        XSetWindowBackgroundPixmap(d, static_cast<Window>(winId()), ParentRelative);
    }
}

void RKTrayIcon::RKTrayIconPrivate::setClassHint(const char *name) {
    Display *d = vlXDisplay();
    if (!d)
        return;
    const QByteArray cls = QApplication::applicationName().toLatin1();
    XClassHint hint;
    hint.res_name = const_cast<char *>(name);
    // A fixed class name stands in when the application has none; hint points into cls, which
    // therefore lives past the call.
    hint.res_class = const_cast<char *>(cls.isEmpty() ? "Velloran" : cls.constData());
    XSetClassHint(d, static_cast<Window>(winId()), &hint);
}

void RKTrayIcon::RKTrayIconPrivate::initWM(unsigned long iconWindow) {
    Display *d = vlXDisplay();
    if (!d)
        return;
    const Window w = static_cast<Window>(winId());
    setClassHint("rkdock");
    XWMHints *read = XGetWMHints(d, w);
    XWMHints hints{};
    // Hints already on the window are kept, so only the fields below change; XGetWMHints
    // allocates, hence the XFree.
    if (read)
        hints = *read;
    hints.flags |= StateHint | IconWindowHint | WindowGroupHint;
    hints.initial_state = WithdrawnState;
    hints.icon_window = iconWindow;
    hints.icon_x = 0;
    hints.icon_y = 0;
    hints.window_group = w;
    XSetWMHints(d, w, &hints);
    if (read)
        XFree(read);
}

void RKTrayIcon::RKTrayIconPrivate::setPixmap(const QPixmap &p) {
    pixmap = p;
    setWindowIcon(QIcon(p));
    // repaint() paints at once, not on the next pass of the event loop.
    repaint();
}

bool RKTrayIcon::RKTrayIconPrivate::event(QEvent *e) {
    switch (e->type()) {
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonRelease:
    case QEvent::MouseButtonDblClick:
    case QEvent::MouseMove:
        // Sent to the icon synchronously and reported handled, so the widget itself never acts on
        // mouse input.
        QApplication::sendEvent(owner, e);
        return true;
    default:
        return QWidget::event(e);
    }
}

void RKTrayIcon::RKTrayIconPrivate::paintEvent(QPaintEvent *) {
    QPainter p(this);
    // Centred: a 16 x 16 picture in a 22 px window is drawn at (3, 3); a larger picture gets
    // negative offsets and is clipped.
    p.drawPixmap((width() - pixmap.width()) / 2, (height() - pixmap.height()) / 2, pixmap);
}

void RKTrayIcon::RKTrayIconPrivate::closeEvent(QCloseEvent *e) {
    emit owner->closed();
    e->accept();
}
