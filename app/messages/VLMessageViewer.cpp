/*
 * Lays out the standalone message window and sizes it to its content. setMessage writes the header
 * fields as an escaped HTML table, fixes the header browser's height to fit that table, and hands
 * the message to the embedded preview pane. sizeHint reads the same header document, so it
 * reflects the message only after setMessage has run.
 */
#include "app/messages/VLMessageViewer.h"

#include "app/messages/VLMessageDisplay.h"

#include "data/data_email.h"

#include <QHBoxLayout>
#include <QPushButton>
#include <QScrollBar>
#include <QTextBrowser>
#include <QVBoxLayout>

#include <algorithm>

VLMessageViewer::VLMessageViewer(QWidget *parent, const char *name) : VLDialog(parent, name) {
    auto *box = new QVBoxLayout;
    // The dialog's own layout must be a box layout; the content goes into it as one more nested
    // box.
    static_cast<QBoxLayout *>(layout())->addLayout(box);
    m_headers = new QTextBrowser(this);
    m_headers->setObjectName(QStringLiteral("headers"));
    m_headers->setOpenLinks(false);
    m_headers->setOpenExternalLinks(false);
    m_headers->setLineWrapMode(QTextEdit::NoWrap);
    // true is viewer mode, so the pane leaves its subject label empty.
    m_display = new VLMessageDisplay(this, true, "display");
    box->addWidget(m_headers);
    box->addWidget(m_display, 1);

    auto *row = new QHBoxLayout;
    row->setContentsMargins(5, 5, 5, 5);
    row->addStretch(1);
    auto *close = new QPushButton(QStringLiteral("&Close"), this);
    close->setObjectName(QStringLiteral("close"));
    close->setDefault(true);
    row->addWidget(close);
    box->addLayout(row);
    connect(close, &QPushButton::clicked, this, &VLMessageViewer::accept);
}

void VLMessageViewer::setMessage(const DataEmailMessage &message) {
    // The values are the sender's text: escaped, so none of it is taken as markup.
    const QString row = QStringLiteral("<tr><td style='padding-right:8px'><b>%1</b></td><td>%2</td></tr>");
    QString html = QStringLiteral("<qt bgcolor='%1'><table cellspacing='0' cellpadding='0'>")
                       .arg(palette().color(backgroundRole()).name());
    html += row.arg(QStringLiteral("From:"), message.encFrom.toHtmlEscaped());
    html += row.arg(QStringLiteral("Date:"), message.date.toHtmlEscaped());
    html += row.arg(QStringLiteral("To:"), message.to.toHtmlEscaped());
    html += row.arg(QStringLiteral("Subject:"), message.encSubject.toHtmlEscaped());
    html += QStringLiteral("</table></qt>");
    m_headers->setHtml(html);
    // Four lines of header, unwrapped: no more room than they need.
    m_headers->document()->adjustSize();
    const int frame = 2 * m_headers->frameWidth();
    const int scrollBar = m_headers->horizontalScrollBar()->sizeHint().height();
    // The horizontal scroll bar's height is included because unwrapped lines can be wider than the
    // browser.
    m_headers->setFixedHeight(int(m_headers->document()->size().height()) + frame + scrollBar);

    m_display->slotCurrentMsg(message);
    setWindowTitle(QStringLiteral("%1 - %2").arg(QStringLiteral("Velloran Pro"), message.subject));
}

QSize VLMessageViewer::sizeHint() const {
    const QSize content = VLDialog::sizeHint();
    // Example: a header ideal width of 700, with frame and scroll bar adding 30, gives 754 after
    // the extra 24, which beats the 640 floor.
    const int margins = 2 * m_headers->frameWidth() + m_headers->verticalScrollBar()->sizeHint().width() + 24;
    const int headers = int(m_headers->document()->idealWidth()) + margins;
    return {std::max({content.width(), headers, 640}), std::max(content.height(), 480)};
}
