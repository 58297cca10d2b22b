#include "VLBayes.h"

#include "VLBayesAhead.h"

#include "bayes/BayesLibrary.h"
#include "data/data_email.h"
#include "data/store.h"

#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <exception>
#include <iterator>
#include <mutex>
#include <optional>
#include <utility>

namespace {

const char *const kStateFile = "bayesdata.vlp";
const float kJunkFrom = 0.5f;
const float kLegitimateUpTo = 0.32f;

// The Bayes library promises not to throw; a guard per call keeps that promise from being
// the only thing between a bad message and the end of the process.
template <typename Call> bool guarded(const char *where, Call &&call) {
    try {
        call();
        return true;
    } catch (const std::exception &e) {
        std::fprintf(stderr, "%s: %s\n", where, e.what());
    } catch (...) {
        std::fprintf(stderr, "%s: unknown exception\n", where);
    }
    return false;
}

QByteArray encodedPath(const QString &path) {
    return QFile::encodeName(path);
}

using Exclusive = std::unique_lock<std::shared_mutex>;

// Fresh training data, or null (traced) when none could be made.
ExportedData *newData(const char *where) {
    ExportedData *data = nullptr;
    if (!guarded(where, [&] { createTrainingData(&data); }) || data == nullptr) {
        std::fprintf(stderr, "%s: no training data could be made\n", where);
        return nullptr;
    }
    return data;
}

// Reads the file at path into data; null on success, else what failed.
const char *readInto(const QString &path, ExportedData *data) {
    const QByteArray file = encodedPath(path);
    const char *error = nullptr;
    if (!guarded("VLBayes::loadState",
                 [&] { error = loadTrainedData(file.constData(), data, nullptr, nullptr); }))
        error = "exception while loading";
    return error;
}

} // namespace

VLBayes &VLBayes::self() {
    static VLBayes *instance = new VLBayes;
    return *instance;
}

VLBayes::VLBayes() : m_saving([this] { return writeState(); }, [this](bool ok) { stateWritten(ok); }) {}

VLBayes::~VLBayes() {
    stopAhead();
    m_saving.finish();
    destroyTrainingData(m_data);
}

QString VLBayes::statePath() {
    return Store::dataDir() + QLatin1String(kStateFile);
}

QByteArray VLBayes::messageText(const DataEmailMessage &message) {
    return messageText(message.headers, message.body_);
}

QByteArray VLBayes::messageText(const QString &headers, const QString &body) {
    // Without the empty line the tokenizer would read the body as more header lines.
    QString text = headers;
    if (!text.isEmpty() && !text.endsWith(QLatin1Char('\n')))
        text += QLatin1Char('\n');
    text += QLatin1Char('\n');
    text += body;
    return text.toLatin1();
}

bool VLBayes::freshData(const char *where) {
    // The data a save reads is the save's until it is over; what was trained meanwhile is
    // saved with it.
    m_saving.finish();
    const Exclusive lock(m_dataLock);
    ++m_generation;
    destroyTrainingData(m_data);
    m_data = nullptr;
    m_dirty = false;
    m_data = newData(where);
    return m_data != nullptr;
}

void VLBayes::install(ExportedData *data) {
    m_saving.finish();
    const Exclusive lock(m_dataLock);
    ++m_generation;
    destroyTrainingData(m_data);
    m_data = data;
    m_dirty = false;
}

void VLBayes::initState() {
    // A read under way ends first; what it read goes with the rest.
    m_loading.finish();
    m_loadPending = false;
    freshData("VLBayes::initState");
}

void VLBayes::loadState(const QString &startPath) {
    m_loading.finish();
    // The file read is the one a save under way puts in place.
    m_saving.finish();
    m_loadPending = false;
    load(statePath(), startPath);
}

void VLBayes::loadStateWhenNeeded(const QString &startPath) {
    m_loading.finish();
    m_saving.finish();
    m_loadPending = true;
    m_pendingPath = statePath();
    m_pendingStartPath = startPath;
}

void VLBayes::loadNow() {
    if (m_loading.busy()) {
        m_loading.finish();
        return;
    }
    if (!m_loadPending)
        return;
    m_loadPending = false;
    load(m_pendingPath, m_pendingStartPath);
}

void VLBayes::loadInBackground() {
    if (!m_loadPending || m_loading.busy())
        return;
    m_loadPending = false;
    // The paths are copied for the read: the request is done with once it runs.
    if (!m_loading.start(
            [this, path = m_pendingPath, start = m_pendingStartPath] { m_read = readState(path, start); },
            [this] { takeRead(); }))
        m_loadPending = true;
}

