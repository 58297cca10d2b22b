/*
 * The left pane of the help window: it builds three tabs (a contents tree, an index tree with a
 * find field, and a search page) and turns each choice into a page shown through the viewer and
 * browser. loadHelp parses every book of xmlFiles into both trees and one keyword store, then
 * builds the searcher over that store. startSearch fills m_foundFiles and m_highlights, and
 * showSearch reads both by row number. The index's find field and current row each write the
 * other, with signals blocked on every such write so neither triggers the other again.
 */
#include "chooser.h"

#include "browser.h"
#include "globals.h"
#include "parser.h"
#include "viewer.h"

#include <QApplication>
#include <QFile>
#include <QFileInfo>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMessageBox>
#include <QPushButton>
#include <QRegularExpression>
#include <QScrollBar>
#include <QSignalBlocker>
#include <QSpacerItem>
#include <QStatusBar>
#include <QTabWidget>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QTreeWidget>
#include <QVBoxLayout>

#include <cstdio>

namespace {

// Both trees come from here and so look alike. Sorting stays off so rows keep the order the parser
// inserts them, and scanIndex and the Up/Down filter walk that order.
QTreeWidget *makeTopicList(QWidget *parent, const QString &name) {
    auto *list = new QTreeWidget(parent);
    list->setObjectName(name);
    list->setColumnCount(1);
    list->setHeaderHidden(true);
    list->setRootIsDecorated(true);
    list->setSortingEnabled(false); // rows stay in the books' order
    list->header()->setStretchLastSection(true);
    return list;
}

} // namespace

