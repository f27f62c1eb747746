#pragma once

#include "streams/io.hpp"

#include <charconv>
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
    void put_number(std::int64_t number) {
        at_ = std::to_chars(at_, at_ + kLongestNumber, number).ptr;
    }
    // Where the next piece goes, for text made in place, and how far it went.
    char* at() const { return at_; }
    void advance(std::size_t count) { at_ += count; }
    void commit() { out_.commit(static_cast<std::size_t>(at_ - start_)); }

    static constexpr std::size_t kLongestNumber = 20;

  private:
    Output& out_;
    char* const start_;
    char* at_;
};

} // namespace errfold
