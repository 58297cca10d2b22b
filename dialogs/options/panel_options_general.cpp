/*
 * Builds the General options page and moves its values to and from a DataOptionsGeneral. Most
 * settings are widgets bound one by one through Data::load and Data::save. The mail-client choice
 * has no widget: load copies it into three members, the client dialog edits them, and save copies
 * them out. The list of new-mail sounds is read once from the sounds folder and shared by the
 * combo box, by the preview on selection and by soundPath. The spam-throttle label is refreshed
 * from the slider after loading and while the slider is dragged.
 */
#include "dialogs/options/panel_options_general.h"

#include "data/data_options_general.h"
#include "dialogs/application/dialog_email_client.h"
#include "dialogs/framework/vl_share_dir.h"
#include "dialogs/framework/vl_sound_player.h"
#include "dialogs/tools/tools_actions_box_p.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QGridLayout>
#include <QLabel>
#include <QPushButton>
#include <QSlider>
#include <QSpinBox>

#include <algorithm>
#include <cstdio>

namespace {

// Bounds of the spam-throttle slider, in lines. A stored value outside them is held by the slider
// at the nearer bound.
constexpr int kThrottleMin = 200;
constexpr int kThrottleMax = 800;

// Label text for a throttle value; for example, 350 gives "350 lines".
QString linesText(int value) {
    return QStringLiteral("%1 lines").arg(value);
}

} // namespace