// The viewer and browser are kept as raw pointers and never deleted here; every widget made below
// is parented into this pane.
SOHelpChooser::SOHelpChooser(QWidget *parent, SOHelpViewer *viewer, SOHelpBrowser *browser)
    : QWidget(parent), m_viewer(viewer), m_browser(browser) {
    setObjectName(QStringLiteral("chooser"));
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(6);
    m_tabs = new QTabWidget(this);
    m_tabs->setObjectName(QStringLiteral("tabs"));
    layout->addWidget(m_tabs);

    m_contents = makeTopicList(m_tabs, QStringLiteral("contentsList"));
    m_tabs->addTab(m_contents, QStringLiteral("Con&tents"));

    m_indexPage = new QWidget(m_tabs);
    m_indexPage->setObjectName(QStringLiteral("indexPage"));
    auto *indexLayout = new QVBoxLayout(m_indexPage);
    auto *findRow = new QHBoxLayout;
    auto *findLabel = new QLabel(QStringLiteral("Find:"), m_indexPage);
    m_find = new QLineEdit(m_indexPage);
    m_find->setObjectName(QStringLiteral("findField"));
    findLabel->setBuddy(m_find);
    findRow->addWidget(findLabel);
    findRow->addWidget(m_find);
    indexLayout->addLayout(findRow);
    m_index = makeTopicList(m_indexPage, QStringLiteral("indexList"));
    indexLayout->addWidget(m_index);
    m_tabs->addTab(m_indexPage, QStringLiteral("&Index"));

    m_searchPage = new QWidget(m_tabs);
    m_searchPage->setObjectName(QStringLiteral("searchPage"));
    auto *grid = new QGridLayout(m_searchPage);
    grid->setContentsMargins(5, 5, 5, 5);
    grid->setSpacing(6);
    auto *searchLabel = new QLabel(QStringLiteral("Searching f&or:"), m_searchPage);
    m_searchField = new QLineEdit(m_searchPage);
    m_searchField->setObjectName(QStringLiteral("searchField"));
    searchLabel->setBuddy(m_searchField);
    m_searchButton = new QPushButton(QStringLiteral("&Search"), m_searchPage);
    m_searchButton->setObjectName(QStringLiteral("searchButton"));
    auto *foundLabel = new QLabel(QStringLiteral("Found &Documents:"), m_searchPage);
    m_results = new QListWidget(m_searchPage);
    m_results->setObjectName(QStringLiteral("resultsList"));
    foundLabel->setBuddy(m_results);
    grid->addWidget(searchLabel, 0, 0, 1, 2);
    grid->addWidget(m_searchField, 1, 0, 1, 2);
    grid->addItem(new QSpacerItem(0, 0, QSizePolicy::Expanding, QSizePolicy::Minimum), 2, 0);
    grid->addWidget(m_searchButton, 2, 1);
    grid->addItem(new QSpacerItem(0, 6, QSizePolicy::Minimum, QSizePolicy::Fixed), 3, 0);
    grid->addWidget(foundLabel, 4, 0, 1, 2);
    grid->addWidget(m_results, 5, 0, 1, 2);
    m_tabs->addTab(m_searchPage, QStringLiteral("Se&arch"));

    // The tab bar is first by being made first. Ordering the tab widget itself, whose focus
    // goes to its bar, would close these fields into a ring of their own, cut off from the
    // page and the rest of the window.
    setTabOrder(m_contents, m_find);
    setTabOrder(m_find, m_index);
    setTabOrder(m_index, m_searchField);
    setTabOrder(m_searchField, m_searchButton);
    setTabOrder(m_searchButton, m_results);

    // Return animates a click instead of calling startSearch directly, so the button shows pressed
    // and both keyboard and mouse take the same clicked path.
    connect(m_searchField, &QLineEdit::returnPressed, m_searchButton,
            [this] { m_searchButton->animateClick(); });
    connect(m_searchButton, &QPushButton::clicked, this, &SOHelpChooser::startSearch);
    // A row is shown on a click, on any change of current row (arrow keys, scanIndex,
    // setCurrentItem) and on activation, so one action may show the same page twice.
    for (QTreeWidget *list : {m_contents, m_index}) {
        connect(list, &QTreeWidget::itemClicked, this,
                [this](QTreeWidgetItem *row) { showContentsTopic(row); });
        connect(list, &QTreeWidget::currentItemChanged, this,
                [this](QTreeWidgetItem *row) { showContentsTopic(row); });
        connect(list, &QTreeWidget::itemActivated, this,
                [this](QTreeWidgetItem *row) { showContentsTopic(row); });
    }
    // qOverload<> picks the overload without arguments, which shows the index's current row.
    connect(m_find, &QLineEdit::returnPressed, this, qOverload<>(&SOHelpChooser::showIndexTopic));
    // Each typed character moves the index selection. Writes from showIndexTopic and moveIndexTo
    // block this signal, so they never rescan.
    connect(m_find, &QLineEdit::textChanged, this, &SOHelpChooser::scanIndex);
    connect(m_results, &QListWidget::itemActivated, this,
            [this](QListWidgetItem *item) { showSearch(m_results->row(item)); });
    // The row is -1 when the list empties; showSearch ignores any row outside m_foundFiles.
    connect(m_results, &QListWidget::currentRowChanged, this, &SOHelpChooser::showSearch);

    // Up and Down on the index list go to eventFilter before the tree sees them.
    m_index->installEventFilter(this);
    // Whether by click, Ctrl+Tab or its Alt key, an opened tab is ready to type in.
    connect(m_tabs, &QTabWidget::currentChanged, this, &SOHelpChooser::focusCurrentTab);
}

// The searcher goes first: its results point into the keyword store.
SOHelpChooser::~SOHelpChooser() {
    m_searcher.reset();
}

void SOHelpChooser::initialise() {
    m_browser->setSearchPaths({vlHelpDir});
    loadHelp();
    // Shown for three seconds once every book is loaded.
    m_viewer->statusBar()->showMessage(QStringLiteral("Done"), 3000);
}

