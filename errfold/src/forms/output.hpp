#pragma once

#include "streams/io.hpp"

#include <array>
#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string_view>

namespace errfold {

// Collects output in one block and hands it to the sink in large writes. After
// the first failed write everything is discarded and error() tells why.
class Output {
  public:
    static constexpr std::size_t kCapacity = std::size_t{64} * 1024;
    // How far past their end the bytes given to put_input may be read, and
    // the room behind the block for copies that run over its end.
    static constexpr std::size_t kOverread = 64;

    // `block`, kCapacity + kOverread bytes, holds what is pending.
    Output(ByteSink& sink, char* block);

    // Appends bytes that may be read up to kOverread bytes past their end,
    // as the input's may: they are copied in whole pieces of that size, past
    // their end into room the next put overwrites, which costs less than an
    // exact copy of a short line.
    void put_input(std::string_view bytes) {
        if (error_ != 0 || bytes.size() > kCapacity - used_) {
            put(bytes);
            return;
        }
        for (std::size_t i = 0; i < bytes.size(); i += kOverread)
            std::memcpy(block_ + used_ + i, bytes.data() + i, kOverread);
        used_ += bytes.size();
    }
    // Appends an exact copy, sending what is pending first when the block
    // is full. Inline, so that a short constant is copied in place.
    void put(std::string_view bytes) {
        if (error_ == 0 && bytes.size() <= kCapacity - used_) {
            std::memcpy(block_ + used_, bytes.data(), bytes.size());
            used_ += bytes.size();
            return;
        }
        put_past_room(bytes);
    }
    // Room for `size` (at most kCapacity) bytes behind what is pending, for
    // text made in place; commit() then takes the first `used` of them.
    char* room(std::size_t size) {
        if (size > kCapacity - used_) flush();
        return block_ + used_;
    }
    void commit(std::size_t used) {
        if (error_ == 0) used_ += used;
    }
    // Sends what is pending; false once any write has failed.
    bool flush();
    int error() const { return error_; }

  private:
    // put() when the block has no room for the bytes, or a write failed.
    void put_past_room(std::string_view bytes);

    ByteSink& sink_;
    char* block_;
    std::size_t used_ = 0;
    int error_ = 0;
};

// Appends the pieces of one entry in the output's room, asked for at once
// for the longest the entry can be, so that no piece is tested for room;
// commit() then takes what was appended. Up to Output::kOverread bytes past
// it may be written.
class Cursor {
  public:
    Cursor(Output& out, std::size_t longest) : out_(out), start_(out.room(longest)), at_(start_) {}

    void put(std::string_view bytes) {
        std::memcpy(at_, bytes.data(), bytes.size());
        at_ += bytes.size();
    }
    // A number of 0 or more in decimal: its count of digits found with no
    // loop, then the digits written from the last, two a step.
    void put_number(std::int64_t signed_number) {
        auto number = static_cast<std::uint64_t>(signed_number);
        // log10(2) is about 1233 / 4096.
        const auto estimate = static_cast<std::size_t>(std::bit_width(number) * 1233 >> 12);
        const std::size_t digits = estimate + 1 - (number < kPowers[estimate]);
        char* end = at_ + digits;
        for (; number >= 100; number /= 100) {
            end -= 2;
            std::memcpy(end, &kPairs[2 * static_cast<std::size_t>(number % 100)], 2);
        }
        if (number >= 10)
            std::memcpy(end - 2, &kPairs[2 * static_cast<std::size_t>(number)], 2);
        else
            end[-1] = static_cast<char>('0' + number);
        at_ += digits;
    }
    // Where the next piece goes, for text made in place, and how far it went.
    char* at() const { return at_; }
    void advance(std::size_t count) { at_ += count; }
    void commit() { out_.commit(static_cast<std::size_t>(at_ - start_)); }

    static constexpr std::size_t kLongestNumber = 20;

  private:
    // 10 to the power i, but 0 where 1 would be, so that 0 has a digit.
    static constexpr auto kPowers = [] {
        std::array<std::uint64_t, 20> powers{};
        powers[1] = 10;
        for (std::size_t i = 2; i < 20; ++i)
            powers[i] = powers[i - 1] * 10;
        return powers;
    }();
    // "00" to "99".
    static constexpr auto kPairs = [] {
        std::array<char, 200> pairs{};
        for (std::size_t i = 0; i < 100; ++i) {
            pairs[2 * i] = static_cast<char>('0' + i / 10);
            pairs[2 * i + 1] = static_cast<char>('0' + i % 10);
        }
        return pairs;
    }();

    Output& out_;
    char* const start_;
    char* at_;
};

} // namespace errfold
