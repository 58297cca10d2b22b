#pragma once
// The one rule for a server's over-long lines, kept by every reader that cuts received bytes
// into lines: a line of up to kMaxLine bytes is handed on whole; a longer one is handed on as
// its first kMaxLine bytes, marked cut, and the rest of it is skipped up to its line end. A
// peer that never ends its line cannot make a reader hold an ever-growing buffer, and the line
// after a cut one is still read as a line.

#include <QByteArrayView>

class LineBound {
public:
    // Longest line handed on whole.
    static constexpr qsizetype kMaxLine = 1024 * 1024;

    // Forgets a cut line being skipped (a new connection).
    void reset() { m_skipping = false; }
    // Whether the rest of a cut line is being skipped.
    [[nodiscard]] bool skipping() const { return m_skipping; }
    // While skipping: how many of the bytes go, up to and including the LF that ends the cut
    // line (the skipping then ends), or all of them.
    qsizetype skip(QByteArrayView bytes);
    // Whether an unfinished line that has grown to size bytes is cut now: past kMaxLine and
    // one byte more, which could still be the CR of its line end. From then on its rest is
    // skipped; what is handed on is its first kMaxLine bytes.
    bool cutsUnfinished(qsizetype size);
    // How much of a finished line of length bytes (up to its LF, which is not counted) is
    // handed on: without the CR before the LF, and at most kMaxLine; cut says whether it was
    // longer than that.
    [[nodiscard]] static qsizetype kept(const char *line, qsizetype length, bool &cut);

private:
    bool m_skipping = false;
};
