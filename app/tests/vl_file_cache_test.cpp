// The recycle bin: one file per message identity in the cache folder, trimmed oldest first.

#include "OwnProcess.h"
#include "data_folder.h"

#include "app/records/vl_file_cache.h"

#include <QDir>
#include <QFileInfo>

#include <gtest/gtest.h>

#include <csignal>
#include <ctime>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/time.h>
#include <unistd.h>
#include <vector>

using namespace Qt::Literals::StringLiterals;

namespace {

using apptest::DataFolder;

// Wraps the text without its terminating NUL, so "first copy" is 10 bytes.
SODataArray bytesOf(const char *text) {
    return SODataArray(QByteArray(text));
}

// Lists every entry, hidden ones included but not "." and "..", sorted by name. Scratch files and
// entries that are not files show up here.
QStringList namesIn(const QString &folder) {
    return QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                                  QDir::Name);
}

// A file already in the cache folder at start-up, last modified at the given time.
void plant(const DataFolder &folder, const QString &name, const QByteArray &bytes, time_t modified) {
    // The cache folder is made first, because a test may plant files before anything has created
    // it.
    ASSERT_TRUE(QDir().mkpath(folder.file(u"cache"_s)));
    folder.write(u"cache/"_s + name, bytes);
    // Sets both access and modification time to the given second. Start-up order depends on this
    // time, not on when the file was written.
    const struct timeval times[2] = {{modified, 0}, {modified, 0}};
    ASSERT_EQ(::utimes(QFile::encodeName(folder.file(u"cache/"_s + name)).constData(), times), 0);
}

} // namespace

