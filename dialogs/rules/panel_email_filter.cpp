/*
 * Builds the filter-setup page and its dialog. The filter options are bound through Data::load and
 * Data::save. The rules form a table with one rule per row: two combo boxes for the message part
 * and the comparison, and a typed text cell. A row loaded from the store keeps its exact stored
 * codes and text in item data, so a row the user left alone is saved back unchanged, while edited
 * or new rows are rebuilt from the widgets. The dialog's accept commits any open cell editor,
 * checks the rules with rulesProblem, and stays open with a warning until they pass.
 */
#include "dialogs/rules/panel_email_filter.h"

#include "data/data_list_filters.h"
#include "data/data_radio_set.h"
#include "data/vl_color_button.h"
#include "engine/PatternSearch.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QRadioButton>
#include <QTableWidget>
#include <QVBoxLayout>

namespace {

// Columns of m_rules: two combo-box columns and the stretched text column.
enum RuleColumn { Part = 0, Comparison = 1, Text = 2 };

// Item data of the text cell of a stored rule: what was loaded, so that a row the user
// left alone saves back exactly (a code the combo box cannot show included).
constexpr int StoredRole = Qt::UserRole;
// Hold the stored useHeader, useMatch and text of a loaded rule, which rowAsLoaded compares
// against.
constexpr int HeaderRole = Qt::UserRole + 1;
constexpr int MatchRole = Qt::UserRole + 2;
constexpr int TextRole = Qt::UserRole + 3;

// Combo widths shared by all panels and measured by the first constructor; 0 means not yet
// measured.
int headerWidth = 0;
int matchWidth = 0;

// Width that a combo box holding these texts asks for. The throwaway box is deleted at once.
int measureWidth(QWidget *parent, const QStringList &texts) {
    auto *combo = new QComboBox(parent);
    combo->addItems(texts);
    combo->ensurePolished();
    const int width = combo->sizeHint().width();
    delete combo;
    return width;
}

bool isPatternMatch(int match) {
    // Codes 4 and 5 are the two RegExp entries of matchList(), the only ones whose text
    // rulesProblem compiles.
    return match == 4 || match == 5;
}

} // namespace

const QStringList &PanelEmailFilter::headerList() {
    // Index 0 is the empty choice in both lists. A row rebuilt from the widgets needs a non-zero
    // code in each to be saved.
    static const QStringList list{QString(),
                                  QStringLiteral("The 'From' field"),
                                  QStringLiteral("The 'Subject' field"),
                                  QStringLiteral("The 'To' field"),
                                  QStringLiteral("The 'CC' field"),
                                  QStringLiteral("The body"),
                                  QStringLiteral("The return path"),
                                  QStringLiteral("The entire header")};
    return list;
}

const QStringList &PanelEmailFilter::matchList() {
    static const QStringList list{QString(),
                                  QStringLiteral("contains"),
                                  QStringLiteral("does not contain"),
                                  QStringLiteral("is"),
                                  QStringLiteral("contains RegExp"),
                                  QStringLiteral("does not contain RegExp")};
    return list;
}

