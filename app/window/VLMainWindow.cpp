/*
 * The program's main window: a horizontal splitter puts the mail list and preview (stacked in a
 * vertical splitter) beside a side panel, with a menu bar, a toolbar and window-wide keys all
 * driven by VLAction objects built here. The stored layout is read the first time the window is
 * shown and written back when it is destroyed. Close and minimise go through VLWindowRules, which
 * weighs the options and whether a tray icon is docked, and the tray itself is built by
 * slotStartup. Busy signals from the mailbox queue and from the list's processing run enable or
 * disable the actions and start or stop the periodic check timer. Dialogs for options, tools,
 * accounts, statistics and login are opened from here.
 */
#include "app/window/VLMainWindow.h"

#include "app/desktop/RKTrayIcon.h"
#include "app/mailbox/MailBox.h"
#include "app/maillist/VLEmailMenu.h"
#include "app/maillist/VLMailLister.h"
#include "app/messages/VLMessageDisplay.h"
#include "app/messages/VLStatistics.h"
#include "app/records/vl_file_cache.h"
#include "app/records/vl_history.h"
#include "app/window/VLAccountsPopup.h"
#include "app/window/VLAction.h"
#include "app/window/VLDNSRBLLoader.h"
#include "app/window/VLSidePanel.h"
#include "app/window/VLWindowRules.h"

#include "data/store_account_list.h"
#include "data/store_list_matches.h"
#include "data/store_options.h"
#include "data/vl_peer_text.h"
#include "data/vl_settings.h"
#include "dialogs/accounts/dialog_account_list.h"
#include "dialogs/application/dialog_about.h"
#include "dialogs/application/vl_maker_url.h"
#include "dialogs/framework/open_url.h"
#include "dialogs/framework/vl_help.h"
#include "dialogs/framework/vl_sound_player.h"
#include "dialogs/options/dialog_options.h"
#include "dialogs/options/panel_options_general.h"
#include "dialogs/tools/dialog_tools.h"

#include <QApplication>
#include <QCloseEvent>
#include <QLabel>
#include <QMenuBar>
#include <QMessageBox>
#include <QPixmap>
#include <QProcess>
#include <QScreen>
#include <QShortcut>
#include <QSplitter>
#include <QThread>
#include <QToolBar>
#include <QToolButton>
#include <QWidgetAction>

#include <cstdio>

namespace {

// Settings group holding every layout key, read by restoreLayout and written by saveLayout.
const QString kGroup = QStringLiteral("mainwindow");
// The summary timer fires every 3,600,000 ms, which is one hour; a one-shot five seconds after
// construction means a due summary does not wait that first hour.
constexpr int kSummaryPeriodMs = 3'600'000;
constexpr int kFirstSummaryMs = 5'000;

// Loads from the Qt resource prefix ":/vlImages/"; a name with no such resource gives a null
// pixmap.
QPixmap image(const QString &name) {
    return QPixmap(QStringLiteral(":/vlImages/") + name);
}

// Builds the icon from four images named after base: for "Stop" it reads largeStopActive.png,
// largeStopDisabled.png, smallStopActive.png and smallStopDisabled.png. A null base gives an empty
// icon, which is how menu-only actions get no picture.
QIcon actionIcon(const char *base) {
    QIcon icon;
    if (!base)
        return icon;
    const QString b = QString::fromLatin1(base);
    const QPixmap largeActive = image(QStringLiteral("large%1Active.png").arg(b));
    const QPixmap largeDisabled = image(QStringLiteral("large%1Disabled.png").arg(b));
    const QPixmap smallActive = image(QStringLiteral("small%1Active.png").arg(b));
    const QPixmap smallDisabled = image(QStringLiteral("small%1Disabled.png").arg(b));
    // The active images serve both Normal and Active modes, and both sizes go into one icon, so
    // QIcon can pick the one nearest the 16 or 32 pixel size the toolbar asks for.
    for (const QPixmap &p : {smallActive, largeActive}) {
        icon.addPixmap(p, QIcon::Normal, QIcon::Off);
        icon.addPixmap(p, QIcon::Active, QIcon::Off);
    }
    icon.addPixmap(smallDisabled, QIcon::Disabled, QIcon::Off);
    icon.addPixmap(largeDisabled, QIcon::Disabled, QIcon::Off);
    return icon;
}

// Splitter sizes as strings, for example {"600", "200"}, the form restoreLayout turns back into
// numbers with intsOf.
QStringList sizesOf(const QSplitter *splitter) {
    QStringList out;
    for (int size : splitter->sizes())
        out << QString::number(size);
    return out;
}

// A string that is not a number becomes 0 under QString::toInt.
QList<int> intsOf(const QStringList &list) {
    QList<int> out;
    for (const QString &s : list)
        out << s.toInt();
    return out;
}

// Entry i as a number, or 0 when the list is shorter, so the restore log line can print sizes even
// when none were stored.
int entry(const QStringList &list, int i) {
    return i < list.size() ? list[i].toInt() : 0;
}

} // namespace

