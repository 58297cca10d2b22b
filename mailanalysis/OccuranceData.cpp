#include "OccuranceData.h"

#include "OpenAddressTable_p.h"

#include "bdblib/BinaryStreams.h"
#include "charset/UnicodeCoders.h"

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <map>
#include <memory>
#include <new>
#include <stdexcept>
#include <utility>
#include <vector>

namespace {

// Counts stay in 32 bits (the stored form); they stop at the top instead of wrapping to 0.
void increment(unsigned int &value) {
    if (value < std::numeric_limits<unsigned int>::max()) {
        ++value;
    }
}

void decrement(unsigned int &value) {
    if (value > 0) {
        --value;
    }
}

// A key as the table keeps it: 16 bytes. The words the tokenizers make (id 0, context "" or
// "subject", up to 14 characters below U+0100) and traits are written out in it, so a
// lookup reads one slot and nothing else; any other key is kept in the table's pools and
// named here by where it lies there. A key has exactly one form, so equal keys always meet
// in the same form. Byte 1 also carries which sides hold an entry for the key: a side may
// keep an entry whose count went down to 0, and the stored form keeps it too.
struct IndexKey {
    enum Kind : unsigned char { Free = 0, Pooled, BodyWord, SubjectWord, Trait };
    static constexpr std::size_t INLINE_CHARACTERS = 14;
    static constexpr unsigned char LEGIT = 0x40;
    static constexpr unsigned char JUNK = 0x80;
    static constexpr unsigned char SIDES = LEGIT | JUNK;

    unsigned char bytes[16] = {};

    [[nodiscard]] Kind kind() const { return static_cast<Kind>(bytes[0]); }
    [[nodiscard]] static unsigned char sideBit(bool isJunk) { return isJunk ? JUNK : LEGIT; }
    [[nodiscard]] bool has(bool isJunk) const { return (bytes[1] & sideBit(isJunk)) != 0; }
    void mark(bool isJunk, bool present) {
        bytes[1] =
            static_cast<unsigned char>(present ? bytes[1] | sideBit(isJunk) : bytes[1] & ~sideBit(isJunk));
    }

    // The written-out form of token; false when it has none.
    [[nodiscard]] bool encode(const TokenView &token) {
        std::memset(bytes, 0, sizeof bytes);
        if (token.isTrait()) {
            bytes[0] = Trait;
            std::memcpy(bytes + 4, &token.id, sizeof token.id);
            return true;
        }
        if (token.id != 0 || token.text.size() > INLINE_CHARACTERS) {
            return false;
        }
        if (token.context.empty()) {
            bytes[0] = BodyWord;
        } else if (token.context == "subject") {
            bytes[0] = SubjectWord;
        } else {
            return false;
        }
        bytes[1] = static_cast<unsigned char>(token.text.size());
        for (std::size_t i = 0; i < token.text.size(); ++i) {
            const auto c = static_cast<std::uint32_t>(token.text[i]);
            if (c > 0xFF) {
                return false;
            }
            bytes[2 + i] = static_cast<unsigned char>(c);
        }
        return true;
    }

    // A key kept in the pools: word id (at most Token::MAX_WORD_ID), context number, and
    // where the text lies in the text pool.
    void setPooled(unsigned int id, std::uint32_t context, std::uint32_t textOffset,
                   std::uint32_t textLength) {
        std::memset(bytes, 0, sizeof bytes);
        bytes[0] = Pooled;
        const auto shortId = static_cast<std::uint16_t>(id);
        std::memcpy(bytes + 2, &shortId, sizeof shortId);
        std::memcpy(bytes + 4, &context, sizeof context);
        std::memcpy(bytes + 8, &textOffset, sizeof textOffset);
        std::memcpy(bytes + 12, &textLength, sizeof textLength);
    }
    [[nodiscard]] std::uint32_t field(std::size_t at) const {
        std::uint32_t value = 0;
        std::memcpy(&value, bytes + at, sizeof value);
        return value;
    }
    [[nodiscard]] unsigned int pooledId() const {
        std::uint16_t id = 0;
        std::memcpy(&id, bytes + 2, sizeof id);
        return id;
    }

