// The HTTP response reader: status lines, headers, lengths and chunks, fed in pieces whose
// size the first input byte chooses, then the end of the stream. The same byte chooses a
// small bound past which the page is kept in part instead of refused.

#include "SOHTTPResponse.h"

#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    if (size < 1)
        return 0;
    const qsizetype piece = 1 + data[0] % 64;
    const char *bytes = reinterpret_cast<const char *>(data + 1);
    const qsizetype length = qsizetype(size - 1);
    const bool cut = data[0] & 0x40;
    const qsizetype bound = cut ? 64 : SOHTTPResponse::kMaxPage;
    SOHTTPResponse r;
    r.reset(data[0] & 0x80, bound, cut ? SOHTTPResponse::PastBound::Cut : SOHTTPResponse::PastBound::Fail);
    SOHTTPResponse::Result result = SOHTTPResponse::NeedMore;
    for (qsizetype pos = 0; pos < length && result == SOHTTPResponse::NeedMore; pos += piece)
        result = r.feed(bytes + pos, std::min(piece, length - pos));
    if (result == SOHTTPResponse::NeedMore)
        result = r.finish();
    // Every stream ends one way or the other, and a page never grows beyond its bound; one
    // kept in part is complete and holds all of its bound.
    if (result == SOHTTPResponse::NeedMore || r.body().size() > bound)
        std::abort();
    if (r.cut() && (result != SOHTTPResponse::Complete || r.body().size() != bound))
        std::abort();
    if (result == SOHTTPResponse::Failed && r.error().isEmpty())
        std::abort();
    return 0;
}