void SOHelpChooser::loadHelp() {
    // The old searcher goes before its keyword store is replaced, since it refers to that store.
    m_searcher.reset();
    m_keywords = std::make_unique<SOHelpKeywords>();
    // With fewer than two books, rows go straight into the contents' top level. With more, each
    // book gets its own row that starts as "BOOK" and then takes the parsed title.
    const bool oneBook = xmlFiles.size() < 2;
    for (const QString &path : std::as_const(xmlFiles)) {
        fprintf(stderr, "SOHelpChooser::loadHelp: [%s]\n", qUtf8Printable(path));
        QFile file(path);
        // A missing book is skipped, leaving only the log line above.
        if (!file.exists())
            continue;
        ContentsItem *book = nullptr;
        std::unique_ptr<SOHelpParser> parser;
        if (oneBook) {
            parser = std::make_unique<SOHelpParser>(m_contents, m_index, *m_keywords);
        } else {
            book = new ContentsItem(m_contents, QStringLiteral("BOOK"), QString());
            parser = std::make_unique<SOHelpParser>(book, m_index, *m_keywords);
        }
        // If the file cannot be opened, parse is never called and the book counts as a parse
        // error.
        const bool parsed = file.open(QIODevice::ReadOnly) && parser->parse(&file);
        // The title is set even when parsing failed; an empty title reads "Untitled Book".
        if (book) {
            const QString title = parser->bookTitle();
            book->setText(0, title.isEmpty() ? QStringLiteral("Untitled Book") : title);
        }
        if (!parsed)
            fprintf(stderr, "SOHelpChooser::buildContentList: %s: parse error\n", qUtf8Printable(path));
    }
    // Built only after the loop, so the search covers the keywords of every book.
    m_searcher = std::make_unique<SOSearcher>(vlHelpDir, *m_keywords);
    QApplication::processEvents();
}

void SOHelpChooser::showContents() {
    m_tabs->setCurrentWidget(m_contents);
    focusCurrentTab();
}

void SOHelpChooser::showIndex() {
    m_tabs->setCurrentWidget(m_indexPage);
    focusCurrentTab();
}

// Qt::TabFocusReason makes a QLineEdit select its whole text on focus, so the next keys typed
// replace the old query.
void SOHelpChooser::focusCurrentTab() {
    QWidget *page = m_tabs->currentWidget();
    if (page == m_contents)
        m_contents->setFocus(Qt::TabFocusReason);
    else if (page == m_indexPage)
        m_find->setFocus(Qt::TabFocusReason);
    else if (page == m_searchPage)
        m_searchField->setFocus(Qt::TabFocusReason);
}

void SOHelpChooser::showFirstTopic() {
    QTreeWidgetItem *first = m_contents->topLevelItemCount() > 0 ? m_contents->topLevelItem(0) : nullptr;
    // With several books the first row is a book's title, which links to no page.
    auto *item = dynamic_cast<ContentsItem *>(first);
    // Walks down the first children while a row has no link. With two books, the first row "Book
    // One" has no link, so it is expanded and its first child becomes current; setCurrentItem
    // emits currentItemChanged, which shows that page.
    while (item && item->link().isEmpty() && item->childCount() > 0) {
        item->setExpanded(true);
        item = dynamic_cast<ContentsItem *>(item->child(0));
    }
    if (item && !item->link().isEmpty())
        m_contents->setCurrentItem(item);
    m_tabs->setCurrentWidget(m_contents);
    focusCurrentTab();
}

void SOHelpChooser::showContentsTopic(QTreeWidgetItem *row) {
    auto *item = dynamic_cast<ContentsItem *>(row);
    // Book title rows have no link and do nothing. A link is relative to vlHelpDir.
    if (!item || item->link().isEmpty())
        return;
    m_viewer->showLink(vlHelpDir + item->link());
}

void SOHelpChooser::showIndexTopic() {
    showIndexTopic(m_index->currentItem());
}

void SOHelpChooser::showIndexTopic(QTreeWidgetItem *row) {
    auto *item = dynamic_cast<ContentsItem *>(row);
    if (!item)
        return;
    {
        // Blocked so that scanIndex does not run on this text and jump to another row with the
        // same prefix.
        const QSignalBlocker quiet(m_find);
        m_find->setText(item->text(0));
    }
    m_viewer->showLink(vlHelpDir + item->link());
}

