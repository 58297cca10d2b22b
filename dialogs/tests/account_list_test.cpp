// The accounts dialog against the real accounts store and its file: editing happens on a
// copy, OK with nothing touched rewrites the file byte for byte, Cancel writes nothing,
// names stay unique, and a file that cannot be written is reported.
#include "data/data_radio_set.h"
#include "dialogs/accounts/dialog_account_list.h"
#include "dialogs/accounts/dialog_account_which.h"
#include "dialogs/accounts/panel_account_incoming.h"
#include "dialogs/accounts/panel_account_name.h"
#include "dialogs/accounts/panel_account_outgoing.h"

#include "GuiHelpers.h"
#include "account_fixture.h"

#include <gtest/gtest.h>

#include <algorithm>

#include <QDir>
#include <QFile>
#include <QHeaderView>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QRadioButton>
#include <QSignalSpy>
#include <QTabWidget>
#include <QTableWidget>

namespace {

using accounttest::xml;
using vltest::child;

QStringList rowTexts(const QTableWidget *table, int row) {
    QStringList texts;
    for (int column = 0; column < table->columnCount(); ++column)
        texts << (table->item(row, column) ? table->item(row, column)->text() : QStringLiteral("<none>"));
    return texts;
}

// Unchecked cast: the window passed must be a QDialog.
QDialog *asDialog(QWidget *w) {
    return static_cast<QDialog *>(w);
}

// Opens every advanced dialog of a details dialog and confirms each, then the details.
void confirmEverything(QWidget *details) {
    // Each step is conditional because a details dialog may lack the advanced button or the
    // outgoing panel. Each handler is armed before the click that opens its window.
    if (auto *button = details->findChild<QPushButton *>(QStringLiteral("advancedPOP3IMAP"))) {
        vltest::whenModal(QString(), [](QWidget *advanced) { asDialog(advanced)->accept(); });
        button->click();
    }
    if (auto *outgoing = details->findChild<PanelAccountOutgoing *>(QStringLiteral("outgoing"))) {
        vltest::whenModal(QString(), [](QWidget *advanced) { asDialog(advanced)->accept(); });
        outgoing->advancedButton()->click();
    }
    asDialog(details)->accept();
}

// The account type chosen in the type dialog; 0 cancels it.
void chooseType(int type) {
    // Armed before the caller clicks Add. Type values follow the types() set's numbering, and 0
    // rejects instead.
    vltest::whenModal(QStringLiteral("accountwhich"), [type](QWidget *w) {
        auto *which = static_cast<DialogAccountWhich *>(w);
        if (type == 0) {
            which->reject();
            return;
        }
        which->types()->setValue(type);
        which->accept();
    });
}

void setName(QWidget *details, const QString &name) {
    child<PanelAccountName>(details, QStringLiteral("name"))->nameEdit()->setText(name);
}

// The store writes the file first, so the bytes compared are the store's own output. The test then
// opens and confirms every account's details and advanced dialogs without changing anything.
TEST(AccountList, OkWithNothingTouchedRewritesTheFileByteForByte) {
    const DataAccountList list = accounttest::awkwardList();
    accounttest::storeList(list);
    const QByteArray before = accounttest::fileBytes(accounttest::accountsFile());
    ASSERT_FALSE(before.isEmpty());

    DialogAccountList dialog(nullptr, "accountList");
    dialog.loadFromStore();
    QTableWidget *table = dialog.panel()->table();
    ASSERT_EQ(table->rowCount(), list.accountList.size());
    EXPECT_EQ(rowTexts(table, 0),
              (QStringList{QStringLiteral("Work"), QStringLiteral("pop.brindlecot.example"),
                           QStringLiteral("ada")}));
    EXPECT_EQ(rowTexts(table, 2).at(1), QStringLiteral("HotMail/MSN"));
    int opened = 0;
    // Runs once the list dialog is modal: for each row it makes the row current, arms the details
    // handler and clicks properties, so opened counts one per account.
    vltest::whenModal(QStringLiteral("accountList"), [&](QWidget *) {
        for (int row = 0; row < table->rowCount(); ++row) {
            table->setCurrentCell(row, 0);
            vltest::whenModal(QStringLiteral("propertiesDlg"), [&](QWidget *details) {
                ++opened;
                confirmEverything(details);
            });
            child<QPushButton>(&dialog, QStringLiteral("properties"))->click();
        }
        dialog.accept();
    });
    ASSERT_EQ(dialog.exec(), QDialog::Accepted);
    EXPECT_EQ(opened, list.accountList.size());
    // A null string from saveToStore means no error.
    EXPECT_TRUE(dialog.saveToStore().isNull());
    EXPECT_EQ(accounttest::fileBytes(accounttest::accountsFile()), before);
}

TEST(AccountList, CancelAfterAddsEditsAndRemovalsLeavesStoreAndFilesAlone) {
    accounttest::storeList(accounttest::awkwardList());
    accounttest::storeList(accounttest::awkwardList()); // so that there is a backup too
    const QByteArray file = accounttest::fileBytes(accounttest::accountsFile());
    const QByteArray backup = accounttest::fileBytes(accounttest::backupFile());
    // The store's content as XML, both files and a count of changed signals are captured, so
    // cancel can be checked against all four.
    const QString stored = xml(static_cast<DataAccountList &>(*accounttest::store()));
    QSignalSpy changed(accounttest::store(), &Store::changed);

    DialogAccountList dialog(nullptr, "accountList");
    dialog.loadFromStore();
    QTableWidget *table = dialog.panel()->table();
    const int rows = table->rowCount();
    vltest::whenModal(QStringLiteral("accountList"), [&](QWidget *) {
        // Add asks for a type first and then opens the details dialog, where the account gets its
        // name.
        chooseType(DataAccount::IMAP);
        vltest::whenModal(QStringLiteral("propertiesDlg"), [](QWidget *details) {
            setName(details, QStringLiteral("Added"));
            asDialog(details)->accept();
        });
        child<QPushButton>(&dialog, QStringLiteral("add"))->click();
        EXPECT_EQ(table->rowCount(), rows + 1);
        EXPECT_EQ(table->currentRow(), rows) << "the new row is current";
        EXPECT_EQ(rowTexts(table, rows).at(0), QStringLiteral("Added"));
        // Properties now edits the new account: its dialog shows what was just typed.
        vltest::whenModal(QStringLiteral("propertiesDlg"), [](QWidget *details) {
            EXPECT_EQ(child<PanelAccountName>(details, QStringLiteral("name"))->nameEdit()->text(),
                      QStringLiteral("Added"));
            EXPECT_TRUE(details->windowTitle().contains(QStringLiteral("IMAP")));
            setName(details, QStringLiteral("Renamed"));
            asDialog(details)->accept();
        });
        child<QPushButton>(&dialog, QStringLiteral("properties"))->click();
        EXPECT_EQ(rowTexts(table, rows).at(0), QStringLiteral("Renamed"));
        // Row 0 is removed too, so the cancel also throws away a removal.
        table->setCurrentCell(0, 0);
        child<QPushButton>(&dialog, QStringLiteral("remove"))->click();
        EXPECT_EQ(table->rowCount(), rows);
        dialog.reject();
    });
    EXPECT_EQ(dialog.exec(), QDialog::Rejected);
    // Nothing reached the store: no changed signal, the same XML, and neither file touched.
    EXPECT_EQ(changed.count(), 0);
    EXPECT_EQ(xml(static_cast<DataAccountList &>(*accounttest::store())), stored);
    EXPECT_EQ(accounttest::fileBytes(accounttest::accountsFile()), file);
    EXPECT_EQ(accounttest::fileBytes(accounttest::backupFile()), backup);
}

TEST(AccountList, CancelledTypeOrDetailsAddNothingAndTheTypeChoosesTheDialog) {
    // The panel is used directly, without a store or a list dialog.
    PanelAccountList panel(nullptr, "panel");
    DataAccountList list;
    list.accountList.append(accounttest::pop3Account(QStringLiteral("Work")));
    panel.load(list);
    const QString before = xml(list);
    auto *remove = child<QPushButton>(&panel, QStringLiteral("remove"));
    EXPECT_FALSE(remove->isEnabled());
    EXPECT_FALSE(child<QPushButton>(&panel, QStringLiteral("properties"))->isEnabled());

    // Type 0 rejects the type dialog, so this Add opens no details dialog.
    chooseType(0);
    panel.slotAdd();
    struct Case {
        int type;
        const char *caption;
    };
    // Each type opens details whose caption names it. Each is rejected, so none of them adds a
    // row.
    for (const Case c : {Case{DataAccount::POP3, "Account details for a POP3/SMTP account"},
                         Case{DataAccount::IMAP, "Account details for an IMAP/SMTP account"},
                         Case{DataAccount::HotMail, "Account details for a HotMail account"}}) {
        chooseType(c.type);
        QString caption;
        vltest::whenModal(QStringLiteral("propertiesDlg"), [&](QWidget *details) {
            caption = details->windowTitle();
            // A new account starts empty, not from another account.
            EXPECT_TRUE(
                child<PanelAccountName>(details, QStringLiteral("name"))->nameEdit()->text().isEmpty());
            asDialog(details)->reject();
        });
        panel.slotAdd();
        EXPECT_EQ(caption, QLatin1String(c.caption));
    }
    // After four cancelled adds, the saved list still matches the one loaded.
    DataAccountList saved;
    panel.save(saved);
    EXPECT_EQ(xml(saved), before);
    EXPECT_EQ(panel.table()->rowCount(), 1);
    EXPECT_FALSE(remove->isEnabled()) << "the current cell never changed";

    // Removing the last row keeps the buttons enabled; they then do nothing.
    panel.table()->setCurrentCell(0, 0);
    remove->click();
    EXPECT_EQ(panel.table()->rowCount(), 0);
    EXPECT_TRUE(remove->isEnabled());
    // Clicks on an empty table must do nothing harmful.
    remove->click();
    child<QPushButton>(&panel, QStringLiteral("properties"))->click();
    panel.save(saved);
    EXPECT_TRUE(saved.accountList.isEmpty());
    // The list's VLMessageID survives even when every account is removed.
    EXPECT_EQ(saved.VLMessageID, list.VLMessageID);
}

// The radios are shown in one order but return type values in another. Clicking the second returns
// 3, the third 2 and the first 1. The starting value is 1, and a rejected dialog returns 0.
TEST(AccountList, TheTypeDialogNumbersItsChoicesByType) {
    DialogAccountWhich which(nullptr, "accountwhich");
    EXPECT_EQ(which.windowTitle(), QStringLiteral("Select an account type"));
    QStringList shown;
    for (QRadioButton *radio : which.findChildren<QRadioButton *>())
        shown << radio->text().remove(QLatin1Char('&'));
    EXPECT_EQ(shown,
              (QStringList{QStringLiteral("POP3"), QStringLiteral("Hotmail"), QStringLiteral("IMAP")}));
    EXPECT_EQ(which.types()->value(), 1);
    struct Case {
        int radio; // index in the order shown
        int result;
    };
    for (const Case c : {Case{1, 3}, Case{2, 2}, Case{0, 1}}) {
        vltest::whenModal(QStringLiteral("accountwhich"), [&](QWidget *w) {
            w->findChildren<QRadioButton *>().at(c.radio)->click();
            asDialog(w)->accept();
        });
        EXPECT_EQ(which.exec(), c.result);
    }
    vltest::whenModal(QStringLiteral("accountwhich"), [](QWidget *w) { asDialog(w)->reject(); });
    EXPECT_EQ(which.exec(), 0);
}

struct Refusal {
    QString title;
    QString text;
};

// Keeps caption and text of the next modal window, which must be a message box, and
// closes it.
void captureNextBox(Refusal &into) {
    // Armed with an empty name for the next modal window. A failed ASSERT_NE only ends this
    // lambda, leaving the box open.
    vltest::whenModal(QString(), [&into](QWidget *box) {
        auto *message = qobject_cast<QMessageBox *>(box);
        ASSERT_NE(message, nullptr);
        into = {message->windowTitle(), message->text()};
        message->accept();
    });
}

// OK in the details dialog with a name that must be refused: the warning, and whether the
// dialog stayed open on the name page with the name selected.
Refusal pressOk(QWidget *details, const QString &name, bool *stayedOnName) {
    // Tab 1 is made current first, so landing back on the name page shows that the dialog moved
    // there itself.
    setName(details, name);
    auto *tabs = child<QTabWidget>(details, QStringLiteral("panel"));
    tabs->setCurrentIndex(1);
    Refusal refusal;
    captureNextBox(refusal);
    asDialog(details)->accept();
    auto *page = child<PanelAccountName>(details, QStringLiteral("name"));
    *stayedOnName = details->isVisible() && tabs->currentWidget() == page &&
                    page->nameEdit()->selectedText() == page->nameEdit()->text();
    return refusal;
}

TEST(AccountList, BlankNamesNamesOfOtherAccountsAndSelectorsAreRefused) {
    PanelAccountList panel(nullptr, "panel");
    DataAccountList list;
    list.accountList.append(accounttest::pop3Account(QStringLiteral("Work")));
    list.accountList.append(accounttest::pop3Account(QStringLiteral("Home")));
    panel.load(list);

    chooseType(DataAccount::POP3);
    vltest::whenModal(QStringLiteral("propertiesDlg"), [](QWidget *details) {
        bool stayed = false;
        // " Work " is refused as another account's name once trimmed, and every message quotes the
        // trimmed name.
        for (const char *name : {" Work ", "$$$ALL$$$", "$$$DEF$$$"}) {
            const Refusal r = pressOk(details, QLatin1String(name), &stayed);
            EXPECT_EQ(r.title, QStringLiteral("Velloran Pro")) << name;
            EXPECT_TRUE(r.text.contains(QString::fromLatin1(name).trimmed())) << r.text.toStdString();
            EXPECT_TRUE(stayed) << name;
        }
        // A blank name would show as an empty entry in the menus.
        for (const char *name : {"", " \t "}) {
            const Refusal r = pressOk(details, QLatin1String(name), &stayed);
            EXPECT_EQ(r.text, QStringLiteral("Please enter a name for the account.")) << '"' << name << '"';
            EXPECT_TRUE(stayed) << '"' << name << '"';
        }
        // Differs from "Work" even after trimming, so it is accepted, and it is stored with its
        // trailing space.
        setName(details, QStringLiteral("Work2 "));
        asDialog(details)->accept();
    });
    panel.slotAdd();
    ASSERT_EQ(panel.table()->rowCount(), 3);
    EXPECT_EQ(panel.table()->item(2, 0)->text(), QStringLiteral("Work2 ")) << "stored as typed";

    // Renaming onto another account is refused; keeping one's own name is not.
    panel.table()->setCurrentCell(1, 0);
    vltest::whenModal(QStringLiteral("propertiesDlg"), [](QWidget *details) {
        bool stayed = false;
        EXPECT_FALSE(pressOk(details, QStringLiteral("Work2"), &stayed).title.isEmpty());
        EXPECT_TRUE(stayed);
        setName(details, QStringLiteral("Home"));
        asDialog(details)->accept();
    });
    panel.slotProperties();
    EXPECT_EQ(panel.table()->item(1, 0)->text(), QStringLiteral("Home"));
}

// Two accounts share one name. Confirming each one's details unchanged must close the dialog, so a
// duplicate is not held against itself, and saving returns the same XML.
TEST(AccountList, AStoredListWithDuplicatesEditsAndSavesUnchanged) {
    PanelAccountList panel(nullptr, "panel");
    DataAccountList list;
    list.accountList.append(accounttest::pop3Account(QStringLiteral("Twin")));
    list.accountList.append(accounttest::pop3Account(QStringLiteral("Twin")));
    panel.load(list);
    for (int row = 0; row < 2; ++row) {
        panel.table()->setCurrentCell(row, 0);
        bool accepted = false;
        vltest::whenModal(QStringLiteral("propertiesDlg"), [&](QWidget *details) {
            asDialog(details)->accept();
            // Counted as accepted when the dialog is no longer visible after accept.
            accepted = !details->isVisible();
        });
        panel.slotProperties();
        EXPECT_TRUE(accepted) << row;
    }
    DataAccountList saved;
    panel.save(saved);
    EXPECT_EQ(xml(saved), xml(list));
}

// What a column needs to show its header and every entry whole.
int neededWidth(const QTableWidget *table, int column) {
    int width = table->horizontalHeader()->sectionSizeHint(column);
    for (int row = 0; row < table->rowCount(); ++row)
        width = std::max(width, table->fontMetrics().horizontalAdvance(table->item(row, column)->text()) + 6);
    return width;
}

TEST(AccountList, HeadersAndTypicalEntriesShowWholeAtTheSmallestSize) {
    DataAccountList list;
    list.accountList.append(accounttest::pop3Account(QStringLiteral("Work")));
    DataAccount imap = accounttest::pop3Account(QStringLiteral("College mail"));
    imap.type = DataAccount::IMAP;
    imap.imap.name_.name = QStringLiteral("College mail");
    imap.imap.incoming.serverAddress = QStringLiteral("imap.mail.brindlecot.example");
    imap.imap.incoming.userName = QStringLiteral("ada.lovelace@brindlecot.example");
    list.accountList.append(imap);
    DialogAccountList dialog(nullptr, "accountList");
    QTableWidget *table = dialog.panel()->table();
    // Empty first: the first account added must not arrive clipped either.
    for (const bool loaded : {false, true}) {
        if (loaded)
            dialog.load(list);
        dialog.show();
        // As small as the dialog lets itself be made.
        dialog.resize(1, 1);
        // Waits until the resize has been applied, i.e. the dialog has settled at its minimum
        // width.
        ASSERT_TRUE(vltest::waitUntil([&] { return dialog.width() > 1; }, 2000));
        for (int column = 0; column < table->columnCount(); ++column)
            EXPECT_GE(table->columnWidth(column), neededWidth(table, column))
                << "column " << column << (loaded ? " with accounts" : " empty");
        // All the columns together must fit the viewport at this size.
        EXPECT_LE(table->horizontalHeader()->length(), table->viewport()->width());
        dialog.hide();
    }

    // One absurdly long name is elided rather than pushing the dialog off the screen.
    dialog.load(accounttest::awkwardList());
    // 900 is this test's bound for a width that still fits the screen.
    EXPECT_LT(dialog.minimumSizeHint().width(), 900);
}

// A folder made at accounts.new in the data folder makes the store's write fail with "accounts:
// cannot save". A message box quoting that error is shown.
TEST(AccountList, AFileThatCannotBeWrittenIsReported) {
    accounttest::storeList(accounttest::awkwardList());
    // Root may write anywhere, but nobody can write a file where a folder stands.
    const QString blocker = accounttest::dataDir() + QStringLiteral("accounts.new");
    ASSERT_TRUE(QDir().mkpath(blocker));
    DialogAccountList dialog(nullptr, "accountList");
    dialog.loadFromStore();
    Refusal shown;
    captureNextBox(shown);
    const QString error = dialog.saveToStore();
    // Removed right after the save so that later tests find the data folder writable.
    QDir().rmdir(blocker);
    EXPECT_EQ(error, QStringLiteral("accounts: cannot save"));
    EXPECT_EQ(shown.title, QStringLiteral("Velloran Pro"));
    EXPECT_TRUE(shown.text.contains(error)) << shown.text.toStdString();

    // Without loadFromStore there is no store to write.
    DialogAccountList unbound(nullptr, "accountList");
    EXPECT_TRUE(unbound.saveToStore().isNull());
}

// OK makes the dialog save on its own. A failed write warns, keeps the dialog open, leaves the
// file as it was, and sends the error through Store::written.
TEST(AccountList, OkWhoseWriteFailsWarnsAndKeepsTheDialogOpen) {
    accounttest::storeList(accounttest::awkwardList());
    const QByteArray before = accounttest::fileBytes(accounttest::accountsFile());
    const QString blocker = accounttest::dataDir() + QStringLiteral("accounts.new");
    ASSERT_TRUE(QDir().mkpath(blocker));
    QSignalSpy written(accounttest::store(), &Store::written);
    DialogAccountList dialog(nullptr, "accountList");
    dialog.loadFromStore();
    dialog.show();
    Refusal shown;
    captureNextBox(shown);
    dialog.accept();
    EXPECT_TRUE(dialog.isVisible());
    EXPECT_EQ(shown.title, QStringLiteral("Velloran Pro"));
    EXPECT_EQ(shown.text, QStringLiteral("Your account changes could not be saved (accounts: cannot save)."));
    EXPECT_EQ(accounttest::fileBytes(accounttest::accountsFile()), before);
    ASSERT_EQ(written.count(), 1);
    EXPECT_EQ(written.at(0).at(0).toString(), QStringLiteral("accounts: cannot save"));

    // Once the folder takes the file again, OK writes it and closes; the caller's save
    // afterwards has nothing left to do.
    QDir().rmdir(blocker);
    dialog.accept();
    EXPECT_FALSE(dialog.isVisible());
    EXPECT_EQ(dialog.result(), int(QDialog::Accepted));
    ASSERT_EQ(written.count(), 2);
    // A null string in written marks the successful second write.
    EXPECT_TRUE(written.at(1).at(0).toString().isNull());
    EXPECT_TRUE(dialog.saveToStore().isNull());
    // The caller's later saveToStore has nothing left to write and sends no third written signal.
    EXPECT_EQ(written.count(), 2) << "written twice";
}

} // namespace
