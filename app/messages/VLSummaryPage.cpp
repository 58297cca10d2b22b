/*
 * Renders one VLSummaryInfo as an HTML table in a QTextBrowser. Heading rows span the three
 * columns in white on a coloured band, and item rows leave an empty first cell and right-align the
 * count. display shows one of the Periods records held by the VLSummary base, and clear resets the
 * base and shows an all-zero table.
 */
#include "app/messages/VLSummaryPage.h"

namespace {

QString heading(const char *colour, const QString &title) {
    return QStringLiteral(
               "    <tr bgcolor='%1'><td colspan='3'><font color='white'><b>%2</b></font></td></tr>\n")
        .arg(QLatin1String(colour), title);
}

QString item(const QString &label, int value) {
    return QStringLiteral(
               "    <tr><td width='10'> </td><td align='left'>%1</td><td align='right'>%2</td></tr>\n")
        .arg(label, QString::number(value));
}

} // namespace

VLSummaryPage::VLSummaryPage(QWidget *parent, const char *name) : QTextBrowser(parent) {
    setObjectName(QLatin1String(name));
    // With opening disabled, a clicked link never replaces the table.
    setOpenLinks(false);
}

void VLSummaryPage::display(int period) {
    // An out-of-range period leaves the current table on screen unchanged.
    if (period < 0 || period >= Periods)
        return;
    setHtml(infoAsText(m_info[period]));
}

void VLSummaryPage::clear() {
    VLSummary::clear();
    setHtml(infoAsText(VLSummaryInfo()));
}

QString VLSummaryPage::infoAsText(const VLSummaryInfo &info) const {
    // The background is the viewport's palette colour, written as a colour name into the qt tag.
    QString text =
        QStringLiteral("<qt bgcolor='%1'>\n").arg(palette().color(viewport()->backgroundRole()).name());
    text += QStringLiteral("  <table width='100%'>\n");
    text += heading("red", QTextBrowser::tr("Spam"));
    text += item(QTextBrowser::tr("Tallowmark!"), info.tallowmark);
    text += item(QTextBrowser::tr("DNS Blacklist"), info.dnsBlacklist);
    text += item(QTextBrowser::tr("Probably Spam"), info.probablySpam);
    text += item(QTextBrowser::tr("Possibly Spam"), info.possiblySpam);
    text += item(QTextBrowser::tr("User Filters"), info.userFilters);
    text += item(QTextBrowser::tr("Blacklisted"), info.blacklisted);
    text += heading("green", QTextBrowser::tr("Legitimate Mail"));
    text += item(QTextBrowser::tr("Friends List"), info.friendsList);
    text += item(QTextBrowser::tr("Legitimate Filters"), info.legitimateFilters);
    text += heading("blue", QTextBrowser::tr("Action Taken"));
    text += item(QTextBrowser::tr("Emails Bounced "), info.bounced);
    text += item(QTextBrowser::tr("Emails Deleted "), info.deleted);
    text += item(QTextBrowser::tr("Emails Reported"), info.reported);
    text += heading("black", QTextBrowser::tr("Final Summary"));
    text += item(QTextBrowser::tr("Emails Received"), info.received);
    text += item(QTextBrowser::tr("Unclassified"), info.unclassified);
    text += item(QTextBrowser::tr("Spam Filtered"), info.spamFiltered);
    // The percentage row appears only when spamFiltered is 1 or more; with 0 the table ends at
    // Spam Filtered.
    if (info.spamFiltered >= 1)
        text += item(QTextBrowser::tr("Spam as percentage (%)"), spamPercentage(info));
    text += QStringLiteral("  </table>\n");
    text += QStringLiteral("</qt>\n");
    return text;
}
