// The help window in-process: command line, stored-geometry rules, search texts, the
// chooser over the fixture books, and the key link played by the test as the application.
#include "help/browser.h"
#include "help/chooser.h"
#include "help/globals.h"
#include "help/keyreader.h"
#include "help/viewer.h"
#include "help_fixture.h"

#include "GuiHelpers.h"
#include "TempDir.h"

#include <QAction>
#include <QDir>
#include <QKeyEvent>
#include <QLineEdit>
#include <QListWidget>
#include <QScrollBar>
#include <QSplitter>
#include <QTabWidget>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTextBlock>
#include <QTextDocument>
#include <QTreeWidget>

#include <gtest/gtest.h>

#include <memory>

namespace {

using helptest::dataDir;

QString pagesOf(QTreeWidget *list) {
    QStringList rows;
    for (int i = 0; i < list->topLevelItemCount(); ++i)
        rows << list->topLevelItem(i)->text(0);
    return rows.join(u'|');
}

// A window over the given books of the fixture folder (or of folder).
std::unique_ptr<SOHelpViewer> openViewer(const QStringList &books, int port = 0,
                                         const QString &folder = dataDir()) {
    vlHelpDir = folder;
    // Cleared so that books from an earlier test do not carry over into this window.
    xmlFiles.clear();
    // The book name is appended to the folder as it stands, so the folder must already end in a
    // separator, as every caller's folder does.
    for (const QString &book : books)
        xmlFiles << folder + book;
    // The globals are set before the window is built, because its constructor initialises the
    // chooser and shows the first topic straight away. A port of 0 creates no link socket, so the
    // window works alone.
    auto viewer = std::make_unique<SOHelpViewer>(port, nullptr, QStringLiteral("Velloran Help"));
    // The constructor applies whatever geometry is stored in the settings; this resize gives every
    // test the same size, whatever an earlier test saved.
    viewer->resize(900, 600);
    viewer->show();
    return viewer;
}

// Counts the text fragments whose foreground is exactly red, which is how search matches are
// coloured. A fragment is a run of one format inside a block, so each count is one coloured
// stretch, not one character.
int redFragments(QTextDocument *document, QStringList *texts = nullptr) {
    int count = 0;
    for (QTextBlock block = document->begin(); block.isValid(); block = block.next()) {
        for (auto it = block.begin(); !it.atEnd(); ++it) {
            if (it.fragment().charFormat().foreground().color() == QColor(Qt::red)) {
                ++count;
                // When a list is given, it collects the text of each red fragment in document
                // order.
                if (texts)
                    *texts << it.fragment().text();
            }
        }
    }
    return count;
}

// Each case gives the arguments and the expected folder, key and port. With no arguments the
// folder is "../QTHelp/", the key is empty and the port is 0. An option at the very end, with no
// value after it, changes nothing. A port that is not a number leaves the port at 0. A repeated
// --helpdir keeps the last value and gets a trailing '/' added, while a folder that already ends
// in '/' is kept as given.
TEST(HelpArguments, OptionsTakeTheFollowingArgument) {
    struct Case {
        QStringList args;
        QString dir;
        QString key;
        int port;
    } cases[] = {
        {{}, QStringLiteral("../QTHelp/"), {}, 0},
        {{QStringLiteral("--helpkey")}, QStringLiteral("../QTHelp/"), {}, 0},
        {{QStringLiteral("--helpkey"), QStringLiteral("intro"), QStringLiteral("--helpkey")},
         QStringLiteral("../QTHelp/"),
         QStringLiteral("intro"),
         0},
        {{QStringLiteral("--comms"), QStringLiteral("abc")}, QStringLiteral("../QTHelp/"), {}, 0},
        {{QStringLiteral("--comms"), QStringLiteral("12003")}, QStringLiteral("../QTHelp/"), {}, 12003},
        {{QStringLiteral("--helpdir"), QStringLiteral("a"), QStringLiteral("--helpdir"), QStringLiteral("b")},
         QStringLiteral("b/"),
         {},
         0},
        {{QStringLiteral("--helpdir"), QStringLiteral("/usr/share/help/")},
         QStringLiteral("/usr/share/help/"),
         {},
         0},
        // Unknown arguments go one at a time, so an option right after one is still seen.
        {{QStringLiteral("-x"), QStringLiteral("--helpkey"), QStringLiteral("k"), QStringLiteral("stray"),
          QStringLiteral("--comms"), QStringLiteral("7")},
         QStringLiteral("../QTHelp/"),
         QStringLiteral("k"),
         7},
        // An option's value is taken whatever it looks like.
        {{QStringLiteral("--helpkey"), QStringLiteral("--comms"), QStringLiteral("5")},
         QStringLiteral("../QTHelp/"),
         QStringLiteral("--comms"),
         0},
    };
    for (const Case &c : cases) {
        // The joined arguments name the failing case in the test output.
        SCOPED_TRACE(c.args.join(u' ').toStdString());
        const SOHelpOptions options = parseHelpArguments(c.args);
        EXPECT_EQ(options.helpDir, c.dir);
        EXPECT_EQ(options.helpKey, c.key);
        EXPECT_EQ(options.port, c.port);
    }
}

// Only names ending in lower-case ".xml" are listed, sorted by name. "C.XML", "notes.txt" and the
// directory "d.xml" are left out, and b.xml comes after a.xml although it was written first. A
// folder that does not exist gives an empty list rather than an error.
TEST(HelpArguments, BooksAreXmlFilesByNameCaseSensitive) {
    vltest::TempDir dir("vlhelp-books");
    for (const char *name : {"b.xml", "a.xml", "C.XML", "notes.txt"})
        vltest::writeFile(dir.file(name), "<help/>");
    // A directory with a book's name checks that a name match alone is not enough.
    ASSERT_TRUE(QDir().mkdir(QString::fromStdString(dir.file("d.xml"))));
    const QString folder = QString::fromStdString(dir.path()) + u'/';
    EXPECT_EQ(listHelpBooks(folder),
              QStringList({folder + QStringLiteral("a.xml"), folder + QStringLiteral("b.xml")}));
    EXPECT_TRUE(listHelpBooks(folder + QStringLiteral("missing/")).isEmpty());
}

// placement is static, so the geometry rules are checked against a fixed 1024x768 desktop without
// any window. Worked examples: at x 10 the default width 900 fits because 910 < 1024. At x 200,
// 1100 reaches the edge, so the width becomes 1024 - 96 = 928. At y 200, 850 >= 768, so the height
// becomes 768 - 96 = 672. At x 124, 1024 equals the desktop, and the >= test also picks 928.
TEST(HelpSettings, StoredGeometryRules) {
    const QSize desktop(1024, 768);
    struct Case {
        const char *what;
        SOHelpViewer::Stored stored;
        QRect rect;
        QList<int> split;
    } cases[] = {
        {"nothing stored", {}, QRect(48, 48, 900, 650), {}},
        {"width 99 fits", {10, 10, 99, 99, {}, false}, QRect(10, 10, 900, 650), {}},
        {"width 99 at the edge", {200, 200, 99, 99, {}, false}, QRect(200, 200, 928, 672), {}},
        {"x + 900 equal to the desktop", {124, 0, 0, 0, {}, false}, QRect(124, 0, 928, 650), {}},
        {"100 kept, even past the desktop", {0, 0, 100, 100, {}, false}, QRect(0, 0, 100, 100), {}},
        {"large kept", {500, 400, 2000, 1500, {}, false}, QRect(500, 400, 2000, 1500), {}},
        {"split 50 ignored",
         {0, 0, 800, 600, {QStringLiteral("50"), QStringLiteral("700")}, false},
         QRect(0, 0, 800, 600),
         {}},
        {"split 51 applied",
         {0, 0, 800, 600, {QStringLiteral("51"), QStringLiteral("700")}, false},
         QRect(0, 0, 800, 600),
         {51, 700}},
        {"split not a number", {0, 0, 800, 600, {QStringLiteral("x")}, false}, QRect(0, 0, 800, 600), {}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        // The maximised flag is false in every table case; it is checked separately below.
        const SOHelpViewer::Placement place = SOHelpViewer::placement(c.stored, desktop);
        EXPECT_EQ(place.rect, c.rect);
        EXPECT_EQ(place.split, c.split);
        EXPECT_FALSE(place.maximized);
    }
    // The flag passes straight through, whatever the rectangle works out to.
    SOHelpViewer::Stored maximized;
    maximized.maximized = true;
    EXPECT_TRUE(SOHelpViewer::placement(maximized, desktop).maximized);
}

// Writes five of the six keys, opens a window and checks that they were applied. It then changes
// the size and closes the window, so that the saved keys can be read back.
TEST(HelpSettings, WindowAppliesAndSavesTheSixKeys) {
    {
        // This block ends the first settings object's lifetime before the viewer reads the keys.
        const auto settings = openHelpSettings();
        settings->clear();
        settings->setValue(QStringLiteral("/Velloran/0.1/X"), 30);
        settings->setValue(QStringLiteral("/Velloran/0.1/Y"), 40);
        settings->setValue(QStringLiteral("/Velloran/0.1/W"), 700);
        settings->setValue(QStringLiteral("/Velloran/0.1/H"), 500);
        settings->setValue(QStringLiteral("/Velloran/0.1/Split"),
                           QStringList{QStringLiteral("220"), QStringLiteral("470")});
    }
    vlHelpDir = dataDir();
    xmlFiles = {dataDir() + QStringLiteral("book1.xml")};
    {
        SOHelpViewer viewer(0, nullptr, QStringLiteral("Velloran Help"));
        // The stored 700x500 is applied in the constructor, before the window is shown.
        EXPECT_EQ(viewer.geometry().size(), QSize(700, 500));
        viewer.show();
        // The window is allowed to become visible before the splitter is read, so the check sees
        // the laid-out panes.
        ASSERT_TRUE(vltest::waitUntil([&] { return viewer.isVisible(); }));
        EXPECT_EQ(viewer.splitter()->sizes().first(), 220);
        viewer.resize(640, 480);
        // Closing runs closeEvent, which saves the new size. The destructor at the end of the
        // block saves the same values again.
        viewer.close();
    }
    const auto settings = openHelpSettings();
    EXPECT_EQ(settings->value(QStringLiteral("/Velloran/0.1/W")).toInt(), 640);
    EXPECT_EQ(settings->value(QStringLiteral("/Velloran/0.1/H")).toInt(), 480);
    // One entry per pane: the chooser and the browser.
    EXPECT_EQ(settings->value(QStringLiteral("/Velloran/0.1/Split")).toStringList().size(), 2);
    // The default of true makes the check fail if the key was never written.
    EXPECT_FALSE(settings->value(QStringLiteral("/Velloran/0.1/Maximized"), true).toBool());
}

// Each case gives a search text and the expected query parts. Words are lower-cased and a hyphen
// splits them. Quoted words also count as words, and the phrase is kept in lower case under
// phrases but in its original case under highlights. A backquote opens a quote, an apostrophe
// closes one, and runs of spaces inside a quote collapse to one. In the first case, "b" is a
// highlight but not a word.
TEST(HelpSearchText, WordsPhrasesAndHighlights) {
    struct Case {
        QString text;
        QStringList words;
        QStringList phrases;
        QStringList highlights;
        QString error;
    } cases[] = {
        {QStringLiteral("a b c"),
         {QStringLiteral("a"), QStringLiteral("c")},
         {},
         {QStringLiteral("a"), QStringLiteral("b"), QStringLiteral("c")},
         {}},
        {QStringLiteral("Mail-Check"),
         {QStringLiteral("mail"), QStringLiteral("check")},
         {},
         {QStringLiteral("Mail-Check")},
         {}},
        {QStringLiteral("\"x y\" z"),
         {QStringLiteral("x"), QStringLiteral("y"), QStringLiteral("z")},
         {QStringLiteral("x y")},
         {QStringLiteral("x y"), QStringLiteral("z")},
         {}},
        {QStringLiteral("a \"b \"c"),
         {QStringLiteral("a"), QStringLiteral("b"), QStringLiteral("c")},
         {QStringLiteral("b")},
         {QStringLiteral("a"), QStringLiteral("b"), QStringLiteral("c")},
         {}},
        {QStringLiteral("`Mail  Server'"),
         {QStringLiteral("mail"), QStringLiteral("server")},
         {QStringLiteral("mail server")},
         {QStringLiteral("Mail Server")},
         {}},
        // The apostrophe counts as a quote, so a contraction leaves one open.
        {QStringLiteral("don't"),
         {QStringLiteral("dont")},
         {},
         {QStringLiteral("dont")},
         QStringLiteral("Missing quote marks")},
        {QStringLiteral("\"a\" \"b"), {}, {}, {}, QStringLiteral("Missing quote marks")},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.text.toStdString());
        const SOHelpChooser::Query query = SOHelpChooser::parseQuery(c.text);
        EXPECT_EQ(query.error, c.error);
        // When parsing fails, only the message is compared; the other parts of the query are not
        // checked.
        if (!c.error.isEmpty())
            continue;
        EXPECT_EQ(query.words, c.words);
        EXPECT_EQ(query.phrases, c.phrases);
        EXPECT_EQ(query.highlights, c.highlights);
    }
}

// Three small books are written to a temporary folder. a.xml has contents and an index. b.xml's
// index has an unknown element after its first item. c.xml has only an index.
TEST(HelpChooser, BooksMakeContentsRows) {
    vltest::TempDir dir("vlhelp-chooser");
    const QString folder = QString::fromStdString(dir.path()) + u'/';
    vltest::writeFile(dir.file("a.xml"), "<help><contents><section title=\"A1\" ref=\"a.html\"/></contents>"
                                         "<index><item title=\"alpha\" ref=\"a.html\"/></index></help>");
    // Breaks after its first index row: that row stays.
    vltest::writeFile(dir.file("b.xml"),
                      "<help><contents title=\"Broken\"><section title=\"B1\" ref=\"b.html\"/>"
                      "</contents><index><item title=\"beta\" ref=\"b.html\"/><bogus/></index></help>");
    // The expected rows show that each book that loads adds a contents row, even with no contents
    // element, and that a book without a title attribute is shown as "Untitled Book". The missing
    // gone.xml adds no row at all. Index rows from all the books are gathered in book order.
    vltest::writeFile(dir.file("c.xml"),
                      "<help><index><item title=\"gamma\" ref=\"c.html\"/></index></help>");
    struct Case {
        QStringList books;
        QString folder;
        QString contents;
        QString index;
    } cases[] = {
        {{QStringLiteral("book1.xml")},
         dataDir(),
         QStringLiteral("Getting started|Shared topics"),
         QStringLiteral("install|instance|introduction")},
        {{QStringLiteral("book1.xml"), QStringLiteral("book2.xml")},
         dataDir(),
         QStringLiteral("Velloran Guide|Extras"),
         QStringLiteral("install|instance|introduction|filters")},
        {{QStringLiteral("a.xml"), QStringLiteral("gone.xml"), QStringLiteral("b.xml"),
          QStringLiteral("c.xml")},
         folder,
         QStringLiteral("Untitled Book|Broken|Untitled Book"),
         QStringLiteral("alpha|beta|gamma")},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.books.join(u' ').toStdString());
        // Each case gets its own window, which is destroyed at the end of the iteration.
        auto viewer = openViewer(c.books, 0, c.folder);
        EXPECT_EQ(pagesOf(vltest::child<QTreeWidget>(viewer.get(), QStringLiteral("contentsList"))),
                  c.contents);
        EXPECT_EQ(pagesOf(vltest::child<QTreeWidget>(viewer.get(), QStringLiteral("indexList"))), c.index);
    }
}

