#pragma once

#include "forms/output.hpp"
#include "forms/whole_report.hpp"

namespace errfold {

// One line a report as compilers write them, which editors read without
// help: "FILE:LINE:COLUMN: error: MESSAGE CONTINUATION - CONTINUATION". A
// report without a file or a line number names the program instead of a
// place: "errfold: error: HEADER ...". The bytes are written as they came,
// but for a CR, which becomes a blank so that no reader breaks the line.
class GnuWriter final : public ReportWriter {
  public:
    explicit GnuWriter(Output& out) : out_(out) {}
    void write(const Report& report) override;

  private:
    Output& out_;
};

} // namespace errfold
