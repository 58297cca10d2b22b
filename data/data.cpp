/*
 * Implements the shared base of every persistent record. It hands out a serial tag per record and
 * provides DOM helpers that find or replace child elements. Scalar members map to attributes
 * through matching storeItem, setupItem and checkItem overloads, and checkItem texts are filtered
 * and printed by showErrors. Log lines are read and split at '&' into views or copies. A record
 * file is written from the bytes RecordXml::recordFile builds. Reading one clears the record,
 * parses the file through the virtual setupFromFile into setup(), and clears again on failure.
 */
#include "data.h"
#include "data_line_p.h"

#include "record_xml_p.h"
#include "trial/trial_runner.h"

#include <QDomDocument>
#include <QFile>

#include <atomic>
#include <cstdio>
#include <cstring>

namespace {

// Serial tags only grow; kept unsigned so that running past INT_MAX wraps instead of
// overflowing. Records are also made off the application's thread (the mail log read on a
// thread of its own), so taking a tag is atomic.
std::atomic<unsigned> s_nextTag{1};

// Each byte becomes the character of the same code point.
QString name16(const char *name) {
    return QString::fromLatin1(name);
}

// Example: mismatch("size", "3", "4") gives "size: got [3] expected [4]".
QString mismatch(const char *name, const QString &got, const QString &expected) {
    return QStringLiteral("%1: got [%2] expected [%3]").arg(name16(name), got, expected);
}

// The key is the first non-empty piece before a ':'. The heading is printed just before the first
// text that is not ignored, so nothing at all is printed when every text is ignored or the list is
// empty.
void reportErrors(const QByteArray &heading, const QStringList &errors, const QStringList &ignored) {
    bool headed = false;
    for (const QString &text : errors) {
        const QStringList pieces = text.split(u':', Qt::SkipEmptyParts);
        const QString key = pieces.isEmpty() ? QString() : pieces.first();
        if (ignored.contains(key))
            continue;
        if (!headed) {
            fputs(heading.constData(), stderr);
            headed = true;
        }
        fprintf(stderr, "        %s\n", text.toUtf8().constData());
    }
}

} // namespace

// fetch_add returns the value before the increment, so the first record gets 1. Relaxed order is
// enough because only the counter's own value is used.
Data::Data() : tag_(int(s_nextTag.fetch_add(1, std::memory_order_relaxed))), name("Data") {}

Data::~Data() = default;

void Data::import(const QDomElement &) {
    fprintf(stderr, "Data::import: called for '%s'\n", name);
}

bool Data::preSaveToStore() {
    return false;
}

// ---------------------------------------------------------------- DOM helpers

QDomElement Data::makeElement(QDomElement parent, const char *name) {
    // Reuses an existing element, so storing a sub-record twice into the same parent does not add
    // a second child.
    QDomElement found = findElement(parent, name);
    if (!found.isNull())
        return found;
    QDomElement created = parent.ownerDocument().createElement(name16(name));
    parent.appendChild(created);
    return created;
}

QDomElement Data::findElement(const QDomElement &parent, const char *name) {
    const QString tag = name16(name);
    for (QDomNode n = parent.firstChild(); !n.isNull(); n = n.nextSibling()) {
        if (n.isElement() && n.toElement().tagName() == tag)
            return n.toElement();
    }
    return QDomElement();
}

void Data::makeText(QDomElement parent, const char *name, const QString &text) {
    // Only the first matching child is removed, and the new one goes last. A second child of the
    // same name stays, and the element's position among its siblings changes.
    const QDomElement old = findElement(parent, name);
    if (!old.isNull())
        parent.removeChild(old);
    QDomDocument document = parent.ownerDocument();
    QDomElement element = document.createElement(name16(name));
    element.appendChild(document.createTextNode(text));
    parent.appendChild(element);
}

QString Data::getText(const QDomElement &parent, const char *name) {
    const QDomElement element = findElement(parent, name);
    if (element.isNull())
        return QString();
    const QDomNode first = element.firstChild();
    // Only the first child node is read, so a text split over several nodes yields just its first
    // part.
    return first.isNull() ? QString() : first.nodeValue();
}

// Appends views into the caller's buffer, so the fields stay valid only while that buffer lives
// unchanged. Example: "a&&b\n" with length 5 has its LF replaced by NUL, end becomes 4, and the
// fields are "a", "" and "b".
void DataLine::splitLine(char *line, long length, QList<QByteArrayView> &fields) {
    long end = 0;
    if (line && length > 0) {
        if (line[length - 1] == '\n')
            line[length - 1] = '\0';
        // memchr is bounded by length, so a buffer without a NUL is never read past its end.
        const void *nul = std::memchr(line, '\0', size_t(length));
        end = nul ? static_cast<const char *>(nul) - line : length;
    }
    // Room for every field at once: the stores read tens of thousands of lines at start-up,
    // and growing the list field by field cost a reallocation each time.
    qsizetype separators = 0;
    for (long i = 0; i < end; ++i)
        separators += line[i] == '&' ? 1 : 0;
    fields.reserve(fields.size() + separators + 1);
    long start = 0;
    for (long i = 0; i < end; ++i) {
        if (line[i] == '&') {
            fields.append(QByteArrayView(line + start, i - start));
            start = i + 1;
        }
    }
    // The last field is always appended, so n separators give n + 1 fields. A null line gives one
    // empty field.
    fields.append(line ? QByteArrayView(line + start, end - start) : QByteArrayView(""));
}

