/*
 * Carries out the over-long line rule with one flag: cutting an unfinished line sets it, and
 * skipping clears it at the first LF that follows.
 */
#include "LineBound.h"

qsizetype LineBound::skip(QByteArrayView bytes) {
    if (!m_skipping)
        return 0;
    const qsizetype lf = bytes.indexOf('\n');
    if (lf < 0)
        return bytes.size();
    m_skipping = false;
    // The LF counts among the skipped bytes, so the next line starts just after it.
    return lf + 1;
}

bool LineBound::cutsUnfinished(qsizetype size) {
    if (size <= kMaxLine + 1)
        return false;
    m_skipping = true;
    return true;
}

qsizetype LineBound::kept(const char *line, qsizetype length, bool &cut) {
    if (length > 0 && line[length - 1] == '\r')
        --length;
    cut = length > kMaxLine;
    return cut ? kMaxLine : length;
}