void VLBayes::takeRead() {
    install(std::exchange(m_read, nullptr));
    std::deque<HeldJob> held;
    held.swap(m_held);
    for (const HeldJob &job : held)
        submitAhead(job.headers, job.body, job.lane);
}

void VLBayes::whenReady(QObject *context, std::function<void()> then) {
    loadInBackground();
    // No thread for it: read here, as any need would.
    if (m_loadPending)
        loadNow();
    m_loading.whenDone(context, std::move(then));
}

void VLBayes::load(const QString &path, const QString &startPath) {
    install(readState(path, startPath));
}

ExportedData *VLBayes::readState(const QString &path, const QString &startPath) {
    ExportedData *data = newData("VLBayes::loadState");
    if (data == nullptr)
        return nullptr;
    const char *error = readInto(path, data);
    if (error == nullptr)
        return data;
    std::fprintf(stderr, "VLBayes::loadState: failed to load data: %s\n", error);

    if (QFileInfo::exists(path)) {
        // The user's training is in that file; keep it aside before the next save writes a
        // fresh file over it.
        const QByteArray file = encodedPath(path);
        const QByteArray bad = encodedPath(path + QLatin1String(".bad"));
        if (std::rename(file.constData(), bad.constData()) == 0)
            std::fprintf(stderr, "VLBayes::loadState: kept the unreadable state as %s\n", bad.constData());
        else
            std::fprintf(stderr, "VLBayes::loadState: cannot rename %s to %s: %s\n", file.constData(),
                         bad.constData(), std::strerror(errno));
        // Whatever the failed load left, the fallback starts from fresh data.
        destroyTrainingData(data);
        data = newData("VLBayes::loadState");
        if (data == nullptr)
            return nullptr;
    }

    if (startPath.isEmpty())
        return data;
    error = readInto(startPath, data);
    if (error != nullptr) {
        std::fprintf(stderr, "VLBayes::loadState: failed to load orig: %s\n", error);
        destroyTrainingData(data);
        data = newData("VLBayes::loadState");
    }
    return data;
}

void VLBayes::saveState() {
    loadNow();
    if (m_saving.busy()) {
        // One save after the one under way, once what was held for it is trained.
        m_saveAsked = true;
        return;
    }
    if (!m_dirty || m_data == nullptr)
        return;
    startSave(false);
}

void VLBayes::startSave(bool now) {
    m_dirty = false;
    m_saveAsked = false;
    // The folder is the one of the call; the path is the save's from here on.
    m_saving.change([this, path = encodedPath(statePath())] { m_savePath = path; });
    if (now) {
        m_saving.writeNow();
        return;
    }
    // A save under way when the program ends is finished, and what changed since is saved.
    static const bool saveAtExit = (qAddPostRoutine([] { self().finishSaving(); }), true);
    Q_UNUSED(saveAtExit);
    m_saving.writeLater();
}

bool VLBayes::writeState() {
    // Saving changes no count; the error text it writes is the save's alone, as no load or
    // other save of this data runs meanwhile.
    const std::shared_lock lock(m_dataLock);
    if (m_data == nullptr)
        return true;
    const char *error = nullptr;
    if (!guarded("VLBayes::saveState",
                 [&] { error = saveTrainedData(m_savePath.constData(), m_data, nullptr, 0); }))
        error = "exception while saving";
    m_saveError = error != nullptr ? QByteArray(error) : QByteArray();
    return error == nullptr;
}

void VLBayes::stateWritten(bool ok) {
    if (!ok) {
        std::fprintf(stderr, "VLBayes::saveState: %s\n", m_saveError.constData());
        m_dirty = true;
    }
    // What was trained while the save read the data.
    std::deque<HeldTraining> held;
    held.swap(m_heldTraining);
    for (const HeldTraining &training : held)
        trainText(training.text, training.isJunk, training.untrain);
    if (std::exchange(m_saveAsked, false) && m_dirty && m_data != nullptr)
        startSave(false);
}

void VLBayes::finishSaving() {
    m_saving.finish();
    if (m_dirty && m_data != nullptr)
        startSave(true);
}

void VLBayes::trainEMail(const DataEmailMessage &message, bool isJunk, bool untrain) {
    loadNow();
    if (m_data == nullptr) {
        std::fprintf(stderr, "VLBayes::trainEMail: no training data loaded; message %s not trained\n",
                     message.uid.toUtf8().constData());
        return;
    }
    const QByteArray text = messageText(message);
    if (m_saving.busy()) {
        m_heldTraining.push_back({text, isJunk, untrain});
        return;
    }
    trainText(text, isJunk, untrain);
}

