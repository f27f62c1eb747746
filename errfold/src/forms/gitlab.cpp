#include "forms/gitlab.hpp"

#include "forms/json.hpp"

#include <array>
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

// The longest entry a report makes.
constexpr std::size_t kLongestEntry =
    kLongestJsonMessage + kJsonGrowth * LineReader::kMaxChars + 2 * Cursor::kLongestNumber + 256;
static_assert(kLongestEntry <= Output::kCapacity);

} // namespace

std::uint64_t ReportHash::load(const char* at) {
    std::uint64_t word;
    std::memcpy(&word, at, sizeof word);
    // The first byte the lowest, on any processor.
    if constexpr (std::endian::native == std::endian::big) word = __builtin_bswap64(word);
    return word;
}

void ReportHash::add(std::string_view field) {
    const char* at = field.data();
    std::size_t left = field.size();
    for (; left >= 32; left -= 32, at += 32) {
        lanes_[0] = mix(lanes_[0], load(at));
        lanes_[1] = mix(lanes_[1], load(at + 8));
        lanes_[2] = mix(lanes_[2], load(at + 16));
        lanes_[3] = mix(lanes_[3], load(at + 24));
    }
    // The last 0 to 31 bytes, read as whole words and cut to the field by a
    // mask of `left` bytes of ones, with no branch to mispredict; the last
    // word's top byte is free for the field's length, so that where a field
    // ends counts too.
    static constexpr auto kOnesThenZeros = [] {
        std::array<char, 64> bytes{};
        for (std::size_t i = 0; i < 32; ++i)
            bytes[i] = '\xFF';
        return bytes;
    }();
    const char* const kept = kOnesThenZeros.data() + 32 - left;
    lanes_[0] = mix(lanes_[0], load(at) & load(kept));
    lanes_[1] = mix(lanes_[1], load(at + 8) & load(kept + 8));
    lanes_[2] = mix(lanes_[2], load(at + 16) & load(kept + 16));
    lanes_[3] = mix(lanes_[3],
                    (load(at + 24) & load(kept + 24)) | std::uint64_t{field.size() & 0xFF} << 56);
}

std::uint64_t ReportHash::value() const {
    const std::uint64_t hash = mix(mix(mix(lanes_[0], lanes_[1]), lanes_[2]), lanes_[3]);
    return hash + (hash == 0);
}

void GitlabWriter::open() {
    std::memset(slots, 0, sizeof slots);
    out_.put("[");
}

void GitlabWriter::put_fingerprint(Cursor& entry, std::uint64_t hash) {
    constexpr char kHex[] = "0123456789abcdef";
    char* const text = entry.at();
    for (int i = 15, shift = 0; i >= 0; --i, shift += 4)
        text[i] = kHex[(hash >> shift) & 15];
    entry.advance(16);

    std::size_t at = hash & (kSlots - 1);
    while (slots[at].hash != 0 && slots[at].hash != hash)
        at = (at + 1) & (kSlots - 1);
    if (slots[at].hash == 0 && distinct_ < kDistinct) {
        slots[at].hash = hash;
        ++distinct_;
    }
    if (slots[at].hash != hash) {
        entry.put("-r");
        entry.put_number(static_cast<std::int64_t>(written_));
    } else if (const std::uint64_t seen = slots[at].seen++; seen != 0) {
        entry.put("-");
        entry.put_number(static_cast<std::int64_t>(seen));
    }
}

void GitlabWriter::write(const Report& report) {
    Cursor entry(out_, kLongestEntry);
    entry.put(written_++ == 0 ? "\n" : ",\n");
    entry.put(R"({"description":)");
    const std::size_t length = json_message(report, " - ", entry.at());
    ReportHash hash;
    hash.add(report.file);
    hash.add({entry.at(), length});
    const std::uint64_t fingerprint = hash.value();
    entry.advance(length);
    // Its slot is likely out of the nearest cache: fetched while the
    // location is written, before the fingerprint.
    __builtin_prefetch(&slots[fingerprint & (kSlots - 1)]);
    entry.put(R"(,"check_name":"error","severity":"major","location":{"path":)");
    put_json_string(entry, report.file);
    entry.put(R"(,"lines":{"begin":)");
    entry.put_number(report.placed() ? report.line : 1);
    entry.put(R"(}},"fingerprint":")");
    put_fingerprint(entry, fingerprint);
    entry.put(R"("})");
    entry.commit();
}

void GitlabWriter::close() {
    out_.put("\n]\n");
}

} // namespace errfold
