/*
 * Builds the SOAP messages for the Tallowmark service and reads its answer. For a message text it
 * computes three fingerprints: a byte sum, an MD5 hex digest and a SignatureAlgorithm signature.
 * tmMakeSignature wraps these as one request entry, and tmMakeSOAPRequest puts that entry in a
 * contentCheck envelope. tmMakeSOAPReport instead uploads the whole text, escaped. tmGetResponse
 * reports whether a status element in the reply says found.
 */
#include "TMEnvelope.h"

#include "cfsanalysis/SignatureAlgorithm.h"
#include "mailanalysis/MessageTextParser.h"
#include "proto/hmac_md5.h"

#include <QXmlStreamReader>

#include <cstdint>
#include <cstdio>
#include <exception>
#include <string>

namespace {

const char kEnvelopeNs[] = "http://schemas.xmlsoap.org/soap/envelope/";
const char kXsdNs[] = "http://www.w3.org/2001/XMLSchema";
const char kXsiNs[] = "http://www.w3.org/2001/XMLSchema-instance";
const char kEncodingNs[] = "http://schemas.xmlsoap.org/soap/encoding/";

QString spaces(int indent) {
    // A negative indent gives no spaces.
    return QString(qMax(indent, 0), QLatin1Char(' '));
}

QString attribute(const char *name, const char *value) {
    return QStringLiteral(" %1=\"%2\"").arg(QLatin1String(name), QLatin1String(value));
}

QString namespaceAttributes() {
    return attribute("xmlns:SOAP-ENV", kEnvelopeNs) + attribute("xmlns:xsd", kXsdNs) +
           attribute("xmlns:xsi", kXsiNs) + attribute("xmlns:cfs", kTMGatewayNamespace) +
           attribute("xmlns:SOAP-ENC", kEncodingNs);
}

// These are the character ranges of the XML 1.0 Char production. tmEscapeText drops anything
// outside them, such as 0x01 or a lone surrogate.
bool allowedInXml(char32_t c) {
    return c == 0x9 || c == 0xA || c == 0xD || (c >= 0x20 && c <= 0xD7FF) || (c >= 0xE000 && c <= 0xFFFD) ||
           (c >= 0x10000 && c <= 0x10FFFF);
}

} // namespace

// The value is inserted as given, so it must hold no markup characters. Name "digest", value "ab",
// indent 2 and type "string" give two spaces, then <digest xsi:type="xsd:string">ab</digest> and a
// newline.
QString tmMakeSOAPValue(const QString &name, const QString &value, int indent, const char *type) {
    return QStringLiteral("%1<%2 xsi:type=\"xsd:%3\">%4</%5>\n")
        .arg(spaces(indent), name, QLatin1String(type), value, name);
}

QString tmMakeSOAPValue(const QString &name, int value, int indent, const char *type) {
    return tmMakeSOAPValue(name, QString::number(value), indent, type);
}

// Each code unit up to 0xff is added as a signed byte, so units from 0x80 up count as negative and
// wrap the unsigned sum; units above 0xff are skipped. For example, "Aé" gives 65 + (-23) = 42. A
// sum of 0, as for empty text, returns an empty string.
QString tmChecksum(const QString &text) {
    std::uint64_t sum = 0;
    for (const QChar c : text) {
        if (c.unicode() <= 0xff)
            sum +=
                static_cast<std::uint64_t>(static_cast<std::int64_t>(static_cast<std::int8_t>(c.unicode())));
    }
    return sum == 0 ? QString() : QString::number(sum);
}

QString tmDigest(const QString &text) {
    // The digest covers only the text before the first NUL character.
    QByteArray bytes = text.toLatin1();
    const qsizetype nul = bytes.indexOf('\0');
    if (nul >= 0)
        bytes.truncate(nul);
    unsigned char digest[16];
    unsigned char hex[33];
    md5_digest(reinterpret_cast<const unsigned char *>(bytes.constData()), static_cast<int>(bytes.size()),
               digest);
    CvtHex(digest, hex);
    // Only the first 32 characters of the converted buffer are used.
    return QString::fromLatin1(reinterpret_cast<const char *>(hex), 32);
}

QString tmSignature(const QString &text) {
    SignatureAlgorithm algorithm(true);
    try {
        MessageTextParser parser(algorithm);
        const QByteArray bytes = text.toLatin1();
        qsizetype start = 0;
        // Each line is passed in without its line feed or trailing carriage return. For example,
        // "a\r\nb\n" feeds "a", then "b", then an empty final line.
        for (;;) {
            const qsizetype end = bytes.indexOf('\n', start);
            qsizetype stop = end < 0 ? bytes.size() : end;
            const qsizetype next = stop + 1;
            if (stop > start && bytes[stop - 1] == '\r')
                --stop;
            parser.inputLine(std::string(bytes.constData() + start, static_cast<size_t>(stop - start)));
            if (end < 0)
                break;
            start = next;
        }
        parser.inputFinished();
    } catch (const std::exception &e) {
        // The parsers only throw on misuse; the counters gathered so far still describe the text.
        std::fprintf(stderr, "tmSignature: %s\n", e.what());
    }
    // The signature is read even after an exception, so a signature always comes back.
    return QString::fromStdString(algorithm.getSignatureHex());
}

TMFingerprints TMFingerprints::of(const QString &text) {
    // All three fingerprints are kept as Latin-1 bytes.
    return {tmChecksum(text).toLatin1(), tmDigest(text).toLatin1(), tmSignature(text).toLatin1()};
}

