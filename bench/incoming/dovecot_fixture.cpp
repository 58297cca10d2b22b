// Starts the test Dovecot with one user whose mailbox holds N messages, prints where it
// listens, and keeps it running until its standard input closes. The messages are made up,
// or taken in turn from the corpus folder given (the data folder of scripts/fetch-corpus.sh:
// its ham and spam folders, over again until there are N).
//
//   vl_dovecot_fixture N [CORPUS]
//   -> HOST POP3 POP3S IMAP IMAPS USER PASSWORD CAFILE

#include "DovecotServer.h"
#include "TestCA.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>

#include <cstdio>
#include <unistd.h>

namespace {

QList<QByteArray> corpusMessages(const QString &corpus) {
    QList<QByteArray> out;
    for (const char *folder : {"easy-ham-1", "spam-1", "hard-ham-1", "spam-2", "easy-ham-2"}) {
        const QDir dir(corpus + u'/' + QLatin1String(folder));
        for (const QString &name : dir.entryList({QStringLiteral("*.txt")}, QDir::Files, QDir::Name)) {
            QFile f(dir.filePath(name));
            if (f.open(QIODevice::ReadOnly))
                out << f.readAll();
        }
    }
    return out;
}

} // namespace

int main(int argc, char **argv) {
    QCoreApplication app(argc, argv);
    const int count = argc > 1 ? std::atoi(argv[1]) : 10000;
    auto &server = vltest::DovecotServer::instance();
    server.addUser(QStringLiteral("bench"), QStringLiteral("bench-pw"));
    QList<QByteArray> messages;
    if (argc > 2) {
        const QList<QByteArray> corpus = corpusMessages(QString::fromLocal8Bit(argv[2]));
        if (corpus.isEmpty()) {
            std::fprintf(stderr, "vl_dovecot_fixture: no messages in %s\n", argv[2]);
            return 2;
        }
        for (int i = 0; i < count; ++i)
            messages.append(corpus.at(i % corpus.size()));
    }
    QByteArray body;
    for (int line = 1; line <= 40; ++line)
        body +=
            "This is line " + QByteArray::number(line) + " of an ordinary message body, some words long.\r\n";
    for (int i = int(messages.size()); i < count; ++i)
        messages.append("From: Sender " + QByteArray::number(i) + " <s" + QByteArray::number(i) +
                        "@example.org>\r\nTo: bench@example.org\r\nSubject: Message " +
                        QByteArray::number(i) + "\r\nMessage-ID: <" + QByteArray::number(i) +
                        "@example.org>\r\n\r\n" + body);
    vltest::fillMaildir(server.maildir(QStringLiteral("bench")), messages);
    std::printf("%s %d %d %d %d bench bench-pw %s\n", qPrintable(server.host()), server.pop3Port(),
                server.pop3sPort(), server.imapPort(), server.imapsPort(),
                qPrintable(vltest::TestCA::instance().caFile()));
    std::fflush(stdout);
    char buf[256];
    while (::read(0, buf, sizeof buf) > 0) {
    }
    return 0;
}
