#pragma once

#include "forms/output.hpp"
#include "forms/whole_report.hpp"

namespace errfold {

// One workflow command a report, which the GitHub Actions runner turns into
// an annotation with no matcher registered:
// "::error file=FILE,line=LINE,col=COLUMN::MESSAGE%0ACONTINUATION%0A...",
// each part encoded as the Actions toolkit encodes it. A report without a
// place has no properties and its whole header as the message.
class GithubWriter final : public ReportWriter {
  public:
    explicit GithubWriter(Output& out) : out_(out) {}
    void write(const Report& report) override;

  private:
    Output& out_;
};

} // namespace errfold