// Copies each view into its own QByteArray, so the fields outlive the buffer.
void Data::splitLine(char *line, long length, QList<QByteArray> &fields) {
    QList<QByteArrayView> views;
    DataLine::splitLine(line, length, views);
    fields.reserve(fields.size() + views.size());
    for (const QByteArrayView view : std::as_const(views))
        fields.append(QByteArray(view.data(), view.size()));
}

qint64 Data::readLine(QIODevice &file, char *buffer, qint64 size) {
    const qint64 got = file.readLine(buffer, size);
    // QIODevice::readLine returns -1 both at the end of the data and on an error, and atEnd tells
    // the two apart.
    if (got < 0)
        return file.atEnd() ? 0 : LineReadError;
    // Example: with size 10, a 20-byte line yields 9 bytes without an LF. The rest is then drained
    // in chunks until a chunk ends in LF or nothing more can be read, and LineTooLong is returned.
    // A last line without an LF is returned as it is because atEnd is true.
    if (got > 0 && buffer[got - 1] != '\n' && !file.atEnd()) {
        char rest[1024];
        qint64 more;
        while ((more = file.readLine(rest, sizeof rest)) > 0 && rest[more - 1] != '\n') {
        }
        return LineTooLong;
    }
    return got;
}

// ---------------------------------------------------------------- member conventions

void Data::storeItem(QDomElement element, const char *name, bool value) {
    storeItem(element, name, QString::number(value ? 1 : 0));
}

void Data::storeItem(QDomElement element, const char *name, int value) {
    storeItem(element, name, QString::number(value, 10));
}

void Data::storeItem(QDomElement element, const char *name, long value) {
    storeItem(element, name, QString::number(value, 10));
}

void Data::storeItem(QDomElement element, const char *name, const QString &value) {
    const QString attribute = name16(name);
    // noteAttribute records this attribute's place in the writing order that the record file
    // keeps.
    element.setAttribute(attribute, value);
    RecordXml::noteAttribute(element, attribute);
}

void Data::storeItem(QDomElement element, const char *name, const char *value) {
    storeItem(element, name, QString::fromUtf8(value));
}

void Data::storeItem(QDomElement element, const char *name, const QStringList &value) {
    storeItem(element, name, value.join(u'|'));
}

void Data::setupItem(const QDomElement &element, const char *name, bool &value) {
    // A text that is not a number converts to 0 and reads as false, while "2" reads as true.
    value = element.attribute(name16(name)).toInt(nullptr, 10) != 0;
}

void Data::setupItem(const QDomElement &element, const char *name, int &value) {
    // An absent or unparseable attribute reads as 0.
    value = element.attribute(name16(name)).toInt(nullptr, 10);
}

void Data::setupItem(const QDomElement &element, const char *name, long &value) {
    value = element.attribute(name16(name)).toLong(nullptr, 10);
}

void Data::setupItem(const QDomElement &element, const char *name, QString &value) {
    value = element.attribute(name16(name));
}

void Data::setupItem(const QDomElement &element, const char *name, QStringList &value) {
    value = element.attribute(name16(name)).split(u'|', Qt::SkipEmptyParts);
}

// ---------------------------------------------------------------- checks

void Data::checkItem(const QDomElement &element, const char *name, const QString &value,
                     QStringList &errors) {
    // QString compares a null and an empty text as equal, which is what is wanted here.
    const QString stored = element.attribute(name16(name));
    if (value != stored)
        errors.append(mismatch(name, value, stored));
}

void Data::checkItem(const QDomElement &element, const char *name, const char *value, QStringList &errors) {
    checkItem(element, name, QString::fromUtf8(value), errors);
}

void Data::checkItem(const QDomElement &element, const char *name, bool value, QStringList &errors) {
    // The bool is compared as an int, so a stored "2" differs from true ("got [1] expected [2]"),
    // even though setupItem would read it as true.
    checkItem(element, name, value ? 1 : 0, errors);
}

void Data::checkItem(const QDomElement &element, const char *name, int value, QStringList &errors) {
    const int stored = element.attribute(name16(name)).toInt(nullptr, 10);
    // An unparseable stored value compares as 0.
    if (value != stored)
        errors.append(mismatch(name, QString::number(value), QString::number(stored)));
}

void Data::checkItem(const QDomElement &element, const char *name, long value, QStringList &errors) {
    const long stored = element.attribute(name16(name)).toLong(nullptr, 10);
    if (value != stored)
        errors.append(mismatch(name, QString::number(value), QString::number(stored)));
}

