/*
 * Decides the verdict, class, colour and marks of each message row. judge works through fixed
 * steps in order: a saved-message id, a first filter search, the friends list and a second filter
 * search, each of which returns at once when it decides. Then come the Bayes classifier, the
 * blacklist and the virus estimate, each able to write over the one before, with DNS blacklist and
 * community lookups started in between. Lookup answers arrive later through applyRBLMatch and
 * applyTMMatch. begin and finish bracket a pass: row colours are read once per pass, and a friends
 * list or blacklist touched by a match is saved with a delay at its end.
 */
#include "VLScanner.h"

#include "FilterTexts.h"
#include "LinearPatterns.h"
#include "PatternSearch.h"
#include "VLBayes.h"
#include "VLDNSRBL.h"
#include "VLTM.h"

#include "data/data_email.h"
#include "data/store_account_list.h"
#include "data/store_list_filters.h"
#include "data/store_list_matches.h"
#include "data/store_tools.h"
#include "data/vl_peer_text.h"

#include <cmath>
#include <cstdio>

namespace {

// The verdicts the scanner writes, each in one place.
namespace Verdict {
// Untranslated keys: judge writes some through tr and some as they stand, and fixedVerdicts
// returns all ten through tr.
constexpr char Restored[] = "Restored";
constexpr char Friend[] = "Friend";
constexpr char PossibleSpam[] = "Possible spam";
constexpr char BlackListed[] = "BlackListed";
constexpr char Virus[] = "Virus";
constexpr char ProbableVirus[] = "Probable Virus";
constexpr char PossibleVirus[] = "Possible Virus";
constexpr char KnownSpam[] = "Known Spam";
constexpr char ProbableSpam[] = "Probable spam";
constexpr char Legitimate[] = "Legitimate";
} // namespace Verdict

// Executable file-name extensions, compared lower-cased.
const char *const bad[] = {"exe", "com", "bat", "scr", "hta", "hte",   "pif", "lnk",
                           "js",  "wsh", "wsf", "shs", "bas", "class", "dat", "ocx"};

// Matches an opening script tag that names the language, in any case; "=3D" is the equals sign as
// quoted-printable writes it, so both <script language="javascript"> and <SCRIPT
// LANGUAGE=3D"JavaScript"> in a raw body match. Inverted greediness makes the quantifiers lazy.
QRegularExpression scriptPattern(const char *language) {
    QRegularExpression re = PatternSearch::compile(
        QStringLiteral("<\\s*script[^<>]*language\\s*(=|=3D)[\\s\"]*%1[^<>]*>").arg(QLatin1String(language)),
        PatternSearch::Case::Insensitive);
    re.setPatternOptions(re.patternOptions() | QRegularExpression::InvertedGreedinessOption);
    re.optimize();
    return re;
}

// The actions a blacklist or community listing asks for, from that service's settings.
template <typename Settings> void applyListing(const Settings &settings, DataEmailStatus &status) {
    if (settings.markForDeletion)
        status.delete_ = 1;
    if (settings.markForBouncing)
        status.bounce = 1;
    if (settings.displayOrHide == 2)
        status.hide = true;
    if (settings.addToBlacklist)
        status.markBlacklist = true;
    if (settings.whence == 2)
        status.autoDelete = true;
}

// Maps NaN and anything at or above 1 to 1, and negatives to 0, so increaseProb works on and
// returns values within 0..1.
double clampUnit(double v) {
    if (std::isnan(v) || v >= 1.0)
        return 1.0;
    return v < 0.0 ? 0.0 : v;
}

} // namespace

// Adds evidence w to p by shrinking the remaining doubt: the result is 1 - (1 - p)(1 - w). The
// order of additions does not change it. Example: 0.69 then 0.65 gives 0.69 + 0.31 × 0.65 =
// 0.8915.
double increaseProb(double p, double w) {
    p = clampUnit(p);
    w = clampUnit(w);
    return p + (1.0 - p) * w;
}

VLScanner &VLScanner::self() {
    static VLScanner *instance = new VLScanner;
    return *instance;
}

VLScanner::VLScanner()
    : m_friends(StoreListEmailMatch::friends()), m_blacklist(StoreListEmailMatch::blacklist()),
      m_filters(StoreListEmailFilter::filter()), m_tools(StoreTools::tools()) {
    begin();
}

