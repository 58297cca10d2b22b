/*
 * Builds the options panel for one address list and moves its values between the widgets and a
 * DataListMatchOptions. The constructor lays out one group with two expiry rows (check box, day
 * count, unit label) and a sort-by-domain row. load remembers which expiry boxes were ticked and
 * fills every widget through Data::load. save writes them back through Data::save, and saveDays
 * may then replace a day count with the one shown. load should run before save, since save
 * compares against the ticks it remembered. DialogListMatchOptions puts the panel in a dialog with
 * OK and Cancel and passes load and save on to it.
 */
#include "dialogs/rules/panel_list_match_options.h"

#include "data/data_list_matches.h"

#include <QCheckBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QLayout>
#include <QSpinBox>
#include <QVBoxLayout>

namespace {

// A day-count box limited to 1 to 999 in steps of one, so a stored 0 or a count above 999 lies
// outside what it can show.
QSpinBox *daysBox(QWidget *parent, const char *name) {
    auto *box = new QSpinBox(parent);
    box->setObjectName(QLatin1String(name));
    box->setRange(1, 999);
    box->setSingleStep(1);
    return box;
}

} // namespace

PanelListMatchOptions::PanelListMatchOptions(QWidget *parent, const char *name) : QWidget(parent) {
    setObjectName(QLatin1String(name));
    auto *group = new QGroupBox(QStringLiteral("List Options"), this);
    group->setObjectName(QStringLiteral("group"));

    m_expireEmail =
        new QCheckBox(QStringLiteral("&Expire unused email addresses from the list after"), group);
    m_expireEmail->setObjectName(QStringLiteral("expireemail"));
    m_expireEmailAfter = daysBox(group, "expireemailafter");
    m_expireWildcard =
        new QCheckBox(QStringLiteral("E&xpire unused wildcard expressions from the list after"), group);
    m_expireWildcard->setObjectName(QStringLiteral("expirewildcard"));
    m_expireWildcardAfter = daysBox(group, "expirewildcardafter");
    m_sortByDomain = new QCheckBox(QStringLiteral("&Sort email in the list by domain"), group);

    // Three columns filled row by row: check box, day count, unit.
    auto *grid = new QGridLayout(group);
    grid->addWidget(m_expireEmail, 0, 0);
    grid->addWidget(m_expireEmailAfter, 0, 1);
    grid->addWidget(new QLabel(QStringLiteral("days"), group), 0, 2);
    grid->addWidget(m_expireWildcard, 1, 0);
    grid->addWidget(m_expireWildcardAfter, 1, 1);
    grid->addWidget(new QLabel(QStringLiteral("days"), group), 1, 2);
    grid->addWidget(m_sortByDomain, 2, 0);

    auto *top = new QVBoxLayout(this);
    top->setContentsMargins(20, 20, 20, 20);
    top->setSpacing(10);
    top->addWidget(group);
    top->addStretch(1); // a taller dialog keeps the options together at the top
    // The tab order runs down the grid row by row, each check box followed by its count, and ends
    // on the sort box.
    setTabOrder(m_expireEmail, m_expireEmailAfter);
    setTabOrder(m_expireEmailAfter, m_expireWildcard);
    setTabOrder(m_expireWildcard, m_expireWildcardAfter);
    setTabOrder(m_expireWildcardAfter, m_sortByDomain);
}

void PanelListMatchOptions::load(const DataListMatchOptions &options) {
    // These ticks are remembered before the widgets are filled, so save can tell a box ticked
    // during this edit from one ticked at load.
    m_expireEmailLoaded = options.expireEmail;
    m_expireWildcardLoaded = options.expireWildcard;
    Data::load(options.expireEmail, m_expireEmail);
    Data::load(options.expireEmailAfter, m_expireEmailAfter);
    Data::load(options.expireWildcard, m_expireWildcard);
    Data::load(options.expireWildcardAfter, m_expireWildcardAfter);
    Data::load(options.sortByDomain, m_sortByDomain);
}

namespace {

// Ticking an expiry box is a choice of the count beside it: the count shown is stored, also
// when it was left at a value the box could not show (a new list's 0, which would never
// expire anything).
void saveDays(int &days, const QCheckBox *expire, bool expireLoaded, const QSpinBox *box) {
    Data::save(days, box);
    // Only a box ticked since load takes the shown count. Example: a new list loads expireEmail
    // false with 0 days; the user ticks it and leaves the count, so the count the box shows is
    // stored instead of 0. A box already ticked at load keeps what Data::save wrote.
    if (expire->isChecked() && !expireLoaded)
        days = box->value();
}

} // namespace

// Before any load both remembered ticks are false, so any ticked expiry box counts as newly ticked
// and stores its shown count.
void PanelListMatchOptions::save(DataListMatchOptions &options) const {
    Data::save(options.expireEmail, m_expireEmail);
    saveDays(options.expireEmailAfter, m_expireEmail, m_expireEmailLoaded, m_expireEmailAfter);
    Data::save(options.expireWildcard, m_expireWildcard);
    saveDays(options.expireWildcardAfter, m_expireWildcard, m_expireWildcardLoaded, m_expireWildcardAfter);
    Data::save(options.sortByDomain, m_sortByDomain);
}

// The panel is a child of the dialog and goes into the layout VLDialog provides, followed by the
// OK and Cancel buttons.
DialogListMatchOptions::DialogListMatchOptions(QWidget *parent, const char *name)
    : VLDialog(QStringLiteral("List Options"), parent, name),
      m_panel(new PanelListMatchOptions(this, "panel")) {
    layout()->addWidget(m_panel);
    addOKCancel();
}