void Data::checkItem(const QDomElement &element, const char *name, const QStringList &value,
                     QStringList &errors) {
    const QString text = element.attribute(name16(name));
    // The comparison is between lists, so a stored "a||b" equals {"a", "b"} even though the texts
    // differ.
    if (value != text.split(u'|', Qt::SkipEmptyParts))
        errors.append(mismatch(name, value.join(u'|'), text));
}

void Data::checkText(const QDomElement &element, const char *name, const QString &value,
                     QStringList &errors) {
    // Every child with that tag is compared, so each differing duplicate adds an error. Without
    // any such child, nothing is reported even if the value is not empty.
    const QString tag = name16(name);
    for (QDomNode n = element.firstChild(); !n.isNull(); n = n.nextSibling()) {
        if (!n.isElement() || n.toElement().tagName() != tag)
            continue;
        const QDomNode first = n.firstChild();
        const QString stored = first.isNull() ? QString() : first.nodeValue();
        // Unlike attributes, a null text and an empty one differ here.
        if (stored.isNull() != value.isNull() || stored != value)
            errors.append(mismatch(name, value, stored));
    }
}

// ---------------------------------------------------------------- debug print

void Data::printItem(int indent, const char *name, bool value) {
    // "%*s" pads the empty string to indent + 4 spaces.
    fprintf(stderr, "%*s%s: %d\n", indent + 4, "", name, value ? 1 : 0);
}

void Data::printItem(int indent, const char *name, int value) {
    fprintf(stderr, "%*s%s: %d\n", indent + 4, "", name, value);
}

void Data::printItem(int indent, const char *name, long value) {
    fprintf(stderr, "%*s%s: %ld\n", indent + 4, "", name, value);
}

void Data::printItem(int indent, const char *name, const QString &value) {
    // Characters outside Latin-1 print as '?'.
    fprintf(stderr, "%*s%s: %s\n", indent + 4, "", name, value.toLatin1().constData());
}

void Data::printItem(int indent, const char *name, const char *value) {
    printItem(indent, name, QString::fromUtf8(value));
}

void Data::printItem(int indent, const char *name, const QStringList &value) {
    printItem(indent, name, value.join(u','));
}

// ---------------------------------------------------------------- error report

void Data::showErrors(const char *label, const QStringList &errors, const QStringList &ignored) {
    reportErrors(QByteArray("Errors: ") + label + ":\n", errors, ignored);
}

void Data::showErrors(TrialRunner &runner, const char *label, const QStringList &errors,
                      const QStringList &ignored) {
    reportErrors(QByteArray("Errors: ") + label + ": " + runner.tag().toLatin1() + "\n", errors, ignored);
}

// ---------------------------------------------------------------- record files

QString Data::saveToFile(QFile &file) const {
    const QByteArray bytes = RecordXml::recordFile(*this);
    // A short write must not pass for success: the caller would commit a cut-off file.
    if (file.write(bytes) != bytes.size() || !file.flush()) {
        fprintf(stderr, "Data::saveToFile: %s: %s\n", qPrintable(file.fileName()),
                qPrintable(file.errorString()));
        return QStringLiteral("%1: cannot save").arg(file.fileName());
    }
    return QString();
}

QString Data::loadFromFile(QFile &file) {
    // The record is cleared before parsing and again on failure, so a failed load never leaves
    // part of a file behind.
    clear();
    if (!setupFromFile(file)) {
        clear();
        return QStringLiteral("%1: cannot parse").arg(file.fileName());
    }
    return QString();
}

bool Data::setupFromFile(QFile &file) {
    QDomDocument document;
    // Namespace processing is off. The root is handed to setup whatever its tag name is.
    if (!document.setContent(&file, false))
        return false;
    setup(document.documentElement());
    return true;
}

bool Data::setupFromDocument(const QByteArray &bytes) {
    QDomDocument document;
    if (!document.setContent(bytes, false))
        return false;
    setup(document.documentElement());
    return true;
}

QString Data::saveToFile(const QString &base, const char *extension, const QString &folder) const {
    const QString path = QStringLiteral("%1%2.%3").arg(folder, base, QString::fromLatin1(extension));
    QFile file(path);
    // The owner-only permissions apply when the open creates the file.
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate,
                   QFileDevice::ReadOwner | QFileDevice::WriteOwner))
        return QStringLiteral("%1: cannot open").arg(path);
    QString result = saveToFile(file);
    file.close();
    // close can still fail while writing buffered data. The generic message is used only when
    // saveToFile reported nothing, so an earlier message is kept.
    if (result.isNull() && file.error() != QFileDevice::NoError)
        result = QStringLiteral("%1: cannot save").arg(path);
    return result;
}

QString Data::loadFromFile(const QString &base, const char *extension, const QString &folder) {
    // The record is cleared even when the file cannot be opened.
    clear();
    // The path is plain concatenation: folder "/d/", base "x" and extension "xml" give "/d/x.xml".
    const QString path = QStringLiteral("%1%2.%3").arg(folder, base, QString::fromLatin1(extension));
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return QStringLiteral("%1: cannot open").arg(path);
    return loadFromFile(file);
}
