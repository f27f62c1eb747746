#include "forms/gitlab.hpp"

#include "forms/byte_words.hpp"
#include "forms/json.hpp"

#include <array>
#include <bit>
#include <cstdint>
#include <cstring>

namespace errfold {

namespace {

// The repeats of each report seen in this run (one run at a time), a slot a
// distinct report: its top 40 bits are the report's hash's, the highest
// always set, so that a used slot is never 0, and its low 24 count the
// repeats. Two reports whose hashes agree in those bits share a count, and
// still each fingerprint is unique, since their hashes differ.
std::uint64_t slots[GitlabWriter::kSlots];
constexpr int kCountBits = 24;
// A bit for each report counted in the table (set by another part of its
// hash than the slot's), so that a report that never was needs no search:
// 32 KiB, an eighth of the table.
constexpr std::size_t kCountedBits = std::size_t{1} << 18;
std::uint64_t counted[kCountedBits / 64];
constexpr std::uint64_t kCount = (std::uint64_t{1} << kCountBits) - 1;

// The 16 hexadecimal digits of `hash`, the first in the lowest byte of the
// first word: each nibble spread to a byte, then made a digit, with no
// table and no branch.
std::array<std::uint64_t, 2> hex_digits(std::uint64_t hash) {
    constexpr std::uint64_t kOnes = 0x0101010101010101;
    std::array<std::uint64_t, 2> words;
    for (int half = 0; half < 2; ++half) {
        std::uint64_t nibbles = (hash >> (32 * (1 - half))) & 0xFFFFFFFF;
        nibbles = (nibbles | nibbles << 16) & 0x0000FFFF0000FFFF;
        nibbles = (nibbles | nibbles << 8) & 0x00FF00FF00FF00FF;
        nibbles = (nibbles | nibbles << 4) & 0x0F0F0F0F0F0F0F0F;
        // Past 9, a digit skips from '9' + 1 to 'a'.
        const std::uint64_t letters = ((nibbles + kOnes * 6) >> 4) & kOnes;
        std::uint64_t digits = nibbles + kOnes * '0' + letters * ('a' - '9' - 1);
        // The most significant nibble first in memory.
        if constexpr (std::endian::native == std::endian::little)
            digits = __builtin_bswap64(digits);
        words[static_cast<std::size_t>(half)] = digits;
    }
    return words;
}

// A hash of a report's file and description, the same on every processor:
// each field's eight-byte words are mixed into four lanes, so that the
// multiplications of one step do not wait for each other, then the lanes
// into one. A field may be read up to kHashOverreach bytes past its end.
constexpr std::size_t kHashOverreach = 32;
static_assert(kHashOverreach <= Output::kOverread);
class ReportHash {
  public:
    void add(std::string_view field) {
        // The lanes in locals: the field's bytes might be the lanes' own for
        // all the compiler knows, which would keep it storing them after
        // each step.
        auto [lane0, lane1, lane2, lane3] = lanes_;
        const char* at = field.data();
        std::size_t left = field.size();
        for (; left >= 32; left -= 32, at += 32) {
            lane0 = mix(lane0, load(at));
            lane1 = mix(lane1, load(at + 8));
            lane2 = mix(lane2, load(at + 16));
            lane3 = mix(lane3, load(at + 24));
        }
        // The last 0 to 31 bytes, read as whole words and cut to the field by
        // a mask of `left` bytes of ones, with no branch to mispredict; the
        // last word's top byte is free for the field's length, so that where
        // a field ends counts too.
        const char* const kept = kOnesThenZeros.data() + 32 - left;
        lane0 = mix(lane0, load(at) & load(kept));
        lane1 = mix(lane1, load(at + 8) & load(kept + 8));
        lane2 = mix(lane2, load(at + 16) & load(kept + 16));
        lane3 = mix(lane3,
                    (load(at + 24) & load(kept + 24)) | std::uint64_t{field.size() & 0xFF} << 56);
        lanes_ = {lane0, lane1, lane2, lane3};
    }
    // Never 0, which marks a free slot.
    std::uint64_t value() const {
        const std::uint64_t hash = mix(mix(mix(lanes_[0], lanes_[1]), lanes_[2]), lanes_[3]);
        return hash + (hash == 0);
    }