TEST(HelpChooser, ContentsRowShowsItsPageAndHistoryWalks) {
    // Top-level contents rows are books and their children are sections; child 1 of the second
    // book's row leads to the extras page.
    auto viewer = openViewer({QStringLiteral("book1.xml"), QStringLiteral("book2.xml")});
    auto *contents = vltest::child<QTreeWidget>(viewer.get(), QStringLiteral("contentsList"));
    SOHelpBrowser *browser = viewer->browser();
    // The window opens on the first book's first page; the book row itself leads nowhere.
    EXPECT_EQ(browser->source().path(), dataDir() + QStringLiteral("intro.html"));
    contents->setCurrentItem(contents->topLevelItem(0));
    EXPECT_EQ(browser->source().path(), dataDir() + QStringLiteral("intro.html"));
    contents->setCurrentItem(contents->topLevelItem(0)->child(0));
    EXPECT_EQ(browser->source().path(), dataDir() + QStringLiteral("intro.html"));
    EXPECT_TRUE(browser->toPlainText().contains(QStringLiteral("Install the mail screener")));
    contents->setCurrentItem(contents->topLevelItem(1)->child(1));
    EXPECT_EQ(browser->source().path(), dataDir() + QStringLiteral("extras.html"));
    // Previous is found by its object name and is tied straight to the browser's history. After
    // intro then extras, one step back returns to intro.
    auto *previous = viewer->findChild<QAction *>(QStringLiteral("previousAction"));
    ASSERT_TRUE(previous);
    EXPECT_EQ(previous->shortcut(), QKeySequence(Qt::ALT | Qt::Key_Left));
    previous->trigger();
    EXPECT_EQ(browser->source().path(), dataDir() + QStringLiteral("intro.html"));
    // A plain key becomes the help folder plus the key plus ".html".
    viewer->setHelpKey(QStringLiteral("extras"));
    EXPECT_EQ(browser->source().path(), dataDir() + QStringLiteral("extras.html"));
    // A link to a file that does not exist leaves the page unchanged.
    viewer->showLink(dataDir() + QStringLiteral("missing.html"));
    EXPECT_EQ(browser->source().path(), dataDir() + QStringLiteral("extras.html"));
}