PanelOptionsGeneral::PanelOptionsGeneral(QWidget *parent, const char *name) : QWidget(parent) {
    setObjectName(QLatin1String(name));

    m_launchAfterProcess =
        newCheckBox(QStringLiteral("&Launch email application after processing"), "launchAfterProcess", this);
    m_specifyClient = new QPushButton(QStringLiteral("Spe&cify"), this);
    m_specifyClient->setObjectName(QStringLiteral("specify_client"));
    m_minimiseAfterProcess =
        newCheckBox(QStringLiteral("&Minimize Velloran after processing"), "minimiseAfterProcess", this);
    m_playSoundOnNewMail =
        newCheckBox(QStringLiteral("Pl&ay sound when new mail arrives"), "playSoundOnNewMail", this);
    m_newMailSound = new QComboBox(this);
    m_newMailSound->setObjectName(QStringLiteral("newMailSound"));
    // Item 0 is an empty entry, so sound i of soundList() sits at combo index i + 1.
    // slotSoundChanged relies on that offset.
    m_newMailSound->addItem(QString());
    for (const QString &file : soundList())
        m_newMailSound->addItem(file.left(file.size() - 4));
    m_displaySplash = newCheckBox(QStringLiteral("Check to display s&plash screen"), "displaySplash", this);
    m_checkPeriodically =
        newCheckBox(QStringLiteral("Perform default mail checks &every"), "checkPeriodically", this);
    m_checkInterval = new QSpinBox(this);
    m_checkInterval->setObjectName(QStringLiteral("checkInterval"));
    // Minutes between periodic checks, from 0 to 99.
    m_checkInterval->setRange(0, 99);
    m_checkInterval->setSingleStep(1);
    auto *minutes = new QLabel(QStringLiteral("minutes"), this);
    m_minimizeOnClose =
        newCheckBox(QStringLiteral("Minimize Velloran when [&X] is checked"), "minimizeOnClose", this);
    m_minimizeOnStartup =
        newCheckBox(QStringLiteral("Minimize Velloran on sta&rtup"), "minimizeOnStartup", this);
    m_systrayOnMinimize =
        newCheckBox(QStringLiteral("Minimize Velloran to system &tray"), "systrayOnMinimize", this);
    m_checkOnStartup =
        newCheckBox(QStringLiteral("Perform default main check o&n startup"), "checkOnStartup", this);

    auto *throttle = new QWidget(this);
    throttle->setObjectName(QStringLiteral("throttle"));
    auto *caption = new QLabel(QStringLiteral("Spam thr&ottle - Download first "), throttle);
    m_downloadFirst = new QLabel(throttle);
    m_downloadFirst->setObjectName(QStringLiteral("downloadFirst"));
    // Room for the widest number, so that the row does not jump while the slider moves.
    m_downloadFirst->setMinimumWidth(
        m_downloadFirst->fontMetrics().horizontalAdvance(QStringLiteral("__000 lines__")));
    m_spamThrottle = new QSlider(Qt::Horizontal, throttle);
    m_spamThrottle->setObjectName(QStringLiteral("spamThrottle"));
    m_spamThrottle->setRange(kThrottleMin, kThrottleMax);
    caption->setBuddy(m_spamThrottle);
    auto *fast = new QLabel(QStringLiteral("Fast"), throttle);
    auto *accurate = new QLabel(QStringLiteral("Accurate"), throttle);
    auto *throttleGrid = new QGridLayout(throttle);
    throttleGrid->setContentsMargins(0, 0, 0, 0);
    throttleGrid->addWidget(caption, 0, 0);
    throttleGrid->addWidget(m_downloadFirst, 0, 1);
    throttleGrid->addWidget(m_spamThrottle, 1, 0, 1, 3);
    throttleGrid->addWidget(fast, 2, 0, Qt::AlignLeft);
    throttleGrid->addWidget(accurate, 2, 2, Qt::AlignRight);
    // Column 2 takes the spare width, which pushes "Accurate" to the right end under the slider
    // spanning all three columns.
    throttleGrid->setColumnStretch(2, 1);

    auto *grid = new QGridLayout(this);
    grid->setContentsMargins(20, 20, 20, 20);
    grid->setSpacing(10);
    grid->addWidget(m_launchAfterProcess, 0, 0);
    grid->addWidget(m_specifyClient, 0, 1);
    grid->addWidget(m_minimiseAfterProcess, 1, 0);
    grid->addWidget(m_playSoundOnNewMail, 2, 0);
    grid->addWidget(m_newMailSound, 2, 1);
    grid->addWidget(m_displaySplash, 3, 0);
    grid->addWidget(m_checkPeriodically, 4, 0);
    grid->addWidget(m_checkInterval, 4, 1);
    grid->addWidget(minutes, 4, 2);
    // A second column of check boxes starts at grid column 3, to the right of the sound and
    // interval controls in columns 1 and 2.
    grid->addWidget(m_minimizeOnClose, 0, 3);
    grid->addWidget(m_systrayOnMinimize, 1, 3);
    grid->addWidget(m_minimizeOnStartup, 2, 3);
    grid->addWidget(m_checkOnStartup, 3, 3);
    // The throttle block spans rows 4 and 5 of that column. Row 6 below gets all the spare height,
    // so the rows stay packed at the top.
    grid->addWidget(throttle, 4, 3, 2, 1);
    grid->setRowStretch(6, 1);

    // Without sound the choice is kept but cannot be tried; VL_ANY_SOUND lets it be edited
    // anyway.
    if (!VLSoundPlayer::self()->isAvailable() && !qEnvironmentVariableIsSet("VL_ANY_SOUND")) {
        m_playSoundOnNewMail->setEnabled(false);
        m_newMailSound->setEnabled(false);
    }

    // Keyboard order runs down the left column, then down the right one, and ends at the slider.
    // The list is terminated by nullptr.
    VLPanel::setTabOrder(m_launchAfterProcess, m_specifyClient, m_minimiseAfterProcess, m_playSoundOnNewMail,
                         m_newMailSound, m_displaySplash, m_checkPeriodically, m_checkInterval,
                         m_minimizeOnClose, m_systrayOnMinimize, m_minimizeOnStartup, m_checkOnStartup,
                         m_spamThrottle, nullptr);

    connect(m_specifyClient, &QPushButton::clicked, this, &PanelOptionsGeneral::slotSpecifyClient);
    // activated fires only on a user's choice, so loading a saved sound does not play it.
    connect(m_newMailSound, &QComboBox::activated, this, &PanelOptionsGeneral::slotSoundChanged);
    // sliderMoved is emitted while the handle is dragged. The label for the loaded value is set in
    // postLoad instead.
    connect(m_spamThrottle, &QSlider::sliderMoved, this, &PanelOptionsGeneral::slotThrottleChanged);
}

QString PanelOptionsGeneral::soundFolder() {
    return vlShareDir() + QStringLiteral("sounds");
}

QStringList PanelOptionsGeneral::soundListIn(const QString &folder) {
    QStringList names;
    // Lists only readable regular files, so a missing folder yields an empty list. The extension
    // test ignores case, so "BELL.WAV" counts.
    const QStringList files = QDir(folder).entryList(QDir::Files | QDir::Readable, QDir::Unsorted);
    for (const QString &file : files)
        if (file.endsWith(QStringLiteral(".wav"), Qt::CaseInsensitive))
            names.append(file);
    // Names that differ only in case keep one fixed order, whatever the folder gave.
    std::sort(names.begin(), names.end(), [](const QString &a, const QString &b) {
        // Orders names ignoring case first and breaks ties by exact comparison, so "Bell.wav"
        // comes before "bell.wav" whatever order the folder listing gave.
        const int folded = a.compare(b, Qt::CaseInsensitive);
        return folded != 0 ? folded < 0 : a < b;
    });
    return names;
}

const QStringList &PanelOptionsGeneral::soundList() {
    // Initialised on the first call only, so later changes to the folder are not seen. Each
    // panel's combo box is built from this same list, which keeps combo indexes in step with
    // soundPath.
    static const QStringList list = [] {
        const QStringList names = soundListIn(soundFolder());
        // Reports the folder and the number of sounds found on standard error, once per process.
        std::fprintf(stderr, "PanelOptionsGeneral::soundList: %s: %d sounds\n", qPrintable(soundFolder()),
                     int(names.size()));
        return names;
    }();
    return list;
}

