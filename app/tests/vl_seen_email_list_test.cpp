// The seen-message list: its file, and the presence rule that drops the entries of messages
// that have left their server.

#include "GuiHelpers.h"
#include "OwnProcess.h"
#include "StderrCapture.h"
#include "data_folder.h"

#include "app/records/vl_seen_email_list.h"

#include <QCoreApplication>
#include <QDir>
#include <QObject>
#include <QTest>

#include <functional>

#include <gtest/gtest.h>

using namespace Qt::Literals::StringLiterals;

namespace {

using apptest::DataFolder;
using apptest::FixedClock;

// The file's lines, sorted (the order of entries is the order of addition).
QList<QByteArray> lines(const DataFolder &folder) {
    // Reads the whole file and splits it at each newline. A file that ends in a newline leaves an
    // empty last piece, which is dropped here. For example, "a\nb\n" gives "a", "b", "" and then
    // two lines, and an empty file gives no lines at all.
    QList<QByteArray> out = folder.read(u"seenemail.vlp"_s).split('\n');
    if (!out.isEmpty() && out.last().isEmpty())
        out.removeLast();
    return out;
}

} // namespace

TEST(VLSeenEmailList, OddAccountsAndIdsSurviveTheFile) {
    VL_IN_OWN_PROCESS();
    DataFolder folder;
    FixedClock clock(1'700'000'000);
    VLSeenEmailList *seen = VLSeenEmailList::self();
    const struct {
        QString account;
        QString id;
    } entries[] = {
        {u"plain"_s, u"a@example.org"_s},
        {u"R&D"_s, u"x&y=z@host"_s},
        {u"100%"_s, u"%41%zz%"_s},
        {u"two\nlines"_s, u"cr\r\nlf\n"_s},
        {QString::fromUtf8("Jörg €"), QString::fromUtf8("<😀@例え.jp>")},
        {u"a::b"_s, u"c"_s}, // the same text as account "a" with id "b::c" once joined with "::"
        {u"a"_s, u"b::c"_s},
        {u""_s, u""_s},
        {u"sp ace"_s, u" "_s},
    };
    // Each pair is added once, so nine entries go in. The file must hold nine lines: the pairs
    // "a::b"/"c" and "a"/"b::c" stay apart, and the empty account with an empty id counts as an
    // entry of its own.
    for (const auto &e : entries)
        seen->add(e.account, e.id);
    // Only these two entries get a report. The loop after the load checks that the flags come back
    // on them alone.
    seen->setTm(u"R&D"_s, u"x&y=z@host"_s);
    seen->setSpamCop(u"a"_s, u"b::c"_s);
    seen->dump();
    EXPECT_EQ(lines(folder).size(), qsizetype(std::size(entries)));

    // The clear empties memory, so everything seen afterwards must come from the file. A null
    // result from load() means success.
    seen->clear();
    EXPECT_FALSE(seen->seen(u"plain"_s, u"a@example.org"_s));
    ASSERT_TRUE(seen->load().isNull());
    for (const auto &e : entries) {
        SCOPED_TRACE(e.account.toStdString() + " / " + e.id.toStdString());
        EXPECT_TRUE(seen->seen(e.account, e.id));
        EXPECT_EQ(seen->tm(e.account, e.id), e.account == u"R&D"_s);
        EXPECT_EQ(seen->spamCop(e.account, e.id), e.account == u"a"_s);
    }
    // Neither "a"/"b" nor any other split of the joined texts is taken for a stored pair.
    EXPECT_FALSE(seen->seen(u"a"_s, u"b"_s));
    // A line holds the account, the encoded id ('@' becomes %40), the clock's time at the add, the
    // community flag and the SpamCop flag, joined by '&'.
    EXPECT_EQ(lines(folder).first(), "plain&a%40example.org&1700000000&0&0");
}

TEST(VLSeenEmailList, LinesAsTheyMayBeFound) {
    VL_IN_OWN_PROCESS();
    DataFolder folder;
    VLSeenEmailList *seen = VLSeenEmailList::self();
    const struct {
        const char *name;
        QByteArray line;
        const char *account;
        const char *id;
        bool tm;
        bool spamCop;
    } cases[] = {
        {"all five fields", "acc&id1&1234&1&0\n", "acc", "id1", true, false},
        {"three fields", "acc&id2&1234\n", "acc", "id2", false, false},
        {"four fields", "acc&id3&1234&0\n", "acc", "id3", false, false},
        {"flags as any number", "acc&id4&1&7&-1\n", "acc", "id4", true, true},
        {"flags not numbers", "acc&id5&1&yes&x\n", "acc", "id5", false, false},
        {"no line end at the file's end", "acc&id6&1&0&1", "acc", "id6", false, true},
        {"older encoding, spaces and brackets", "My%20Mail&%3Cm1%40x%3E&1&0&0\n", "My Mail", "<m1@x>", false,
         false},
        {"encoded UTF-8", "J%C3%B6rg&id7&1&0&0\n", "J\xc3\xb6rg", "id7", false, false},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        // Each case file starts with a two-field line and a blank line. Both must be passed over
        // without ending the read, so the case's own line is still found.
        folder.write(u"seenemail.vlp"_s, "short&line\n\n" + c.line);
        ASSERT_TRUE(seen->load().isNull());
        const QString account = QString::fromUtf8(c.account);
        const QString id = QString::fromUtf8(c.id);
        EXPECT_TRUE(seen->seen(account, id));
        EXPECT_EQ(seen->tm(account, id), c.tm);
        EXPECT_EQ(seen->spamCop(account, id), c.spamCop);
        // A line needs at least three fields; "short&line" has two, so no entry is made from it.
        EXPECT_FALSE(seen->seen(u"short"_s, u"line"_s)) << "two fields are no entry";
    }

    // An over-long line is passed over; the lines around it still count.
    folder.write(u"seenemail.vlp"_s,
                 "acc&before&1\n" + QByteArray(VLSeenEmailList::MaxLine, 'x') + "&y&1\nacc&after&1\n");
    // The middle line is MaxLine 'x' bytes plus "&y&1", so it is longer than MaxLine and is
    // skipped. The lines before and after it still load.
    ASSERT_TRUE(seen->load().isNull());
    EXPECT_TRUE(seen->seen(u"acc"_s, u"before"_s));
    EXPECT_TRUE(seen->seen(u"acc"_s, u"after"_s));
    seen->dump();
    // Only the two readable entries are written back; nothing of the skipped line is kept.
    EXPECT_EQ(lines(folder).size(), 2);

    // A line of the longest length is read whole.
    const QByteArray longest = "acc&" + QByteArray(VLSeenEmailList::MaxLine - 11, 'i') + "&1&0&1\n";
    // "acc&" is 4 bytes and "&1&0&1\n" is 7, so 4 + (MaxLine - 11) + 7 = MaxLine. The newline
    // counts toward the length.
    ASSERT_EQ(longest.size(), VLSeenEmailList::MaxLine);
    folder.write(u"seenemail.vlp"_s, longest);
    ASSERT_TRUE(seen->load().isNull());
    // The last field, the SpamCop flag, is read as 1, which shows that the read did not cut this
    // line short.
    EXPECT_TRUE(seen->spamCop(u"acc"_s, QString(VLSeenEmailList::MaxLine - 11, u'i')));

    // The same message twice keeps one entry with both lines' reports.
    folder.write(u"seenemail.vlp"_s, "acc&m&1&1&0\nacc&m&2&0&1\n");
    ASSERT_TRUE(seen->load().isNull());
    EXPECT_TRUE(seen->tm(u"acc"_s, u"m"_s));
    EXPECT_TRUE(seen->spamCop(u"acc"_s, u"m"_s));
    seen->dump();
    // The two lines for "acc"/"m" merge into one entry. The community flag comes from the first
    // line and the SpamCop flag from the second, while the time stays the first line's 1.
    EXPECT_EQ(lines(folder), QList<QByteArray>{"acc&m&1&1&1"});

    // An empty file is an empty list; no file at all is an error.
    folder.write(u"seenemail.vlp"_s, "");
    EXPECT_TRUE(seen->load().isNull());
    EXPECT_FALSE(seen->seen(u"acc"_s, u"m"_s));
    QFile::remove(folder.file(u"seenemail.vlp"_s));
    // The backup is removed as well, so load has nothing to fall back on and reports the error.
    QFile::remove(folder.file(u"seenemail.bak"_s));
    EXPECT_EQ(seen->load(), QLatin1String("seenEmail: cannot load"));
}

TEST(VLSeenEmailList, AnEntryTooLongForALineIsNotWritten) {
    VL_IN_OWN_PROCESS();
    DataFolder folder;
    VLSeenEmailList *seen = VLSeenEmailList::self();
    seen->add(u"acc"_s, u"short"_s);
    // Each '&' encodes as "%26", so this id needs 3 × MaxLine bytes, more than a line may hold.
    // The dump leaves it out and writes only the other two entries.
    seen->add(u"acc"_s, QString(VLSeenEmailList::MaxLine, u'&')); // three bytes each once encoded
    seen->add(u"acc"_s, u"after"_s);
    seen->dump();
    EXPECT_EQ(lines(folder).size(), 2);
    EXPECT_TRUE(seen->seen(u"acc"_s, QString(VLSeenEmailList::MaxLine, u'&'))) << "still known in this run";
}

TEST(VLSeenEmailList, EntriesAndTheirReports) {
    VL_IN_OWN_PROCESS();
    DataFolder folder;
    FixedClock clock(1000);
    VLSeenEmailList *seen = VLSeenEmailList::self();
    // The entry is added while the clock reads 1000.
    seen->add(u"acc"_s, u"m1"_s);
    seen->setTm(u"acc"_s, u"m1"_s);
    clock.set(2000);
    // A second add at time 2000 keeps the first entry's time and flag; the file below still shows
    // 1000.
    seen->add(u"acc"_s, u"m1"_s);
    EXPECT_TRUE(seen->tm(u"acc"_s, u"m1"_s)) << "a second add changes nothing";
    // A report for an id never added, or for an account that never saw the message, creates no
    // entry. Only "acc"/"m1" is written.
    seen->setTm(u"acc"_s, u"nothing"_s);
    seen->setSpamCop(u"other"_s, u"m1"_s);
    EXPECT_FALSE(seen->tm(u"acc"_s, u"nothing"_s));
    EXPECT_FALSE(seen->spamCop(u"acc"_s, u"nothing"_s));
    EXPECT_FALSE(seen->seen(u"other"_s, u"m1"_s));
    EXPECT_FALSE(seen->present(u"acc"_s, u"nothing"_s));
    seen->dump();
    EXPECT_EQ(lines(folder), QList<QByteArray>{"acc&m1&1000&1&0"});
}

TEST(VLSeenEmailList, AListingDropsTheMessagesNoLongerOnTheServer) {
    VL_IN_OWN_PROCESS();
    DataFolder folder;
    VLSeenEmailList *seen = VLSeenEmailList::self();
    // Four entries of two accounts, all stamped with time 1. "a2" carries the community report and
    // "a3" the SpamCop report.
    folder.write(u"seenemail.vlp"_s, "A&a1&1&0&0\nA&a2&1&1&0\nA&a3&1&0&1\nB&b1&1&0&0\n");
    ASSERT_TRUE(seen->load().isNull());

    struct Step {
        const char *name;
        std::function<void()> run;
        QList<QByteArray> written;
    } steps[] = {
        {"a listing that breaks off keeps every entry and its reports",
         [&] {
             // A listing begun but never ended removes nothing, and present() still answers true
             // for a known entry.
             seen->loading(u"A"_s);
             EXPECT_TRUE(seen->present(u"A"_s, u"a1"_s));
         },
         {"A&a1&1&0&0", "A&a2&1&1&0", "A&a3&1&0&1", "B&b1&1&0&0"}},
        {"a whole listing drops what it did not list, of that account only",
         [&] {
             seen->loading(u"A"_s);
             seen->present(u"A"_s, u"a3"_s);
             // "a4" is added while the listing runs. It is kept even though present() was never
             // called for it, but "a1" and "a2" are dropped from the file. B's entry is not
             // touched.
             seen->add(u"A"_s, u"a4"_s);
             seen->loaded(u"A"_s);
         },
         {"A&a3&1&0&1", "B&b1&1&0&0", "A&a4&0&0&0"}},
        {"a listing that starts again forgets the broken one",
         [&] {
             seen->loading(u"B"_s);
             seen->present(u"B"_s, u"b1"_s);
             // Starting B's listing a second time throws away the present() call of the first. The
             // end of the listing then drops "b1".
             seen->loading(u"B"_s);
             seen->loaded(u"B"_s);
         },
         {"A&a3&1&0&1", "A&a4&0&0&0"}},
        {"an entry listed again is written again",
         [&] {
             seen->loading(u"A"_s);
             // "a1" returns to the file with its old time and flags, so entries dropped from the
             // file are still held in memory.
             seen->present(u"A"_s, u"a1"_s);
             seen->present(u"A"_s, u"a3"_s);
             seen->present(u"A"_s, u"a4"_s);
             seen->loaded(u"A"_s);
         },
         {"A&a1&1&0&0", "A&a3&1&0&1", "A&a4&0&0&0"}},
        {"the end of a listing that never started changes nothing",
         [&] { seen->loaded(u"A"_s); },
         {"A&a1&1&0&0", "A&a3&1&0&1", "A&a4&0&0&0"}},
    };
    // The steps run later in the loop, under this clock, which is why "a4" is written with time 0.
    FixedClock clock(0);
    for (const Step &step : steps) {
        SCOPED_TRACE(step.name);
        step.run();
        seen->dump();
        EXPECT_EQ(lines(folder), step.written);
    }
    // Entries not written are still known in this run, so their rows still show as read.
    EXPECT_TRUE(seen->seen(u"B"_s, u"b1"_s));
    // "a2" was dropped from the file long ago, yet its community report is still known in this
    // run.
    EXPECT_TRUE(seen->tm(u"A"_s, u"a2"_s));
}

TEST(VLSeenEmailList, ABadCurrentFileFallsBackWithoutDuplicates) {
    VL_IN_OWN_PROCESS();
    DataFolder folder;
    VLSeenEmailList *seen = VLSeenEmailList::self();
    seen->add(u"mem"_s, u"ory"_s);
    // A directory in place of the current file makes it unreadable, so load falls back to the
    // backup.
    ASSERT_TRUE(QDir().mkpath(folder.file(u"seenemail.vlp/sub"_s)));
    folder.write(u"seenemail.bak"_s, "acc&m1&1&0&0\nacc&m2&1&0&0\n");
    ASSERT_TRUE(seen->load().isNull());
    EXPECT_FALSE(seen->seen(u"mem"_s, u"ory"_s)) << "the list is emptied first";
    // Loading the backup a second time replaces the entries instead of adding to them.
    ASSERT_TRUE(seen->load().isNull());
    ASSERT_TRUE(QDir(folder.file(u"seenemail.vlp"_s)).removeRecursively());
    seen->dump();
    // Two lines, not four, so the repeated fallback left no duplicates.
    EXPECT_EQ(lines(folder), (QList<QByteArray>{"acc&m1&1&0&0", "acc&m2&1&0&0"}));
}

TEST(VLSeenEmailList, AHalfWrittenFileIsRemovedAtLoadAndNeverRead) {
    VL_IN_OWN_PROCESS();
    DataFolder folder;
    // A kill in the middle of writing left the new file; the current one is whole.
    folder.write(u"seenemail.vlp"_s, "acc&whole&1&0&0\n");
    folder.write(u"seenemail.new"_s, "acc&whole&1&0&0\nacc&ha");
    folder.write(u"other.new"_s, "not the list's");
    VLSeenEmailList *seen = VLSeenEmailList::self();
    // Loading removes the list's own half-written ".new" file, leaves other ".new" files alone,
    // and reads only the whole current file.
    ASSERT_TRUE(seen->load().isNull());
    EXPECT_FALSE(folder.exists(u"seenemail.new"_s));
    EXPECT_EQ(folder.read(u"other.new"_s), "not the list's");
    EXPECT_TRUE(seen->seen(u"acc"_s, u"whole"_s));
    EXPECT_FALSE(seen->seen(u"acc"_s, u"ha"_s));
}

TEST(VLSeenEmailList, TracesTheWholeListInOneLine) {
    VL_IN_OWN_PROCESS();
    DataFolder folder;
    VLSeenEmailList *seen = VLSeenEmailList::self();
    // An i that divides by 3 goes to "work" and every other i to "home". That gives 500 entries
    // over 2 accounts, which the trace must report in one line.
    for (int i = 0; i < 500; ++i)
        seen->add(i % 3 == 0 ? u"work"_s : u"home"_s, u"m"_s + QString::number(i));
    seen->setTm(u"work"_s, u"m0"_s);
    seen->setTm(u"work"_s, u"m3"_s);
    seen->setSpamCop(u"home"_s, u"m1"_s);
    vltest::StderrCapture capture;
    seen->print();
    const QByteArray text = capture.text();
    EXPECT_EQ(text.count('\n'), 1) << text.constData();
    EXPECT_TRUE(text.startsWith("VLSeenEmailList: ")) << text.constData();
    EXPECT_TRUE(text.contains(
        "seenemail.vlp: 500 entries of 2 accounts, 2 reported to the community, 1 to SpamCop\n"))
        << text.constData();
}

TEST(VLSeenEmailList, AWriteAfterABatchHappensOnlyWhenAnEntryChangedAndOffTheCallersThread) {
    VL_IN_OWN_PROCESS();
    DataFolder folder;
    FixedClock clock(5);
    // The writes of dumpLater answer on the event loop.
    int argc = 0;
    // The application object is needed so that dumpLater's callbacks can run on its event loop.
    QCoreApplication app(argc, nullptr);
    VLSeenEmailList *seen = VLSeenEmailList::self();
    seen->add(u"A"_s, u"a1"_s);
    seen->add(u"A"_s, u"a2"_s);
    seen->setTm(u"A"_s, u"a2"_s);

    // Each step runs after a whole write; the file is then removed, so that a write shows as a
    // file again.
    struct Step {
        const char *name;
        std::function<void()> run;
        bool written;
    } steps[] = {
        {"nothing", [] {}, false},
        {"a second add of a known message", [&] { seen->add(u"A"_s, u"a1"_s); }, false},
        {"a report already made", [&] { seen->setTm(u"A"_s, u"a2"_s); }, false},
        {"a listed message listed again",
         [&] {
             seen->loading(u"A"_s);
             seen->present(u"A"_s, u"a1"_s);
             seen->present(u"A"_s, u"a2"_s);
             seen->loaded(u"A"_s);
         },
         false},
        {"a new message", [&] { seen->add(u"A"_s, u"a3"_s); }, true},
        {"a new report", [&] { seen->setSpamCop(u"A"_s, u"a1"_s); }, true},
        {"a message no longer listed",
         [&] {
             seen->loading(u"A"_s);
             seen->present(u"A"_s, u"a1"_s);
             seen->present(u"A"_s, u"a3"_s);
             seen->loaded(u"A"_s);
         },
         true},
        {"a message listed again", [&] { seen->present(u"A"_s, u"a2"_s); }, true},
        {"a list read from its file",
         [&] {
             folder.write(u"seenemail.vlp"_s, "A&a1&1&0&0\n");
             ASSERT_TRUE(seen->load().isNull());
             ASSERT_TRUE(QFile::remove(folder.file(u"seenemail.vlp"_s)));
         },
         true},
    };
    for (const Step &step : steps) {
        SCOPED_TRACE(step.name);
        seen->dump();
        // After the file is removed, it can only exist again if dumpLater itself wrote it.
        ASSERT_TRUE(QFile::remove(folder.file(u"seenemail.vlp"_s)));
        step.run();
        seen->dumpLater();
        // This blocks until the write started on its own thread has ended, so the check that
        // follows sees its result.
        seen->waitForWrite();
        EXPECT_EQ(folder.exists(u"seenemail.vlp"_s), step.written);
        if (!step.written)
            continue;
        // Once, and with what dump() writes.
        const QList<QByteArray> written = lines(folder);
        // Lets the finished write's callback run before the file's lines are compared with what
        // dump() writes.
        QCoreApplication::processEvents();
        seen->dump();
        EXPECT_EQ(written, lines(folder));
        ASSERT_TRUE(QFile::remove(folder.file(u"seenemail.vlp"_s)));
        seen->dumpLater();
        seen->waitForWrite();
        // No change was made since the last write, so this second dumpLater must not write the
        // file.
        EXPECT_FALSE(folder.exists(u"seenemail.vlp"_s)) << "written once";
    }

    // What changes while a write is under way is written once that write is over, without
    // another call.
    seen->add(u"A"_s, u"b1"_s);
    seen->dumpLater();
    // "b2" is added while the write of "b1" may still be running. The second dumpLater then leaves
    // it to that write's callback, which must write the file again; the loop waits up to 5000 ms.
    seen->add(u"A"_s, u"b2"_s);
    seen->dumpLater();
    EXPECT_TRUE(vltest::waitUntil([&] { return lines(folder).contains("A&b2&5&0&0"); }, 5000))
        << lines(folder).join('|').toStdString();
}

TEST(VLSeenEmailList, WhatChangedWhileAWriteRanIsWrittenWhenTheProgramEnds) {
    VL_IN_OWN_PROCESS();
    DataFolder folder;
    FixedClock clock(5);
    VLSeenEmailList *seen = VLSeenEmailList::self();
    {
        int argc = 0;
        QCoreApplication app(argc, nullptr);
        seen->add(u"A"_s, u"a1"_s);
        seen->add(u"A"_s, u"a2"_s);
        // Starts a write on its own thread. The changes made below come while that write is under
        // way, and the event loop never runs in this block.
        seen->dumpLater();
        // A run's reports made while the write is under way: the run's own dumpLater would
        // find the write under way and leave them to its callback on the event loop, which
        // never turns again here.
        seen->setTm(u"A"_s, u"a1"_s);
        seen->setSpamCop(u"A"_s, u"a2"_s);
        seen->add(u"A"_s, u"a3"_s);
    }
    // When the block ends and the application object is destroyed, the file must hold all three
    // entries with both reports.
    EXPECT_EQ(lines(folder).join('|').toStdString(), "A&a1&5&1&0|A&a2&5&0&1|A&a3&5&0&0");
}

TEST(VLSeenEmailList, AFreshStartLeavesNoWriteOfTheCaseBeforeToPutTheFilesBack) {
    VL_IN_OWN_PROCESS();
    // Uses the process's shared data folder, which stays in place across startAfresh(), so any
    // late write would show up in it.
    const DataFolder &folder = apptest::processFolder();
    int argc = 0;
    QCoreApplication app(argc, nullptr);
    // The case before ends with the seen list and the mail log each written on a thread of
    // its own, their callbacks still queued.
    VLSeenEmailList::self()->add(u"A"_s, u"a1"_s);
    VLSeenEmailList::self()->dumpLater();
    DataEmailMessage message;
    message.uid = u"u1"_s;
    message.messageID = u"a@x"_s;
    DataEmailStatus status;
    status.status = u"Spam"_s;
    VLHistory::self()->update(message, status, 5);
    QObject context;
    VLHistory::self()->dumpLater(false, 0, &context, [] {});

    apptest::startAfresh();
    // What the writes had left to do runs out (a write left running has long ended by then).
    QCoreApplication::processEvents();
    VLSeenEmailList::self()->waitForWrite();
    QTest::qWait(100);
    for (const QString &base : {u"seenemail"_s, u"history"_s})
        for (const char *extension : {".vlp", ".bak", ".new"})
            EXPECT_FALSE(folder.exists(base + QLatin1String(extension))) << qPrintable(base) << extension;
}
