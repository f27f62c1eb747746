#pragma once

#include <cstdint>
#include <cstring>
#include <string_view>

namespace errfold::byte_words {

// Eight bytes tested at once, so that text with nothing to encode is copied
// eight bytes a step. Each test answers for the word as a whole, whatever
// the processor's byte order.
inline constexpr std::uint64_t kOnes = 0x0101010101010101;
inline constexpr std::uint64_t kHighs = kOnes * 0x80;

inline std::uint64_t load(const char* at) {
    std::uint64_t word;
    std::memcpy(&word, at, sizeof word);
    return word;
}
// Nonzero when a byte of `word` is 0x80 or above.
inline std::uint64_t has_high(std::uint64_t word) {
    return word & kHighs;
}
// Nonzero when a byte of `word` is below `limit` (at most 0x80).
inline std::uint64_t has_below(std::uint64_t word, unsigned char limit) {
    return (word - kOnes * limit) & ~word & kHighs;
}
// Nonzero when a byte of `word` is `byte`.
inline std::uint64_t has(std::uint64_t word, char byte) {
    return has_below(word ^ (kOnes * static_cast<unsigned char>(byte)), 1);
}

} // namespace errfold::byte_words

namespace errfold::byte_words {

// Copies the run of bytes at the start of `text` that need no more than a
// copy to `to`, and returns its length. The bytes are tested eight at a time
// by `word_needs` (nonzero when one of the eight may need more) and copied
// as they are tested, then one at a time by `byte_needs`. Up to eight bytes
// past the run may be written, at most as many as `text` holds.
template <class WordTest, class ByteTest>
std::size_t copy_plain_run(std::string_view text, char* to, WordTest word_needs,
                           ByteTest byte_needs) {
    std::size_t at = 0;
    while (text.size() - at >= 8) {
        const std::uint64_t word = load(text.data() + at);
        std::memcpy(to + at, &word, sizeof word);
        if (word_needs(word) != 0) break;
        at += 8;
    }
    for (; at < text.size() && !byte_needs(static_cast<unsigned char>(text[at])); ++at)
        to[at] = text[at];
    return at;
}

} // namespace errfold::byte_words
