// The filter editor: the filter dialog with its rules table, and the ordered table of
// filters with its add, edit, remove, enable and move actions.
#include "data/data_list_filters.h"
#include "data/store.h"
#include "data/store_list_filters.h"
#include "dialogs/rules/panel_email_filter.h"
#include "dialogs/rules/panel_list_email_filter.h"

#include "GuiHelpers.h"
#include "TempDir.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QFile>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QRadioButton>
#include <QSignalSpy>
#include <QTableWidget>
#include <QTest>
#include <QTimer>
#include <QToolButton>

using namespace Qt::Literals::StringLiterals;

namespace {

// The widget in a rules cell as a combo box, or null if that cell holds no combo; columns 0
// (header) and 1 (match) hold combos, column 2 holds the text item.
QComboBox *combo(QTableWidget *rules, int row, int column) {
    return qobject_cast<QComboBox *>(rules->cellWidget(row, column));
}

QTableWidget *rulesOf(QWidget *dialog) {
    return vltest::child<QTableWidget>(dialog, QStringLiteral("rules"));
}

// The values set to 1 are the ones a new filter dialog saves, so these filters look like freshly
// made ones.
DataEmailFilter filterNamed(const char *name, bool disabled = false) {
    DataEmailFilter f;
    f.filterName = QString::fromUtf8(name);
    f.disabled = disabled;
    f.displayOrHide = 1;
    f.whence = 1;
    f.allOrAny = 1;
    return f;
}

QStringList names(const DataListEmailFilter &list) {
    QStringList out;
    for (const DataEmailFilter &f : list.filters)
        out << f.filterName;
    return out;
}

// The filter dialog, shown: warnings on OK are closed and kept in `warning`.
struct FilterDialog : ::testing::Test {
    DialogEmailFilter dialog{nullptr, "EmailFilter"};
    // Found only after dialog is built, since dialog is declared first and so is initialised
    // first.
    QTableWidget *rules = rulesOf(&dialog);
    QString warning;
    // Shown, so after accept() isVisible tells whether the dialog closed.
    void SetUp() override { dialog.show(); }
    // Presses OK; true when the dialog closed.
    bool pressOk() {
        warning.clear();
        // Closes the warning, if one comes, while accept() waits for it.
        QTimer closer;
        // Polls every 10 ms; closer is destroyed when pressOk returns, so it stops then.
        closer.setInterval(10);
        QObject::connect(&closer, &QTimer::timeout, &closer, [this] {
            // Only a message box as the active modal widget is taken: its "title|text" is recorded
            // and it is accepted, letting accept() go on.
            if (auto *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget())) {
                warning = box->windowTitle() + QLatin1Char('|') + box->text();
                box->accept();
            }
        });
        closer.start();
        dialog.accept();
        return !dialog.isVisible();
    }
    // Clicks addRule, takes the new last row, and sets its header index, match index and text.
    void addRule(int header, int match, const QString &text) {
        vltest::child<QPushButton>(&dialog, QStringLiteral("addRule"))->click();
        const int row = rules->rowCount() - 1;
        combo(rules, row, 0)->setCurrentIndex(header);
        combo(rules, row, 1)->setCurrentIndex(match);
        rules->item(row, 2)->setText(text);
    }
};

TEST_F(FilterDialog, NewFilterStartsWithTheUsualChoices) {
    for (const char *on : {"display", "onProcess", "allRules"})
        EXPECT_TRUE(vltest::child<QRadioButton>(&dialog, QLatin1String(on))->isChecked()) << on;
    for (const char *off : {"hide", "automatic", "anyRule"})
        EXPECT_FALSE(vltest::child<QRadioButton>(&dialog, QLatin1String(off))->isChecked()) << off;
    for (QCheckBox *box : dialog.findChildren<QCheckBox *>())
        EXPECT_FALSE(box->isChecked()) << box->objectName().toStdString();
    EXPECT_EQ(rules->rowCount(), 0);
    // Saving with nothing changed gives the defaults checked above, with an empty name.
    DataEmailFilter saved;
    dialog.save(saved);
    EXPECT_TRUE(saved.filterName.isEmpty());
    EXPECT_EQ(saved.displayOrHide, 1);
    EXPECT_EQ(saved.whence, 1);
    EXPECT_EQ(saved.allOrAny, 1);
}

