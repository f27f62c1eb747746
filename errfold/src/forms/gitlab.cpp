#include "forms/gitlab.hpp"

#include "forms/byte_words.hpp"
#include "forms/json.hpp"

#include <bit>
#include <cstring>

namespace errfold {

namespace {

// The repeats of each report seen in this run: one run at a time.
struct Slot {
    std::uint64_t hash; // 0: free
    std::uint64_t seen;
};
Slot slots[GitlabWriter::kSlots];

constexpr std::uint64_t kMultiplier = 0x9E3779B97F4A7C15;

std::uint64_t mix(std::uint64_t hash, std::uint64_t word) {
    hash = (hash ^ word) * kMultiplier;
    return hash ^ (hash >> 32);
}

} // namespace

std::uint64_t hash_bytes(std::uint64_t hash, std::string_view text) {
    const auto* at = reinterpret_cast<const unsigned char*>(text.data());
    std::size_t left = text.size();
    // Eight bytes at a time, the first the lowest on any processor.
    for (; left >= 8; left -= 8, at += 8) {
        std::uint64_t word = byte_words::load(reinterpret_cast<const char*>(at));
        if constexpr (std::endian::native == std::endian::big) {
            std::uint64_t swapped = 0;
            for (int i = 0; i < 8; ++i, word >>= 8)
                swapped = swapped << 8 | (word & 0xFF);
            word = swapped;
        }
        hash = mix(hash, word);
    }
    std::uint64_t word = 0;
    for (std::size_t i = left; i > 0; --i)
        word = word << 8 | at[i - 1];
    return mix(hash, word << 8 | left);
}

void GitlabWriter::open() {
    std::memset(slots, 0, sizeof slots);
    out_.put("[");
}

void GitlabWriter::put_fingerprint(const Report& report) {
    const bool placed = report.placed();
    std::uint64_t hash = hash_bytes(1, placed ? report.file : report.header);
    hash = hash_bytes(hash, placed ? report.message : "");
    for (int i = 0; i < report.continuation_count; ++i)
        hash = hash_bytes(hash, report.continuations[i]);
    hash += hash == 0;

    constexpr char kHex[] = "0123456789abcdef";
    char text[16];
    for (int i = 15, shift = 0; i >= 0; --i, shift += 4)
        text[i] = kHex[(hash >> shift) & 15];
    out_.put({text, sizeof text});

    std::size_t at = hash & (kSlots - 1);
    while (slots[at].hash != 0 && slots[at].hash != hash)
        at = (at + 1) & (kSlots - 1);
    if (slots[at].hash == 0 && distinct_ < kDistinct) {
        slots[at].hash = hash;
        ++distinct_;
    }
    if (slots[at].hash != hash) {
        out_.put("-r");
        put_number(out_, static_cast<std::int64_t>(written_));
    } else if (const std::uint64_t seen = slots[at].seen++; seen != 0) {
        out_.put("-");
        put_number(out_, static_cast<std::int64_t>(seen));
    }
}

void GitlabWriter::write(const Report& report) {
    out_.put(written_++ == 0 ? "\n" : ",\n");
    out_.put(R"({"description":)");
    put_json_message(out_, report, " - ");
    out_.put(R"(,"check_name":"error","fingerprint":")");
    put_fingerprint(report);
    out_.put(R"(","severity":"major","location":{"path":)");
    put_json_string(out_, report.file);
    out_.put(R"(,"lines":{"begin":)");
    put_number(out_, report.placed() ? report.line : 1);
    out_.put("}}}");
}

void GitlabWriter::close() {
    out_.put("\n]\n");
}

} // namespace errfold