    // The same key, whichever sides hold it.
    [[nodiscard]] bool sameKey(const IndexKey &other) const {
        return bytes[0] == other.bytes[0] && (bytes[1] & ~SIDES) == (other.bytes[1] & ~SIDES) &&
               std::memcmp(bytes + 2, other.bytes + 2, sizeof bytes - 2) == 0;
    }
};

} // namespace

// The training data: the keys of both sides in one open-addressing table with both counts
// beside each key. Read from a file in one pass, one slot per key and no allocation per
// entry; a search costs one probe that mostly reads one cache line, where a search in a
// tree of a hundred thousand words costs some thirty scattered string comparisons.
class OccuranceData::Table {
public:
    struct Slot {
        std::size_t hash = 0;
        unsigned int legit = 0;
        unsigned int junk = 0;
        IndexKey key;
        [[nodiscard]] bool used() const { return key.kind() != IndexKey::Free; }
        [[nodiscard]] unsigned int &count(bool isJunk) { return isJunk ? junk : legit; }
        [[nodiscard]] unsigned int count(bool isJunk) const { return isJunk ? junk : legit; }
    };

    // An empty table holds no memory until its first entry.
    Table() = default;

    [[nodiscard]] const Slot *find(const TokenView &token, std::size_t hash) const {
        if (m_slots.empty()) {
            return nullptr;
        }
        IndexKey probe;
        const bool written = probe.encode(token);
        const Slot &slot =
            m_slots.probe(hash, [&](const Slot &s) { return matches(s, written, probe, token); });
        return slot.used() ? &slot : nullptr;
    }

    // Many lookups: each slot is asked from memory a few lookups before it is read, so the
    // cache misses of a large table overlap instead of following one another.
    // hashes is empty or holds the hash of each token.
    void findAll(std::span<const TokenView> tokens, std::span<const std::size_t> hashes,
                 std::span<std::pair<unsigned int, unsigned int>> out) const {
        constexpr std::size_t AHEAD = 8;
        const std::size_t n = tokens.size();
        if (m_slots.empty()) {
            std::fill_n(out.begin(), n, std::pair{0u, 0u});
            return;
        }
        const auto hashOf = [&](std::size_t i) { return hashes.empty() ? tokenHash(tokens[i]) : hashes[i]; };
        std::size_t ahead[AHEAD];
        for (std::size_t i = 0; i < n && i < AHEAD; ++i) {
            ahead[i] = hashOf(i);
            m_slots.prefetch(ahead[i]);
        }
        for (std::size_t i = 0; i < n; ++i) {
            const std::size_t hash = ahead[i % AHEAD];
            if (i + AHEAD < n) {
                const std::size_t next = hashOf(i + AHEAD);
                ahead[i % AHEAD] = next;
                m_slots.prefetch(next);
            }
            const Slot *slot = find(tokens[i], hash);
            out[i] = slot != nullptr ? std::pair{slot->legit, slot->junk} : std::pair{0u, 0u};
        }
    }

    // The slot of token on one side: created (count 0) when create is set and the side has
    // no entry; null when it is not set and the side has none. The pointer is valid until
    // the next call.
    Slot *entry(const TokenView &token, bool isJunk, bool create, bool *added = nullptr) {
        if (m_slots.empty()) {
            if (!create) {
                return nullptr;
            }
            m_slots.reserve(16);
        }
        const std::size_t hash = tokenHash(token);
        IndexKey probe;
        const bool written = probe.encode(token);
        Slot &slot = m_slots.probe(hash, [&](const Slot &s) { return matches(s, written, probe, token); });
        if (slot.used()) {
            if (!slot.key.has(isJunk)) {
                if (!create) {
                    return nullptr;
                }
                slot.key.mark(isJunk, true);
                if (added != nullptr) {
                    *added = true;
                }
            }
            return &slot;
        }
        if (!create) {
            return nullptr;
        }
        Slot value{hash, 0, 0, written ? probe : pool(token)};
        value.key.mark(isJunk, true);
        m_slots.fill(slot, value);
        if (added != nullptr) {
            *added = true;
        }
        // The table may have grown: find the slot again where it now lies.
        return &m_slots.probe(hash, [&](const Slot &s) { return s.key.sameKey(value.key); });
    }