QString tmMakeSignature(int entryId, int indent, const TMFingerprints &fingerprints) {
    // Child elements are indented two spaces deeper than the i element that encloses them.
    const int inner = indent + 2;
    return spaces(indent) + QStringLiteral("<i>\n") +
           tmMakeSOAPValue(QStringLiteral("requestEntryID"), entryId, inner, "int") +
           tmMakeSOAPValue(QStringLiteral("checksum"), QString::fromLatin1(fingerprints.checksum), inner,
                           "int") +
           tmMakeSOAPValue(QStringLiteral("digest"), QString::fromLatin1(fingerprints.digest), inner,
                           "string") +
           tmMakeSOAPValue(QStringLiteral("signature"), QString::fromLatin1(fingerprints.signature), inner,
                           "string") +
           spaces(indent) + QStringLiteral("</i>\n");
}

QString tmMakeSignature(int entryId, int indent, QString text) {
    return tmMakeSignature(entryId, indent, TMFingerprints::of(text));
}

QString tmMakeSOAPRequest(const QString &text) {
    return tmMakeSOAPRequest(TMFingerprints::of(text));
}

// The array type declares one entry, which matches the single entry with ID 0 written below it.
QString tmMakeSOAPRequest(const TMFingerprints &fingerprints) {
    QString out;
    out += QStringLiteral("<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?>\n");
    out += QStringLiteral("<SOAP-ENV:Envelope") + namespaceAttributes() +
           attribute("SOAP-ENV:encodingStyle", kTMEncodingStyle) + QStringLiteral(">\n");
    out += QStringLiteral("  <SOAP-ENV:Body>\n");
    out += QStringLiteral("    <ns1:contentCheck xmlns:ns1=\"Content\">\n");
    out += tmMakeSOAPValue(QStringLiteral("anonymizerVersion"), 101, 6, "int");
    out += tmMakeSOAPValue(QStringLiteral("categoriesVersion"), 0, 6, "int");
    out +=
        tmMakeSOAPValue(QStringLiteral("signatureVersion"), SignatureAlgorithm::ALGORITHM_VERSION, 6, "int");
    out += QStringLiteral("      <contentChecks xsi:type=\"SOAP-ENC:Array\" "
                          "SOAP-ENC:arrayType=\"cfs:ContentCheckRequestEntry[1]\">\n");
    out += tmMakeSignature(0, 8, fingerprints);
    out += QStringLiteral("      </contentChecks>\n");
    out += QStringLiteral("    </ns1:contentCheck>\n");
    out += QStringLiteral("  </SOAP-ENV:Body>\n");
    out += QStringLiteral("</SOAP-ENV:Envelope>\n");
    return out;
}

QString tmEscapeText(const QString &text) {
    QString out;
    out.reserve(text.size() + text.size() / 16);
    // The loop's increment skips the low half of a surrogate pair. A high surrogate without a
    // partner has no valid code point and is dropped. For example, "a<b" becomes "a&lt;b".
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text[i];
        char32_t code = c.unicode();
        int units = 1;
        if (c.isHighSurrogate() && i + 1 < text.size() && text[i + 1].isLowSurrogate()) {
            code = QChar::surrogateToUcs4(c, text[i + 1]);
            units = 2;
        }
        // "&" first: it would otherwise start an entity the server cannot read.
        if (code == U'&')
            out += QLatin1String("&amp;");
        else if (code == U'<')
            out += QLatin1String("&lt;");
        else if (code == U'>')
            out += QLatin1String("&gt;");
        else if (allowedInXml(code))
            out += text.mid(i, units);
        i += units - 1;
    }
    return out;
}

QString tmMakeSOAPReport(const QString &text) {
    QString out;
    out += QStringLiteral("<SOAP-ENV:Envelope") + attribute("SOAP-ENV:encodingStyle", kTMEncodingStyle) +
           namespaceAttributes() + QStringLiteral(">\n");
    out += QStringLiteral("  <SOAP-ENV:Body>\n");
    out += QStringLiteral("    <ns1:uploadContent xmlns:ns1=\"Upload\">\n");
    out += tmMakeSOAPValue(QStringLiteral("anonymizerVersion"), 101, 6, "int");
    // Only the content body is escaped; the rest of the envelope is fixed text.
    out += QStringLiteral("      <contentBody xsi:type=\"xsd:string\">") + tmEscapeText(text) +
           QStringLiteral("      </contentBody>\n");
    out += QStringLiteral("    </ns1:uploadContent>\n");
    out += QStringLiteral("  </SOAP-ENV:Body>\n");
    out += QStringLiteral("</SOAP-ENV:Envelope>\n");
    return out;
}

bool tmGetResponse(const QString &xml) {
    // The whole answer must be XML: a page that breaks off after a "found" is no answer.
    QXmlStreamReader reader(xml);
    bool found = false;
    while (!reader.atEnd()) {
        const QXmlStreamReader::TokenType token = reader.readNext();
        // After a match, the rest of the reply is still read to the end, so a later parse error is
        // caught.
        if (found || token != QXmlStreamReader::StartElement || reader.name() != QLatin1String("status"))
            continue;
        // Text inside nested elements counts too. " FOUND " matches after trimming and
        // lowercasing.
        const QString value = reader.readElementText(QXmlStreamReader::IncludeChildElements);
        if (value.trimmed().toLower() == QLatin1String("found"))
            found = true;
    }
    return found && !reader.hasError();
}