// Construction order fixes splitter indexes: in m_lr the vertical m_tb is index 0 and the side
// panel index 1, and in m_tb the list sits above the display; the stretch factors below depend on
// this.
VLMainWindow::VLMainWindow()
    : m_lr(new QSplitter(Qt::Horizontal, this)), m_tb(new QSplitter(Qt::Vertical, m_lr)),
      m_lister(new VLMailLister(m_tb, "maillister")),
      m_display(new VLMessageDisplay(m_tb, false, "messagedisplay")),
      m_side(new VLSidePanel(m_lr, "sidepanel")), m_toolbar(addToolBar(QStringLiteral("toolbar"))) {
    m_lr->setObjectName(QStringLiteral("lr"));
    m_tb->setObjectName(QStringLiteral("tb"));
    setCentralWidget(m_lr);
    // Room the window gains goes to the mail list; the side panel keeps about its own width
    // until the user moves the divider.
    m_lr->setStretchFactor(0, 1);
    m_lr->setStretchFactor(1, 0);
    m_toolbar->setObjectName(QStringLiteral("toolbar"));

    // setupActions ends by calling slotMailBoxBusy(false), which puts the actions into their idle
    // state and may already start the check timer from the stored options.
    setupActions();
    setupAccelerators();
    // Hands the engine the current server list once; follow only reacts to later changes of the
    // tools store.
    loadDNSRBL();
    // Every change of the spam tools hands the servers over again, so one switched off
    // stops being asked at once.
    VLDNSRBLLoader::follow(this);

    // Choosing a row in the list shows it in the preview; a list with no current message clears
    // the preview through slotClearMessageDisplay.
    connect(m_lister, &VLMailLister::sigCurrentMsg, m_display, &VLMessageDisplay::slotCurrentMsg);
    connect(m_lister, &VLMailLister::sigNewMail, this, &VLMainWindow::slotNewMail);
    connect(m_lister, &VLMailLister::sigNoMessage, this, &VLMainWindow::slotClearMessageDisplay);
    connect(&m_summaryTimer, &QTimer::timeout, this, &VLMainWindow::slotSendSummary);
    connect(&m_checkTimer, &QTimer::timeout, this, &VLMainWindow::slotCheckMailTimed);
    MailBox *box = MailBox::self();
    // The queue's busy signal reaches the window through the list, not the mailbox; it feeds
    // m_queueBusy, which showBusy and busy read.
    connect(m_lister, &VLMailLister::sigQueueBusy, this, &VLMainWindow::slotMailBoxBusy);
    connect(m_lister, &VLMailLister::sigProcessing, this, &VLMainWindow::processingChanged);
    connect(box, &MailBox::sigError, this, &VLMainWindow::slotMailBoxError);
    connect(box, &MailBox::sigLoginRefused, this, &VLMainWindow::slotLoginRefused);
    connect(box, &MailBox::sigSinceTimeout, m_lister, &VLMailLister::slotSinceTimeout);

    // Both the hourly timer and the early one-shot go through slotSendSummary, where sendIfDue
    // decides whether anything is sent.
    m_summaryTimer.start(kSummaryPeriodMs);
    QTimer::singleShot(kFirstSummaryMs, this, &VLMainWindow::slotSendSummary);

    setWindowTitle(QStringLiteral("%1 %2").arg(QStringLiteral("Velloran Pro"), QStringLiteral("V2.0.0")));
}

// Saves the layout only if it was restored, then frees the tray; m_trayMenu was made with no
// parent in slotStartup, so nothing else deletes it, and the tray built on it goes first.
VLMainWindow::~VLMainWindow() {
    std::fprintf(stderr, "VLMainWindow::~VLMainWindow: lastRect=(%d,%d,%d,%d) max=%d\n", m_lastRect.x(),
                 m_lastRect.y(), m_lastRect.width(), m_lastRect.height(), int(m_isMaximized));
    // A window never shown never read the stored layout: writing its defaults would lose it.
    if (m_layoutRestored)
        saveLayout();
    delete m_tray;
    m_tray = nullptr;
    delete m_trayMenu;
}

// The geometry stored is m_lastRect, the normal rectangle even while maximised, as four strings
// (x, y, width, height); the maximised flag goes beside it so restore can reapply it.
void VLMainWindow::saveLayout() const {
    VLSettings settings;
    settings.beginGroup(kGroup);
    settings.setValue(QStringLiteral("geometry"),
                      QStringList{QString::number(m_lastRect.x()), QString::number(m_lastRect.y()),
                                  QString::number(m_lastRect.width()), QString::number(m_lastRect.height())});
    settings.setValue(QStringLiteral("maximized"), m_isMaximized);
    // A hidden panel has no sizes worth keeping: the ones stored while it was shown stay.
    if (m_sideShown)
        settings.setValue(QStringLiteral("splitlr"), sizesOf(m_lr));
    if (m_previewShown)
        settings.setValue(QStringLiteral("splittb"), sizesOf(m_tb));
    // The shown flags are always written, whereas the splitter sizes above are written only for
    // panes on screen.
    settings.setValue(QStringLiteral("preview"), m_previewShown);
    settings.setValue(QStringLiteral("side"), m_sideShown);
    settings.endGroup();
}

// Every action is parented to the window and kept in m_allActions, which configureToolButtons
// walks to find the ones on the toolbar. An empty toolTip leaves Qt's default, the action's text;
// a null slot leaves the action unconnected.
VLAction *VLMainWindow::makeAction(const char *iconBase, const QString &text, const QString &toolTip,
                                   const QKeySequence &key, const char *name, void (VLMainWindow::*slot)()) {
    auto *action = new VLAction(actionIcon(iconBase), text, key, this, QString::fromLatin1(name));
    if (!toolTip.isEmpty())
        action->setToolTip(toolTip);
    if (slot)
        connect(action, &QAction::triggered, this, slot);
    m_allActions.append(action);
    return action;
}

