#pragma once
// Which messages of a session's listing the IMAP server said have left the mailbox, whoever
// removed them: an untagged EXPUNGE names one by its sequence number and renumbers every one
// after it; VANISHED names uids (and, unless it says EARLIER, renumbers as well). The reports
// are kept as they came and worked out only when asked, so that thousands of them cost one
// pass over the listing rather than one pass each. A plain value: it knows no socket and no
// client state.

#include <QByteArray>
#include <QByteArrayView>
#include <QList>

class IMAP4Expunges {
public:
    // A new listing is asked for: what was said before it no longer counts, and until it ends
    // the listing's numbers are noted.
    void startListing();
    // One message of the listing, as its "* n FETCH" numbered it, in the order they came.
    void listed(qint64 sequence);
    // The listing is complete: from now on every report counts against it.
    void listingEnded();
    // An untagged "* n EXPUNGE".
    void expunged(qint64 sequence);
    // A VANISHED response: the uid set it names, and whether it said (EARLIER).
    void vanished(const QByteArray &uidSet, bool earlier);

    // The places in the listing of the messages reported gone, ascending; uids: the uid of
    // each listed message, in listing order. Nothing when the reports cannot be followed: a
    // listing whose numbers did not run 1, 2, 3 in the order they came, or one told of a
    // removal while it was under way, so that no number is known to name what it seems to.
    [[nodiscard]] QList<qsizetype> removed(const QList<quint32> &uids) const;

    // A session keeps no more reports than its listing and the news one command may have, nor
    // more of uid sets than this: past either, a server is not telling of removals from the
    // listing, and nothing counts as reported gone.
    static constexpr qsizetype kMaxExtraReports = 10000;
    static constexpr qsizetype kMaxUidSetBytes = 1 << 20;

private:
    // Whether a report of bytes more of uid sets is kept; past the bounds the reports go.
    bool keep(qsizetype bytes);

    struct Report {
        qint64 sequence = 0; // EXPUNGE; 0 for VANISHED
        QByteArray uidSet;   // VANISHED
        bool earlier = false;
    };
    enum class Stage { None, Listing, Following };

    Stage m_stage = Stage::None;
    qint64 m_listed = 0;
    bool m_sound = true;
    qsizetype m_setBytes = 0;
    QList<Report> m_reports;
};
