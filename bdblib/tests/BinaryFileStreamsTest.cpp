/*
 * Tests the header-checked binary file streams. An output stream writes a header word, then words,
 * chars and raw bytes in this machine's byte order. An input stream reads the header first and
 * from it decides whether every later word must be byte-swapped. Files of the other order are
 * built by hand with reversed() or with a swapping BOBOStream, so the swap path runs without a
 * machine of that order. Other cases cover short or wrong headers, open and close failures, the
 * destructor's trace, and reads that cross the input's read-ahead blocks.
 */
#include "BinaryFileStreams.h"
#include "BOBStreams.h"
#include "testsupport/TempDir.h"

#include <gtest/gtest.h>

#include <bit>
#include <cstring>
#include <map>

using namespace BDBLib;

namespace {

// Its four bytes differ from their reverse, so the first word of a file shows which order the file
// was written in.
constexpr unsigned int HEADER = 0x62637362; // "bcsb" from the high byte down

// Copies the word's bytes as they sit in memory, which gives the bytes this machine writes for it;
// on a little-endian machine 1 becomes 01 00 00 00.
std::string native(unsigned int word) {
    std::string bytes(4, '\0');
    std::memcpy(bytes.data(), &word, 4);
    return bytes;
}

// Swapping before copying gives the bytes a machine of the opposite order stores; on a
// little-endian machine 1 becomes 00 00 00 01.
std::string reversed(unsigned int word) {
    return native(__builtin_bswap32(word));
}

class BinaryFiles : public ::testing::Test {
protected:
    // Each case gets a fresh directory, and path names a file in it that the case creates as
    // needed.
    vltest::TempDir dir{"bdblib"};
    std::string path = dir.file("data.bin");
};

TEST_F(BinaryFiles, WritesHeaderThenDataInTheMachineOrder) {
    // A file written here needs no swapping, so neither stream swaps.
    BinaryFileOutputStream out(path, HEADER);
    EXPECT_FALSE(out.isSwapping());
    // Words take four bytes and a char takes one, with no prefixes, and write_bytes adds its bytes
    // unchanged, so the file holds exactly 4+4+4+1+3 = 16 bytes.
    out << 1u << 0xA1B2C3D4u << 'x';
    out.write_bytes("raw", 3);
    out.close();
    const std::string expected = native(HEADER) + native(1) + native(0xA1B2C3D4u) + "xraw";
    EXPECT_EQ(vltest::readFile(path), expected);
    if constexpr (std::endian::native == std::endian::little) {
        EXPECT_EQ(vltest::readFile(path).substr(0, 4), "bscb");
    }

    BinaryFileInputStream in(path, HEADER);
    EXPECT_FALSE(in.isSwapping());
    unsigned int a = 0, b = 0;
    char c = 0;
    char raw[3];
    in >> a >> b >> c;
    in.read_bytes(raw, 3);
    EXPECT_EQ(a, 1u);
    EXPECT_EQ(b, 0xA1B2C3D4u);
    EXPECT_EQ(c, 'x');
    EXPECT_EQ(std::string(raw, 3), "raw");
    // All 16 bytes have been consumed, so a further word read throws length_error.
    EXPECT_THROW(in >> a, std::length_error);
}

// The reader sees the reversed header and swaps each word that follows, including a map's count,
// keys and values, while single chars are taken as they stand.
TEST_F(BinaryFiles, ReaderSwapsWordsOfTheOtherOrderButNeverBytes) {
    // As a machine of the other byte order writes it.
    vltest::writeFile(path, reversed(HEADER) + reversed(7) + reversed(0x01020304u) + "\x01\x02" +
                                reversed(2) + reversed(10) + reversed(100) + reversed(20) + reversed(200));
    BinaryFileInputStream in(path, HEADER);
    EXPECT_TRUE(in.isSwapping());
    unsigned int seven = 0, word = 0;
    char c1 = 0, c2 = 0;
    // The map starts non-empty to show that reading one replaces its contents: the 99 entry is
    // gone afterwards.
    std::map<unsigned int, unsigned int> map{{99, 99}};
    in >> seven >> word >> c1 >> c2 >> map;
    EXPECT_EQ(seven, 7u);
    EXPECT_EQ(word, 0x01020304u);
    EXPECT_EQ(c1, '\x01');
    EXPECT_EQ(c2, '\x02');
    EXPECT_EQ(map, (std::map<unsigned int, unsigned int>{{10, 100}, {20, 200}}));
}

TEST_F(BinaryFiles, MapsRoundTripInBothOrders) {
    // The values reach the top bit and the all-ones word, so a swap error in any byte would show.
    const std::map<unsigned int, unsigned int> map{{1, 10}, {2, 0xFFFFFFFF}, {0x80000000u, 3}};
    for (bool swap : {false, true}) {
        // BOBOStream(true) writes every word, the header included, in the opposite order, so its
        // bytes stand in for a file from the other kind of machine.
        BOBOStream body(swap);
        body << HEADER << map << 42u;
        vltest::writeFile(path, body.getBOB().toString());
        BinaryFileInputStream in(path, HEADER);
        EXPECT_EQ(in.isSwapping(), swap);
        std::map<unsigned int, unsigned int> back;
        unsigned int tail = 0;
        in >> back >> tail;
        EXPECT_EQ(back, map);
        EXPECT_EQ(tail, 42u);
    }
    // A default BOBOStream writes in this machine's order, and an empty map is written as its
    // count 0 alone.
    BOBOStream empty;
    empty << HEADER << std::map<unsigned int, unsigned int>();
    EXPECT_EQ(empty.getBOB().toString(), native(HEADER) + native(0));
}

TEST_F(BinaryFiles, PalindromeHeaderIsNotSwapped) {
    // Reversing this word's bytes gives the same word, so the header cannot tell the orders apart;
    // the reader then keeps the native order.
    const unsigned int palindrome = 0xAB1212ABu;
    vltest::writeFile(path, native(palindrome) + native(5));
    BinaryFileInputStream in(path, palindrome);
    EXPECT_FALSE(in.isSwapping());
    unsigned int five = 0;
    in >> five;
    EXPECT_EQ(five, 5u);
}

TEST_F(BinaryFiles, HeaderOnlyFileHasNothingMore) {
    // A temporary stream closed at once leaves a file holding the header and nothing else.
    BinaryFileOutputStream(path, HEADER).close();
    BinaryFileInputStream in(path, HEADER);
    unsigned int word = 0;
    try {
        in >> word;
        FAIL() << "read past the end";
    } catch (const std::length_error &e) {
        EXPECT_STREQ(e.what(), "attempted to read past end-of-file");
    }
}

TEST_F(BinaryFiles, ShortOrWrongHeaderIsRefused) {
    // Files shorter than the four-byte header, the empty one included, fail with length_error
    // before any header comparison.
    for (const std::string &bytes : {std::string(), std::string("b"), std::string("bsc")}) {
        vltest::writeFile(path, bytes);
        EXPECT_THROW(BinaryFileInputStream(path, HEADER), std::length_error) << bytes;
    }
    // Four bytes that match neither the header nor its reversal raise InvalidHeaderException,
    // which keeps the path for its message.
    vltest::writeFile(path, "bcbs" + native(1));
    try {
        BinaryFileInputStream in(path, HEADER);
        FAIL() << "accepted a wrong header";
    } catch (const InvalidHeaderException &e) {
        EXPECT_EQ(std::string(e.what()),
                  path + " has the wrong header word; it may not be a valid data file");
        EXPECT_EQ(e.getFilename(), path);
    }
}

// A missing file to read and a missing folder to write into both surface as FileException from the
// file layer.
TEST_F(BinaryFiles, OpenFailuresRaiseTheFileLayersException) {
    try {
        BinaryFileInputStream in(dir.file("missing"), HEADER);
        FAIL();
    } catch (const FileException &e) {
        EXPECT_EQ(std::string(e.what()).rfind("unable to open file '", 0), 0u) << e.what();
    }
    EXPECT_THROW(BinaryFileOutputStream(dir.file("no/such/folder"), HEADER), FileException);
}

TEST_F(BinaryFiles, CloseReportsDataThatNeverReachedTheFile) {
    // Buffered writes to a full device fail only when the buffer goes out.
    BinaryFileOutputStream out("/dev/full", HEADER);
    out << 1u;
    try {
        // The flush at close meets the full device, and the message names the file.
        out.close();
        FAIL() << "close succeeded on a full device";
    } catch (const FileException &e) {
        EXPECT_NE(std::string(e.what()).find("/dev/full"), std::string::npos) << e.what();
    }
    out.close(); // a second close does nothing
    // After close, even one that failed, writes throw instead of reaching the file.
    EXPECT_THROW(out << 2u, FileException);
}

TEST_F(BinaryFiles, DestructorTracesInsteadOfThrowing) {
    testing::internal::CaptureStderr();
    {
        // Leaving the scope without close runs the destructor, which reports the flush failure on
        // stderr under its own name instead of throwing.
        BinaryFileOutputStream out("/dev/full", HEADER);
        out << 1u;
    }
    const std::string trace = testing::internal::GetCapturedStderr();
    EXPECT_EQ(trace.rfind("BinaryFileOutputStream::~BinaryFileOutputStream: ", 0), 0u) << trace;
}

TEST_F(BinaryFiles, LargeDataRoundTrips) {
    {
        BinaryFileOutputStream out(path, HEADER);
        for (unsigned int i = 0; i < 100000; ++i) {
            // The products wrap modulo 2^32 and vary in all four bytes, so a lost, shifted or
            // swapped byte would change a value.
            out << i * 2654435761u;
        }
        out.close();
    }
    // The constructor has already consumed the 4-byte header, so 100000 words leave 400000 bytes.
    BinaryFileInputStream in(path, HEADER);
    // What is left is counted across the read-ahead blocks, not only within one.
    EXPECT_EQ(in.bytesLeft(), 400000u);
    for (unsigned int i = 0; i < 100000; ++i) {
        unsigned int v = 0;
        in >> v;
        ASSERT_EQ(v, i * 2654435761u);
        // Each read removes four bytes; after the first word 399996 remain.
        ASSERT_EQ(in.bytesLeft(), 400000u - 4 * (i + 1));
    }
    unsigned int v = 0;
    EXPECT_THROW(in >> v, std::length_error);
    in.close();
    // A closed stream reports nothing left.
    EXPECT_EQ(in.bytesLeft(), 0u);
}

TEST_F(BinaryFiles, ReadsOfAnySizeCrossTheReadAheadBlocks) {
    // One odd byte first, so words straddle every block boundary; then a run of bytes
    // longer than several blocks in one read.
    std::string raw(200000, '\0');
    // Adding i/251 to i*7 keeps the pattern from repeating every 256 bytes, so a chunk that is
    // dropped, repeated or moved fails the comparison.
    for (std::size_t i = 0; i < raw.size(); ++i) {
        raw[i] = static_cast<char>(i * 7 + i / 251);
    }
    {
        BinaryFileOutputStream out(path, HEADER);
        // This single char puts every later word at an offset one past a multiple of four from the
        // start of the data.
        out << 'x';
        for (unsigned int i = 0; i < 50000; ++i) {
            out << i * 2654435761u;
        }
        out.write_bytes(raw.data(), static_cast<unsigned int>(raw.size()));
        out << 'y';
        out.close();
    }
    BinaryFileInputStream in(path, HEADER);
    char c = 0;
    in >> c;
    EXPECT_EQ(c, 'x');
    for (unsigned int i = 0; i < 50000; ++i) {
        unsigned int v = 0;
        in >> v;
        ASSERT_EQ(v, i * 2654435761u);
    }
    std::string back(raw.size(), '\0');
    // One call must gather all 200000 bytes, in order, from several blocks.
    in.read_bytes(back.data(), static_cast<unsigned int>(back.size()));
    EXPECT_EQ(back, raw);
    char last[2] = {'-', '-'};
    EXPECT_THROW(in.read_bytes(last, 2), std::length_error); // one byte left, two asked
}

} // namespace
