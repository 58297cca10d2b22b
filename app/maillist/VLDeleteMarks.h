#pragma once
// The mail log's "deleted" says what the servers did. The log marks a message deleted once its
// delete is queued; a delete request that ends without its server removing the message (a
// stop, a session cut before its commit, a refused login or changed login, an id refused, a
// whole copy that could not be kept) has that mark taken back here, and a message that a later
// listing shows again is logged as kept whatever its record says. A message whose server
// refused the commit and did not say whether it went is logged as kept until the account's
// next listing: gone from it, it is logged as deleted. The statistics are counted from the
// log, so they follow.

#include "app/mailbox/AccountIdentity.h"

#include "data/data_email.h"

#include <QHash>
#include <QList>
#include <QObject>
#include <QPair>
#include <QString>
#include <QTimer>

#include <functional>

class VLDeleteMarks : public QObject {
    Q_OBJECT
public:
    explicit VLDeleteMarks(QObject *parent);
    // The program ends (the window and the list go after the event loop) with a delete
    // request still queued or under way: its session dies with the program, so the log is
    // written now without the marks of what surely stays.
    ~VLDeleteMarks() override;

    // The progress text for messages of an account that stayed on its server.
    [[nodiscard]] static QString stayedText(const QString &account, qsizetype count);

private:
    // A message of a refused commit: the account it was to leave, and its uid with the
    // identity of its log record; found at once by each message a listing shows.
    using Unsettled = QPair<QString, QPair<QString, QString>>;

    void stayed(const QList<QPair<QString, QString>> &uids);
    void unsettled(const DataAccount &account, const QList<QPair<QString, QString>> &records);
    void listed(const DataEmailMessage &message);
    // The account's listing has ended: the unsettled messages it did not show are gone.
    void listEnded(const DataAccount &account);
    // Puts the deleted mark on the records of the unsettled messages which names, each with a
    // trace line that says why; true when any took it.
    bool markUnsettled(const std::function<bool(const QString &, const AccountIdentity &)> &which,
                       const char *why);
    // Takes the deleted mark off the records (uid, identity); true when any had it.
    static bool unmark(const QList<QPair<QString, QString>> &records);
    // Writes the log as the options keep it: on a thread of its own, or now.
    void write(bool now);

    // A listing found records to correct; the log is written at the listing's end.
    bool m_changed = false;
    // Messages of refused commits that no listing has shown since, with the mailbox each was to
    // leave.
    QHash<Unsettled, AccountIdentity> m_unsettled;
    // Writes the corrected log at the event loop's next turn, once for all that changed.
    QTimer m_write;
};
