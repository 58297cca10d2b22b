/*
 * Shows and logs text from outside the program without letting it act. plain and warning make Qt
 * show it as plain characters, and warning opens its box without blocking the caller. trace makes
 * a bounded copy of raw bytes for a trace line. The three functions share no state.
 */
#include "vl_peer_text.h"

#include <QLabel>
#include <QMessageBox>

void VLPeerText::plain(QLabel *label) {
    label->setTextFormat(Qt::PlainText);
}

QMessageBox *VLPeerText::warning(QWidget *parent, const QString &caption, const QString &text) {
    // The body text starts empty so that the caller's text is set only after the box has been
    // switched to plain text.
    auto *box = new QMessageBox(QMessageBox::Warning, caption, QString(), QMessageBox::Ok, parent);
    // Before the text arrives: it is never looked at as markup, not even once.
    box->setTextFormat(Qt::PlainText);
    box->setText(text);
    box->setAttribute(Qt::WA_DeleteOnClose);
    box->open();
    return box;
}

QByteArray VLPeerText::trace(const QByteArray &bytes) {
    // Only the first kMaxTrace bytes are scanned, so a huge reply costs at most about four output
    // bytes for each input byte.
    const qsizetype n = qMin(bytes.size(), kMaxTrace);
    QByteArray out;
    out.reserve(n + 16);
    const auto escape = [&out](unsigned char c) {
        static const char digits[] = "0123456789abcdef";
        out += "\\x";
        out += digits[c >> 4];
        out += digits[c & 15];
    };
    for (qsizetype i = 0; i < n; ++i) {
        const auto c = static_cast<unsigned char>(bytes.at(i));
        // next is read from the whole array, not from the cut. So a C1 pair whose first byte is
        // the last one kept is escaped whole: with 1001 bytes ending 0xc2 0x85, the output ends in
        // \xc2\x85 followed by "...".
        const auto next = i + 1 < bytes.size() ? static_cast<unsigned char>(bytes.at(i + 1)) : 0u;
        if (c < 0x20 || c == 0x7f) {
            escape(c);
        } else if (c == 0xc2 && next >= 0x80 && next < 0xa0) {
            // U+0080 to U+009F, which terminals take for commands as they do ESC.
            escape(c);
            escape(static_cast<unsigned char>(next));
            ++i;
        } else {
            out += char(c);
        }
    }
    if (bytes.size() > n)
        out += "...";
    return out;
}