void VLMainWindow::setupActions() {
    // For example ctrl(Qt::Key_D) gives Ctrl+D.
    const auto ctrl = [](Qt::Key key) { return QKeySequence(Qt::CTRL | key); };
    m_checkMail =
        makeAction("CheckMail", QStringLiteral("Check Mail"), QStringLiteral("Check default mail accounts"),
                   ctrl(Qt::Key_D), "checkMail", &VLMainWindow::slotCheckMail);
    m_processMail = makeAction("ProcessMail", QStringLiteral("Process mail"),
                               QStringLiteral("Start deleting and bouncing marked email"), ctrl(Qt::Key_M),
                               "processMail", &VLMainWindow::slotProcessMail);
    m_stopProcessing =
        makeAction("Stop", QStringLiteral("Stop processing"), QStringLiteral("Stop current process"),
                   QKeySequence(), "stopProcessing", &VLMainWindow::slotStopProcessing);
    m_launchClient =
        makeAction("MailProgram", QStringLiteral("Launch mail client"), QStringLiteral("Launch mail client"),
                   ctrl(Qt::Key_L), "launchClient", &VLMainWindow::slotLaunchClient);
    // Actions from here with a null icon base live only in menus and carry no picture.
    m_exit = makeAction(nullptr, QStringLiteral("Exit"), QString(), ctrl(Qt::Key_Q), "exit",
                        &VLMainWindow::slotExit);
    m_viewPreview = makeAction(nullptr, QStringLiteral("Show/hide preview panel"), QString(), ctrl(Qt::Key_P),
                               "viewPreview", &VLMainWindow::slotViewPreview);
    m_viewSide = makeAction(nullptr, QStringLiteral("Show/hide filter dock"), QString(), ctrl(Qt::Key_F),
                            "viewSide", &VLMainWindow::slotViewSide);
    m_showHidden = makeAction(nullptr, QStringLiteral("Show 'hidden' mail"), QString(), ctrl(Qt::Key_H),
                              "showHidden", &VLMainWindow::slotShowHidden);
    m_accountsSetup = makeAction(nullptr, QStringLiteral("Accounts setup"), QString(), QKeySequence(),
                                 "accountsSetup", &VLMainWindow::slotAccountsSetup);
    m_spamTools =
        makeAction("Settings", QStringLiteral("Spam tools"), QStringLiteral("Spam elimination tools"),
                   ctrl(Qt::Key_T), "spamTools", &VLMainWindow::slotShowTools);
    m_statistics = makeAction(nullptr, QStringLiteral("Statistics"), QStringLiteral("Statistics"),
                              ctrl(Qt::Key_S), "statistics", &VLMainWindow::slotStatistics);
    m_mailLog = makeAction("Recycle", QStringLiteral("Mail Log"), QStringLiteral("Mail log"), ctrl(Qt::Key_R),
                           "maillog", &VLMainWindow::slotMailLog);
    m_showOptions = makeAction(nullptr, QStringLiteral("Options"), QString(), ctrl(Qt::Key_O), "showOptions",
                               &VLMainWindow::slotShowOptions);
    m_helpContents = makeAction(nullptr, QStringLiteral("Contents"), QString(), QKeySequence(),
                                "helpContents", &VLMainWindow::slotHelpContents);
    m_helpIndex = makeAction(nullptr, QStringLiteral("Index"), QString(), QKeySequence(), "helpIndex",
                             &VLMainWindow::slotHelpIndex);
    m_helpAbout = makeAction(nullptr, QStringLiteral("About"), QString(), QKeySequence(), "helpAbout",
                             &VLMainWindow::slotHelpAbout);

    // Both images go into both modes; the window icon size decides which one the logo button
    // shows.
    QIcon logo;
    for (QIcon::Mode mode : {QIcon::Normal, QIcon::Active}) {
        logo.addPixmap(image(QStringLiteral("linuxLogo.png")), mode, QIcon::Off);
        logo.addPixmap(image(QStringLiteral("miniLogo.png")), mode, QIcon::Off);
    }
    // The logo action has empty text, which configureToolButtons uses to keep its button
    // icon-only.
    m_brindlecot = new VLAction(logo, QString(), QKeySequence(), this, QStringLiteral("brindlecot"));
    connect(m_brindlecot, &QAction::triggered, this, &VLMainWindow::slotBrindlecot);
    m_allActions.append(m_brindlecot);

    // Preview and side start checked here; restoreLayout later sets both to the stored values on
    // first show.
    for (VLAction *toggle : {m_viewPreview, m_viewSide, m_showHidden})
        toggle->setCheckable(true);
    m_viewPreview->setChecked(true);
    m_viewSide->setChecked(true);
    m_showHidden->setChecked(false);

    // showBusy disables the m_idleEnabled actions while busy and enables m_stopProcessing only
    // then; Exit, the view toggles and the help entries are in neither list, so busy state never
    // touches them.
    m_idleEnabled = {m_checkMail, m_processMail, m_launchClient, m_showHidden, m_accountsSetup,
                     m_spamTools, m_statistics,  m_mailLog,      m_showOptions};
    m_busyEnabled = {m_stopProcessing};

    QMenuBar *bar = menuBar();
    QMenu *file = bar->addMenu(QStringLiteral("&File"));
    file->setObjectName(QStringLiteral("fileMenu"));
    QMenu *view = bar->addMenu(QStringLiteral("&View"));
    view->setObjectName(QStringLiteral("viewMenu"));
    // The Email menu is built over the list's own command object; it only shows the keys, which
    // setupAccelerators binds.
    m_emailMenu = new VLEmailMenu(this, m_lister->commands());
    m_emailMenu->setTitle(QStringLiteral("&Email"));
    m_emailMenu->setObjectName(QStringLiteral("emailMenu"));
    bar->addMenu(m_emailMenu);
    QMenu *tools = bar->addMenu(QStringLiteral("&Tools"));
    tools->setObjectName(QStringLiteral("toolsMenu"));
    QMenu *help = bar->addMenu(QStringLiteral("&Help"));
    help->setObjectName(QStringLiteral("helpMenu"));

    // An action gains its toolbar button only here, and toolButton() returns null before that, so
    // the check-mail popup and configureToolButtons must come after these lines.
    m_toolbar->addAction(m_checkMail);
    m_toolbar->addAction(m_stopProcessing);
    m_toolbar->addAction(m_processMail);
    m_toolbar->addSeparator();
    m_toolbar->addAction(m_launchClient);
    m_toolbar->addSeparator();
    m_toolbar->addAction(m_spamTools);
    m_toolbar->addAction(m_mailLog);
    // An empty stretch pushes the logo to the toolbar's right-hand end.
    auto *stretch = new QWidget(m_toolbar);
    stretch->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    m_toolbar->addWidget(stretch);
    m_toolbar->addAction(m_brindlecot);

    file->addActions({m_processMail, m_launchClient});
    file->addSeparator();
    file->addAction(m_exit);
    view->addActions({m_viewPreview, m_viewSide});
    view->addSeparator();
    view->addAction(m_showHidden);
    tools->addActions({m_accountsSetup, m_spamTools, m_showOptions, m_statistics, m_mailLog});
    help->addActions({m_helpContents, m_helpIndex, m_helpAbout});

    // With MenuButtonPopup the button's main part runs Check Mail and its arrow opens the accounts
    // list, whose choice comes back through slotCheckAccount as a selector.
    if (QToolButton *button = m_checkMail->toolButton()) {
        m_accounts = new VLAccountsPopup(this, QStringLiteral("accounts"));
        button->setMenu(m_accounts);
        button->setPopupMode(QToolButton::MenuButtonPopup);
        connect(m_accounts, &VLAccountsPopup::sigCheckAccount, this, &VLMainWindow::slotCheckAccount);
    }

    // Sizes and captions are applied once the toolbar exists; slotMailBoxBusy(false) then sets
    // every action to its idle state for the start.
    configureToolButtons();
    slotMailBoxBusy(false);
}