// Finds the first top-level row whose title starts with text, ignoring case. "certif" picks the
// first row beginning "Certif…", and empty text matches row 0. When nothing matches, the selection
// stays. Making a row current shows its page through currentItemChanged.
void SOHelpChooser::scanIndex(const QString &text) {
    const qsizetype length = text.size();
    const int rows = m_index->topLevelItemCount();
    for (int i = 0; i < rows; ++i) {
        QTreeWidgetItem *row = m_index->topLevelItem(i);
        const QString title = row->text(0);
        // A title shorter than the text cannot start with it.
        if (title.size() < length)
            continue;
        if (QStringView(title).left(length).compare(text, Qt::CaseInsensitive) == 0) {
            m_index->setCurrentItem(row);
            m_index->scrollToItem(row);
            return;
        }
    }
}

// setCurrentItem shows the row's page through the currentItemChanged connection.
void SOHelpChooser::moveIndexTo(QTreeWidgetItem *row) {
    m_index->setCurrentItem(row);
    const QString text = row->text(0);
    {
        const QSignalBlocker quiet(m_find);
        m_find->setText(text);
    }
    fprintf(stderr, "SOHelpChooser::eventFilter: set [%s]\n", qUtf8Printable(text));
}

bool SOHelpChooser::eventFilter(QObject *watched, QEvent *event) {
    if (watched != m_index || event->type() != QEvent::KeyPress)
        return QWidget::eventFilter(watched, event);
    const int key = static_cast<QKeyEvent *>(event)->key();
    // Other keys return false, so the tree handles them as usual; Up and Down are always consumed
    // below.
    if (key != Qt::Key_Up && key != Qt::Key_Down)
        return false;
    QTreeWidgetItem *current = m_index->currentItem();
    // With no current row the key is swallowed and nothing moves.
    if (!current)
        return true;
    QTreeWidgetItem *parent = current->parent();
    if (key == Qt::Key_Up) {
        // Up walks the top level only; below it the key is taken and nothing moves.
        const int at = parent ? -1 : m_index->indexOfTopLevelItem(current);
        if (at > 0)
            moveIndexTo(m_index->topLevelItem(at - 1));
    } else {
        // Down steps to the next sibling at the same level and never enters children or climbs
        // out. With top-level rows A, B, C and B current, at is 1 and count 3, so C follows; from
        // C, 3 < 3 fails and nothing moves.
        const int at = parent ? parent->indexOfChild(current) : m_index->indexOfTopLevelItem(current);
        const int count = parent ? parent->childCount() : m_index->topLevelItemCount();
        if (at + 1 < count)
            moveIndexTo(parent ? parent->child(at + 1) : m_index->topLevelItem(at + 1));
    }
    return true;
}

// Worked case: `tls x "Server instance"`. The lone x is dropped, giving words tls, server,
// instance and the phrase "server instance". Highlights come from the text before that drop: tls,
// x, Server instance.
SOHelpChooser::Query SOHelpChooser::parseQuery(const QString &input) {
    Query query;
    QString text = input;
    // Single quotes and backquotes count as double quotes from here on.
    text.replace(u'\'', u'"').replace(u'`', u'"');
    // Copied before hyphens and one-character words are removed, so highlights keep both and keep
    // the user's case.
    const QString quoted = text;
    text.replace(u'-', u' ');
    // Matches a blank, at most one letter or digit, and a blank, so single-character words and
    // double blanks collapse to one space. Matches do not overlap, so in " a b " the "b" survives.
    static const QRegularExpression lone(QStringLiteral("\\s[A-Za-z0-9]?\\s"));
    text.replace(lone, QStringLiteral(" "));
    for (const QString &word : text.split(u' ', Qt::SkipEmptyParts)) {
        QString plain = word.toLower();
        plain.remove(u'"');
        query.words << plain;
    }
    // On the missing-quote return below, these words are the highlights; otherwise they are
    // rebuilt from the quoted text.
    query.highlights = query.words;
    if (text.contains(u'"')) {
        // An odd count is an error, but the words are still filled in.
        if (text.count(u'"') % 2 != 0) {
            query.error = QStringLiteral("Missing quote marks");
            return query;
        }
        // Splitting on quotes puts the quoted runs at odd indexes: `tls "a b"` splits into "tls ",
        // "a b", "".
        const QStringList parts = text.split(u'"');
        for (qsizetype i = 1; i < parts.size(); i += 2)
            query.phrases << parts.at(i).toLower().simplified();
    }
    // Colour what the user typed: blanks separate terms, quotes keep a run together.
    query.highlights.clear();
    QString term;
    bool inQuotes = false;
    auto flush = [&] {
        const QString simple = term.simplified();
        if (!simple.isEmpty())
            query.highlights << simple;
        term.clear();
    };
    for (const QChar c : quoted) {
        if (c == u'"') {
            flush();
            inQuotes = !inQuotes;
        } else if (c == u' ' && !inQuotes) {
            flush();
        } else {
            term += c;
        }
    }
    flush();
    return query;
}

