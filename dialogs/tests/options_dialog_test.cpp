// The options dialog against the real options store and its file: the committed record
// files come back byte for byte after OK with nothing touched, Cancel writes nothing
// whatever was edited or chosen in the dialogs it opened, and the summary page's log
// buttons act at once on Yes and write nothing.
#include "dialogs/options/dialog_options.h"
#include "dialogs/options/panel_options.h"
#include "dialogs/options/panel_options_general.h"
#include "dialogs/options/panel_options_summary.h"

#include "GuiHelpers.h"
#include "options_fixture.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDialog>
#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QRadioButton>
#include <QSignalSpy>
#include <QTableWidget>

#include <functional>

namespace {

// This runs during namespace-scope initialisation, so the share folder is set before any test
// lists the sounds folder. Only the call's side effect matters, which is why the bool is marked
// unused.
[[maybe_unused]] const bool kShare = optionstest::useShare("options_share");

using optionstest::at;
using optionstest::fileBytes;
using optionstest::RecordingSoundPlayer;

// Both committed record files are replayed by each round-trip test.
const char *const kFixtures[] = {"options_full.vlp", "options_awkward.vlp"};

// whenModal hands over a plain QWidget. Every caller here passes one of the options, client or
// smtp windows, all of which are dialogs.
QDialog *asDialog(QWidget *w) {
    return static_cast<QDialog *>(w);
}

// The store alone, with no dialog involved: each fixture is loaded, the changed flag is cleared
// and the store is saved. A null result is what these tests treat as success, and the file must
// then match the committed bytes exactly.
TEST(OptionsStore, StoreAloneRewritesEachFixtureUnchanged) {
    for (const char *name : kFixtures) {
        optionstest::installFixture(name);
        const QByteArray committed = fileBytes(optionstest::fixturePath(name));
        optionstest::store()->setChanged(false);
        ASSERT_TRUE(optionstest::store()->saveToStore().isNull()) << name;
        EXPECT_EQ(fileBytes(optionstest::optionsFile()), committed) << name;
    }
}

// The recording player is installed first, so the general page finds a sound player that only
// records. The accept is queued for the "options" window, so exec() returns Accepted as soon as
// the dialog shows.
TEST(OptionsStore, OkWithNothingTouchedRewritesEachFixtureByteForByte) {
    RecordingSoundPlayer player(true);
    for (const char *name : kFixtures) {
        optionstest::installFixture(name);
        const QByteArray committed = fileBytes(optionstest::fixturePath(name));
        DialogOptions dialog(nullptr, "options");
        dialog.loadFromStore();
        vltest::whenModal(QStringLiteral("options"), [](QWidget *w) { asDialog(w)->accept(); });
        ASSERT_EQ(dialog.exec(), QDialog::Accepted) << name;
        EXPECT_TRUE(dialog.saveToStore().isNull()) << name;
        // The backup existing shows the file really was rewritten, so the byte comparison on the
        // next line tests a round trip rather than a skipped write.
        EXPECT_TRUE(QFile::exists(optionstest::backupFile())) << name << ": the file was rewritten";
        EXPECT_EQ(fileBytes(optionstest::optionsFile()), committed) << name;
    }
}

// The display page shows a stored column list in its own way (all columns, code order, the
// defaults ticked when none is shown); OK with nothing touched must not write that back, or
// the mail table is rearranged for good.
TEST(OptionsStore, OkWithNothingTouchedKeepsEveryShapeOfColumnList) {
    RecordingSoundPlayer player(true);
    QList<DataOptionsColumn> allHidden;
    // The first constructor argument is the hidden flag (saved later as disable). This list holds
    // all 17 codes hidden, with widths 31 to 47.
    for (int code = 1; code <= 17; ++code)
        allHidden << DataOptionsColumn(true, code, 30 + code);
    const struct {
        const char *what;
        QList<DataOptionsColumn> columns;
    } cases[] = {
        {"empty list", {}},
        {"every column hidden", allHidden},
        {"columns missing", {DataOptionsColumn(false, 11, 70), DataOptionsColumn(false, 8, 240)}},
        {"a code repeated",
         {DataOptionsColumn(false, 8, 240), DataOptionsColumn(true, 7, 0), DataOptionsColumn(false, 8, 99)}},
    };
    // For each case the store writes the odd list first, so the file on disk holds that shape.
    // Those bytes, not the fixture's, become the baseline that the dialog's OK has to reproduce.
    for (const auto &c : cases) {
        optionstest::installFixture("options_full.vlp");
        StoreOptions *store = optionstest::store();
        store->display.columns = c.columns;
        store->setChanged(false);
        ASSERT_TRUE(store->saveToStore().isNull()) << c.what;
        const QByteArray stored = fileBytes(optionstest::optionsFile());

        DialogOptions dialog(nullptr, "options");
        dialog.loadFromStore();
        vltest::whenModal(QStringLiteral("options"), [](QWidget *w) { asDialog(w)->accept(); });
        ASSERT_EQ(dialog.exec(), QDialog::Accepted) << c.what;
        EXPECT_TRUE(dialog.saveToStore().isNull()) << c.what;
        EXPECT_EQ(fileBytes(optionstest::optionsFile()), stored) << c.what;
    }
}

// A folder named options.new blocks the save. The first accept must warn and leave the dialog
// shown with the file untouched. Once the folder is removed, a second accept closes the dialog as
// Accepted and produces a backup.
TEST(OptionsStore, OkWhoseWriteFailsWarnsAndKeepsTheDialogOpen) {
    RecordingSoundPlayer player(true);
    optionstest::installFixture("options_full.vlp");
    const QByteArray before = fileBytes(optionstest::optionsFile());
    // Root may write anywhere, but nobody can write a file where a folder stands.
    const QString blocker = optionstest::dataDir() + QStringLiteral("options.new");
    ASSERT_TRUE(QDir().mkpath(blocker));
    DialogOptions dialog(nullptr, "options");
    dialog.loadFromStore();
    dialog.show();
    QString seen;
    vltest::whenMessageBox(seen);
    // The dialog was shown with show() rather than exec(), so accept() returns straight away and
    // its outcome can be checked on the next lines.
    dialog.accept();
    EXPECT_TRUE(dialog.isVisible());
    EXPECT_EQ(seen, QStringLiteral("Velloran Pro|Your options could not be saved (options: cannot save)."));
    EXPECT_EQ(fileBytes(optionstest::optionsFile()), before);

    QDir().rmdir(blocker);
    dialog.accept();
    EXPECT_FALSE(dialog.isVisible());
    EXPECT_EQ(dialog.result(), int(QDialog::Accepted));
    EXPECT_TRUE(QFile::exists(optionstest::backupFile()));
}

// The dialog is given a default record through load() instead of loadFromStore(). Saving it must
// then return null and write nothing: no backup appears and the file still equals the fixture.
TEST(OptionsStore, SaveBeforeLoadWritesNothing) {
    RecordingSoundPlayer player(true);
    optionstest::installFixture("options_full.vlp");
    DialogOptions dialog(nullptr, "options");
    DataOptions other;
    dialog.load(other);
    EXPECT_TRUE(dialog.saveToStore().isNull());
    EXPECT_FALSE(QFile::exists(optionstest::backupFile()));
    EXPECT_EQ(fileBytes(optionstest::optionsFile()), fileBytes(optionstest::fixturePath("options_full.vlp")));
}

// What the user does inside the open options dialog before cancelling it.
struct CancelCase {
    const char *what;
    std::function<void(DialogOptions &)> edit;
};

class OptionsCancel : public ::testing::TestWithParam<CancelCase> {};

// Three things are compared before and after the cancel: the file, the absence of a backup, and
// the store's own record. The record is compared as XML of its DataOptions part.
TEST_P(OptionsCancel, WritesNothing) {
    const CancelCase &c = GetParam();
    RecordingSoundPlayer player(true);
    optionstest::installFixture("options_full.vlp");
    const QByteArray committed = fileBytes(optionstest::optionsFile());
    const QString record = optionstest::xml(static_cast<DataOptions &>(*optionstest::store()));

    DialogOptions dialog(nullptr, "options");
    dialog.loadFromStore();
    // The lambda captures by reference because it uses both the case and the dialog. It runs while
    // exec() is blocking, so every edit lands on a live dialog.
    vltest::whenModal(QStringLiteral("options"), [&](QWidget *w) {
        c.edit(dialog);
        asDialog(w)->reject();
    });
    ASSERT_EQ(dialog.exec(), QDialog::Rejected);
    EXPECT_EQ(fileBytes(optionstest::optionsFile()), committed);
    EXPECT_FALSE(QFile::exists(optionstest::backupFile()));
    EXPECT_EQ(optionstest::xml(static_cast<DataOptions &>(*optionstest::store())), record)
        << "the store's record is untouched too";
}

// Each case changes something the dialog would save: controls on every tab, a client picked in the
// nested client dialog, and SMTP settings accepted in the nested smtp dialog.
const CancelCase kCancels[] = {
    {"edits_on_every_tab",
     [](DialogOptions &d) {
         at<QCheckBox>(&d, QStringLiteral("displaySplash"))->setChecked(false);
         at<QCheckBox>(&d, QStringLiteral("captionButtons"))->setChecked(false);
         at<QTableWidget>(&d, QStringLiteral("display/columns/columns"))
             ->item(0, 0)
             ->setCheckState(Qt::Unchecked);
         at<QLineEdit>(&d, QStringLiteral("outgoingEmailServer"))->setText(QStringLiteral("other.example"));
     }},
    {"client_chosen",
     [](DialogOptions &d) {
         // The handler has to be queued before the click, because the click blocks inside the
         // nested dialog's own exec.
         vltest::whenModal(QStringLiteral("client"), [](QWidget *w) {
             at<QRadioButton>(w, QStringLiteral("usePreconfigured"))->click();
             at<QComboBox>(w, QStringLiteral("preconfigured"))->setCurrentIndex(0);
             asDialog(w)->accept();
         });
         at<QPushButton>(&d, QStringLiteral("specify_client"))->click();
         // This check shows the choice really reached the page. Without it, a cancel that wrote
         // nothing would prove nothing.
         EXPECT_FALSE(d.panel()->general()->useSpecifiedClient()) << "the page took the choice";
     }},
    {"smtp_accepted",
     [](DialogOptions &d) {
         vltest::whenModal(QStringLiteral("smtp"), [](QWidget *w) {
             at<QLineEdit>(w, QStringLiteral("userName"))->setText(QStringLiteral("changed"));
             asDialog(w)->accept();
         });
         at<QPushButton>(&d, QStringLiteral("advanced"))->click();
         EXPECT_EQ(d.panel()->summary()->smtp().authUserName, QStringLiteral("changed"));
     }},
};

// Parameter names become gtest test names, which allow only letters, digits and underscores. That
// is why the what strings use underscores.
INSTANTIATE_TEST_SUITE_P(Options, OptionsCancel, ::testing::ValuesIn(kCancels),
                         [](const auto &info) { return std::string(info.param.what); });

// The two buttons that act at once: the question each asks, and the signal a Yes gives.
struct LogButtonCase {
    const char *what;
    const char *button;
    const char *question;
    void (DialogOptions::*signal)();
};

const LogButtonCase kLogButtons[] = {
    {"clear_logs", "clearLogs", "Velloran Pro|Clear the message log now? This cannot be undone.",
     &DialogOptions::sigClearLogs},
    {"empty_bin", "emptyBin",
     "Velloran Pro|Empty the recycle bin now? Deleted mail kept there can then no longer be restored.",
     &DialogOptions::sigEmptyBin},
};

class OptionsLogButtons : public ::testing::TestWithParam<LogButtonCase> {};

// Answers the next question box with that button, recording "caption|text".
void answer(QMessageBox::StandardButton choice, QString &seen) {
    vltest::whenModal(QString(), [choice, &seen](QWidget *w) {
        auto *box = qobject_cast<QMessageBox *>(w);
        ASSERT_NE(box, nullptr);
        seen = box->windowTitle() + QLatin1Char('|') + box->text();
        box->button(choice)->click();
    });
}

// No must ask the button's question and emit nothing. Yes must emit this button's signal exactly
// once and never the other's. Cancelling the dialog afterwards must neither repeat the signal nor
// write the options file.
TEST_P(OptionsLogButtons, NoDoesNothingYesSignalsOnceAndNothingIsWritten) {
    const LogButtonCase &c = GetParam();
    RecordingSoundPlayer player(true);
    optionstest::installFixture("options_full.vlp");
    const QByteArray committed = fileBytes(optionstest::optionsFile());
    DialogOptions dialog(nullptr, "options");
    dialog.loadFromStore();
    QSignalSpy clears(&dialog, &DialogOptions::sigClearLogs);
    QSignalSpy empties(&dialog, &DialogOptions::sigEmptyBin);
    // The spies are picked by comparing member-function pointers, so one test body serves both
    // buttons.
    QSignalSpy &mine = c.signal == &DialogOptions::sigClearLogs ? clears : empties;
    QSignalSpy &other = c.signal == &DialogOptions::sigClearLogs ? empties : clears;
    auto *button = at<QPushButton>(&dialog, QLatin1String(c.button));

    QString seen;
    answer(QMessageBox::No, seen);
    button->click();
    EXPECT_EQ(seen, QLatin1String(c.question));
    EXPECT_EQ(mine.count(), 0);

    answer(QMessageBox::Yes, seen);
    button->click();
    EXPECT_EQ(mine.count(), 1);
    EXPECT_EQ(other.count(), 0);

    // It acted already; cancelling the dialog afterwards writes no options.
    vltest::whenModal(QStringLiteral("options"), [](QWidget *w) { asDialog(w)->reject(); });
    // exec()'s result is ignored here: the test cares only about what the cancel leaves behind.
    dialog.exec();
    EXPECT_EQ(mine.count(), 1);
    EXPECT_EQ(fileBytes(optionstest::optionsFile()), committed);
    EXPECT_FALSE(QFile::exists(optionstest::backupFile()));
}

INSTANTIATE_TEST_SUITE_P(Options, OptionsLogButtons, ::testing::ValuesIn(kLogButtons),
                         [](const auto &info) { return std::string(info.param.what); });

} // namespace