void VLMainWindow::setupAccelerators() {
    // The only window-wide bindings of these keys: the "&Email" menu only shows them, since
    // two live bindings of one key would cancel each other out. A key acts on the rows chosen
    // when it is pressed.
    VLRowCommands *commands = m_lister->commands();
    // Entries whose key is 0 have no binding and get no shortcut.
    for (const VLRowCommands::Entry &entry : VLRowCommands::entries()) {
        if (entry.key == 0)
            continue;
        // With WindowShortcut the key works whenever this window or any widget in it has focus,
        // not only the list.
        auto *shortcut = new QShortcut(QKeySequence(entry.key), this);
        shortcut->setContext(Qt::WindowShortcut);
        // The list is the context object, so the binding ends with it; the command is captured by
        // value for each entry, while commands is the one object all share.
        connect(shortcut, &QShortcut::activated, m_lister,
                [commands, command = entry.command] { commands->run(command); });
        m_accelerators.append(shortcut);
    }
}

// Reads the display options: large buttons mean 32 pixels, otherwise 16. Called at setup and again
// after the options dialog is accepted, so a changed choice shows at once.
void VLMainWindow::configureToolButtons() {
    const DataOptionsDisplay &display = StoreOptions::options()->display;
    const int side = display.largeButtons ? 32 : 16;
    m_toolbar->setIconSize(QSize(side, side));
    // Menu-only actions have no button and are passed over.
    for (VLAction *action : std::as_const(m_allActions)) {
        QToolButton *button = action->toolButton();
        if (!button)
            continue;
        button->setIconSize(QSize(side, side));
        // The logo has no text to show beneath it.
        const bool caption = display.captionButtons && !action->text().isEmpty();
        button->setToolButtonStyle(caption ? Qt::ToolButtonTextUnderIcon : Qt::ToolButtonIconOnly);
    }
}

// Before slotStartup there is no tray, and nothing blinks.
void VLMainWindow::stopBlinking() {
    if (m_tray)
        m_tray->setBlinking(false);
}

// Restoring in the first call, before Qt shows the window, lets it appear at once with its stored
// size, position and panes; hiding saves nothing. Every show also stops the tray's blinking.
void VLMainWindow::setVisible(bool visible) {
    if (visible) {
        stopBlinking();
        if (!m_layoutRestored)
            restoreLayout();
    }
    QMainWindow::setVisible(visible);
}

// The flag is set first so later shows skip this and the destructor knows the stored layout has
// been read.
void VLMainWindow::restoreLayout() {
    m_layoutRestored = true;
    VLSettings settings;
    settings.beginGroup(kGroup);
    const QStringList geometry = settings.value(QStringLiteral("geometry")).toStringList();
    const QStringList lr = settings.value(QStringLiteral("splitlr")).toStringList();
    const QStringList tb = settings.value(QStringLiteral("splittb")).toStringList();
    // The panes shown first: the first size is asked of the content as it will show.
    m_previewShown = settings.value(QStringLiteral("preview"), true).toBool();
    m_sideShown = settings.value(QStringLiteral("side"), false).toBool();
    m_display->setVisible(m_previewShown);
    m_viewPreview->setChecked(m_previewShown);
    m_side->setVisible(m_sideShown);
    m_viewSide->setChecked(m_sideShown);
    const QScreen *screen = QGuiApplication::primaryScreen();
    QRect rect;
    // A stored size of nothing (written by a run that never showed the window) is no
    // layout to keep: such a window opens as a first start does.
    if (geometry.size() == 4 && geometry[2].toInt() > 99 && geometry[3].toInt() > 99) {
        // Without a primary screen, a 1024 by 768 desktop is assumed for clampGeometry.
        const QSize desktop = screen ? screen->geometry().size() : QSize(1024, 768);
        rect = VLWindowRules::clampGeometry(
            QRect(geometry[0].toInt(), geometry[1].toInt(), geometry[2].toInt(), geometry[3].toInt()),
            desktop);
        // The maximised flag is only taken with a usable stored size; a first start always opens
        // unmaximised.
        m_isMaximized = settings.value(QStringLiteral("maximized"), false).toBool();
    } else {
        const QRect available = screen ? screen->availableGeometry() : QRect(0, 0, 1024, 768);
        // The splitters keep no layout that would hear of the panes shown or hidden above.
        centralWidget()->updateGeometry();
        // The first size comes from the window's size hint, fitted by VLWindowRules::firstGeometry
        // into the screen's free area.
        rect = VLWindowRules::firstGeometry(sizeHint(), available);
        m_isMaximized = false;
    }
    std::fprintf(stderr, "VLMainWindow::restoreLayout: lastRect=(%d,%d,%d,%d) max=%d lr=(%d,%d) tb=(%d,%d)\n",
                 rect.x(), rect.y(), rect.width(), rect.height(), int(m_isMaximized), entry(lr, 0),
                 entry(lr, 1), entry(tb, 0), entry(tb, 1));
    // While the window is still hidden, rememberGeometry ignores the move and resize events these
    // calls cause, so m_lastRect is set here directly.
    resize(rect.size());
    move(rect.topLeft());
    m_lastRect = rect;
    // The maximised bit is added to whatever state the window already has.
    if (m_isMaximized)
        setWindowState(windowState() | Qt::WindowMaximized);

    settings.endGroup();
    // Splitter sizes are applied only when both lists hold exactly two entries; otherwise the
    // splitters keep their own division.
    if (lr.size() == 2 && tb.size() == 2) {
        m_lr->setSizes(intsOf(lr));
        m_tb->setSizes(intsOf(tb));
    }
}

// Called from every move and resize; a hidden or minimised window reports no rectangle worth
// keeping.
void VLMainWindow::rememberGeometry() {
    if (isHidden() || isMinimized())
        return;
    // Maximised, the window's own rectangle is the screen's: the normal one is kept.
    m_isMaximized = isMaximized();
    if (!m_isMaximized)
        m_lastRect = QRect(pos(), size());
}