PanelEmailFilter::PanelEmailFilter(QWidget *parent, const char *name) : QWidget(parent) {
    setObjectName(QLatin1String(name));
    auto named = [](auto *w, const char *objectName) {
        w->setObjectName(QLatin1String(objectName));
        return w;
    };
    m_name = named(new QLineEdit(this), "name");
    m_precOverFriends =
        named(new QCheckBox(QStringLiteral("This filter takes &precedence over the friends list"), this),
              "precOverFriends");
    m_display = named(new QRadioButton(QStringLiteral("&Display the message"), this), "display");
    m_hide = named(new QRadioButton(QStringLiteral("&Hide the message"), this), "hide");
    m_description = named(new QLineEdit(this), "description");
    m_color = new VLColorButton(this, "color");
    m_legitimate = named(new QCheckBox(QStringLiteral("Mail is &legitimate"), this), "legitimate");
    m_markBlacklist = named(new QCheckBox(QStringLiteral("Mark for &black listing"), this), "markBlacklist");
    m_markDelete = named(new QCheckBox(QStringLiteral("Mark for d&eletion"), this), "markDelete");
    m_markBounce = named(new QCheckBox(QStringLiteral("Mark for bo&uncing"), this), "markBounce");
    m_disableReport = named(new QCheckBox(QStringLiteral("Disable &reporting"), this), "disableReport");
    m_onProcess =
        named(new QRadioButton(QStringLiteral("On \"Process &Mail\" (recommended)"), this), "onProcess");
    m_automatic =
        named(new QRadioButton(QStringLiteral("Au&tomatically (not recommended)"), this), "automatic");
    m_allRules =
        named(new QRadioButton(QStringLiteral("all &of the rules below are satisfied"), this), "allRules");
    m_anyRule = named(new QRadioButton(QStringLiteral("an&y rule below is satisfied"), this), "anyRule");
    m_rules = named(new QTableWidget(0, 3, this), "rules");
    m_addRule = named(new QPushButton(QStringLiteral("&Add rule"), this), "addRule");
    m_removeRule = named(new QPushButton(QStringLiteral("Remo&ve rule"), this), "removeRule");

    // Each pair of radio buttons goes to Data::load and Data::save as one set.
    m_displayOrHide = new DataRadioSet(this, m_display, m_hide);
    m_whence = new DataRadioSet(this, m_onProcess, m_automatic);
    m_allOrAny = new DataRadioSet(this, m_allRules, m_anyRule);

    auto *grid = new QGridLayout(this);
    grid->setContentsMargins(20, 20, 20, 20);
    grid->setSpacing(10);
    grid->setColumnStretch(1, 1);
    auto *nameLabel = new QLabel(QStringLiteral("Filter &name"), this);
    nameLabel->setBuddy(m_name);
    grid->addWidget(nameLabel, 0, 0);
    grid->addWidget(m_name, 0, 1);
    grid->addWidget(new QLabel(QStringLiteral("Priority:"), this), 1, 0);
    grid->addWidget(m_precOverFriends, 1, 1);

    auto *actions = new QVBoxLayout;
    actions->setSpacing(10);
    auto *show = new QHBoxLayout;
    show->addWidget(m_display);
    show->addWidget(m_hide);
    show->addStretch(1);
    actions->addLayout(show);
    auto *status = new QHBoxLayout;
    auto *statusLabel = new QLabel(QStringLiteral("&Status description"), this);
    statusLabel->setBuddy(m_description);
    status->addWidget(statusLabel);
    status->addWidget(m_description, 1);
    status->addWidget(m_color);
    actions->addLayout(status);
    auto *inner = new QGridLayout;
    inner->addWidget(m_legitimate, 0, 0);
    inner->addWidget(m_markBlacklist, 0, 1);
    inner->addWidget(m_markDelete, 1, 1);
    inner->addWidget(m_markBounce, 2, 1);
    inner->addWidget(m_disableReport, 3, 1);
    inner->addWidget(m_onProcess, 4, 1);
    inner->addWidget(m_automatic, 5, 1);
    inner->addWidget(new QLabel(QStringLiteral("Apply this filter when"), this), 6, 0);
    inner->addWidget(m_allRules, 6, 1);
    inner->addWidget(m_anyRule, 7, 1);
    actions->addLayout(inner);
    grid->addLayout(actions, 2, 1);

    grid->addWidget(new QLabel(QStringLiteral("Rules:"), this), 3, 0);
    grid->addWidget(m_rules, 4, 0, 1, 2);
    auto *buttons = new QHBoxLayout;
    buttons->addWidget(m_addRule);
    buttons->addWidget(m_removeRule);
    buttons->addStretch(1);
    grid->addLayout(buttons, 5, 0, 1, 2);

    connect(m_addRule, &QPushButton::clicked, this, &PanelEmailFilter::slotAddRule);
    connect(m_removeRule, &QPushButton::clicked, this, &PanelEmailFilter::slotRemoveRule);

    // Measured once per process; every later panel reuses the widths.
    if (headerWidth == 0) {
        headerWidth = measureWidth(this, headerList());
        matchWidth = measureWidth(this, matchList());
    }
    m_rules->horizontalHeader()->hide();
    m_rules->setShowGrid(false);
    m_rules->setColumnWidth(Part, headerWidth);
    m_rules->setColumnWidth(Comparison, matchWidth);
    m_rules->horizontalHeader()->setSectionResizeMode(Text, QHeaderView::Stretch);
    m_rules->setSelectionMode(QAbstractItemView::SingleSelection);
    // A double-click, F2 or any typed key opens the text cell. The combo columns are cell widgets,
    // not edited items.
    m_rules->setEditTriggers(QAbstractItemView::AnyKeyPressed | QAbstractItemView::DoubleClicked |
                             QAbstractItemView::EditKeyPressed);
    m_rules->setTabKeyNavigation(false);
    // Room for four rules before the table scrolls; a taller dialog gives it the rest.
    m_rules->verticalHeader()->setSectionResizeMode(QHeaderView::ResizeToContents);
    // Four combo-box heights, plus the frame on both sides, plus 4 pixels. For example, 24-pixel
    // combos and a 1-pixel frame give 4*24 + 2 + 4 = 102.
    m_rules->setMinimumHeight(4 * QComboBox().sizeHint().height() + 2 * m_rules->frameWidth() + 4);
    grid->setRowStretch(4, 1);
    // A text cell is typed into as soon as it is reached.
    connect(m_rules, &QTableWidget::currentCellChanged, this, &PanelEmailFilter::openTextEditor);

    // The rule combos are not in this list. They are created per row, and chainRuleCells links
    // them after m_removeRule.
    VLPanel::setTabOrder(m_name, m_precOverFriends, m_display, m_hide, m_description, m_legitimate,
                         m_markBlacklist, m_markDelete, m_markBounce, m_disableReport, m_onProcess,
                         m_automatic, m_allRules, m_anyRule, m_addRule, m_removeRule, nullptr);
}