void VLBayes::trainText(const QByteArray &text, bool isJunk, bool untrain) {
    const Exclusive lock(m_dataLock);
    ++m_generation;
    guarded("VLBayes::trainEMail", [&] { train(m_data, isJunk, untrain, text.constData()); });
    m_dirty = true;
}

int VLBayes::evaluateEMail(const DataEmailMessage &message, float &prob) {
    prob = 0.0f;
    loadNow();
    if (m_data == nullptr) {
        // Asked for every message: say it once.
        static bool told = false;
        if (!told)
            std::fprintf(stderr,
                         "VLBayes::evaluateEMail: no training data loaded; every message is undecided\n");
        told = true;
        return Undecided;
    }
    unsigned int counted = 0;
    float score = 0.0f;
    std::optional<VLBayesAhead::Result> ahead;
    if (m_ahead)
        ahead = m_ahead->take(message.headers, message.body_);
    if (ahead && ahead->generation == m_generation) {
        ++m_takenAhead;
        if (!ahead->ok)
            return Undecided;
        score = ahead->score;
        counted = ahead->counted;
    } else {
        const QByteArray text = messageText(message);
        if (!guarded("VLBayes::evaluateEMail",
                     [&] { score = evaluateWithEvidence(m_data, text.constData(), &counted); }))
            return Undecided;
    }
    prob = score;
    // A score without a single telling token is the shift alone, not a judgement.
    if (counted == 0)
        return Undecided;
    if (prob >= kJunkFrom)
        return Junk;
    if (prob <= kLegitimateUpTo)
        return Legitimate;
    return Undecided;
}

void VLBayes::evaluateAhead(const DataEmailMessage &message, int lane) {
    if (QCoreApplication::instance() == nullptr)
        return;
    loadInBackground();
    if (m_loading.busy()) {
        // Asked for once the data is in; past the worker's bound the oldest go, as there.
        if (m_held.size() >= VLBayesAhead::kMaxJobs)
            m_held.pop_front();
        m_held.push_back({message.headers, message.body_, lane});
        return;
    }
    // No thread for the read: done here, as any need would.
    loadNow();
    submitAhead(message.headers, message.body_, lane);
}

void VLBayes::submitAhead(const QString &headers, const QString &body, int lane) {
    if (m_data == nullptr)
        return;
    if (!m_ahead) {
        if (m_aheadFailed)
            return;
        const auto evaluate = [this](const QString &jobHeaders, const QString &jobBody) {
            VLBayesAhead::Result result;
            // Nothing may leave the worker's thread: a failure is an undecided verdict.
            guarded("VLBayes::evaluateAhead", [&] {
                const QByteArray text = messageText(jobHeaders, jobBody);
                const std::shared_lock lock(m_dataLock);
                result.generation = m_generation;
                if (m_data != nullptr)
                    result.ok = guarded("VLBayes::evaluateAhead", [&] {
                        result.score = evaluateWithEvidence(m_data, text.constData(), &result.counted);
                    });
            });
            return result;
        };
        // Without a thread of its own every verdict is worked out in its scan, as before.
        if (!guarded("VLBayes::evaluateAhead", [&] { m_ahead = std::make_unique<VLBayesAhead>(evaluate); })) {
            m_aheadFailed = true;
            return;
        }
        // The worker's thread ends with the application, before anything it uses goes.
        qAddPostRoutine([] { self().stopAhead(); });
    }
    m_ahead->submit(headers, body, lane);
}

void VLBayes::forgetAhead(const DataEmailMessage &message) {
    // As the worker does: the message's job goes, and those asked before it in its lane.
    const auto held = std::find_if(m_held.begin(), m_held.end(), [&message](const HeldJob &job) {
        return job.headers.constData() == message.headers.constData() &&
               job.headers.size() == message.headers.size() &&
               job.body.constData() == message.body_.constData() && job.body.size() == message.body_.size();
    });
    if (held != m_held.end()) {
        const int lane = held->lane;
        const auto through = std::next(held);
        m_held.erase(
            std::remove_if(m_held.begin(), through, [lane](const HeldJob &job) { return job.lane == lane; }),
            through);
    }
    if (m_ahead)
        m_ahead->forget(message.headers, message.body_);
}

std::size_t VLBayes::pendingAhead() const {
    return m_held.size() + (m_ahead ? m_ahead->pending() : 0);
}

bool VLBayes::aheadIdle() const {
    return m_held.empty() && (!m_ahead || m_ahead->idle());
}

void VLBayes::stopAhead() {
    m_ahead.reset();
}