    // A copy without the entries of one side; keys no side holds any more are dropped. The
    // copy has room for `room` more entries, for a side about to be filled.
    [[nodiscard]] std::unique_ptr<Table> without(bool isJunk, std::size_t room = 0) const {
        auto result = std::make_unique<Table>();
        // Pooled keys keep their numbers: the pools are copied whole.
        result->m_contexts = m_contexts;
        result->m_contextNumbers = m_contextNumbers;
        result->m_text = m_text;
        std::size_t keep = 0;
        m_slots.forEach([&](const Slot &slot) { keep += slot.key.has(!isJunk) ? 1 : 0; });
        if (keep + room == 0) {
            return result;
        }
        result->m_slots.reserve(keep + room);
        m_slots.forEach([&](const Slot &slot) {
            if (!slot.key.has(!isJunk)) {
                return;
            }
            Slot kept = slot;
            kept.key.mark(isJunk, false);
            kept.count(isJunk) = 0;
            Slot &free = result->m_slots.probe(kept.hash, [](const Slot &) { return false; });
            result->m_slots.fill(free, kept);
        });
        return result;
    }

    // One side's entries in token order. The views point into this object and into the
    // table's pools, so they last while the table is not changed.
    struct SideEntries {
        std::wstring texts;
        std::vector<std::pair<TokenView, unsigned int>> entries;
    };
    [[nodiscard]] SideEntries side(bool isJunk) const {
        SideEntries result;
        std::size_t count = 0;
        m_slots.forEach([&](const Slot &slot) { count += slot.key.has(isJunk) ? 1 : 0; });
        result.entries.reserve(count);
        // Never grown past this, so views into it stay put.
        result.texts.reserve(count * IndexKey::INLINE_CHARACTERS);
        m_slots.forEach([&](const Slot &slot) {
            if (!slot.key.has(isJunk)) {
                return;
            }
            TokenView key;
            switch (slot.key.kind()) {
            case IndexKey::Trait:
                key.id = slot.key.field(4);
                break;
            case IndexKey::Pooled:
                key = pooledView(slot.key);
                break;
            default: {
                key.id = 0;
                key.context = slot.key.kind() == IndexKey::SubjectWord ? SUBJECT : std::string_view();
                const std::size_t length = slot.key.bytes[1] & ~IndexKey::SIDES;
                const std::size_t at = result.texts.size();
                for (std::size_t i = 0; i < length; ++i) {
                    result.texts.push_back(static_cast<wchar_t>(slot.key.bytes[2 + i]));
                }
                key.text = std::wstring_view(result.texts).substr(at, length);
                break;
            }
            }
            result.entries.emplace_back(key, slot.count(isJunk));
        });
        std::sort(result.entries.begin(), result.entries.end(),
                  [](const auto &a, const auto &b) { return tokenLess(a.first, b.first); });
        return result;
    }

private:
    static constexpr std::string_view SUBJECT = "subject";

    [[nodiscard]] TokenView pooledView(const IndexKey &key) const {
        return TokenView{key.pooledId(), m_contexts[key.field(4)],
                         std::wstring_view(m_text).substr(key.field(8), key.field(12))};
    }

    [[nodiscard]] bool matches(const Slot &slot, bool written, const IndexKey &probe,
                               const TokenView &token) const {
        if (written) {
            return slot.key.sameKey(probe);
        }
        return slot.key.kind() == IndexKey::Pooled && tokenEqual(pooledView(slot.key), token);
    }

