/*
 * Builds the main help window: previous and next actions tied to the browser's history, File and
 * Help menus, and a splitter holding the chooser on the left and the browser on the right. The
 * constructor restores the geometry and pane sizes through the static placement rules, then
 * initialises the chooser and shows the first topic. When given a port, it connects to localhost,
 * and each complete line read from that link is a help key that raises the window. A key is
 * "$Contents", "$Index" or a page name under the help folder. Settings are saved on close, on
 * Exit, on destruction and when an opened link closes; the last two of these ways also quit the
 * application.
 */
#include "viewer.h"

#include "browser.h"
#include "chooser.h"
#include "globals.h"

#include <QApplication>
#include <QCloseEvent>
#include <QFileInfo>
#include <QFrame>
#include <QHostAddress>
#include <QIcon>
#include <QMenuBar>
#include <QMessageBox>
#include <QScreen>
#include <QSplitter>
#include <QStatusBar>
#include <QTcpSocket>
#include <QToolBar>
#include <QUrl>

#include <cstdio>

namespace {

// Prefixes a name with vlKeyBase, so all six stored values sit under one common settings path.
QString key(const char *name) {
    return vlKeyBase + QLatin1String(name);
}

} // namespace

SOHelpViewer::SOHelpViewer(int port, QWidget *parent, const QString &name, Qt::WindowFlags flags)
    : QMainWindow(parent, flags) {
    setObjectName(name);
    m_previous =
        new QAction(QIcon(QStringLiteral(":/vlImages/previous.png")), QStringLiteral("&Previous"), this);
    // The object name lets the action be found by name, as the tests do.
    m_previous->setObjectName(QStringLiteral("previousAction"));
    m_previous->setShortcut(QKeySequence(QStringLiteral("Alt+Left")));
    m_next = new QAction(QIcon(QStringLiteral(":/vlImages/next.png")), QStringLiteral("&Next"), this);
    m_next->setObjectName(QStringLiteral("nextAction"));
    m_next->setShortcut(QKeySequence(QStringLiteral("Alt+Right")));
    QToolBar *tools = addToolBar(QStringLiteral("Tools"));
    tools->setObjectName(QStringLiteral("toolBar"));
    tools->addAction(m_previous);
    tools->addAction(m_next);

    QMenu *file = menuBar()->addMenu(QStringLiteral("&File"));
    QAction *exit = file->addAction(QStringLiteral("E&xit"), this, &SOHelpViewer::slotFileExit);
    exit->setShortcut(QKeySequence(QStringLiteral("Ctrl+Q")));
    QMenu *help = menuBar()->addMenu(QStringLiteral("&Help"));
    help->addAction(QStringLiteral(" About"), this, &SOHelpViewer::slotHelpAbout);

    m_splitter = new QSplitter(Qt::Horizontal, this);
    m_splitter->setObjectName(QStringLiteral("splitter"));
    m_browser = new SOHelpBrowser(m_splitter, this, QStringLiteral("browser"));
    m_browser->setFrameStyle(QFrame::Panel | QFrame::Sunken);
    m_chooser = new SOHelpChooser(m_splitter, this, m_browser);
    // The browser was added to the splitter first; inserting the chooser at index 0 puts it on the
    // left. The stretch factor then gives any extra width to the browser at index 1.
    m_splitter->insertWidget(0, m_chooser);
    m_splitter->setStretchFactor(1, 1);
    setCentralWidget(m_splitter);

    connect(m_previous, &QAction::triggered, m_browser, &QTextBrowser::backward);
    connect(m_next, &QAction::triggered, m_browser, &QTextBrowser::forward);
    connect(m_browser, &QTextBrowser::highlighted, statusBar(),
            [this](const QUrl &link) { statusBar()->showMessage(link.toString()); });

    setWindowTitle(QStringLiteral("Velloran Pro Help V1"));

    QSize desktop(1024, 768);
    // The fallback of 1024x768 is used when there is no primary screen. The virtual geometry spans
    // every screen of the desktop.
    if (const QScreen *screen = QGuiApplication::primaryScreen())
        desktop = screen->virtualGeometry().size();
    const Placement place = placement(readStored(), desktop);
    // A maximised stored state skips the stored rectangle here.
    if (!place.maximized)
        setGeometry(place.rect);
    // An empty split leaves the splitter's own default sizes.
    if (!place.split.isEmpty())
        m_splitter->setSizes(place.split);

    m_chooser->initialise();
    m_chooser->showFirstTopic();

    // With port 0 no socket is created, and the viewer runs without a link.
    if (port != 0) {
        m_link = new QTcpSocket(this);
        // Set only on a successful connection, so slotLinkClosed can tell a link that really
        // opened.
        connect(m_link, &QTcpSocket::connected, this, [this] { m_linkOpened = true; });
        connect(m_link, &QTcpSocket::disconnected, this, &SOHelpViewer::slotLinkClosed);
        connect(m_link, &QTcpSocket::readyRead, this, &SOHelpViewer::slotReadyRead);
        // A refused or failed connection is not reported: the viewer then works alone.
        m_link->connectToHost(QHostAddress(QHostAddress::LocalHost), static_cast<quint16>(port));
    }
}

SOHelpViewer::~SOHelpViewer() {
    // Saves while the splitter still exists: child widgets are destroyed only after this body has
    // run.
    saveSettings();
    if (m_link)
        m_link->disconnect(this); // a link closing as the window goes has nothing to save into
}

