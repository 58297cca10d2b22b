/*
 * Checks the account name on OK before any of the three account-type dialogs closes. refuseNames
 * turns the check on and records the taken names. accept runs clash and, on a refusal, shows the
 * name tab with its field selected. Each subclass builds its panel through addPanel and hands its
 * tab widget and name page to setNamePage in the constructor body, because the panel exists only
 * after the initializer list.
 */
#include "dialogs/accounts/dialog_account_details.h"

#include "dialogs/accounts/account_dialogs_p.h"
#include "dialogs/accounts/panel_account_name.h"

#include "data/data_account_list.h"

#include <QLineEdit>
#include <QMessageBox>

#include <cstdio>

DialogAccountDetails::DialogAccountDetails(const QString &caption, QWidget *parent, const char *name)
    : VLDialog(caption, parent, name) {}

void DialogAccountDetails::setNamePage(PanelTabWidget *tabs, PanelAccountName *page) {
    m_tabs = tabs;
    m_namePage = page;
}

void DialogAccountDetails::refuseNames(const QStringList &taken, const std::optional<QString> &loaded) {
    // Until this call, clash refuses only a blank name; the selector and duplicate checks need
    // m_check.
    m_check = true;
    m_taken.clear();
    for (const QString &name : taken)
        m_taken.append(name.trimmed());
    m_loaded = loaded;
}

// Returns a null string for an accepted name and a message for a refused one; the order of checks
// matters. Example: loaded "Work" typed unchanged passes even if "Work" is also taken; typed "  "
// is refused as blank; typed "Home" with "Home" taken is refused as a duplicate.
QString DialogAccountDetails::clash(const QString &typed) const {
    const QString name = typed.trimmed();
    // A stored name left as it was stays, even a blank one from an older file: OK with
    // nothing touched changes nothing.
    if (m_loaded && typed == *m_loaded)
        return QString();
    // A blank name is no name: the account could not be told apart in the menus and checks
    // of it would fail.
    if (name.isEmpty())
        return QStringLiteral("Please enter a name for the account.");
    if (!m_check)
        return QString();
    // The account menu's selectors for the default set and for every account.
    if (name == kDefaultAccountsSelector || name == kAllAccountsSelector)
        return QStringLiteral("\"%1\" cannot be used as an account name. Please choose another name.")
            .arg(name);
    // QStringList::contains compares case-sensitively by default, so "work" does not clash with
    // "Work".
    if (m_taken.contains(name))
        return QStringLiteral("There is already an account named \"%1\". Please choose another name.")
            .arg(name);
    return QString();
}

void DialogAccountDetails::accept() {
    if (m_namePage) {
        QLineEdit *edit = m_namePage->nameEdit();
        const QString problem = clash(edit->text());
        // Tested with isNull, not isEmpty, because every refusal message is non-empty and
        // acceptance is the null string.
        if (!problem.isNull()) {
            std::fprintf(stderr, "DialogAccountDetails::accept: name refused\n");
            QMessageBox::warning(this, QStringLiteral("Velloran Pro"), problem);
            m_tabs->setCurrentWidget(m_namePage);
            edit->setFocus();
            edit->selectAll();
            return;
        }
    }
    // Reached when there is no name page or the name passed, so the dialog closes only then.
    VLDialog::accept();
}

DialogAccountDetailsPOP3::DialogAccountDetailsPOP3(QWidget *parent, const char *name)
    : DialogAccountDetails(QStringLiteral("Account details for a POP3/SMTP account"), parent, name),
      m_panel(
          account_dialogs::addPanel<PanelAccountDetailsPOP3>(this, "How_to_add_a_POP3_account_manually")) {
    // Called from the body because m_panel is only set once the initializer list has run.
    setNamePage(m_panel, m_panel->namePage());
}

DialogAccountDetailsIMAP::DialogAccountDetailsIMAP(QWidget *parent, const char *name)
    : DialogAccountDetails(QStringLiteral("Account details for an IMAP/SMTP account"), parent, name),
      m_panel(account_dialogs::addPanel<PanelAccountDetailsIMAP>(this, "How_to_add_an_IMAP_account")) {
    setNamePage(m_panel, m_panel->namePage());
}

DialogAccountDetailsHotMail::DialogAccountDetailsHotMail(QWidget *parent, const char *name)
    : DialogAccountDetails(QStringLiteral("Account details for a HotMail account"), parent, name),
      m_panel(account_dialogs::addPanel<PanelAccountDetailsHotMail>(this, "How_to_add_a_Hotmail_account")) {
    setNamePage(m_panel, m_panel->namePage());
}