// The find field matches index rows by prefix, ignoring case, so "INST" finds "install". Selecting
// a row also shows its page. When nothing matches, the current row stays where it was.
TEST(HelpChooser, FindFieldSelectsTheFirstMatchingIndexRow) {
    auto viewer = openViewer({QStringLiteral("book1.xml")});
    // The "$Index" key switches the chooser to its index tab first.
    viewer->setHelpKey(QStringLiteral("$Index"));
    auto *find = vltest::child<QLineEdit>(viewer.get(), QStringLiteral("findField"));
    auto *index = vltest::child<QTreeWidget>(viewer.get(), QStringLiteral("indexList"));
    find->setText(QStringLiteral("INST"));
    ASSERT_TRUE(index->currentItem());
    EXPECT_EQ(index->currentItem()->text(0), QStringLiteral("install"));
    EXPECT_TRUE(index->currentItem()->isSelected());
    EXPECT_EQ(viewer->browser()->source().path(), dataDir() + QStringLiteral("install.html"));
    find->setText(QStringLiteral("intr"));
    EXPECT_EQ(index->currentItem()->text(0), QStringLiteral("introduction"));
    find->setText(QStringLiteral("introductions")); // longer than every row: no match
    EXPECT_EQ(index->currentItem()->text(0), QStringLiteral("introduction"));
    find->setText(QStringLiteral("zz"));
    EXPECT_EQ(index->currentItem()->text(0), QStringLiteral("introduction"));
}