TEST_F(FilterDialog, TextStillBeingTypedIsSavedByOk) {
    addRule(2, 1, QString());
    rules->setFocus();
    rules->setCurrentCell(0, 2);
    // setCurrentCell on the focused table leaves an open editor on the text cell; the test fails
    // here if none is found.
    auto *editor = rules->viewport()->findChild<QLineEdit *>();
    ASSERT_NE(editor, nullptr);
    QTest::keyClicks(editor, QStringLiteral("viagra"));
    // Text typed into the editor is not yet in the item, yet OK saves it below.
    EXPECT_TRUE(rules->item(0, 2)->text().isEmpty());

    EXPECT_TRUE(pressOk()) << warning.toStdString();
    DataEmailFilter saved;
    dialog.save(saved);
    ASSERT_EQ(saved.rules.size(), 1);
    EXPECT_EQ(saved.rules[0].useHeader, 2);
    EXPECT_EQ(saved.rules[0].useMatch, 1);
    EXPECT_EQ(saved.rules[0].text, QStringLiteral("viagra"));
}

TEST_F(FilterDialog, EmptyRulesAreDroppedWithoutWarning) {
    auto *add = vltest::child<QPushButton>(&dialog, QStringLiteral("addRule"));
    add->click();
    add->click();
    EXPECT_EQ(rules->rowCount(), 2);
    EXPECT_TRUE(pressOk());
    EXPECT_TRUE(warning.isEmpty());
    DataEmailFilter saved;
    // save replaces the target's rules: the "old" rule planted here is gone, since the two empty
    // rows were dropped.
    saved.rules.append(DataEmailFilterRule(1, 1, QStringLiteral("old")));
    dialog.save(saved);
    EXPECT_TRUE(saved.rules.isEmpty());
}

TEST_F(FilterDialog, IncompleteOrInvalidRulesKeepTheDialogOpen) {
    struct Case {
        int header, match;
        const char *text;
        const char *warning; // start of the warning
    };
    const Case cases[] = {
        {1, 0, "x", "Filter setup|Rule 2 is not complete"},
        {0, 3, "x", "Filter setup|Rule 2 is not complete"},
        {5, 1, "", "Filter setup|Rule 2 is not complete"},
        {2, 4, "(unclosed",
         "Filter setup|Rule 2: \"(unclosed\" is not a valid regular expression: missing closing"},
        {2, 5, "a{2,1}", "Filter setup|Rule 2: \"a{2,1}\" is not a valid regular expression: "},
    };
    // Row 1 stays valid throughout, so each case's row is always "Rule 2".
    addRule(1, 1, QStringLiteral("fine"));
    // Header 0 or match 0 makes a rule incomplete, as does empty text; matches 4 and 5 check the
    // text as a regular expression. After each refusal, row 2 is removed so the next case again
    // adds rule 2.
    for (const Case &c : cases) {
        SCOPED_TRACE(c.warning);
        addRule(c.header, c.match, QString::fromUtf8(c.text));
        EXPECT_FALSE(pressOk());
        EXPECT_TRUE(warning.startsWith(QString::fromUtf8(c.warning))) << warning.toStdString();
        rules->setCurrentCell(1, 0);
        vltest::child<QPushButton>(&dialog, QStringLiteral("removeRule"))->click();
    }
    // The same text as a plain comparison is fine.
    addRule(2, 1, QStringLiteral("(unclosed"));
    // The same text with match 1 is accepted, because the regular expression check only applies to
    // matches 4 and 5.
    EXPECT_TRUE(pressOk()) << warning.toStdString();
}

