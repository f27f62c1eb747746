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

} // namespace errfold
