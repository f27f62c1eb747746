#pragma once

#include "forms/output.hpp"
#include "forms/whole_report.hpp"

#include <array>
#include <cstddef>
#include <cstdint>

namespace errfold {

// A GitLab Code Quality report, a JSON array with an entry a report, which
// a merge request shows beside the diff. The array opens when the writer is
// made and closes in close(), so that it is whole however the input ends.
//
// A fingerprint tells GitLab whether a report is new: a hash of the report's
// file and description, its words and continuation lines as written (not its
// line or column, which an edit above moves), then "-N" for the Nth repeat
// of the same report in this run. It comes last in the entry, so that the
// search for the repeats waits for nothing but the hash. The repeats are
// counted in a fixed table of kDistinct reports (256 KiB, small enough to
// stay in the processor's cache), with a filter of 32 KiB in front; past
// that, a fingerprint is made unique by the report's place in the run
// instead ("-rN"), which is not the same from one run to the next.
class GitlabWriter final : public ReportWriter {
  public:
    static constexpr std::size_t kSlots = std::size_t{1} << 15;
    // Half full at most, so that a search for a new report ends soon.
    static constexpr std::size_t kDistinct = kSlots / 2;

    explicit GitlabWriter(Output& out) : out_(out) {}
    void open() override;
    void write(const Report& report) override;
    void close() override;

  private:
    // How often the report of `hash` came before in this run, counted, or
    // kUncounted once the table has no room for it.
    static constexpr std::uint64_t kUncounted = ~std::uint64_t{0};
    std::uint64_t count_repeat(std::uint64_t hash);

    Output& out_;
    std::uint64_t written_ = 0;
    std::size_t distinct_ = 0;
};

// A hash of a report's fields, the same on every processor: each field's
// eight-byte words are mixed into four lanes, so that the multiplications of
// one step do not wait for each other, then the lanes into one. A field may
// be read up to kHashOverreach bytes past its end.
inline constexpr std::size_t kHashOverreach = 32;
static_assert(kHashOverreach <= Output::kOverread);
class ReportHash {
  public:
    void add(std::string_view field);
    // Never 0, which marks a free slot.
    std::uint64_t value() const;

  private:
    static constexpr std::uint64_t kMultiplier = 0x9E3779B97F4A7C15;
    static std::uint64_t mix(std::uint64_t hash, std::uint64_t word) {
        hash = (hash ^ word) * kMultiplier;
        return hash ^ (hash >> 32);
    }
    static std::uint64_t load(const char* at);

    std::array<std::uint64_t, 4> lanes_ = {1, 2, 3, 4};
};

} // namespace errfold