// Turns stored values into a window rectangle, pane sizes and a maximised flag. A negative x or y
// becomes 48. A width or height of 99 or less becomes 900 or 650, reduced to the desktop size
// minus 96 when it would reach the far edge. Larger sizes are kept even when they pass the
// desktop.
SOHelpViewer::Placement SOHelpViewer::placement(const Stored &stored, QSize desktop) {
    Placement place;
    place.maximized = stored.maximized;
    const int x = stored.x < 0 ? 48 : stored.x;
    const int y = stored.y < 0 ? 48 : stored.y;
    int width = stored.width;
    if (width <= 99) {
        width = 900;
        if (x + width >= desktop.width())
            width = desktop.width() - 96;
    }
    int height = stored.height;
    if (height <= 99) {
        height = 650;
        if (y + height >= desktop.height())
            height = desktop.height() - 96;
    }
    place.rect = QRect(x, y, width, height);
    // Only the first entry is checked against 50. The other entries are converted as they stand,
    // and a non-number becomes 0, so a first entry of "x" leaves the split empty.
    if (!stored.split.isEmpty() && stored.split.first().toInt() > 50) {
        for (const QString &size : stored.split)
            place.split << size.toInt();
    }
    return place;
}

// The -1 defaults mark a value as never stored; placement maps them to 48 and to the default size.
SOHelpViewer::Stored SOHelpViewer::readStored() {
    const auto settings = openHelpSettings();
    Stored stored;
    stored.x = settings->value(key("X"), -1).toInt();
    stored.y = settings->value(key("Y"), -1).toInt();
    stored.width = settings->value(key("W"), -1).toInt();
    stored.height = settings->value(key("H"), -1).toInt();
    stored.split = settings->value(key("Split")).toStringList();
    stored.maximized = settings->value(key("Maximized"), false).toBool();
    return stored;
}

void SOHelpViewer::saveSettings() {
    const auto settings = openHelpSettings();
    // A maximised window keeps the place it returns to when it is restored.
    const QRect rect = isMaximized() ? normalGeometry() : geometry();
    settings->setValue(key("X"), rect.x());
    settings->setValue(key("Y"), rect.y());
    settings->setValue(key("W"), rect.width());
    settings->setValue(key("H"), rect.height());
    QStringList split;
    for (int size : m_splitter->sizes())
        split << QString::number(size);
    settings->setValue(key("Split"), split);
    settings->setValue(key("Maximized"), isMaximized());
    // Sync writes the values out at once, so another reader sees them without waiting.
    settings->sync();
}

// Turns a key into a view: "$Contents" and "$Index" switch the chooser's tab, and any other key
// names a page. For example, "extras" with a help folder of "/h/" gives "/h/extras.html".
void SOHelpViewer::setHelpKey(const QString &helpKey) {
    if (helpKey == QLatin1String("$Contents"))
        m_chooser->showContents();
    else if (helpKey == QLatin1String("$Index"))
        m_chooser->showIndex();
    else
        // By absolute path, as the chooser's links are, so that the history holds one name
        // per page.
        m_browser->setSource(QFileInfo(vlHelpDir + helpKey + QStringLiteral(".html")).absoluteFilePath());
}

// Splits off the part from the first '#' and checks that the rest is a regular file. If it is, the
// absolute path is shown with the fragment put back, so "p.html#s2" becomes "/abs/p.html#s2".
// Focus moves to the browser even when no page is shown.
void SOHelpViewer::showLink(const QString &link) {
    const qsizetype hash = link.indexOf(u'#');
    const QFileInfo file(hash < 0 ? link : link.left(hash));
    if (file.isFile())
        m_browser->setSource(file.absoluteFilePath() + (hash < 0 ? QString() : link.mid(hash)));
    m_browser->setFocus();
}

void SOHelpViewer::slotReadyRead() {
    // Every complete line of the arrival is a key; a second key in the same arrival must
    // not wait for more data that may never come.
    const QList<QByteArray> lines = m_keyLines.feed(m_link->readAll());
    for (const QByteArray &line : lines)
        takeKeyLine(line);
}

void SOHelpViewer::takeKeyLine(const QByteArray &line) {
    // Logs each key to stderr under the name of its caller.
    fprintf(stderr, "SOHelpViewer::slotReadyRead: got key [%s]\n", line.constData());
    // The window is brought forward before the key's page is shown. The line is read as Latin-1
    // and trimmed, so "  $Index " becomes "$Index".
    raise();
    activateWindow();
    setFocus();
    setHelpKey(QString::fromLatin1(line).trimmed());
}

void SOHelpViewer::slotLinkClosed() {
    if (!m_linkOpened)
        return; // a link that never opened leaves the viewer alone
    // After a real session, the application closing the link ends the help program too.
    saveSettings();
    quitApplication();
}

void SOHelpViewer::slotFileExit() {
    // Exit takes the same save-then-quit path as a closed link.
    saveSettings();
    quitApplication();
}

void SOHelpViewer::quitApplication() {
    // Queued, so that a request made before the event loop runs still ends it.
    QMetaObject::invokeMethod(qApp, &QCoreApplication::quit, Qt::QueuedConnection);
}

void SOHelpViewer::slotHelpAbout() {
    QMessageBox box(QMessageBox::NoIcon, QStringLiteral("Velloran Pro"),
                    QStringLiteral("Velloran Pro Help ........."), QMessageBox::Ok, this);
    // The box is modal and blocks until it is dismissed.
    box.exec();
}

void SOHelpViewer::closeEvent(QCloseEvent *event) {
    // Saves before the base class handles the close; the destructor saves once more later.
    saveSettings();
    QMainWindow::closeEvent(event);
}