TEST(HelpChooser, UpAndDownWalkOneLevelAndAreAlwaysTaken) {
    auto viewer = openViewer({QStringLiteral("book1.xml")});
    auto *find = vltest::child<QLineEdit>(viewer.get(), QStringLiteral("findField"));
    auto *index = vltest::child<QTreeWidget>(viewer.get(), QStringLiteral("indexList"));
    // The filter is called directly, and its return value tells whether the key was consumed
    // before reaching the list.
    auto press = [&](Qt::Key key) {
        QKeyEvent event(QEvent::KeyPress, key, Qt::NoModifier);
        return viewer->chooser()->eventFilter(index, &event);
    };
    EXPECT_TRUE(press(Qt::Key_Down)); // no current row: taken, nothing happens
    EXPECT_EQ(index->currentItem(), nullptr);
    index->setCurrentItem(index->topLevelItem(0));
    // Each step gives the key, the row expected to be current afterwards, and the text then in the
    // find field. A move writes the new row's title into the find field. Up on the first row
    // leaves both the row and the field unchanged, so the field stays empty.
    struct Step {
        Qt::Key key;
        const char *current;
        const char *field;
    } steps[] = {
        {Qt::Key_Up, "install", ""}, // first row: stays
        {Qt::Key_Down, "instance", "instance"},
        {Qt::Key_Down, "introduction", "introduction"},
        {Qt::Key_Down, "introduction", "introduction"}, // last row: stays
        {Qt::Key_Up, "instance", "instance"},
    };
    for (const Step &step : steps) {
        SCOPED_TRACE(step.current);
        EXPECT_TRUE(press(step.key));
        EXPECT_EQ(index->currentItem()->text(0), QLatin1String(step.current));
        EXPECT_EQ(find->text(), QLatin1String(step.field));
    }
    // Below the top level Up does nothing and Down stops at the last sibling.
    index->setCurrentItem(index->topLevelItem(0)->child(0));
    EXPECT_TRUE(press(Qt::Key_Up));
    EXPECT_TRUE(press(Qt::Key_Down));
    EXPECT_EQ(index->currentItem()->text(0), QStringLiteral("upgrade"));
    // Other keys go on to the list.
    QKeyEvent pageDown(QEvent::KeyPress, Qt::Key_PageDown, Qt::NoModifier);
    EXPECT_FALSE(viewer->chooser()->eventFilter(index, &pageDown));
}

