/*
 * Builds the SpamCop page and moves its two settings between a DataToolsSpamCop record and the
 * controls. The constructor puts the notes and the address row inside one checkable group, so all
 * the page's content sits inside the switch it depends on. load and save copy the enable flag
 * first and the address second, and neither checks the address.
 */
#include "dialogs/tools/panel_tools_spamcop.h"

#include "data/data_tools_spamcop.h"
#include "dialogs/framework/vl_group_box.h"
#include "dialogs/framework/vl_rt_label.h"
#include "dialogs/tools/tools_actions_box_p.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QVBoxLayout>

PanelToolsSpamCop::PanelToolsSpamCop(QWidget *parent, const char *name)
    : PanelTitled("&SpamCop", parent, name) {
    QWidget *page = widget();
    m_enable = new VLGroupBox(1, Qt::Horizontal, page, "enablespamcop");
    m_enable->setTitle(QStringLiteral("&Enable SpamCop Reporting"));
    m_enable->setCheckable(true);
    m_enable->setFlat(true);

    // Both notes are children of the group, so they stay inside its frame and above the address
    // row in its layout.
    auto *about =
        new VLRTLabel(QStringLiteral("SpamCop is a reporting service that enables you to take extra "
                                     "action against spammers. This service is suitable for advanced "
                                     "users who want to be proactive in the fight against spam."),
                      m_enable, false);
    auto *before =
        new VLRTLabel(QStringLiteral("Before you can use SpamCop, visit their web site and obtain an "
                                     "email address to forward spam to. Please make sure you know how "
                                     "the service works and have read the SpamCop Terms and Conditions "
                                     "before you attempt to use it."),
                      m_enable, false);
    // The caption and the field share a row widget with zero margins, so the field lines up with
    // the notes above it. Stretch 1 gives the field all the spare width.
    auto *hbox = new QWidget(m_enable);
    hbox->setObjectName(QStringLiteral("hbox"));
    m_email = newLineEdit("email", hbox);
    auto *row = new QHBoxLayout(hbox);
    row->setContentsMargins(0, 0, 0, 0);
    row->addWidget(newCaption(QStringLiteral("E&mail:"), m_email, hbox));
    row->addWidget(m_email, 1);

    auto *groupLayout = new QVBoxLayout(m_enable);
    groupLayout->setSpacing(10);
    groupLayout->addWidget(about);
    groupLayout->addWidget(before);
    groupLayout->addWidget(hbox);

    auto *top = new QVBoxLayout(page);
    top->setContentsMargins(20, 20, 20, 20);
    top->setSpacing(10);
    top->addWidget(m_enable);
    top->addStretch(1);

    // VLPanel's version reads a list that ends with null. Focus moves from the group's check to
    // the address field.
    VLPanel::setTabOrder(m_enable, m_email, nullptr);
}

void PanelToolsSpamCop::load(const DataToolsSpamCop &spamcop) {
    Data::load(spamcop.enableSpamCop, m_enable);
    Data::load(spamcop.email, m_email);
}

void PanelToolsSpamCop::save(DataToolsSpamCop &spamcop) const {
    Data::save(spamcop.enableSpamCop, m_enable);
    Data::save(spamcop.email, m_email);
}
