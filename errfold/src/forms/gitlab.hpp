#pragma once

#include "forms/output.hpp"
#include "forms/whole_report.hpp"

#include <cstddef>
#include <cstdint>

namespace errfold {

// A GitLab Code Quality report, a JSON array with an entry a report, which
// a merge request shows beside the diff. The array opens when the writer is
// made and closes in close(), so that it is whole however the input ends.
//
// A fingerprint tells GitLab whether a report is new: a hash of the report's
// file, words and continuation lines (not its line or column, which an edit
// above moves), then "-N" for the Nth repeat of the same report in this run.
// The repeats are counted in a fixed table of kDistinct reports (512 KiB,
// small enough to stay in the processor's cache);
// past that, a fingerprint is made unique by the report's place in the run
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
    void put_fingerprint(const Report& report);

    Output& out_;
    std::uint64_t written_ = 0;
    std::size_t distinct_ = 0;
};

// A hash of `text` that is the same on every processor, seeded with `hash`.
std::uint64_t hash_bytes(std::uint64_t hash, std::string_view text);

} // namespace errfold
