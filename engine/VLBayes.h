#pragma once
// The application's one set of Bayes training data and its file "bayesdata.vlp" in the
// data folder: read on a thread of its own from the program's start (or at its first need),
// asked for a verdict on every message, trained on the messages the user marks and saved
// after each processing run, on a thread of its own too.

#include "data/vl_background_load.h"
#include "data/vl_background_write.h"

#include <QString>

#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <shared_mutex>

class DataEmailMessage;
class QObject;
class VLBayesAhead;
struct ExportedData;

class VLBayes {
public:
    // Verdicts of evaluateEMail.
    enum Verdict { Undecided = 0, Junk = 1, Legitimate = 2 };

    static VLBayes &self();

    VLBayes(const VLBayes &) = delete;
    VLBayes &operator=(const VLBayes &) = delete;

    // Starts from empty training data.
    void initState();
    // Loads "bayesdata.vlp" from the data folder, else the start-up table at startPath (when
    // not empty), into fresh training data. A state file that exists but does not load is
    // kept aside as "bayesdata.vlp.bad" so that no later save overwrites it.
    void loadState(const QString &startPath);
    // Asks for loadState(startPath) at the first need of the data (a verdict, training, a
    // save) or at loadNow(), whichever comes first, so that start-up can show its window
    // before it reads a big file. The data folder is the one of this call.
    void loadStateWhenNeeded(const QString &startPath);
    // Carries out the load asked for with loadStateWhenNeeded, if it is still to be done, or
    // takes over the one under way on its own thread, waiting for it.
    void loadNow();
    // Starts the load asked for with loadStateWhenNeeded on a thread of its own, if it is
    // still to be done and an application runs; the data read is taken over on the
    // application's thread once the read has ended. Until then every need of the data waits
    // for it (a verdict asked for ahead is held, and asked for once the data is in); without
    // a thread the load stays asked for.
    void loadInBackground();
    // Whether the data can be used at once: no load is asked for or under way.
    [[nodiscard]] bool ready() const { return !m_loadPending && !m_loading.busy(); }
    // Calls then once the data can be used: within this call when it can and nothing asked
    // for before still waits, else from the event loop once the data is taken over, in the
    // order asked; not at all once context is gone. A load only asked for starts now on its
    // own thread, or here where no thread can be had.
    void whenReady(QObject *context, std::function<void()> then);
    // Writes the state file when training changed the data since the last load or save, on a
    // thread of its own where an application runs, so that the window never formats a table
    // of a million tokens. The data stays the save's to read until it is over: training
    // asked for meanwhile is held and done once it is, and a save asked for meanwhile is one
    // save after it, of everything trained by then. A failed write leaves the data marked
    // changed, so the next call tries again.
    void saveState();
    // Whether a save runs on its thread.
    [[nodiscard]] bool saving() const { return m_saving.busy(); }
    // Waits for a save under way, then saves here what changed since: the program's end.
    void finishSaving();

    // Adds the message to (untrain false) or takes it back from (untrain true) the junk
    // side or the legitimate side; held while a save runs, and done once it is over.
    void trainEMail(const DataEmailMessage &message, bool isJunk, bool untrain);
    // Stores the spam probability (0 to 1) in prob; Junk at 0.5 or more, Legitimate at 0.32
    // or less, else Undecided. A message in which no token carries evidence is Undecided
    // whatever its score.
    int evaluateEMail(const DataEmailMessage &message, float &prob);
    // Starts working out the verdict on this message on a thread of its own, so that a
    // later evaluateEMail of it (the message or a copy sharing its texts) finds it ready.
    // Only where an application runs, which stops that thread as it ends. Messages asked for
    // in one lane are evaluated in the order asked; see VLBayesAhead. While the data is being
    // read the message waits for it here, and a load only asked for starts.
    void evaluateAhead(const DataEmailMessage &message, int lane = 0);
    // Drops a verdict asked for ahead and not taken: this message's, and those asked before it
    // in its lane.
    void forgetAhead(const DataEmailMessage &message);
    // Verdicts asked for ahead and not yet taken or dropped (for tests).
    [[nodiscard]] std::size_t pendingAhead() const;
    // Whether no verdict asked for ahead is still being worked out (for tests).
    [[nodiscard]] bool aheadIdle() const;
    // How many verdicts evaluateEMail took ready-made (for tests).
    [[nodiscard]] std::uint64_t takenAhead() const { return m_takenAhead; }

    // The message as the classifier reads it: the header block, an empty line, the body,
    // each character one byte.
    [[nodiscard]] static QByteArray messageText(const DataEmailMessage &message);
    [[nodiscard]] static QByteArray messageText(const QString &headers, const QString &body);
    // The state file's path in the current data folder.
    [[nodiscard]] static QString statePath();

    // Whether the data changed since it was last loaded or saved, training held during a save
    // included.
    [[nodiscard]] bool dirty() const { return m_dirty || !m_heldTraining.empty(); }
    // Whether training data exists (after initState or loadState; a load still to be done
    // is done first).
    [[nodiscard]] bool loaded() {
        loadNow();
        return m_data != nullptr;
    }

private:
    // A verdict asked for ahead while the data was being read.
    struct HeldJob {
        QString headers;
        QString body;
        int lane = 0;
    };
    // A message trained while the data was being saved.
    struct HeldTraining {
        QByteArray text;
        bool isJunk = false;
        bool untrain = false;
    };

    VLBayes();
    ~VLBayes();
    // Replaces the training data by fresh data; false (traced) when none could be made.
    bool freshData(const char *where);
    void load(const QString &path, const QString &startPath);
    // The data of the state file at path, else of the start-up table, as loadState says;
    // null (traced) when no data could be made. Touches nothing of this object's.
    static ExportedData *readState(const QString &path, const QString &startPath);
    // Replaces the training data by data, which is this object's from now on.
    void install(ExportedData *data);
    // Takes over the data the load on its own thread read, and asks for the verdicts held.
    void takeRead();
    void submitAhead(const QString &headers, const QString &body, int lane);
    void stopAhead();
    void trainText(const QByteArray &text, bool isJunk, bool untrain);
    // Hands the data to a save on its thread (or saves here with now).
    void startSave(bool now);
    // The save on its thread: the data is read, never changed, under a shared lock.
    bool writeState();
    // Back on the application's thread once a save is over.
    void stateWritten(bool ok);

    // Written on the application's thread only, under an exclusive lock, read there freely
    // and by the verdicts worked out ahead under a shared one; every change of the data
    // counts one generation, so a verdict worked out on older data is not used.
    ExportedData *m_data = nullptr;
    mutable std::shared_mutex m_dataLock;
    std::uint64_t m_generation = 0;
    std::unique_ptr<VLBayesAhead> m_ahead;
    std::uint64_t m_takenAhead = 0;
    bool m_aheadFailed = false; // no thread could be started for it
    bool m_dirty = false;
    // A load asked for and not yet done: the state file and the start-up table.
    bool m_loadPending = false;
    QString m_pendingPath;
    QString m_pendingStartPath;
    // The load on its own thread, and the data it read: the read's alone until taken over.
    VLBackgroundLoad m_loading;
    ExportedData *m_read = nullptr;
    std::deque<HeldJob> m_held;
    // Training asked for while a save reads the data, and whether another save was asked for.
    std::deque<HeldTraining> m_heldTraining;
    bool m_saveAsked = false;
    // The save's own: the file it writes and why it failed.
    QByteArray m_savePath;
    QByteArray m_saveError;
    // Last, so that it ends first: a save under way still reads the rest.
    VLBackgroundWrite m_saving;
};
