/*
 * Tallies the mail log's entries into five nested periods, each reaching back from the coming
 * midnight, and renders the counts as a plain-text report. loadSummary feeds every log entry
 * through add, which picks the periods an entry falls in; addToInfo then raises one counter per
 * logging bit set. infoAsEmail joins one section per period. clear resets every period's counts,
 * and a second loadSummary without clear counts each entry twice.
 */
#include "app/records/vl_summary.h"

#include "app/records/app_clock.h"
#include "app/records/vl_history.h"

#include "data/time_units.h"

#include <QObject>
#include <QStringList>

namespace {

// Each period reaches back this far from the coming midnight.
constexpr qint64 PeriodLength[VLSummary::Periods] = {kSecondsPerDay, 7 * kSecondsPerDay, 14 * kSecondsPerDay,
                                                     28 * kSecondsPerDay, 56 * kSecondsPerDay};
// Names for the report headings, in the same order as PeriodLength.
const char *const PeriodName[VLSummary::Periods] = {"day", "week", "two weeks", "four weeks", "eight weeks"};

// The verdicts that count as spam filtered (not the community lookup on its own).
constexpr int SpamFilteredMask = DataEmailStatus::LogJunkVerdicts;

QString heading(const char *group) {
    return QStringLiteral("    %1:\n").arg(QObject::tr(group));
}

QString item(const char *label, int value) {
    return QStringLiteral("        %1: %2\n").arg(QObject::tr(label), QString::number(value));
}

} // namespace

void VLSummary::clear() {
    for (VLSummaryInfo &info : m_info)
        info = VLSummaryInfo();
}

void VLSummary::add(const DataEmailSummary *record) {
    const qint64 now = AppClock::now();
    // The coming midnight: with now = 100000 and a day of 86400, 100000 - 13600 + 86400 = 172800.
    const qint64 end = now - now % kSecondsPerDay + kSecondsPerDay;
    // 64-bit: a record of any age counts where it belongs, after 2038 too. A record from the
    // future has a negative age and counts everywhere.
    const qint64 age = end - qint64(record->processed);
    for (int period = 0; period < Periods; ++period) {
        // The test is inclusive and the periods grow, so an entry in one period is in every longer
        // one: an age of 90000 misses the day (86400) but counts for the week onward.
        if (age <= PeriodLength[period])
            addToInfo(record, m_info[period]);
    }
}

void VLSummary::addToInfo(const DataEmailSummary *record, VLSummaryInfo &info) {
    const int bits = record->logging;
    ++info.received;
    // An entry with no logging bits counts only as received and unclassified.
    if (bits == 0) {
        ++info.unclassified;
        return;
    }
    const struct {
        int bit;
        int VLSummaryInfo::*counter;
    } counters[] = {
        {DataEmailStatus::LogTMFound, &VLSummaryInfo::tallowmark},
        {DataEmailStatus::LogDNSRBL, &VLSummaryInfo::dnsBlacklist},
        {DataEmailStatus::LogProbableSpam, &VLSummaryInfo::probablySpam},
        {DataEmailStatus::LogPossibleSpam, &VLSummaryInfo::possiblySpam},
        {DataEmailStatus::LogJunkFilter, &VLSummaryInfo::userFilters},
        {DataEmailStatus::LogLegitFilter, &VLSummaryInfo::legitimateFilters},
        {DataEmailStatus::LogBlacklist, &VLSummaryInfo::blacklisted},
        {DataEmailStatus::LogFriend, &VLSummaryInfo::friendsList},
        {DataEmailStatus::LogBounce, &VLSummaryInfo::bounced},
        {DataEmailStatus::LogDelete, &VLSummaryInfo::deleted},
        {DataEmailStatus::LogTMReport, &VLSummaryInfo::reported},
    };
    // One entry may raise several counters, one for each bit it has set.
    for (const auto &c : counters) {
        if (bits & c.bit)
            ++(info.*c.counter);
    }
    // Counted once per entry, however many junk verdict bits it has.
    if (bits & SpamFilteredMask)
        ++info.spamFiltered;
}

void VLSummary::loadSummary() {
    // emailList carries out a load of the log still asked for before handing over the entries.
    for (const DataEmailSummary *record : *VLHistory::self()->emailList())
        add(record);
}

QString VLSummary::infoAsEmail() const {
    QStringList sections;
    for (int period = 0; period < Periods; ++period)
        sections.append(infoAsEmail(QLatin1String(PeriodName[period]), m_info[period]));
    // Each section already ends in a newline, so the join leaves a blank line between periods.
    return sections.join(u'\n');
}

int VLSummary::spamPercentage(const VLSummaryInfo &info) {
    // Truncated toward zero: 2 spam of 3 received gives 66. It is called only when spamFiltered is
    // at least 1, and every entry counted there also raised received, so the division is never by
    // zero.
    return int(double(info.spamFiltered) / double(info.received) * 100.0);
}

QString VLSummary::infoAsEmail(const QString &period, const VLSummaryInfo &info) {
    QString text = QStringLiteral("Statistics for last %1\n").arg(period);
    text += heading("Spam");
    text += item("Tallowmark!", info.tallowmark);
    text += item("DNS Blacklist", info.dnsBlacklist);
    text += item("Probably Spam", info.probablySpam);
    text += item("Possibly Spam", info.possiblySpam);
    text += item("User Filters", info.userFilters);
    text += item("Blacklisted", info.blacklisted);
    text += heading("Legitimate Mail");
    text += item("Friends List", info.friendsList);
    text += item("Legitimate Filters", info.legitimateFilters);
    text += heading("Action Taken");
    text += item("Emails Bounced ", info.bounced);
    text += item("Emails Deleted ", info.deleted);
    text += item("Emails Reported", info.reported);
    text += heading("Final Summary");
    text += item("Emails Received", info.received);
    text += item("Unclassified", info.unclassified);
    text += item("Spam Filtered", info.spamFiltered);
    if (info.spamFiltered >= 1) {
        text += item("Spam as percentage (%)", spamPercentage(info));
    }
    return text;
}