QString PanelOptionsGeneral::soundPath(int i) {
    const QStringList &list = soundList();
    // A negative or past-the-end index gives an empty path rather than failing.
    if (i < 0 || i >= list.size())
        return QString();
    return soundFolder() + QLatin1Char('/') + list.at(i);
}

void PanelOptionsGeneral::load(const DataOptionsGeneral &general) {
    // Each widget takes its value from the matching field. The fields without a widget follow in
    // postLoad.
    Data::load(general.launchAfterProcess, m_launchAfterProcess);
    Data::load(general.minimiseAfterProcess, m_minimiseAfterProcess);
    Data::load(general.playSoundOnNewMail, m_playSoundOnNewMail);
    Data::load(general.newMailSound, m_newMailSound);
    Data::load(general.displaySplash, m_displaySplash);
    Data::load(general.checkPeriodically, m_checkPeriodically);
    Data::load(general.checkInterval, m_checkInterval);
    Data::load(general.minimizeOnClose, m_minimizeOnClose);
    Data::load(general.minimizeOnStartup, m_minimizeOnStartup);
    Data::load(general.systrayOnMinimize, m_systrayOnMinimize);
    Data::load(general.checkOnStartup, m_checkOnStartup);
    Data::load(general.spamThrottle_, m_spamThrottle);
    // Runs last because it reads the slider, whose value only the spamThrottle_ load above sets.
    postLoad(general);
}

void PanelOptionsGeneral::postLoad(const DataOptionsGeneral &general) {
    // The three mail-client values have no widget on this page. They are held here for
    // slotSpecifyClient and written back by preSave.
    m_useSpecifiedClient = general.useSpecifiedClient;
    m_preconfiguredClient = general.preconfiguredClient;
    m_specifiedClient = general.specifiedClient;
    // The slider's range already holds a stored value outside it at the nearer end; the
    // binding still saves the stored value while the user leaves the slider alone.
    m_downloadFirst->setText(linesText(m_spamThrottle->value()));
}

void PanelOptionsGeneral::preSave(DataOptionsGeneral &general) const {
    general.useSpecifiedClient = m_useSpecifiedClient;
    general.preconfiguredClient = m_preconfiguredClient;
    general.specifiedClient = m_specifiedClient;
}

void PanelOptionsGeneral::save(DataOptionsGeneral &general) const {
    // The fields without a widget are written first, then the rest of the record widget by widget.
    preSave(general);
    Data::save(general.launchAfterProcess, m_launchAfterProcess);
    Data::save(general.minimiseAfterProcess, m_minimiseAfterProcess);
    Data::save(general.playSoundOnNewMail, m_playSoundOnNewMail);
    Data::save(general.newMailSound, m_newMailSound);
    Data::save(general.displaySplash, m_displaySplash);
    Data::save(general.checkPeriodically, m_checkPeriodically);
    Data::save(general.checkInterval, m_checkInterval);
    Data::save(general.minimizeOnClose, m_minimizeOnClose);
    Data::save(general.minimizeOnStartup, m_minimizeOnStartup);
    Data::save(general.systrayOnMinimize, m_systrayOnMinimize);
    Data::save(general.checkOnStartup, m_checkOnStartup);
    Data::save(general.spamThrottle_, m_spamThrottle);
}

void PanelOptionsGeneral::slotSpecifyClient() {
    DialogEmailClient dialog(this, "client");
    // The dialog starts from the page's copy, not from the store, so repeated edits before saving
    // build on each other.
    dialog.setup(m_useSpecifiedClient, m_preconfiguredClient, m_specifiedClient);
    // Only an accepted dialog writes back. On Cancel the three members stay as they were.
    if (dialog.exec() == QDialog::Accepted)
        dialog.results(m_useSpecifiedClient, m_preconfiguredClient, m_specifiedClient);
}

void PanelOptionsGeneral::slotSoundChanged() {
    VLSoundPlayer *player = VLSoundPlayer::self();
    const int item = m_newMailSound->currentIndex();
    // Nothing plays without a sound player, or for the empty item 0.
    if (!player->isAvailable() || item <= 0)
        return;
    // Skips the empty item; for example, combo item 3 plays soundList()[2].
    const QString path = soundPath(item - 1);
    std::fprintf(stderr, "PanelOptionsGeneral::slotSoundChanged: %s\n", qPrintable(path));
    player->play(path);
}

void PanelOptionsGeneral::slotThrottleChanged(int value) {
    // Keeps the label in step while dragging; for example, value 420 shows "420 lines".
    m_downloadFirst->setText(linesText(value));
}