TEST(VLFileCache, OneFilePerIdentityAndTheFirstCopyWins) {
    VL_IN_OWN_PROCESS();
    DataFolder folder;
    VLFileCache *cache = VLFileCache::self();
    // The cache lives in a "cache" folder under the data folder, created with mode 0700.
    EXPECT_EQ(cache->folder(), folder.file(u"cache"_s));
    struct stat st;
    ASSERT_EQ(::stat(QFile::encodeName(cache->folder()).constData(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0700u);

    EXPECT_FALSE(cache->exists(u"a/b"_s));
    // "a/b" and "a_b" name one file, because '/' becomes '_'. Later adds return true but leave the
    // first text in place, so the total is 10, the length of "first copy".
    EXPECT_TRUE(cache->addFile(u"a/b"_s, bytesOf("first copy")));
    EXPECT_TRUE(cache->addFile(u"a_b"_s, bytesOf("second")));
    EXPECT_TRUE(cache->addFile(u"a/b"_s, bytesOf("third, longer than the first")));
    EXPECT_TRUE(cache->exists(u"a_b"_s));
    EXPECT_EQ(cache->bytes(u"a_b"_s), "first copy");
    EXPECT_EQ(cache->text(u"a/b"_s), QLatin1String("first copy"));
    EXPECT_EQ(cache->total(), 10u);
    EXPECT_EQ(cache->allFiles(), QStringList{folder.file(u"cache/a_b"_s)});
    EXPECT_EQ(namesIn(cache->folder()), QStringList{u"a_b"_s}) << "no scratch file left";
    ASSERT_EQ(::stat(QFile::encodeName(folder.file(u"cache/a_b"_s)).constData(), &st), 0);
    // Each stored file has mode 0600.
    EXPECT_EQ(st.st_mode & 0777, 0600u);

    // A missing identity gives empty bytes and empty text, not an error.
    EXPECT_TRUE(cache->bytes(u"missing"_s).isEmpty());
    EXPECT_TRUE(cache->text(u"missing"_s).isEmpty());
}

TEST(VLFileCache, EveryByteComesBackAsStored) {
    VL_IN_OWN_PROCESS();
    DataFolder folder;
    VLFileCache *cache = VLFileCache::self();
    // Bytes 1 to 255, then a NUL, then more text, so every byte value is stored.
    QByteArray all;
    for (int i = 1; i < 256; ++i)
        all += char(i);
    all += '\0';
    all += "after the NUL";
    ASSERT_TRUE(cache->addFile(u"<all@bytes>"_s, SODataArray(all)));
    EXPECT_EQ(cache->bytes(u"<all@bytes>"_s), all);
    EXPECT_EQ(cache->total(), unsigned(all.size()));
    const QString text = cache->text(u"<all@bytes>"_s);
    // text() stops at the NUL and maps each byte to the Latin-1 character of the same value. Byte
    // value n sits at index n-1, so 0xe4 is at index 0xe3.
    ASSERT_EQ(text.size(), 255) << "text ends at the NUL";
    EXPECT_EQ(text.at(0xe4 - 1), QChar(0xe4)) << "bytes as Latin-1";

    // Empty content still makes a file, so the identity exists.
    EXPECT_TRUE(cache->addFile(u"empty"_s, SODataArray()));
    EXPECT_TRUE(cache->exists(u"empty"_s));
    EXPECT_TRUE(cache->bytes(u"empty"_s).isEmpty());
}

TEST(VLFileCache, IdentitiesThatAreNoFileNameStillGetOne) {
    VL_IN_OWN_PROCESS();
    DataFolder folder;
    VLFileCache *cache = VLFileCache::self();
    // 251 + 4 = 255 characters, the longest name that is still used as it stands; at300 is 300
    // characters long.
    const QString at255 = QString(251, u'x') + u"@x.y"_s;
    const QString at300 = QString(296, u'x') + u"@x.y"_s;
    const QString wide = QString(100, QChar(0x20ac)); // 300 bytes in UTF-8
    const struct {
        const char *name;
        QString identity;
        // When false, the file name is "sha256-" followed by more characters instead.
        bool ownName; // the file is named after the identity
    } cases[] = {
        {"empty", u""_s, false},
        {"dot", u"."_s, false},
        {"dot dot", u".."_s, false},
        {"dots and slashes", u"../.."_s, true},
        {"hidden", u".hidden@x"_s, true},
        {"255 bytes", at255, true},
        {"300 bytes", at300, false},
        {"300 bytes of UTF-8", wide, false},
        {"UTF-8", QString::fromUtf8("Grüße_2024"), true},
        {"NUL", u"a"_s + QChar(0) + u"b"_s, false},
        {"the name of a copy being written", u".vlcache-Ab12Cd"_s, false},
        {"longer than such a name", u".vlcache-Ab12Cde"_s, true},
    };
    int stored = 0;
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        const QByteArray raw = QByteArray("message ") + c.name;
        ASSERT_TRUE(cache->addFile(c.identity, SODataArray(raw)));
        ++stored;
        EXPECT_TRUE(cache->exists(c.identity));
        EXPECT_EQ(cache->bytes(c.identity), raw);
        const QFileInfo file(cache->path(c.identity));
        EXPECT_EQ(file.absolutePath(), cache->folder());
        if (c.ownName)
            EXPECT_EQ(file.fileName(), QString(c.identity).replace(u'/', u'_'));
        else
            EXPECT_TRUE(file.fileName().startsWith(u"sha256-"_s)) << file.fileName().toStdString();
        // Each identity adds exactly one entry to the folder, so the entry count follows the
        // number stored.
        EXPECT_EQ(namesIn(cache->folder()).size(), stored);
    }
    EXPECT_EQ(cache->allFiles().size(), stored);
}

TEST(VLFileCache, TrimmingDeletesTheOldestFirstHiddenNamesIncluded) {
    VL_IN_OWN_PROCESS();
    DataFolder folder;
    // Sizes 5, 7 and 3 at times 1000, 3000 and 2000, which gives 15 bytes in the order .dotted,
    // older, newer. The directory and the symlink count neither as files nor as bytes.
    plant(folder, u".dotted@x"_s, "12345", 1000);
    plant(folder, u"newer@x"_s, "1234567", 3000);
    plant(folder, u"older@x"_s, "123", 2000);
    ASSERT_TRUE(QDir().mkpath(folder.file(u"cache/a folder"_s)));
    ASSERT_EQ(::symlink("older@x", QFile::encodeName(folder.file(u"cache/link"_s)).constData()), 0);

    VLFileCache *cache = VLFileCache::self();
    EXPECT_EQ(cache->allFiles(),
              (QStringList{folder.file(u"cache/.dotted@x"_s), folder.file(u"cache/older@x"_s),
                           folder.file(u"cache/newer@x"_s)}));
    EXPECT_EQ(cache->total(), 15u);
    ASSERT_TRUE(cache->addFile(u"run@x"_s, bytesOf("12")));
    EXPECT_EQ(cache->total(), 17u);

    cache->trimToSize(17);
    EXPECT_EQ(cache->total(), 17u) << "at the limit: nothing to do";
    // From 17 bytes: .dotted (5) goes, leaving 12, which is still over 10; older (3) goes, leaving
    // 9, and trimming stops.
    cache->trimToSize(10);
    EXPECT_EQ(cache->total(), 9u);
    EXPECT_EQ(cache->allFiles(),
              (QStringList{folder.file(u"cache/newer@x"_s), folder.file(u"cache/run@x"_s)}));
    EXPECT_FALSE(folder.exists(u"cache/.dotted@x"_s));
    EXPECT_FALSE(folder.exists(u"cache/older@x"_s));

    // Another hand removed a file: its entry still goes, and the count never wraps.
    ASSERT_TRUE(QFile::remove(folder.file(u"cache/newer@x"_s)));
    // newer's 7 bytes are gone from the disk but still counted. Trimming drops its entry anyway
    // and subtracts to 0, with no unsigned wrap-around.
    cache->trimToSize(0);
    EXPECT_EQ(cache->total(), 0u);
    EXPECT_TRUE(cache->allFiles().isEmpty());
    // The directory and the symlink are left alone.
    EXPECT_EQ(namesIn(cache->folder()), (QStringList{u"a folder"_s, u"link"_s}))
        << "only files are the cache's";
}

TEST(VLFileCache, StartUpOrderIsByTrueTimeAcrossTheAutumnClockChange) {
    VL_IN_OWN_PROCESS();
    // Where the clock goes back an hour, a copy made later reads an earlier wall-clock time:
    // 02:30 summer time (00:30 UTC) comes before 02:10 winter time (01:10 UTC).
    const QByteArray oldZone = qgetenv("TZ");
    // tzset() makes the process's local-time conversions use the new TZ.
    qputenv("TZ", "Europe/Berlin");
    ::tzset();
    DataFolder folder;
    plant(folder, u"summer@x"_s, "1", 1792888200);
    plant(folder, u"winter@x"_s, "22", 1792890600);
    // Equal times keep one order from start to start.
    plant(folder, u"tie-a@x"_s, "3", 1792880000);
    plant(folder, u"tie-b@x"_s, "4", 1792880000);

    VLFileCache *cache = VLFileCache::self();
    // The ties come first because they have the earliest time, and between them tie-b always comes
    // before tie-a.
    EXPECT_EQ(cache->allFiles(),
              (QStringList{folder.file(u"cache/tie-b@x"_s), folder.file(u"cache/tie-a@x"_s),
                           folder.file(u"cache/summer@x"_s), folder.file(u"cache/winter@x"_s)}));
    // Sizes are 1 (tie-b), 1 (tie-a), 1 (summer) and 2 (winter), 5 bytes in all. Removing from the
    // oldest, the total falls to 4, then 3, then 2, so only winter stays.
    cache->trimToSize(2);
    EXPECT_EQ(cache->allFiles(), QStringList{folder.file(u"cache/winter@x"_s)});
    // TZ is restored, and left unset when it was unset before, so later code in the process is not
    // affected.
    if (oldZone.isNull())
        qunsetenv("TZ");
    else
        qputenv("TZ", oldZone);
    ::tzset();
}

TEST(VLFileCache, AnOpenFolderIsNarrowedAndHalfWrittenCopiesGoAtStart) {
    VL_IN_OWN_PROCESS();
    DataFolder folder;
    // As an older start-up left it: made with the default mode, and a copy cut short by a kill.
    plant(folder, u".vlcache-Xy12Zw"_s, "half a mess", 1000);
    plant(folder, u"kept@x"_s, "12345", 2000);
    // Longer than a scratch name, and the next one lacks the leading dot, so both are kept as
    // ordinary files.
    plant(folder, u".vlcache-notes"_s, "not a name we write", 3000);
    plant(folder, u"vlcache-Ab12Cd"_s, "nor this", 4000);
    ASSERT_TRUE(QDir().mkpath(folder.file(u"cache/.vlcache-Dir123"_s)));
    ASSERT_EQ(::chmod(QFile::encodeName(folder.file(u"cache"_s)).constData(), 0755), 0);

    VLFileCache *cache = VLFileCache::self();
    struct stat st;
    ASSERT_EQ(::stat(QFile::encodeName(cache->folder()).constData(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0700u);
    // The scratch-named directory is neither deleted nor counted.
    EXPECT_EQ(namesIn(cache->folder()),
              (QStringList{u".vlcache-Dir123"_s, u".vlcache-notes"_s, u"kept@x"_s, u"vlcache-Ab12Cd"_s}));
    EXPECT_EQ(cache->allFiles(),
              (QStringList{folder.file(u"cache/kept@x"_s), folder.file(u"cache/.vlcache-notes"_s),
                           folder.file(u"cache/vlcache-Ab12Cd"_s)}));
    // kept@x, ".vlcache-notes" and "vlcache-Ab12Cd" hold 5, 19 and 8 bytes.
    EXPECT_EQ(cache->total(), 5u + 19u + 8u);
}

TEST(VLFileCache, TrimToTimeCountsWhatItRemoves) {
    VL_IN_OWN_PROCESS();
    DataFolder folder;
    VLFileCache *cache = VLFileCache::self();
    ASSERT_TRUE(cache->addFile(u"one"_s, bytesOf("1111")));
    ASSERT_TRUE(cache->addFile(u"two"_s, bytesOf("22")));
    // The file's creation second is its birth time where the filesystem records one, and its
    // metadata-change time otherwise.
    const unsigned long stamp =
        QFileInfo(cache->path(u"one"_s)).birthTime().isValid()
            ? QFileInfo(cache->path(u"one"_s)).birthTime().toSecsSinceEpoch()
            : QFileInfo(cache->path(u"one"_s)).metadataChangeTime().toSecsSinceEpoch();
    // Only files made strictly before the stamp go, so both files, 4 + 2 = 6 bytes, stay.
    cache->trimToTime(stamp);
    EXPECT_EQ(cache->total(), 6u) << "made at that second, not before it";
    cache->trimToTime(stamp + 100000);
    EXPECT_EQ(cache->total(), 0u);
    EXPECT_TRUE(cache->allFiles().isEmpty());
    EXPECT_TRUE(namesIn(cache->folder()).isEmpty());
    // After a full trim, an identity can be added again.
    ASSERT_TRUE(cache->addFile(u"one"_s, bytesOf("1")));
    EXPECT_EQ(cache->total(), 1u);
}

// A directory, a FIFO and a symlink to a file outside the cache, each under a message identity.
// None of them counts as stored, none is read (a FIFO read could block), and adding refuses to
// write to them or through them.
TEST(VLFileCache, ThingsThatAreNotFilesUnderAMessagesName) {
    VL_IN_OWN_PROCESS();
    DataFolder folder;
    VLFileCache *cache = VLFileCache::self();
    ASSERT_TRUE(QDir().mkpath(folder.file(u"cache/dir@x"_s)));
    ASSERT_EQ(::mkfifo(QFile::encodeName(folder.file(u"cache/fifo@x"_s)).constData(), 0600), 0);
    folder.write(u"outside"_s, "not the cache's");
    ASSERT_EQ(::symlink("../outside", QFile::encodeName(folder.file(u"cache/link@x"_s)).constData()), 0);
    for (const QString &name : {u"dir@x"_s, u"fifo@x"_s, u"link@x"_s}) {
        SCOPED_TRACE(name.toStdString());
        EXPECT_FALSE(cache->exists(name));
        EXPECT_TRUE(cache->bytes(name).isEmpty()) << "never read, never waited on";
        EXPECT_FALSE(cache->addFile(name, bytesOf("message")));
    }
    EXPECT_EQ(folder.read(u"outside"_s), "not the cache's");
    EXPECT_EQ(cache->total(), 0u);
}

TEST(VLFileCache, AFolderThatCannotBeMade) {
    VL_IN_OWN_PROCESS();
    DataFolder folder;
    folder.write(u"plain"_s, "x");
    // Set before the first self() call, so the cache folder would sit inside a plain file and
    // cannot be made. Every call then fails quietly and nothing on disk changes.
    Store::setDataDir(folder.file(u"plain"_s));
    VLFileCache *cache = VLFileCache::self();
    EXPECT_FALSE(cache->addFile(u"m@x"_s, bytesOf("message")));
    EXPECT_FALSE(cache->exists(u"m@x"_s));
    EXPECT_TRUE(cache->bytes(u"m@x"_s).isEmpty());
    EXPECT_EQ(cache->total(), 0u);
    cache->trimToSize(0);
    EXPECT_EQ(folder.read(u"plain"_s), "x");
    EXPECT_EQ(namesIn(folder.path()), QStringList{u"plain"_s});
}

TEST(VLFileCache, AShortWriteLeavesNothing) {
    VL_IN_OWN_PROCESS();
    DataFolder folder;
    VLFileCache *cache = VLFileCache::self();
    // A file-size limit makes the write stop short, as a full disk would.
    struct sigaction ignore = {}, old = {};
    ignore.sa_handler = SIG_IGN;
    ASSERT_EQ(::sigaction(SIGXFSZ, &ignore, &old), 0);
    struct rlimit saved;
    ASSERT_EQ(::getrlimit(RLIMIT_FSIZE, &saved), 0);
    struct rlimit small = saved;
    small.rlim_cur = 4096;
    ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &small), 0);
    const bool added = cache->addFile(u"big@x"_s, SODataArray(QByteArray(100000, 'm')));
    // The limit and the handler are restored before the checks, so a failed check cannot leave
    // them in place.
    ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &saved), 0);
    ::sigaction(SIGXFSZ, &old, nullptr);

    EXPECT_FALSE(added);
    EXPECT_FALSE(cache->exists(u"big@x"_s));
    // Neither the named file nor a scratch copy may remain after the failed write.
    EXPECT_TRUE(namesIn(cache->folder()).isEmpty()) << namesIn(cache->folder()).join(u' ').toStdString();
    EXPECT_EQ(cache->total(), 0u);
    EXPECT_TRUE(cache->addFile(u"big@x"_s, SODataArray(QByteArray(100000, 'm'))));
    EXPECT_EQ(cache->total(), 100000u);
}