    // Copies a key that has no written-out form into the pools.
    IndexKey pool(const TokenView &token) {
        if (m_text.size() + token.text.size() > std::numeric_limits<std::uint32_t>::max() ||
            token.text.size() > std::numeric_limits<std::uint32_t>::max()) {
            throw std::length_error("training data: too much word text");
        }
        const auto known = m_contextNumbers.find(token.context);
        std::uint32_t context = 0;
        if (known != m_contextNumbers.end()) {
            context = known->second;
        } else {
            context = static_cast<std::uint32_t>(m_contexts.size());
            m_contexts.emplace_back(token.context);
            m_contextNumbers.emplace(m_contexts.back(), context);
        }
        IndexKey key;
        key.setPooled(token.id, context, static_cast<std::uint32_t>(m_text.size()),
                      static_cast<std::uint32_t>(token.text.size()));
        m_text.append(token.text);
        return key;
    }

    OpenAddressTable<Slot> m_slots;
    // The contexts and texts of pooled keys; a key names its context by number.
    std::vector<std::string> m_contexts;
    std::map<std::string, std::uint32_t, std::less<>> m_contextNumbers;
    std::wstring m_text;
};

namespace {

// Reads stored keys as operator>>(Token) does, into buffers reused from key to key.
class KeyReader {
public:
    TokenView read(BDBLib::BinaryInputStream &stream) {
        unsigned int id = 0;
        stream >> id;
        if (id > Token::MAX_WORD_ID) {
            return TokenView{id, {}, {}};
        }
        readField(stream, m_context);
        readField(stream, m_utf8);
        bool ascii = true;
        for (const char c : m_utf8) {
            ascii = ascii && static_cast<unsigned char>(c) < 0x80;
        }
        if (ascii) {
            // Most words: the decoder would give these characters one for one.
            m_text.assign(m_utf8.begin(), m_utf8.end());
        } else {
            m_text = Charsets::UnicodeCoders::decodeUTF8(m_utf8);
        }
        return TokenView{id, m_context, m_text};
    }

private:
    static void readField(BDBLib::BinaryInputStream &stream, std::string &field) {
        unsigned char length = 0;
        stream.read_bytes(&length, 1);
        field.resize(length);
        if (length > 0) {
            stream.read_bytes(field.data(), length);
        }
    }

    std::string m_context;
    std::string m_utf8;
    std::wstring m_text;
};

} // namespace

// A missing table (a new or moved-from object) reads as an empty one.
const OccuranceData::Table &OccuranceData::table() const {
    static const Table empty;
    return m_table ? *m_table : empty;
}

OccuranceData::Table &OccuranceData::table() {
    if (!m_table) {
        m_table = std::make_unique<Table>();
    }
    return *m_table;
}

OccuranceData::OccuranceData() = default;
OccuranceData::~OccuranceData() = default;

OccuranceData::OccuranceData(const OccuranceData &other)
    : m_table(other.m_table ? std::make_unique<Table>(*other.m_table) : nullptr),
      m_legitMessages(other.m_legitMessages), m_junkMessages(other.m_junkMessages) {}

OccuranceData &OccuranceData::operator=(const OccuranceData &other) {
    if (this != &other) {
        m_table = other.m_table ? std::make_unique<Table>(*other.m_table) : nullptr;
        m_legitMessages = other.m_legitMessages;
        m_junkMessages = other.m_junkMessages;
    }
    return *this;
}

OccuranceData::OccuranceData(OccuranceData &&other) noexcept = default;
OccuranceData &OccuranceData::operator=(OccuranceData &&other) noexcept = default;

unsigned int OccuranceData::get(bool isJunk, const Token &token) const {
    const TokenView view = token.view();
    const Table::Slot *slot = table().find(view, tokenHash(view));
    return slot != nullptr && slot->key.has(isJunk) ? slot->count(isJunk) : 0;
}

std::pair<unsigned int, unsigned int> OccuranceData::counts(const Token &token) const {
    return counts(token.view());
}

std::pair<unsigned int, unsigned int> OccuranceData::counts(const TokenView &token) const {
    const Table::Slot *slot = table().find(token, tokenHash(token));
    return slot != nullptr ? std::pair{slot->legit, slot->junk} : std::pair{0u, 0u};
}

