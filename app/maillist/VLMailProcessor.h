#pragma once
// Processing of the marked mail, the "Process mail" command: for every listed row, whatever
// the table shows of it, in a fixed order of steps over all rows, it sends bounces and
// SpamCop reports, reports to the community service, teaches the classifier, brings the
// friends list and the blacklist into line with the boxes, and hands every message to a
// VLDeletionPlan, which keeps a copy of each, records the mail log and queues the deletions
// on the servers. The rows stay; a deleted message's row goes when its server reports the
// deletion.
//
// A run goes on over turns of the event loop (the copies of a big list are written a slice
// at a time) and ends once the mailbox queue has run dry after it, or at once when it gave
// the servers nothing to do: this is the one place that says when processing is over.

#include <QObject>
#include <QString>
#include <QStringList>

#include <memory>

class VLDeletionPlan;
class VLMailTable;

class VLMailProcessor : public QObject {
    Q_OBJECT
public:
    // Works on the rows of table, which outlives it.
    VLMailProcessor(VLMailTable *table, QObject *parent);
    // The program ends during a run (Exit, the window closed, SIGTERM: the window and this
    // with it go after the event loop): a run still making its copies or its log records what
    // it did, its bounces and reports sent, with every message whose delete was not queued
    // logged as kept.
    ~VLMailProcessor() override;

    // Carries out what the rows are marked for: the rows are read now, the rest follows from
    // the event loop and ends with sigFinished. Nothing while a run is under way.
    void start();
    // A run is under way: from start() to sigFinished.
    [[nodiscard]] bool running() const { return m_stage != Stage::Idle; }
    // The user stops: deletions of the run not yet queued never are (the mail log still
    // records the run); those queued are the mailbox queue's to drop.
    void stop();
    // The mailbox queue has run dry, as the list has taken it in: a run waiting for its
    // deletions ends, unless the queue is working again (the report then is older than the
    // session under way, whose own end is still to come).
    void queueIdle();
    // What the last run could not do or what failed in it, for the progress text at its end;
    // empty when all went out.
    [[nodiscard]] QString notice() const;
    // How long a slice of a run's work may take (for tests: 0 copies one message per slice).
    void setSliceMs(int ms) { m_sliceMs = ms; }

Q_SIGNALS:
    // What processing is doing, or why something failed, for the progress text.
    void sigProgressText(const QString &text);
    // The run is over.
    void sigFinished();

private:
    enum class Stage {
        Idle,
        Planning, // the plan copies the messages, then queues the deletions
        Deleting, // the mailbox queue works on them
    };

    // One more thing to tell; each is told once.
    void note(const QString &text);
    // The plan has queued its deletions: the queue starts.
    void planned();
    void finish();

    VLMailTable *m_table;
    QStringList m_notices;
    Stage m_stage = Stage::Idle;
    std::unique_ptr<VLDeletionPlan> m_plan;
    int m_sliceMs;
};