// Copies of one batch under one name leave one text in the file: the batch says of each copy
// whether that text is its own, which is what lets a message that goes count on its copy.
TEST(VLFileCacheBatch, EachCopyOfOneNameKnowsWhetherTheFileHoldsItsText) {
    VL_IN_OWN_PROCESS();
    DataFolder folder;
    VLFileCache *cache = VLFileCache::self();
    using If = VLFileCache::IfStored;
    // Every copy marked Replace replaces the file unless the file already has the same text.
    constexpr If Replace = If::ReplaceUnlessSame;
    struct Copy {
        const char *text;
        If ifStored;
        // Whether, after flush(), the file holds this copy's text.
        bool holds;
    };
    const struct {
        const char *name;
        const char *before; // the file under the name before the batch, if any
        std::vector<Copy> copies;
        const char *after;
    } cases[] = {
        {"two texts", nullptr, {{"A", Replace, false}, {"B", Replace, true}}, "B"},
        {"one text twice", nullptr, {{"A", Replace, true}, {"A", Replace, true}}, "A"},
        {"two texts over another file", "X", {{"A", Replace, false}, {"B", Replace, true}}, "B"},
        {"one text twice over another file", "X", {{"A", Replace, true}, {"A", Replace, true}}, "A"},
        {"the file is the first text", "A", {{"A", Replace, false}, {"B", Replace, true}}, "B"},
        {"the file is the text of both", "A", {{"A", Replace, true}, {"A", Replace, true}}, "A"},
        {"a text back after another",
         nullptr,
         {{"A", Replace, true}, {"B", Replace, false}, {"A", Replace, true}},
         "A"},
        {"a text back over another file",
         "X",
         {{"A", Replace, true}, {"B", Replace, false}, {"A", Replace, true}},
         "A"},
        {"kept, then another text", nullptr, {{"K", If::Keep, false}, {"A", Replace, true}}, "A"},
        {"another text, then kept", nullptr, {{"A", Replace, true}, {"K", If::Keep, false}}, "A"},
        {"one text, then kept", nullptr, {{"A", Replace, true}, {"A", If::Keep, true}}, "A"},
        {"kept beside a file not looked at", "A", {{"A", If::Keep, false}}, "A"},
        {"one copy over another file", "X", {{"A", Replace, true}}, "A"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        // Each case gets its own identity: the case name with hyphens for spaces, plus "@x".
        const QString identity = QString::fromLatin1(c.name).replace(u' ', u'-') + u"@x"_s;
        if (c.before) {
            // The earlier file is written outside the batch, with a plain addFile.
            ASSERT_TRUE(cache->addFile(identity, bytesOf(c.before)));
        }
        VLFileCacheBatch batch;
        std::vector<int> numbers;
        for (const Copy &copy : c.copies)
            numbers.push_back(batch.add(identity, bytesOf(copy.text), copy.ifStored));
        batch.flush();
        for (std::size_t i = 0; i < c.copies.size(); ++i) {
            // safe() must be true for every copy after flush(), whether or not that copy's text is
            // the one in the file.
            EXPECT_TRUE(batch.safe(numbers[i])) << i;
            EXPECT_EQ(batch.holds(numbers[i]), c.copies[i].holds) << i;
        }
        EXPECT_EQ(cache->bytes(identity), c.after);
    }
    // A batch that was never flushed says that none of its copies holds.
    EXPECT_FALSE(VLFileCacheBatch().holds(0)) << "nothing flushed";
    // Any entry whose name contains ".vlcache-" would be a leftover scratch file.
    EXPECT_EQ(namesIn(cache->folder()).filter(u".vlcache-"_s), QStringList()) << "no scratch file left";
}
