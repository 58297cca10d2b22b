/*
 * Opens an address with a browser found in the PATH folders. Each candidate path is checked as an
 * executable file and the result is logged. A warning box on parent reports when no browser is
 * found or it cannot be started.
 */
#include "dialogs/framework/open_url.h"

#include <QFileInfo>
#include <QMessageBox>
#include <QProcess>

#include <cstdio>

namespace {

// A directory that has a browser's name fails the isFile check, so it is skipped.
bool executable(const QString &path) {
    const QFileInfo info(path);
    const bool ok = info.isFile() && info.isExecutable();
    std::fprintf(stderr, "openURL: %s: exec=%d\n", qPrintable(path), ok ? 1 : 0);
    return ok;
}

QString findBrowser() {
    QStringList dirs;
    // Empty parts are skipped, so "a::b" searches only a and b, never the current folder.
    for (const QString &dir : qEnvironmentVariable("PATH").split(QLatin1Char(':'), Qt::SkipEmptyParts))
        dirs << dir;
    static const char *const browsers[] = {"firefox", "konqueror", "mozilla", "galeon", "opera", "netscape"};
    // Folders are the outer loop. With PATH "/usr/local/bin:/usr/bin", an opera in /usr/local/bin
    // beats a firefox in /usr/bin.
    for (const QString &dir : dirs)
        for (const char *name : browsers)
            if (const QString path = dir + QLatin1Char('/') + QLatin1String(name); executable(path))
                return path;
    // None of those: whatever the desktop offers for opening addresses.
    static const char *const openers[] = {"xdg-open", "x-www-browser", "firefox-esr", "chromium"};
    // Here names are the outer loop, so an xdg-open in any folder beats an x-www-browser.
    for (const char *name : openers)
        for (const QString &dir : dirs)
            if (const QString path = dir + QLatin1Char('/') + QLatin1String(name); executable(path))
                return path;
    // An empty result makes openURL warn and open nothing.
    return {};
}

} // namespace

void openURL(QWidget *parent, const QString &url) {
    const QString browser = findBrowser();
    if (browser.isEmpty()) {
        QMessageBox::warning(parent, QStringLiteral("Velloran Pro"),
                             QStringLiteral("Cannot find a web browser!"));
        return;
    }
    if (!QProcess::startDetached(browser, {url}))
        QMessageBox::warning(parent, QStringLiteral("Velloran Pro"),
                             QStringLiteral("Cannot start web browser"));
}
