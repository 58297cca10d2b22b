#pragma once
// The Bayes training data: for each side (legitimate, junk) how many trained messages held
// each token, and how many messages were trained. isJunk chooses the side everywhere.

#include "Token.h"

#include <memory>
#include <span>
#include <utility>

class OccuranceData {
public:
    OccuranceData();
    ~OccuranceData();
    OccuranceData(const OccuranceData &other);
    OccuranceData &operator=(const OccuranceData &other);
    OccuranceData(OccuranceData &&other) noexcept;
    OccuranceData &operator=(OccuranceData &&other) noexcept;

    // The token's count on that side; 0 when the side has no entry for it.
    [[nodiscard]] unsigned int get(bool isJunk, const Token &token) const;
    // Both counts at once (legitimate, junk), for scoring.
    [[nodiscard]] std::pair<unsigned int, unsigned int> counts(const Token &token) const;
    [[nodiscard]] std::pair<unsigned int, unsigned int> counts(const TokenView &token) const;
    // The counts of many tokens into out (at least as long), faster than one at a time:
    // the lookups overlap their memory accesses.
    void counts(std::span<const TokenView> tokens,
                std::span<std::pair<unsigned int, unsigned int>> out) const;
    // The same with each token's tokenHash() given, for a caller that has them already.
    void counts(std::span<const TokenView> tokens, std::span<const std::size_t> hashes,
                std::span<std::pair<unsigned int, unsigned int>> out) const;

    // Adds (count 1 or more) or removes (count below 1) one message holding the keys of
    // tokens on one side. Each distinct token counts once, however often it occurred.
    void train(bool isJunk, const TokenMap &tokens, int count);
    // The same for distinct keys seen in place (a key given twice counts twice).
    void train(bool isJunk, std::span<const TokenView> tokens, int count);

    // One side's entries in token order, built on each call: for inspection, not for the
    // scoring path. An entry whose count went down to 0 stays an entry.
    [[nodiscard]] TokenMap tokenCounts(bool isJunk) const;
    [[nodiscard]] unsigned int messageCount(bool isJunk) const {
        return isJunk ? m_junkMessages : m_legitMessages;
    }
    // Replaces one side whole.
    void setSide(bool isJunk, const TokenMap &tokens, unsigned int messages);

    // The stored form: the legitimate entries and message count, then the junk entries and
    // count, each side's entries in token order. Reading goes straight into this object:
    // when it fails part way, what was read before stays, the side being read holds the
    // entries read so far, and the rest keeps its previous value.
    void write(BDBLib::BinaryOutputStream &stream) const;
    void read(BDBLib::BinaryInputStream &stream);

private:
    class Table;
    [[nodiscard]] const Table &table() const;
    Table &table();

    // Every key of both sides once, with both counts beside it.
    std::unique_ptr<Table> m_table;
    unsigned int m_legitMessages = 0;
    unsigned int m_junkMessages = 0;
};