// Searches the first book and checks the ranked result titles, the red colouring on the chosen
// page, and the cursor and scroll position. It then checks that choosing the same page again
// reloads it, and that a search with no matching words on the page colours nothing.
TEST(HelpChooser, SearchListsTitlesAndColoursEveryOccurrence) {
    auto viewer = openViewer({QStringLiteral("book1.xml")});
    // The short window makes the long page scroll, so the scroll-bar check below means something.
    viewer->resize(700, 300);
    auto *field = vltest::child<QLineEdit>(viewer.get(), QStringLiteral("searchField"));
    auto *results = vltest::child<QListWidget>(viewer.get(), QStringLiteral("resultsList"));
    SOHelpBrowser *browser = viewer->browser();
    field->setText(QStringLiteral("Server instance"));
    viewer->chooser()->startSearch();
    // Best first: "server" occurs twice on the instance page.
    ASSERT_EQ(viewer->chooser()->foundFiles(),
              QStringList({QStringLiteral("instance.html"), QStringLiteral("install.html")}));
    ASSERT_EQ(results->count(), 2);
    EXPECT_EQ(results->item(0)->text(), QStringLiteral("Running two instances"));
    EXPECT_EQ(results->item(1)->text(), QStringLiteral("Installing & upgrading"));

    results->setCurrentRow(1);
    EXPECT_EQ(browser->source().path(), dataDir() + QStringLiteral("install.html"));
    QStringList coloured;
    EXPECT_EQ(redFragments(browser->document(), &coloured), 2);
    EXPECT_EQ(coloured, QStringList({QStringLiteral("server"), QStringLiteral("instance")}));
    // The cursor is placed at the first match, counted in the document's plain text.
    const int first = browser->document()->toPlainText().indexOf(QStringLiteral("server"));
    EXPECT_EQ(browser->textCursor().position(), first);
    EXPECT_GT(browser->verticalScrollBar()->value(), 0); // the page is long, the words near its end

    // Choosing the shown page again reloads it and colours it once more.
    const int history = browser->backwardHistoryCount();
    // Activation is emitted directly so that the same row fires again, although the current row
    // does not change.
    emit results->itemActivated(results->item(1));
    EXPECT_EQ(redFragments(browser->document()), 2);
    EXPECT_EQ(browser->backwardHistoryCount(), history) << "a reload is no step in the history";

    // A search whose words are not on the page colours nothing and leaves the cursor.
    field->setText(QStringLiteral("mail"));
    viewer->chooser()->startSearch();
    // The result rows follow the order of foundFiles, so the same position picks the row for
    // common.html.
    const int common = viewer->chooser()->foundFiles().indexOf(QStringLiteral("common.html"));
    ASSERT_GE(common, 0);
    emit results->itemActivated(results->item(common));
    EXPECT_EQ(browser->source().path(), dataDir() + QStringLiteral("common.html"));
    EXPECT_EQ(redFragments(browser->document()), 0);
    EXPECT_EQ(browser->textCursor().position(), 0);
}