// Resets the per-pass change flags and reads each row colour once. A colour stays cleared when its
// colouring is off.
void VLScanner::begin() {
    m_friendsChanged = false;
    m_blacklistChanged = false;
    m_legitColor.clear();
    m_junkColor.clear();
    const DataToolsLearning &learning = m_tools->learning;
    if (learning.legit.colorRow)
        m_legitColor = learning.legit.useColor;
    if (learning.spam.colorRow)
        m_junkColor = learning.spam.useColor;
}

// Saves a list only when a match stamped one of its entries during this pass, then starts the next
// pass so that new colour settings apply.
void VLScanner::finish() {
    if (m_friendsChanged)
        m_friends->saveDelayed(kListSaveDelayMs);
    if (m_blacklistChanged)
        m_blacklist->saveDelayed(kListSaveDelayMs);
    begin();
}

// A legitimate filter only logs and colours the row. A junk filter also sets the delete, bounce,
// blacklist and auto-delete marks it asks for. Hiding, state, class, verdict text and reason apply
// either way.
void VLScanner::applyFilter(const DataEmailFilter &filter, DataEmailStatus &status) const {
    if (filter.legitimate) {
        status.logging |= DataEmailStatus::LogLegitFilter;
        status.bgColor = m_legitColor;
    } else {
        if (filter.markDelete)
            status.delete_ = 1;
        if (filter.markBounce)
            status.bounce = 1;
        if (filter.markBlacklist)
            status.markBlacklist = true;
        if (filter.whence == 2)
            status.autoDelete = true;
        status.logging |= DataEmailStatus::LogJunkFilter;
        status.bgColor = m_junkColor;
    }
    if (filter.displayOrHide == 2)
        status.hide = true;
    status.state = 2;
    status.klass = DataEmailStatus::KlassFilter;
    status.status = filter.statusDescription;
    // The name is the user's text inside rich text.
    status.reason +=
        QLatin1String("<nobr>* ") + filter.filterName.toHtmlEscaped() + QLatin1String(" Filter</nobr><br/>");
    status.stColor = filter.color;
}

QStringList VLScanner::fixedVerdicts() {
    QStringList verdicts;
    for (const char *verdict :
         {Verdict::Restored, Verdict::Friend, Verdict::PossibleSpam, Verdict::BlackListed, Verdict::Virus,
          Verdict::ProbableVirus, Verdict::PossibleVirus, Verdict::KnownSpam, Verdict::ProbableSpam,
          Verdict::Legitimate})
        verdicts.append(tr(verdict));
    return verdicts;
}

void VLScanner::scanAhead(const DataEmailMessage &msg, AheadLane lane) {
    // The classifier is the scan's one heavy part; whether a filter or the friends list
    // decides first is known only in order, so it is worked out for every message.
    if (m_tools->learning.learn.teach)
        VLBayes::self().evaluateAhead(msg, lane);
}

// judge returns early in several places; calling forgetAhead after it covers every one of them.
void VLScanner::scan(const DataEmailMessage &msg, DataEmailStatus &status) {
    judge(msg, status);
    // Decided before the classifier, or judged: what was worked out ahead is of no more use.
    VLBayes::self().forgetAhead(msg);
}