void PanelEmailFilter::chainRuleCells() {
    // After the chained controls the keyboard reaches the colour, then each rule's two
    // choices row by row, then the table for the texts, then the dialog's buttons.
    QWidget *prev = m_removeRule;
    // Each call links the previous widget to the next and moves on, so the calls build one chain.
    const auto link = [&prev](QWidget *next) {
        QWidget::setTabOrder(prev, next);
        prev = next;
    };
    link(m_color);
    // Cells without a widget are passed over.
    for (int row = 0; row < m_rules->rowCount(); ++row)
        for (int column : {Part, Comparison})
            if (QWidget *cell = m_rules->cellWidget(row, column))
                link(cell);
    // The table itself comes last, so the keyboard reaches the text cells.
    link(m_rules);
}

void PanelEmailFilter::openTextEditor(int row, int column) {
    // Receives the new row and column from currentCellChanged. Row is -1 when there is no current
    // cell, and only the text column opens an editor.
    if (column == Text && row >= 0)
        if (QTableWidgetItem *cell = m_rules->item(row, Text))
            m_rules->editItem(cell);
}

void PanelEmailFilter::addRuleRow(int header, int match, const QString &text,
                                  const DataEmailFilterRule *stored) {
    // The new row always goes at the end.
    const int row = m_rules->rowCount();
    m_rules->insertRow(row);
    auto combo = [this](const QStringList &texts, int index) {
        auto *box = new QComboBox(m_rules);
        box->setEditable(false);
        box->addItems(texts);
        // A stored code outside the table shows the empty choice.
        box->setCurrentIndex(index >= 0 && index < texts.size() ? index : 0);
        return box;
    };
    m_rules->setCellWidget(row, Part, combo(headerList(), header));
    m_rules->setCellWidget(row, Comparison, combo(matchList(), match));
    auto *cell = new QTableWidgetItem(text);
    // Only rows from the store get the snapshot. New rows have none, so rowAsLoaded is false for
    // them.
    if (stored) {
        cell->setData(StoredRole, true);
        cell->setData(HeaderRole, stored->useHeader);
        cell->setData(MatchRole, stored->useMatch);
        cell->setData(TextRole, stored->text);
    }
    m_rules->setItem(row, Text, cell);
}

