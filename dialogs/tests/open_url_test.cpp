// openURL with stand-in browsers in two PATH folders.
#include "dialogs/framework/open_url.h"

#include "GuiHelpers.h"
#include "TempDir.h"

#include <gtest/gtest.h>

#include <QFile>

#include <sys/stat.h>

namespace {

// An address with a space and shell syntax: it must arrive as one argument, untouched.
const QString kUrl = QStringLiteral("https://brindlecot.example/a b;touch x$(id)");

// The fixture puts two fresh folders on PATH with an empty entry between them, so PATH is searched
// in the first folder before the second. It also gives each test a third folder where a started
// browser leaves its record.
class OpenURL : public ::testing::Test {
protected:
    vltest::TempDir first{"browsers-1"};
    vltest::TempDir second{"browsers-2"};
    vltest::TempDir out{"browsers-out"};
    // This is read when the fixture object is built, before SetUp replaces PATH, so TearDown can
    // put back the value the process had.
    QByteArray oldPath = qgetenv("PATH");

    void SetUp() override { qputenv("PATH", QByteArray::fromStdString(first.path() + "::" + second.path())); }
    void TearDown() override { qputenv("PATH", oldPath); }

    // A browser that writes its own path and its arguments, one a line.
    void browser(const vltest::TempDir &dir, const std::string &name, bool executable = true) {
        // The script writes its own path ($0), its argument count ($#) and each argument on a
        // separate line to ran.tmp, then renames that file to ran. Because the rename comes last,
        // ran only appears once it is complete, and ran() never reads a half-written record.
        vltest::writeFile(dir.file(name),
                          "#!/bin/sh\n{ echo \"$0\"; echo \"$#\"; printf '%s\\n' \"$@\"; } > \"" +
                              out.file("ran.tmp") + "\"\n/bin/mv \"" + out.file("ran.tmp") + "\" \"" +
                              out.file("ran") + "\"\n");
        ::chmod(dir.file(name).c_str(), executable ? 0755 : 0644);
    }
    // Waits for the record file, then returns its lines with empty ones dropped. If the file
    // cannot be opened it returns an empty list, which fails every comparison below.
    QStringList ran() {
        const std::string path = out.file("ran");
        vltest::waitUntil([&] { return QFile::exists(QString::fromStdString(path)); });
        QFile f(QString::fromStdString(path));
        if (!f.open(QIODevice::ReadOnly))
            return {};
        return QString::fromUtf8(f.readAll()).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    }
};

// Two known names sit in the later folder and two in the first. The one in the first folder that
// is not executable is skipped. The netscape copy wins because its folder is searched first, and
// it gets the address as exactly one argument.
TEST_F(OpenURL, AnEarlierFolderBeatsAnEarlierName) {
    browser(second, "firefox");
    browser(second, "opera");
    browser(first, "netscape");
    browser(first, "konqueror", false); // not executable: passed over
    openURL(nullptr, kUrl);
    EXPECT_EQ(ran(),
              (QStringList{QString::fromStdString(first.file("netscape")), QStringLiteral("1"), kUrl}));
}

// The files are created in the opposite order to the names, so this checks that the search order
// comes from the name list and not from the order in the folder.
TEST_F(OpenURL, WithinAFolderTheNameOrderHolds) {
    browser(second, "opera");
    browser(second, "firefox");
    openURL(nullptr, kUrl);
    EXPECT_EQ(ran().value(0), QString::fromStdString(second.file("firefox")));
}

// Chromium sits in the same folder, yet the expected run is x-www-browser with the address as its
// one argument.
TEST_F(OpenURL, TheDesktopOpenerIsTheLastResort) {
    browser(second, "x-www-browser");
    browser(second, "chromium");
    openURL(nullptr, kUrl);
    EXPECT_EQ(ran(),
              (QStringList{QString::fromStdString(second.file("x-www-browser")), QStringLiteral("1"), kUrl}));
}

// Neither folder holds a browser, so the only result is the message box, recorded as
// "caption|text".
TEST_F(OpenURL, NoBrowserIsReported) {
    QString text;
    vltest::whenMessageBox(text);
    openURL(nullptr, kUrl);
    EXPECT_EQ(text, QStringLiteral("Velloran Pro|Cannot find a web browser!"));
}

} // namespace
