/*
 * Builds the statistics dialog: a tab widget holding the summary page and the mail-log page, with
 * the period chooser, the clear and restore buttons and OK below it. Both pages are filled once,
 * record by record, from the history's list. The chosen period drives what both pages show, and it
 * is read from and written to the "showFor" key of the "statistics" settings group. When the mail
 * log reports a restorable record through sigCanRestore, slotRestore reads that record's cached
 * bytes, rebuilds the message and sends it again through the "__restore__" sender while a progress
 * dialog runs modally.
 */
#include "app/messages/VLStatistics.h"

#include "app/messages/VLMailLogPage.h"
#include "app/messages/VLOutgoingMail.h"
#include "app/messages/VLSummaryPage.h"
#include "app/records/vl_file_cache.h"
#include "app/records/vl_history.h"

#include "data/data_email.h"
#include "data/store_options.h"
#include "data/vl_peer_text.h"
#include "data/vl_settings.h"
#include "dialogs/application/dialog_restore.h"
#include "proto/SMTPSender.h"

#include <QComboBox>
#include <QCoreApplication>
#include <QGridLayout>
#include <QGroupBox>
#include <QMessageBox>
#include <QPushButton>
#include <QSignalBlocker>
#include <QTabWidget>
#include <QVBoxLayout>

#include <cstdio>

namespace {

// The group is the same "statistics" group in which the summary mailer keeps "lastsent".
const QString kGroup = QStringLiteral("statistics");
const QString kShowFor = QStringLiteral("showFor");

// The logged message as it goes out again: its own text and identity, decoded header values
// for the sender to encode, and the MIME description the body needs to be read.
DataEmailMessage restoredMessage(const QByteArray &bytes, const QString &fromAddress) {
    DataEmailMessage message;
    message.loadEmail(SODataArray(bytes));
    // loadEmail fills the enc* fields, and they are copied into the plain fields that the sender
    // reads.
    message.from = message.encFrom;
    message.subject = message.encSubject;
    message.to = getEncodedText(message.to.toLatin1());
    // The Message-ID gets its angle brackets back, so abc@host becomes <abc@host>; with no
    // Message-ID the uid stays a null string.
    message.uid =
        message.messageID.isEmpty() ? QString() : QLatin1Char('<') + message.messageID + QLatin1Char('>');
    // A MIME version is set only when the logged message had a Content-Type; otherwise it goes out
    // without either.
    if (!message.contentType.isEmpty()) {
        message.mime = QStringLiteral("1.0");
        message.content = message.contentType;
    }
    VLOutgoingMail::stamp(message, fromAddress);
    return message;
}

} // namespace

VLStatistics::VLStatistics(QWidget *parent, const char *name) : VLDialog(parent, name) {
    auto *body = new QWidget(this);
    layout()->addWidget(body);
    auto *column = new QVBoxLayout(body);
    m_tabber = new QTabWidget(body);
    m_tabber->setObjectName(QStringLiteral("tabber"));
    column->addWidget(m_tabber, 1);
    auto *grid = new QGridLayout;
    column->addLayout(grid);

    m_summary = new VLSummaryPage(m_tabber, "summary");
    m_mailLog = new VLMailLogPage(m_tabber, "maillog");
    m_tabber->addTab(m_summary, QStringLiteral("&Statistics"));
    m_tabber->addTab(m_mailLog, QStringLiteral("&Mail Log"));

    auto *gsum = new QGroupBox(QStringLiteral("Summar&y for last ..."), body);
    gsum->setObjectName(QStringLiteral("gsum"));
    auto *gsumBox = new QVBoxLayout(gsum);
    m_showFor = new QComboBox(gsum);
    m_showFor->setObjectName(QStringLiteral("showFor"));
    m_showFor->addItems({QStringLiteral("Day"), QStringLiteral("Week"), QStringLiteral("Two weeks"),
                         QStringLiteral("Four weeks"), QStringLiteral("Eight weeks")});
    gsumBox->addWidget(m_showFor);
    auto *glog = new QGroupBox(QStringLiteral("Clear message l&og ..."), body);
    glog->setObjectName(QStringLiteral("glog"));
    auto *glogBox = new QVBoxLayout(glog);
    m_clear = new QPushButton(QStringLiteral("&Clear"), glog);
    m_clear->setObjectName(QStringLiteral("clear"));
    glogBox->addWidget(m_clear);
    m_restore = new QPushButton(QStringLiteral("&Restore"), body);
    m_restore->setObjectName(QStringLiteral("restore"));
    // Restore stays disabled until the mail log reports a record through sigCanRestore.
    m_restore->setEnabled(false);
    m_ok = new QPushButton(QStringLiteral("OK"), body);
    m_ok->setObjectName(QStringLiteral("ok"));
    m_ok->setDefault(true);
    // The two group boxes each span both rows of columns 0 and 1, and the stretch in column 2
    // pushes Restore and OK, one above the other, to column 3.
    grid->addWidget(gsum, 0, 0, 2, 1);
    grid->addWidget(glog, 0, 1, 2, 1);
    grid->addWidget(m_restore, 0, 3);
    grid->addWidget(m_ok, 1, 3);
    grid->setColumnStretch(2, 1);

    {
        // Each record is counted into the summary page and written to its own row of the mail log.
        // The row count is set first so that add can fill row n directly, and the mail log's
        // signals are held until the filling ends.
        const QList<DataEmailSummary *> &log = *VLHistory::self()->emailList();
        const QSignalBlocker blocker(m_mailLog);
        m_mailLog->setRowCount(int(log.size()));
        int row = 0;
        for (const DataEmailSummary *record : log) {
            m_summary->add(record);
            m_mailLog->add(record, row++);
        }
    }

    connect(m_clear, &QPushButton::clicked, this, &VLStatistics::slotClearLog);
    connect(m_restore, &QPushButton::clicked, this, &VLStatistics::slotRestore);
    connect(m_ok, &QPushButton::clicked, this, &VLStatistics::slotFinish);
    connect(m_mailLog, &VLMailLogPage::sigCanRestore, this, &VLStatistics::slotCanRestore);
    connect(m_showFor, &QComboBox::activated, this, &VLStatistics::slotForChanged);

    VLSettings settings;
    settings.beginGroup(kGroup);
    const int showFor = settings.value(kShowFor, 0).toInt();
    settings.endGroup();
    // A stored index outside the five choices, such as 7 or -1, falls back to 0 (Day).
    m_showFor->setCurrentIndex(showFor >= 0 && showFor < m_showFor->count() ? showFor : 0);
    m_mailLog->display(m_showFor->currentIndex());
    m_summary->display(m_showFor->currentIndex());

    m_tabber->setCurrentWidget(objectName() == QLatin1String("statistics") ? static_cast<QWidget *>(m_summary)
                                                                           : m_mailLog);
}

