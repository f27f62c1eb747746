#pragma once

#include "filter/vector/lanes.hpp"
#include "forms/byte_words.hpp"
#include "forms/output.hpp"

#include <bit>
#include <concepts>
#include <cstdint>
#include <cstring>
#include <string_view>
#include <type_traits>

namespace errfold {

// The bytes an encoding cannot copy as they are: each stops a plain run. A
// set answers for one byte, for the eight of a machine word (nonzero when
// one of them may stop the run), and for the sixteen of the processor's
// vector lanes (bit i for lane i).
template <class Set>
concept StopSet = requires(unsigned char byte, std::uint64_t word,
                           const vector::Bytes<LineLanes::kWidth>& lanes) {
    { Set::stops(byte) } -> std::same_as<bool>;
    { Set::word_stops(word) } -> std::same_as<std::uint64_t>;
    { Set::lane_stops(lanes) } -> std::same_as<std::uint32_t>;
    { Set::kStep } -> std::convertible_to<std::size_t>;
};

// Where the processor has vector lanes, sixteen bytes are tested in fewer
// steps than a machine word tests eight.
inline constexpr bool kRunsInLanes = !std::is_same_v<LineLanes, PortableLanes>;

// The most copy_plain_run reads or writes past the end of its text.
inline constexpr std::size_t kRunOverreach = 4 * LineLanes::kWidth;
static_assert(kRunOverreach <= Output::kOverread);

// Copies the run of bytes at the start of `text` that `Set` lets pass to
// `to`, and returns its length. Bytes are copied as they are tested, whole
// steps of Set::kStep bytes in lanes, or words, at a time, so that up to
// kRunOverreach bytes past the run may be written, and past the text's end
// read: its lines and the output's room allow that.
template <StopSet Set> std::size_t copy_plain_run(std::string_view text, char* to) {
    std::size_t at = 0;
    if constexpr (kRunsInLanes) {
        constexpr std::size_t kWidth = LineLanes::kWidth;
        constexpr std::size_t kStep = Set::kStep;
        static_assert(kStep % kWidth == 0 && kStep <= kRunOverreach && kStep <= 64);
        for (;; at += kStep) {
            std::uint64_t stops = 0;
            for (std::size_t lane = 0; lane < kStep; lane += kWidth) {
                const auto lanes = vector::load<kWidth>(text.data() + at + lane);
                std::memcpy(to + at + lane, &lanes, sizeof lanes);
                stops |= std::uint64_t{Set::lane_stops(lanes)} << lane;
            }
            // The bytes past the end stop the run too.
            if (const std::size_t left = text.size() - at; left < kStep)
                stops |= ~std::uint64_t{0} << left;
            if (stops != 0) return at + static_cast<std::size_t>(std::countr_zero(stops));
        }
    } else {
        while (text.size() - at >= 8) {
            const std::uint64_t word = byte_words::load(text.data() + at);
            std::memcpy(to + at, &word, sizeof word);
            if (Set::word_stops(word) != 0) break;
            at += 8;
        }
        for (; at < text.size() && !Set::stops(static_cast<unsigned char>(text[at])); ++at)
            to[at] = text[at];
        return at;
    }
}

// For a set's lane test: all ones in each lane equal to `byte`, which the
// compiler makes one compare where the processor has lanes, and the bits of
// the lanes that are all ones. The compares of a set are joined first, so
// that their bits are gathered once.
using Lanes = vector::Bytes<LineLanes::kWidth>;
inline Lanes lanes_equal(const Lanes& lanes, char byte) {
    return reinterpret_cast<Lanes>(lanes == vector::splat<LineLanes::kWidth>(byte));
}
inline std::uint32_t lanes_set(const Lanes& lanes) {
    return LineLanes::equal_bits(lanes, vector::splat<LineLanes::kWidth>('\xFF'));
}

} // namespace errfold