// Values with no control to show them (displayOrHide 3, whence 0, header 0, match 9, an invalid
// expression) pass OK and save back exactly as loaded while untouched.
TEST_F(FilterDialog, UntouchedStoredRulesSaveBackAsLoaded) {
    DataEmailFilter stored = filterNamed("odd");
    stored.displayOrHide = 3; // no button for it
    stored.whence = 0;
    stored.rules = {DataEmailFilterRule(0, 2, QStringLiteral("kept")), DataEmailFilterRule(3, 9, QString()),
                    DataEmailFilterRule(4, 4, QStringLiteral("(bad")),
                    DataEmailFilterRule(1, 1, QStringLiteral("x"))};
    dialog.load(stored);
    // Out-of-range values show as index 0 in their combo without changing what is saved.
    EXPECT_EQ(combo(rules, 0, 0)->currentIndex(), 0);
    EXPECT_EQ(combo(rules, 1, 1)->currentIndex(), 0);
    EXPECT_FALSE(vltest::child<QRadioButton>(&dialog, QStringLiteral("display"))->isChecked());
    EXPECT_FALSE(vltest::child<QRadioButton>(&dialog, QStringLiteral("hide"))->isChecked());
    EXPECT_TRUE(pressOk()) << warning.toStdString();
    DataEmailFilter saved;
    dialog.save(saved);
    EXPECT_EQ(saved.displayOrHide, 3);
    EXPECT_EQ(saved.whence, 0);
    ASSERT_EQ(saved.rules.size(), 4);
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(saved.rules[i].useHeader, stored.rules[i].useHeader) << i;
        EXPECT_EQ(saved.rules[i].useMatch, stored.rules[i].useMatch) << i;
        EXPECT_EQ(saved.rules[i].text, stored.rules[i].text) << i;
    }

    // Once the user changes such a row it has to be a whole, valid rule.
    combo(rules, 0, 1)->setCurrentIndex(1);
    // Shown again because the pressOk above closed it; setting row 1's match to 1 makes it a
    // touched row, which is now refused as Rule 1 because its header is 0.
    dialog.show();
    EXPECT_FALSE(pressOk());
    EXPECT_TRUE(warning.contains(QStringLiteral("Rule 1 is not complete"))) << warning.toStdString();
}

// A filter table with its owner's buttons.
struct FilterTable : ::testing::Test {
    // Owner of the five buttons and the table, so all are children of one widget.
    QWidget owner;
    QPushButton add{&owner}, edit{&owner}, remove{&owner};
    QToolButton up{&owner}, down{&owner};
    PanelListEmailFilter table{&owner, "filters"};
    // The table enables and disables these buttons as the current row changes.
    void SetUp() override { table.setButtons(&add, &edit, &remove, &up, &down); }
    void load(const QList<DataEmailFilter> &filters) {
        DataListEmailFilter list;
        list.filters = filters;
        table.load(list);
    }
};

// Add opens the modal "EmailFilter" dialog; the handler names the filter and accepts it, after
// which the new filter is appended as row 1, made current, reported once as a change, and shown by
// name in column 2.
TEST_F(FilterTable, AddEditsANewFilterAndMakesItCurrent) {
    load({filterNamed("first")});
    QSignalSpy current(&table, &PanelListEmailFilter::sigCurrent);
    QSignalSpy changed(&table, &PanelListEmailFilter::sigChanged);
    vltest::whenModal(QStringLiteral("EmailFilter"), [](QWidget *w) {
        vltest::child<QLineEdit>(w, QStringLiteral("name"))->setText(QStringLiteral("second"));
        qobject_cast<QDialog *>(w)->accept();
    });
    add.click();
    EXPECT_EQ(table.currentRow(), 1);
    ASSERT_GE(current.count(), 1);
    EXPECT_EQ(current.last().at(0).value<DataEmailFilter>().filterName, QStringLiteral("second"));
    EXPECT_EQ(changed.count(), 1);
    EXPECT_TRUE(up.isEnabled());
    // At the last row, up is enabled and down is not.
    EXPECT_FALSE(down.isEnabled());
    EXPECT_EQ(table.item(1, 2)->text(), QStringLiteral("second"));
}