// activated fires only on a choice made by the user, so the constructor's setCurrentIndex does not
// write the setting back.
void VLStatistics::slotForChanged() {
    const int period = m_showFor->currentIndex();
    m_mailLog->display(period);
    m_summary->display(period);
    VLSettings settings;
    settings.beginGroup(kGroup);
    settings.setValue(kShowFor, period);
    settings.endGroup();
}

// The history is emptied first and then written out later with the configured keep period, with
// nothing to do when that ends. The pages are emptied directly rather than rebuilt from the now
// empty list.
void VLStatistics::slotClearLog() {
    VLHistory *history = VLHistory::self();
    history->clear();
    history->dumpLaterKeepingDays(StoreOptions::options()->summary.keepLogFor, QCoreApplication::instance(),
                                  [] {});
    m_summary->clear();
    m_mailLog->setRowCount(0);
}

// The identity is kept even when the button stays disabled, so slotRestore checks both conditions
// again.
void VLStatistics::slotCanRestore(const QString &ident) {
    m_restoreIdent = ident;
    // Without a recycle bin in the options nothing is offered from it.
    m_restore->setEnabled(!ident.isEmpty() && StoreOptions::options()->summary.allowRevovery);
}

void VLStatistics::slotRestore() {
    const QString ident = m_restoreIdent;
    if (ident.isEmpty() || !StoreOptions::options()->summary.allowRevovery)
        return;
    const QByteArray bytes = VLFileCache::self()->bytes(ident);
    std::fprintf(stderr, "VLStatistics::slotRestore: %s: len=%d\n", VLPeerText::trace(ident).constData(),
                 int(bytes.size()));
    // An empty result covers a missing file, a file that is not a regular file, one that cannot be
    // opened and a copy of zero bytes.
    if (bytes.isEmpty()) {
        QMessageBox::warning(this, QStringLiteral("Velloran Pro"),
                             QStringLiteral("This message cannot be restored: its copy in the Recycle Bin "
                                            "is missing or empty."));
        return;
    }
    const StoreOptions *options = StoreOptions::options();
    const DataOptionsSummary &summary = options->summary;
    const DataEmailMessage message = restoredMessage(bytes, summary.outgoingEmailAddress);
    SMTPSender *sender = SMTPSender::self("__restore__");
    // The address is HTML-escaped before it goes into the notice, and %2 is the general options'
    // spamThrottle value.
    const QString notice =
        QStringLiteral("The restored email is being sent to %1, however only %2 lines of the "
                       "original email had been previewed and stored in the Recycle Bin")
            .arg(summary.outgoingEmailAddress.toHtmlEscaped(),
                 QString::number(options->general.spamThrottle()));
    // The progress dialog is built on the sender before the send starts and is shown modally after
    // it; exec returns when the dialog closes.
    DialogRestore progress(sender, notice, this, nullptr);
    // The last two arguments are the logged message's rawFrom and the summary address, passed
    // through bareAddress and trimmed; the summary mailer passes the summary address for both.
    sender->sendMessage(true, summary.outgoingEmailServer, summary.advanced, QString(), QString(), message,
                        message.rawFrom, bareAddress(summary.outgoingEmailAddress).trimmed());
    progress.exec();
}

void VLStatistics::slotFinish() {
    accept();
}
