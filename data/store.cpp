/*
 * Connects one record to its file in the data folder. Loading tries the current file first, then
 * the backup, then a file from the old base in the home folder. Saving goes through saveToStore,
 * either at once or when the single-shot timer fires after saveDelayed. m_changed is set by
 * setChanged, by an import and when preSaveToStore reports a change, and nothing here clears it.
 * So after the first change, every later save writes the file again.
 */
#include "store.h"

#include "data.h"

#include <QDir>
#include <QDomDocument>
#include <QFile>

#include <climits>
#include <cstdio>

namespace {

// A function-local static is set up on first use, so every Store and the static setters see one
// folder without any global initialisation order to worry about.
QString &dataFolder() {
    static QString folder = QStringLiteral("./");
    return folder;
}

} // namespace

Store::Store(const QString &folder, const QString &name, Data *record)
    : m_name(name), m_file(folder, name), m_record(record) {
    // Single-shot, so a run of saveDelayed calls ends in one write and not in repeated ones.
    m_timer.setSingleShot(true);
    connect(&m_timer, &QTimer::timeout, this, &Store::saveToStore);
}

Store::~Store() = default;

void Store::print() const {
    m_record->print(0);
}

QString Store::dataDir() {
    return dataFolder();
}

void Store::setDataDir(const QString &folder) {
    // File names are appended to the folder directly, so it ends in exactly one '/'.
    QString normal = folder.isEmpty() ? QStringLiteral(".") : folder;
    // Trailing slashes are stripped before exactly one is added back: "/tmp/x//" becomes
    // "/tmp/x/", "" becomes "./", and "/" becomes "/".
    while (normal.endsWith(u'/'))
        normal.chop(1);
    dataFolder() = normal + u'/';
}

bool Store::loadFromStore(const QString &oldBase) {
    for (VLFile::State which : {VLFile::Current, VLFile::Backup}) {
        // The path is only used to say why a file that exists could not be opened; a file that
        // does not exist is skipped without a message.
        const QString path = m_file.path(which == VLFile::Backup ? ".bak" : ".vlp");
        if (m_file.openRead(which)) {
            const QString result = m_record->loadFromFile(*m_file.file());
            m_file.closeRead();
            // A null result means the record was read. Any other text is logged, and the loop goes
            // on to the backup.
            if (result.isNull())
                return true;
            fprintf(stderr, "Store::loadFromStore: %s\n", qPrintable(result));
        } else if (QFile::exists(path)) {
            fprintf(stderr, "Store::loadFromStore: %s: cannot open\n", qPrintable(path));
        }
    }
    if (!oldBase.isEmpty()) {
        const QString path =
            QStringLiteral("%1/.brindlecot/Velloran/data/%2.vlp").arg(QDir::home().path(), oldBase);
        // An imported record is marked changed and saved at once, so the next load finds the
        // current file and does not import again.
        if (importFile(path)) {
            fprintf(stderr, "Store::loadFromStore: %s: imported\n", qPrintable(oldBase));
            m_changed = true;
            saveToStore();
            return true;
        }
    }
    return false;
}

bool Store::importFile(const QString &path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return false;
    QDomDocument document;
    // The file is parsed without namespace processing. A file that cannot be opened or parsed
    // leaves the record as it was and returns false.
    if (!document.setContent(&file, false))
        return false;
    m_record->import(document.documentElement());
    return true;
}

QString Store::saveToStore() {
    fprintf(stderr, "Store::saveToFile: m_changed=%d\n", m_changed ? 1 : 0);
    // Stopping the timer keeps a pending delayed save from writing a second time after this direct
    // call.
    m_timer.stop();
    if (m_record->preSaveToStore())
        m_changed = true;
    if (!m_changed)
        return QString();
    if (qEnvironmentVariableIsSet("VL_NO_SAVE"))
        return QString();
    const QString error = write();
    emit written(error);
    return error;
}

QString Store::write() {
    const QString failed = QStringLiteral("%1: cannot save").arg(m_name);
    if (!m_file.openWrite())
        return failed;
    const QString result = m_record->saveToFile(*m_file.file());
    if (!result.isNull()) {
        fprintf(stderr, "Store::saveToStore: %s\n", qPrintable(result));
        m_file.closeWrite(false);
        return failed;
    }
    if (!m_file.closeWrite(true))
        return failed;
    return QString();
}

void Store::saveDelayed(unsigned int ms) {
    fprintf(stderr, "Store::saveDelayed: delay=%d m_changed=%d\n", int(ms), m_changed ? 1 : 0);
    if (m_changed)
        m_timer.start(int(qMin(ms, unsigned(INT_MAX))));
}

void Store::setChanged(bool emitChanged) {
    fprintf(stderr, "Store::setChanged: called: ec=%d\n", emitChanged ? 1 : 0);
    m_changed = true;
    if (emitChanged)
        emit changed();
}