TEST_F(FilterTable, MovesKeepTheFilterCurrentAndSaveInTableOrder) {
    vltest::TempDir dir;
    // The store writes into a temporary data directory for this test.
    Store::setDataDir(QString::fromStdString(dir.path()));
    StoreListEmailFilter *store = StoreListEmailFilter::filter();
    store->filters = {filterNamed("a"), filterNamed("b", true), filterNamed("c")};
    table.load(*store);
    // Right after load no row is current, so both move buttons are off.
    EXPECT_FALSE(up.isEnabled());
    EXPECT_FALSE(down.isEnabled());

    table.setCurrentCell(0, 2);
    EXPECT_FALSE(up.isEnabled());
    EXPECT_TRUE(down.isEnabled());
    QSignalSpy changed(&table, &PanelListEmailFilter::sigChanged);
    down.click(); // a to the middle
    down.click(); // a to the end
    // Two moves down take a from row 0 through row 1 to row 2; it stays current, its whole row is
    // selected, and each move sends one sigChanged.
    EXPECT_EQ(table.currentRow(), 2);
    EXPECT_TRUE(up.isEnabled());
    EXPECT_FALSE(down.isEnabled());
    EXPECT_EQ(changed.count(), 2);
    EXPECT_TRUE(table.item(2, 0)->isSelected());
    EXPECT_TRUE(table.item(2, 1)->isSelected());
    EXPECT_FALSE(table.item(1, 1)->isSelected());
    up.click(); // a back to the middle
    EXPECT_EQ(table.currentRow(), 1);
    EXPECT_TRUE(up.isEnabled());
    EXPECT_TRUE(down.isEnabled());
    // Column 1's check holds whether a filter is enabled; b was loaded disabled, so its row 0 now
    // shows unchecked.
    EXPECT_EQ(table.item(0, 1)->checkState(), Qt::Unchecked); // b's check moved with it

    table.save(*store);
    store->setChanged(false);
    // A null result from saveToStore means the save succeeded; the file is read back into a
    // separate list to see what was written.
    ASSERT_TRUE(store->saveToStore().isNull());
    DataListEmailFilter reread;
    ASSERT_TRUE(reread.loadFromFile(QStringLiteral("filters"), "vlp", Store::dataDir()).isNull());
    // The file keeps the table order b, a, c, and b is still disabled.
    EXPECT_EQ(names(reread), (QStringList{u"b"_s, u"a"_s, u"c"_s}));
    EXPECT_TRUE(reread.filters[0].disabled);
    QStringList shown;
    for (int row = 0; row < table.rowCount(); ++row)
        shown << table.item(row, 2)->text();
    EXPECT_EQ(shown, names(reread));
}

// Removing the last filter sends sigEmpty before sigChanged, leaves edit and remove disabled, and
// saves an empty list.
TEST_F(FilterTable, RemovingTheOnlyFilterLeavesNoCurrentRow) {
    load({filterNamed("only")});
    table.setCurrentCell(0, 2);
    QStringList order;
    QObject::connect(&table, &PanelListEmailFilter::sigEmpty, &owner,
                     [&order] { order << QStringLiteral("empty"); });
    QObject::connect(&table, &PanelListEmailFilter::sigChanged, &owner,
                     [&order] { order << QStringLiteral("changed"); });
    remove.click();
    EXPECT_EQ(order, (QStringList{u"empty"_s, u"changed"_s}));
    EXPECT_EQ(table.rowCount(), 0);
    EXPECT_FALSE(edit.isEnabled());
    EXPECT_FALSE(remove.isEnabled());
    DataListEmailFilter saved;
    table.save(saved);
    EXPECT_TRUE(saved.filters.isEmpty());
}

// Unchecking row 1 while row 0 is current still reports the toggled filter, now disabled, through
// sigCurrent, then sigChanged; saving disables only that filter.
TEST_F(FilterTable, ToggledCheckReportsThatFilter) {
    load({filterNamed("one"), filterNamed("two")});
    table.setCurrentCell(0, 2);
    QStringList order;
    QObject::connect(&table, &PanelListEmailFilter::sigCurrent, &owner, [&order](const DataEmailFilter &f) {
        order << f.filterName + (f.disabled ? u"-off"_s : u"-on"_s);
    });
    QObject::connect(&table, &PanelListEmailFilter::sigChanged, &owner,
                     [&order] { order << QStringLiteral("changed"); });
    table.item(1, 1)->setCheckState(Qt::Unchecked);
    EXPECT_EQ(order, (QStringList{u"two-off"_s, u"changed"_s}));
    DataListEmailFilter saved;
    table.save(saved);
    EXPECT_FALSE(saved.filters[0].disabled);
    EXPECT_TRUE(saved.filters[1].disabled);
}

} // namespace