void VLScanner::judge(const DataEmailMessage &msg, DataEmailStatus &status) {
    // Starts from a cleared status, so every field not set below keeps its cleared value.
    status.clear();

    if (!msg.VLMessageID.isEmpty()) {
        std::fprintf(stderr, "VLScanner::scan: got X-VLMessage-ID [%s]\n",
                     VLPeerText::trace(msg.VLMessageID).constData());
        // A message whose X-VLMessage-ID equals the one the account store holds is only marked
        // restored: no filter, list or lookup applies to it.
        if (msg.VLMessageID == StoreAccountList::accounts()->VLMessageID) {
            std::fprintf(stderr, "VLScanner::scan:: ..... has been saved\n");
            status.status = tr(Verdict::Restored);
            status.reason = QString();
            return;
        }
    }

    // Built once and shared by both filter searches.
    FilterTexts texts(msg);
    // This search runs before the friends list and the one with false runs after it, so a filter
    // found here decides even for a friend's message.
    if (const DataEmailFilter *filter = firstMatchingFilter(*m_filters, texts, true)) {
        applyFilter(*filter, status);
        return;
    }

    const DataTools &tools = *m_tools;
    if (m_friends->match(msg.rawFrom)) {
        // The match stamped the entry as used. The store is marked changed without its
        // signal: the mail list rescans on that signal, which would scan again and again.
        m_friendsChanged = true;
        m_friends->setChanged(false);
        status.delete_ = 0;
        status.bounce = 0;
        status.isBlacklist = false;
        status.isFriend = true;
        status.state = 2;
        status.status = QLatin1String(Verdict::Friend);
        status.klass = DataEmailStatus::KlassFriend;
        status.logging |= DataEmailStatus::LogFriend;
        status.bgColor = m_legitColor;
        if (tools.friends.action == 2)
            status.hide = true;
        return;
    }

    if (const DataEmailFilter *filter = firstMatchingFilter(*m_filters, texts, false)) {
        applyFilter(*filter, status);
        return;
    }

    // The classifier runs only when learning is on; its raw result and probability are kept on the
    // status either way.
    if (tools.learning.learn.teach) {
        const int r = VLBayes::self().evaluateEMail(msg, status.bayesProb);
        status.bayesRaw = r;
        if (r == VLBayes::Junk) {
            messageIsJunk(msg, status);
            status.logging |= DataEmailStatus::LogProbableSpam;
        } else if (r == VLBayes::Legitimate) {
            messageIsLegit(msg, status);
        } else if (status.bayesProb >= 0.32f) {
            status.status = tr(Verdict::PossibleSpam);
            status.logging |= DataEmailStatus::LogPossibleSpam;
        }
    }

    // Runs after the classifier and overrides its verdict, class and colour. Delete and bounce
    // take the blacklist's settings, replacing any the junk verdict set.
    if (m_blacklist->match(msg.rawFrom)) {
        // As with friends, the match stamped the entry; the store is marked changed without its
        // signal.
        m_blacklistChanged = true;
        m_blacklist->setChanged(false);
        status.delete_ = tools.blacklist.markDelete ? 1 : 0;
        status.bounce = tools.blacklist.markBounce ? 1 : 0;
        status.isBlacklist = true;
        status.isFriend = false;
        status.state = 2;
        status.status = tr(Verdict::BlackListed);
        status.reason += QLatin1String("<nobr>* Blacklisted</nobr><br/>");
        status.klass = DataEmailStatus::KlassBlacklist;
        status.logging |= DataEmailStatus::LogBlacklist;
        status.bgColor = m_junkColor;
        if (tools.blacklist.action == 2)
            status.autoDelete = true;
    }

    // Only a row still without a class is looked up, the same test applyRBLMatch makes; a
    // classifier verdict or a blacklist match therefore skips the lookup.
    if (tools.origin.checkDNS && status.klass == DataEmailStatus::KlassNone)
        VLDNSRBL::self().startLookup(msg);

    // Asked whatever class the row has reached here; applyTMMatch yields only to a friend or a
    // legitimate filter.
    if (tools.tm.enableTM)
        VLTM::self().enqueueRequest(msg, false);

    // Example with the thresholds below: an executable alone gives 0.69, Possible Virus. Adding
    // JavaScript gives 0.752, Probable Virus. An executable with VBScript gives 0.8915, Virus.
    // JavaScript alone gives 0.2, no verdict.
    status.virusProb = 0;
    if (attachedExec(msg))
        status.virusProb = static_cast<float>(increaseProb(status.virusProb, 0.69));
    if (containsJSScript(msg))
        status.virusProb = static_cast<float>(increaseProb(status.virusProb, 0.2));
    if (containsVBScript(msg))
        status.virusProb = static_cast<float>(increaseProb(status.virusProb, 0.65));
    if (status.virusProb > 0)
        std::fprintf(stderr, "VLScanner::scan: virusProb=%f\n", static_cast<double>(status.virusProb));
    status.scanned = true;
    status.state = 2;
    const char *verdict = status.virusProb > 0.8f    ? Verdict::Virus
                          : status.virusProb > 0.73f ? Verdict::ProbableVirus
                          : status.virusProb > 0.5f  ? Verdict::PossibleVirus
                                                     : nullptr;
    // A virus verdict replaces any earlier verdict's text, class and colour, but leaves the
    // delete, bounce and hide marks as they were.
    if (verdict) {
        status.status = QLatin1String(verdict);
        status.klass = DataEmailStatus::KlassJunk;
        status.bgColor = m_junkColor;
    }
}

// Applied when a listing arrives after the scan. Any class set by an earlier step wins, and false
// tells the caller the row was left unchanged.
bool VLScanner::applyRBLMatch(const QString &listName, DataEmailStatus &status) const {
    if (status.klass != DataEmailStatus::KlassNone)
        return false;
    // The status is plain text; the reason is rich text and gets only fixed markup here.
    status.status = listName;
    status.reason += QLatin1String("<nobr>*  Realtime Blackhole List</nobr><br/>");
    status.klass = DataEmailStatus::KlassDNSRBL;
    status.logging |= DataEmailStatus::LogDNSRBL;
    applyListing(m_tools->origin, status);
    colourAsSpam(status);
    return true;
}