void PanelEmailFilter::load(const DataEmailFilter &filter) {
    Data::load(filter.filterName, m_name);
    Data::load(filter.precOverFriends, m_precOverFriends);
    Data::load(filter.displayOrHide, m_displayOrHide);
    Data::load(filter.statusDescription, m_description);
    Data::load(filter.color, m_color);
    Data::load(filter.legitimate, m_legitimate);
    Data::load(filter.markBlacklist, m_markBlacklist);
    Data::load(filter.markDelete, m_markDelete);
    Data::load(filter.markBounce, m_markBounce);
    Data::load(filter.disableReport, m_disableReport);
    Data::load(filter.whence, m_whence);
    Data::load(filter.allOrAny, m_allOrAny);
    // Drops the rows of any earlier load before the stored rules are added in order.
    m_rules->setRowCount(0);
    for (const DataEmailFilterRule &rule : filter.rules)
        addRuleRow(rule.useHeader, rule.useMatch, rule.text, &rule);
    // The tab chain is rebuilt because the rows' combo boxes were replaced.
    chainRuleCells();
}

int PanelEmailFilter::comboIndex(int row, int column) const {
    const auto *combo = qobject_cast<const QComboBox *>(m_rules->cellWidget(row, column));
    // A cell without a combo box reads as the empty choice 0.
    return combo ? combo->currentIndex() : 0;
}

QString PanelEmailFilter::ruleText(int row) const {
    const QTableWidgetItem *cell = m_rules->item(row, Text);
    return cell ? cell->text() : QString();
}

bool PanelEmailFilter::rowAsLoaded(int row) const {
    const QTableWidgetItem *cell = m_rules->item(row, Text);
    // False for a row the user added, or one without a snapshot.
    if (!cell || !cell->data(StoredRole).toBool())
        return false;
    const int header = cell->data(HeaderRole).toInt();
    const int match = cell->data(MatchRole).toInt();
    // A code the combo box cannot show is shown as the empty choice.
    const auto shown = [](int code, const QStringList &texts) {
        return code >= 0 && code < texts.size() ? code : 0;
    };
    // Compares what the widgets show now with what the stored codes would show. For example,
    // stored header 9 shows as 0; if the combo still reads 0 and the text is unchanged, the row
    // counts as untouched and save writes 9 back.
    return comboIndex(row, Part) == shown(header, headerList()) &&
           comboIndex(row, Comparison) == shown(match, matchList()) &&
           cell->text() == cell->data(TextRole).toString();
}

void PanelEmailFilter::save(DataEmailFilter &filter) const {
    Data::save(filter.filterName, m_name);
    Data::save(filter.precOverFriends, m_precOverFriends);
    Data::save(filter.displayOrHide, m_displayOrHide);
    Data::save(filter.statusDescription, m_description);
    Data::save(filter.color, m_color);
    Data::save(filter.legitimate, m_legitimate);
    Data::save(filter.markBlacklist, m_markBlacklist);
    Data::save(filter.markDelete, m_markDelete);
    Data::save(filter.markBounce, m_markBounce);
    Data::save(filter.disableReport, m_disableReport);
    Data::save(filter.whence, m_whence);
    Data::save(filter.allOrAny, m_allOrAny);
    // The rule list is rebuilt from the table in row order, so removed rows are simply not
    // written.
    filter.rules.clear();
    for (int row = 0; row < m_rules->rowCount(); ++row) {
        // Untouched stored rows are written from the snapshot, keeping codes that the combos
        // cannot show.
        if (rowAsLoaded(row)) {
            const QTableWidgetItem *cell = m_rules->item(row, Text);
            filter.rules.append(DataEmailFilterRule(cell->data(HeaderRole).toInt(),
                                                    cell->data(MatchRole).toInt(),
                                                    cell->data(TextRole).toString()));
            continue;
        }
        const int header = comboIndex(row, Part);
        const int match = comboIndex(row, Comparison);
        const QString text = ruleText(row);
        // Other rows are written only when complete. Empty and incomplete rows are left out here;
        // rulesProblem is what reports the incomplete ones.
        if (header >= 1 && match >= 1 && !text.isEmpty())
            filter.rules.append(DataEmailFilterRule(header, match, text));
    }
}

