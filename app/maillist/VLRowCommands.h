#pragma once
// The commands on the rows of the mail table before processing: a click on a box reaching
// the selection (and, for the Blacklist and Friends boxes, every row of that sender), a
// learning tick reaching the selection, the message menu's entries on the rows they were
// chosen for or on all of them, selecting all, opening the viewer and asking to clear the
// list. Nothing reaches the servers or the stored lists, except the menu's list entries,
// which change the lists at once. The menu's entries and their keys are listed here once:
// the menus and the main window's key bindings are made from that list.

#include "app/maillist/VLRowPass.h"

#include "data/data_email.h"

#include <QList>
#include <QString>

#include <functional>
#include <span>

class QWidget;
class VLMailTable;
class VLScannerItem;

class VLRowCommands {
public:
    // What a command acts on, as chosen when it was asked for: the shown selected rows, else
    // the current row; and the current row, which the preview shows. A row that has left the
    // table or is hidden by the time the command runs is passed over, never replaced by the
    // row that took its place.
    struct Aim {
        QList<VLRowRef> rows;
        VLRowRef current;
    };
    using Command = void (VLRowCommands::*)(const Aim &);
    // An entry of the message menu: its text, the key that runs it in the main window (0 for
    // none; in a menu it is only shown), its object name and its command.
    struct Entry {
        const char *text;
        int key;
        const char *name;
        Command command;
    };
    // The entries in menu order.
    static std::span<const Entry> entries();

    // Works on the rows of table; warnings and the viewer open over owner. Both outlive it.
    // clearList asks whether to empty the list (the lister's own).
    VLRowCommands(VLMailTable *table, QWidget *owner, std::function<void()> clearList);

    // The rows a command given now acts on.
    [[nodiscard]] Aim aim() const;
    // A command on the rows chosen now (a key, a double click).
    void run(Command command) { (this->*command)(aim()); }

    // A box of the row was clicked (the table's cellChanged).
    void valueChanged(int row, int col);
    // A learning box of a row was ticked or cleared: the same for the selected rows.
    void learningChanged(DataEmailStatus::Bayes bayes, bool on);

    void addToBlacklist(const Aim &aim);
    void addToFriends(const Aim &aim);
    void addDomainToBlacklist(const Aim &aim);
    void addDomainToFriends(const Aim &aim);
    void markForDeletion(const Aim &aim);
    void markForBouncing(const Aim &aim);
    // Opens the viewer on the current row's message.
    void previewMessage(const Aim &aim);
    // Does nothing: the header shows in the viewer.
    void viewCompleteHeader(const Aim &aim);
    // These act on every row, whatever was aimed at.
    void markAllForDeletion(const Aim &aim);
    void markAllForBouncing(const Aim &aim);
    // Selects every row; with VL_DUMPALL set, first writes each row's status into the data
    // folder.
    void selectAll(const Aim &aim);
    void clearList(const Aim &aim);

private:
    // The rows aimed at that are still in the table and shown, in table order.
    [[nodiscard]] QList<VLScannerItem *> find(const QList<VLRowRef> &rows) const;
    // The command on every row aimed at that is still there; false when none was. The boxes
    // it changes are no clicks of the user's, so the table does not report them.
    template <typename Each> bool forAimed(const Aim &aim, Each each);
    // The senders of the rows aimed at out of one list and into the other, their boxes
    // checked; both lists changed, the blacklist first.
    void moveSenders(const Aim &aim, bool toBlacklist);

    VLMailTable *m_table;
    QWidget *m_owner;
    std::function<void()> m_clearList;
};
