#pragma once
// The model of one mail-table row: a fetched message of one account, its scan status, and
// the cells that show them. It is itself the item of the row's hidden first column, so the
// table finds a row's model there and deletes it with the row.
//
// Ownership of the cells: while the row is placed (insertTableRow) the table owns them and
// deletes them with the row; otherwise (never placed, or taken out with removeTableRow) the
// item deletes them itself. Take the cells out before taking the item itself out of the
// table.
//
// The cells of To, Priority, Arrived and Attachments only show what the row holds; a row has
// them only while their columns are shown (made or dropped each time it is placed), since
// most tables hide them and a big listing would hold thousands of cells nobody sees.

#include "app/mailbox/AccountIdentity.h"

#include "data/data_email.h"
#include "data/packed_message.h"

#include <QCoreApplication>
#include <QHash>
#include <QTableWidgetItem>
#include <QVarLengthArray>

#include <memory>

class VLCheckTableItem;
class VLDateItem;
class VLLearningItem;
class VLMailTable;
class VLSizeItem;
class VLStatusItem;
class VLTextItem;

// No QObject: a table holds one for every listed message, and what a row has to tell goes
// out through its table's signals.
class VLScannerItem : public QTableWidgetItem {
    Q_DECLARE_TR_FUNCTIONS(VLScannerItem)
public:
    static constexpr int Type = 10101;

    VLScannerItem(VLMailTable *table, const QString &account, const DataEmailMessage &message);
    ~VLScannerItem() override;

    // The row of a message by its DataEmailMessage::unique(), or null.
    static VLScannerItem *findMessage(const QString &unique);
    // The row that shows this very message, or null: a row found by the message's unique()
    // may show another message that its server named the same (a mailbox recreated, an id
    // used again).
    static VLScannerItem *findShowing(const DataEmailMessage &message);
    // Whether the row shows this message: the same identifier and, where both are known, the
    // same size on the server and the same UIDVALIDITY it was listed under.
    [[nodiscard]] bool shows(const DataEmailMessage &message) const;

    // Puts the row's model and cells into the table at row (growing it to row + 1 rows) and
    // hides the row when its status says so and hidden rows are not shown. The cells that
    // only show are made, filled, for the table's shown columns and dropped for its hidden
    // ones.
    void insertTableRow(int row, bool showHidden);
    // Fills the cells from the message and the status; the status ticks only the boxes the
    // user has not chosen.
    void updateTableRow();
    // Takes the cells (not the item itself) out of the table without deleting them.
    void removeTableRow();
    void repaintTableRow();

    [[nodiscard]] const QString &account() const { return m_account; }
    // The message's unique() when the row was made: findMessage finds the row by it.
    [[nodiscard]] const QString &key() const { return m_key; }
    // Which row this is, never given to another: a row made later for the same key (its
    // message listed again, or another message under the same id) has another.
    [[nodiscard]] quint64 serial() const { return m_serial; }
    // The mailbox the message was listed from; a delete goes only there.
    [[nodiscard]] const AccountIdentity &listedFrom() const;
    void setListedFrom(const AccountIdentity &identity);
    // The message as the row keeps it: its text packed, what the row shows plain.
    [[nodiscard]] const PackedMessage &packed() const { return m_message; }
    // The whole message, rebuilt from the row's text on every call: keep the copy rather
    // than ask again.
    [[nodiscard]] DataEmailMessage message() const { return m_message.unpack(); }
    [[nodiscard]] const DataEmailStatus &status() const { return m_status; }
    [[nodiscard]] DataEmailStatus &status() { return m_status; }

    // The row's verdict as the user or a filter last decided it; the status cell sorts by it.
    [[nodiscard]] bool isJunk() const { return m_junk; }
    [[nodiscard]] bool isLegitimate() const { return m_legitimate; }
    void setJunk(bool on) { m_junk = on; }
    void setLegitimate(bool on) { m_legitimate = on; }
    // Set by the lister's end-of-list pass for rows whose message left the server.
    [[nodiscard]] bool isGone() const { return m_gone; }
    void setGone(bool on) { m_gone = on; }
    [[nodiscard]] bool isMessageRead() const { return m_messageRead; }
    // Marks the message read (seen in an earlier check) and repaints the row.
    void setMessageRead();

