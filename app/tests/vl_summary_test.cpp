// The activity summary: which records count in which period, the counters of each logging
// bit, and the text of the e-mailed summary.

#include "data_folder.h"

#include "app/records/vl_history.h"
#include "app/records/vl_summary.h"

#include <gtest/gtest.h>

using namespace Qt::Literals::StringLiterals;

namespace {

using apptest::DataFolder;
using apptest::FixedClock;

// Seconds in one day, used to place the records on and around the period boundaries.
constexpr qint64 Day = 86400;
constexpr qint64 Midnight = 1'796'256'000; // 2026-12-01 00:00 UTC
// Midnight must fall exactly on a UTC day boundary, so "Midnight - 6 * Day" and the like land on
// the first second of a period, as the cases need.
static_assert(Midnight % Day == 0);

// Builds a summary record with only its processed time and its logging bits set; every other field
// keeps its default.
DataEmailSummary record(qint64 processed, int logging = 0) {
    DataEmailSummary r;
    r.processed = long(processed);
    r.logging = logging;
    return r;
}

// Collects the received count of every period in period order, shortest first, so a whole case can
// be compared as one list.
QList<int> received(const VLSummary &summary) {
    QList<int> out;
    for (int period = 0; period < VLSummary::Periods; ++period)
        out << summary.info(period).received;
    return out;
}

// One period's section with every counter at zero: 19 lines, each ending in a newline. No
// percentage line follows, because that line appears only when some spam was counted.
const char *const EmptySection = "Statistics for last day\n"
                                 "    Spam:\n"
                                 "        Tallowmark!: 0\n"
                                 "        DNS Blacklist: 0\n"
                                 "        Probably Spam: 0\n"
                                 "        Possibly Spam: 0\n"
                                 "        User Filters: 0\n"
                                 "        Blacklisted: 0\n"
                                 "    Legitimate Mail:\n"
                                 "        Friends List: 0\n"
                                 "        Legitimate Filters: 0\n"
                                 "    Action Taken:\n"
                                 "        Emails Bounced : 0\n"
                                 "        Emails Deleted : 0\n"
                                 "        Emails Reported: 0\n"
                                 "    Final Summary:\n"
                                 "        Emails Received: 0\n"
                                 "        Unclassified: 0\n"
                                 "        Spam Filtered: 0\n";

} // namespace

// A summary with nothing added still writes all five periods.
TEST(VLSummary, AnEmptyLogGivesFiveSectionsOfZeros) {
    const QString text = VLSummary().infoAsEmail();
    QString expected;
    // Sections are joined by one extra newline, and only the first line of each section names its
    // period.
    for (const char *period : {"day", "week", "two weeks", "four weeks", "eight weeks"}) {
        if (!expected.isEmpty())
            expected += u'\n';
        expected += QString::fromLatin1(EmptySection)
                        .replace(u"last day"_s, QLatin1String("last ") + QLatin1String(period));
    }
    EXPECT_EQ(text.toStdString(), expected.toStdString());
    // 5 sections of 19 lines each, plus 4 separators, gives 99 newlines.
    EXPECT_EQ(text.count(u'\n'), 5 * 19 + 4);
}