// A valid search fills the list with three pages. A search with an unbalanced quote then shows a
// message box and leaves both the list and the found files as they were.
TEST(HelpChooser, UnbalancedQuotesWarnAndKeepTheResults) {
    auto viewer = openViewer({QStringLiteral("book1.xml")});
    auto *field = vltest::child<QLineEdit>(viewer.get(), QStringLiteral("searchField"));
    auto *results = vltest::child<QListWidget>(viewer.get(), QStringLiteral("resultsList"));
    field->setText(QStringLiteral("server"));
    viewer->chooser()->startSearch();
    ASSERT_EQ(results->count(), 3);
    QString seen;
    // The helper fills seen when a message box appears. The expected value joins the box title
    // "Help" and the parse error.
    vltest::whenMessageBox(seen);
    field->setText(QStringLiteral("\"mail\" \"server"));
    viewer->chooser()->startSearch();
    EXPECT_EQ(seen, QStringLiteral("Help|Missing quote marks"));
    EXPECT_EQ(results->count(), 3);
    EXPECT_EQ(viewer->chooser()->foundFiles().size(), 3);
}

// The reader returns each complete line without its newline and keeps a partial line for the next
// feed. A line of exactly MaxLine bytes is kept. A longer line is dropped whole and counted, even
// when it arrives in several pieces, and the line after it is still returned.
TEST(HelpLink, ArrivalsSplitIntoKeyLines) {
    const QByteArray longLine(SOHelpKeyReader::MaxLine + 1, 'x');
    const QByteArray fullLine(SOHelpKeyReader::MaxLine, 'y');
    struct Case {
        const char *what;
        QList<QByteArray> pieces;
        QList<QByteArray> lines;
        int dropped;
    } cases[] = {
        {"two keys in one arrival", {"a\nb\n"}, {"a", "b"}, 0},
        {"a partial line waits", {"a\nb", "c\n"}, {"a", "bc"}, 0},
        {"blank lines are lines", {"\n \n"}, {"", " "}, 0},
        {"the limit is kept", {fullLine + "\n"}, {fullLine}, 0},
        {"over the limit in one piece", {longLine + "\nk\n"}, {"k"}, 1},
        {"over the limit in pieces", {longLine.left(100), longLine.mid(100), "\nk\n"}, {"k"}, 1},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        SOHelpKeyReader reader;
        QList<QByteArray> lines;
        for (const QByteArray &piece : c.pieces)
            lines += reader.feed(piece);
        EXPECT_EQ(lines, c.lines);
        EXPECT_EQ(reader.dropped(), c.dropped);
    }
}