bool VLScanner::applyTMMatch(DataEmailStatus &status) const {
    // A verdict that is the user's own (a friend, a filter saying legitimate) stands.
    if (status.klass == DataEmailStatus::KlassFriend || (status.logging & DataEmailStatus::LogLegitFilter))
        return false;
    // Unlike a DNS blacklist listing, a community listing overrides a junk, blacklist or
    // blacklist-lookup class.
    status.status = QLatin1String(Verdict::KnownSpam);
    status.reason += QLatin1String("<nobr>*  Tallow Mark!</nobr><br/>");
    status.klass = DataEmailStatus::KlassTM;
    // Counted in the mail log and the summary as a community match.
    status.logging |= DataEmailStatus::LogTMFound;
    applyListing(m_tools->tm, status);
    colourAsSpam(status);
    return true;
}

void VLScanner::colourAsSpam(DataEmailStatus &status) const {
    // The setting as it is now, not as the pass began: the answer comes after the pass.
    const DataToolsLearningSpam &spam = m_tools->learning.spam;
    if (spam.colorRow)
        status.bgColor = spam.useColor;
}

void VLScanner::messageIsJunk(const DataEmailMessage &msg, DataEmailStatus &status) {
    Q_UNUSED(msg);
    status.state = 2;
    status.status = tr(Verdict::ProbableSpam);
    status.klass = DataEmailStatus::KlassJunk;
    status.bayesCategory = DataEmailStatus::Spam;
    status.learnSpam = 2;
    const DataToolsLearningSpam &spam = m_tools->learning.spam;
    // With no action set, only the verdict, class, category and learning mark apply.
    if (!spam.doAction)
        return;
    if (!spam.displayEmail)
        status.hide = true;
    if (spam.markDelete)
        status.delete_ = 1;
    if (spam.markBounce)
        status.bounce = 1;
    if (spam.markBlackList)
        status.markBlacklist = true;
    // m_junkColor was set at begin only if colouring was on then; when it was off, the colour
    // stays cleared even if the setting is on now.
    if (spam.colorRow)
        status.bgColor = m_junkColor;
}

void VLScanner::messageIsLegit(const DataEmailMessage &msg, DataEmailStatus &status) {
    Q_UNUSED(msg);
    status.state = 2;
    status.status = tr(Verdict::Legitimate);
    status.klass = DataEmailStatus::KlassLegit;
    status.bayesCategory = DataEmailStatus::Legitimate;
    status.learnLegit = 2;
    const DataToolsLearningLegit &legit = m_tools->learning.legit;
    if (!legit.doAction)
        return;
    if (!legit.displayEmail)
        status.hide = true;
    if (legit.markFriend)
        status.markFriend = true;
    if (legit.colorRow)
        status.bgColor = m_legitColor;
}

// Only the name LinearPatterns finds is checked, by its last extension, lower-cased. Example:
// "invoice.PDF.Exe" gives "exe" and true. A name with no dot gives false.
bool VLScanner::attachedExec(const DataEmailMessage &msg) {
    QString name;
    if (!LinearPatterns::attachmentName(msg.body_, name))
        return false;
    const qsizetype dot = name.lastIndexOf(QLatin1Char('.'));
    if (dot < 0)
        return false;
    const QString extension = name.mid(dot + 1).toLower();
    for (const char *entry : bad) {
        if (extension == QLatin1String(entry))
            return true;
    }
    // Covers every extension beginning with vb, such as vbs and vbe.
    return extension.startsWith(QLatin1String("vb"));
}

bool VLScanner::containsJSScript(const DataEmailMessage &msg) {
    // Compiled once, on the first call; the same holds for the VBScript pattern.
    static const QRegularExpression cs = scriptPattern("javascript");
    // Only Found counts; any other result of the search is taken as no script.
    return PatternSearch::search(cs, msg.body_, "VLScanner::containsJSScript") ==
           PatternSearch::Result::Found;
}

bool VLScanner::containsVBScript(const DataEmailMessage &msg) {
    static const QRegularExpression vb = scriptPattern("vbscript");
    return PatternSearch::search(vb, msg.body_, "VLScanner::containsVBScript") ==
           PatternSearch::Result::Found;
}