void OccuranceData::counts(std::span<const TokenView> tokens,
                           std::span<std::pair<unsigned int, unsigned int>> out) const {
    counts(tokens, {}, out);
}

void OccuranceData::counts(std::span<const TokenView> tokens, std::span<const std::size_t> hashes,
                           std::span<std::pair<unsigned int, unsigned int>> out) const {
    if (out.size() < tokens.size() || (!hashes.empty() && hashes.size() < tokens.size())) {
        throw std::invalid_argument("OccuranceData::counts: output or hashes shorter than input");
    }
    table().findAll(tokens, hashes, out);
}

void OccuranceData::train(bool isJunk, const TokenMap &tokens, int count) {
    std::vector<TokenView> keys;
    keys.reserve(tokens.size());
    for (const auto &entry : tokens) {
        keys.push_back(entry.first.view());
    }
    train(isJunk, keys, count);
}

void OccuranceData::train(bool isJunk, std::span<const TokenView> tokens, int count) {
    unsigned int &messages = isJunk ? m_junkMessages : m_legitMessages;
    if (count >= 1) {
        increment(messages);
        for (const TokenView &token : tokens) {
            increment(table().entry(token, isJunk, true)->count(isJunk));
        }
    } else {
        decrement(messages);
        for (const TokenView &token : tokens) {
            // Removing never creates an entry; one that reaches 0 stays.
            if (Table::Slot *slot = table().entry(token, isJunk, false)) {
                decrement(slot->count(isJunk));
            }
        }
    }
}

TokenMap OccuranceData::tokenCounts(bool isJunk) const {
    TokenMap result;
    for (const auto &[key, count] : table().side(isJunk).entries) {
        Token token;
        token.id = key.id;
        token.context.assign(key.context);
        token.text.assign(key.text);
        result.emplace_hint(result.end(), std::move(token), count);
    }
    return result;
}

void OccuranceData::setSide(bool isJunk, const TokenMap &tokens, unsigned int messages) {
    m_table = table().without(isJunk);
    for (const auto &[token, count] : tokens) {
        table().entry(token.view(), isJunk, true)->count(isJunk) = count;
    }
    (isJunk ? m_junkMessages : m_legitMessages) = messages;
}

void OccuranceData::write(BDBLib::BinaryOutputStream &stream) const {
    // One key object serves every entry: its buffers are reused.
    Token token;
    for (const bool isJunk : {false, true}) {
        const Table::SideEntries side = table().side(isJunk);
        if (side.entries.size() > std::numeric_limits<unsigned int>::max()) {
            throw std::length_error("map too large for the stream form");
        }
        stream << static_cast<unsigned int>(side.entries.size());
        for (const auto &[key, count] : side.entries) {
            token.id = key.id;
            token.context.assign(key.context);
            token.text.assign(key.text);
            stream << token << count;
        }
        stream << messageCount(isJunk);
    }
}

void OccuranceData::read(BDBLib::BinaryInputStream &stream) {
    KeyReader reader;
    // The smallest entry on file: a trait's number and its count.
    constexpr std::uint64_t SMALLEST_ENTRY = 8;
    for (const bool isJunk : {false, true}) {
        unsigned int entries = 0;
        stream >> entries;
        // The table grows once for the whole side rather than by doubling on the way, each
        // time rehashing what it holds; a damaged count claims no more than the file holds.
        m_table =
            table().without(isJunk, std::min<std::uint64_t>(entries, stream.bytesLeft() / SMALLEST_ENTRY));
        for (unsigned int i = 0; i < entries; ++i) {
            const TokenView key = reader.read(stream);
            unsigned int count = 0;
            stream >> count;
            // Of two equal keys on one side the first one read is kept.
            bool added = false;
            Table::Slot *slot = table().entry(key, isJunk, true, &added);
            if (added) {
                slot->count(isJunk) = count;
            }
        }
        stream >> (isJunk ? m_junkMessages : m_legitMessages);
    }
}
