// The spool gives every text back exactly as written or not at all, and gives the space of
// texts no row holds any more back to the file system.

#include "message_spool.h"

#include "TempDir.h"

#include <QList>

#include <gtest/gtest.h>

#include <csignal>
#include <memory>
#include <sys/resource.h>
#include <unistd.h>

namespace {

QByteArray textOf(qsizetype size, char seed) {
    QByteArray text(size, Qt::Uninitialized);
    for (qsizetype i = 0; i < size; ++i)
        text[i] = char(seed + i * 7 + (i >> 8));
    return text;
}

class MessageSpoolTest : public ::testing::Test {
protected:
    vltest::TempDir m_dir{"vlspool"};
    MessageSpool m_spool{QString::fromStdString(m_dir.path())};
};

} // namespace

TEST_F(MessageSpoolTest, GivesEachTextBackAsWritten) {
    struct Case {
        const char *name;
        QByteArray text;
    };
    const QList<Case> cases = {
        {"empty", QByteArray()},
        {"one byte", QByteArray("x")},
        {"NUL bytes and 8-bit", QByteArray("a\0b\xff\r\n\0", 7)},
        {"a page less one", textOf(4095, 'a')},
        {"a page", textOf(4096, 'b')},
        {"a page and one", textOf(4097, 'c')},
        {"a big message", textOf(300000, 'd')},
    };
    QList<std::shared_ptr<const MessageSpool::Place>> places;
    for (const Case &c : cases) {
        places.append(m_spool.add(c.text));
        ASSERT_NE(places.last(), nullptr) << c.name;
    }
    // Read in the other order, and twice.
    for (int round = 0; round < 2; ++round)
        for (qsizetype i = cases.size() - 1; i >= 0; --i) {
            SCOPED_TRACE(cases[i].name);
            const std::optional<QByteArray> back = places[i]->read();
            ASSERT_TRUE(back.has_value());
            EXPECT_EQ(*back, cases[i].text);
        }
}

TEST_F(MessageSpoolTest, ATextDamagedOrCutShortGivesNothing) {
    const QByteArray first = textOf(5000, 'e');
    const QByteArray second = textOf(5000, 'f');
    const QByteArray third = textOf(5000, 'g');
    const auto a = m_spool.add(first);
    const auto b = m_spool.add(second);
    const auto c = m_spool.add(third);
    ASSERT_TRUE(a && b && c);
    m_spool.writeGathered();
    const int fd = vltest::reopenUnlinkedFile(m_dir.path());
    ASSERT_GE(fd, 0);

    // One byte of the second text changed: it is lost, its neighbours are not.
    ASSERT_EQ(::pwrite(fd, "\x01", 1, 5000 + 1234), 1);
    EXPECT_FALSE(b->read().has_value());
    EXPECT_EQ(a->read(), first);
    EXPECT_EQ(c->read(), third);

    // The file cut inside the third text.
    ASSERT_EQ(::ftruncate(fd, 12000), 0);
    EXPECT_FALSE(c->read().has_value());
    EXPECT_EQ(a->read(), first);
    ::close(fd);
}