void VLMainWindow::moveEvent(QMoveEvent *event) {
    QMainWindow::moveEvent(event);
    rememberGeometry();
}

void VLMainWindow::resizeEvent(QResizeEvent *event) {
    QMainWindow::resizeEvent(event);
    rememberGeometry();
}

// m_exiting comes from slotExit, so the same close box can mean quit, hide into the tray or
// minimise, as VLWindowRules::decide answers.
void VLMainWindow::closeEvent(QCloseEvent *event) {
    const DataOptionsGeneral &general = StoreOptions::options()->general;
    VLWindowRules::WindowState state;
    state.exiting = m_exiting;
    state.minimizeOnClose = general.minimizeOnClose;
    state.docked = m_tray && m_tray->isDocked();
    switch (VLWindowRules::decide(VLWindowRules::WindowEvent::Close, state)) {
    case VLWindowRules::WindowAction::Quit:
        // The tray goes before the window closes, so its icon does not stay behind.
        delete m_tray;
        m_tray = nullptr;
        QMainWindow::closeEvent(event);
        event->accept();
        // The application does not end with its last window (a box closed while the window
        // sits in the tray must not end it): the real close ends it here. Outside a running
        // loop there is nothing to end, and exit() would make every later loop return at once.
        if (QThread::currentThread()->loopLevel() > 0)
            QCoreApplication::exit(0);
        return;
    case VLWindowRules::WindowAction::Hide:
        // Ignoring the event keeps the window alive; hide() puts it away until the tray brings it
        // back.
        event->ignore();
        hide();
        return;
    default:
        // Without a tray to come back from, the window is only minimised.
        event->ignore();
        showMinimized();
        return;
    }
}

// Activation stops the tray's blinking, as showing does in setVisible.
bool VLMainWindow::event(QEvent *event) {
    if (event->type() == QEvent::WindowActivate) {
        std::fprintf(stderr, "VLMainWindow::event: QEvent::WindowActivate\n");
        stopBlinking();
    } else if (event->type() == QEvent::WindowStateChange) {
        std::fprintf(stderr, "VLMainWindow::event: WSC: %08x min=%d\n", unsigned(windowState()),
                     int(isMinimized()));
        // Maximised or not is known only from a window on screen: window managers report a
        // minimised one with or without the flag it will come back with.
        if (!isHidden() && !isMinimized())
            m_isMaximized = isMaximized();
        VLWindowRules::WindowState state;
        state.systrayOnMinimize = StoreOptions::options()->general.systrayOnMinimize;
        state.docked = m_tray && m_tray->isDocked();
        // The hide is queued with a zero-delay timer, so it runs after QMainWindow::event below
        // has handled the state change.
        if (isMinimized() && VLWindowRules::decide(VLWindowRules::WindowEvent::Minimised, state) ==
                                 VLWindowRules::WindowAction::Hide)
            QTimer::singleShot(0, this, &VLMainWindow::slotHideWindow);
    }
    return QMainWindow::event(event);
}

void VLMainWindow::slotHideWindow() {
    hide();
}

// The minimised bit is cleared first; then the window comes back maximised or normal as
// m_isMaximized last recorded, and raise and activate bring it to the front.
void VLMainWindow::restore() {
    setWindowState(windowState() & ~Qt::WindowMinimized);
    if (m_isMaximized)
        showMaximized();
    else
        showNormal();
    raise();
    activateWindow();
}

// Reached from a tray click and from the tray menu's Show/Hide entry.
void VLMainWindow::slotShowOrHide() {
    std::fprintf(
        stderr, "VLMainWindow::slotShowOrHide: ws=%04x ws_min=%d isVisible=%d isHidden=%d m_isMaximized=%d\n",
        unsigned(windowState()), int(isMinimized()), int(isVisible()), int(isHidden()), int(m_isMaximized));
    // A window hidden into the tray by a close is not minimised, yet is just as far away.
    if (isMinimized() || isHidden())
        restore();
    else
        showMinimized();
}

// Acts only when the tray goes away; a window the rules send to ShowMinimised is shown minimised,
// since there is no icon left to restore it from.
void VLMainWindow::slotDockedChanged(bool docked) {
    VLWindowRules::WindowState state;
    state.docked = docked;
    state.hidden = isHidden();
    if (docked || VLWindowRules::decide(VLWindowRules::WindowEvent::TrayLost, state) !=
                      VLWindowRules::WindowAction::ShowMinimised)
        return;
    std::fprintf(stderr, "VLMainWindow::slotDockedChanged: the tray went; showing the window minimised\n");
    showMinimized();
}

// The flag makes closeEvent's rules treat this close as quitting rather than as the close box.
void VLMainWindow::slotExit() {
    m_exiting = true;
    close();
}

// m_previewShown is what saveLayout reads, both as the stored flag and to decide whether the
// vertical split is written.
void VLMainWindow::slotViewPreview() {
    m_previewShown = m_viewPreview->isChecked();
    m_display->setVisible(m_previewShown);
}

void VLMainWindow::slotViewSide() {
    m_sideShown = m_viewSide->isChecked();
    m_side->setVisible(m_sideShown);
}

void VLMainWindow::slotShowHidden() {
    // The list applies the toggle's new checked state itself.
    m_lister->showHiddenEmails(m_showHidden->isChecked());
}

void VLMainWindow::slotClearMessageDisplay() {
    m_display->clear();
}