// The application's side of the link: a listener the viewer connects to.
struct Link {
    // Listens on localhost on a free port, which is passed to the viewer as its link port.
    QTcpServer server;
    // Set by accept. The server owns the accepted socket.
    QTcpSocket *peer = nullptr;
    // Counted in watch and compared in deliver.
    int arrivals = 0; // data arrivals the viewer has read

    // EXPECT rather than ASSERT, because a constructor cannot return early.
    Link() { EXPECT_TRUE(server.listen(QHostAddress::LocalHost)); }
    // Waits for the viewer's connection to arrive and keeps its socket as the peer.
    bool accept() {
        if (!vltest::waitUntil([&] { return server.hasPendingConnections(); }))
            return false;
        peer = server.nextPendingConnection();
        return peer != nullptr;
    }
    // Counts the arrivals at the viewer's end: connected after the viewer's own reader, so a
    // counted arrival has been read.
    void watch(const SOHelpViewer *viewer) {
        // The viewer's link socket is the QTcpSocket child it creates when given a port.
        auto *end = viewer->findChild<QTcpSocket *>();
        ASSERT_NE(end, nullptr);
        // The server is the context object, so this connection ends when the Link is destroyed.
        QObject::connect(end, &QIODevice::readyRead, &server, [this] { ++arrivals; });
    }
    void send(const QByteArray &bytes) {
        // Flushing starts the write at once; callers then wait for the viewer to see the bytes.
        peer->write(bytes);
        peer->flush();
    }
    // Sends the bytes and waits until the viewer has read them.
    bool deliver(const QByteArray &bytes) {
        // The count before sending, so that only a new arrival ends the wait.
        const int before = arrivals;
        send(bytes);
        return vltest::waitUntil([&] { return arrivals > before; });
    }
};

