/*
 * Builds and binds the Recognizing email tab. It has a switch for acting on mail the classifier
 * judges legitimate, and an action box that can mark the sender as a friend, display the message
 * and colour its row. The colour line comes from the shared helper with the 'G' colour set. Its
 * two widgets are kept as separate members, so each binds to its own field of the record.
 */
#include "dialogs/tools/panel_tools_learning_legit.h"

#include "data/data_tools_learning_legit.h"
#include "data/vl_color_spinner.h"
#include "dialogs/tools/panel_tools_learning_p.h"
#include "dialogs/tools/tools_actions_box_p.h"

#include <QCheckBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QToolButton>

using namespace ToolsLearning;

PanelToolsLearningLegit::PanelToolsLearningLegit(QWidget *parent, const char *name) : QWidget(parent) {
    setObjectName(QLatin1String(name));
    QGridLayout *grid = tabGrid(this);
    m_doAction =
        newCheckBox(QStringLiteral("If &Velloran recognizes the email as legitimate, specify which action "
                                   "should be taken"),
                    "doaction", this);
    grid->addWidget(m_doAction, 0, 0, 1, 5);

    QGroupBox *action = actionBox(this);
    addLabel(action, QStringLiteral("When an email is recognized as being legitimate:"));
    m_markFriend = addCheckBox(
        action, QStringLiteral("Mark sender for addition to the &friends list (not always recommended)"),
        "markfriend");
    m_displayEmail = addCheckBox(action, QStringLiteral("Dis&play the email"), "displayemail");
    const ColorRow color = addColorRow(action, 'G');
    m_colorRow = color.check;
    m_useColor = color.spinner;
    // Indented under the switch in columns 1 to 4, with row 2 taking the spare height below it.
    grid->addWidget(action, 1, 1, 1, 4);
    grid->setRowStretch(2, 1);

    // The spinner enters the chain as its up button and then its down button, not as one widget.
    VLPanel::setTabOrder(m_doAction, m_markFriend, m_displayEmail, m_colorRow, m_useColor->buttonUp(),
                         m_useColor->buttonDown(), nullptr);
}

void PanelToolsLearningLegit::load(const DataToolsLearningLegit &legit) {
    Data::load(legit.doAction, m_doAction);
    Data::load(legit.markFriend, m_markFriend);
    Data::load(legit.displayEmail, m_displayEmail);
    Data::load(legit.colorRow, m_colorRow);
    Data::load(legit.useColor, m_useColor);
}

// Writes back the same five fields that load read, in the same order.
void PanelToolsLearningLegit::save(DataToolsLearningLegit &legit) const {
    Data::save(legit.doAction, m_doAction);
    Data::save(legit.markFriend, m_markFriend);
    Data::save(legit.displayEmail, m_displayEmail);
    Data::save(legit.colorRow, m_colorRow);
    Data::save(legit.useColor, m_useColor);
}