  private:
    static constexpr std::uint64_t kMultiplier = 0x9E3779B97F4A7C15;
    static constexpr auto kOnesThenZeros = [] {
        std::array<char, 64> bytes{};
        for (std::size_t i = 0; i < 32; ++i)
            bytes[i] = '\xFF';
        return bytes;
    }();

    static std::uint64_t mix(std::uint64_t hash, std::uint64_t word) {
        hash = (hash ^ word) * kMultiplier;
        return hash ^ (hash >> 32);
    }
    // Eight bytes, the first the lowest on any processor.
    static std::uint64_t load(const char* at) {
        const std::uint64_t word = byte_words::load(at);
        if constexpr (std::endian::native == std::endian::big) return __builtin_bswap64(word);
        return word;
    }

    std::array<std::uint64_t, 4> lanes_ = {1, 2, 3, 4};
};

// The longest entry a report makes.
constexpr std::size_t kLongestEntry =
    kLongestJsonMessage + kJsonGrowth * LineReader::kMaxChars + 2 * Cursor::kLongestNumber + 256;
static_assert(kLongestEntry <= Output::kCapacity);

} // namespace

void GitlabWriter::open() {
    std::memset(slots, 0, sizeof slots);
    std::memset(counted, 0, sizeof counted);
    out_.put("[");
}

std::uint64_t GitlabWriter::count_repeat(std::uint64_t hash) {
    // The table is searched four slots at a time, from the report's own
    // four on, for its slot or the first free one: a free slot ends the
    // search, since nothing is ever taken out. The four are tested with no
    // branch, so that how far a search goes is seldom mispredicted.
    // A report whose bit is clear was never counted; once the table is full,
    // it never will be.
    const std::uint64_t bit = hash >> 32 & (kCountedBits - 1);
    std::uint64_t& counted_word = counted[bit / 64];
    const std::uint64_t counted_bit = std::uint64_t{1} << (bit % 64);
    if ((counted_word & counted_bit) == 0 && distinct_ == kDistinct) return kUncounted;

    const std::uint64_t report = (hash | std::uint64_t{1} << 63) & ~kCount;
    std::size_t at = hash & (kSlots - 1) & ~std::size_t{3};
    unsigned found = 0;
    for (;; at = (at + 4) & (kSlots - 1)) {
        for (unsigned i = 0; i < 4; ++i) {
            const std::uint64_t slot = slots[at + i];
            found |= unsigned{slot == 0 || (slot & ~kCount) == report} << i;
        }
        if (found != 0) break;
    }
    std::uint64_t& slot = slots[at + static_cast<unsigned>(std::countr_zero(found))];
    if (slot == 0 && distinct_ < kDistinct) {
        slot = report;
        counted_word |= counted_bit;
        ++distinct_;
    }
    if ((slot & ~kCount) != report || (slot & kCount) == kCount) return kUncounted;
    return slot++ & kCount;
}

void GitlabWriter::write(const Report& report) {
    Cursor entry(out_, kLongestEntry);
    entry.put(written_++ == 0 ? "\n" : ",\n");
    entry.put(R"({"description":)");
    // The fingerprint's hash is of the file and the description as written:
    // the report's words and continuation lines in one field.
    const std::size_t length = json_message(report, " - ", entry.at());
    ReportHash hash;
    hash.add(report.file);
    hash.add({entry.at(), length});
    const std::uint64_t fingerprint = hash.value();
    entry.advance(length);
    entry.put(R"(,"check_name":"error","severity":"major","location":{"path":)");
    put_json_string(entry, report.file);
    entry.put(R"(,"lines":{"begin":)");
    entry.put_number(report.placed() ? report.line : 1);
    entry.put(R"(}},"fingerprint":")");
    const auto digits = hex_digits(fingerprint);
    entry.put({reinterpret_cast<const char*>(digits.data()), sizeof digits});
    if (const std::uint64_t seen = count_repeat(fingerprint); seen == kUncounted) {
        entry.put("-r");
        entry.put_number(static_cast<std::int64_t>(written_));
    } else if (seen != 0) {
        entry.put("-");
        entry.put_number(static_cast<std::int64_t>(seen));
    }
    entry.put(R"("})");
    entry.commit();
}

void GitlabWriter::close() {
    out_.put("\n]\n");
}

} // namespace errfold