TEST_F(MessageSpoolTest, GivesSpaceBackAsTextsGo) {
    constexpr int kTexts = 64;
    constexpr qsizetype kSize = 16384;
    QList<std::shared_ptr<const MessageSpool::Place>> places;
    for (int i = 0; i < kTexts; ++i)
        places.append(m_spool.add(textOf(kSize, char(i))));
    m_spool.writeGathered();
    EXPECT_EQ(m_spool.liveBytes(), kTexts * kSize);
    const qint64 full = m_spool.diskBytes();
    EXPECT_GE(full, kTexts * kSize);

    // A copy of a place holds its text as long as the copy lives.
    std::shared_ptr<const MessageSpool::Place> kept = places[1];
    // Every other text gone: about half the space comes back; the rest read as before.
    for (int i = 1; i < kTexts; i += 2)
        places[i].reset();
    EXPECT_EQ(m_spool.liveBytes(), (kTexts / 2 + 1) * kSize);
    EXPECT_LE(m_spool.diskBytes(), full / 2 + 2 * kSize);
    EXPECT_EQ(kept->read(), textOf(kSize, char(1)));
    for (int i = 0; i < kTexts; i += 2)
        EXPECT_EQ(places[i]->read(), textOf(kSize, char(i))) << i;

    // Small neighbours that share pages give them back once both are gone.
    auto left = m_spool.add(textOf(3000, 'l'));
    auto right = m_spool.add(textOf(3000, 'r'));
    m_spool.writeGathered();
    const qint64 withPair = m_spool.diskBytes();
    left.reset();
    EXPECT_EQ(m_spool.diskBytes(), withPair) << "the shared page still holds the right text";
    EXPECT_EQ(right->read(), textOf(3000, 'r'));
    right.reset();
    EXPECT_LT(m_spool.diskBytes(), withPair);

    // Nothing held: the file is empty and starts again from its beginning.
    places.clear();
    EXPECT_EQ(m_spool.liveBytes(), kSize);
    kept.reset();
    EXPECT_EQ(m_spool.liveBytes(), 0);
    EXPECT_EQ(m_spool.fileSize(), 0);
    EXPECT_EQ(m_spool.diskBytes(), 0);
    const auto again = m_spool.add(textOf(100, 'z'));
    ASSERT_NE(again, nullptr);
    EXPECT_EQ(m_spool.fileSize(), 100);
    EXPECT_EQ(again->read(), textOf(100, 'z'));
}

TEST_F(MessageSpoolTest, TextsNotYetWrittenOrWhoseWriteFailedComeBackFromMemory) {
    // Gathered, not yet in the file: read back from memory, then from the file once written.
    auto small = m_spool.add(textOf(1000, 'h'));
    ASSERT_NE(small, nullptr);
    EXPECT_EQ(m_spool.diskBytes(), 0);
    EXPECT_EQ(small->read(), textOf(1000, 'h'));
    m_spool.writeGathered();
    EXPECT_GT(m_spool.diskBytes(), 0);
    EXPECT_EQ(small->read(), textOf(1000, 'h'));

    // The file may not grow past 8 KB: the gathered write of 60,000 bytes fails (a full disk does the
    // same), and what was gathered stays whole in memory.
    rlimit old{};
    ASSERT_EQ(::getrlimit(RLIMIT_FSIZE, &old), 0);
    const auto oldSignal = std::signal(SIGXFSZ, SIG_IGN);
    rlimit cap = old;
    cap.rlim_cur = 8192;
    ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &cap), 0);
    QList<std::shared_ptr<const MessageSpool::Place>> gathered;
    for (int i = 0; i < 12; ++i)
        gathered.append(m_spool.add(textOf(5000, char('A' + i))));
    m_spool.writeGathered();
    ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &old), 0);
    std::signal(SIGXFSZ, oldSignal);

    for (int i = 0; i < 12; ++i) {
        ASSERT_NE(gathered[i], nullptr) << i;
        EXPECT_EQ(gathered[i]->read(), textOf(5000, char('A' + i))) << i;
    }
    EXPECT_EQ(small->read(), textOf(1000, 'h'));
    // After a failed write the spool takes no more: the caller keeps its text itself.
    EXPECT_EQ(m_spool.add(textOf(10, 'x')), nullptr);
    // Once nothing is held the spool starts again from nothing, and takes texts again.
    gathered.clear();
    small.reset();
    EXPECT_EQ(m_spool.liveBytes(), 0);
    const auto again = m_spool.add(textOf(3000, 'y'));
    ASSERT_NE(again, nullptr);
    m_spool.writeGathered();
    EXPECT_EQ(again->read(), textOf(3000, 'y'));
    EXPECT_EQ(m_spool.fileSize(), 3000);
}
