#pragma once
// A text that came from outside the program (a server's reply, a service's answer, the words
// of a message) as it appears: on screen always as the characters it holds, never as markup,
// and in a trace line with its control characters escaped. Qt's automatic format lays out any
// text that looks like markup as rich text, which loads <img> sources from the local file
// system and makes links of <a href>; a terminal acts on the control characters of a trace.

#include <QByteArray>
#include <QString>

class QLabel;
class QMessageBox;
class QWidget;

class VLPeerText {
public:
    // Every text the label is given shows as typed.
    static void plain(QLabel *label);
    // A warning box over parent (window-modal; application-modal without one) showing text
    // as typed. Opened, not run: no event loop of its own runs under the caller. It is
    // deleted once closed.
    static QMessageBox *warning(QWidget *parent, const QString &caption, const QString &text);

    // Longest stretch of a peer's bytes that a trace line quotes.
    static constexpr qsizetype kMaxTrace = 1000;
    // For a trace line: C0 and C1 control characters and DEL as "\xHH" (a C1 character as
    // the two bytes of its UTF-8 form), and past kMaxTrace bytes cut with "...".
    [[nodiscard]] static QByteArray trace(const QByteArray &bytes);
    [[nodiscard]] static QByteArray trace(const QString &text) { return trace(text.toUtf8()); }
};