// Plays the application side: it sends keys over the link and checks the tab and page that follow.
// The cases are surrounding spaces being trimmed, two keys in one arrival, a key split across
// arrivals, and an over-long line that is dropped.
TEST(HelpLink, KeysArriveAsWholeLines) {
    Link link;
    auto viewer = openViewer({QStringLiteral("book1.xml")}, link.server.serverPort());
    ASSERT_TRUE(link.accept());
    link.watch(viewer.get());
    auto *tabs = vltest::child<QTabWidget>(viewer.get(), QStringLiteral("tabs"));
    SOHelpBrowser *browser = viewer->browser();
    const QString intro = dataDir() + QStringLiteral("intro.html");

    // The spaces around the key are trimmed before it is taken.
    link.send("  $Index \n");
    ASSERT_TRUE(vltest::waitUntil([&] { return tabs->currentIndex() == 1; }));

    // Both keys in the one arrival are taken: the intro page is shown, then the contents tab.
    link.send("intro\n$Contents\n");
    ASSERT_TRUE(vltest::waitUntil([&] { return tabs->currentIndex() == 0; }));
    EXPECT_EQ(browser->source().path(), intro);

    // Half a key waits for its end, then shows once.
    ASSERT_TRUE(link.deliver("ext"));
    EXPECT_EQ(browser->source().path(), intro);
    link.send("ras\n");
    ASSERT_TRUE(vltest::waitUntil([&] { return browser->source().path() != intro; }));
    EXPECT_EQ(browser->source().path(), dataDir() + QStringLiteral("extras.html"));
    // One step back only: the window had already opened on intro, so showing intro again by key
    // added no history entry.
    EXPECT_EQ(browser->backwardHistoryCount(), 1);

    // An over-long line, even in pieces, is dropped; the next key still counts.
    ASSERT_TRUE(link.deliver(QByteArray(3000, 'x')));
    link.send(QByteArray(3000, 'x') + "\n$Index\n");
    ASSERT_TRUE(vltest::waitUntil([&] { return tabs->currentIndex() == 1; }));
    EXPECT_EQ(browser->source().path(), dataDir() + QStringLiteral("extras.html"));
}

// Closing the link after it had opened saves all six keys. The settings are cleared first, so the
// keys must have been written by this window.
TEST(HelpLink, ClosingTheLinkSavesTheSettings) {
    openHelpSettings()->clear();
    Link link;
    auto viewer = openViewer({QStringLiteral("book1.xml")}, link.server.serverPort());
    ASSERT_TRUE(link.accept());
    link.peer->close();
    const auto settings = openHelpSettings();
    ASSERT_TRUE(vltest::waitUntil([&] {
        // Settings are synced on each poll so that the values the viewer writes are reread.
        settings->sync();
        return settings->contains(QStringLiteral("/Velloran/0.1/Maximized"));
    }));
    for (const char *name : {"X", "Y", "W", "H", "Split"})
        EXPECT_TRUE(settings->contains(QStringLiteral("/Velloran/0.1/") + QLatin1String(name))) << name;
}

// The listener is created and then destroyed, so its port refuses the viewer's connection. The
// link never opens, so nothing is saved and the window keeps working without it.
TEST(HelpLink, NobodyListeningLeavesTheViewerAlone) {
    // Cleared first, so that the check for the X key below can only fail if this window saved
    // something.
    openHelpSettings()->clear();
    quint16 port = 0;
    {
        QTcpServer closed;
        ASSERT_TRUE(closed.listen(QHostAddress::LocalHost));
        port = closed.serverPort();
    }
    auto viewer = openViewer({QStringLiteral("book1.xml")}, port);
    auto *end = viewer->findChild<QTcpSocket *>();
    ASSERT_NE(end, nullptr);
    // The refusal has come back and been handled: the viewer saved nothing for it.
    ASSERT_TRUE(vltest::waitUntil([&] { return end->error() == QAbstractSocket::ConnectionRefusedError; }));
    EXPECT_EQ(end->state(), QAbstractSocket::UnconnectedState);
    // No X key means that no settings were saved when the link failed.
    EXPECT_FALSE(openHelpSettings()->contains(QStringLiteral("/Velloran/0.1/X")));
    viewer->setHelpKey(QStringLiteral("intro"));
    EXPECT_EQ(viewer->browser()->source().path(), dataDir() + QStringLiteral("intro.html"));
}

} // namespace