    // The boxes; a removed Report or SpamCop box reads as unchecked.
    [[nodiscard]] bool isDeleteChecked() const;
    [[nodiscard]] bool isBounceChecked() const;
    [[nodiscard]] bool isBlacklistChecked() const;
    [[nodiscard]] bool isFriendChecked() const;
    [[nodiscard]] bool isReportChecked() const;
    [[nodiscard]] bool isSpamCopChecked() const;
    [[nodiscard]] bool hasReport() const { return m_report != nullptr; }
    [[nodiscard]] bool hasSpamCop() const { return m_spamCop != nullptr; }

    // The setters below and the marking and learning commands are the user's choices: a box
    // they set or cleared keeps that state whatever later verdicts say (updateTableRow).
    // Setters the lister applies to every row with the sender of a changed row; these four
    // ignore the address.
    void setDeleteChecked(const QString &address, bool on);
    void setBounceChecked(const QString &address, bool on);
    void setReportChecked(const QString &address, bool on);
    void setSpamCopChecked(const QString &address, bool on);
    // These act only on rows of that sender (a null address: this row). Turning a box on
    // also sets the boxes that go with it; turning it off changes nothing else.
    void setBlacklistChecked(const QString &address, bool on);
    void setFriendChecked(const QString &address, bool on);
    // Whether the message comes from that sender: bare addresses compared without regard to
    // case, or the whole From value when the message has no bare address.
    [[nodiscard]] bool isFromSender(const QString &address) const;

    void markForDeletion();
    void markForBouncing();
    void clearReportChecked();
    void clearSpamCopChecked();
    // Removes the box for good, once the message has been reported there. A checked Report
    // box counts the message as reported (DataEmailStatus::LogTMReport).
    void disableReport();
    void disableSpamCop();

    // The user's verdict: junk and legitimate tick the boxes the learning options ask for
    // and change only a verdict of none, junk or legitimate; unknown clears such a verdict.
    void setAsJunk();
    void setAsLegitimate();
    void setAsUnknown();
    void setLearning(DataEmailStatus::Bayes bayes, bool on);
    // Whether processing is to teach the classifier: never what it already concluded.
    [[nodiscard]] bool teachAsSpam() const;
    [[nodiscard]] bool teachAsLegitimate() const;
    // Records in the status what processing will do: bounce, delete, report.
    void setLogging();

    // The cells, for the lister and tests.
    [[nodiscard]] VLLearningItem *learningCell() const { return m_learning; }
    [[nodiscard]] VLStatusItem *statusCell() const { return m_statusCell; }

    // A user's tick in the row's learning cell, which calls these itself; the table's
    // sigLearningChanged then tells of it.
    void slotDoubleToggled1(int row, bool on);
    void slotDoubleToggled2(int row, bool on);

private:
    struct Placed {
        QTableWidgetItem *cell;
        int code;
    };
    using Cells = QVarLengthArray<Placed, 17>;
    // Every cell the row has with the code of its column, in placing order: removed boxes and
    // the show-only cells of hidden columns left out.
    [[nodiscard]] Cells cells() const;
    // Makes the show-only cells of shown columns and drops those of hidden ones; the row is
    // out of the table.
    void matchShownColumns();
    void fillShowOnlyCells();
    void showStatusText();
    void doubleToggled(DataEmailStatus::Bayes bayes, int row, bool on);

    static QHash<QString, VLScannerItem *> m_messageMap;

    VLMailTable *m_table;
    QString m_account;
    // Shared by the rows listed from the same mailbox: tens of thousands of rows keep one.
    std::shared_ptr<const AccountIdentity> m_listedFrom;
    PackedMessage m_message;
    DataEmailStatus m_status;
    QString m_key; // the message's unique() when the item was made
    quint64 m_serial;
    bool m_gone = false;
    bool m_messageRead = false;
    bool m_legitimate = false;
    bool m_junk = false;
    bool m_placed = false;

    VLSizeItem *m_size;
    VLDateItem *m_sent;
    VLStatusItem *m_statusCell;
    VLTextItem *m_accountCell;
    VLTextItem *m_from;
    VLTextItem *m_to = nullptr;
    VLTextItem *m_priority = nullptr;
    VLDateItem *m_arrived = nullptr;
    VLTextItem *m_subject;
    VLTextItem *m_attachments = nullptr;
    VLCheckTableItem *m_delete;
    VLCheckTableItem *m_bounce;
    VLCheckTableItem *m_blacklist;
    VLCheckTableItem *m_friends;
    VLCheckTableItem *m_report;
    VLCheckTableItem *m_spamCop;
    VLLearningItem *m_learning;
};