// Refused while the queue or processing is busy; the log line is the only trace of the refusal.
void VLMainWindow::slotShowOptions() {
    if (busy()) {
        std::fprintf(stderr, "VLMainWindow::slotShowOptions: busy; not opened\n");
        return;
    }
    m_lister->saveTableWidths();
    DialogOptions dialog(this, "options");
    dialog.loadFromStore();
    // The Summary tab's two buttons act at once, whatever OK or Cancel says later.
    // The log and the recycle bin are the queue's and processing's while they work: a copy
    // the bin loses then may be of a message whose delete is on its way.
    const auto heldNow = [this, &dialog](const QString &what) {
        if (!busy())
            return false;
        std::fprintf(stderr, "VLMainWindow::slotShowOptions: %s waits; mail is being processed\n",
                     qPrintable(what));
        VLPeerText::warning(
            &dialog, QStringLiteral("Velloran Pro"),
            QStringLiteral("%1 cannot be done while mail is being checked or processed. Please try again "
                           "once it has finished.")
                .arg(what));
        return true;
    };
    connect(&dialog, &DialogOptions::sigClearLogs, this, [heldNow] {
        if (heldNow(QStringLiteral("Clearing the message logs")))
            return;
        VLHistory *history = VLHistory::self();
        // After clearing, the empty log is written out keeping the configured number of days; the
        // empty callback asks for nothing when that is done.
        history->clear();
        history->dumpLaterKeepingDays(StoreOptions::options()->summary.keepLogFor,
                                      QCoreApplication::instance(), [] {});
    });
    connect(&dialog, &DialogOptions::sigEmptyBin, this, [heldNow] {
        if (heldNow(QStringLiteral("Emptying the recycle bin")))
            return;
        // A size limit of 0 leaves the recycle bin empty.
        VLFileCache::self()->trimToSize(0);
    });
    // A cancelled dialog saves nothing, though a clear or empty done through its buttons has
    // already happened.
    if (dialog.exec() != QDialog::Accepted)
        return;
    // A save error is only logged; the window still applies the options that are in the store.
    const QString error = dialog.saveToStore();
    if (!error.isEmpty())
        std::fprintf(stderr, "VLMainWindow::slotShowOptions: %s\n", qPrintable(error));
    configureToolButtons();
    const DataOptionsGeneral &general = StoreOptions::options()->general;
    // The new period option takes effect at once: the timer restarts with the stored interval or
    // stops.
    if (general.checkPeriodically)
        startCheckTimer();
    else
        m_checkTimer.stop();
}

void VLMainWindow::slotShowTools() {
    DialogTools dialog(this, "tools");
    dialog.loadFromStore();
    if (dialog.exec() != QDialog::Accepted)
        return;
    dialog.saveToStore();
    // The friends list and the blacklist are saved separately after the tools dialog; an error in
    // one is logged and the other is still saved.
    for (Store *store : {static_cast<Store *>(StoreListEmailMatch::friends()),
                         static_cast<Store *>(StoreListEmailMatch::blacklist())}) {
        const QString error = store->saveToStore();
        if (!error.isEmpty())
            std::fprintf(stderr, "VLMainWindow::slotShowTools: %s\n", qPrintable(error));
    }
}

void VLMainWindow::slotAccountsSetup() {
    DialogAccountList dialog(this, "accountList");
    dialog.loadFromStore();
    if (dialog.exec() != QDialog::Accepted)
        return;
    // As with the options, a save error goes only to the log.
    const QString error = dialog.saveToStore();
    if (!error.isEmpty())
        std::fprintf(stderr, "VLMainWindow::slotAccountsSetup: %s\n", qPrintable(error));
}

void VLMainWindow::slotStatistics() {
    openStatistics("statistics");
}

void VLMainWindow::slotMailLog() {
    openStatistics("maillog");
}

// The name passed in tells VLStatistics which view to build, "statistics" or "maillog".
void VLMainWindow::openStatistics(const char *name) {
    // Everything the dialog shows is the mail log's: at the start of a session the log may
    // still be being read, and the dialog opens once it is in. Asked for again meanwhile, it
    // opens once.
    if (m_statisticsAsked)
        return;
    // Two clicks before the log is in give one dialog: the second sees the flag and returns.
    m_statisticsAsked = true;
    VLHistory::self()->whenReady(this, [this, name] {
        // Not within the call that says the log is in: those waiting behind this one (the
        // rows of a check held for the log) are called from there too, and would wait for the
        // dialog to close.
        QTimer::singleShot(0, this, [this, name] {
            // The flag is cleared before exec, so while this modal dialog is up a further request
            // is accepted and waits behind it.
            m_statisticsAsked = false;
            // The dialog has no parent window, so it is not tied to this window's position.
            VLStatistics dialog(nullptr, name);
            dialog.exec();
        });
    });
}

void VLMainWindow::slotHelpContents() {
    std::fprintf(stderr, "VLMainWindow::slotHelpContents: called\n");
    VLHelp::self()->showContents();
}

void VLMainWindow::slotHelpIndex() {
    std::fprintf(stderr, "VLMainWindow::slotHelpIndex: called\n");
    VLHelp::self()->showIndex();
}

void VLMainWindow::slotHelpAbout() {
    std::fprintf(stderr, "VLMainWindow::slotHelpAbout: called\n");
    DialogAbout dialog(this, "about");
    dialog.exec();
}

void VLMainWindow::slotBrindlecot() {
    openURL(this, vlMakerURL());
}

// ---- Mail checks, processing and the summary ----

void VLMainWindow::checkMail(bool timed, bool all) {
    MailBox *box = MailBox::self();
    for (const DataAccount &account : std::as_const(StoreAccountList::accounts()->accountList))
        if (all || account.inDefault())
            box->download(account, timed);
    box->go();
}

// Reached from the toolbar, the menu, the keys and the tray menu.
void VLMainWindow::slotCheckMail() {
    // Held while busy wherever it is offered; a click already on its way asks here.
    if (busy()) {
        std::fprintf(stderr, "VLMainWindow::slotCheckMail: busy; no check\n");
        return;
    }
    checkMail(false, false);
}

void VLMainWindow::slotCheckMailTimed() {
    // A timed check looks at the mailbox and processing, not m_queueBusy, and is simply skipped
    // when either is busy.
    const bool busy = MailBox::self()->busy() || processing();
    std::fprintf(stderr, "VLMainWindow::slotCheckMailTimed: busy=%d\n", int(busy));
    if (!busy)
        checkMail(true, false);
}

