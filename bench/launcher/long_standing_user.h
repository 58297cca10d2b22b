#pragma once
// What the window benchmarks of a long-standing user share: a home of the run's own, a data
// folder seeded by a child run of the benchmark itself (so that the measured process starts
// with nothing read, as the program does), and the POP3 account on the tests' Dovecot that
// the checks list.

#include "data/data_account_list.h"

#include "DovecotServer.h"

#include <QCoreApplication>
#include <QList>
#include <QProcess>
#include <QString>
#include <QStringList>

#include <cstdio>

namespace benchuser {

// Settings and data under home, never the user's; the share folder is the sources'.
inline void useHome(const QString &home) {
    qputenv("HOME", home.toLocal8Bit());
    qputenv("XDG_CONFIG_HOME", (home + QStringLiteral("/.config")).toLocal8Bit());
    qputenv("XDG_RUNTIME_DIR", home.toLocal8Bit());
    qputenv("VL_SHAREDIR", VL_SOURCE_DIR "/share");
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
}

// The data folder the program reads under home.
inline QString dataFolder(const QString &home) {
    return home + QStringLiteral("/.brindlecot/Velloran2/");
}

// Runs this program again with --seed, the data folder and the arguments; false (said on
// standard error) when the child did not seed it.
inline bool seedInChild(const QString &dataDir, const QStringList &arguments, int timeoutMs) {
    QProcess seeder;
    seeder.setProcessChannelMode(QProcess::ForwardedOutputChannel);
    seeder.setStandardErrorFile(QProcess::nullDevice());
    seeder.start(QCoreApplication::applicationFilePath(),
                 QStringList{QStringLiteral("--seed"), dataDir} + arguments);
    if (seeder.waitForFinished(timeoutMs) && seeder.exitStatus() == QProcess::NormalExit &&
        seeder.exitCode() == 0)
        return true;
    std::fprintf(stderr, "%s: cannot seed %s\n", qPrintable(QCoreApplication::applicationName()),
                 qPrintable(dataDir));
    return false;
}

// The account "Bench" of the tests' Dovecot, its mailbox filled with messages.
inline DataAccount pop3Account(const QList<QByteArray> &messages) {
    auto &server = vltest::DovecotServer::instance();
    server.addUser(QStringLiteral("bench"), QStringLiteral("bench-pw"));
    vltest::fillMaildir(server.maildir(QStringLiteral("bench")), messages);
    DataAccount account;
    account.type = DataAccount::POP3;
    account.pop3.name_.name = QStringLiteral("Bench");
    account.pop3.incoming.serverAddress = server.host();
    account.pop3.incoming.userName = QStringLiteral("bench");
    account.pop3.incoming.password = QStringLiteral("bench-pw");
    account.pop3.incoming.advanced.portNumber = server.pop3Port();
    return account;
}

} // namespace benchuser