// The day period starts at the last midnight at or before now, and each longer period starts a
// whole number of days before that. With now at Midnight + 3600, a record at Midnight - 1 misses
// the day but falls in the week, which reaches back to Midnight - 6 * Day. Records later than now
// count in every period. The cases after 2038 show that times beyond 32-bit seconds still work.
TEST(VLSummary, PeriodsEndAtTheComingMidnight) {
    const struct {
        const char *name;
        qint64 now;
        qint64 processed;
        QList<int> counted;
    } cases[] = {
        {"at today's midnight", Midnight + 3600, Midnight, {1, 1, 1, 1, 1}},
        {"a second before it", Midnight + 3600, Midnight - 1, {0, 1, 1, 1, 1}},
        {"later today", Midnight + 3600, Midnight + 7200, {1, 1, 1, 1, 1}},
        {"first second of the week", Midnight, Midnight - 6 * Day, {0, 1, 1, 1, 1}},
        {"just before the week", Midnight, Midnight - 6 * Day - 1, {0, 0, 1, 1, 1}},
        {"first second of two weeks", Midnight, Midnight - 13 * Day, {0, 0, 1, 1, 1}},
        {"first second of four weeks", Midnight, Midnight - 27 * Day, {0, 0, 0, 1, 1}},
        {"first second of eight weeks", Midnight, Midnight - 55 * Day, {0, 0, 0, 0, 1}},
        {"older than eight weeks", Midnight, Midnight - 55 * Day - 1, {0, 0, 0, 0, 0}},
        {"in the future", Midnight, Midnight + 30 * Day, {1, 1, 1, 1, 1}},
        {"long ago, after 2038", qint64(2'300'000'000), 1, {0, 0, 0, 0, 0}},
        {"yesterday, after 2038", qint64(2'300'000'000), 2'300'000'000 - Day, {0, 1, 1, 1, 1}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        // The case's now is given through FixedClock, which stays in scope for the rest of this
        // case.
        FixedClock clock(c.now);
        VLSummary summary;
        const DataEmailSummary r = record(c.processed);
        // add takes the record by pointer and counts it into every period whose range holds its
        // processed time.
        summary.add(&r);
        EXPECT_EQ(received(summary), c.counted);
    }
}

// addToInfo turns the logging bits into counters. spamFiltered rises once per record, however many
// spam bits it carries: 0x790 = 0x400 | 0x200 | 0x100 | 0x080 | 0x010 raises five verdict counters
// but filtered only to 1. Bit 0x004 alone counts tallowmark without spamFiltered. A record with no
// bits counts as unclassified. An unknown bit such as 0x800 raises nothing but received.
TEST(VLSummary, EachBitRaisesItsCounters) {
    using C = int VLSummaryInfo::*;
    const struct {
        const char *name;
        int logging;
        std::vector<C> raised;
    } cases[] = {
        {"nothing", 0, {&VLSummaryInfo::unclassified}},
        {"bounced, probably spam",
         0x201,
         {&VLSummaryInfo::bounced, &VLSummaryInfo::probablySpam, &VLSummaryInfo::spamFiltered}},
        {"community lookup alone", 0x004, {&VLSummaryInfo::tallowmark}},
        {"deleted", 0x002, {&VLSummaryInfo::deleted}},
        {"reported", 0x008, {&VLSummaryInfo::reported}},
        {"user filter", 0x010, {&VLSummaryInfo::userFilters, &VLSummaryInfo::spamFiltered}},
        {"legitimate filter", 0x020, {&VLSummaryInfo::legitimateFilters}},
        {"friend", 0x040, {&VLSummaryInfo::friendsList}},
        {"blacklisted", 0x080, {&VLSummaryInfo::blacklisted, &VLSummaryInfo::spamFiltered}},
        {"possibly spam", 0x100, {&VLSummaryInfo::possiblySpam, &VLSummaryInfo::spamFiltered}},
        {"DNS blacklist", 0x400, {&VLSummaryInfo::dnsBlacklist, &VLSummaryInfo::spamFiltered}},
        {"five spam verdicts, counted once as filtered",
         0x790,
         {&VLSummaryInfo::userFilters, &VLSummaryInfo::blacklisted, &VLSummaryInfo::possiblySpam,
          &VLSummaryInfo::probablySpam, &VLSummaryInfo::dnsBlacklist, &VLSummaryInfo::spamFiltered}},
        {"an unknown bit only", 0x800, {}},
    };
    // Every counter except received. Each one not listed for a case must stay at zero, so a bit
    // that raises an extra counter fails too.
    const C all[] = {
        &VLSummaryInfo::tallowmark,   &VLSummaryInfo::dnsBlacklist, &VLSummaryInfo::probablySpam,
        &VLSummaryInfo::possiblySpam, &VLSummaryInfo::userFilters,  &VLSummaryInfo::legitimateFilters,
        &VLSummaryInfo::blacklisted,  &VLSummaryInfo::friendsList,  &VLSummaryInfo::bounced,
        &VLSummaryInfo::deleted,      &VLSummaryInfo::reported,     &VLSummaryInfo::unclassified,
        &VLSummaryInfo::spamFiltered};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        VLSummaryInfo info;
        const DataEmailSummary r = record(0, c.logging);
        VLSummary::addToInfo(&r, info);
        // received rises for every record added, even one whose bits match nothing.
        EXPECT_EQ(info.received, 1);
        for (C counter : all) {
            const bool raised = std::find(c.raised.begin(), c.raised.end(), counter) != c.raised.end();
            EXPECT_EQ(info.*counter, raised ? 1 : 0) << "counter " << (&counter - all);
        }
    }
}

// The spam share is the integer part of spam * 100 / total. For example, 3 of 7 gives 42.857,
// printed as 42, and 1 of 3 gives 33.
TEST(VLSummary, TheSpamShareIsTruncated) {
    const struct {
        int spam;
        int total;
        const char *line;
    } cases[] = {{3, 7, "        Spam as percentage (%): 42\n"},
                 {7, 7, "        Spam as percentage (%): 100\n"},
                 {1, 3, "        Spam as percentage (%): 33\n"},
                 {0, 7, nullptr}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.spam);
        VLSummaryInfo info;
        for (int i = 0; i < c.total; ++i) {
            // The first c.spam records carry 0x200 (probably spam, which counts as filtered), and
            // the rest carry 0x040 (friend, which does not).
            const DataEmailSummary r = record(0, i < c.spam ? 0x200 : 0x040);
            VLSummary::addToInfo(&r, info);
        }
        // The two-argument infoAsEmail formats a single section for the named period.
        const QString text = VLSummary::infoAsEmail(u"week"_s, info);
        // A percentage line is added only when spam is non-zero, giving 20 lines instead of 19.
        EXPECT_EQ(text.count(u'\n'), c.line ? 20 : 19);
        if (c.line) {
            EXPECT_TRUE(text.endsWith(QLatin1String(c.line))) << text.toStdString();
        }
        EXPECT_TRUE(text.contains(QStringLiteral("        Spam Filtered: %1\n").arg(c.spam)));
    }
}

// loadSummary adds the history's records onto the counts already held rather than replacing them,
// and clear sets every period back to zero.
TEST(VLSummary, LoadingTheLogTwiceDoublesTheCounts) {
    DataFolder folder;
    FixedClock clock(Midnight + 3600);
    VLHistory *history = VLHistory::self();
    DataEmailStatus spam;
    // 0x203 is bounced (0x001), deleted (0x002) and probably spam (0x200).
    spam.logging = 0x203;
    DataEmailStatus legit;
    legit.logging = 0x040;
    for (int i = 0; i < 4; ++i) {
        DataEmailMessage m;
        // Each record gets its own uid and message id, so the four updates make four distinct
        // history entries.
        m.uid = QString::number(i);
        m.messageID = QString::number(i) + u"@x"_s;
        // Record i is processed i * 5 days before midnight: 0, 5, 10 and 15 days. The even ones
        // are spam and the odd ones are legitimate. The day then holds 1 record, the week 2, two
        // weeks 3, and four and eight weeks 4 each. The spam ones, at i = 0 and 2, give 2 deleted.
        history->update(m, i % 2 ? legit : spam, long(Midnight - i * 5 * Day));
    }
    VLSummary summary;
    summary.loadSummary();
    EXPECT_EQ(received(summary), (QList<int>{1, 2, 3, 4, 4}));
    EXPECT_EQ(summary.info(4).deleted, 2);
    summary.loadSummary();
    EXPECT_EQ(received(summary), (QList<int>{2, 4, 6, 8, 8}));
    EXPECT_EQ(summary.info(4).deleted, 4);
    EXPECT_EQ(summary.info(4).friendsList, 4);
    EXPECT_EQ(summary.info(4).spamFiltered, 4);
    summary.clear();
    EXPECT_EQ(received(summary), (QList<int>{0, 0, 0, 0, 0}));
    EXPECT_EQ(summary.info(4).deleted, 0);
}
