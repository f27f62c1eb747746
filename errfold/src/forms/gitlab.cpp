#include "forms/gitlab.hpp"

#include "forms/json.hpp"

#include <algorithm>
#include <bit>
#include <cstdint>
#include <cstring>

namespace errfold {

namespace {

// The repeats of each report seen in this run: one run at a time.
struct Slot {
    std::uint64_t hash; // 0: free
    std::uint64_t seen;
};
Slot slots[GitlabWriter::kSlots];

// The words of a report without a place: none, in room that may be read.
constexpr char kNoWordsRoom[kHashOverreach] = {};
constexpr std::string_view kNoWords{kNoWordsRoom, 0};

} // namespace

std::uint64_t ReportHash::load(const char* at) {
    std::uint64_t word;
    std::memcpy(&word, at, sizeof word);
    // The first byte the lowest, on any processor.
    if constexpr (std::endian::native == std::endian::big) word = __builtin_bswap64(word);
    return word;
}

void ReportHash::add(std::string_view field) {
    // kKept[n] keeps a word's first n bytes, its lowest.
    constexpr auto kAll = ~std::uint64_t{0};
    constexpr std::uint64_t kKept[9] = {0,          kAll >> 56, kAll >> 48, kAll >> 40, kAll >> 32,
                                        kAll >> 24, kAll >> 16, kAll >> 8,  kAll};
    const char* at = field.data();
    std::size_t left = field.size();
    for (; left >= 32; left -= 32, at += 32) {
        lanes_[0] = mix(lanes_[0], load(at));
        lanes_[1] = mix(lanes_[1], load(at + 8));
        lanes_[2] = mix(lanes_[2], load(at + 16));
        lanes_[3] = mix(lanes_[3], load(at + 24));
    }
    // The last 0 to 31 bytes, read as whole words and cut to the field, with
    // no branch to mispredict; the last word's top byte is free for the
    // field's length, so that where a field ends counts too.
    const auto kept = [&](std::size_t word) {
        return kKept[std::min<std::size_t>(8, left - std::min(left, 8 * word))];
    };
    lanes_[0] = mix(lanes_[0], load(at) & kept(0));
    lanes_[1] = mix(lanes_[1], load(at + 8) & kept(1));
    lanes_[2] = mix(lanes_[2], load(at + 16) & kept(2));
    lanes_[3] =
        mix(lanes_[3], (load(at + 24) & kept(3)) | std::uint64_t{field.size() & 0xFF} << 56);
}

std::uint64_t ReportHash::value() const {
    const std::uint64_t hash = mix(mix(mix(lanes_[0], lanes_[1]), lanes_[2]), lanes_[3]);
    return hash + (hash == 0);
}

void GitlabWriter::open() {
    std::memset(slots, 0, sizeof slots);
    out_.put("[");
}

std::uint64_t fingerprint_hash(const Report& report) {
    const bool placed = report.placed();
    const std::string_view fields[4] = {placed ? report.file : report.header,
                                        placed ? report.message : kNoWords,
                                        report.continuations[0], report.continuations[1]};
    // One call of add, which is then inlined, its lanes kept in registers.
    ReportHash hash;
    for (int i = 0; i < 2 + report.continuation_count; ++i)
        hash.add(fields[i]);
    return hash.value();
}

void GitlabWriter::put_fingerprint(std::uint64_t hash) {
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
    const std::uint64_t hash = fingerprint_hash(report);
    // Its slot is likely out of the nearest cache: fetched while the
    // description is written.
    __builtin_prefetch(&slots[hash & (kSlots - 1)]);
    out_.put(written_++ == 0 ? "\n" : ",\n");
    out_.put(R"({"description":)");
    put_json_message(out_, report, " - ");
    out_.put(R"(,"check_name":"error","fingerprint":")");
    put_fingerprint(hash);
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
