/*
 * Splits received bytes into parsed lines and literal blocks: feed() appends to m_pending, and
 * each next() hands out one piece, moving m_pos past it. Consumed bytes stay in the buffer until
 * the next feed() drops them, which is why a literal() view is only valid until then. m_scanned
 * remembers how far a line end was already searched for.
 */
#include "IMAP4Framer.h"

void IMAP4Framer::reset() {
    m_pending.clear();
    m_pos = 0;
    m_scanned = 0;
    m_inLiteral = false;
    m_literalLeft = 0;
    m_afterLiteral = false;
    m_bound.reset();
    m_lineCut = false;
    m_response = {};
    m_literal = {};
}

void IMAP4Framer::feed(const char *data, qsizetype size) {
    // What was handed on goes; only an unfinished line is kept.
    if (m_pos > 0) {
        m_pending.remove(0, m_pos);
        m_scanned -= m_pos;
        m_pos = 0;
    }
    // Appending may reallocate m_pending, so a view into it cannot be kept past this point.
    m_literal = {};
    m_pending.append(data, size);
}

IMAP4Framer::Item IMAP4Framer::next() {
    const qsizetype available = m_pending.size() - m_pos;
    if (m_inLiteral) {
        if (m_literalLeft > 0) {
            if (available == 0)
                return Item::None;
            const qsizetype n = qsizetype(qMin<qint64>(m_literalLeft, available));
            m_literal = QByteArrayView(m_pending.constData() + m_pos, n);
            m_pos += n;
            m_literalLeft -= n;
            if (m_literalLeft == 0) {
                m_inLiteral = false;
                m_afterLiteral = true;
            }
            return Item::Literal;
        }
        // A literal of size zero ends here without yielding any Literal item, and the next line
        // still continues its response.
        m_inLiteral = false;
        m_afterLiteral = true;
    }
    if (m_bound.skipping()) {
        m_pos += m_bound.skip(QByteArrayView(m_pending).sliced(m_pos));
        m_scanned = m_pos;
        if (m_bound.skipping())
            return Item::None;
        return next();
    }
    // Searching from m_scanned skips bytes already known to hold no line end: after 4000 bytes
    // without one, the search following the next feed starts at byte 4000.
    const qsizetype lf = m_pending.indexOf('\n', qMax(m_scanned, m_pos));
    const char *start = m_pending.constData() + m_pos;
    qsizetype length = 0;
    qsizetype consumed = 0;
    if (lf >= 0) {
        consumed = lf - m_pos + 1;
        length = LineBound::kept(start, lf - m_pos, m_lineCut);
    } else if (m_bound.cutsUnfinished(available)) {
        // What follows up to the line's end is not kept.
        consumed = available;
        length = LineBound::kMaxLine;
        m_lineCut = true;
    } else {
        m_scanned = m_pending.size();
        return Item::None;
    }
    m_response = IMAP4Response::parse(QByteArray(start, length), m_afterLiteral);
    // Whatever a cut line seems to announce at its cut end, it announces nothing.
    if (m_lineCut)
        m_response.literal = -1;
    m_afterLiteral = false;
    m_pos += consumed;
    m_scanned = m_pos;
    const bool untagged = m_response.kind == IMAP4Response::Kind::Untagged ||
                          m_response.kind == IMAP4Response::Kind::AfterLiteral;
    // Only an untagged line or one continuing after a literal switches the framer into reading
    // literal bytes.
    if (untagged && m_response.literal >= 0) {
        m_inLiteral = true;
        m_literalLeft = m_response.literal;
    }
    return Item::Line;
}
