#pragma once
// A mail table with message rows, as the lister fills it, for the table's tests.

#include "data_folder.h"

#include "app/maillist/VLMailTable.h"
#include "app/maillist/VLScannerItem.h"
#include "data/store_options.h"
#include "data/store_tools.h"

#include <QCoreApplication>
#include <QHeaderView>
#include <QStyleOptionViewItem>
#include <QTest>
#include <gtest/gtest.h>

#include <algorithm>
#include <initializer_list>
#include <memory>
#include <utility>

namespace apptest {

inline DataEmailMessage mailFrom(const QString &from, const QString &rawFrom, const QString &subject,
                                 const QString &uid) {
    DataEmailMessage m;
    m.from = from;
    m.encFrom = from;
    m.rawFrom = rawFrom;
    m.subject = subject;
    m.encSubject = subject;
    m.uid = uid;
    m.messageID = uid + QStringLiteral("@example.org");
    m.date = QStringLiteral("Mon, 2 Jan 2006 10:20:30 -0800");
    m.length = QStringLiteral("2048");
    m.to = QStringLiteral("me@example.com");
    return m;
}

// A stored column list showing only these codes, in this order, with these widths; every
// other code is listed disabled.
inline QList<DataOptionsColumn> columnsOnly(std::initializer_list<std::pair<int, int>> shown) {
    QList<DataOptionsColumn> columns;
    bool listed[VLMailTable::NumColumns] = {};
    for (const auto &[code, width] : shown) {
        columns.append(DataOptionsColumn(false, code, width));
        listed[code] = true;
    }
    for (int code = 1; code < VLMailTable::NumColumns; ++code)
        if (!listed[code])
            columns.append(DataOptionsColumn(true, code, 0));
    return columns;
}

// Rows with the widest texts the columns of fixed shape usually hold: the scanner's longer
// verdicts, a date of two-digit month, day and hour, a size of four digits in KB. Unread, so
// shown in bold when the options ask for it.
inline void addWidestRows(VLMailTable &table) {
    const char *const verdicts[] = {"Probable Virus", "Possible Virus", "Probable spam",
                                    "Possible spam",  "BlackListed",    "Known Spam"};
    for (const char *verdict : verdicts) {
        const int n = table.numVirtualRows();
        DataEmailMessage m = mailFrom(QStringLiteral("Sender <s%1@example.org>").arg(n),
                                      QStringLiteral("s%1@example.org").arg(n), QStringLiteral("Subject"),
                                      QStringLiteral("wide%1").arg(n));
        m.date = QStringLiteral("Mon, 31 Dec 2029 23:58:00 +0000");
        m.listedSize = 1048575;
        auto *item = new VLScannerItem(&table, QStringLiteral("Home"), m);
        item->status().status = QLatin1String(verdict);
        item->insertTableRow(n, true);
        item->updateTableRow();
    }
}

// The shown columns whose label, or (for the columns of fixed shape) a row's text, needs more
// than the column's width, as "label: needs n, has m"; empty when nothing is cut.
inline QStringList cutColumns(const VLMailTable &table) {
    QStringList cut;
    const QHeaderView *header = table.horizontalHeader();
    for (int col = 1; col < table.columnCount(); ++col) {
        if (table.isColumnHidden(col))
            continue;
        const int code = table.mapColToField(col);
        int needs = header->sectionSizeHint(col);
        if (code == VLMailTable::Status || code == VLMailTable::Sent || code == VLMailTable::Size) {
            // What the delegate wants for the cell, in the row's weight.
            QStyleOptionViewItem option;
            option.initFrom(&table);
            option.font = table.font();
            option.widget = &table;
            for (int row = 0; row < table.rowCount(); ++row)
                needs = std::max(
                    needs, table.itemDelegate()->sizeHint(option, table.model()->index(row, col)).width());
        }
        if (needs > table.columnWidth(col))
            cut.append(QStringLiteral("%1: needs %2, has %3")
                           .arg(VLMailTable::columnLabel(code))
                           .arg(needs)
                           .arg(table.columnWidth(col)));
    }
    return cut;
}

class MailTableTest : public ::testing::Test {
protected:
    void SetUp() override {
        apptest::startAfresh();
        StoreOptions::options()->display = DataOptionsDisplay();
        StoreTools::tools()->learning = DataToolsLearning();
    }

    void TearDown() override {
        table.reset();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }

    // The table as the lister makes it, from the options as they are now.
    VLMailTable *makeTable(int width = 900, int height = 400) {
        table = std::make_unique<VLMailTable>(nullptr, QStringLiteral("mailtable"));
        table->resize(width, height);
        return table.get();
    }

    void showTable() {
        table->show();
        table->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(table.get()));
    }

    VLScannerItem *addRow(const DataEmailMessage &message, const QString &account = QStringLiteral("Home"),
                          bool showHidden = false) {
        auto *item = new VLScannerItem(table.get(), account, message);
        item->insertTableRow(table->numVirtualRows(), showHidden);
        item->updateTableRow();
        return item;
    }

    VLScannerItem *addRow(const QString &subject) {
        const int n = table->numVirtualRows();
        return addRow(mailFrom(QStringLiteral("Sender %1 <s%1@example.org>").arg(n),
                               QStringLiteral("s%1@example.org").arg(n), subject,
                               QStringLiteral("uid%1").arg(n)));
    }

    // The centre of a row's cell of that code, in viewport coordinates.
    QPoint cellCentre(int row, int code) const {
        return table->visualRect(table->model()->index(row, table->mapFieldToCol(code))).center();
    }

    QTableWidgetItem *cell(int row, int code) const { return table->item(row, table->mapFieldToCol(code)); }

    QStringList columnTexts(int code) const {
        QStringList texts;
        for (int row = 0; row < table->rowCount(); ++row)
            texts.append(cell(row, code) ? cell(row, code)->text() : QString());
        return texts;
    }

    std::unique_ptr<VLMailTable> table;
};

} // namespace apptest
