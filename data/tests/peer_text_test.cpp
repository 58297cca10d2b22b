// A peer's text in a trace line: control characters escaped, the rest as it came, cut at
// its bound.

#include "vl_peer_text.h"

#include <gtest/gtest.h>

namespace {

// The expected form is checked byte by byte: C0 controls, DEL and the two-byte UTF-8 form of a C1
// control become \x escapes, while printable UTF-8 and a lone lead byte at the end pass through
// unchanged.
TEST(PeerTextTrace, ControlCharactersAreEscaped) {
    // This is exactly kMaxTrace bytes long, so the last two rows check both sides of the bound: at
    // the bound the text is kept whole, and two bytes past it everything beyond the bound becomes
    // "...".
    const QByteArray longest(VLPeerText::kMaxTrace, 'a');
    const struct {
        const char *name;
        QByteArray bytes;
        QByteArray traced;
    } rows[] = {
        {"plain text", "+OK ready", "+OK ready"},
        {"escape sequence", "-ERR \x1b[2J\x1b]0;title\x07", "-ERR \\x1b[2J\\x1b]0;title\\x07"},
        {"line ends and NUL", QByteArray("a\r\nb\0c", 6), "a\\x0d\\x0ab\\x00c"},
        {"DEL", "x\x7fy", "x\\x7fy"},
        {"C1 control in UTF-8",
         "x\xc2\x9b"
         "2J",
         "x\\xc2\\x9b2J"},
        {"other UTF-8 kept", "gr\xc3\xbc\xc3\x9f \xc2\xa0\xe2\x80\xa6",
         "gr\xc3\xbc\xc3\x9f \xc2\xa0\xe2\x80\xa6"},
        {"a lone lead byte kept", "x\xc2", "x\xc2"},
        {"up to the bound whole", longest, longest},
        {"past the bound cut", longest + "bc", longest + "..."},
    };
    for (const auto &row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(VLPeerText::trace(row.bytes), row.traced);
    }
    // The QString overload gives the same escaped bytes as the QByteArray rows for the same
    // control character.
    EXPECT_EQ(VLPeerText::trace(QStringLiteral("id\x1b")), QByteArray("id\\x1b"));
}

} // namespace