QString PanelEmailFilter::rulesProblem() const {
    for (int row = 0; row < m_rules->rowCount(); ++row) {
        // An untouched stored row is never reported, whatever its codes or text.
        if (rowAsLoaded(row))
            continue;
        const int header = comboIndex(row, Part);
        const int match = comboIndex(row, Comparison);
        const QString text = ruleText(row);
        if (header == 0 && match == 0 && text.isEmpty())
            continue; // an empty row is simply left out
        // Row numbers in the messages count from 1, as the user sees the rows.
        if (header == 0 || match == 0 || text.isEmpty())
            return QStringLiteral("Rule %1 is not complete: choose the part of the message, the comparison "
                                  "and the text to look for, or remove the rule.")
                .arg(row + 1);
        if (isPatternMatch(match)) {
            // Compiled case-insensitively; an invalid pattern reports the error string that the
            // compiled expression carries.
            const QRegularExpression re = PatternSearch::compile(text, PatternSearch::Case::Insensitive);
            if (!re.isValid())
                return QStringLiteral("Rule %1: \"%2\" is not a valid regular expression: %3.")
                    .arg(row + 1)
                    .arg(text, re.errorString());
        }
    }
    // A null string means no problem; accept tests it with isNull.
    return {};
}

void PanelEmailFilter::flush() {
    // Moving the current cell off the text commits what is being typed there. (A Return
    // key sent to the table would reach the dialog when no editor is open and press OK.)
    const int row = m_rules->currentRow();
    if (row >= 0 && m_rules->currentColumn() == Text)
        m_rules->setCurrentCell(row, Part);
    // Lets the table process the commit before the caller reads the cells.
    QApplication::processEvents();
}

void PanelEmailFilter::slotAddRule() {
    // Moving off the text cell first commits a half-typed rule before the new row is added.
    const int current = m_rules->currentRow();
    if (current >= 0)
        m_rules->setCurrentCell(current, Part);
    // The new row is empty and has no snapshot, so it is saved only once it is filled in.
    addRuleRow(0, 0, QString(), nullptr);
    // Adds the new row's combo boxes to the tab chain.
    chainRuleCells();
    const int row = m_rules->rowCount() - 1;
    m_rules->scrollToItem(m_rules->item(row, Text));
}

void PanelEmailFilter::slotRemoveRule() {
    const int row = m_rules->currentRow();
    // Does nothing when no row is current.
    if (row >= 0)
        m_rules->removeRow(row);
}

// The panel is created as the dialog's child and added to the layout before the OK and Cancel
// buttons.
DialogEmailFilter::DialogEmailFilter(QWidget *parent, const char *name)
    : VLDialog(QStringLiteral("Filter setup"), parent, name), m_panel(new PanelEmailFilter(this, "panel")) {
    layout()->addWidget(m_panel);
    addOKCancel();
}

void DialogEmailFilter::accept() {
    // Runs first so that text still in an open editor is part of the check.
    m_panel->flush();
    const QString problem = m_panel->rulesProblem();
    if (!problem.isNull()) {
        // Shows the first problem found and returns, so the dialog stays open and nothing is
        // accepted.
        QMessageBox::warning(this, QStringLiteral("Filter setup"), problem);
        return;
    }
    VLDialog::accept();
}
