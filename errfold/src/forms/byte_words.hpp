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