void VLMainWindow::slotCheckAccount(const QString &selector) {
    std::fprintf(stderr, "VLMainWindow::slotCheckAccount: [%s]\n", qPrintable(selector));
    // No check joins a processing run: its idle end would be taken for the run's.
    if (processing()) {
        std::fprintf(stderr, "VLMainWindow::slotCheckAccount: processing; no check\n");
        return;
    }
    // The two selectors go through checkMail like the toolbar button; only a single named account
    // below waits for an idle mailbox.
    if (selector == kDefaultAccountsSelector) {
        checkMail(false, false);
        return;
    }
    if (selector == kAllAccountsSelector) {
        checkMail(false, true);
        return;
    }
    MailBox *box = MailBox::self();
    if (box->busy())
        return;
    // The first account whose name equals the selector is checked; a name that matches none does
    // nothing.
    for (const DataAccount &account : std::as_const(StoreAccountList::accounts()->accountList)) {
        if (account.name() == selector) {
            box->download(account, false);
            box->go();
            return;
        }
    }
}

// VLWindowRules decides whether to start the timer; it returns a period only when it did, and only
// then is the period logged.
void VLMainWindow::startCheckTimer() {
    const DataOptionsGeneral &general = StoreOptions::options()->general;
    if (const auto period =
            VLWindowRules::startCheckTimer(m_checkTimer, general.checkPeriodically, general.checkInterval))
        std::fprintf(stderr, "VLMainWindow::startCheckTimer: period=%d\n", *period);
}

// Once the queue is idle the check timer restarts, unless a processing run is still on; then
// processingChanged restarts it when the run ends.
void VLMainWindow::slotMailBoxBusy(bool busy) {
    std::fprintf(stderr, "VLMainWindow::slotMailBoxBusy: busy=%d\n", int(busy));
    m_queueBusy = busy;
    showBusy();
    if (busy)
        return;
    // A waiting login keeps the queue busy: idle now means it was stopped.
    dropLoginPrompt();
    if (!processing())
        startCheckTimer();
}

bool VLMainWindow::processing() const {
    return m_lister->processing();
}

bool VLMainWindow::busy() const {
    // Used by the user-facing commands to refuse work while any of the three is on.
    return m_queueBusy || MailBox::self()->busy() || processing();
}

void VLMainWindow::showBusy() {
    // Unlike busy(), this ignores MailBox::busy() and reads the flag the list last reported.
    const bool busy = m_queueBusy || processing();
    for (VLAction *action : std::as_const(m_busyEnabled))
        action->setEnabled(busy);
    for (VLAction *action : std::as_const(m_idleEnabled))
        action->setEnabled(!busy);
    for (QAction *action : std::as_const(m_trayIdleEnabled))
        action->setEnabled(!busy);
    // Only stopped here; slotMailBoxBusy and processingChanged start the timer again once both
    // queue and run are idle.
    if (busy)
        m_checkTimer.stop();
}

// Ending a run settles the list first, and the check timer restarts only if the queue is idle too.
void VLMainWindow::processingChanged(bool running) {
    std::fprintf(stderr, "VLMainWindow::processingChanged: running=%d\n", int(running));
    showBusy();
    if (running)
        return;
    processComplete();
    if (!m_queueBusy)
        startCheckTimer();
}

void VLMainWindow::slotProcessMail() {
    // Processing is a user action, so any new-mail blinking stops.
    stopBlinking();
    // The run ends by itself (sigProcessing), once the servers are done with it.
    m_lister->processMail();
}

void VLMainWindow::slotStopProcessing() {
    // The list's run and the mailbox queue are both told to stop; each then reports its own idle
    // signal.
    m_lister->stopProcessing();
    MailBox::self()->stop();
}

void VLMainWindow::processComplete() {
    // The list first comes to rest: rows whose deletion the servers reported still wait for
    // their batch, and the mail program must not start on messages that are gone.
    m_lister->settleProcessing();
    const bool any = m_lister->anyEmails();
    std::fprintf(stderr, "VLMainWindow::processComplete: any=%d\n", int(any));
    const DataOptionsGeneral &general = StoreOptions::options()->general;
    if (general.minimiseAfterProcess) {
        // The maximised state is taken before minimising, so restore later brings the window back
        // as it was.
        m_isMaximized = isMaximized();
        showMinimized();
    }
    // The client starts only when mail is left in the list, the option asks for it and a command
    // is set.
    if (any && general.launchAfterProcess && !general.emailClient().isEmpty())
        slotLaunchClient();
}

void VLMainWindow::slotLaunchClient() {
    const QString command = StoreOptions::options()->general.emailClient();
    if (command.isEmpty()) {
        warn(QStringLiteral("Velloran Pro"),
             QStringLiteral("An email client application has not been registered with\n"
                            "Velloran, so Velloran is unable complete your request.\n"
                            "Please refer to the Options Dialog, General Options, and set an\n"
                            "email client application."));
        return;
    }
    // The command runs through "sh -c", so it may carry arguments and shell syntax; its output is
    // discarded, and the process, parented to the window, deletes itself when it finishes.
    auto *process = new QProcess(this);
    process->setProgram(QStringLiteral("sh"));
    process->setArguments({QStringLiteral("-c"), command});
    process->setStandardOutputFile(QProcess::nullDevice());
    process->setStandardErrorFile(QProcess::nullDevice());
    connect(process, &QProcess::errorOccurred, this, [this, process](QProcess::ProcessError error) {
        // A process that never starts emits no finished signal, so this branch deletes it instead;
        // other errors are left to the finished path.
        if (error != QProcess::FailedToStart)
            return;
        warn(QStringLiteral("Velloran Pro"), QStringLiteral("Failed to start email client"));
        process->deleteLater();
    });
    connect(process, &QProcess::finished, process, &QObject::deleteLater);
    process->start();
}

// Used for queue errors and the missing-client message; the text is the key for telling repeats
// apart.
void VLMainWindow::warn(const QString &caption, const QString &text) {
    // The same failure reported again while its box is still up says nothing new.
    if (m_shownWarnings.contains(text))
        return;
    m_shownWarnings.insert(text);
    // Opened, not run: a nested loop here would run inside the mailbox queue's own signal.
    // The text is mostly a server's: shown as typed, never laid out.
    QMessageBox *box = VLPeerText::warning(this, caption, text);
    // Once the box is closed its text is dropped, so the same failure can be shown again later.
    connect(box, &QMessageBox::finished, this, [this, text] { m_shownWarnings.remove(text); });
}

void VLMainWindow::slotMailBoxError(const QString &text) {
    warn(QStringLiteral("VelloranPro - Error fetching mail"), text);
}

