#pragma once
// The mail log's "deleted" says what the servers did. The log marks a message deleted once its
// delete is queued; a delete request that ends without its server removing the message (a
// stop, a session cut before its commit, a refused login or changed login, an id refused, a
// whole copy that could not be kept) has that mark taken back here, and a message that a later
// listing shows again is logged as kept whatever its record says. The statistics are counted
// from the log, so they follow.

#include "data/data_email.h"

#include <QList>
#include <QObject>
#include <QPair>
#include <QString>
#include <QTimer>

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
    void stayed(const QList<QPair<QString, QString>> &uids);
    void listed(const DataEmailMessage &message);
    // Takes the deleted mark off the records (uid, identity); true when any had it.
    static bool unmark(const QList<QPair<QString, QString>> &records);
    // Writes the log as the options keep it: on a thread of its own, or now.
    void write(bool now);

    // A listing found records to correct; the log is written at the listing's end.
    bool m_changed = false;
    // Writes the corrected log at the event loop's next turn, once for all that changed.
    QTimer m_write;
};
