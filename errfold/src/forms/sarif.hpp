#pragma once

#include "forms/output.hpp"
#include "forms/whole_report.hpp"

#include <cstddef>

namespace errfold {

// A SARIF 2.1.0 log of one run, for code scanning and SARIF viewers: a
// result a report, with its file as a URI reference and its line and column
// as the region. The log opens when the writer is made and closes in
// close(), so that it is whole however the input ends. A report with no
// place to point at is a notification of the run's invocation, which comes
// after the results: those are kept (kNotes bytes at most) until the log
// closes, and once they fill that room a further one is a result whose
// location holds a message only.
class SarifWriter final : public ReportWriter {
  public:
    static constexpr std::size_t kNotes = std::size_t{64} * 1024;

    explicit SarifWriter(Output& out) : out_(out) {}
    void open() override;
    void write(const Report& report) override;
    void close() override;

  private:
    bool keep_note(const Report& report);

    Output& out_;
    bool first_result_ = true;
    std::size_t notes_used_ = 0;
};

// `file` as a URI reference at `to`, at most 3 * file.size() + 8 bytes:
// backslashes as slashes, every byte but unreserved ones and "/"
// percent-encoded; a name from the root or with a drive letter becomes an
// absolute file: URI, since a relative reference must not start with "/".
// Returns the count written.
std::size_t file_uri(std::string_view file, char* to);

} // namespace errfold
