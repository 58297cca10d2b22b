// The spam-tools dialog offscreen: which page and button show, when Help is offered, the
// two address lists kept apart, what OK and Cancel write, and list edits made while the
// dialog is open meeting entries the scanner added meanwhile.
#include "tools_dialog_fixture.h"

#include "dialogs/framework/vl_help.h"
#include "dialogs/rules/panel_list_email_filter.h"
#include "dialogs/rules/panel_list_email_match.h"
#include "dialogs/tools/dialog_tools.h"
#include "dialogs/tools/panel_tools.h"
#include "dialogs/tools/panel_tools_emails.h"
#include "dialogs/tools/panel_tools_filter.h"
#include "dialogs/tools/tools_tool_button.h"

#include <QCheckBox>
#include <QDir>
#include <QDomDocument>
#include <QPushButton>
#include <QRadioButton>
#include <QStackedWidget>
#include <QTextBrowser>
#include <QToolButton>

using namespace toolsdlg;

namespace {

// Names the page the panel's stacked widget shows by its object name; the tests below expect each
// page to carry the same name as its tool button, so the two can be compared directly.
QString shownPage(const DialogTools &dialog) {
    return vltest::child<QStackedWidget>(dialog.panel(), QStringLiteral("stack"))
        ->currentWidget()
        ->objectName();
}

// Collects the object names of the checked tool buttons in the panel's button order. An empty list
// means no button is lit, and a single name means exactly one is.
QStringList litButtons(const DialogTools &dialog) {
    QStringList lit;
    for (ToolsToolButton *b : dialog.panel()->buttons())
        if (b->isChecked())
            lit << b->objectName();
    return lit;
}

// Finds a tool button by exact object name with a linear search. When no button matches, it
// records a non-fatal failure naming the button and returns null.
ToolsToolButton *button(const DialogTools &dialog, const char *name) {
    for (ToolsToolButton *b : dialog.panel()->buttons())
        if (b->objectName() == QLatin1String(name))
            return b;
    ADD_FAILURE() << "no tool button " << name;
    return nullptr;
}

TEST(ToolsDialog, OpensOnTheFriendsPageWithItsButtonLitAndHelpOffered) {
    // Every store is first set to known, empty content. The stores are reached through shared
    // accessors, so entries left by an earlier test would otherwise show up here.
    resetStores({}, {});
    DialogTools dialog(nullptr, "tools");
    dialog.loadFromStore();
    EXPECT_EQ(shownPage(dialog), QStringLiteral("friends"));
    // Checks that the panel's own idea of the current page agrees with what the stack shows, and
    // not just the stack alone.
    EXPECT_EQ(dialog.panel()->currentPage()->objectName(), QStringLiteral("friends"));
    EXPECT_EQ(litButtons(dialog), QStringList{QStringLiteral("friends")});
    ASSERT_NE(dialog.helpButton(), nullptr);
    EXPECT_EQ(dialog.helpButton()->objectName(), QStringLiteral("help"));
    EXPECT_TRUE(dialog.helpButton()->isEnabled());
    QStringList order;
    for (ToolsToolButton *b : dialog.panel()->buttons())
        order << b->objectName();
    EXPECT_EQ(order.join(QLatin1Char(' ')),
              QStringLiteral("friends blacklist filter learning virus origin spamcop tm"));
}

TEST(ToolsDialog, EachButtonShowsItsPageLightsAloneAndSetsHelp) {
    resetStores({}, {});
    DialogTools dialog(nullptr, "tools");
    // Tallowmark! first, so that every later button has to switch Help back on.
    for (const char *name :
         {"tm", "blacklist", "tm", "filter", "learning", "virus", "origin", "spamcop", "friends"}) {
        // Each pass is labelled with its button name, so a failure says which click went wrong.
        SCOPED_TRACE(name);
        // "tm" appears twice in the list, so the switch from tm to blacklist, and then back to tm,
        // are both exercised. Ending on "friends" returns the dialog to its opening page.
        button(dialog, name)->click();
        EXPECT_EQ(shownPage(dialog), QLatin1String(name));
        EXPECT_EQ(litButtons(dialog), QStringList{QLatin1String(name)});
        EXPECT_EQ(dialog.helpButton()->isEnabled(), std::strcmp(name, "tm") != 0);
    }
}

TEST(ToolsDialog, ClickingTheLitButtonSwitchesItOffAndKeepsThePage) {
    resetStores({}, {});
    DialogTools dialog(nullptr, "tools");
    // The first click lights the virus button. The second click on the same, already lit button
    // switches it off.
    button(dialog, "virus")->click();
    button(dialog, "virus")->click();
    // With no button lit, the stack still keeps the virus page. So litButtons and shownPage can
    // disagree, and each one is checked on its own.
    EXPECT_EQ(litButtons(dialog), QStringList{});
    EXPECT_EQ(shownPage(dialog), QStringLiteral("virus"));
}

TEST(ToolsDialog, RaisingAPageByNameShowsItAndLightsItsButton) {
    resetStores({}, {});
    DialogTools dialog(nullptr, "tools");
    // Raising by name has the same effects as clicking: the page, the lit button and the Help
    // state all follow.
    dialog.raisePage("tm");
    EXPECT_EQ(shownPage(dialog), QStringLiteral("tm"));
    EXPECT_EQ(litButtons(dialog), QStringList{QStringLiteral("tm")});
    EXPECT_FALSE(dialog.helpButton()->isEnabled());
    // Names are exact: another case or an unknown name changes nothing.
    for (const char *name : {"Friends", "TM", "", "panel"}) {
        // Each of these names misses a page: "Friends" and "TM" differ only in case, "" is empty,
        // and "panel" names no page at all.
        dialog.raisePage(name);
        EXPECT_EQ(shownPage(dialog), QStringLiteral("tm")) << name;
        EXPECT_EQ(litButtons(dialog), QStringList{QStringLiteral("tm")}) << name;
    }
    // After the rejected names, a valid name still works. Raising blacklist switches Help back on,
    // which the tm page had turned off.
    dialog.raisePage("blacklist");
    EXPECT_EQ(shownPage(dialog), QStringLiteral("blacklist"));
    EXPECT_EQ(litButtons(dialog), QStringList{QStringLiteral("blacklist")});
    EXPECT_TRUE(dialog.helpButton()->isEnabled());
}

TEST(ToolsDialog, HelpKeyOfEachPage) {
    resetStores({}, {});
    DialogTools dialog(nullptr, "tools");
    // Each pair is a page name and the help key expected for it. The tm entry's empty literal
    // makes QByteArray("") empty, which compares equal to a null key as well as an empty one.
    const std::pair<const char *, const char *> keys[] = {
        {"friends", "How_to_manage_the_Friends_list"},
        {"blacklist", "How_to_manage_the_Blacklist"},
        {"filter", "How_to_manage_Filters"},
        {"learning", "How_to_customize_Learning_options"},
        {"virus", "How_to_customize_Virus_warning_options"},
        {"spamcop", "How_to_customize_SpamCop_options"},
        {"origin", "How_to_customize_Origin_of_Spam_options"},
        {"tm", ""},
    };
    for (const auto &[page, key] : keys) {
        // The key is read from the panel after each raise, so it has to follow the current page
        // rather than stay fixed at the one the dialog opened on.
        dialog.raisePage(page);
        EXPECT_EQ(dialog.panel()->helpKey(), QByteArray(key)) << page;
    }
}

// An address added to one list leaves the other at once; OK writes the tools record with
// its sections in order and both lists; Cancel writes nothing.
class ToolsDialogStores : public ::testing::Test {
protected:
    void SetUp() override {
        resetStores({address("x@y.z")}, {address("a@b.c"), address("keep@b.c")}, {filter("Pills", "pills")});
        before = {fileBytes("friends"), fileBytes("blacklist"), fileBytes("filters"), fileBytes("tools")};
        // The dialog member was built before the stores were reset, so this load is what brings
        // the reset content into it.
        dialog.loadFromStore();
        // The answer for the entry dialog is arranged before the click that opens that dialog.
        answerEntry(QStringLiteral("a@b.c"));
        vltest::child<QPushButton>(dialog.panel()->friendsPage(), QStringLiteral("add"))->click();
    }
    // This member is constructed with the fixture, before SetUp runs. That is why SetUp loads from
    // the stores explicitly.
    DialogTools dialog{nullptr, "tools"};
    QList<QByteArray> before;
};

TEST_F(ToolsDialogStores, AnAddressAddedToFriendsLeavesTheBlacklistPageAtOnce) {
    // A new entry joins the end of the list.
    EXPECT_EQ(addresses(dialog.panel()->friendsPage()->listEmailMatch()->list()),
              (QStringList{QStringLiteral("x@y.z"), QStringLiteral("a@b.c")}));
    EXPECT_EQ(addresses(dialog.panel()->blacklistPage()->listEmailMatch()->list()),
              QStringList{QStringLiteral("keep@b.c")});
    // And back: the blacklist takes it again, the friends list lets it go.
    answerEntry(QStringLiteral("x@y.z"));
    vltest::child<QPushButton>(dialog.panel()->blacklistPage(), QStringLiteral("add"))->click();
    EXPECT_EQ(addresses(dialog.panel()->friendsPage()->listEmailMatch()->list()),
              QStringList{QStringLiteral("a@b.c")});
}

TEST_F(ToolsDialogStores, CancelLeavesAllFourFilesUntouched) {
    button(dialog, "virus")->click();
    // Checks a box somewhere in the panel, so the dialog holds a settings change as well as the
    // address move. Cancel has to drop both.
    vltest::child<QCheckBox>(dialog.panel(), QStringLiteral("delete"))->setChecked(true);
    // Reject stands for Cancel here.
    dialog.reject();
    const QList<QByteArray> after = {fileBytes("friends"), fileBytes("blacklist"), fileBytes("filters"),
                                     fileBytes("tools")};
    // All four files match the bytes from SetUp, although the dialog had moved an address and
    // changed a box.
    EXPECT_EQ(after, before);
    // The in-memory blacklist store still holds both addresses. The move made in the dialog never
    // reached the store.
    EXPECT_EQ(addresses(*StoreListEmailMatch::blacklist()),
              (QStringList{QStringLiteral("a@b.c"), QStringLiteral("keep@b.c")}));
}

TEST_F(ToolsDialogStores, OkWritesTheToolsSectionsInOrderAndBothListsWithTheAddressMoved) {
    vltest::child<QCheckBox>(dialog.panel()->blacklistPage(), QStringLiteral("delete"))->setChecked(true);
    // The save is called directly, rather than through accept, so this test checks what is written
    // and not whether the dialog closes.
    dialog.saveToStore();

    QDomDocument tools;
    // The tool file must parse as XML. Its root's child elements are read in document order.
    ASSERT_TRUE(tools.setContent(fileBytes("tools")));
    QStringList sections;
    for (QDomElement e = tools.documentElement().firstChildElement(); !e.isNull(); e = e.nextSiblingElement())
        sections << e.tagName();
    EXPECT_EQ(sections.join(QLatin1Char(' ')),
              QStringLiteral("friends blacklist filter learning virus origin spamcop tm"));
    // The store in memory carries the checked box too, not just the file.
    EXPECT_TRUE(StoreTools::tools()->blacklist.markDelete);

    DataListEmailMatch friends, blacklist;
    // The lists are reloaded from their files into fresh records, so the checks cover what reached
    // disk and not the stores' memory. A null return means the load succeeded.
    ASSERT_TRUE(friends.loadFromFile(QStringLiteral("friends"), "vlp", dataDir()).isNull());
    ASSERT_TRUE(blacklist.loadFromFile(QStringLiteral("blacklist"), "vlp", dataDir()).isNull());
    EXPECT_EQ(addresses(friends), (QStringList{QStringLiteral("x@y.z"), QStringLiteral("a@b.c")}));
    EXPECT_EQ(addresses(blacklist), QStringList{QStringLiteral("keep@b.c")});
    // The filters were saved as the dialog holds them: unchanged.
    EXPECT_EQ(fileBytes("filters"), before[2]);
}

// OK writes the tools record and the three rule lists; any one of them that cannot be
// written is named in a warning and the dialog stays open with the user's changes.
TEST(ToolsDialogFailedSave, EachStoreThatCannotBeWrittenWarnsAndKeepsTheDialogOpen) {
    // One pass for each file the OK button writes. In each pass, only that file's save is made to
    // fail.
    for (const char *base : {"tools", "friends", "blacklist", "filters"}) {
        SCOPED_TRACE(base);
        // The stores are reset in every pass, because the previous pass's second accept saved
        // successfully and changed them.
        resetStores({address("x@y.z")}, {address("a@b.c")}, {filter("Pills", "pills")});
        DialogTools dialog(nullptr, "tools");
        dialog.loadFromStore();
        // The dialog is shown so that isVisible can tell an open dialog from one that accept has
        // closed.
        dialog.show();
        vltest::child<QCheckBox>(dialog.panel()->blacklistPage(), QStringLiteral("delete"))->setChecked(true);
        // Root may write anywhere, but nobody can write a file where a folder stands.
        const QString blocker = dataDir() + QLatin1String(base) + QStringLiteral(".new");
        // A folder is created at the <base>.new path for the store under test. Its save then
        // fails, while the other three stores can still write.
        ASSERT_TRUE(QDir().mkpath(blocker));
        QString seen;
        // Captures the text of the warning box that the failed save raises, so it can be compared
        // below.
        vltest::whenMessageBox(seen);
        dialog.accept();
        // The blocker is removed before the checks, so the second accept and later passes are no
        // longer blocked.
        QDir().rmdir(blocker);
        // After the failed save, the dialog is still open.
        EXPECT_TRUE(dialog.isVisible());
        // The expected warning names the store that failed, by its file base.
        EXPECT_EQ(seen,
                  QStringLiteral("Velloran Pro|Your spam tool settings could not be saved (%1: cannot save).")
                      .arg(QLatin1String(base)));

        // With the blocker gone, the same accept succeeds. It closes the dialog with an Accepted
        // result.
        dialog.accept();
        EXPECT_FALSE(dialog.isVisible());
        EXPECT_EQ(dialog.result(), int(QDialog::Accepted));
        // The checked box from before the failure was kept in the dialog and saved on the second
        // try.
        EXPECT_TRUE(StoreTools::tools()->blacklist.markDelete);
    }
}

// The scanner adds and re-stamps blacklist entries while the dialog is open; OK keeps those
// and applies only what the user did.
TEST(ToolsDialogMerge, OkAppliesTheUsersEditsToTheListAsStoredNow) {
    // All three blacklist entries start with a lastUsed of 10. The dialog loads this state, before
    // the changes below are made.
    resetStores({}, {address("gone@x.org", 10), address("stamped@x.org", 10), address("same@x.org", 10)});
    DialogTools dialog(nullptr, "tools");
    dialog.loadFromStore();

    StoreListEmailMatch *store = StoreListEmailMatch::blacklist();
    store->entries.append(address("scanner@x.org", 500));
    for (DataEmailMatch &e : store->entries)
        if (e.address == QStringLiteral("stamped@x.org"))
            e.lastUsed = 900;
    // The store is marked as changed in memory, but nothing is written to its file.
    store->setChanged(true);

    // The blacklist editor still shows the three entries it loaded, without the scanner's
    // addition.
    PanelListEmailMatch *editor = dialog.panel()->blacklistPage()->listEmailMatch();
    editor->setCurrentCell(0, 2); // "gone@x.org", first in address order
    ASSERT_EQ(editor->item(0, 2)->text(), QStringLiteral("gone@x.org"));
    vltest::child<QPushButton>(dialog.panel()->blacklistPage(), QStringLiteral("remove"))->click();
    answerEntry(QStringLiteral("user@x.org"));
    vltest::child<QPushButton>(dialog.panel()->blacklistPage(), QStringLiteral("add"))->click();
    // Saving has to merge the user's two edits (one removal, one addition) into the store as it
    // stands now, not as it was loaded.
    dialog.saveToStore();

    DataListEmailMatch saved;
    ASSERT_TRUE(saved.loadFromFile(QStringLiteral("blacklist"), "vlp", dataDir()).isNull());
    QStringList got;
    for (const DataEmailMatch &e : saved.entries)
        got << e.address + QLatin1Char('@') +
                   QString::number(e.address == QStringLiteral("user@x.org") ? 1 : e.lastUsed);
    // Sorting makes the check independent of the order in which the entries were written.
    got.sort();
    EXPECT_EQ(got, (QStringList{QStringLiteral("same@x.org@10"), QStringLiteral("scanner@x.org@500"),
                                QStringLiteral("stamped@x.org@900"), QStringLiteral("user@x.org@1")}));
}

// The friends and blacklist pages' action settings and list options, and the filter page.
TEST(ToolsListPages, FriendsActionShowsAndSavesAsStored) {
    // Each case is a stored action and which of the two radio buttons should be checked for it.
    struct Case {
        int stored;
        bool display, hide;
    };
    for (const Case c :
         {Case{1, true, false}, Case{2, false, true}, Case{0, false, false}, Case{7, false, false}}) {
        SCOPED_TRACE(c.stored);
        PanelToolsFriends page(nullptr, "friends");
        DataToolsFriends in;
        in.action = c.stored;
        page.load(in);
        EXPECT_EQ(vltest::child<QRadioButton>(&page, QStringLiteral("display"))->isChecked(), c.display);
        EXPECT_EQ(vltest::child<QRadioButton>(&page, QStringLiteral("hide"))->isChecked(), c.hide);
        DataToolsFriends out;
        // out starts at -1, so a save that writes nothing cannot pass by chance. For 0 and 7, the
        // page has to write back a value that no button stands for.
        out.action = -1;
        page.save(out);
        EXPECT_EQ(out.action, c.stored);
    }
}

TEST(ToolsListPages, BlacklistActionsRoundTripAndFollowTheUser) {
    PanelToolsBlacklist page(nullptr, "blacklist");
    DataToolsBlacklist in;
    in.markDelete = true;
    in.markBounce = false;
    in.action = 7;
    page.load(in);
    EXPECT_FALSE(vltest::child<QRadioButton>(&page, QStringLiteral("display"))->isChecked());
    EXPECT_FALSE(vltest::child<QRadioButton>(&page, QStringLiteral("hide"))->isChecked());
    DataToolsBlacklist out;
    page.save(out);
    EXPECT_TRUE(out.markDelete);
    EXPECT_FALSE(out.markBounce);
    EXPECT_EQ(out.action, 7);

    // A click on hide makes the action 2, in place of the stored 7. The bounce click turns
    // markBounce from false to true.
    vltest::child<QRadioButton>(&page, QStringLiteral("hide"))->click();
    vltest::child<QCheckBox>(&page, QStringLiteral("bounce"))->click();
    page.save(out);
    EXPECT_EQ(out.action, 2);
    EXPECT_TRUE(out.markBounce);
}

TEST(ToolsListPages, ListOptionsChosenInThePageAreSavedWithTheList) {
    resetStores({address("a@zeta.org"), address("b@alpha.org")}, {});
    PanelToolsFriends page(nullptr, "friends");
    page.loadFromStore();
    // The handler for the options dialog is arranged before the click that opens it. It finds the
    // box by its label, with the '&' mnemonic marker removed.
    vltest::whenModal(QStringLiteral("options"), [](QWidget *w) {
        for (QCheckBox *box : w->findChildren<QCheckBox *>())
            if (box->text().remove(QLatin1Char('&')) == QStringLiteral("Sort email in the list by domain"))
                box->setChecked(true);
        qobject_cast<QDialog *>(w)->accept();
    });
    vltest::child<QPushButton>(&page, QStringLiteral("options"))->click();
    // The save goes through the store, so the file on disk is checked below.
    page.saveToStore();
    DataListEmailMatch saved;
    ASSERT_TRUE(saved.loadFromFile(QStringLiteral("friends"), "vlp", dataDir()).isNull());
    EXPECT_TRUE(saved.options.sortByDomain);
    // Changing an option keeps both entries in the saved list.
    EXPECT_EQ(saved.entries.size(), 2);
}

TEST(ToolsListPages, SavingBeforeLoadingWritesNothing) {
    resetStores({address("a@b.c")}, {address("d@e.f")}, {filter("One", "one")});
    const QList<QByteArray> before = {fileBytes("friends"), fileBytes("blacklist"), fileBytes("filters")};
    PanelToolsFriends friends(nullptr, "friends");
    PanelToolsBlacklist blacklist(nullptr, "blacklist");
    PanelToolsFilter filters(nullptr, "filter");
    // None of the three pages was loaded before these saves. Each save has to leave its file and
    // its store untouched.
    friends.saveToStore();
    blacklist.saveToStore();
    filters.saveToStore();
    EXPECT_EQ(QList<QByteArray>({fileBytes("friends"), fileBytes("blacklist"), fileBytes("filters")}),
              before);
    // The stores still hold their single entries, so an unloaded page did not empty them.
    EXPECT_EQ(StoreListEmailMatch::friends()->entries.size(), 1);
    EXPECT_EQ(StoreListEmailFilter::filter()->filters.size(), 1);
}

TEST(ToolsFilterPage, DescriptionFollowsTheCurrentRuleAndClearsWithTheLast) {
    resetStores({}, {}, {filter("One", "first"), filter("Two", "second")});
    PanelToolsFilter page(nullptr, "filter");
    page.loadFromStore();
    auto *list = page.listEmailFilter();
    auto *browser = vltest::child<QTextBrowser>(&page, QStringLiteral("browser"));
    // Selecting rule 0 (One, text "first") puts that rule's text in the description browser.
    list->setCurrentCell(0, 2);
    EXPECT_TRUE(browser->toPlainText().contains(QStringLiteral("first")))
        << browser->toPlainText().toStdString();
    list->setCurrentCell(1, 2);
    EXPECT_TRUE(browser->toPlainText().contains(QStringLiteral("second")));
    // The description is replaced, not appended to, when the current rule changes.
    EXPECT_FALSE(browser->toPlainText().contains(QStringLiteral("first")));
    auto *remove = vltest::child<QPushButton>(&page, QStringLiteral("remove"));
    // Remove takes out the current rule, row 1. Row 0 is then selected and removed too.
    remove->click();
    list->setCurrentCell(0, 2);
    remove->click();
    EXPECT_EQ(list->rowCount(), 0);
    // Once the last rule is removed, the description is empty.
    EXPECT_TRUE(browser->toPlainText().isEmpty()) << browser->toPlainText().toStdString();
}

TEST(ToolsFilterPage, UpAndDownAreOfferedWhereTheRuleCanMove) {
    resetStores({}, {}, {filter("One", "1"), filter("Two", "2"), filter("Three", "3")});
    PanelToolsFilter page(nullptr, "filter");
    page.loadFromStore();
    auto *up = vltest::child<QToolButton>(&page, QStringLiteral("up"));
    auto *down = vltest::child<QToolButton>(&page, QStringLiteral("down"));
    auto *edit = vltest::child<QPushButton>(&page, QStringLiteral("edit"));
    // With no current rule, up, down and edit are all off.
    EXPECT_FALSE(up->isEnabled());
    EXPECT_FALSE(down->isEnabled());
    EXPECT_FALSE(edit->isEnabled());
    struct Case {
        int row;
        bool up, down;
    };
    // For three rules: the first row cannot move up, the last cannot move down, and the middle row
    // can do both. Edit is on for any selected row.
    for (const Case c : {Case{0, false, true}, Case{1, true, true}, Case{2, true, false}}) {
        page.listEmailFilter()->setCurrentCell(c.row, 2);
        EXPECT_EQ(up->isEnabled(), c.up) << c.row;
        EXPECT_EQ(down->isEnabled(), c.down) << c.row;
        EXPECT_TRUE(edit->isEnabled()) << c.row;
    }
}

TEST(ToolsFilterPage, SavingTheToolsRecordLeavesTheFiltersFileAlone) {
    resetStores({}, {}, {filter("One", "1"), filter("Two", "2")});
    const QByteArray before = fileBytes("filters");
    DialogTools dialog(nullptr, "tools");
    dialog.loadFromStore();
    // Selects Two, in row 1, and moves it up so the page shows Two before One.
    dialog.panel()->filterPage()->listEmailFilter()->setCurrentCell(1, 2);
    vltest::child<QToolButton>(dialog.panel()->filterPage(), QStringLiteral("up"))->click();
    DataTools tools = *StoreTools::tools();
    // The dialog saves into a local copy of the tool record. The page's new filter order does not
    // go into that copy.
    dialog.save(tools);
    // The store is marked changed so that its save really writes the tools file.
    StoreTools::tools()->setChanged(true);
    ASSERT_TRUE(StoreTools::tools()->saveToStore().isNull());
    EXPECT_EQ(fileBytes("filters"), before);
    // The filter store in memory still has One first. The move exists only in the page.
    EXPECT_EQ(StoreListEmailFilter::filter()->filters.at(0).filterName, QStringLiteral("One"));
}

} // namespace