// Any earlier prompt is dropped first, so at most one login dialog is open. Only POP3 and IMAP
// accounts get a prompt; any other type cancels the queue. WA_DeleteOnClose frees the prompt once
// closed.
void VLMainWindow::slotLoginRefused(const DataAccount &account, const QString &reason) {
    std::fprintf(stderr, "VLMainWindow::slotLoginRefused: %s\n", qPrintable(account.name()));
    dropLoginPrompt();
    DialogLogin *prompt = nullptr;
    if (account.type == DataAccount::POP3) {
        auto *pop3 = new DialogLoginPOP3(this, "pop3login");
        pop3->load(account.pop3.incoming);
        prompt = pop3;
    } else if (account.type == DataAccount::IMAP) {
        auto *imap = new DialogLoginIMAP(this, "imaplogin");
        imap->load(account.imap.incoming);
        prompt = imap;
    } else {
        MailBox::self()->cancel();
        return;
    }
    prompt->setReason(reason);
    prompt->setAttribute(Qt::WA_DeleteOnClose);
    // A rejected prompt cancels the queue; an accepted one retries the account with the new
    // details. The pointer is cleared either way, since the prompt is about to be deleted.
    connect(prompt, &QDialog::finished, this, [this, prompt, account](int result) {
        m_loginPrompt = nullptr;
        if (result != QDialog::Accepted) {
            MailBox::self()->cancel();
            return;
        }
        // The details go into a copy; the queue takes the prompt's fields from it.
        DataAccount details = account;
        if (auto *pop3 = qobject_cast<DialogLoginPOP3 *>(prompt))
            pop3->save(details.pop3.incoming);
        else if (auto *imap = qobject_cast<DialogLoginIMAP *>(prompt))
            imap->save(details.imap.incoming);
        MailBox::self()->retry(details);
    });
    m_loginPrompt = prompt;
    // Not exec(): the queue waits for the answer, and no loop runs inside its signal.
    prompt->open();
}

// The pointer is cleared and the prompt disconnected before it closes, so the finished handler
// neither cancels nor retries for a prompt the window itself withdrew.
void VLMainWindow::dropLoginPrompt() {
    DialogLogin *prompt = m_loginPrompt;
    if (!prompt)
        return;
    m_loginPrompt = nullptr;
    prompt->disconnect(this);
    prompt->close();
}

// The tray blinks while new mail is reported and stops when a check finds none.
void VLMainWindow::slotNewMail(bool anyMail, bool timed) {
    const DataOptionsGeneral &general = StoreOptions::options()->general;
    VLSoundPlayer *player = VLSoundPlayer::self();
    const bool available = player->isAvailable();
    // Choice 0 is "no sound"; a choice beyond the sounds found names no file.
    const QString path =
        general.newMailSound > 0 ? PanelOptionsGeneral::soundPath(general.newMailSound - 1) : QString();
    std::fprintf(stderr, "VLMainWindow::slotNewMail: anyMail=%d timed=%d sound=%d:%d:%d:%s\n", int(anyMail),
                 int(timed), int(available), int(general.playSoundOnNewMail), general.newMailSound,
                 qPrintable(path));
    if (m_tray)
        m_tray->setBlinking(anyMail);
    // Sound plays only with new mail, a working player, the option on and a file found.
    if (anyMail && available && general.playSoundOnNewMail && !path.isEmpty()) {
        std::fprintf(stderr, "VLMainWindow::slotNewMail: %s\n", qPrintable(path));
        player->play(path);
    }
}

void VLMainWindow::loadDNSRBL() {
    VLDNSRBLLoader::loadDNSRBL();
}

// Waiting for the log means a summary asked for at start counts the whole log rather than part of
// it.
void VLMainWindow::slotSendSummary() {
    // The summary is counted from the mail log, which may still be being read.
    VLHistory::self()->whenReady(this, [this] { m_summary.sendIfDue(); });
}

// The tray and its menu are built only once, on the first call; later calls only check mail or
// start the timer.
void VLMainWindow::slotStartup() {
    std::fprintf(stderr, "VLMainWindow::slotStartup: called\n");
    if (!m_tray) {
        delete m_trayMenu;
        m_trayMenu = new QMenu();
        m_trayMenu->setObjectName(QStringLiteral("trayMenu"));
        auto *title = new QLabel(QStringLiteral("VelloranPro"), m_trayMenu);
        QFont bold = title->font();
        bold.setBold(true);
        title->setFont(bold);
        title->setFrameStyle(QFrame::Panel | QFrame::Raised);
        title->setLineWidth(2);
        title->setAlignment(Qt::AlignCenter);
        // The bold title is shown as a widget inside the menu rather than as a clickable entry.
        auto *titleAction = new QWidgetAction(m_trayMenu);
        titleAction->setDefaultWidget(title);
        m_trayMenu->addAction(titleAction);
        // Options and Check Mail go into m_trayIdleEnabled, which showBusy disables while busy as
        // it does the window's own actions.
        m_trayIdleEnabled = {
            m_trayMenu->addAction(QStringLiteral("Options"), this, &VLMainWindow::slotShowOptions),
            m_trayMenu->addAction(QStringLiteral("Check Mail"), this, &VLMainWindow::slotCheckMail)};
        m_trayMenu->addSeparator();
        m_trayMenu->addAction(QStringLiteral("Show/Hide"), this, &VLMainWindow::slotShowOrHide);
        m_trayMenu->addAction(QStringLiteral("Exit"), this, &VLMainWindow::slotExit);

        m_tray = new RKTrayIcon(image(QStringLiteral("smallVLIconPos.png")),
                                image(QStringLiteral("smallVLIconNeg.png")), QStringLiteral("VelloranPro"),
                                m_trayMenu);
        m_tray->show();
        // showBusy runs again here so the new tray entries take the current busy state rather than
        // starting enabled.
        showBusy();
        connect(m_tray, &RKTrayIcon::clicked, this, &VLMainWindow::slotShowOrHide);
        connect(m_tray, &RKTrayIcon::dockedChanged, this, &VLMainWindow::slotDockedChanged);
    }
    // A startup check is passed on as timed, like a check from the timer.
    if (StoreOptions::options()->general.checkOnStartup)
        checkMail(true, false);
    else
        startCheckTimer();
}
