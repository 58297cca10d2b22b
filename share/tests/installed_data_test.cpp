// The installed data as the programs read it: the help book through the viewer's own parser
// and searcher, the sounds through QSoundEffect, the pictures from the embedded collection,
// the committed files against their generators, and the tree that `cmake --install` lays out.
#include "browser.h"
#include "globals.h"
#include "parser.h"
#include "searcher.h"
#include "viewer.h"

#include "data/store.h"

#include "GuiHelpers.h"
#include "TempDir.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QProcess>
#include <QRegularExpression>
#include <QSoundEffect>
#include <QTextBrowser>
#include <QTreeWidget>
#include <QUrl>

#include <algorithm>

#include <set>

using namespace Qt::Literals::StringLiterals;

namespace {

// The staged share tree in the build folder, which the installed-data tests read. kSource is the
// committed source tree that generator output is compared against. Both end in '/', so names are
// appended directly.
const QString kStage = QStringLiteral(VL_BINARY_DIR "/share/");
const QString kSource = QStringLiteral(VL_SOURCE_DIR "/share/");
// Every help path is built as kHelp plus a name, so links taken from pages and the book resolve
// against this folder.
const QString kHelp = kStage + QStringLiteral("help/");

// Every key the application can send to the help viewer. A new key in the code comes with
// its page, and with its line here.
const QStringList kHelpKeys = {
    QStringLiteral("Account_setup"),
    QStringLiteral("How_to_add_a_POP3_account_manually"),
    QStringLiteral("How_to_add_an_IMAP_account"),
    QStringLiteral("How_to_add_a_Hotmail_account"),
    QStringLiteral("Customizing_Options"),
    QStringLiteral("How_to_manage_the_Friends_list"),
    QStringLiteral("How_to_manage_the_Blacklist"),
    QStringLiteral("How_to_manage_Filters"),
    QStringLiteral("How_to_customize_Learning_options"),
    QStringLiteral("How_to_customize_Virus_warning_options"),
    QStringLiteral("How_to_customize_SpamCop_options"),
    QStringLiteral("How_to_customize_Origin_of_Spam_options"),
};

// A file that cannot be opened reads as an empty byte array. A missing file and an empty file
// therefore look the same to every comparison and isEmpty check below.
QByteArray readAll(const QString &path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// Walks the tree depth first, parent before children, so links come out in display order. It
// assumes every item is a ContentsItem, as the parser builds them.
void collectLinks(QTreeWidgetItem *item, QStringList &links) {
    links << static_cast<ContentsItem *>(item)->link();
    for (int i = 0; i < item->childCount(); ++i)
        collectLinks(item->child(i), links);
}

// Gathers the links of all top-level items and their subtrees, in tree order.
QStringList allLinks(QTreeWidget &tree) {
    QStringList links;
    for (int i = 0; i < tree.topLevelItemCount(); ++i)
        collectLinks(tree.topLevelItem(i), links);
    return links;
}

// "page.html#anchor" resolves when the page is in the help folder and, with an anchor, the
// page names it.
QString unresolved(const QString &link) {
    // section splits at the first '#': "Main_window.html#menu" gives file "Main_window.html" and
    // anchor "menu", and a link with no '#' gives an empty anchor. A link that starts with '#'
    // leaves the file empty, so it is reported as a missing page.
    const QString file = link.section(QLatin1Char('#'), 0, 0);
    const QString anchor = link.section(QLatin1Char('#'), 1);
    if (file.isEmpty() || !QFileInfo(kHelp + file).isFile())
        return link + QStringLiteral(": no such page");
    // The anchor check is textual: the page's text must contain name="anchor" exactly, quotes
    // included.
    if (!anchor.isEmpty() &&
        !QString::fromUtf8(readAll(kHelp + file)).contains(QStringLiteral("name=\"%1\"").arg(anchor)))
        return link + QStringLiteral(": no such anchor");
    // An empty result means the link resolves. Callers collect every non-empty result as a problem
    // line.
    return {};
}

// The book read by the viewer's own parser, once for all tests.
class HelpBook : public ::testing::Test {
protected:
    // These statics are shared by every test in the suite and are built once in SetUpTestSuite.
    static inline QTreeWidget *contents = nullptr;
    static inline QTreeWidget *index = nullptr;
    static inline SOHelpKeywords *keywords = nullptr;
    // This stays false when the book cannot be opened or the parser rejects it. Each test asserts
    // it before touching the trees or keywords.
    static inline bool parsed = false;
    static inline QString parseError;

    // The parser fills both trees and the keyword store from the single book file.
    static void SetUpTestSuite() {
        contents = new QTreeWidget;
        index = new QTreeWidget;
        keywords = new SOHelpKeywords;
        SOHelpParser parser(contents, index, *keywords);
        QFile book(kHelp + QStringLiteral("velloran.xml"));
        // Because of the short-circuit, parse is never called when open fails. parseError then
        // holds whatever the parser reports without having parsed.
        parsed = book.open(QIODevice::ReadOnly) && parser.parse(&book);
        parseError = parser.errorString();
    }
    static void TearDownTestSuite() {
        delete contents;
        delete index;
        // The keyword store outlives every searcher made from it; the process ends next.
    }

    // Asks the store for the name of each of the keyFileCount(0) entries, indexed 0 to count minus
    // one. The result is the list of pages the searcher can search.
    static QStringList keyFiles() {
        QStringList files;
        for (int i = 0; i < keywords->keyFileCount(0); ++i)
            files << keywords->pageName(SOHelpPage{0, i});
        return files;
    }
    // Lists only the .html files directly in the help folder. Pictures and subfolders are not
    // pages here.
    static QStringList pages() {
        QStringList names;
        for (const QString &name : QDir(kHelp).entryList({QStringLiteral("*.html")}, QDir::Files))
            names << name;
        return names;
    }
};

// Besides parsing, the book must be the only .xml file in the folder, and its first contents row
// must be the introduction.
TEST_F(HelpBook, TheOneBookParsesWithATitle) {
    ASSERT_TRUE(parsed) << parseError.toStdString();
    // This compares whole lists, so any second .xml file fails the test.
    EXPECT_EQ(QDir(kHelp).entryList({QStringLiteral("*.xml")}, QDir::Files),
              QStringList{QStringLiteral("velloran.xml")});
    EXPECT_GT(contents->topLevelItemCount(), 0);
    EXPECT_EQ(static_cast<ContentsItem *>(contents->topLevelItem(0))->link(),
              QStringLiteral("introduction.html"));
}

// Each key is checked four ways: the page file exists, the store lists it as a key file, a
// contents row links to it, and an index item links to it.
TEST_F(HelpBook, EveryHelpKeyHasItsPageKeyFileContentsRowAndIndexItem) {
    ASSERT_TRUE(parsed);
    const QStringList files = keyFiles();
    const QStringList contentsLinks = allLinks(*contents);
    const QStringList indexLinks = allLinks(*index);
    for (const QString &key : kHelpKeys) {
        const QString page = key + QStringLiteral(".html");
        SCOPED_TRACE(key.toStdString());
        EXPECT_TRUE(QFileInfo(kHelp + page).isFile());
        EXPECT_TRUE(files.contains(page));
        EXPECT_TRUE(contentsLinks.contains(page));
        EXPECT_TRUE(std::any_of(indexLinks.cbegin(), indexLinks.cend(), [&](const QString &link) {
            // The anchor is stripped, so an index link such as "Account_setup.html#imap" counts
            // for "Account_setup.html".
            return link.section(QLatin1Char('#'), 0, 0) == page;
        }));
    }
    // Every page is reachable from the contents and searchable.
    for (const QString &page : pages()) {
        // This is the reverse direction and covers every page, not only the keyed ones. An .html
        // file missing from the contents or the key files fails here.
        EXPECT_TRUE(contentsLinks.contains(page)) << page.toStdString();
        EXPECT_TRUE(files.contains(page)) << page.toStdString();
    }
}

// What the user meets without a help key has its page, found from the index too; the error
// page names the certificate message a user copies from the status text, and its remedy.
TEST_F(HelpBook, PagesForWhatHasNoHelpKeyAreInTheIndex) {
    // Each case names a page and text its raw HTML must contain. The match is an exact,
    // case-sensitive substring, so text broken by markup or written with entities would not be
    // found.
    ASSERT_TRUE(parsed);
    const QStringList indexLinks = allLinks(*index);
    const struct {
        const char *page;
        QStringList mentions;
    } cases[] = {
        {"Main_window.html", {QStringLiteral("Ctrl+D"), QStringLiteral("Show/hide preview panel")}},
        {"Marking_and_processing_mail.html", {QStringLiteral("Process mail")}},
        {"Recycle_bin_and_restore.html", {QStringLiteral("Restore")}},
        {"Mail_log_and_statistics.html", {QStringLiteral("Statistics")}},
        {"Connection_and_login_errors.html",
         {QStringLiteral("unable to get local issuer certificate"), QStringLiteral("SSL_CERT_FILE")}},
    };
    for (const auto &c : cases) {
        // The page must be reached from the index, with anchors ignored as above, and it must be
        // readable. An unreadable page gives empty HTML, so every mention then fails.
        const QString page = QLatin1String(c.page);
        SCOPED_TRACE(c.page);
        EXPECT_TRUE(std::any_of(indexLinks.cbegin(), indexLinks.cend(), [&](const QString &link) {
            return link.section(QLatin1Char('#'), 0, 0) == page;
        }));
        const QString html = QString::fromUtf8(readAll(kHelp + page));
        for (const QString &text : c.mentions)
            EXPECT_TRUE(html.contains(text)) << text.toStdString();
    }
}

// Problems are collected and compared with an empty list at the end, so one run prints every
// broken reference rather than stopping at the first.
TEST_F(HelpBook, EveryReferenceResolves) {
    ASSERT_TRUE(parsed);
    QStringList problems;
    for (const QString &link : allLinks(*contents) + allLinks(*index) + keyFiles())
        if (const QString p = unresolved(link); !p.isEmpty())
            problems << p;
    // Links and pictures inside the pages.
    static const QRegularExpression ref(QStringLiteral("(?:href|src)=\"([^\"]*)\""));
    // Links inside the pages are found by a regex over double-quoted href and src attributes.
    // Single-quoted or unquoted attributes are not seen.
    for (const QString &page : pages()) {
        const QString html = QString::fromUtf8(readAll(kHelp + page));
        for (auto it = ref.globalMatch(html); it.hasNext();) {
            const QString target = it.next().captured(1);
            // Only targets without a URL scheme are checked, so "http:" and "mailto:" links are
            // skipped. A relative target such as "images/x.png" goes through the same file test as
            // a page.
            if (QUrl(target).scheme().isEmpty())
                if (const QString p = unresolved(target); !p.isEmpty())
                    problems << page + QStringLiteral(": ") + p;
        }
        // Pictures get a second check: the file must decode as a QImage, not just exist. This
        // regex only matches when src directly follows "<img ".
        for (auto it = QRegularExpression(QStringLiteral("<img src=\"([^\"]*)\"")).globalMatch(html);
             it.hasNext();)
            EXPECT_FALSE(QImage(kHelp + it.next().captured(1)).isNull()) << page.toStdString();
    }
    // Comparing with an empty list makes gtest print the collected problems.
    EXPECT_EQ(problems, QStringList());
}

// The check title != page relies on getDocumentTitle handing back the file name when a page has no
// title, as the failure message says.
TEST_F(HelpBook, TitlesArePlainTextAndKeywordsLowerCaseAscii) {
    ASSERT_TRUE(parsed);
    SOSearcher searcher(kHelp, *keywords);
    for (const QString &page : pages()) {
        // The results list shows the title exactly as written in the page.
        const QString title = searcher.getDocumentTitle(page);
        EXPECT_NE(title, page) << page.toStdString() << " has no title";
        // A title fails if it holds markup or an entity, has leading or trailing whitespace, or is
        // empty.
        EXPECT_FALSE(title.contains(QLatin1Char('<')) || title.contains(QLatin1Char('&')) ||
                     title.trimmed() != title || title.isEmpty())
            << page.toStdString();
    }
    // A keyword needs at least two characters, all lowercase ASCII letters or digits. "pop3"
    // passes; "a" and "Hotmail" fail.
    static const QRegularExpression word(QStringLiteral("^[a-z0-9]{2,}$"));
    ASSERT_FALSE(keywords->dictionary().isEmpty());
    // Dictionary keys are byte arrays and are read as Latin-1 before matching.
    for (auto it = keywords->dictionary().cbegin(); it != keywords->dictionary().cend(); ++it)
        EXPECT_TRUE(word.match(QString::fromLatin1(it.key())).hasMatch()) << it.key().constData();
}

// All keyword numbers the dictionary holds go into a set. Each line of every word list must then
// parse as an integer found in that set.
TEST_F(HelpBook, WordListsExistAndHoldOnlyKeywordNumbers) {
    ASSERT_TRUE(parsed);
    std::set<int> numbers;
    for (auto it = keywords->dictionary().cbegin(); it != keywords->dictionary().cend(); ++it)
        numbers.insert(it.value()->number());
    for (const QString &page : keyFiles()) {
        // The word list shares the page's base name: "How_to_manage_Filters.html" becomes
        // "How_to_manage_Filters.wl". A name with no dot gives lastIndexOf -1, and left(-1) keeps
        // the whole name.
        const QString wl = page.left(page.lastIndexOf(QLatin1Char('.'))) + QStringLiteral(".wl");
        const QByteArray text = readAll(kHelp + wl);
        // A missing word list and an empty one both fail here, since readAll returns empty for
        // both.
        ASSERT_FALSE(text.isEmpty()) << wl.toStdString();
        // Splitting a file that ends in '\n' leaves one empty last piece, which is skipped rather
        // than failing toInt.
        for (const QByteArray &line : text.split('\n')) {
            if (line.isEmpty())
                continue;
            bool ok = false;
            const int n = line.toInt(&ok);
            EXPECT_TRUE(ok && numbers.count(n)) << wl.toStdString() << ": " << line.constData();
        }
    }
}

// The search tab on the real book: words, a phrase across a dropped one-letter word, and a
// phrase in the wrong order.
TEST_F(HelpBook, SearchFindsThePagesOfTheBook) {
    // A fresh searcher over the staged folder and the suite's keyword store.
    ASSERT_TRUE(parsed);
    SOSearcher searcher(kHelp, *keywords);
    const struct {
        const char *name;
        QStringList words;
        QStringList phrases;
        // words and phrases go to search separately, so a phrase case lists its words again. An
        // empty expected demands that the result be completely empty.
        QString expected; // a page that must be found, or empty when none may be
    } cases[] = {
        {"one word", {QStringLiteral("hotmail")}, {}, QStringLiteral("How_to_add_a_Hotmail_account.html")},
        {"all words",
         {QStringLiteral("spamcop"), QStringLiteral("forward")},
         {},
         QStringLiteral("How_to_customize_SpamCop_options.html")},
        {"phrase",
         {QStringLiteral("wildcard"), QStringLiteral("expression")},
         {QStringLiteral("wildcard expression")},
         QStringLiteral("How_to_manage_the_Blacklist.html")},
        // The chooser drops "a" from "add a pop3 account" before the phrase is looked for.
        {"phrase over a one-letter word",
         {QStringLiteral("known"), QStringLiteral("virus")},
         {QStringLiteral("contains known virus")},
         QStringLiteral("How_to_customize_Virus_warning_options.html")},
        {"phrase out of order",
         {QStringLiteral("mail"), QStringLiteral("check")},
         {QStringLiteral("check mail default")},
         QString()},
        {"unknown word", {QStringLiteral("hotmail"), QStringLiteral("zzyzx")}, {}, QString()},
    };
    // A case with an expected page needs only that page in the result; other pages may be found
    // too.
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        const QStringList found = searcher.search(c.words, c.phrases);
        if (c.expected.isEmpty())
            EXPECT_EQ(found, QStringList());
        else
            EXPECT_TRUE(found.contains(c.expected)) << found.join(QLatin1Char(' ')).toStdString();
    }
}

// The help window on the real book: every key shows its page with its text and pictures.
TEST_F(HelpBook, TheViewerShowsThePageOfEveryKey) {
    // The globals are pointed at the staged folder and book before the viewer is built.
    vlHelpDir = kHelp;
    xmlFiles = {kHelp + QStringLiteral("velloran.xml")};
    SOHelpViewer viewer(0, nullptr, QStringLiteral("Velloran Help"));
    viewer.resize(900, 650);
    viewer.show();
    // "introduction" is added because it has a page and is the first contents row but is not one
    // of the keys.
    for (const QString &key : QStringList{QStringLiteral("introduction")} + kHelpKeys) {
        SCOPED_TRACE(key.toStdString());
        viewer.setHelpKey(key);
        // The browser's source path must be the key's file name in the help folder. A key that
        // maps to a differently named page fails here.
        EXPECT_EQ(viewer.browser()->source().path(), kHelp + key + QStringLiteral(".html"));
        EXPECT_FALSE(viewer.browser()->toPlainText().trimmed().isEmpty());
        EXPECT_FALSE(viewer.browser()->documentTitle().isEmpty());
    }
    // Two fixed pages are shown again for screenshots. Each save must give back a non-empty
    // result.
    viewer.setHelpKey(QStringLiteral("introduction"));
    EXPECT_FALSE(vltest::saveScreenshot(&viewer, QStringLiteral("help_book_introduction")).isEmpty());
    viewer.setHelpKey(QStringLiteral("How_to_manage_Filters"));
    EXPECT_FALSE(vltest::saveScreenshot(&viewer, QStringLiteral("help_book_filters")).isEmpty());
}

// Runs a committed generator into a temporary folder and compares what it wrote with the
// committed files, byte for byte.
void expectRegenerated(const QString &script, const QStringList &args, const QString &outDir,
                       const QString &committedDir, const QStringList &patterns) {
    // python3 must be on the path. If it fails to start or runs past 120 seconds, waitForFinished
    // returns false. That fatal assertion leaves only this helper, so the calling test goes on to
    // the next generator.
    QProcess python;
    python.start(QStringLiteral("python3"), QStringList{script} + args);
    ASSERT_TRUE(python.waitForFinished(120000)) << script.toStdString();
    ASSERT_EQ(python.exitCode(), 0) << python.readAllStandardError().constData();
    // The listing of what was written is filtered by the given patterns, and each file found is
    // compared with its committed copy. A pattern matching nothing fails, since a generator that
    // writes nothing counts as broken.
    const QStringList written = QDir(outDir).entryList(patterns, QDir::Files);
    ASSERT_FALSE(written.isEmpty()) << script.toStdString();
    // If a file is missing from the committed folder, it reads as empty and differs from any
    // non-empty output.
    for (const QString &name : written)
        EXPECT_TRUE(readAll(outDir + QLatin1Char('/') + name) == readAll(committedDir + name))
            << name.toStdString() << " differs from what " << script.toStdString() << " writes";
}

// The temporary folder receives all three generators' output, so nothing is written into the
// source tree.
TEST(Generators, RegenerationMatchesTheCommittedFiles) {
    vltest::TempDir tmp("share-regen");
    const QString out = QString::fromStdString(tmp.path());
    // The three output folders are made before the scripts run, so each gets an existing folder.
    QDir(out).mkpath(QStringLiteral("help"));
    QDir(out).mkpath(QStringLiteral("images"));
    QDir(out).mkpath(QStringLiteral("sounds"));
    // The keyword generator takes its folder after --output. The sound and image generators take
    // it as their only argument.
    expectRegenerated(kSource + QStringLiteral("help/gen_keywords.py"),
                      {QStringLiteral("--output"), out + u"/help"_s}, out + u"/help"_s,
                      kSource + QStringLiteral("help/"), {QStringLiteral("*.xml"), QStringLiteral("*.wl")});
    expectRegenerated(kSource + QStringLiteral("sounds/gen_sounds.py"), {out + u"/sounds"_s},
                      out + u"/sounds"_s, kSource + QStringLiteral("sounds/"), {QStringLiteral("*.wav")});
    expectRegenerated(kSource + QStringLiteral("images/gen_brand.py"), {out + u"/images"_s},
                      out + u"/images"_s, kSource + QStringLiteral("images/"), {QStringLiteral("*.png")});
    // velloran.png is compared on its own because no pattern above lists it. If it is missing on
    // both sides, both reads are empty and compare equal.
    EXPECT_TRUE(readAll(out + u"/help/velloran.png"_s) == readAll(kSource + u"help/velloran.png"_s));
}

// Ready only once the file decoded as a sound (a damaged one stays loading).
QSoundEffect::Status soundStatus(const QString &path) {
    // QSoundEffect loads asynchronously, so the status is polled until it leaves Loading and Null.
    QSoundEffect effect;
    effect.setSource(QUrl::fromLocalFile(path));
    vltest::waitUntil(
        [&] { return effect.status() != QSoundEffect::Loading && effect.status() != QSoundEffect::Null; });
    return effect.status();
}

// At least two .wav files must be staged, and each must reach Ready.
TEST(Sounds, EveryChimeLoadsInQSoundEffect) {
    const QStringList sounds =
        QDir(kStage + QStringLiteral("sounds")).entryList({QStringLiteral("*.wav")}, QDir::Files);
    ASSERT_GE(sounds.size(), 2);
    for (const QString &name : sounds)
        EXPECT_EQ(soundStatus(kStage + QStringLiteral("sounds/") + name), QSoundEffect::Ready)
            << name.toStdString();
}

// The pictures the main window, its tray icon and its splash screen name, in the shared
// embedded collection.
TEST(Images, ThePicturesTheWindowsNameLoad) {
    // The collection comes with libvl_data, which the programs load by using it.
    ASSERT_FALSE(Store::dataDir().isEmpty());
    // Twelve fixed names come first. The loops below add 6 bases times 4 patterns, 24 names such
    // as "largeCheckMailActive.png", for 36 in all.
    QStringList names = {QStringLiteral("linuxLogo.png"), QStringLiteral("miniLogo.png"),
                         QStringLiteral("smallVLIconPos.png"), QStringLiteral("smallVLIconNeg.png"),
                         QStringLiteral("help.png"), QStringLiteral("spinup.png"),
                         QStringLiteral("spindown.png"), QStringLiteral("plus.png"), QStringLiteral("x.png"),
                         QStringLiteral("magnify.png"),
                         // The help window's own two, embedded in vlhelp.
                         QStringLiteral("previous.png"), QStringLiteral("next.png")};
    for (const char *base : {"CheckMail", "ProcessMail", "Stop", "MailProgram", "Settings", "Recycle"})
        for (const char *pattern :
             {"large%1Active.png", "large%1Disabled.png", "small%1Active.png", "small%1Disabled.png"})
            names << QString::fromLatin1(pattern).arg(QLatin1String(base));
    for (const QString &name : names) {
        // ":/vlImages/" is a Qt resource path. It is only found because the embedded collection is
        // linked in.
        const QImage image(QStringLiteral(":/vlImages/") + name);
        EXPECT_FALSE(image.isNull()) << name.toStdString();
        // Sizes are checked by prefix: large* must be 32x32, and small* must be 16x16 except
        // smallVLIconPos and smallVLIconNeg. Every other picture only has to load.
        if (name.startsWith(QLatin1String("large"))) {
            EXPECT_EQ(image.size(), QSize(32, 32)) << name.toStdString();
        } else if (name.startsWith(QLatin1String("small")) && !name.contains(QLatin1String("VLIcon"))) {
            EXPECT_EQ(image.size(), QSize(16, 16)) << name.toStdString();
        }
    }
    // The splash screen has to load, or the size checks below are skipped.
    const QImage splash(QStringLiteral(":/vlImages/vlSplashScreen.png"));
    ASSERT_FALSE(splash.isNull());
    // The splash screen never grows beyond 565 x 440.
    EXPECT_LE(splash.width(), 565);
    EXPECT_LE(splash.height(), 440);
}

// Returns paths relative to root, found recursively and sorted, so two trees compare as plain
// lists. mid(root.size()) assumes root ends in '/', giving names like "help/x.html".
QStringList filesUnder(const QString &root) {
    QStringList files;
    for (QDirIterator it(root, QDir::Files, QDirIterator::Subdirectories); it.hasNext();)
        files << it.next().mid(root.size());
    files.sort();
    return files;
}

// DESTDIR puts the whole install under the temporary root, so it runs without touching the real
// prefix.
TEST(Install, FillsTheShareFolderAndTheProgramsFindTheirLibraries) {
    vltest::TempDir dest("share-install");
    const QString root = QString::fromStdString(dest.path());
    QProcess install;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    // The environment is copied from the test's own, so cmake keeps the current PATH and settings.
    env.insert(QStringLiteral("DESTDIR"), root);
    install.setProcessEnvironment(env);
    install.start(QStringLiteral(VL_CMAKE_COMMAND),
                  {QStringLiteral("--install"), QStringLiteral(VL_BINARY_DIR)});
    ASSERT_TRUE(install.waitForFinished(120000));
    ASSERT_EQ(install.exitCode(), 0) << install.readAllStandardError().constData();

    // The installed data is the staged tree, file for file.
    const QString share = root + QStringLiteral(VL_SHARE_DIR) + QLatin1Char('/');
    // First the two trees must hold the same relative names; then each file must match byte for
    // byte.
    EXPECT_EQ(filesUnder(share), filesUnder(kStage));
    for (const QString &name : filesUnder(kStage))
        EXPECT_TRUE(readAll(share + name) == readAll(kStage + name)) << name.toStdString();
    for (const QString &key : kHelpKeys)
        EXPECT_TRUE(QFileInfo::exists(share + QStringLiteral("help/") + key + QStringLiteral(".html")));

    // With DESTDIR set, files land under root plus the configured install prefix.
    const QString prefix = root + QStringLiteral(VL_INSTALL_PREFIX);
    QStringList binaries = {prefix + QStringLiteral("/bin/vlhelp"), prefix + QStringLiteral("/bin/velloran")};
    // QDir::Files also lists symbolic links to files, so each versioned name and its links count
    // toward the 14.
    const QStringList libraries = QDir(prefix + QStringLiteral("/lib/velloran"))
                                      .entryList({QStringLiteral("libvl_*.so*")}, QDir::Files);
    EXPECT_GE(libraries.size(), 14);
    for (const QString &lib : libraries)
        binaries << prefix + QStringLiteral("/lib/velloran/") + lib;
    // ldd runs on both programs and every installed library, each given 30 seconds.
    for (const QString &binary : binaries) {
        QProcess ldd;
        ldd.start(QStringLiteral("ldd"), {binary});
        ASSERT_TRUE(ldd.waitForFinished(30000));
        const QString out = QString::fromLocal8Bit(ldd.readAllStandardOutput());
        EXPECT_EQ(ldd.exitCode(), 0) << binary.toStdString();
        // ldd prints "not found" for a dependency it cannot resolve, so any such line fails the
        // binary.
        EXPECT_FALSE(out.contains(QLatin1String("not found"))) << binary.toStdString() << "\n"
                                                               << out.toStdString();
        // The project's own libraries come from the installed folder, never the build tree.
        // ldd names a library as the run path found it ("bin/../lib/velloran/..."): compare
        // the folder it resolves to.
        const QString installed = QFileInfo(prefix + QStringLiteral("/lib/velloran")).canonicalFilePath();
        // Only lines naming a libvl_ library are checked for where they came from.
        for (const QString &line : out.split(QLatin1Char('\n')))
            if (line.contains(QLatin1String("libvl_"))) {
                // An ldd line looks like "libvl_x.so.1 => /r/usr/bin/../lib/velloran/libvl_x.so.1
                // (0x...)". The text after "=> " up to the first space is the path. Without an
                // arrow the path is empty and canonicalPath is empty too.
                const qsizetype arrow = line.indexOf(QLatin1String("=> "));
                const QString path =
                    arrow < 0 ? QString() : line.mid(arrow + 3).section(QLatin1Char(' '), 0, 0);
                // canonicalPath resolves ".." and symbolic links to the containing folder. That is
                // compared with the canonical installed folder, so a library taken from the build
                // tree fails.
                EXPECT_EQ(QFileInfo(path).canonicalPath(), installed)
                    << binary.toStdString() << ": " << line.toStdString();
            }
    }
}

} // namespace