void SOHelpChooser::startSearch() {
    const Query query = parseQuery(m_searchField->text());
    // Stored even when the query has an error.
    m_highlights = query.highlights;
    if (!query.error.isEmpty()) {
        QMessageBox::warning(this, QStringLiteral("Help"), query.error);
        return;
    }
    setCursor(Qt::WaitCursor);
    // Without a searcher the result is empty, so the loop below never uses it.
    const QStringList found = m_searcher ? m_searcher->search(query.words, query.phrases) : QStringList();
    m_viewer->statusBar()->showMessage(QStringLiteral("%1 matching documents found").arg(found.size()), 5000);
    setCursor(Qt::ArrowCursor);
    {
        // Emptying the list is no choice of a row.
        const QSignalBlocker quiet(m_results);
        m_results->clear();
    }
    // Set after the list is emptied, so row i of m_results always names m_foundFiles[i], which
    // showSearch relies on.
    m_foundFiles = found;
    for (const QString &page : found)
        m_results->addItem(m_searcher->getDocumentTitle(page));
}

void SOHelpChooser::showSearch(int index) {
    if (index < 0 || index >= m_foundFiles.size())
        return;
    // Made absolute to compare with the browser's source path.
    const QString file = QFileInfo(vlHelpDir + m_foundFiles.at(index)).absoluteFilePath();
    m_browser->blockScrolling(true);
    m_browser->viewport()->setCursor(Qt::WaitCursor);
    // The current page is loaded again rather than left as it is, so colouring starts from the
    // page as loaded.
    if (m_browser->source().path() == file)
        m_browser->reload();
    else
        m_viewer->showLink(file);
    QTextDocument *document = m_browser->document();
    m_browser->viewport()->setCursor(Qt::ArrowCursor);

    // Repainting stays off while terms are coloured.
    m_browser->viewport()->setUpdatesEnabled(false);
    QTextCharFormat red;
    red.setForeground(Qt::red);
    int firstBlock = -1;
    int firstPosition = -1;
    // One edit block: the page is laid out again once, not after every coloured word.
    QTextCursor batch(document);
    batch.beginEditBlock();
    for (const QString &term : std::as_const(m_highlights)) {
        // Without FindCaseSensitively the search ignores case, and FindWholeWords skips matches
        // inside longer words. A quoted term such as "Server instance" is searched as one run.
        QTextCursor found = document->find(term, QTextCursor(document), QTextDocument::FindWholeWords);
        if (found.isNull())
            continue;
        const int block = found.block().blockNumber();
        // Keeps the earliest block among each term's first hit: if tls is first found in block 5
        // and server in block 2, the view goes to block 2. Within one block, the term listed first
        // keeps its place.
        if (firstBlock < 0 || block < firstBlock) {
            firstBlock = block;
            firstPosition = found.selectionStart();
        }
        while (!found.isNull()) {
            found.mergeCharFormat(red);
            // Searching resumes from the last hit, so each occurrence is coloured once.
            found = document->find(term, found, QTextDocument::FindWholeWords);
        }
    }
    batch.endEditBlock();
    m_browser->blockScrolling(false);
    m_browser->viewport()->setUpdatesEnabled(true);
    // When no term is found, the browser's cursor and scroll position stay as they were.
    if (firstPosition >= 0) {
        QTextCursor cursor(document);
        cursor.setPosition(firstPosition);
        m_browser->setTextCursor(cursor);
        m_browser->ensureCursorVisible();
    }
    m_browser->viewport()->update();
}
